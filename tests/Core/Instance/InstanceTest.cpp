/*
 * Tests the lifecycle of InstanceImp. StartUp finds or makes the data folder under XDG_DATA_HOME,
 * or under HOME when that is empty. It then reads Places.json and Settings.json and builds the
 * core nodes in order, and ShutDown unwires and releases most of them. The InstanceTest fixture
 * points XDG_DATA_HOME into a scratch folder and makes one unstarted instance per test. Tests that
 * need another environment or a failing start make their own instances with MakeInstance. Failure
 * cases check the returned Error's kind, path and per-file error, and which nodes exist after the
 * failure.
 */
#include "Core/Instance/InstanceImp.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/Zip/BasicArchiver.hpp"
#include "Support/EventLoop.hpp"
#include "Support/KeptEnvironment.hpp"
#include "Support/ScratchFolder.hpp"

namespace Main::Core {
namespace {

namespace fs = std::filesystem;
using FileSystem::MakePath;

// Opens in binary mode with truncation, so a path written twice holds only the second bytes, with
// no newline translation.
void WriteBytes(std::string const& path, std::string const& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Short form for turning a std::string into the FileSystem::Path the nodes and archiver take.
FileSystem::Path P(std::string const& text) {
  return MakePath(text);
}

// Points the Application Support folder somewhere else for one test.
class ScopedDataHome {
 public:
  // Saves the current XDG_DATA_HOME and overwrites it; the destructor writes the saved value back,
  // so nested scopes, as in the failure-case loop, unwind in reverse order to the fixture's value.
  explicit ScopedDataHome(std::string const& path) : saved_(std::getenv("XDG_DATA_HOME")) {
    setenv("XDG_DATA_HOME", path.c_str(), 1);
  }
  ~ScopedDataHome() { setenv("XDG_DATA_HOME", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

// Members are built in declaration order: the scratch folder first, then XDG_DATA_HOME pointed at
// its share subfolder, and only then the instance, which tests must start themselves. Destruction
// runs in reverse, so the instance goes before the environment is restored.
class InstanceTest : public ::testing::Test {
 protected:
  // Mirrors where StartUp puts the data folder: the XDG_DATA_HOME set by dataHome plus
  // "/Quorvane".
  std::string DataFolder() const { return scratch / "share/Quorvane"; }

  Main::Testing::ScratchFolder scratch;
  ScopedDataHome dataHome{scratch / "share"};
  std::shared_ptr<InstanceImp> instance = MakeInstance();
};

// Runs without the fixture so the instance sees the environment the test main set up. The Quorvane
// folder is deleted before and after, so the run starts from nothing and leaves nothing. A fresh
// start must make an empty folder, have no places or selection, use the Keep3MostRecentBackups
// default and make every node.
TEST(InstanceFirstLaunchTest, StartsInThePrivateDataHomeAndWritesNothing) {
  char const* home = std::getenv("HOME");
  char const* dataHome = std::getenv("XDG_DATA_HOME");
  ASSERT_TRUE(home && dataHome);
  ASSERT_EQ(std::string(dataHome), std::string(home) + "/.local/share") << "the test main's private folders";
  std::string const dataFolder = std::string(dataHome) + "/Quorvane";
  fs::remove_all(dataFolder);

  std::shared_ptr<InstanceImp> instance = MakeInstance();
  EXPECT_FALSE(instance->StartUp().has_value());
  EXPECT_EQ(instance->GetDataFolderPath().GetStdString(), dataFolder);
  EXPECT_TRUE(fs::is_directory(dataFolder));
  EXPECT_TRUE(fs::is_empty(dataFolder)) << "nothing is written until the first change";
  EXPECT_EQ(instance->GetPlacesCnode()->GetPlaceCount(), 0);
  EXPECT_TRUE(instance->GetSelectedPlacesCnode()->GetSelectedPlaceIds().GetIds().empty());
  EXPECT_EQ(instance->GetSettingsCnode()->GetPruningMode(), History::PruningMode::Keep3MostRecentBackups);
  EXPECT_TRUE(instance->HasBackuperCnode());
  EXPECT_TRUE(instance->HasExtractorCnode());
  EXPECT_TRUE(instance->GetKeyManagerCnode());
  EXPECT_TRUE(instance->GetBackuperCnode());
  EXPECT_TRUE(instance->GetExtractorCnode());
  EXPECT_TRUE(instance->GetMonitorCnode());
  EXPECT_TRUE(instance->GetServiceDetectorCnode());
  EXPECT_TRUE(instance->GetHistoryCnode());
  instance->ShutDown();
  fs::remove_all(dataFolder);
}

// The data folder and the folders made on the way to it, from a fresh home,
// are the user's alone, whatever the umask would give others; folders that
// were there keep their modes.
TEST_F(InstanceTest, MissingParentsOfTheDataFolderAreMadePrivate) {
  struct Case {
    char const* name;
    std::vector<std::pair<char const*, unsigned>> existing;  // in the home, in order, with their modes
  };
  Case const cases[] = {
      {"a fresh home", {}},
      {"a home with its own .local", {{".local", 0755}}},
      {"a home with its data folder", {{".local", 0750}, {".local/share", 0755}, {".local/share/Quorvane", 0775}}},
  };
  TestSupport::KeptEnvironment environment;
  // With XDG_DATA_HOME empty, the expected folders all sit under HOME/.local/share, so the
  // instance must fall back to HOME; Restore undoes both Set calls.
  environment.Set("XDG_DATA_HOME", "");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const home = scratch / (std::string("home-") + c.name);
    fs::create_directory(home);
    environment.Set("HOME", home);
    // Starts from 0700 for all three folders and lets each pre-existing folder override its own
    // entry: for "a home with its own .local", .local stays 0755 while .local/share and Quorvane
    // must become 0700.
    std::map<std::string, unsigned> expected = {
        {".local", 0700}, {".local/share", 0700}, {".local/share/Quorvane", 0700}};
    for (auto const& [folder, mode] : c.existing) {
      fs::create_directory(home + "/" + folder);
      // The mode is set explicitly because create_directory applies the umask.
      fs::permissions(home + "/" + folder, fs::perms(mode));
      expected[folder] = mode;
    }
    // Umask 022 alone would give new folders 0755, so 0700 can only come from the instance
    // choosing it. The old umask goes back right after StartUp so later steps and tests are
    // unaffected.
    mode_t const previous = ::umask(022);
    std::shared_ptr<InstanceImp> made = MakeInstance();
    std::optional<Error> const error = made->StartUp();
    ::umask(previous);
    EXPECT_FALSE(error.has_value());
    for (auto const& [folder, mode] : expected) {
      // Compares only the permission bits held by fs::perms, as an unsigned octal value.
      EXPECT_EQ(static_cast<unsigned>(fs::status(home + "/" + folder).permissions()), mode) << folder;
    }
    made->ShutDown();
  }
  environment.Restore();
}

// In both cases a regular file blocks folder creation, at Quorvane itself or at the parent two
// where two/share would be made. Either way the reported path is the data folder, not the blocking
// file, and no file error is set. StartUp stops before the backuper and extractor nodes are made.
TEST_F(InstanceTest, DataFolderThatCannotBeMadeIsKind0WithoutNodes) {
  struct Case {
    char const* what;
    std::string fileAt;    // a file put in the way
    std::string dataHome;  // the Application Support folder
    std::string expectedPath;
  };
  Case const cases[] = {
      {"a file named like the data folder", scratch / "one/Quorvane", scratch / "one", scratch / "one/Quorvane"},
      {"a file in place of a parent", scratch / "two", scratch / "two/share", scratch / "two/share/Quorvane"},
  };
  for (Case const& c : cases) {
    // Only the file's parent is created, so a file, not a folder, occupies the path StartUp needs.
    fs::create_directories(fs::path(c.fileAt).parent_path());
    WriteBytes(c.fileAt, "in the way");
    // Scoped to one iteration, so XDG_DATA_HOME returns to the fixture's value before the next
    // case sets its own.
    ScopedDataHome home(c.dataHome);
    std::shared_ptr<InstanceImp> made = MakeInstance();
    std::optional<Error> const error = made->StartUp();
    ASSERT_TRUE(error.has_value()) << c.what;
    EXPECT_EQ(error->kind, Error::DataFolderNotCreated) << c.what;
    ASSERT_TRUE(error->path.has_value()) << c.what;
    EXPECT_EQ(error->path->GetStdString(), c.expectedPath) << c.what;
    EXPECT_FALSE(error->placesFileError.has_value()) << c.what;
    EXPECT_FALSE(error->settingsFileError.has_value()) << c.what;
    EXPECT_FALSE(made->HasBackuperCnode()) << c.what;
    EXPECT_FALSE(made->HasExtractorCnode()) << c.what;
    made->ShutDown();
  }
}

// laterNodesMade separates the two files. A Places.json failure leaves the backuper and extractor
// unmade. A Settings.json failure comes after they, the history node and the settings node exist,
// so Places.json is handled before them and Settings.json after.
TEST_F(InstanceTest, BadFilesEndTheStartUpWithTheirErrors) {
  struct Case {
    char const* file;
    char const* contents;
    uint32_t kind;
    FileError fileError;
    bool laterNodesMade;
  };
  Case const cases[] = {
      {"Places.json", "{\"Version\": 2, \"Places\": []}", Error::PlacesFileFailed, FileError::UnsupportedVersion,
       false},
      {"Places.json", "{ not json", Error::PlacesFileFailed, FileError::BadContents, false},
      {"Settings.json", "[1, 2]", Error::SettingsFileFailed, FileError::BadContents, true},
      // A title no screen could show, and named pipes, which are never waited on.
      {"Places.json", nullptr, Error::PlacesFileFailed, FileError::BadContents, false},
      {"Places.json", "", Error::PlacesFileFailed, FileError::ReadFailed, false},
      {"Settings.json", "", Error::SettingsFileFailed, FileError::ReadFailed, true},
  };
  // Valid version-1 JSON whose one title is 100000 characters long; the case table marks it with a
  // null contents pointer and expects BadContents.
  std::string const hugeTitle =
      "{\"Version\": 1, \"Places\": [{\"Title\": \"" + std::string(100000, 't') +
      "\", \"SourcePath\": \"/s\", \"DestinationPath\": \"/d\", \"BackupKind\": \"Zip\"}]}";
  for (Case const& c : cases) {
    // The folder is wiped each round so a file from an earlier case, such as a named pipe left as
    // Places.json, cannot fail a later Settings.json case first.
    fs::remove_all(DataFolder());
    fs::create_directories(DataFolder());
    std::string const path = DataFolder() + "/" + c.file;
    // Null contents mean the huge title, empty contents mean a named pipe, and anything else is
    // written as is; the label names the case in failure messages.
    std::string const label = c.contents == nullptr ? "a huge title" : (*c.contents != '\0' ? c.contents : "a pipe");
    if (c.contents == nullptr) {
      WriteBytes(path, hugeTitle);
    } else if (*c.contents == '\0') {
      // A FIFO with no writer: the expected ReadFailed shows StartUp returns an error instead of
      // blocking on the open or read.
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      WriteBytes(path, c.contents);
    }
    std::shared_ptr<InstanceImp> made = MakeInstance();
    std::optional<Error> const error = made->StartUp();
    ASSERT_TRUE(error.has_value()) << label;
    EXPECT_EQ(error->kind, c.kind) << label;
    std::optional<FileError> const fileError =
        c.kind == Error::PlacesFileFailed ? error->placesFileError : error->settingsFileError;
    EXPECT_EQ(fileError, std::optional<FileError>(c.fileError)) << label;
    EXPECT_FALSE((c.kind == Error::PlacesFileFailed ? error->settingsFileError : error->placesFileError).has_value());
    ASSERT_TRUE(error->path.has_value());
    EXPECT_EQ(error->path->GetStdString(), DataFolder() + "/" + c.file);
    // The nodes made before the failure stay.
    EXPECT_TRUE(made->GetKeyManagerCnode());
    EXPECT_TRUE(made->GetPlacesCnode());
    EXPECT_TRUE(made->GetSelectedPlacesCnode());
    // Trace for "[1, 2]" in Settings.json: kind SettingsFileFailed, settingsFileError BadContents,
    // and both backuper and extractor present.
    EXPECT_EQ(made->HasBackuperCnode(), c.laterNodesMade) << label;
    EXPECT_EQ(made->HasExtractorCnode(), c.laterNodesMade) << label;
    if (c.laterNodesMade) {
      EXPECT_TRUE(made->GetHistoryCnode());
      EXPECT_TRUE(made->GetSettingsCnode());
    }
    made->ShutDown();
  }
}

// A save killed before its rename leaves its hidden temporary file beside
// "Places.json" or "Settings.json": the next start removes those, and only
// those: regular files named exactly as the save names them.
TEST_F(InstanceTest, StartUpRemovesWhatAKilledSaveLeft) {
  // A directory with a matching name must survive, as must a matching symlink and the file it
  // points to, so only regular files are removed.
  fs::create_directories(DataFolder() + "/.Places.json.2222222222222222.tmp");
  // A valid Places.json lets StartUp succeed, and it must survive the cleanup untouched.
  WriteBytes(DataFolder() + "/Places.json", "{\"Version\": 1, \"Places\": []}");
  WriteBytes(scratch / "target", "target");
  fs::create_symlink(scratch / "target", DataFolder() + "/.Settings.json.1111111111111111.tmp");
  // Only the first two match the save's pattern: a dot, Places.json or Settings.json, a dot,
  // exactly 16 lowercase hex digits and .tmp. Each of the rest breaks one part: 15 or 17 digits,
  // uppercase digits, a non-hex letter, an extra suffix, a dash separator, no leading dot, a
  // lowercase base name, another base name.
  std::vector<std::pair<std::string, bool>> const files = {
      {".Places.json.0123456789abcdef.tmp", true},
      {".Settings.json.fedcba9876543210.tmp", true},
      {".Places.json.0123456789abcde.tmp", false},
      {".Places.json.0123456789abcdef0.tmp", false},
      {".Places.json.0123456789ABCDEF.tmp", false},
      {".Places.json.0123456789abcdeg.tmp", false},
      {".Places.json.0123456789abcdef.tmp.old", false},
      {".Places.json-0123456789abcdef.tmp", false},
      {"Places.json.0123456789abcdef.tmp", false},
      {".places.json.0123456789abcdef.tmp", false},
      {".Other.json.0123456789abcdef.tmp", false},
  };
  for (auto const& [name, removed] : files) {
    WriteBytes(DataFolder() + "/" + name, "left");
  }
  ASSERT_FALSE(instance->StartUp().has_value());
  for (auto const& [name, removed] : files) {
    EXPECT_EQ(fs::exists(DataFolder() + "/" + name), !removed) << name;
  }
  EXPECT_TRUE(fs::is_regular_file(DataFolder() + "/Places.json"));
  EXPECT_TRUE(fs::is_symlink(DataFolder() + "/.Settings.json.1111111111111111.tmp"));
  EXPECT_TRUE(fs::is_regular_file(scratch / "target"));
  EXPECT_TRUE(fs::is_directory(DataFolder() + "/.Places.json.2222222222222222.tmp"));
  instance->ShutDown();
}

// After ShutDown the instance keeps only the places and selection nodes and the data folder path.
// Every other node must be freed, which the weak pointers detect, and both Has checks report
// false.
TEST_F(InstanceTest, ShutDownUnwiresAndReleasesAllButTheItemsAndSelection) {
  ASSERT_FALSE(instance->StartUp().has_value());
  std::shared_ptr<PlacesCnode> const places = instance->GetPlacesCnode();
  std::shared_ptr<SelectedPlacesCnode> const selection = instance->GetSelectedPlacesCnode();
  std::shared_ptr<Settings::Cnode> const settings = instance->GetSettingsCnode();
  std::weak_ptr<KeyManager::Cnode> const keyManager = instance->GetKeyManagerCnode();
  std::weak_ptr<Backuper::Cnode> const backuper = instance->GetBackuperCnode();
  std::weak_ptr<Extractor::Cnode> const extractor = instance->GetExtractorCnode();
  std::weak_ptr<Monitor::Cnode> const monitor = instance->GetMonitorCnode();
  std::weak_ptr<ServiceDetector::Cnode> const detector = instance->GetServiceDetectorCnode();
  std::weak_ptr<History::Cnode> const history = instance->GetHistoryCnode();

  fs::create_directories(scratch / "source");
  fs::create_directories(scratch / "backups");
  Changeflow::ContextPtr context = Changeflow::MakeContext(nullptr);
  int64_t const id = places->Create(*context, Place{Main::String("Item"), P(scratch / "source"),
                                                    P(scratch / "backups"), BackupKind::Zip},
                                    0);
  selection->Select(*context, id);
  // Keep10MostRecentBackups differs from the Keep3 default, so the value a second instance reads
  // back proves it reached the disk.
  settings->SetPruningMode(*context, History::PruningMode::Keep10MostRecentBackups);
  context.reset();

  instance->ShutDown();
  EXPECT_TRUE(keyManager.expired());
  EXPECT_TRUE(backuper.expired());
  EXPECT_TRUE(extractor.expired());
  EXPECT_TRUE(monitor.expired());
  EXPECT_TRUE(detector.expired());
  EXPECT_TRUE(history.expired());
  EXPECT_FALSE(instance->HasBackuperCnode());
  EXPECT_FALSE(instance->HasExtractorCnode());
  EXPECT_EQ(instance->GetPlacesCnode(), places);
  EXPECT_EQ(instance->GetSelectedPlacesCnode(), selection);
  EXPECT_EQ(instance->GetDataFolderPath().GetStdString(), DataFolder());
  // The settings are back at their defaults in memory only.
  EXPECT_EQ(settings->GetPruningMode(), History::PruningMode::Keep3MostRecentBackups);
  // A second instance on the same data folder reads the saved setting, while the first one's
  // settings node now shows the default.
  std::shared_ptr<InstanceImp> again = MakeInstance();
  {
    ScopedDataHome same(scratch / "share");
    ASSERT_FALSE(again->StartUp().has_value());
    EXPECT_EQ(again->GetSettingsCnode()->GetPruningMode(), History::PruningMode::Keep10MostRecentBackups);
    again->ShutDown();
  }
  // The selection no longer follows the items: deleting the item leaves it selected.
  context = Changeflow::MakeContext(nullptr);
  places->Delete(*context, id);
  EXPECT_TRUE(selection->GetSelectedPlaceIds().Contains(id));
}

// Moves on by half a second at every reading, so that every callback of the
// extraction job reports.
class TickingClock final : public Main::WallClock {
 public:
  // Installs itself as the process wall clock for its lifetime and uninstalls on destruction, so
  // it must outlive any work that reads time.
  TickingClock() { Main::SetWallClockForTesting(this); }
  ~TickingClock() override { Main::SetWallClockForTesting(nullptr); }
  // fetch_add returns the value before adding, so adding 0.5 again yields the new time: the first
  // reading is 1000000.5, the next 1000001.0. The atomic gives each concurrent reader its own
  // step.
  double GetUnixTimePrecise() const override { return now_.fetch_add(0.5) + 0.5; }

 private:
  mutable std::atomic<double> now_{1'000'000.0};
};

// Records whether an ExtractionDidEnd signal arrived and the bool stored under Key_Canceled in its
// data; every other signal is ignored.
class EndListener final : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  void Changeflow_HandleSignal(Changeflow::Context&, std::shared_ptr<NodeBase> const&, Main::String const& signal,
                               Main::String const&, Changeflow::SignalData const& data) override {
    if (signal == Extractor::Cnode::Signal_ExtractionDidEnd()) {
      // The value under Key_Canceled is taken as a pointer to bool.
      canceled = *static_cast<bool const*>(data.at(Extractor::Cnode::Key_Canceled()));
      ended = true;
    }
  }
  bool ended = false;
  bool canceled = false;
};

// Builds a one-file zip, starts extracting it, then drops every outside reference to the extractor
// and shuts the instance down mid-job. The job must hold the node until it ends and end with
// canceled set. It must also leave out/file.txt unwritten and then let the node go.
TEST_F(InstanceTest, ShutDownStopsARunningExtraction) {
  // Declared first so the clock is still installed while the extraction job reads time.
  TickingClock clock;
  ASSERT_FALSE(instance->StartUp().has_value());
  fs::create_directories(scratch / "out");
  WriteBytes(scratch / "file.txt", "contents");
  auto archiver = Zip::MakeBasicArchiver();
  ASSERT_FALSE(archiver->Open(P(scratch / "backup.zip")));
  ASSERT_FALSE(archiver->AddFile(P(scratch / "file.txt"), P("file.txt"), true, {}).error);
  ASSERT_FALSE(archiver->Close());

  std::shared_ptr<Extractor::Cnode> extractor = instance->GetExtractorCnode();
  auto listener = std::make_shared<EndListener>();
  // The listener is attached before Extract so the end signal cannot be missed.
  extractor->AddListener(listener, Extractor::Cnode::Signal_ExtractionDidEnd());
  extractor->Extract(std::nullopt, BackupKind::Zip, P(scratch / "backup.zip"), P(scratch / "out"));
  std::weak_ptr<Extractor::Cnode> const weak = extractor;
  // After this reset only the instance and the running job refer to the node, so the node
  // surviving the instance's reset shows the job holds it.
  extractor.reset();
  instance->ShutDown();
  instance.reset();
  EXPECT_FALSE(weak.expired()) << "the job keeps the node until its completion";
  // The end signal arrives through the event loop, so events are pumped until the listener hears
  // it.
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return listener->ended; }));
  EXPECT_TRUE(listener->canceled);
  EXPECT_FALSE(fs::exists(scratch / "out/file.txt"));
  EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return weak.expired(); }));
}

using InstanceDeathTest = InstanceTest;

// Each EXPECT_DEATH statement runs in a child process, so the fixture's instance stays unstarted
// in the parent for the next check. Reading the data folder or a node before StartUp must fail a
// check, as must a second StartUp or reading the backuper after ShutDown.
TEST_F(InstanceDeathTest, MisuseStopsTheProgram) {
  EXPECT_DEATH(instance->GetDataFolderPath(), "Check failed");
  EXPECT_DEATH(instance->GetKeyManagerCnode(), "Check failed");
  EXPECT_DEATH(
      {
        instance->StartUp();
        instance->StartUp();
      },
      "Check failed");
  EXPECT_DEATH(
      {
        instance->StartUp();
        instance->ShutDown();
        instance->GetBackuperCnode();
      },
      "Check failed");
}

}  // namespace
}  // namespace Main::Core
