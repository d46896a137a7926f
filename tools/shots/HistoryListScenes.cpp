// Scenes of the History list on its own (the screen places it the same way):
// the empty state; days with rows of several items, a suffix, both kinds and a
// backup being written; and the same list scrolled so that a day's header
// sticks to the top. The items and the history are real nodes in a private
// data folder; the destinations' statuses are fixed answers, and the days are
// counted back from the clock's, so the pictures never change.

#include <QDate>

#include <memory>
#include <string>

#include "Scenes.hpp"
#include "Support/HistoryListFixture.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;
using namespace HistoryListFixture;

constexpr double kWidthPt = 640;
constexpr double kHeightPt = 320;

// The views placed as "History.layout" does.
Rect SceneFrameOf(View& view, Main::String const& name) {
  if (name == Main::String("EmptyImage")) {
    return Rect{{kWidthPt / 2 - 40, 60}, {80, 80}};
  }
  if (name == Main::String("EmptyTitle")) {
    // As wide as its text, centred.
    Size size;
    dynamic_cast<LabelView::Instance&>(view).ComputeUnboundedGeometry(1, &size, nullptr);
    return Rect{{(kWidthPt - size.width) / 2, 152}, size};
  }
  if (name == Main::String("EmptySubtitle")) {
    return Rect{{120, 192}, {kWidthPt - 240, 40}};
  }
  return Rect{{0, 0}, {kWidthPt, kHeightPt}};
}

enum class ListScene { Empty, Days, Scrolled };

// A backup made the given number of days before today.
Core::Monitor::BackupItem DaysAgo(int64_t days, Core::BackupKind kind, long long hour, long long minute,
                                  long long size, std::optional<std::string> suffix = {}) {
  QDate const date = QDate::currentDate().addDays(-days);
  return Backup(kind, date.year(), date.month(), date.day(), hour, minute, size,
                "/home/user/Backups/backup-" + std::to_string(days) + "-" + std::to_string(hour) + ".zip", suffix);
}

Built BuildHistoryList(ListScene kind) {
  InstallProgramResources();
  struct Owner {
    ~Owner() {
      window->GetNativeWindow()->hide();
      window->SetRootViewQ(nullptr);
      node->Disengage();
    }
    std::shared_ptr<HistoryCore> core = std::make_shared<HistoryCore>();
    std::shared_ptr<ListScreen> screen = std::make_shared<ListScreen>(Size{kWidthPt, kHeightPt});
    std::shared_ptr<History::ListCnode> node;
    std::shared_ptr<WindowImp> window = WindowImp::Make();
  };
  auto owner = std::make_shared<Owner>();
  owner->screen->frameOf = SceneFrameOf;
  HistoryCore* const core = owner->core.get();
  core->Start();

  if (kind != ListScene::Empty) {
    using Core::BackupKind;
    int64_t const documents = core->Add("Documents", BackupKind::Encrypted);
    int64_t const photos = core->Add("Photos", BackupKind::Zip);
    int64_t const music = core->Add("Music and a title long enough to be cut short before the size", BackupKind::Zip);
    core->SetBackups(documents,
                     {DaysAgo(0, BackupKind::Encrypted, 14, 5, 0), DaysAgo(0, BackupKind::Encrypted, 9, 30, 1'234'567),
                      DaysAgo(1, BackupKind::Encrypted, 18, 2, 1'230'000, "2"),
                      DaysAgo(1, BackupKind::Encrypted, 18, 2, 1'229'000), DaysAgo(9, BackupKind::Encrypted, 8, 0, 998)},
                     0);
    core->SetBackups(photos, {DaysAgo(0, BackupKind::Zip, 9, 30, 52'400'000), DaysAgo(3, BackupKind::Zip, 12, 0, 51'000'000),
                              DaysAgo(9, BackupKind::Zip, 8, 0, 50'100'000)});
    core->SetBackups(music, {DaysAgo(1, BackupKind::Zip, 22, 45, 8'900'000'000)});
  }

  owner->node = History::ListCnode::Create(owner->screen, core->Getter());
  owner->screen->root->SetFramePt({{0, 0}, {kWidthPt, kHeightPt}});
  owner->window->SetContentSizePt({kWidthPt, kHeightPt});
  owner->window->SetRootViewQ(owner->screen->root);
  owner->node->Engage();
  owner->window->GetNativeWindow()->show();
  owner->screen->root->LayoutSubtreeIfNeeded();
  if (kind == ListScene::Scrolled) {
    auto* const listView = dynamic_cast<History::ListCnodeImp&>(*owner->node).GetListView();
    auto* const scroll = dynamic_cast<ScrollView::Core*>(ViewCoreImp::FromView(listView));
    // Into the second day, past its header.
    scroll->SetContentOffsetPt(0, 20 + 3 * 36 + 10);
    owner->screen->root->LayoutSubtreeIfNeeded();
  }
  return Built{owner, owner->window->GetNativeWindow()};
}

}  // namespace

QVSHOTS_SCENE("history-list-empty", false, [] { return BuildHistoryList(ListScene::Empty); });
QVSHOTS_SCENE("history-list-days", false, [] { return BuildHistoryList(ListScene::Days); });
QVSHOTS_SCENE("history-list-scrolled", false, [] { return BuildHistoryList(ListScene::Scrolled); });

}  // namespace Qvshots
