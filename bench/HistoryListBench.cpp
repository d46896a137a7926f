// The History list against the number of backups: the list node over 100
// backups (5 items) and over 10,000 (500 items, 20 backups each, spread over a
// year) is opened in an offscreen window, reloaded on "History" again and
// again, and scrolled from top to bottom in equal steps. A reload rebuilds only
// the visible rows and a scroll step makes views only for the rows and day
// headers that come in, so both must cost about the same at both sizes. The
// history node's own rebuild after a scan (a core cost that grows with the
// backups) is printed beside them. Prints the best of a few rounds of each
// figure and exits with 1 when a 10,000-backup reload or scroll step is more
// than twice the 100-backup one.
//
// usage: history-list-bench [ROUNDS]        (QT_QPA_PLATFORM defaults to offscreen)
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "ListBenchSupport.hpp"
#include "Support/HistoryListFixture.hpp"
#include "Toolkit/Animator/Animator.hpp"
#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace {

using namespace Main::Ui;
using namespace HistoryListFixture;
using namespace ListBenchSupport;

constexpr double kWidthPt = 640;
constexpr double kHeightPt = 600;
// Not a multiple of the row pitch, so that most steps change the range.
constexpr double kScrollStepPt = 157;
constexpr int kReloads = 200;
constexpr int kRebuilds = 20;
constexpr int64_t kBackupsPerItem = 20;

struct Figures {
  double openS = 0;
  double rebuildS = 0;
  double reloadS = 0;
  double stepS = 0;
  int64_t steps = 0;
  int64_t days = 0;
};

// Each item's backups on days spread over 2025, newest first as a scan lists them.
void GiveBackups(HistoryCore& core) {
  int64_t const count = core.places->GetPlaceCount();
  for (int64_t i = 0; i < count; ++i) {
    int64_t const id = core.places->GetPlaceIdAt(i);
    std::vector<Core::Monitor::BackupItem> items;
    for (int64_t j = 0; j < kBackupsPerItem; ++j) {
      int64_t const dayOfYear = 364 - ((i * 3 + j * 17) % 365);
      int64_t const month = std::min<int64_t>(12, dayOfYear / 31 + 1);
      int64_t const day = std::min<int64_t>(28, dayOfYear % 31 + 1);
      items.push_back(Backup(Core::BackupKind::Zip, 2025, month, day, (i + j) % 24, (i * 7) % 60, 123456789,
                             "/backups/" + std::to_string(i) + "-" + std::to_string(j) + ".zip"));
    }
    std::sort(items.begin(), items.end(), Core::Monitor::IsNewerBackupItem);
    core.SetBackups(id, std::move(items));
  }
}

Figures MeasureOnce(int64_t itemCount) {
  auto core = std::make_shared<HistoryCore>();
  core->Start();
  core->LoadItems(itemCount);
  GiveBackups(*core);
  auto screen = std::make_shared<ListScreen>(Size{kWidthPt, kHeightPt});
  std::shared_ptr<WindowImp> const window = ShowInWindow(screen->root, Size{kWidthPt, kHeightPt});

  Figures figures;
  Clock::time_point start = Clock::now();
  std::shared_ptr<History::ListCnode> const node = History::ListCnode::Create(screen, core->Getter());
  auto* const imp = dynamic_cast<History::ListCnodeImp*>(node.get());
  node->Engage();
  screen->root->LayoutSubtreeIfNeeded();
  figures.openS = SecondsSince(start);
  figures.days = imp->GetSource()->GetSectionCount();
  QApplication::processEvents();

  // A scan's result: the history node rebuilds and announces "History".
  double rebuiltS = 0;
  for (int i = 0; i < kRebuilds; ++i) {
    start = Clock::now();
    core->monitor->EmitStatuses();
    imp->GetListView()->LayoutSubtreeIfNeeded();
    rebuiltS += SecondsSince(start);
  }
  figures.rebuildS = rebuiltS / kRebuilds;

  // "History" over an unchanged history: the list's own reload.
  figures.reloadS = MeasureReloads(imp->GetListView(), kReloads, [&node, &core] {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    node->Changeflow_HandleSignal(*context, core->history, Core::History::Cnode::Signal_History(),
                                  Core::History::Cnode::Signal_History(), {});
  });

  ScrollFigures const scrolled = MeasureScroll(imp->GetListView(), kHeightPt, kScrollStepPt);
  figures.stepS = scrolled.stepS;
  figures.steps = scrolled.steps;

  node->Disengage();
  CloseWindow(*window);
  return figures;
}

Figures MeasureBest(int64_t itemCount, int rounds) {
  Figures best = MeasureOnce(itemCount);
  for (int i = 1; i < rounds; ++i) {
    Figures const next = MeasureOnce(itemCount);
    best.openS = std::min(best.openS, next.openS);
    best.rebuildS = std::min(best.rebuildS, next.rebuildS);
    best.reloadS = std::min(best.reloadS, next.reloadS);
    best.stepS = std::min(best.stepS, next.stepS);
  }
  return best;
}

void Print(char const* name, Figures const& f) {
  std::printf(
      "  %-14s open %9.1f us   rebuild after a scan %9.1f us   reload %7.1f us   scroll step %7.1f us (%lld steps, "
      "%lld days)\n",
      name, f.openS * 1e6, f.rebuildS * 1e6, f.reloadS * 1e6, f.stepS * 1e6, static_cast<long long>(f.steps),
      static_cast<long long>(f.days));
}

}  // namespace

int main(int argc, char** argv) {
  int const rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  ProgramResources const resources;

  std::printf("History list, %g x %g points, rows of 36, headers of 20, best of %d rounds:\n", kWidthPt, kHeightPt,
              rounds);
  Figures const small = MeasureBest(100 / kBackupsPerItem, rounds);
  Print("100 backups", small);
  Figures const large = MeasureBest(10000 / kBackupsPerItem, rounds);
  Print("10,000 backups", large);
  double const reloadRatio = large.reloadS / small.reloadS;
  double const stepRatio = small.stepS > 0 ? large.stepS / small.stepS : 1;
  std::printf("  10,000 / 100: reload %.2fx, scroll step %.2fx (limit 2x); rebuild %.2fx (the core's, not limited)\n",
              reloadRatio, stepRatio, large.rebuildS / small.rebuildS);

  if (reloadRatio > 2 || stepRatio > 2) {
    std::printf("FAILED: the cost grows with the number of backups\n");
    return 1;
  }
  return 0;
}
