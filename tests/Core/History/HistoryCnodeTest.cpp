/*
 * Tests the history node, which lists items' backups by day, counts them, and prunes older ones
 * into the Trash, inside a MonitorTestWorld. Each item gets a source folder and an output folder
 * filled with named backup files. The monitor scans them into per-item statuses, and the history
 * builds its lists from those statuses. Recorders on the monitor's statuses signal and on the
 * history's scanning flag let tests wait for rescans by pumping events until a new signal arrives.
 * The cases cover ordering and totals, each pruning mode, files shared by several items or not
 * written by the program, the outcome reported to the pruner, and files being written or lists
 * gone stale.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "Core/History/Cnode.hpp"
#include "Support/EventLoop.hpp"
#include "Support/KeptEnvironment.hpp"
#include "Support/MonitorTestWorld.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SignalRecorder.hpp"

namespace Main::Core::History {
namespace {

using namespace std::chrono_literals;

// Follows the freedesktop Trash layout: moved files land in Trash/files under the data home.
std::string TrashFolder() { return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files"; }

// Checked by bare file name, so each test uses names that no other case in it reuses.
bool IsInTrash(std::string const& name) { return std::filesystem::exists(TrashFolder() + "/" + name); }

class HistoryCnodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.MakeFolder("data");
    world_ = TestSupport::MonitorTestWorld::Make(folder_ / "data", true);
    statuses_ = TestSupport::SignalRecorder::Make();
    world_->monitor->AddListener(statuses_, Monitor::Cnode::Signal_Statuses());
    history_ = TestSupport::SignalRecorder::Make();
    // Only the scanning flag is recorded from the history, so the recorded signals can be compared
    // exactly.
    world_->history->AddListener(history_, Cnode::Signal_ScanningFlag());
  }
  void TearDown() override { world_->ShutDown(); }

  // An item named after its source folder; each backup gets size bytes.
  int64_t AddItem(std::string const& title, std::string const& name, std::vector<std::string> const& backups,
                  size_t size = 3) {
    // The item's source folder is "name", and its backups go to "name-out" as "name" plus each
    // suffix, every one holding size bytes of 'x'.
    folder_.MakeFolder(name);
    folder_.MakeFolder(name + "-out");
    for (std::string const& backup : backups) {
      std::ofstream(folder_ / (name + "-out/" + name + backup), std::ios::binary) << std::string(size, 'x');
    }
    return world_->AddPlace(title, folder_ / name, folder_ / (name + "-out"));
  }

  // Reads the list (which requests the missing statuses) and waits for them.
  void ScanAll() {
    // Reading the dates makes the monitor request every missing status. The wait ends once each
    // place has one.
    world_->history->GetDates();
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] {
      for (int64_t i = 0; i < world_->places->GetPlaceCount(); ++i) {
        if (!world_->monitor->HasPlaceStatus(world_->places->GetPlaceIdAt(i))) {
          return false;
        }
      }
      return true;
    }));
  }

  bool Exists(std::string const& relative) const { return std::filesystem::exists(folder_ / relative); }

  Main::Testing::ScratchFolder folder_;
  std::shared_ptr<TestSupport::MonitorTestWorld> world_;
  std::shared_ptr<TestSupport::SignalRecorder> statuses_;
  std::shared_ptr<TestSupport::SignalRecorder> history_;
};

TEST_F(HistoryCnodeTest, GroupsBackupsByDayNewestFirst) {
  // Item beta has two backups on two different days, each 5 bytes.
  int64_t const beta = AddItem("beta", "B", {"-20240102-0930.zip", "-20240101-1405.encrypted"}, 5);
  // The ".txt" file is not a backup, so Alpha lists only its two zips of 7 bytes.
  int64_t const alpha = AddItem("Alpha", "A", {"-20240102-0930.zip", "-20240102-1405.zip", ".txt"}, 7);
  // A reloaded list has no statuses yet: the history reports scanning until
  // the monitor has published them all.
  EXPECT_FALSE(world_->history->IsScanning());
  Changeflow::ContextPtr const load = Changeflow::MakeContext(nullptr);
  ASSERT_FALSE(world_->places->Load(*load));
  // After the reload the statuses are gone, so the history reports scanning until all of them are
  // back.
  EXPECT_TRUE(world_->history->IsScanning());
  ScanAll();
  EXPECT_FALSE(world_->history->IsScanning());
  // The flag signals twice: once on and once off.
  EXPECT_EQ(history_->heard, (std::vector<std::string>{"ScanningFlag", "ScanningFlag"}));

  std::vector<Date> const& dates = world_->history->GetDates();
  // Days come newest first.
  ASSERT_EQ(dates, (std::vector<Date>{{2024, 1, 2}, {2024, 1, 1}}));
  EXPECT_EQ(world_->history->GetDateIndex({2024, 1, 1}), 1);
  std::vector<Item> const& second = world_->history->GetItemsByDate().at({2024, 1, 2});
  // On the later day both of Alpha's backups and one of beta's are listed.
  ASSERT_EQ(second.size(), 3u);
  // 14:05 before 09:30; in one minute "Alpha" before "beta" (bytes).
  EXPECT_EQ(second[0].placeId, alpha);
  EXPECT_EQ(second[0].backup.hour, 14);
  EXPECT_EQ(second[1].placeId, alpha);
  EXPECT_EQ(second[2].placeId, beta);
  // Two backups from beta and two from Alpha. The ".txt" is not counted.
  EXPECT_EQ(world_->history->GetBackupCount(), 4);
  // 5 + 5 + 7 + 7 = 24 bytes.
  EXPECT_EQ(world_->history->GetTotalByteCount(), 5 + 5 + 7 + 7);
  EXPECT_TRUE(world_->history->HasEncryptedBackups());

  // A deleted item leaves the list at the next read, without any signal.
  Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
  world_->places->Delete(*context, beta);
  // The older day disappears because beta held its only backup.
  EXPECT_EQ(world_->history->GetDates(), (std::vector<Date>{{2024, 1, 2}}));
  EXPECT_EQ(world_->history->GetBackupCount(), 2);
  EXPECT_FALSE(world_->history->HasEncryptedBackups());
  // A deleted item has nothing to prune, and pruning it is tolerated.
  EXPECT_EQ(world_->history->ComputePruningInfo(beta, PruningMode::Keep1MostRecentBackup).backupCount, 0);
  world_->history->Prune(beta, PruningMode::Keep1MostRecentBackup);
}

TEST_F(HistoryCnodeTest, PrunesEachModeIntoTheTrash) {
  struct Case {
    PruningMode mode;
    size_t keep;
  };
  std::vector<Case> const cases = {{PruningMode::Keep1MostRecentBackup, 1},
                                   {PruningMode::Keep2MostRecentBackups, 2},
                                   {PruningMode::Keep3MostRecentBackups, 3},
                                   {PruningMode::Keep5MostRecentBackups, 5},
                                   {PruningMode::Keep10MostRecentBackups, 10}};
  for (Case const& c : cases) {
    std::string const name = "Keep" + std::to_string(c.keep);
    SCOPED_TRACE(name);
    std::vector<std::string> backups;
    for (int minute = 0; minute < 12; ++minute) {
      // Twelve backups within one hour, one per minute, each minute zero-padded to two digits.
      backups.push_back("-20240315-09" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ".zip");
    }
    int64_t const id = AddItem(name, name, backups, 4);
    // Files the scanner does not take for this item's backups stay.
    folder_.MakeFile(name + "-out/notes.txt");
    folder_.MakeFile(name + "-out/" + name + "-20200101-0000.ZIP");
    folder_.MakeFile(name + "-out/." + name + "-20200101-0000.zip.partial");
    ScanAll();

    PruningInfo const info = world_->history->ComputePruningInfo(id, c.mode);
    // With Keep 5, for example, 12 - 5 = 7 backups are pruned, which is 7 * 4 = 28 bytes.
    EXPECT_EQ(info.backupCount, static_cast<long long>(12 - c.keep));
    EXPECT_EQ(info.byteCount, static_cast<long long>(4 * (12 - c.keep)));
    size_t const heard = statuses_->heard.size();
    world_->history->Prune(id, c.mode);
    // The move is followed by a rescan. Waiting for a new statuses signal waits for it.
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return statuses_->heard.size() > heard; }));

    // After the rescan only the kept backups are listed.
    EXPECT_EQ(world_->monitor->GetPlaceStatus(id).scan.items.size(), c.keep);
    for (size_t i = 0; i < backups.size(); ++i) {
      std::string const file = name + backups[i];
      bool const pruned = i < 12 - c.keep;  // the oldest minutes come first in the list
      EXPECT_EQ(IsInTrash(file), pruned) << file;
      EXPECT_EQ(Exists(name + "-out/" + file), !pruned) << file;
    }
    EXPECT_TRUE(Exists(name + "-out/notes.txt"));
    EXPECT_TRUE(Exists(name + "-out/" + name + "-20200101-0000.ZIP"));
    EXPECT_TRUE(Exists(name + "-out/." + name + "-20200101-0000.zip.partial"));
  }
}

TEST_F(HistoryCnodeTest, PrunesOnlyFilesItWroteForOneItemAlone) {
  // "shared": three items named "Documents" back up into it (the third
  // through a link to it), and "Scan" and "Scan_20240315_0930", whose backups
  // "Scan" reads as its own too. "solo": one item "Documents" with the user's
  // own files in the wider form the scanner lists, and leftover temporary
  // files. Each file: its folder, its name, its size, and whether Keep 2 on
  // every item moves it to the Trash.
  struct File {
    char const* folder;
    char const* name;
    size_t size;
    bool pruned;
  };
  std::vector<File> const files = {
      {"shared", "Documents-20230101-1200.zip", 1, false},
      {"shared", "Documents-20230101-1201.zip", 1, false},
      {"shared", "Documents-20230101-1202.zip", 1, false},
      {"shared", "Documents-20230101-1200-final.zip", 1, false},
      {"shared", "Scan-20240401-1000.zip", 3, true},
      {"shared", "Scan-20240402-1000.zip", 4, true},
      {"shared", "Scan-20240403-1000.zip", 1, false},
      {"shared", "Scan-20240404-1000.zip", 1, false},
      {"shared", "Scan_20240315_0930-20240401-1000.zip", 1, false},
      {"shared", "Scan_20240315_0930-20240402-1000.zip", 1, false},
      {"shared", "Scan_20240315_0930-20240403-1000.zip", 1, false},
      {"shared", ".Documents-20230101-1100.zip.partial", 1, false},
      {"solo", "Documents-20230201-1200.zip", 10, true},
      {"solo", "Documents-20230201-1201.zip", 20, true},
      {"solo", "Documents-20230201-1202.encrypted", 30, true},
      {"solo", "Documents-20230201-1203-2.zip", 1, false},
      {"solo", "Documents-20230201-1204.encrypted", 1, false},
      // Newer than every backup, but not the program's: neither kept nor moved.
      {"solo", "Documents-20230201-1205-final.zip", 1, false},
      {"solo", "Documents-20230201-1206-007.zip", 1, false},
      {"solo", "Documents-20230201-1207-1000.zip", 1, false},
      {"solo", "Documents-20230201-1208-1.zip", 1, false},
      {"solo", "Documents_20230201_1100.zip", 1, false},
      {"solo", ".Documents-20230201-1100.zip.partial", 1, false},
      {"solo", ".Documents-20230201-1100.zip.2.partial", 1, false},
  };
  folder_.MakeFolder("shared");
  folder_.MakeFolder("solo");
  // Item C reaches the shared folder through this link, so its files count as the same files.
  folder_.MakeLink("shared-link", folder_ / "shared");
  for (File const& file : files) {
    std::ofstream(folder_ / (std::string(file.folder) + "/" + file.name), std::ios::binary)
        << std::string(file.size, 'x');
  }
  for (char const* source : {"A/Documents", "B/Documents", "C/Documents", "D/Documents", "S/Scan",
                             "T/Scan_20240315_0930"}) {
    folder_.MakeFolder(source);
  }
  int64_t const a = world_->AddPlace("A", folder_ / "A/Documents", folder_ / "shared");
  int64_t const b = world_->AddPlace("B", folder_ / "B/Documents", folder_ / "shared");
  int64_t const c = world_->AddPlace("C", folder_ / "C/Documents", folder_ / "shared-link");
  // The trailing "." still gives a source named "Documents".
  int64_t const solo = world_->AddPlace("D", folder_ / "D/Documents/.", folder_ / "solo");
  int64_t const scan = world_->AddPlace("S", folder_ / "S/Scan", folder_ / "shared");
  int64_t const dated = world_->AddPlace("T", folder_ / "T/Scan_20240315_0930", folder_ / "shared");
  ScanAll();

  // Every listed file is listed (a shared one under each of its items) and
  // counted once.
  EXPECT_EQ(world_->monitor->GetPlaceStatus(c).scan.items.size(), 4u);
  // Scan lists its four files and the three of Scan_20240315_0930.
  EXPECT_EQ(world_->monitor->GetPlaceStatus(scan).scan.items.size(), 7u);
  // Solo lists ten files: every Documents file except the two hidden partial ones.
  EXPECT_EQ(world_->monitor->GetPlaceStatus(solo).scan.items.size(), 10u);
  size_t listed = 0;
  for (auto const& [date, items] : world_->history->GetItemsByDate()) {
    listed += items.size();
  }
  // A, B and C list 4 each, Scan 7, the dated item 3 and solo 10, which makes 32.
  EXPECT_EQ(listed, 4u * 3 + 7 + 3 + 10);
  // The 21 distinct files are 4 Documents, 4 Scan and 3 of the dated item in shared, plus 10 in
  // solo.
  EXPECT_EQ(world_->history->GetBackupCount(), 21);
  // Each distinct file is counted once: 4 + 9 + 3 + 67 = 83 bytes.
  EXPECT_EQ(world_->history->GetTotalByteCount(), 4 + (3 + 4 + 1 + 1) + 3 + (10 + 20 + 30 + 7));

  struct Expected {
    std::optional<int64_t> id;
    long long count;
    long long bytes;
  };
  for (Expected const& e : std::vector<Expected>{
           {a, 0, 0}, {b, 0, 0}, {c, 0, 0}, {dated, 0, 0}, {scan, 2, 7}, {solo, 3, 60}, {std::nullopt, 5, 67}}) {
    PruningInfo const info = world_->history->ComputePruningInfo(e.id, PruningMode::Keep2MostRecentBackups);
    EXPECT_EQ(info.backupCount, e.count) << (e.id ? *e.id : -1);
    EXPECT_EQ(info.byteCount, e.bytes) << (e.id ? *e.id : -1);
  }

  size_t const heard = statuses_->heard.size();
  world_->history->Prune(std::nullopt, PruningMode::Keep2MostRecentBackups);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return statuses_->heard.size() > heard; }));
  for (File const& file : files) {
    std::string const path = std::string(file.folder) + "/" + file.name;
    EXPECT_EQ(Exists(path), !file.pruned) << path;
    EXPECT_EQ(IsInTrash(file.name), file.pruned) << path;
  }
  // Once pruned, nothing more is due.
  EXPECT_EQ(world_->history->ComputePruningInfo(std::nullopt, PruningMode::Keep2MostRecentBackups).backupCount, 0);
}

// The one who prunes learns how the move went, once it has ended: all went to
// the Trash; those left when a backup changed since the scan; none, with the
// reason and the Trash concerned, when no Trash can take them (they stay
// where they were); none, at once, when there is nothing to prune.
TEST_F(HistoryCnodeTest, PruningTellsHowManyBackupsWentToTheTrashAndWhyOthersStayed) {
  // Restores the environment variables that a case changes.
  TestSupport::KeptEnvironment environment;
  struct Case {
    char const* name;
    PruningMode mode;
    // Given the item's name, just before the prune.
    std::function<void(std::string const& name)> before;
    long long moved;
    long long unmoved;
    int error;
    bool trashNamed;
  };
  // Each case keeps 1 of 4 backups except the last, which keeps 10 of 4. The changed case moves 2
  // and reports its replaced file as neither moved nor unmoved. With no usable Trash all 3 stay
  // unmoved, with ENOTDIR and the Trash folder named.
  std::vector<Case> const cases = {
      {"all", PruningMode::Keep1MostRecentBackup, [](std::string const&) {}, 3, 0, 0, false},
      {"one changed since the scan", PruningMode::Keep1MostRecentBackup,
       [this](std::string const& name) {
         // Another file (while both exist, another inode) takes the oldest's name.
         std::string const oldest = folder_ / (name + "-out/" + name + "-20240315-0900.zip");
         std::ofstream(oldest + ".new") << "the user's own";
         std::filesystem::rename(oldest + ".new", oldest);
       },
       2, 0, 0, false},
      {"no Trash can take them", PruningMode::Keep1MostRecentBackup,
       [&](std::string const&) {
         // The home Trash, on the backups' file system, is a file.
         folder_.MakeFolder("broken-data-home");
         folder_.MakeFile("broken-data-home/Trash");
         environment.Set("XDG_DATA_HOME", folder_ / "broken-data-home");
       },
       0, 3, ENOTDIR, true},
      {"nothing to prune", PruningMode::Keep10MostRecentBackups, [](std::string const&) {}, 0, 0, 0, false},
  };
  std::vector<std::string> const backups = {"-20240315-0900.zip", "-20240315-0901.zip", "-20240315-0902.zip",
                                            "-20240315-0903.zip"};
  int round = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round gets its own item name, so files in the Trash from earlier rounds are never
    // mistaken for this round's.
    std::string const name = "Case" + std::to_string(++round);
    int64_t const id = AddItem(name, name, backups);
    ScanAll();
    ASSERT_EQ(world_->monitor->GetPlaceStatus(id).scan.items.size(), 4u);
    c.before(name);
    // The callback keeps its own reference to the vector it fills.
    auto const told = std::make_shared<std::vector<PruneOutcome>>();
    world_->history->Prune(id, c.mode, [told](PruneOutcome const& outcome) { told->push_back(outcome); });
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !told->empty(); }));
    // After the first call, events are pumped until the loop settles, so that a second call would
    // be seen.
    EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
    // Restored only after the prune has ended, so the broken Trash affects only its own case.
    environment.Restore();
    ASSERT_EQ(told->size(), 1u);
    PruneOutcome const& outcome = told->front();
    EXPECT_EQ(outcome.movedCount, c.moved);
    EXPECT_EQ(outcome.unmovedCount, c.unmoved);
    EXPECT_EQ(outcome.failure ? outcome.failure->error : 0, c.error);
    EXPECT_EQ(outcome.failure && outcome.failure->trashFolder.has_value(), c.trashNamed);
    // When nothing could be moved, every backup stays in place and the list is unchanged.
    if (c.unmoved > 0) {
      for (std::string const& backup : backups) {
        EXPECT_TRUE(Exists(name + "-out/" + name + backup)) << backup;
      }
      EXPECT_EQ(world_->monitor->GetPlaceStatus(id).scan.items.size(), 4u);
    }
  }
}

TEST_F(HistoryCnodeTest, PruningWithNothingToPruneDoesNothing) {
  int64_t const id = AddItem("Few", "Few", {"-20240315-0900.zip", "-20240315-0901.zip", "-20240315-0902.zip"});
  ScanAll();
  // Three backups under Keep 3 leave nothing to prune.
  PruningInfo const info = world_->history->ComputePruningInfo(std::nullopt, PruningMode::Keep3MostRecentBackups);
  EXPECT_EQ(info.backupCount, 0);
  EXPECT_EQ(info.byteCount, 0);
  size_t const heard = statuses_->heard.size();
  world_->history->Prune(std::nullopt, PruningMode::Keep3MostRecentBackups);
  world_->history->Prune(id, PruningMode::Keep3MostRecentBackups);
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  // An empty prune triggers no rescan.
  EXPECT_EQ(statuses_->heard.size(), heard);  // no rescan
  EXPECT_FALSE(IsInTrash("Few-20240315-0900.zip"));
  EXPECT_EQ(world_->monitor->GetPlaceStatus(id).scan.items.size(), 3u);
}

TEST_F(HistoryCnodeTest, NeverPrunesTheFileBeingWrittenNorAStaleList) {
  // The four backups are passed newest first.
  int64_t const id = AddItem("Busy", "Busy", {"-20240315-0903.zip", "-20240315-0902.zip", "-20240315-0901.zip",
                                              "-20240315-0900.zip"});
  ScanAll();
  // The newest file is the one being written: it is neither kept nor pruned.
  world_->backuper->BeginArchiving(id, FileSystem::MakePath(folder_ / "Busy-out/Busy-20240315-0903.zip"));
  PruningInfo const busy = world_->history->ComputePruningInfo(id, PruningMode::Keep1MostRecentBackup);
  // Three finished backups with Keep 1 leave two to prune.
  EXPECT_EQ(busy.backupCount, 2);
  EXPECT_EQ(world_->history->GetBackupCount(), 3);
  std::vector<Item> const& items = world_->history->GetItemsByDate().at({2024, 3, 15});
  // The newest backup of that day comes first and is marked as in progress.
  EXPECT_TRUE(items[0].isInProgress);
  size_t const heard = statuses_->heard.size();
  world_->backuper->EndArchiving();
  // Waits for exactly two more statuses signals after archiving ends.
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return statuses_->heard.size() == heard + 2; }));

  // The item now backs up elsewhere; until the rescan arrives its list still
  // names the old folder, and none of those files is pruned.
  world_->monitor->RefreshPlaceStatus(id);
  Place changed = world_->places->GetPlace(id);
  folder_.MakeFolder("Elsewhere");
  changed.destination = FileSystem::MakePath(folder_ / "Elsewhere");
  Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
  // The destination changes while the refresh is pending.
  world_->places->Update(*context, id, Place(changed));
  // The old status is still there, listing the files in the old folder.
  ASSERT_TRUE(world_->monitor->HasPlaceStatus(id));
  EXPECT_EQ(world_->monitor->GetPlaceStatus(id).scan.items.size(), 4u);
  // A list that no longer matches the item's folder gives nothing to prune.
  EXPECT_EQ(world_->history->ComputePruningInfo(id, PruningMode::Keep1MostRecentBackup).backupCount, 0);
  world_->history->Prune(id, PruningMode::Keep1MostRecentBackup);
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  // The oldest file in the old folder is still there.
  EXPECT_TRUE(Exists("Busy-out/Busy-20240315-0900.zip"));
}

}  // namespace
}  // namespace Main::Core::History
