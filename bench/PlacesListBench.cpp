// The Files screen's list against the number of items: the list node over 50
// items and over 5,000 is opened in an offscreen window, every item is
// selected, the rows are reloaded after one selection change at a time (as a
// click does) and the list is scrolled from top to bottom in equal steps. A
// selection change reloads only the visible rows and a scroll step makes
// views only for the rows that come in, so both must cost about the same at
// both sizes. Prints the best of a few rounds of each figure and exits with 1
// when a 5,000-item figure is more than twice the 50-item one.
//
// usage: places-list-bench [ROUNDS]        (QT_QPA_PLATFORM defaults to offscreen)
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "ListBenchSupport.hpp"
#include "Support/PlacesListFixture.hpp"
#include "Toolkit/Animator/Animator.hpp"
#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace {

using namespace Main::Ui;
using namespace PlacesListFixture;
using namespace ListBenchSupport;

constexpr double kWidthPt = 640;
constexpr double kHeightPt = 600;
// Not a multiple of the row pitch, so that most steps change the range.
constexpr double kScrollStepPt = 157;
constexpr int kReloads = 200;

struct Figures {
  double openS = 0;
  double selectAllS = 0;
  double reloadS = 0;
  double stepS = 0;
  int64_t steps = 0;
};

Figures MeasureOnce(int64_t itemCount) {
  auto core = std::make_shared<ListCore>();
  core->Start();
  core->LoadItems(itemCount);
  // One backup for every item, as after a scan.
  core->monitor->everyItem = Backups(6, 1, 9, 123456789);
  auto screen = std::make_shared<ListScreen>(Size{kWidthPt, kHeightPt});
  screen->settings->Engage();
  std::shared_ptr<WindowImp> const window = ShowInWindow(screen->root, Size{kWidthPt, kHeightPt});

  Figures figures;
  Clock::time_point start = Clock::now();
  std::shared_ptr<Places::ListCnode> const node = Places::ListCnodeImp::Make(screen, core->Getter());
  auto* const imp = dynamic_cast<Places::ListCnodeImp*>(node.get());
  node->Engage();
  screen->root->LayoutSubtreeIfNeeded();
  figures.openS = SecondsSince(start);
  QApplication::processEvents();

  start = Clock::now();
  {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    core->selection->SelectAll(*context);
  }
  imp->GetListView()->LayoutSubtreeIfNeeded();
  figures.selectAllS = SecondsSince(start);

  // A click on the top row, again and again: one selection change and one
  // reload each.
  figures.reloadS = MeasureReloads(imp->GetListView(), kReloads,
                                   [imp] { imp->GetSource()->HandleRowClicked(false, List::RowPosition{0, 0}); });

  ScrollFigures const scrolled = MeasureScroll(imp->GetListView(), kHeightPt, kScrollStepPt);
  figures.stepS = scrolled.stepS;
  figures.steps = scrolled.steps;

  node->Disengage();
  screen->settings->Disengage();
  CloseWindow(*window);
  return figures;
}

Figures MeasureBest(int64_t itemCount, int rounds) {
  Figures best = MeasureOnce(itemCount);
  for (int i = 1; i < rounds; ++i) {
    Figures const next = MeasureOnce(itemCount);
    best.openS = std::min(best.openS, next.openS);
    best.selectAllS = std::min(best.selectAllS, next.selectAllS);
    best.reloadS = std::min(best.reloadS, next.reloadS);
    best.stepS = std::min(best.stepS, next.stepS);
  }
  return best;
}

void Print(char const* name, Figures const& f) {
  std::printf("  %-11s open %9.1f us   select all %9.1f us   reload %7.1f us   scroll step %7.1f us (%lld steps)\n",
              name, f.openS * 1e6, f.selectAllS * 1e6, f.reloadS * 1e6, f.stepS * 1e6, static_cast<long long>(f.steps));
}

}  // namespace

int main(int argc, char** argv) {
  int const rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  ProgramResources const resources;

  std::printf("Files list, %g x %g points, rows of 40, best of %d rounds:\n", kWidthPt, kHeightPt, rounds);
  Figures const small = MeasureBest(50, rounds);
  Print("50 items", small);
  Figures const large = MeasureBest(5000, rounds);
  Print("5,000 items", large);
  double const reloadRatio = large.reloadS / small.reloadS;
  double const stepRatio = small.stepS > 0 ? large.stepS / small.stepS : 1;
  std::printf("  5,000 / 50: reload %.2fx, scroll step %.2fx (limit 2x)\n", reloadRatio, stepRatio);

  if (reloadRatio > 2 || stepRatio > 2) {
    std::printf("FAILED: the cost grows with the number of items\n");
    return 1;
  }
  return 0;
}
