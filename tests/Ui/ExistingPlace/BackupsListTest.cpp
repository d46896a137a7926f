// An item's backups list and status line over a real core started in a data
// folder of the test's own: the status line for every kind of monitor status,
// the list node's row buttons, the signals it takes and refuses, and the
// checks of its source. The backup being written is shown over a monitor fed
// by a stand-in backuper: the real one writes under a hidden name and gives
// the backup its name only as it ends, which leaves no moment to look at.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "Core/Cryptor/InMemoryItemStore.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "CommonCpp/Check.hpp"
#include "Support/BuiltResources.hpp"
#include "Support/EventLoop.hpp"
#include "Support/MonitorTestWorld.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/List/LogicalId.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/ExistingPlace/BackupListCnode.hpp"
#include "Ui/ExistingPlace/BackupsController.hpp"
#include "Ui/Shared/BackupRowView.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::ExistingPlace {
namespace {

namespace fs = std::filesystem;

// Every item gets the same path and kind and differs only in size, so the status line's expected
// text depends only on how many items are counted and the sum of their sizes.
Core::Monitor::BackupItem ItemOfSize(long long size) {
  Core::Monitor::BackupItem item;
  item.path = FileSystem::MakePath(std::string("/d/Photos-20250102-0304.zip"));
  item.kind = Core::BackupKind::Zip;
  item.size = size;
  return item;
}

// The raw number is cast straight to the enum, so a case can carry a value outside the named
// enumerators, as the 0xFFFFFFFFu case does.
Core::Monitor::PlaceStatus ErrorStatus(uint32_t kind) {
  Core::Monitor::PlaceStatus status;
  status.scan.error = Core::Monitor::ScanError{static_cast<Core::Monitor::ScanErrorKind>(kind), FileSystem::MakePath(std::string("/d"))};
  return status;
}

// items: the sizes, newest first; inProgress: the index of the one being
// written.
Core::Monitor::PlaceStatus ItemsStatus(std::vector<long long> const& sizes, std::optional<long long> inProgress) {
  Core::Monitor::PlaceStatus status;
  for (long long const size : sizes) {
    status.scan.items.push_back(ItemOfSize(size));
    // totalBytes adds every size, including the one at inProgressIndex. For {5000, 700, 1500} with
    // index 1 it totals 7200, yet the expected line reads 6.50 KB, so the text must take that item
    // out of both the count and the sum.
    status.scan.totalBytes += size;
  }
  status.scan.inProgressIndex = inProgress;
  return status;
}

// The backup being written counts neither in the number nor in the size; a
// scan error of a kind the scanner does not make yet reads as unreadable.
TEST(BackupsStatusTextTest, EachStatusHasItsLine) {
  // A null status pointer gives an empty line, not "No backups yet".
  EXPECT_EQ(MakeBackupsStatusText(nullptr).GetStdString(), "") << "no status yet";
  struct Case {
    Core::Monitor::PlaceStatus status;
    std::string text;
  };
  // Sizes are shown in units of 1000 bytes with two decimals. For example, 999 + 1000 + 2000 =
  // 3999 reads as "4.00 KB", and 1500 reads as "1.50 KB".
  std::vector<Case> const cases = {
      {ErrorStatus(0), "No backups yet"},
      {ErrorStatus(1), "Could not find backups: bad destination path"},
      {ErrorStatus(2), "Could not find backups: could not get file size"},
      {ErrorStatus(3), "Could not read the list of backups"},
      {ErrorStatus(4), "Could not find backups: bad source path"},
      {ErrorStatus(5), "Could not read the list of backups"},
      {ErrorStatus(0xFFFFFFFFu), "Could not read the list of backups"},
      {ItemsStatus({}, std::nullopt), "No backups yet"},
      {ItemsStatus({1500}, std::nullopt), "1 backup, 1.50 KB"},
      {ItemsStatus({999, 1000, 2000}, std::nullopt), "3 backups, 4.00 KB"},
      {ItemsStatus({700}, 0), "No backups yet"},
      {ItemsStatus({700, 1500}, 0), "1 backup, 1.50 KB"},
      {ItemsStatus({1500, 700}, 1), "1 backup, 1.50 KB"},
      {ItemsStatus({5000, 700, 1500}, 1), "2 backups, 6.50 KB"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(MakeBackupsStatusText(&c.status).GetStdString(), c.text) << c.text;
  }
}

TEST(BackupsStatusTextDeathTest, AnInProgressIndexOutsideTheItemsStopsTheProgram) {
  // With one item, only index 0 is valid. The values -1, 1 and 5 each must fail a CHECK, and each
  // EXPECT_DEATH runs in a child process, so the loop goes on.
  for (long long const index : {-1LL, 1LL, 5LL}) {
    Core::Monitor::PlaceStatus const status = ItemsStatus({700}, index);
    EXPECT_DEATH(MakeBackupsStatusText(&status), "Check failed") << index;
  }
}

// The segment's part, as the node sees it.
class FakeSegment final : public BackupListCnodeDelegate, public ToolbarButtonView::HolderDelegate {
 public:
  Core::PlaceId BackupListCnode_GetPlaceId() override { return placeId; }
  // Names are recorded in the order the node hands views over. Each view is added under root,
  // whose frame SetUp sets to 500 by 300.
  void BackupListCnode_AddView(View* view, Main::String const& name) override {
    names.push_back(name.GetStdString());
    root->AddSubviewPtr(view);
  }
  // Tests compare this counter before and after a step to prove whether the node told the segment
  // anything.
  void BackupListCnode_HandleBackupsChanged() override { ++changes; }
  void BackupListCnode_ExtractBackup(Core::Monitor::BackupItem const& item) override { extracted.push_back(item); }
  std::shared_ptr<ToolbarButtonView::Holder> BackupListCnode_GetPruneButtonHolder() override { return prune; }
  // Keeps a shared reference to each view the prune holder hands over; the name is ignored.
  void ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const&) override {
    holderViews.push_back(view);
  }

  // Stays 0 until the test stores the id of the place it created.
  long long placeId = 0;
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();
  std::vector<std::string> names;
  int changes = 0;
  std::vector<Core::Monitor::BackupItem> extracted;
  std::shared_ptr<ToolbarButtonView::Holder> prune;
  std::vector<std::shared_ptr<View>> holderViews;
};

// The list is laid out first so rowViews matches the source's current rows. Section 0 is the only
// section the source has. The result is null when the row has no view or its view is not a
// BackupRowViewImp.
BackupRowViewImp* RowAt(List::ViewImp* list, int64_t row) {
  list->LayoutSubtreeIfNeeded();
  auto const& rows = list->GetListState().rowViews;
  auto const found = rows.find(List::RowPosition{0, row});
  return found == rows.end() ? nullptr : dynamic_cast<BackupRowViewImp*>(found->second.view.get());
}

// A node that only sends signals.
class StrangerNode final : public Changeflow::NodeBase, public virtual Main::Interface {};

class BackupsListTest : public ::testing::Test {
 protected:
  // The in-memory item store is set before the core starts so the keychain never reaches the
  // system store. The prune holder is stored before the node is made, so every later call of
  // BackupListCnode_GetPruneButtonHolder returns it.
  void SetUp() override {
    Core::Keychain::SetItemStore(std::make_shared<Main::Testing::InMemoryItemStore>());
    core = Core::MakeInstance();
    // StartUp returns an error when it fails, so an empty optional means the core is running.
    ASSERT_FALSE(core->StartUp().has_value());
    fs::create_directories(source);
    fs::create_directories(out);
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    segment->placeId = core->GetPlacesCnode()->Create(
        *context,
        Core::Place{Main::String("Photos"), FileSystem::MakePath(source), FileSystem::MakePath(out),
                    Core::BackupKind::Zip},
        0);
    segment->prune = ToolbarButtonView::HolderImp::Make(segment, Main::String("PruneButton"),
                                                        Main::String("PruneButtonLabel"));
    // The getter hands out a raw pointer. It stays valid because TearDown drops the node before
    // shutting the core down.
    Core::Instance* const raw = core.get();
    node = BackupListCnodeImp::Make(
        segment, [raw] { return raw; }, [this](FileSystem::Path const& path) { revealed.push_back(path); });
    // At 500 by 300, with the source's row height of 36, about eight rows fit (300 / 36 ≈ 8.3).
    // Both tests here need at most two.
    segment->root->SetFramePt({{0, 0}, {500, 300}});
    imp()->GetListView()->SetFramePt({{0, 0}, {500, 300}});
  }
  void TearDown() override {
    // core is null only if SetUp stopped before making it; then there is nothing to shut down.
    if (core == nullptr) {
      return;
    }
    // The node goes first, so its subscriptions end before the background work is waited for and
    // the core shuts down. The item store is cleared last.
    node.reset();
    App::WaitForBackgroundWork(30000);
    core->ShutDown();
    Core::Keychain::SetItemStore(nullptr);
  }

  BackupListCnodeImp* imp() { return dynamic_cast<BackupListCnodeImp*>(node.get()); }
  List::Source* Source() { return imp()->GetSource(); }
  BackupRowViewImp* Row(int64_t row) { return RowAt(imp()->GetListView(), row); }
  // The segment's machine asks for the scan on engage; here the test does.
  void Engage() {
    node->Engage();
    // Engage alone does not make the monitor scan the folder.
    core->GetMonitorCnode()->RefreshPlaceStatus(segment->placeId);
  }
  bool WaitForRows(int64_t count) {
    return TestSupport::PumpEventsUntil([&] {
      // Both conditions are required. Before any scan the source already reports 0 rows, which on
      // its own would let WaitForRows(0) pass early.
      return core->GetMonitorCnode()->HasPlaceStatus(segment->placeId) && Source()->GetRowCount(0) == count;
    });
  }

  ToolbarTesting::BuiltResourcesScope resources_;
  Testing::AnimatorScope animator_;
  App::Testing::PrivateHomeScope home;
  // These initializers read home, so home must stay declared above them; members are built in
  // declaration order.
  std::string const source = home.Scratch() / "Photos";
  std::string const out = home.Scratch() / "out";
  std::shared_ptr<Core::InstanceImp> core;
  std::shared_ptr<FakeSegment> segment = std::make_shared<FakeSegment>();
  std::shared_ptr<BackupListCnode> node;
  std::vector<FileSystem::Path> revealed;
};

// The views are handed over while the node is made; the rows' "Show" reveals
// the file and their extract button goes to the segment, each with the row's
// own backup.
TEST_F(BackupsListTest, TheRowsButtonsRevealTheFileAndAskTheSegment) {
  EXPECT_EQ(segment->names, (std::vector<std::string>{"EmptyBg", "EmptyImage", "EmptyTitle", "EmptySubtitle", "List"}));
  // The two names differ only in the minute. Because rows run newest first, row 1 is the older
  // file, and its size of 1 byte ("x") tells it apart from the newer file's 2 bytes.
  std::string const older = out + "/Photos-20250102-0304.zip";
  std::string const newer = out + "/Photos-20250102-0305.zip";
  Main::Testing::WriteWholeFile(older, "x");
  Main::Testing::WriteWholeFile(newer, "xy");
  Engage();
  ASSERT_TRUE(WaitForRows(2));
  // At least one change, not exactly one: the scan may reach the node in more than one signal.
  EXPECT_GE(segment->changes, 1);
  EXPECT_TRUE(segment->prune->IsEnabled());
  EXPECT_TRUE(imp()->GetListView()->IsVisible());
  EXPECT_FALSE(imp()->GetEmptyTitle()->IsVisible());
  ASSERT_NE(Row(1), nullptr);
  EXPECT_EQ(Row(1)->GetPlaceId(), segment->placeId);

  BackupRowViewImp* row = Row(1);
  // Row 1 is pressed on purpose, so the revealed path and the extracted item prove each row acts
  // on its own backup, not on row 0's.
  row->HandleCustomButtonViewPress(row->GetShowButton());
  EXPECT_EQ(revealed, std::vector<FileSystem::Path>{FileSystem::MakePath(older)});
  row->HandleCustomButtonViewPress(row->GetExtractButton());
  ASSERT_EQ(segment->extracted.size(), 1u);
  EXPECT_EQ(segment->extracted[0].path, FileSystem::MakePath(older));
  EXPECT_EQ(segment->extracted[0].size, 1);

  // Both gone: the empty state, "Prune" off; disengaged, nothing more is heard.
  fs::remove(older);
  fs::remove(newer);
  core->GetMonitorCnode()->RefreshPlaceStatus(segment->placeId);
  ASSERT_TRUE(WaitForRows(0));
  // The prune button is waited for on its own, after the row count has reached 0.
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !segment->prune->IsEnabled(); }));
  EXPECT_FALSE(imp()->GetListView()->IsVisible());
  EXPECT_TRUE(imp()->GetEmptyTitle()->IsVisible());
  EXPECT_TRUE(imp()->GetEmptyImage()->IsVisible());
  // After Disengage, the source's row count still follows the monitor (WaitForRows(1) passes).
  // Meanwhile the delegate's counter and the prune button must stay as they were.
  node->Disengage();
  int const changes = segment->changes;
  Main::Testing::WriteWholeFile(newer, "xy");
  core->GetMonitorCnode()->RefreshPlaceStatus(segment->placeId);
  ASSERT_TRUE(WaitForRows(1));
  // The pump runs until settled so any late signal would have arrived before the counter is
  // compared.
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(segment->changes, changes);
  EXPECT_FALSE(segment->prune->IsEnabled()) << "the list keeps what it showed last";
}

// Row ids are row indexes, valid while the row exists.
TEST_F(BackupsListTest, ARowIdIsItsIndex) {
  Main::Testing::WriteWholeFile(out + "/Photos-20250102-0304.zip", "x");
  Engage();
  ASSERT_TRUE(WaitForRows(1));
  // A freshly made id holds no row until FillRowLogicalId writes one.
  List::RowLogicalIdPtr id = Source()->MakeRowLogicalId();
  EXPECT_TRUE(id->IsEmpty());
  Source()->FillRowLogicalId(id.get(), 0, 0);
  EXPECT_TRUE(Source()->IsRowLogicalIdValid(id.get()));
  EXPECT_EQ(Source()->FindRowPosition(id.get()), (List::RowPosition{0, 0}));
  // With one row, -1 and 1 both fall outside the valid indexes, so neither id is valid.
  for (long long const value : {-1LL, 1LL}) {
    BackupRowId other;
    other.SetValue(value);
    EXPECT_FALSE(Source()->IsRowLogicalIdValid(&other)) << value;
  }
  EXPECT_FALSE(Source()->GetSelectedRowQ().has_value());
  EXPECT_EQ(Source()->GetSectionCount(), 1);
  EXPECT_FALSE(Source()->GetMetrics().hasSectionHeaders);
  // No status was requested, so these metrics come from the source itself, not from any scan.
  EXPECT_EQ(Source()->GetMetrics().rowHeight, 36);
  node->Disengage();
}

// A signal this node started is ignored; one from another node or of another
// name stops the program, and so do the source's requests it cannot answer.
TEST_F(BackupsListTest, StrangeSignalsAndRequestsStopTheProgram) {
  // The node is engaged before the signals are sent, the same as when the monitor's signals reach
  // it.
  node->Engage();
  auto stranger = std::make_shared<StrangerNode>();
  int const changes = segment->changes;
  // This context starts at the node itself. A signal in it is dropped even with an unknown name
  // from an unknown sender, and the counter proves no change was reported.
  Changeflow::ContextPtr const own = Changeflow::MakeContext(node);
  imp()->Changeflow_HandleSignal(*own, stranger, Main::String("Other"), Main::String("Other"), {});
  EXPECT_EQ(segment->changes, changes);

  Changeflow::ContextPtr const plain = Changeflow::MakeContext(nullptr);
  std::shared_ptr<Changeflow::NodeBase> const monitor = core->GetMonitorCnode();
  // The monitor's own signal name coming from another sender must fail a CHECK.
  EXPECT_DEATH(imp()->Changeflow_HandleSignal(*plain, stranger, Core::Monitor::Cnode::Signal_Statuses(),
                                              Core::Monitor::Cnode::Signal_Statuses(), {}),
               "Check failed");
  // The right sender with a name the node does not handle must also fail a CHECK.
  EXPECT_DEATH(imp()->Changeflow_HandleSignal(*plain, monitor, Main::String("Other"), Main::String("Other"), {}),
               "Check failed");

  // A row id of another type, an empty BackupRowId and a row view of another kind are each refused
  // by a CHECK.
  List::GenericRowLogicalId<int> wrongType;
  wrongType.SetValue(0);
  BackupRowId empty;
  std::shared_ptr<View> const historyRow = History::DefaultRowViewImp::Make([] { return nullptr; });
  // There is only section 0, and the source has no section headers, so asking for section 1 or for
  // a header kind fails.
  EXPECT_DEATH(Source()->GetRowCount(1), "Check failed");
  EXPECT_DEATH(Source()->GetRowViewKind(1, 0), "Check failed");
  EXPECT_DEATH(Source()->GetRowViewMaker(1), "Check failed");
  EXPECT_DEATH(Source()->GetSectionHeaderKind(0), "Check failed");
  EXPECT_DEATH(Source()->FillRowLogicalId(&wrongType, 0, 0), "Check failed");
  EXPECT_DEATH(Source()->IsRowLogicalIdValid(&wrongType), "Check failed");
  EXPECT_DEATH(Source()->IsRowLogicalIdValid(&empty), "Check failed");
  // No status was requested, so the source has no row 0 yet.
  EXPECT_DEATH(Source()->FillRowLogicalId(Source()->MakeRowLogicalId().get(), 0, 0), "Check failed")
      << "no row yet";
  EXPECT_DEATH(
      Source()->ConfigureRowView(std::dynamic_pointer_cast<List::RowView>(historyRow), 0, 0), "Check failed");
  node->Disengage();
}

// The core as the list node reads it: the items and the monitor of a test
// world; nothing else is asked for.
class MonitorWorldInstance final : public Core::Instance {
 public:
  // Only the data folder, the places, the backuper and the monitor are answered. Every other
  // getter fails a CHECK, so any further call the list node made would end the test.
  explicit MonitorWorldInstance(std::shared_ptr<TestSupport::MonitorTestWorld> world) : world_(std::move(world)) {}
  std::optional<Core::Error> StartUp() override { return Fail<std::optional<Core::Error>>(); }
  void ShutDown() override { CHECK(false); }
  FileSystem::Path const& GetDataFolderPath() override { return world_->GetDataFolderPath(); }
  std::shared_ptr<Core::KeyManager::Cnode> GetKeyManagerCnode() override { return Fail<decltype(GetKeyManagerCnode())>(); }
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return world_->places; }
  std::shared_ptr<Core::SelectedPlacesCnode> GetSelectedPlacesCnode() override {
    return Fail<decltype(GetSelectedPlacesCnode())>();
  }
  // The backuper is reported present, but the extractor is not.
  bool HasBackuperCnode() override { return true; }
  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return world_->backuper; }
  bool HasExtractorCnode() override { return false; }
  std::shared_ptr<Core::Extractor::Cnode> GetExtractorCnode() override { return Fail<decltype(GetExtractorCnode())>(); }
  std::shared_ptr<Core::Monitor::Cnode> GetMonitorCnode() override { return world_->monitor; }
  std::shared_ptr<Core::ServiceDetector::Cnode> GetServiceDetectorCnode() override {
    return Fail<decltype(GetServiceDetectorCnode())>();
  }
  std::shared_ptr<Core::History::Cnode> GetHistoryCnode() override { return Fail<decltype(GetHistoryCnode())>(); }
  std::shared_ptr<Core::Settings::Cnode> GetSettingsCnode() override { return Fail<decltype(GetSettingsCnode())>(); }

 private:
  // The T{} return is only there to satisfy the return type; CHECK(false) stops the program first.
  template <class T>
  static T Fail() {
    CHECK(false);
    return T{};
  }
  std::shared_ptr<TestSupport::MonitorTestWorld> world_;
};

// The backup being written is a row marked in progress, its extract button
// off; it counts for "Prune", also as the item's first backup, but not in
// the status line. Once written it is an ordinary row.
TEST(BackupsListInProgressTest, TheBackupBeingWrittenIsAMarkedRowThatCountsForPrune) {
  ToolbarTesting::BuiltResourcesScope resources;
  Testing::AnimatorScope animator;
  Main::Testing::ScratchFolder scratch;
  std::string const data = scratch / "data";
  std::string const source = scratch / "Photos";
  std::string const out = scratch / "out";
  for (std::string const& folder : {data, source, out}) {
    fs::create_directories(folder);
  }
  // The world keeps its files under data. source and out are separate folders made just above.
  std::shared_ptr<TestSupport::MonitorTestWorld> world = TestSupport::MonitorTestWorld::Make(data, false);
  auto instance = std::make_shared<MonitorWorldInstance>(world);
  auto segment = std::make_shared<FakeSegment>();
  segment->placeId = world->AddPlace("Photos", source, out);
  segment->prune = ToolbarButtonView::HolderImp::Make(segment, Main::String("PruneButton"),
                                                      Main::String("PruneButtonLabel"));
  // The node gets the core only through this getter, which casts the world-backed instance to the
  // base type.
  std::shared_ptr<BackupListCnode> node = BackupListCnodeImp::Make(
      segment, [instance] { return static_cast<Core::Instance*>(instance.get()); }, [](FileSystem::Path const&) {});
  auto* imp = dynamic_cast<BackupListCnodeImp*>(node.get());
  imp->GetListView()->SetFramePt({{0, 0}, {500, 300}});
  node->Engage();
  // The file already carries its final name, so the first scan shows it as an ordinary row with
  // its extract button on.
  std::string const writing = out + "/Photos-20240315-0907.zip";
  Main::Testing::WriteWholeFile(writing, "written");
  world->monitor->RequestPlaceStatus(segment->placeId);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return imp->GetSource()->GetRowCount(0) == 1; }));
  ASSERT_NE(RowAt(imp->GetListView(), 0), nullptr);
  EXPECT_TRUE(RowAt(imp->GetListView(), 0)->GetExtractButton()->GetEnabled());

  // The path is the same file's path. The row is read with no events pumped, so the marking must
  // reach the list view within BeginArchiving itself.
  world->backuper->BeginArchiving(segment->placeId, FileSystem::MakePath(writing));
  BackupRowViewImp* row = RowAt(imp->GetListView(), 0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetSizeLabel()->GetText().GetStdString(), "In progress…");
  EXPECT_FALSE(row->GetExtractButton()->GetEnabled());
  // The prune button is on while the status line reads "No backups yet", because the backup being
  // written counts for one but not the other.
  EXPECT_TRUE(segment->prune->IsEnabled());
  EXPECT_TRUE(imp->GetListView()->IsVisible());
  EXPECT_FALSE(imp->GetEmptyTitle()->IsVisible());
  // This status equals ItemsStatus({7}, 0): the only item is the one in progress.
  EXPECT_EQ(MakeBackupsStatusText(&world->monitor->GetPlaceStatus(segment->placeId)).GetStdString(),
            "No backups yet");

  world->backuper->EndArchiving();
  row = RowAt(imp->GetListView(), 0);
  ASSERT_NE(row, nullptr);
  // "written" is 7 characters, so the finished backup reads "7 bytes" both in its row and in the
  // status line.
  EXPECT_EQ(row->GetSizeLabel()->GetText().GetStdString(), "7 bytes");
  EXPECT_TRUE(row->GetExtractButton()->GetEnabled());
  EXPECT_EQ(MakeBackupsStatusText(&world->monitor->GetPlaceStatus(segment->placeId)).GetStdString(),
            "1 backup, 7 bytes");
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  node->Disengage();
  // The node is dropped before the world shuts down, so nothing it holds outlives the world.
  node.reset();
  world->ShutDown();
}

// The segment as the shipped layouts' check makes it; nothing reaches the
// core before it is engaged.
class NoBackupsOwner final : public BackupsControllerDelegate {
 public:
  // Returns a null holder, so the segment built for the layout check has no prune button to drive.
  std::shared_ptr<ToolbarButtonView::Holder> BackupsController_GetPruneButtonHolder() override { return nullptr; }
};

ResourceChecks::LayoutTables BackupsLayoutTables() {
  struct Owner {
    // The delegate lives inside Owner, which travels in the returned tables. This keeps it alive
    // for the whole check, since a controller whose delegate is gone fails its next question (see
    // the last test).
    std::shared_ptr<NoBackupsOwner> delegate = std::make_shared<NoBackupsOwner>();
    std::shared_ptr<BackupsController> segment;
  };
  auto owner = std::make_shared<Owner>();
  // The getter returns a null core; the segment is never engaged here, so it is never called.
  owner->segment = BackupsControllerImp::Make(owner->delegate, [] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<BackupsControllerImp*>(owner->segment.get());
  return ResourceChecks::LayoutTables{owner, imp->GetViews(), imp->GetFlags()};
}

// The built layout places every view the segment registers.
TEST(BackupsLayoutTest, TheShippedLayoutPlacesEveryViewOfTheSegment) {
  ToolbarTesting::BuiltResourcesScope resources;
  Testing::AnimatorScope animator;
  // The three empty fields leave the check nothing extra to expect beyond the segment's own views
  // and flags.
  ResourceChecks::ShippedLayout const entry{FileResource::LayoutName("ExistingPlace-Backups.layout"),
                                            BackupsLayoutTables, {}, {}, {}};
  std::optional<Main::String> const text =
      ResourceChecks::ReadShippedLayoutText(Main::Testing::BuiltResources(), entry.layout);
  ASSERT_TRUE(text.has_value());
  // An empty list of messages means every registered view was placed and no check failed.
  EXPECT_EQ(ResourceChecks::CheckShippedLayout(entry, *text), std::vector<std::string>{});
}

TEST_F(BackupsListTest, AMissingOrGoneDelegateStopsTheProgram) {
  // An empty weak_ptr or a null argument must fail a CHECK at creation.
  EXPECT_DEATH(BackupListCnode::Create(std::weak_ptr<BackupListCnodeDelegate>()), "Check failed");
  EXPECT_DEATH(BackupsController::Create(std::weak_ptr<BackupsControllerDelegate>()), "Check failed");
  EXPECT_DEATH(BackupListSource::Create(nullptr), "Check failed");

  // The item screen gone before its segment: the segment's next question stops.
  auto gone = std::make_shared<NoBackupsOwner>();
  std::shared_ptr<BackupsController> const orphan =
      BackupsControllerImp::Make(gone, [] { return static_cast<Core::Instance*>(nullptr); });
  // The only shared reference to the delegate is dropped here, so the controller's weak reference
  // has expired when it next asks.
  gone.reset();
  EXPECT_DEATH(dynamic_cast<BackupsControllerImp*>(orphan.get())->BackupListCnode_GetPruneButtonHolder(),
               "Check failed");
}

}  // namespace
}  // namespace Main::Ui::ExistingPlace
