// The History list node, its source and its day headers against a core of real
// items and a real history node over a monitor whose statuses the tests set,
// with a fixed locale, clock and time zone: which days and rows show in which
// order and with which texts, the row ids across changes, the empty state and
// the two toolbar buttons, the signals the node follows (the items node's
// included: the history node drops a removed item's backups without a signal),
// the rows' buttons, and the broken preconditions that stop the program.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Check.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/Monitor/Cnode.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Support/FakeClock.hpp"
#include "Support/FaultingCore.hpp"
#include "Support/ListFixtureParts.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/History/HistoryListCnode.hpp"
#include "Ui/History/HistoryListSource.hpp"
#include "Ui/History/SectionHeaderView.hpp"
#include "Ui/Shared/BackupRowView.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::History {
namespace {

using Core::Monitor::BackupItem;

// Statuses set by the test; the history node reads them.
class FakeMonitor final : public Core::Monitor::Cnode {
 public:
  std::map<int64_t, Core::Monitor::PlaceStatus> statuses;

  void Attach() override { CHECK(false); }
  void Detach() override { CHECK(false); }
  bool HasPlaceStatus(int64_t placeId) override { return statuses.contains(placeId); }
  void RequestPlaceStatus(int64_t) override {}
  Core::Monitor::PlaceStatus const& GetPlaceStatus(int64_t placeId) override { return statuses.at(placeId); }
  void RefreshAllPlaceStatuses() override { CHECK(false); }
  void RefreshPlaceStatus(int64_t) override { CHECK(false); }
  void HandleApplicationDidBecomeActive() override { CHECK(false); }
  void HandleApplicationDidResignActive() override { CHECK(false); }

  void EmitStatuses() {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    EmitWithoutData(*context, Signal_Statuses());
  }
};

// Real items and history nodes over the fake monitor; every other node is a
// test fault.
class TestCore final : public Main::Testing::FaultingInstance,
                       public Core::PlacesCnodeDelegate,
                       public Core::History::CnodeDelegate {
 public:
  static std::shared_ptr<TestCore> Make() {
    auto core = std::make_shared<TestCore>();
    core->places = Core::MakePlacesCnode(core);
    core->history = Core::History::MakeCnode(core);
    core->history->Attach();
    return core;
  }

  std::shared_ptr<Core::PlacesCnode> places;
  std::shared_ptr<FakeMonitor> monitor = std::make_shared<FakeMonitor>();
  std::shared_ptr<Core::History::Cnode> history;

  CoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(this); };
  }

  int64_t AddPlace(std::string const& title) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    Core::Place place{Main::String(std::string(title)), FileSystem::MakePath(scratch_ / "source"),
                      FileSystem::MakePath(scratch_ / "destination"), Core::BackupKind::Zip};
    return places->Create(*context, std::move(place), places->GetPlaceCount());
  }
  void DeletePlace(int64_t id) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    places->Delete(*context, id);
  }
  // The item's backups, newest first as the monitor lists them; announced.
  void SetBackups(int64_t id, std::vector<BackupItem> items, std::optional<long long> inProgressIndex = {}) {
    Core::Monitor::PlaceStatus status;
    status.scan.items = std::move(items);
    status.scan.inProgressIndex = inProgressIndex;
    monitor->statuses[id] = std::move(status);
    monitor->EmitStatuses();
  }

  FileSystem::Path const& GetDataFolderPath() override { return dataFolder_; }
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return places; }
  std::shared_ptr<Core::Monitor::Cnode> GetMonitorCnode() override { return monitor; }
  std::shared_ptr<Core::History::Cnode> GetHistoryCnode() override { return history; }

 private:
  Main::Testing::ScratchFolder scratch_;
  FileSystem::Path dataFolder_ = FileSystem::MakePath(scratch_.Get());
};

BackupItem Backup(long long year, long long month, long long day, long long hour, long long minute,
                  std::optional<std::string> suffix = {}, long long size = 999) {
  BackupItem item;
  item.path = FileSystem::MakePath(std::string("/backups/b-") + std::to_string(year * 100000000 + month * 1000000 +
                                                                                day * 10000 + hour * 100 + minute) +
                                   (suffix ? "-" + *suffix : "") + ".zip");
  item.kind = Core::BackupKind::Zip;
  item.year = year;
  item.month = month;
  item.day = day;
  item.hour = hour;
  item.minute = minute;
  if (suffix) {
    item.suffix = Main::String(std::string(*suffix));
  }
  item.size = size;
  return item;
}

using FakeHolder = Main::Testing::FlagOnlyButton;

// The screen as the list node sees it: the views go into a root view, every
// other call is recorded (the history notice with what the node had shown by
// then).
class RecordingDelegate final : public ListCnodeDelegate {
 public:
  std::shared_ptr<FakeHolder> prune = std::make_shared<FakeHolder>();
  std::shared_ptr<FakeHolder> refresh = std::make_shared<FakeHolder>();
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();
  std::vector<std::string> addedViews;
  std::map<std::string, std::shared_ptr<View>> views;
  std::vector<std::string> calls;

  void ListCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    addedViews.push_back(name.GetStdString());
    views[name.GetStdString()] = view;
    root->AddSubviewPtr(view.get());
  }
  void ListCnode_HandleHistoryChanged() override {
    calls.push_back(std::string("history prune=") + (prune->enabled ? "on" : "off") +
                    " empty=" + (views.at("EmptyTitle")->IsVisible() ? "shown" : "hidden"));
  }
  void ListCnode_HandleScanningFlagChanged() override { calls.push_back("scanning"); }
  void ListCnode_ExtractBackup(Core::PlaceId placeId, BackupItem const& item) override {
    calls.push_back("extract " + std::to_string(placeId) + " " + item.path->GetStdString());
  }
  std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetPruneButtonHolder() override { return prune; }
  std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() override { return refresh; }
};

// Sunday 15 March 2026, 12:00 UTC; British English, so that the texts do not
// depend on the machine's settings.
constexpr double kNow = 1773576000.0;

struct FixedTexts {
  FixedTexts() { Core::SetTextLocaleForTesting(&locale); }
  ~FixedTexts() { Core::SetTextLocaleForTesting(nullptr); }
  FixedTexts(FixedTexts const&) = delete;
  FixedTexts& operator=(FixedTexts const&) = delete;

  TestSupport::ScopedTimeZone zone{"UTC"};
  TestSupport::FakeClock clock{kNow};
  QLocale locale{QLocale::English, QLocale::UnitedKingdom};
};

// A list node over the test core, engaged; the revealed paths are recorded.
struct EngagedList {
  EngagedList() {
    node = ListCnodeImp::Make(delegate, core->Getter(),
                              [this](FileSystem::Path const& path) { revealed.push_back(path.GetStdString()); });
    imp = dynamic_cast<ListCnodeImp*>(node.get());
    node->Engage();
  }
  ~EngagedList() {
    if (engaged) {
      node->Disengage();
    }
  }
  EngagedList(EngagedList const&) = delete;
  EngagedList& operator=(EngagedList const&) = delete;

  ListSource& Source() const { return *imp->GetSource(); }

  // Each day as "# header", each row as "text | size", in list order, as the
  // source configures its views.
  std::vector<std::string> Describe() const {
    std::vector<std::string> lines;
    ListSource& source = Source();
    for (int64_t s = 0; s < source.GetSectionCount(); ++s) {
      std::shared_ptr<View> const headerView = source.GetSectionHeaderViewMaker(source.GetSectionHeaderKind(s))();
      source.ConfigureSectionHeaderView(std::dynamic_pointer_cast<List::SectionHeaderView>(headerView), s);
      lines.push_back("# " + dynamic_cast<DefaultSectionHeaderViewImp&>(*headerView).GetLabel()->GetText().GetStdString());
      for (int64_t r = 0; r < source.GetRowCount(s); ++r) {
        std::shared_ptr<View> const rowView = source.GetRowViewMaker(source.GetRowViewKind(s, r))();
        source.ConfigureRowView(std::dynamic_pointer_cast<List::RowView>(rowView), s, r);
        auto const& row = dynamic_cast<DefaultRowViewImp&>(*rowView);
        lines.push_back(row.GetTextLabel()->GetText().GetStdString() + " | " +
                        row.GetSizeLabel()->GetText().GetStdString());
      }
    }
    return lines;
  }

  bool EmptyStateShown() const {
    bool const shown = imp->GetEmptyBg()->IsVisible();
    EXPECT_EQ(imp->GetEmptyImage()->IsVisible(), shown);
    EXPECT_EQ(imp->GetEmptyTitle()->IsVisible(), shown);
    EXPECT_EQ(imp->GetEmptySubtitle()->IsVisible(), shown);
    EXPECT_EQ(imp->GetListView()->IsVisible(), !shown);
    return shown;
  }

  FixedTexts texts;
  ToolbarTesting::BuiltResourcesScope resources;
  Testing::AnimatorScope animator;
  std::shared_ptr<TestCore> core = TestCore::Make();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::vector<std::string> revealed;
  std::shared_ptr<ListCnode> node;
  ListCnodeImp* imp = nullptr;
  bool engaged = true;
};

using Lines = std::vector<std::string>;

TEST(HistoryListTest, DaysRunNewestFirstAndEachDaysRowsByTimeThenTitleBytesThenId) {
  struct Backups {
    std::string title;
    std::vector<BackupItem> items;
    std::optional<long long> inProgressIndex;
  };
  struct Case {
    char const* name;
    std::vector<Backups> places;
    Lines expected;
  };
  std::vector<Case> const cases = {
      {"none", {{"a", {}, {}}}, {}},
      {"the later time first whatever the titles; headers Today, Yesterday, the long date",
       {{"a", {Backup(2026, 3, 15, 9, 59), Backup(2026, 3, 14, 23, 0), Backup(2025, 12, 31, 8, 7)}, {}},
        {"z", {Backup(2026, 3, 15, 10, 5), Backup(2026, 3, 1, 0, 0)}, {}}},
       {"# Today", "z, 10:05 | 999 bytes", "a, 09:59 | 999 bytes", "# Yesterday", "a, 23:00 | 999 bytes",
        "# 1 March 2026", "z, 00:00 | 999 bytes", "# 31 December 2025", "a, 08:07 | 999 bytes"}},
      {"the same minute: titles in byte order (upper case and shorter first), then ids",
       {{"b", {Backup(2026, 3, 15, 10, 0)}, {}},
        {"B", {Backup(2026, 3, 15, 10, 0)}, {}},
        {"ba", {Backup(2026, 3, 15, 10, 0)}, {}},
        {"\xC3\xA9", {Backup(2026, 3, 15, 10, 0)}, {}},
        {"b", {Backup(2026, 3, 15, 10, 0, "second")}, {}}},
       {"# Today", "B, 10:00 | 999 bytes", "b, 10:00 | 999 bytes", "b, 10:00 (second) | 999 bytes",
        "ba, 10:00 | 999 bytes", "\xC3\xA9, 10:00 | 999 bytes"}},
      {"a suffix in brackets; the backup being written in progress",
       {{"a", {Backup(2026, 3, 15, 11, 0, {}, 2048), Backup(2026, 3, 15, 10, 0, "2", 5'000'000)}, 0}},
       {"# Today", "a, 11:00 | In progress\xE2\x80\xA6", "a, 10:00 (2) | 5.00 MB"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EngagedList list;
    for (Backups const& place : c.places) {
      int64_t const id = list.core->AddPlace(place.title);
      list.core->SetBackups(id, place.items, place.inProgressIndex);
    }
    EXPECT_EQ(list.Describe(), c.expected);
    EXPECT_EQ(list.Source().IsEmpty(), c.expected.empty());
  }
}

TEST(HistoryListTest, RowIdsFollowTheirDayAndIndexAcrossChanges) {
  EngagedList list;
  int64_t const a = list.core->AddPlace("a");
  list.core->SetBackups(a, {Backup(2026, 3, 14, 10, 0), Backup(2026, 3, 14, 9, 0), Backup(2026, 3, 10, 9, 0)});
  ListSource& source = list.Source();

  List::RowLogicalIdPtr const second = source.MakeRowLogicalId();
  source.FillRowLogicalId(second.get(), 0, 1);
  List::SectionLogicalIdPtr const oldDay = source.MakeSectionLogicalId();
  source.FillSectionLogicalId(oldDay.get(), 1);
  ASSERT_TRUE(source.IsRowLogicalIdValid(second.get()));
  EXPECT_EQ(source.FindRowPosition(second.get()), (List::RowPosition{0, 1}));
  EXPECT_EQ(source.FindSectionIndex(oldDay.get()), 1);

  // A newer day comes in above: the ids keep their day, whose index moved.
  list.core->SetBackups(a, {Backup(2026, 3, 15, 8, 0), Backup(2026, 3, 14, 10, 0), Backup(2026, 3, 14, 9, 0),
                            Backup(2026, 3, 10, 9, 0)});
  ASSERT_TRUE(source.IsRowLogicalIdValid(second.get()));
  EXPECT_EQ(source.FindRowPosition(second.get()), (List::RowPosition{1, 1}));
  ASSERT_TRUE(source.IsSectionLogicalIdValid(oldDay.get()));
  EXPECT_EQ(source.FindSectionIndex(oldDay.get()), 2);

  // The day keeps one backup: the second row is gone; then the old day goes.
  list.core->SetBackups(a, {Backup(2026, 3, 15, 8, 0), Backup(2026, 3, 14, 9, 0)});
  EXPECT_FALSE(source.IsRowLogicalIdValid(second.get()));
  EXPECT_FALSE(source.IsSectionLogicalIdValid(oldDay.get()));
}

TEST(HistoryListTest, TheEmptyStateAndPruneFollowTheBackupsAndRefreshTheItems) {
  EngagedList list;
  EXPECT_TRUE(list.EmptyStateShown());
  EXPECT_FALSE(list.delegate->prune->enabled);
  EXPECT_FALSE(list.delegate->refresh->enabled);
  EXPECT_EQ(list.imp->GetEmptyTitle()->GetText().GetStdString(), "No Backups Yet");
  EXPECT_EQ(list.imp->GetEmptySubtitle()->GetText().GetStdString(), "Existing backups will be listed here.");
  EXPECT_EQ(list.delegate->addedViews, (Lines{"EmptyBg", "EmptyImage", "EmptyTitle", "EmptySubtitle", "List"}));

  // The first item enables "Refresh" at once; it has no backups yet.
  int64_t const a = list.core->AddPlace("a");
  EXPECT_TRUE(list.delegate->refresh->enabled);
  EXPECT_TRUE(list.EmptyStateShown());
  EXPECT_FALSE(list.delegate->prune->enabled);

  list.delegate->calls.clear();
  list.core->SetBackups(a, {Backup(2026, 3, 15, 8, 0)});
  EXPECT_FALSE(list.EmptyStateShown());
  EXPECT_TRUE(list.delegate->prune->enabled);
  // Emptied again: switched over before the screen is told.
  list.core->SetBackups(a, {});
  EXPECT_TRUE(list.EmptyStateShown());
  EXPECT_EQ(list.delegate->calls, (Lines{"history prune=on empty=hidden", "history prune=off empty=shown"}));
}

TEST(HistoryListTest, RemovingAnItemReloadsTheListAtOnceAndScrollingOnFindsNothingGone) {
  EngagedList list;
  int64_t const a = list.core->AddPlace("a");
  int64_t const b = list.core->AddPlace("b");
  std::vector<BackupItem> many;
  for (long long day = 28; day >= 1; --day) {
    many.push_back(Backup(2026, 2, day, 10, 0));
  }
  list.core->SetBackups(a, many);
  list.core->SetBackups(b, {Backup(2026, 3, 15, 8, 0)});

  // Shown, scrolled into the middle of the first item's days.
  std::shared_ptr<WindowImp> const window = WindowImp::Make();
  Size const size{400, 300};
  list.delegate->root->SetFramePt({{0, 0}, size});
  list.imp->GetListView()->SetFramePt({{0, 0}, size});
  window->SetContentSizePt(size);
  window->SetRootViewQ(list.delegate->root);
  window->GetNativeWindow()->show();
  auto* const scroller = dynamic_cast<ScrollView::CoreImp*>(ViewCoreImp::FromView(list.imp->GetListView()));
  ASSERT_NE(scroller, nullptr);
  auto const settle = [&] {
    list.imp->GetListView()->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
  };
  settle();
  scroller->SetContentOffsetPt(0, 600);
  settle();
  ASSERT_FALSE(list.imp->GetListView()->GetListState().rowViews.empty());

  // No "History" comes: the items node's own signal reloads everything.
  list.delegate->calls.clear();
  list.core->DeletePlace(a);
  EXPECT_EQ(list.delegate->calls, (Lines{"history prune=on empty=hidden"}));
  EXPECT_EQ(list.Describe(), (Lines{"# Today", "b, 08:00 | 999 bytes"}));
  for (double const y : {0.0, 300.0, 900.0, 0.0}) {
    scroller->SetContentOffsetPt(0, y);
    settle();
  }
  EXPECT_EQ(list.imp->GetListView()->GetListState().rowViews.size(), 1u);

  list.core->DeletePlace(b);
  EXPECT_TRUE(list.EmptyStateShown());
  EXPECT_FALSE(list.delegate->prune->enabled);
  EXPECT_FALSE(list.delegate->refresh->enabled);
  settle();
  window->GetNativeWindow()->hide();
}

TEST(HistoryListTest, SignalsOfItsOwnOriginAreIgnoredScanningIsPassedOnAndDisengagedItHearsNothing) {
  EngagedList list;
  int64_t const a = list.core->AddPlace("a");
  list.core->SetBackups(a, {Backup(2026, 3, 15, 8, 0)});
  list.delegate->calls.clear();

  Changeflow::ContextPtr const own = Changeflow::MakeContext(list.node);
  list.node->Changeflow_HandleSignal(*own, list.core->history, Core::History::Cnode::Signal_History(),
                                     Core::History::Cnode::Signal_History(), {});
  EXPECT_TRUE(list.delegate->calls.empty());

  Changeflow::ContextPtr const other = Changeflow::MakeContext(nullptr);
  list.node->Changeflow_HandleSignal(*other, list.core->history, Core::History::Cnode::Signal_ScanningFlag(),
                                     Core::History::Cnode::Signal_ScanningFlag(), {});
  EXPECT_EQ(list.delegate->calls, (Lines{"scanning"}));

  list.node->Disengage();
  list.engaged = false;
  list.delegate->calls.clear();
  int64_t const b = list.core->AddPlace("b");
  list.core->SetBackups(b, {Backup(2026, 3, 14, 8, 0)});
  EXPECT_TRUE(list.delegate->calls.empty());
  // Disengaged, the views keep what they showed last, but a layout of the list
  // reads the history afresh: a removed item's backups are never asked for.
  list.core->DeletePlace(a);
  EXPECT_EQ(list.Describe(), (Lines{"# Yesterday", "b, 08:00 | 999 bytes"}));
  list.core->SetBackups(b, {});
  EXPECT_FALSE(list.EmptyStateShown());
  // The next Engage renews everything.
  list.node->Engage();
  list.engaged = true;
  EXPECT_TRUE(list.EmptyStateShown());
}

TEST(HistoryListTest, RowButtonsRevealTheFileOrAskTheScreenToExtractIt) {
  EngagedList list;
  int64_t const a = list.core->AddPlace("a");
  list.core->SetBackups(a, {Backup(2026, 3, 15, 8, 0), Backup(2026, 3, 14, 8, 0)});
  std::shared_ptr<View> const view = DefaultRowViewImp::Make(list.core->Getter());
  auto& row = dynamic_cast<DefaultRowViewImp&>(*view);
  list.Source().ConfigureRowView(std::dynamic_pointer_cast<List::RowView>(view), 1, 0);

  row.HandleCustomButtonViewPress(row.GetShowButton());
  row.HandleCustomButtonViewPress(row.GetExtractButton());
  EXPECT_EQ(list.revealed, (Lines{"/backups/b-202603140800.zip"}));
  EXPECT_EQ(list.delegate->calls.back(), "extract " + std::to_string(a) + " /backups/b-202603140800.zip");
}

TEST(HistoryListTest, AGoneNodeLeavesTheListViewWithoutItsSource) {
  EngagedList list;
  std::shared_ptr<View> const listView = list.delegate->views.at("List");
  auto* const listImp = dynamic_cast<List::ViewImp*>(listView.get());
  EXPECT_EQ(listImp->GetSourceQ(), list.imp->GetSource());
  list.node->Disengage();
  list.engaged = false;
  list.node.reset();
  EXPECT_EQ(listImp->GetSourceQ(), nullptr);
}

TEST(HistoryListDeathTest, BrokenPreconditionsStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct DeathCase {
    char const* name;
    std::function<void()> run;
  };
  std::vector<DeathCase> const cases = {
      {"an empty delegate",
       [] {
         std::shared_ptr<TestCore> const core = TestCore::Make();
         ListCnode::Create(std::weak_ptr<ListCnodeDelegate>(), core->Getter());
       }},
      {"a signal from a node it does not follow",
       [] {
         EngagedList list;
         Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
         list.node->Changeflow_HandleSignal(*context, list.core->monitor, Core::Monitor::Cnode::Signal_Statuses(),
                                            Core::Monitor::Cnode::Signal_Statuses(), {});
       }},
      {"another signal of the history node",
       [] {
         EngagedList list;
         Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
         list.node->Changeflow_HandleSignal(*context, list.core->history, Main::String("Other"),
                                            Main::String("Other"), {});
       }},
      {"a gone delegate",
       [] {
         EngagedList list;
         list.delegate.reset();
         list.core->AddPlace("a");
       }},
      {"a section outside the days",
       [] {
         EngagedList list;
         list.Source().GetRowCount(0);
       }},
      {"a row id of another class",
       [] {
         EngagedList list;
         List::RowLogicalIdPtr const id(new List::GenericRowLogicalId<long long>());
         list.Source().FillRowLogicalId(id.get(), 0, 0);
       }},
      {"an unset section id",
       [] {
         EngagedList list;
         List::SectionLogicalIdPtr const id = list.Source().MakeSectionLogicalId();
         list.Source().IsSectionLogicalIdValid(id.get());
       }},
      {"a header kind other than 0", [] { EngagedList().Source().GetSectionHeaderViewMaker(1); }},
      {"a row kind other than 0", [] { EngagedList().Source().GetRowViewMaker(1); }},
  };
  for (DeathCase const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.run(), "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui::History
