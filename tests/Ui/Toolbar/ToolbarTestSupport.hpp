// What the toolbar tests share: the built Resources folder as the
// application's resources (the theme's images, the shipped layouts), shown
// windows whose activation the tests move, and the identity checks of the
// theme values a view was given.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Support/BuiltResources.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui::ToolbarTesting {

// The build's Resources folder as the application's, for one test.
class BuiltResourcesScope {
 public:
  BuiltResourcesScope()
      : bundle_(
            std::make_shared<FileSystem::Bundle const>(FileSystem::MakePath(Main::Testing::BuiltResources()))),
        delegate_(bundle_),
        registry_(FileResource::Registry::Make(&delegate_)) {
    registry_->LoadImageCatalogue();
    FileResource::SetApplicationRegistry(registry_.get());
  }
  ~BuiltResourcesScope() { FileResource::SetApplicationRegistry(nullptr); }
  BuiltResourcesScope(BuiltResourcesScope const&) = delete;
  BuiltResourcesScope& operator=(BuiltResourcesScope const&) = delete;

 private:
  FileSystem::BundleRef bundle_;
  FileResource::BundleRegistryDelegate delegate_;
  Main::UniquePtr<FileResource::Registry> registry_;
};

// Runs the layout passes that are due.
inline void RunLayoutPasses() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
}

// A bare window whose root view is a plain box, shown.
struct ShownWindow {
  explicit ShownWindow(Size size = {400, 120}) {
    window->SetContentSizePt(size);
    window->SetRootViewQ(root);
    window->GetNativeWindow()->show();
  }
  ~ShownWindow() { window->Close(); }
  void Activate() { QApplication::setActiveWindow(window->GetNativeWindow()); }

  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();
};

// The fixture of the toolbar tests: resources, the animator, and two windows
// of which the first is active; ActivateOther makes the second active.
class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override { first.Activate(); }

  void ActivateFirst() { first.Activate(); }
  void ActivateOther() { other.Activate(); }

  BuiltResourcesScope resources;
  Testing::AnimatorScope animator;
  ShownWindow first;
  ShownWindow other{Size{100, 100}};
};

inline bool SameColor(Color const& a, Color const& b) { return a.GetCore() == b.GetCore(); }
inline bool SameColor(std::optional<Color> const& a, Color const& b) { return a && a->GetCore() == b.GetCore(); }
inline bool SameImage(std::optional<Image> const& a, Image const& b) { return a && a->GetCore() == b.GetCore(); }

}  // namespace Main::Ui::ToolbarTesting
