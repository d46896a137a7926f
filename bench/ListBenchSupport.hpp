// What the screens' list benchmarks share: the clock, the program's resources
// for the process, the offscreen window a list is measured in, and the scroll
// from top to bottom in equal steps, and the repeated reloads.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "Toolkit/Animator/Animator.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace ListBenchSupport {

namespace Ui = Main::Ui;
using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The animator and the program's images and row layouts, from the Resources
// folder beside the benchmark, for as long as it lives. Made after the
// application.
class ProgramResources {
 public:
  ProgramResources()
      : animator_(Ui::Animator::MakeInstance()),
        bundle_(std::make_shared<Main::FileSystem::Bundle const>(Main::FileSystem::MakePath(
            QCoreApplication::applicationDirPath().toStdString() + "/Resources"))),
        registryDelegate_(bundle_),
        registry_(Ui::FileResource::Registry::Make(&registryDelegate_)) {
    Ui::Animator::SetProcessInstance(animator_.get());
    registry_->LoadImageCatalogue();
    Ui::FileResource::SetApplicationRegistry(registry_.get());
  }
  ~ProgramResources() {
    Ui::FileResource::SetApplicationRegistry(nullptr);
    Ui::Animator::SetProcessInstance(nullptr);
  }
  ProgramResources(ProgramResources const&) = delete;
  ProgramResources& operator=(ProgramResources const&) = delete;

 private:
  std::unique_ptr<Ui::Animator::Instance> animator_;
  std::shared_ptr<Main::FileSystem::Bundle const> bundle_;
  Ui::FileResource::BundleRegistryDelegate registryDelegate_;
  Main::UniquePtr<Ui::FileResource::Registry> registry_;
};

// An offscreen window of the size showing `root`, shown and settled.
inline std::shared_ptr<Ui::WindowImp> ShowInWindow(std::shared_ptr<Ui::BoxView::Instance> const& root, Ui::Size size) {
  std::shared_ptr<Ui::WindowImp> window = Ui::WindowImp::Make();
  root->SetFramePt({{0, 0}, size});
  window->SetContentSizePt(size);
  window->SetRootViewQ(root);
  window->GetNativeWindow()->show();
  QApplication::processEvents();
  return window;
}

inline void CloseWindow(Ui::WindowImp& window) {
  window.GetNativeWindow()->hide();
  window.SetRootViewQ(nullptr);
}

struct ScrollFigures {
  double stepS = 0;
  int64_t steps = 0;
};

// The list scrolled from the top to the bottom in steps of stepPt (the last one
// shorter), each laid out; the mean cost of a step.
inline ScrollFigures MeasureScroll(Ui::View* listView, double viewHeightPt, double stepPt) {
  auto* const scroll = dynamic_cast<Ui::ScrollView::Core*>(Ui::ViewCoreImp::FromView(listView));
  CHECK(scroll != nullptr);
  double const end = std::max(0.0, *scroll->GetDocumentHeightQ() - viewHeightPt);
  ScrollFigures figures;
  double scrolledS = 0;
  for (double y = stepPt; y < end + stepPt; y += stepPt) {
    Clock::time_point const start = Clock::now();
    scroll->SetContentOffsetPt(0, std::min(y, end));
    listView->LayoutSubtreeIfNeeded();
    scrolledS += SecondsSince(start);
    ++figures.steps;
    if (figures.steps % 64 == 0) {
      QApplication::processEvents();
    }
  }
  figures.stepS = figures.steps > 0 ? scrolledS / static_cast<double>(figures.steps) : 0;
  return figures;
}

// The mean cost of `count` runs of `action`, each followed by the list's
// layout, with the events handled now and then.
inline double MeasureReloads(Ui::View* listView, int count, std::function<void()> const& action) {
  double reloadedS = 0;
  for (int i = 0; i < count; ++i) {
    Clock::time_point const start = Clock::now();
    action();
    listView->LayoutSubtreeIfNeeded();
    reloadedS += SecondsSince(start);
    if (i % 64 == 0) {
      QApplication::processEvents();
    }
  }
  return reloadedS / count;
}

}  // namespace ListBenchSupport
