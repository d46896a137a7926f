/*
 * Tests the monitor node that keeps a scan status per place. A request starts a background scan
 * job driven by an event loop, requests made while a job runs are gathered into the next job, and
 * each published result is announced through Signal_Statuses, which a SignalRecorder counts.
 * MonitorTestWorld supplies the place list, the backuper and the monitor. Changes to places,
 * archiving steps and application activity all reach the monitor and may drop, mark or rescan a
 * status. The tests pump the event loop until a condition holds or nothing is left to run, then
 * count announcements.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "CommonCpp/Changeflow/Context.hpp"
#include "Core/Monitor/Cnode.hpp"
#include "Support/EventLoop.hpp"
#include "Support/FakeClock.hpp"
#include "Support/MonitorTestWorld.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SignalRecorder.hpp"

namespace Main::Core::Monitor {
namespace {

using namespace std::chrono_literals;

class MonitorCnodeTest : public ::testing::Test {
 protected:
  // The listener is added before any place exists, so every announcement from the first request on
  // is counted; TearDown shuts the world down before the members are destroyed.
  void SetUp() override {
    folder_.MakeFolder("data");
    world_ = TestSupport::MonitorTestWorld::Make(folder_ / "data", false);
    recorder_ = TestSupport::SignalRecorder::Make();
    world_->monitor->AddListener(recorder_, Cnode::Signal_Statuses());
  }
  void TearDown() override { world_->ShutDown(); }

  // An item whose source folder exists and whose destination holds the
  // given backups (file names without the base "Src<n>").
  int64_t AddItem(std::string const& name, std::initializer_list<char const*> backups) {
    // Makes the source folder '<name>' and the destination '<name>-out', then puts each listed
    // ending after the name inside the destination, so '-20240315-0907.zip' becomes
    // '<name>-out/<name>-20240315-0907.zip'.
    folder_.MakeFolder(name);
    folder_.MakeFolder(name + "-out");
    for (char const* backup : backups) {
      folder_.MakeFile(std::string(name).append("-out/").append(name).append(backup));
    }
    return world_->AddPlace(name, folder_ / name, folder_ / (name + "-out"));
  }

  size_t Heard() const { return recorder_->heard.size(); }
  // True only when every id already has a status.
  bool HasAll(std::initializer_list<int64_t> ids) const {
    for (int64_t id : ids) {
      if (!world_->monitor->HasPlaceStatus(id)) {
        return false;
      }
    }
    return true;
  }

  Main::Testing::ScratchFolder folder_;
  std::shared_ptr<TestSupport::MonitorTestWorld> world_;
  std::shared_ptr<TestSupport::SignalRecorder> recorder_;
};

TEST_F(MonitorCnodeTest, PublishesOnlyTheNewestJobsResult) {
  // 'A.txt' is not a backup name, so A's scan finds two backups.
  int64_t const a = AddItem("A", {"-20240315-0907.zip", "-20240316-0800.encrypted", ".txt"});
  int64_t const b = world_->AddPlace("B", folder_ / "missing-src", folder_ / "missing-out");

  world_->monitor->RequestPlaceStatus(a);  // a job for A starts
  world_->monitor->RequestPlaceStatus(b);  // waits for the next job
  world_->monitor->RefreshAllPlaceStatuses();  // supersedes the running job
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return HasAll({a, b}); }));
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  // One announcement: the superseded job's result was never published, and the new job covered
  // both places.
  EXPECT_EQ(Heard(), 1u);
  EXPECT_EQ(recorder_->origins.back(), world_->monitor.get());

  PlaceStatus const& statusA = world_->monitor->GetPlaceStatus(a);
  EXPECT_EQ(statusA.sourceState, SourceState::Present);
  EXPECT_EQ(statusA.destinationState, DestinationState::Usable);
  ASSERT_EQ(statusA.scan.items.size(), 2u);
  // Newest first, so the 20240316 backup is at index 0.
  EXPECT_EQ(statusA.scan.items[0].day, 16);

  PlaceStatus const& statusB = world_->monitor->GetPlaceStatus(b);
  // B's folders do not exist: the source is Missing and the scan fails with DestinationMissing.
  EXPECT_EQ(statusB.sourceState, SourceState::Missing);
  ASSERT_TRUE(statusB.scan.error);
  EXPECT_EQ(statusB.scan.error->kind, ScanErrorKind::DestinationMissing);

  // Asking again for a known item starts nothing.
  world_->monitor->RequestPlaceStatus(a);
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(Heard(), 1u);
}

TEST_F(MonitorCnodeTest, CollectsRequestsMadeWhileAJobRuns) {
  int64_t const ids[] = {AddItem("A", {}), AddItem("B", {}), AddItem("C", {}), AddItem("D", {})};
  for (int64_t id : ids) {
    world_->monitor->RequestPlaceStatus(id);
  }
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return HasAll({ids[0], ids[1], ids[2], ids[3]}); }));
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(Heard(), 2u);  // one job for the first, one for the other three
}

TEST_F(MonitorCnodeTest, SkipsItemsThatAreDeletedOrChangedMeanwhile) {
  int64_t const a = AddItem("A", {"-20240315-0907.zip"});
  int64_t const b = AddItem("B", {});
  folder_.MakeFolder("B-other");
  folder_.MakeFile("B-other/B-20240101-0000.zip");

  // Deleted while its scan runs: no status, and a stale id is ignored later.
  world_->monitor->RequestPlaceStatus(a);
  world_->monitor->RequestPlaceStatus(b);
  Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
  world_->places->Delete(*context, a);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return HasAll({b}); }));
  EXPECT_FALSE(world_->monitor->HasPlaceStatus(a));
  // Requesting or refreshing a deleted id is ignored: no job runs and nothing is announced.
  world_->monitor->RequestPlaceStatus(a);
  world_->monitor->RefreshPlaceStatus(a);
  size_t const heard = Heard();
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(Heard(), heard);
  EXPECT_FALSE(world_->monitor->HasPlaceStatus(a));

  // Changed while not pending: the status goes at once, announced.
  Place changed = world_->places->GetPlace(b);
  changed.title = Main::String("B2");
  world_->places->Update(*context, b, Place(changed));
  EXPECT_FALSE(world_->monitor->HasPlaceStatus(b));
  EXPECT_EQ(Heard(), heard + 1);

  // Changed while pending: the running job's result is not published; the
  // item is scanned again with its new destination.
  world_->monitor->RequestPlaceStatus(b);
  changed.destination = FileSystem::MakePath(folder_ / "B-other");
  world_->places->Update(*context, b, Place(changed));
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return HasAll({b}); }));
  // A single item from 2024 shows the scan read B-other and not the empty B-out.
  ASSERT_EQ(world_->monitor->GetPlaceStatus(b).scan.items.size(), 1u);
  EXPECT_EQ(world_->monitor->GetPlaceStatus(b).scan.items[0].year, 2024);
}

TEST_F(MonitorCnodeTest, ReloadedListDropsTheRunningScan) {
  int64_t const a = AddItem("A", {"-20240315-0907.zip"});
  world_->monitor->RequestPlaceStatus(a);
  Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
  // Reloading the list drops the pending scan: its result is never announced, and the place now at
  // index 0 has no status.
  ASSERT_FALSE(world_->places->Load(*context));
  EXPECT_EQ(Heard(), 1u);  // "Total" is passed on at once
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(Heard(), 1u);
  EXPECT_FALSE(world_->monitor->HasPlaceStatus(world_->places->GetPlaceIdAt(0)));
}

TEST_F(MonitorCnodeTest, MarksTheBackupBeingWritten) {
  int64_t const a = AddItem("A", {"-20240315-0907.zip", "-20240315-0908.zip"});
  world_->monitor->RequestPlaceStatus(a);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return HasAll({a}); }));

  // A preparation that failed has no file: nothing is marked. The end of an
  // archiving is announced at once and rescans the item, announced again.
  size_t const before = Heard();
  world_->backuper->BeginArchiving(a, std::nullopt);
  EXPECT_FALSE(world_->monitor->GetPlaceStatus(a).scan.inProgressIndex);
  world_->backuper->EndArchiving();
  EXPECT_EQ(Heard(), before + 2);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return Heard() >= before + 3; }));

  size_t const heard = Heard();
  world_->backuper->BeginArchiving(a, FileSystem::MakePath(folder_ / "A-out/A-20240315-0907.zip"));
  EXPECT_EQ(Heard(), heard + 1);
  // The 0908 backup is newer and sits at index 0, so the 0907 file being written is index 1.
  EXPECT_EQ(world_->monitor->GetPlaceStatus(a).scan.inProgressIndex, std::optional<long long>(1));

  // The first bytes rescan the item; the mark survives the new result.
  world_->backuper->BeginOutput();
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return Heard() >= heard + 2; }));
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  // Exactly one more announcement, from the rescan started by the first output bytes.
  EXPECT_EQ(Heard(), heard + 2);
  EXPECT_EQ(world_->monitor->GetPlaceStatus(a).scan.inProgressIndex, std::optional<long long>(1));

  world_->backuper->EndArchiving();
  // Ending the archiving clears the mark at once and announces it; its rescan then announces once
  // more, still without a mark.
  EXPECT_EQ(Heard(), heard + 3);
  EXPECT_FALSE(world_->monitor->GetPlaceStatus(a).scan.inProgressIndex);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return Heard() >= heard + 4; }));  // its rescan
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(Heard(), heard + 4);
  EXPECT_FALSE(world_->monitor->GetPlaceStatus(a).scan.inProgressIndex);
  // Both backups are still listed after the final rescan.
  EXPECT_EQ(world_->monitor->GetPlaceStatus(a).scan.items.size(), 2u);
}

TEST_F(MonitorCnodeTest, RescansAfterMoreThan900SecondsInactive) {
  // The fake clock starts at a fixed time, so each Advance below moves the monitor's notion of now
  // by exactly that many seconds.
  TestSupport::FakeClock clock(1'700'000'000.0);
  int64_t const a = AddItem("A", {});
  world_->monitor->RequestPlaceStatus(a);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return HasAll({a}); }));
  size_t const heard = Heard();

  world_->monitor->HandleApplicationDidBecomeActive();  // no time recorded
  world_->monitor->HandleApplicationDidResignActive();
  // Exactly 900 seconds away is not enough, because the limit must be exceeded.
  clock.Advance(900.0);
  world_->monitor->HandleApplicationDidBecomeActive();
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(Heard(), heard);

  world_->monitor->HandleApplicationDidResignActive();
  // 900.5 seconds exceeds the limit, so becoming active starts one rescan.
  clock.Advance(900.5);
  world_->monitor->HandleApplicationDidBecomeActive();
  world_->monitor->HandleApplicationDidBecomeActive();  // the recorded time is used up
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return Heard() == heard + 1; }));
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(Heard(), heard + 1);
  EXPECT_TRUE(world_->monitor->HasPlaceStatus(a));
}

TEST_F(MonitorCnodeTest, AJobInFlightAtShutDownNeverReachesTheReleasedNode) {
  int64_t const a = AddItem("A", {"-20240315-0907.zip"});
  world_->monitor->RequestPlaceStatus(a);
  // Held weakly so the test can see whether anything still keeps the node alive after shutdown.
  std::weak_ptr<Cnode> const weakMonitor = world_->monitor;
  world_->monitor->RemoveListener(recorder_);
  world_->ShutDown();
  EXPECT_TRUE(weakMonitor.expired());  // the job does not keep the node alive
  // Pumping runs whatever the job left behind, and nothing may be announced.
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(Heard(), 0u);
}

}  // namespace
}  // namespace Main::Core::Monitor
