// The whole backup function without a user interface: the real core instance
// in the test's private data folder, driven as the screens drive it, with the
// main event loop pumped while its background jobs run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Support/EventLoop.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TreeSnapshot.hpp"
#include "../Cryptor/InMemoryItemStore.hpp"

namespace Main::Core {
namespace {

namespace fs = std::filesystem;
using FileSystem::MakePath;
using FileSystem::Path;

// Records the signals of the nodes it listens to, in the order heard, with the
// end data of the backuper and the extractor.
class Listener final : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  void Changeflow_HandleSignal(Changeflow::Context&, std::shared_ptr<NodeBase> const&, Main::String const& signal,
                               Main::String const&, Changeflow::SignalData const& data) override {
    std::string entry = signal.GetStdString();
    if (signal == Backuper::Cnode::Signal_BackingUpDidEnd()) {
      entry += *static_cast<bool const*>(data.at(Backuper::Cnode::DataKey_Canceled())) ? ":canceled" : ":done";
    }
    if (signal == Extractor::Cnode::Signal_ExtractionDidEnd()) {
      extractionError = *static_cast<std::optional<Extractor::Error> const*>(data.at(Extractor::Cnode::Key_ErrorQ()));
      extractionCanceled = *static_cast<bool const*>(data.at(Extractor::Cnode::Key_Canceled()));
      extractionPaths = *static_cast<std::vector<Path> const*>(data.at(Extractor::Cnode::Key_DestinationPaths()));
    }
    heard.push_back(entry);
  }

  long Count(std::string const& entry) const { return std::count(heard.begin(), heard.end(), entry); }

  std::vector<std::string> heard;
  std::optional<Extractor::Error> extractionError;
  bool extractionCanceled = false;
  std::vector<Path> extractionPaths;
};

std::string TrashFiles() { return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files"; }

std::vector<std::string> NamesIn(std::string const& folder) {
  std::vector<std::string> names;
  for (fs::directory_entry const& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class CoreInstanceEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The private HOME of the test main, as the program would use it.
    dataFolder = std::string(std::getenv("XDG_DATA_HOME")) + "/Quorvane";
    fs::remove_all(dataFolder);
    // The real keyring of a private session when it can run here, else a
    // keyring item kept in memory.
    Main::Testing::PrivateKeyringSession const& session = Main::Testing::StartPrivateKeyringSession();
    if (!session.ready) {
      ASSERT_TRUE(session.missingProgram) << "private keyring: " << session.failure;
      memoryStore = std::make_shared<Main::Testing::InMemoryItemStore>();
      Keychain::SetItemStore(memoryStore);
    }
    ASSERT_FALSE(instance->StartUp().has_value());
    instance->GetBackuperCnode()->AddListener(listener, Main::String(".Any"));
    instance->GetExtractorCnode()->AddListener(listener, Extractor::Cnode::Signal_ExtractionDidEnd());
    instance->GetMonitorCnode()->AddListener(listener, Monitor::Cnode::Signal_Statuses());
    instance->GetHistoryCnode()->AddListener(listener, History::Cnode::Signal_History());
  }

  void TearDown() override {
    instance->ShutDown();
    instance.reset();
    if (memoryStore) {
      Keychain::SetItemStore(nullptr);
    }
    fs::remove_all(dataFolder);
  }

  // One whole run as the screens make it: back up, wait for the results,
  // confirm them with "Done".
  void BackUpSelected() {
    std::shared_ptr<Backuper::Cnode> const backuper = instance->GetBackuperCnode();
    listener->heard.clear();
    backuper->BackUp(*Changeflow::MakeContext(nullptr));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return backuper->GetPhase() == Backuper::Phase::Finalizing; }));
    std::vector<std::string> errors;
    backuper->EnumerateErrors([&](long long id, Backuper::Error const& error) {
      errors.push_back(std::to_string(id) + ": kind " + std::to_string(static_cast<uint32_t>(error.kind)) + " " + error.path.GetStdString());
    });
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    EXPECT_EQ(backuper->GetPlaceCount(), 2);
    EXPECT_EQ(backuper->GetSucceededPlaceCount(), 2);
    EXPECT_EQ(listener->Count("BackingUpDidEnd:done"), 1);
    EXPECT_EQ(listener->Count("PlaceMeasurementWillBegin"), 2);
    EXPECT_EQ(listener->Count("PlaceArchivingWillBegin"), 2);
    EXPECT_EQ(listener->Count("PlaceArchivingDidEnd"), 2);
    // Every item is measured before the first is archived.
    auto const firstArchiving = std::find(listener->heard.begin(), listener->heard.end(), "PlaceArchivingWillBegin");
    EXPECT_EQ(std::count(listener->heard.begin(), firstArchiving, "PlaceMeasurementDidEnd"), 2);
    EXPECT_EQ(listener->heard.front(), "BackingUpWillBegin");
    backuper->Finalize(*Changeflow::MakeContext(nullptr));
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return backuper->GetPhase() == Backuper::Phase::Idle; }));
    EXPECT_EQ(listener->Count("BackingUpFinalized"), 1);
    EXPECT_FALSE(instance->GetKeyManagerCnode()->IsKeyInUse()) << "the run gives the key back";
  }

  // Waits until the monitor lists the given number of backups of each item.
  void WaitForBackupCounts(size_t count) {
    std::shared_ptr<Monitor::Cnode> const monitor = instance->GetMonitorCnode();
    bool const listed = TestSupport::PumpEventsUntil([&] {
      for (int64_t id : {zipId, encryptedId}) {
        monitor->RequestPlaceStatus(id);
        if (!monitor->HasPlaceStatus(id) || monitor->GetPlaceStatus(id).scan.items.size() != count) {
          return false;
        }
      }
      return true;
    });
    ASSERT_TRUE(listed) << "the monitor does not list " << count << " backups of each item";
  }

  // Extracts a backup into a new folder and compares what came out with the source.
  void ExtractAndCompare(int64_t placeId, Monitor::BackupItem const& backup, std::string const& into) {
    SCOPED_TRACE(backup.path->GetStdString());
    fs::create_directories(into);
    std::shared_ptr<Extractor::Cnode> const extractor = instance->GetExtractorCnode();
    listener->heard.clear();
    extractor->Extract(placeId, backup.kind, *backup.path, MakePath(into));
    EXPECT_TRUE(extractor->IsExtracting());
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return listener->Count("ExtractionDidEnd") == 1; }));
    EXPECT_FALSE(extractor->IsExtracting());
    ASSERT_FALSE(listener->extractionError.has_value())
        << "kind " << static_cast<uint32_t>(listener->extractionError->kind) << " " << listener->extractionError->path.GetStdString();
    EXPECT_FALSE(listener->extractionCanceled);
    ASSERT_EQ(listener->extractionPaths.size(), 1u);
    EXPECT_EQ(listener->extractionPaths[0].GetStdString(), into + "/Tree");
    EXPECT_EQ(NamesIn(into), std::vector<std::string>{"Tree"}) << "nothing but the tree";
    Main::Testing::TreeSnapshot expected = sourceSnapshot;
    Main::Testing::TreeSnapshot actual = Main::Testing::TakeSnapshot(into + "/Tree");
    if (backup.kind == BackupKind::Encrypted) {
      // The encrypted format keeps no attribute record for a symbolic link:
      // a restored link has the time of its making.
      for (Main::Testing::TreeSnapshot* snapshot : {&expected, &actual}) {
        for (auto& [path, entry] : *snapshot) {
          if (entry.kind == 'l') {
            entry.mtimeSeconds = 0;
          }
        }
      }
    }
    std::vector<std::string> const differences = Main::Testing::CompareSnapshots(expected, actual);
    EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
  }

  std::string dataFolder;
  std::shared_ptr<Main::Testing::InMemoryItemStore> memoryStore;
  std::shared_ptr<InstanceImp> instance = MakeInstance();
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
  Main::Testing::ScratchFolder scratch;
  Main::Testing::TreeSnapshot sourceSnapshot;
  int64_t zipId = 0;
  int64_t encryptedId = 0;
};

TEST_F(CoreInstanceEndToEndTest, BacksUpListsExtractsAndPrunes) {
  std::string const source = scratch / "Tree";
  bool const hasAttributes = Main::Testing::MakeRichTree(source);
  sourceSnapshot = Main::Testing::TakeSnapshot(source);
  if (hasAttributes) {
    ASSERT_EQ(sourceSnapshot.at("readme.txt").attributes.size(), 2u);
    ASSERT_EQ(sourceSnapshot.at("docs").attributes.size(), 1u);
  }

  // Two items of one source, one per kind, each into a folder that does not exist yet.
  std::shared_ptr<PlacesCnode> const places = instance->GetPlacesCnode();
  {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    zipId = places->Create(*context,
                           Place{Main::String("Zipped"), MakePath(source), MakePath(scratch / "Backups/Zip"),
                                 BackupKind::Zip},
                           0);
    encryptedId = places->Create(*context,
                                 Place{Main::String("Sealed"), MakePath(source),
                                       MakePath(scratch / "Backups/Encrypted"), BackupKind::Encrypted},
                                 1);
    instance->GetSelectedPlacesCnode()->SelectAll(*context);
  }
  EXPECT_TRUE(fs::exists(dataFolder + "/Places.json"));

  // The secret key: created and stored, then loaded back from the store as at the next start.
  std::shared_ptr<KeyManager::Cnode> const keyManager = instance->GetKeyManagerCnode();
  ASSERT_EQ(keyManager->CreateKey().code, Keychain::Success);
  keyManager->UnloadKey();
  ASSERT_EQ(keyManager->LoadKey().code, Keychain::Success);

  BackUpSelected();

  // The monitor finds one backup of each kind; the history groups them under one day.
  WaitForBackupCounts(1);
  std::shared_ptr<Monitor::Cnode> const monitor = instance->GetMonitorCnode();
  Monitor::BackupItem const zipBackup = monitor->GetPlaceStatus(zipId).scan.items[0];
  Monitor::BackupItem const encryptedBackup = monitor->GetPlaceStatus(encryptedId).scan.items[0];
  EXPECT_EQ(zipBackup.kind, BackupKind::Zip);
  EXPECT_EQ(encryptedBackup.kind, BackupKind::Encrypted);
  EXPECT_EQ(NamesIn(scratch / "Backups/Zip"), std::vector<std::string>{zipBackup.path->GetStdString().substr(
                                                  (scratch / "Backups/Zip/").size())})
      << "one file, no temporary left";
  EXPECT_EQ(zipBackup.size, static_cast<long long>(fs::file_size(zipBackup.path->GetStdString())));
  EXPECT_EQ(fs::path(encryptedBackup.path->GetStdString()).parent_path().string(), scratch / "Backups/Encrypted");
  EXPECT_EQ(fs::path(encryptedBackup.path->GetStdString()).extension(), ".encrypted");
  EXPECT_EQ(monitor->GetPlaceStatus(zipId).sourceState, Monitor::SourceState::Present);

  std::shared_ptr<History::Cnode> const history = instance->GetHistoryCnode();
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return history->GetBackupCount() == 2; }));
  EXPECT_EQ(history->GetTotalByteCount(), zipBackup.size + encryptedBackup.size);
  EXPECT_TRUE(history->HasEncryptedBackups());
  EXPECT_FALSE(history->IsScanning());
  ASSERT_EQ(history->GetDates().size(), 1u);
  History::Date const day = history->GetDates()[0];
  EXPECT_EQ(day, (History::Date{zipBackup.year, zipBackup.month, zipBackup.day}));
  EXPECT_EQ(history->GetItemsByDate().at(day).size(), 2u);

  // Each backup restores the source exactly.
  ExtractAndCompare(zipId, zipBackup, scratch / "Restored/Zip");
  ExtractAndCompare(encryptedId, encryptedBackup, scratch / "Restored/Encrypted");
  EXPECT_FALSE(keyManager->IsKeyInUse()) << "the extraction gives the key back";

  // Two more runs: three backups of each item, newest first.
  BackUpSelected();
  BackUpSelected();
  WaitForBackupCounts(3);
  std::vector<Monitor::BackupItem> const zipBackups = monitor->GetPlaceStatus(zipId).scan.items;
  std::vector<Monitor::BackupItem> const encryptedBackups = monitor->GetPlaceStatus(encryptedId).scan.items;
  EXPECT_EQ(zipBackups.back().path, zipBackup.path) << "the first backup is the oldest";
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return history->GetBackupCount() == 6; }));

  // Keep the newest of each item; the other four go to the Trash.
  History::PruningInfo const info = history->ComputePruningInfo(std::nullopt, History::PruningMode::Keep1MostRecentBackup);
  EXPECT_EQ(info.backupCount, 4);
  EXPECT_EQ(info.byteCount, zipBackups[1].size + zipBackups[2].size + encryptedBackups[1].size +
                                encryptedBackups[2].size);
  history->Prune(std::nullopt, History::PruningMode::Keep1MostRecentBackup);
  WaitForBackupCounts(1);
  EXPECT_EQ(monitor->GetPlaceStatus(zipId).scan.items[0].path, zipBackups[0].path);
  EXPECT_EQ(monitor->GetPlaceStatus(encryptedId).scan.items[0].path, encryptedBackups[0].path);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return history->GetBackupCount() == 2; }));
  for (std::vector<Monitor::BackupItem> const* backups : {&zipBackups, &encryptedBackups}) {
    for (size_t i = 1; i < 3; ++i) {
      std::string const name = fs::path((*backups)[i].path->GetStdString()).filename().string();
      EXPECT_FALSE(fs::exists((*backups)[i].path->GetStdString())) << name;
      ASSERT_TRUE(fs::exists(TrashFiles() + "/" + name)) << name << " is not in the Trash";
      EXPECT_EQ(static_cast<long long>(fs::file_size(TrashFiles() + "/" + name)), (*backups)[i].size) << name;
    }
  }
  EXPECT_TRUE(fs::exists(zipBackups[0].path->GetStdString()));
  EXPECT_TRUE(fs::exists(encryptedBackups[0].path->GetStdString()));

  // The backup that was kept still restores the source.
  ExtractAndCompare(encryptedId, monitor->GetPlaceStatus(encryptedId).scan.items[0], scratch / "Restored/Latest");

  // The key leaves the keyring as the user deletes it; nothing holds it any more.
  keyManager->DeleteKey();
  EXPECT_EQ(keyManager->LoadKey().code, Keychain::NotFound);
}

}  // namespace
}  // namespace Main::Core
