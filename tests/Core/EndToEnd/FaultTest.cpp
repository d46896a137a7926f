// Write failures on real file systems, through the real core instance: a
// destination on a small file system that fills up during a backup, a data
// folder that is full when "Places.json" is saved, and a read-only
// destination. Each test mounts its own tmpfs (which needs root and a system
// that allows the mount) and skips with the reason when it cannot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "../Cryptor/InMemoryItemStore.hpp"
#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Zflate/Workers.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Extractor/Cnode.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Support/EventLoop.hpp"
#include "Support/ScopedTmpfs.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TreeSnapshot.hpp"

namespace Main::Core {
namespace {

namespace fs = std::filesystem;
using FileSystem::MakePath;
using Testing::FillUp;
using Testing::ScopedTmpfs;

std::map<std::string, std::string> ReadFolder(std::string const& folder) {
  std::map<std::string, std::string> contents;
  for (fs::directory_entry const& entry : fs::directory_iterator(folder)) {
    contents[entry.path().filename().string()] =
        entry.is_regular_file() ? Main::Testing::ReadWholeFile(entry.path().string()) : std::string("<folder>");
  }
  return contents;
}

std::vector<std::string> Names(std::map<std::string, std::string> const& contents) {
  std::vector<std::string> names;
  for (auto const& [name, bytes] : contents) {
    names.push_back(name);
  }
  return names;
}

// Records the names of the signals it hears, in order.
class SignalNames final : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  void Changeflow_HandleSignal(Changeflow::Context&, std::shared_ptr<NodeBase> const&, Main::String const& signal,
                               Main::String const&, Changeflow::SignalData const&) override {
    heard.push_back(signal.GetStdString());
  }
  std::vector<std::string> heard;
};

// The end of each extraction it hears: the error, if any.
class ExtractionEnds final : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  void Changeflow_HandleSignal(Changeflow::Context&, std::shared_ptr<NodeBase> const&, Main::String const&,
                               Main::String const&, Changeflow::SignalData const& data) override {
    errors.push_back(*static_cast<std::optional<Extractor::Error> const*>(data.at(Extractor::Cnode::Key_ErrorQ())));
  }
  std::vector<std::optional<Extractor::Error>> errors;
};

// What one backup run came to.
struct RunResult {
  std::map<long long, Backuper::Error> errors;
  int64_t succeeded = -1;
};

class FaultTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (instance) {
      instance->ShutDown();
      instance.reset();
      Keychain::SetItemStore(nullptr);
    }
    fs::remove_all(dataFolder);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  }

  // Starts the core instance with its data folder under the given folder, and
  // gives it a secret key.
  void StartInstance(std::string const& home) {
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    dataFolder = home + "/Quorvane";
    fs::remove_all(dataFolder);
    Keychain::SetItemStore(std::make_shared<Main::Testing::InMemoryItemStore>());
    instance = MakeInstance();
    ASSERT_FALSE(instance->StartUp().has_value());
    ASSERT_EQ(instance->GetKeyManagerCnode()->CreateKey().code, Keychain::Success);
  }

  int64_t AddPlace(std::string const& title, std::string const& source, std::string const& destination,
                   BackupKind kind) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    std::shared_ptr<PlacesCnode> const places = instance->GetPlacesCnode();
    int64_t const id = places->Create(
        *context, Place{Main::String(std::string(title)), MakePath(std::string(source)), MakePath(std::string(destination)), kind},
        places->GetPlaceCount());
    instance->GetSelectedPlacesCnode()->Select(*context, id);
    return id;
  }

  void RemovePlace(int64_t id) {
    instance->GetPlacesCnode()->Delete(*Changeflow::MakeContext(nullptr), id);
  }

  // One whole run of the selected items, confirmed with "Done".
  RunResult BackUp() {
    RunResult result;
    std::shared_ptr<Backuper::Cnode> const backuper = instance->GetBackuperCnode();
    backuper->BackUp(*Changeflow::MakeContext(nullptr));
    bool const ended =
        TestSupport::PumpEventsUntil([&] { return backuper->GetPhase() == Backuper::Phase::Finalizing; });
    EXPECT_TRUE(ended) << "the backup run did not end";
    if (!ended) {
      return result;
    }
    backuper->EnumerateErrors([&](long long id, Backuper::Error const& error) { result.errors.emplace(id, error); });
    result.succeeded = backuper->GetSucceededPlaceCount();
    backuper->Finalize(*Changeflow::MakeContext(nullptr));
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return backuper->GetPhase() == Backuper::Phase::Idle; }));
    return result;
  }

  // The item's write failure: kind 14 on the backup file the run had chosen
  // (a dated name of the source in the destination), which does not exist,
  // with the system's reason in its text.
  static void ExpectWriteError(RunResult const& run, int64_t id, std::string const& destination,
                               std::string const& extension, std::string const& reason) {
    SCOPED_TRACE(extension);
    ASSERT_TRUE(run.errors.count(id)) << "the item did not fail";
    Backuper::Error const& error = run.errors.at(id);
    EXPECT_EQ(error.kind, Backuper::ErrorKind::FileNotWritten) << error.path.GetStdString();
    fs::path const path(error.path.GetStdString());
    EXPECT_EQ(path.parent_path().string(), destination);
    // The plain dated name, or its "-N" form when an earlier backup took that
    // minute's name; never the hidden temporary file the writer used.
    EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex("Tree-[0-9]{8}-[0-9]{4}(-[0-9]+)?\\." + extension)))
        << "the error names " << path.filename();
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(FormatBackupErrorText(error).GetStdString(),
              "Could not write file: " + error.path.GetStdString() + " (" + reason + ")");
  }

  // Backs up each source into the folder as both kinds; the backups' names.
  std::vector<std::string> BackUpBothKinds(std::vector<std::string> const& sources, std::string const& backups) {
    for (std::string const& source : sources) {
      AddPlace("Zip", source, backups, BackupKind::Zip);
      AddPlace("Sealed", source, backups, BackupKind::Encrypted);
    }
    RunResult const run = BackUp();
    EXPECT_EQ(run.succeeded, static_cast<int64_t>(2 * sources.size()));
    return Names(ReadFolder(backups));
  }

  // Extracts the backup through the core; how the extraction ended.
  std::optional<Extractor::Error> Extract(std::string const& backup, std::string const& destination) {
    std::shared_ptr<Extractor::Cnode> const extractor = instance->GetExtractorCnode();
    std::shared_ptr<ExtractionEnds> const ends = std::make_shared<ExtractionEnds>();
    extractor->AddListener(ends, Extractor::Cnode::Signal_ExtractionDidEnd());
    BackupKind const kind = backup.ends_with(".zip") ? BackupKind::Zip : BackupKind::Encrypted;
    extractor->Extract(std::nullopt, kind, MakePath(backup), MakePath(destination));
    bool const ended = TestSupport::PumpEventsUntil([&] { return !ends->errors.empty(); });
    extractor->RemoveListener(ends);
    EXPECT_TRUE(ended) << "the extraction did not end";
    return ended ? ends->errors[0] : std::nullopt;
  }

  // Every file below the folder is whole: of its name's size.
  static void ExpectNoFileCutShort(std::string const& folder, std::map<std::string, size_t> const& sizes) {
    for (fs::directory_entry const& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) {
        EXPECT_EQ(entry.file_size(), sizes.at(entry.path().filename().string())) << entry.path() << " stays cut short";
      }
    }
  }

  std::string const dataHome = std::getenv("XDG_DATA_HOME");
  std::string dataFolder;
  Main::Testing::ScratchFolder scratch;
  std::shared_ptr<InstanceImp> instance;
};

TEST_F(FaultTest, BackupsThatFillTheDestinationFailAndLeaveNothing) {
  ScopedTmpfs disk(scratch / "Disk", "size=4m,mode=0700");
  if (!disk.IsMounted()) {
    GTEST_SKIP() << disk.GetFailure();
  }
  ASSERT_NO_FATAL_FAILURE(StartInstance(scratch / "Home"));
  std::string const destination = disk / "Backups";

  // Earlier backups of a small tree, one per kind, made in that destination.
  std::string const small = scratch / "Small/Tree";
  Main::Testing::MakeRichTree(small);
  int64_t const smallZip = AddPlace("Small", small, destination, BackupKind::Zip);
  int64_t const smallEncrypted = AddPlace("Small sealed", small, destination, BackupKind::Encrypted);
  RunResult const first = BackUp();
  ASSERT_TRUE(first.errors.empty());
  ASSERT_EQ(first.succeeded, 2);
  std::map<std::string, std::string> const earlier = ReadFolder(destination);
  ASSERT_EQ(earlier.size(), 2u);
  RemovePlace(smallZip);
  RemovePlace(smallEncrypted);

  // A tree larger than the whole file system, one item per kind.
  std::string const large = scratch / "Large/Tree";
  Main::Testing::MakeLargeTree(large, 6);
  int64_t const largeZip = AddPlace("Large", large, destination, BackupKind::Zip);
  int64_t const largeEncrypted = AddPlace("Large sealed", large, destination, BackupKind::Encrypted);
  RunResult const run = BackUp();
  EXPECT_EQ(run.succeeded, 0);
  EXPECT_EQ(run.errors.size(), 2u);
  ExpectWriteError(run, largeZip, destination, "zip", "No space left on device");
  ExpectWriteError(run, largeEncrypted, destination, "encrypted", "No space left on device");

  // No partial backup, no temporary file, and the earlier backups as they were.
  std::map<std::string, std::string> const after = ReadFolder(destination);
  EXPECT_EQ(Names(after), Names(earlier));
  EXPECT_TRUE(after == earlier) << "an earlier backup changed";
  EXPECT_EQ(ReadFolder(disk / "").size(), 1u) << "something beside the destination folder";

  // The space is free again: a small backup fits.
  RemovePlace(largeZip);
  RemovePlace(largeEncrypted);
  AddPlace("Small", small, destination, BackupKind::Encrypted);
  RunResult const last = BackUp();
  EXPECT_TRUE(last.errors.empty());
  EXPECT_EQ(last.succeeded, 1);
  EXPECT_EQ(ReadFolder(destination).size(), 3u);
}

TEST_F(FaultTest, PlacesFileOnAFullDiskKeepsTheOldFileAndTheChange) {
  ScopedTmpfs disk(scratch / "Data", "size=256k,mode=0700");
  if (!disk.IsMounted()) {
    GTEST_SKIP() << disk.GetFailure();
  }
  ASSERT_NO_FATAL_FAILURE(StartInstance(disk / "Home"));
  std::shared_ptr<PlacesCnode> const places = instance->GetPlacesCnode();
  std::string const file = dataFolder + "/Places.json";
  int64_t const first = AddPlace("First", scratch / "Tree", scratch / "Backups", BackupKind::Zip);
  std::string const saved = Main::Testing::ReadWholeFile(file);
  ASSERT_NE(saved.find("First"), std::string::npos);
  std::map<std::string, std::string> const folder = ReadFolder(dataFolder);

  ASSERT_NO_FATAL_FAILURE(FillUp(disk / "filler"));
  std::shared_ptr<SignalNames> const listener = std::make_shared<SignalNames>();
  places->AddListener(listener, Main::String(".Any"));

  // Every kind of change: each save fails and says so before the change's own
  // signal, the change stays in the list, the file stays as it was, and no
  // temporary file is left in the data folder.
  {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    places->Create(*context, Place{Main::String("Second"), MakePath(scratch / "Other"), MakePath(scratch / "Backups"),
                                   BackupKind::Encrypted},
                   1);
    places->Update(*context, first,
                   Place{Main::String("Renamed"), MakePath(scratch / "Tree"), MakePath(scratch / "Backups"),
                         BackupKind::Zip});
    places->Move(*context, first, 1);
  }
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"kSavingFailed", "Create", "kSavingFailed", "Update",
                                                        "kSavingFailed", "Reorder"}));
  ASSERT_EQ(places->GetPlaceCount(), 2);
  EXPECT_EQ(places->GetPlace(places->GetPlaceIdAt(0)).title, Main::String("Second"));
  EXPECT_EQ(places->GetPlace(places->GetPlaceIdAt(1)).title, Main::String("Renamed"));
  EXPECT_EQ(Main::Testing::ReadWholeFile(file), saved);
  EXPECT_EQ(ReadFolder(dataFolder), folder);

  // With room again, the next change writes the whole list as it is in memory.
  fs::remove(disk / "filler");
  listener->heard.clear();
  places->Delete(*Changeflow::MakeContext(nullptr), places->GetPlaceIdAt(0));
  EXPECT_EQ(listener->heard, std::vector<std::string>{"Delete"});
  std::string const rewritten = Main::Testing::ReadWholeFile(file);
  EXPECT_NE(rewritten.find("Renamed"), std::string::npos);
  EXPECT_EQ(rewritten.find("Second"), std::string::npos);
  EXPECT_EQ(Names(ReadFolder(dataFolder)), Names(folder));
  places->RemoveListener(listener);
}

TEST_F(FaultTest, ReadOnlyDestinationFailsAndCreatesNothing) {
  ScopedTmpfs disk(scratch / "ReadOnly", "size=1m,mode=0755");
  if (!disk.IsMounted()) {
    GTEST_SKIP() << disk.GetFailure();
  }
  std::string const destination = disk / "Backups";
  fs::create_directories(destination);
  Main::Testing::WriteWholeFile(destination + "/Tree-20200101-1200.zip", "an earlier backup");
  if (std::optional<std::string> const failure = disk.MakeReadOnly()) {
    GTEST_SKIP() << *failure;
  }
  std::map<std::string, std::string> const before = ReadFolder(destination);
  ASSERT_NO_FATAL_FAILURE(StartInstance(scratch / "Home"));

  std::string const source = scratch / "Tree";
  Main::Testing::MakeRichTree(source);
  int64_t const zip = AddPlace("Zip", source, destination, BackupKind::Zip);
  int64_t const encrypted = AddPlace("Sealed", source, destination, BackupKind::Encrypted);
  int64_t const newFolder = AddPlace("New", source, destination + "/New", BackupKind::Zip);
  RunResult const run = BackUp();
  EXPECT_EQ(run.succeeded, 0);
  EXPECT_EQ(run.errors.size(), 3u);
  ExpectWriteError(run, zip, destination, "zip", "Read-only file system");
  ExpectWriteError(run, encrypted, destination, "encrypted", "Read-only file system");
  ASSERT_TRUE(run.errors.count(newFolder));
  EXPECT_EQ(run.errors.at(newFolder).kind, Backuper::ErrorKind::DirectoryNotCreated);
  EXPECT_EQ(run.errors.at(newFolder).path.GetStdString(), destination + "/New");
  EXPECT_EQ(FormatBackupErrorText(run.errors.at(newFolder)).GetStdString(),
            "Could not create directory: " + destination + "/New (Read-only file system)");

  EXPECT_EQ(ReadFolder(destination), before);
}

// An extraction onto a disk that fills up, or that is read-only, fails with
// the system's reason in its text, and no file it was writing stays under its
// name cut short: neither one large file written by the extracting thread nor
// one of many small ones finished on the writer threads.
TEST_F(FaultTest, ExtractionsOntoAFullOrReadOnlyDiskSayWhyAndLeaveNoFileCutShort) {
  ASSERT_NO_FATAL_FAILURE(StartInstance(scratch / "Home"));
  std::map<std::string, size_t> sizes;  // every file of both trees, by name
  std::string const large = scratch / "Large/Tree";
  fs::create_directories(large);
  sizes["big.bin"] = size_t{3} << 20;
  sizes["small.txt"] = 5;
  Main::Testing::WriteWholeFile(large + "/big.bin", std::string(sizes["big.bin"], 'b'));
  Main::Testing::WriteWholeFile(large + "/small.txt", "small");
  std::string const many = scratch / "Many/Tree";
  fs::create_directories(many);
  for (int index = 0; index < 300; ++index) {
    std::string const name = "note-" + std::to_string(index);
    sizes[name] = 8192;
    Main::Testing::WriteWholeFile(many + "/" + name, std::string(sizes[name], 'n'));
  }
  std::vector<std::string> const backups = BackUpBothKinds({large, many}, scratch / "Backups");
  ASSERT_EQ(backups.size(), 4u);

  struct Disk {
    char const* name;
    bool readOnly;
    char const* reason;
  };
  int round = 0;
  for (Disk const& disk : {Disk{"full", false, "No space left on device"}, Disk{"read-only", true, "Read-only file system"}}) {
    for (int const workers : {1, 8}) {
      Zflate::SetWorkerCount(workers);
      for (std::string const& backup : backups) {
        SCOPED_TRACE(std::string(disk.name) + ", " + std::to_string(workers) + " workers, " + backup);
        ScopedTmpfs const mounted(scratch / ("Disk-" + std::to_string(++round)), "size=1m,mode=0755");
        if (!mounted.IsMounted()) {
          GTEST_SKIP() << mounted.GetFailure();
        }
        if (disk.readOnly) {
          if (std::optional<std::string> const failure = mounted.MakeReadOnly()) {
            GTEST_SKIP() << *failure;
          }
        }
        std::optional<Extractor::Error> const error = Extract(scratch / ("Backups/" + backup), mounted.Get());
        ASSERT_TRUE(error.has_value()) << "the extraction did not fail";
        std::string const text = FormatExtractionErrorText(*error).GetStdString();
        EXPECT_TRUE(text.ends_with(std::string(" (") + disk.reason + ")")) << text;
        ExpectNoFileCutShort(mounted.Get(), sizes);
      }
    }
  }
  Zflate::SetWorkerCount(0);
}

// Small files that carry an extended attribute (as web browsers leave on
// downloads), extracted onto a disk that fills up: on several workers such a
// file is written whole at its close, and one whose close fails is taken away
// as on any other failure.
TEST_F(FaultTest, FilesWithExtendedAttributesOntoAFullDiskLeaveNoFileCutShort) {
  ASSERT_NO_FATAL_FAILURE(StartInstance(scratch / "Home"));
  std::string const tree = scratch / "Marked/Tree";
  fs::create_directories(tree);
  std::map<std::string, size_t> sizes;
  std::string const url = "https://example.org/download";
  for (int index = 0; index < 400; ++index) {
    std::string const name = "note-" + std::to_string(index) + ".txt";
    sizes[name] = 8192;
    std::string const path = tree + "/" + name;
    Main::Testing::WriteWholeFile(path, std::string(sizes[name], 'n'));
    if (::setxattr(path.c_str(), "user.xdg.origin.url", url.data(), url.size(), 0) != 0) {
      GTEST_SKIP() << "the scratch folder takes no user attributes: " << std::strerror(errno);
    }
  }
  std::vector<std::string> const backups = BackUpBothKinds({tree}, scratch / "Backups");
  ASSERT_EQ(backups.size(), 2u);
  int round = 0;
  for (int const workers : {1, 8}) {
    Zflate::SetWorkerCount(workers);
    for (std::string const& backup : backups) {
      SCOPED_TRACE(std::to_string(workers) + " workers, " + backup);
      ScopedTmpfs const disk(scratch / ("Disk-" + std::to_string(++round)), "size=1m,mode=0755");
      QUORVANE_REQUIRE_MOUNT(disk);
      std::optional<Extractor::Error> const error = Extract(scratch / ("Backups/" + backup), disk.Get());
      ASSERT_TRUE(error.has_value()) << "the extraction did not fail";
      std::string const text = FormatExtractionErrorText(*error).GetStdString();
      EXPECT_TRUE(text.ends_with(" (No space left on device)")) << text;
      ExpectNoFileCutShort(disk.Get(), sizes);
    }
  }
  Zflate::SetWorkerCount(0);
}

// Extractions onto a disk that holds no extended attributes (a ramfs, as FAT
// and exFAT drives) of files and folders that carry some: each kind succeeds,
// on one worker and on many, with everything whole but the attributes. Onto a
// disk that holds them but has no room left for them (a tmpfs whose inode
// space is used up), each fails, and its text gives the system's reason.
TEST_F(FaultTest, ExtractionsOntoADiskWithoutExtendedAttributesSucceedAndOtherFailuresSayWhy) {
  ASSERT_NO_FATAL_FAILURE(StartInstance(scratch / "Home"));
  std::string const tree = scratch / "Marked/Tree";
  fs::create_directories(tree + "/sub");
  Main::Testing::WriteWholeFile(tree + "/a.txt", std::string(5000, 'a'));
  Main::Testing::WriteWholeFile(tree + "/sub/b.txt", "b");
  std::string const url(3000, 'u');
  for (std::string const& item : {tree + "/a.txt", tree + "/sub/b.txt", tree + "/sub"}) {
    if (::setxattr(item.c_str(), "user.xdg.origin.url", url.data(), url.size(), 0) != 0) {
      GTEST_SKIP() << "the scratch folder takes no user attributes: " << std::strerror(errno);
    }
  }
  std::vector<std::string> const backups = BackUpBothKinds({tree}, scratch / "Backups");
  ASSERT_EQ(backups.size(), 2u);

  ScopedTmpfs const ramfs(scratch / "Ramfs", "mode=0755", "ramfs");
  QUORVANE_REQUIRE_MOUNT(ramfs);
  for (int const workers : {1, 8}) {
    Zflate::SetWorkerCount(workers);
    for (std::string const& backup : backups) {
      SCOPED_TRACE(std::to_string(workers) + " workers, " + backup);
      std::string const destination = ramfs / (std::to_string(workers) + "-" + backup);
      std::optional<Extractor::Error> const error = Extract(scratch / ("Backups/" + backup), destination);
      EXPECT_FALSE(error.has_value()) << FormatExtractionErrorText(*error).GetStdString();
      // Whole: contents, kinds and modes (a Zip archive keeps times in steps of two seconds).
      EXPECT_EQ(
          Main::Testing::CompareTrees(tree, destination + "/Tree", {.root = false, .times = false, .attributes = false}),
          std::vector<std::string>{});
    }
  }
  Zflate::SetWorkerCount(0);

  for (std::string const& backup : backups) {
    SCOPED_TRACE(backup);
    // Five inodes: the root, the tree's two folders and two files leave no
    // room for an attribute.
    ScopedTmpfs const disk(scratch / ("Disk-" + backup), "size=1m,nr_inodes=5,mode=0755");
    QUORVANE_REQUIRE_MOUNT(disk);
    std::string const probe = disk / "probe";
    Main::Testing::WriteWholeFile(probe, "");
    bool const holdsAttributes = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0 || errno != EOPNOTSUPP;
    fs::remove(probe);
    if (!holdsAttributes) {
      GTEST_SKIP() << "this system's tmpfs holds no user attributes";
    }
    std::optional<Extractor::Error> const error = Extract(scratch / ("Backups/" + backup), disk.Get());
    ASSERT_TRUE(error.has_value()) << "the extraction did not fail";
    std::string const text = FormatExtractionErrorText(*error).GetStdString();
    std::string const kind = backup.ends_with(".zip") ? "Extended attributes error: " : "Extended Mac attributes error: ";
    EXPECT_TRUE(text.starts_with(kind + disk.Get() + "/Tree/")) << text;
    EXPECT_TRUE(text.ends_with(" (No space left on device)")) << text;
  }
}

}  // namespace
}  // namespace Main::Core
