/*
 * Tests the backuper node end to end on real folders in a scratch folder. The fixture wires a key
 * manager, places and selection through Owner, and creates a key before it makes the node. Each
 * test starts a run with BackUp and pumps the event loop until the node reaches a phase. It then
 * checks the signals the Recorder heard, the files left in the destination, and the node's
 * per-place status and errors. Hooks on the Recorder run while a signal is handled, so a test can
 * change files, the selection, cancel or shut down at an exact step of the run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Threading.hpp"
#include "Core/Backuper/Cnode.hpp"
#include "Core/Backuper/CnodeImp.hpp"
#include "Support/FakeClock.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Cryptor/Sodium.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "Core/Monitor/BackupFileName.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Places/SelectedPlacesCnode.hpp"
#include "Support/EventLoop.hpp"
#include "Support/FileLocks.hpp"
#include "Support/ScratchFolder.hpp"
#include "../Cryptor/InMemoryItemStore.hpp"

namespace Main::Core::Backuper {
namespace {

using Changeflow::MakeContext;
using FileSystem::MakePath;
using Main::Testing::HeldFile;
using Main::Testing::IsHeld;

// Records the backuper's signals, "BackingUpDidEnd" as "BackingUpDidEnd:0|1",
// and runs an optional hook on each.
class Recorder final : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  // Appends the signal's name, suffixed ":1" or ":0" only when the data carries the canceled flag.
  // It also stores the context the signal came in and then calls the hook, so the hook sees the
  // entry already recorded.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const&,
                               Main::String const& signal, Main::String const&,
                               Changeflow::SignalData const& data) override {
    std::string entry = signal.GetStdString();
    // The canceled value is stored as a pointer to a bool under the key from DataKey_Canceled; the
    // handler reads it through that pointer.
    auto const canceled = data.find(Cnode::DataKey_Canceled());
    if (canceled != data.end()) {
      entry += *static_cast<bool const*>(canceled->second) ? ":1" : ":0";
    }
    heard.push_back(entry);
    // contexts runs parallel to heard: index i is the context of heard[i]. The pointers are only
    // compared by address, never followed.
    contexts.push_back(&context);
    if (hook) {
      hook(entry);
    }
  }
  // The signals without the progress reports.
  std::vector<std::string> Steps() const {
    // Any entry containing "Progress" is dropped, since progress reports arrive a varying number
    // of times and would make exact sequence comparisons flaky.
    std::vector<std::string> steps;
    for (std::string const& entry : heard) {
      if (entry.find("Progress") == std::string::npos) {
        steps.push_back(entry);
      }
    }
    return steps;
  }
  // Entries in arrival order; tests clear it to look at one phase of a run only.
  std::vector<std::string> heard;
  std::vector<Changeflow::Context*> contexts;
  // May be empty; tests reset it before captured locals go out of scope.
  std::function<void(std::string const&)> hook;
};

// The core instance's part for the backuper: the key manager, the items and
// the selection.
class Owner final : public CnodeDelegate, public PlacesCnodeDelegate, public SelectedPlacesCnodeDelegate {
 public:
  // The three node pointers start empty and are filled by the fixture after construction, because
  // the places and selection nodes are made from this owner.
  explicit Owner(std::string dataFolder) : dataFolder_(MakePath(std::move(dataFolder))) {}
  std::shared_ptr<KeyManager::Cnode> GetKeyManagerCnode() override { return keyManager; }
  std::shared_ptr<PlacesCnode> GetPlacesCnode() override { return places; }
  std::shared_ptr<SelectedPlacesCnode> GetSelectedPlacesCnode() override { return selection; }
  FileSystem::Path const& GetDataFolderPath() override { return dataFolder_; }

  std::shared_ptr<KeyManager::Cnode> keyManager;
  std::shared_ptr<PlacesCnode> places;
  std::shared_ptr<SelectedPlacesCnode> selection;

 private:
  FileSystem::Path dataFolder_;
};

// Sorted names of the folder's entries, hidden ones, links and folders included. The list is empty
// when the folder does not exist, so a destination the run never created compares equal to an
// empty list.
std::vector<std::string> ListFolder(std::string const& folder) {
  std::vector<std::string> names;
  if (std::filesystem::exists(folder)) {
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
  }
  // Sorting makes comparisons independent of the order the directory returns.
  std::sort(names.begin(), names.end());
  return names;
}

class BackuperCnodeTest : public ::testing::Test {
 protected:
  // Order matters: Sodium must be ready and the in-memory item store installed before a key is
  // created. The selection is attached before places are selected, and the key exists before the
  // backuper node is made.
  void SetUp() override {
    ASSERT_TRUE(IsSodiumReady());
    Keychain::SetItemStore(std::make_shared<Main::Testing::InMemoryItemStore>());
    // Documents holds a.txt (5 bytes) and sub/b.txt (1000 bytes); Photos holds p.jpg; data is the
    // owner's data folder.
    scratch.MakeFolder("data");
    scratch.MakeFolder("Documents/sub");
    std::ofstream(scratch / "Documents/a.txt") << "hello";
    std::ofstream(scratch / "Documents/sub/b.txt") << std::string(1000, 'b');
    scratch.MakeFolder("Photos");
    std::ofstream(scratch / "Photos/p.jpg") << "jpeg";

    owner = std::make_shared<Owner>(scratch / "data");
    owner->keyManager = KeyManager::MakeCnode();
    owner->places = MakePlacesCnode(owner);
    owner->selection = MakeSelectedPlacesCnode(owner);
    owner->selection->Attach();
    owner->keyManager->CreateKey();
    node = Create(owner);
    node->Attach();
    recorder = std::make_shared<Recorder>();
    // The recorder listens to every signal name, progress reports included.
    node->AddListener(recorder, Changeflow::AnySignalName());
  }

  void TearDown() override {
    // A test may already have detached and released the node, as the shutdown test does, hence the
    // check.
    if (node) {
      node->Detach();
      node.reset();
    }
    owner->selection->Detach();
    Keychain::SetItemStore(nullptr);
  }

  // Creates a place named "item" at the end of the list (its index is the current count) and
  // selects it unless select is false; returns the new id.
  int64_t AddPlace(std::string const& source, std::string const& destination, BackupKind kind = BackupKind::Zip,
                   bool select = true) {
    auto context = MakeContext(nullptr);
    Place place{Main::String("item"), MakePath(source), MakePath(destination), kind};
    int64_t const id = owner->places->Create(*context, std::move(place), owner->places->GetPlaceCount());
    if (select) {
      owner->selection->Select(*context, id);
    }
    return id;
  }

  // Only starts the run; the run then goes on through the event loop, so callers wait with
  // WaitForPhase before checking results.
  void BackUp() {
    auto context = MakeContext(nullptr);
    node->BackUp(*context);
  }

  // Returns what PumpEventsUntil returns; tests assert on it so a run that never reaches the phase
  // fails instead of checking a half-done state.
  bool WaitForPhase(Phase phase) {
    return TestSupport::PumpEventsUntil([&] { return node->GetPhase() == phase; });
  }

  Main::Testing::ScratchFolder scratch;
  std::shared_ptr<Owner> owner;
  std::shared_ptr<Cnode> node;
  std::shared_ptr<Recorder> recorder;
};

// A single Zip place run up to Finalizing, then finalized by hand.
TEST_F(BackuperCnodeTest, AZipBackupGetsItsDatedNameAndEverySignalInOrder) {
  int64_t const id = AddPlace(scratch / "Documents", scratch / "out");
  BackUp();
  ASSERT_TRUE(WaitForPhase(Phase::Finalizing));

  EXPECT_EQ(recorder->Steps(), (std::vector<std::string>{"BackingUpWillBegin", "PlaceMeasurementWillBegin",
                                                         "PlaceMeasurementDidEnd", "PlaceArchivingWillBegin",
                                                         "PlaceArchivingDidEnd", "BackingUpDidEnd:0"}));
  // Measuring reports its first and last count; archiving reports at least its start.
  auto const count = [&](char const* name) { return std::count(recorder->heard.begin(), recorder->heard.end(), name); };
  EXPECT_GE(count("PlaceMeasurementProgress"), 2);
  EXPECT_GE(count("PlaceArchivingProgress"), 1);
  // The Zip road reports output progress at most once, unlike the encrypted one checked below.
  EXPECT_LE(count("PlaceArchivingOutputProgressDidBegin"), 1);

  std::vector<std::string> const files = ListFolder(scratch / "out");
  ASSERT_EQ(files.size(), 1u);
  // The name is parsed against the source's last component; no suffix is expected since the
  // destination was empty.
  auto const fields = Monitor::ParseBackupFileNameQ(MakePath(files[0]), MakePath(std::string("Documents")));
  ASSERT_TRUE(fields) << files[0];
  EXPECT_EQ(fields->kind, BackupKind::Zip);
  EXPECT_FALSE(fields->suffix);
  std::ifstream archive(scratch / ("out/" + files[0]), std::ios::binary);
  char magic[2] = {};
  archive.read(magic, 2);
  // A Zip file starts with the bytes "PK".
  EXPECT_EQ(std::string(magic, 2), "PK");

  EXPECT_EQ(node->GetPlaceCount(), 1);
  EXPECT_EQ(node->GetSucceededPlaceCount(), 1);
  EXPECT_EQ(node->GetSinglePlaceId(), id);
  EXPECT_EQ(node->GetPlaceStatus(id), PlaceStatus::Succeeded);
  // The run holds the key until it leaves the backing-up phase.
  EXPECT_FALSE(owner->keyManager->IsKeyInUse());

  // Cleared so only the signals of Finalize are compared below.
  recorder->heard.clear();
  recorder->contexts.clear();
  auto context = MakeContext(nullptr);
  node->Finalize(*context);
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"BackingUpFinalized", "DidBecomeIdle"}));
  // Finalize signals synchronously in the caller's context: the first recorded context is the one
  // passed in.
  EXPECT_EQ(recorder->contexts.front(), context.get());
  EXPECT_EQ(node->GetPhase(), Phase::Idle);
  // Finalizing resets the place's status to None.
  EXPECT_EQ(node->GetPlaceStatus(id), PlaceStatus::None);
}

TEST_F(BackuperCnodeTest, AnEncryptedBackupHoldsTheKeyForTheWholeRun) {
  AddPlace(scratch / "Documents", scratch / "out", BackupKind::Encrypted);
  std::vector<bool> inUse;
  // Samples whether the key is in use at the start of the run and at the end of archiving; both
  // must be true for the encrypted kind.
  recorder->hook = [&](std::string const& signal) {
    if (signal == "BackingUpWillBegin" || signal == "PlaceArchivingDidEnd") {
      inUse.push_back(owner->keyManager->IsKeyInUse());
    }
  };
  BackUp();
  ASSERT_TRUE(WaitForPhase(Phase::Finalizing));
  EXPECT_EQ(inUse, (std::vector<bool>{true, true}));
  EXPECT_FALSE(owner->keyManager->IsKeyInUse());
  EXPECT_EQ(node->GetSucceededPlaceCount(), 1);
  std::vector<std::string> const files = ListFolder(scratch / "out");
  ASSERT_EQ(files.size(), 1u);
  auto const fields = Monitor::ParseBackupFileNameQ(MakePath(files[0]), MakePath(std::string("Documents")));
  ASSERT_TRUE(fields) << files[0];
  EXPECT_EQ(fields->kind, BackupKind::Encrypted);
  EXPECT_GT(std::filesystem::file_size(scratch / ("out/" + files[0])), 0u);
  // The final report of the encrypted road has output bytes.
  std::vector<std::string> const steps = recorder->heard;
  EXPECT_NE(std::find(steps.begin(), steps.end(), "PlaceArchivingOutputProgressDidBegin"), steps.end());
}

TEST_F(BackuperCnodeTest, FilesOfOthersAreNeitherTruncatedNorReplaced) {
  // A fixed time zone and clock make the dated name "Documents-20240315-0907.zip" (2024-03-15
  // 09:07 UTC) and its hidden name ".Documents-20240315-0907.zip.partial".
  TestSupport::ScopedTimeZone zone("UTC");
  TestSupport::FakeClock clock(static_cast<double>(*MakeTimeFromUtcDateTimeQ(DateTime{2024, 3, 15, 9, 7, 0, })));
  scratch.MakeFolder("out");
  // A hidden file under the name the backup would be written under, held by
  // the writer of another run, and the dated name taken by another program
  // while the backup is written.
  std::ofstream(scratch / "out/.Documents-20240315-0907.zip.partial") << "stale";
  // The stale hidden file is held as by another run's writer, so the run must neither truncate nor
  // reuse it.
  HeldFile const held(scratch / "out/.Documents-20240315-0907.zip.partial");
  // The final name is taken only after the run has picked it; the run must then publish under "-2"
  // instead of replacing the other file.
  recorder->hook = [&](std::string const& signal) {
    if (signal == "PlaceArchivingWillBegin") {
      std::ofstream(scratch / "out/Documents-20240315-0907.zip") << "other";
    }
  };
  AddPlace(scratch / "Documents", scratch / "out");
  BackUp();
  ASSERT_TRUE(WaitForPhase(Phase::Finalizing));
  EXPECT_EQ(node->GetSucceededPlaceCount(), 1);
  EXPECT_EQ(ListFolder(scratch / "out"),
            (std::vector<std::string>{".Documents-20240315-0907.zip.partial", "Documents-20240315-0907-2.zip",
                                      "Documents-20240315-0907.zip"}));
  auto const read = [&](std::string const& name) {
    std::ifstream stream(scratch / ("out/" + name));
    return std::string(std::istreambuf_iterator<char>(stream), {});
  };
  EXPECT_EQ(read(".Documents-20240315-0907.zip.partial"), "stale");
  EXPECT_EQ(read("Documents-20240315-0907.zip"), "other");
  // The other program's file and the stale one keep their content; only the "-2" name holds the
  // new archive.
  EXPECT_EQ(read("Documents-20240315-0907-2.zip").substr(0, 2), "PK");
}

TEST_F(BackuperCnodeTest, TheItemsLeftoversGoWhenItIsArchivedAgain) {
  for (BackupKind const kind : {BackupKind::Zip, BackupKind::Encrypted}) {
    // One pass per kind, each in its own destination so leftovers of the first pass do not count
    // in the second.
    std::string const out = scratch / (kind == BackupKind::Zip ? "out-zip" : "out-encrypted");
    SCOPED_TRACE(out);
    // Strips the scratch path and its slash, e.g. "<scratch>/out-zip" becomes "out-zip", since
    // MakeFolder takes a relative name.
    scratch.MakeFolder(out.substr(scratch.Get().size() + 1));
    // What killed runs left behind (removed), and what is not theirs or is
    // still being written (kept).
    std::vector<std::pair<std::string, bool>> const files = {
        {".Documents-20240101-1200.zip.partial", true},
        {".Documents-20240101-1200-2.encrypted.partial", true},
        {".Documents-20240101-1200.zip.7.partial", true},
        {".Documents-20240101-1201.zip.partial", false},         // held by its writer
        {".Photos-20240101-1200.zip.partial", false},            // another item's
        {".Documents-20240101-1200-final.zip.partial", false},   // not a name the program writes
        {".Documents-20240101-1200.zip.partial.bak", false},
        {"Documents-20240101-1200.zip", false},
    };
    for (auto const& [name, removed] : files) {
      std::ofstream(out + "/" + name) << "left";
    }
    // Held like a file still being written by another run, so it must survive.
    HeldFile const held(out + "/.Documents-20240101-1201.zip.partial");
    // Not regular files: never followed, never removed.
    ASSERT_EQ(::symlink((out + "/Documents-20240101-1200.zip").c_str(),
                        (out + "/.Documents-20240101-1202.zip.partial").c_str()),
              0);
    std::filesystem::create_directory(out + "/.Documents-20240101-1203.zip.partial");

    AddPlace(scratch / "Documents", out, kind);
    BackUp();
    ASSERT_TRUE(WaitForPhase(Phase::Finalizing));
    EXPECT_EQ(node->GetSucceededPlaceCount(), 1);
    for (auto const& [name, removed] : files) {
      EXPECT_EQ(std::filesystem::exists(out + "/" + name), !removed) << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(out + "/.Documents-20240101-1202.zip.partial"));
    EXPECT_TRUE(std::filesystem::is_directory(out + "/.Documents-20240101-1203.zip.partial"));
    std::vector<std::string> const left = ListFolder(out);
    // Eight: the five kept names, the link, the folder and the new backup; 1201, Photos, -final,
    // .bak and the plain Documents zip are the five.
    EXPECT_EQ(left.size(), 8u);  // the five kept, the link, the folder and the new backup
    // Only the kept plain backup and the new one are expected to parse as backups of Documents;
    // the hidden names must not.
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](std::string const& name) {
                              return Monitor::ParseBackupFileNameQ(MakePath(name), MakePath(std::string("Documents")))
                                  .has_value();
                            }),
              2);
    // Finalize and deselect so the next pass starts idle with only its own place selected.
    auto context = MakeContext(nullptr);
    node->Finalize(*context);
    owner->selection->DeselectAll(*context);
  }
}

TEST_F(BackuperCnodeTest, TheWriterHoldsItsTemporaryFileUntilItIsNamed) {
  for (BackupKind const kind : {BackupKind::Zip, BackupKind::Encrypted}) {
    std::string const out = scratch / (kind == BackupKind::Zip ? "out-zip" : "out-encrypted");
    SCOPED_TRACE(out);
    int checked = 0;
    // At each progress report, every hidden file in the destination must be held by the writer;
    // checked proves the check ran at least once.
    recorder->hook = [&](std::string const& signal) {
      if (signal.find("Progress") == std::string::npos) {
        return;
      }
      for (std::string const& name : ListFolder(out)) {
        if (name.ends_with(".partial")) {
          ++checked;
          EXPECT_TRUE(IsHeld(out + "/" + name)) << name << " at " << signal;
        }
      }
    };
    AddPlace(scratch / "Documents", out, kind);
    BackUp();
    ASSERT_TRUE(WaitForPhase(Phase::Finalizing));
    // Cleared before Finalize, since the hook captures out and checked, which end with this pass.
    recorder->hook = nullptr;
    EXPECT_EQ(node->GetSucceededPlaceCount(), 1);
    EXPECT_GE(checked, 1);
    auto context = MakeContext(nullptr);
    node->Finalize(*context);
    owner->selection->DeselectAll(*context);
  }
}

TEST_F(BackuperCnodeTest, NamesUpToTheFileSystemsLimitAreWritten) {
  // Sources whose backup names take 254, 255 and 256 bytes ("-YYYYMMDD-HHMM"
  // and the extension take 14 + 4 or 14 + 10), for each kind; the hidden name
  // the backup is written under must never be the one that does not fit.
  struct Case {
    BackupKind kind;
    size_t nameSize;
    int64_t id = 0;
  };
  // All six cases go into one run, each source and destination in its own folder.
  std::vector<Case> cases;
  for (BackupKind const kind : {BackupKind::Zip, BackupKind::Encrypted}) {
    for (size_t const nameSize : {254u, 255u, 256u}) {
      cases.push_back({kind, nameSize});
    }
  }
  for (Case& c : cases) {
    bool const zip = c.kind == BackupKind::Zip;
    std::string const base(c.nameSize - 14 - (zip ? 4 : 10), zip ? 'z' : 'e');
    std::string const folder = "long-" + std::to_string(c.nameSize) + (zip ? "-zip" : "-encrypted");
    scratch.MakeFolder(folder);
    scratch.MakeFolder(folder + "/" + base);
    std::ofstream(scratch / (folder + "/" + base + "/a.txt")) << "hello";
    c.id = AddPlace(scratch / (folder + "/" + base), scratch / (folder + "/out"), c.kind);
  }
  BackUp();
  ASSERT_TRUE(WaitForPhase(Phase::Finalizing));
  // Errors are collected once, after the run, and matched to cases by place id.
  std::vector<std::pair<long long, Error>> errors;
  node->EnumerateErrors([&](long long id, Error const& error) { errors.emplace_back(id, error); });
  for (Case const& c : cases) {
    bool const zip = c.kind == BackupKind::Zip;
    std::string const out = scratch / ("long-" + std::to_string(c.nameSize) + (zip ? "-zip" : "-encrypted") + "/out");
    SCOPED_TRACE(out);
    std::vector<std::string> const files = ListFolder(out);
    // 255 bytes is the name limit expected here: those names succeed with exactly one file of the
    // exact size; 256 bytes fails with no file, not even a hidden one.
    if (c.nameSize <= 255) {
      EXPECT_EQ(node->GetPlaceStatus(c.id), PlaceStatus::Succeeded);
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(files[0].size(), c.nameSize);
      EXPECT_TRUE(files[0].ends_with(zip ? ".zip" : ".encrypted"));
    } else {
      // Refused before anything is written.
      EXPECT_EQ(node->GetPlaceStatus(c.id), PlaceStatus::Failed);
      EXPECT_EQ(files, std::vector<std::string>{});
      auto const error = std::find_if(errors.begin(), errors.end(), [&](auto const& e) { return e.first == c.id; });
      ASSERT_NE(error, errors.end());
      EXPECT_EQ(error->second.kind, ErrorKind::FileNotWritten);
    }
  }
  // Exactly one error per kind, both from the 256-byte cases.
  EXPECT_EQ(errors.size(), 2u);
}

// "Documents/." and "Documents/sub/.." both mean Documents, so both backups must be named after
// it. "/.." means the root, which has no name, and fails with NoSourceName.
TEST_F(BackuperCnodeTest, ASourceEndingInADotComponentIsNamedAfterTheFolderItMeans) {
  std::string const out = scratch / "out";
  int64_t const dot = AddPlace(scratch / "Documents/.", out);
  int64_t const dotDot = AddPlace(scratch / "Documents/sub/..", out, BackupKind::Encrypted);
  int64_t const root = AddPlace("/..", out);
  BackUp();
  ASSERT_TRUE(WaitForPhase(Phase::Finalizing));
  EXPECT_EQ(node->GetPlaceStatus(dot), PlaceStatus::Succeeded);
  EXPECT_EQ(node->GetPlaceStatus(dotDot), PlaceStatus::Succeeded);
  EXPECT_EQ(node->GetPlaceStatus(root), PlaceStatus::Failed);
  std::vector<std::pair<long long, ErrorKind>> errors;
  node->EnumerateErrors([&](long long id, Error const& error) { errors.emplace_back(id, error.kind); });
  EXPECT_EQ(errors, (std::vector<std::pair<long long, ErrorKind>>{{root, ErrorKind::NoSourceName}}));

  std::vector<std::string> const files = ListFolder(out);
  ASSERT_EQ(files.size(), 2u);
  for (std::string const& name : files) {
    EXPECT_TRUE(Monitor::IsWrittenBackupFileName(MakePath(name), MakePath(std::string("Documents")))) << name;
  }
  // The archive's top-level folder is "Documents" too.
  std::string const zip = files[0].ends_with(".zip") ? files[0] : files[1];
  std::ifstream stream(out + "/" + zip, std::ios::binary);
  std::string const bytes((std::istreambuf_iterator<char>(stream)), {});
  // Stored entries keep their names in plain bytes, so a raw search finds them; no "./" may appear
  // in any stored path.
  EXPECT_NE(bytes.find("Documents/sub/b.txt"), std::string::npos);
  EXPECT_EQ(bytes.find("./"), std::string::npos);
}

TEST_F(BackuperCnodeTest, AnEmptySelectionEndsAtOnceAndASelectionChangeFinalizes) {
  // With nothing selected the run ends within BackUp itself: the signals are checked without
  // pumping the event loop.
  BackUp();
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"BackingUpWillBegin", "BackingUpDidEnd:0"}));
  EXPECT_EQ(node->GetPhase(), Phase::Finalizing);
  EXPECT_EQ(node->GetPlaceCount(), 0);
  // The key stays loaded but is no longer in use once the run ended.
  EXPECT_TRUE(owner->keyManager->IsKeyLoaded());
  EXPECT_FALSE(owner->keyManager->IsKeyInUse());

  recorder->heard.clear();
  recorder->contexts.clear();
  auto context = MakeContext(nullptr);
  // Neither call changes anything with no places listed, so neither finalizes; only AddPlace's
  // selecting does.
  owner->selection->SelectAll(*context);  // nothing listed: no change
  owner->selection->DeselectAll(*context);
  AddPlace(scratch / "Photos", scratch / "out");  // selecting announces a change
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"BackingUpFinalized", "DidBecomeIdle"}));
  EXPECT_EQ(node->GetPhase(), Phase::Idle);

  // Ending while idle (shut-down) only announces idle again.
  recorder->heard.clear();
  // Detaching while idle sends just DidBecomeIdle, with no finalizing step.
  node->Detach();
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"DidBecomeIdle"}));
}

TEST_F(BackuperCnodeTest, TheRemainingTimeFollowsTheArchivingSpeed) {
  // A fixed start lets the test control elapsed time exactly through Advance.
  TestSupport::FakeClock clock(1'700'000'000.0);
  int64_t const id = AddPlace(scratch / "Documents", scratch / "out");
  auto* const imp = dynamic_cast<CnodeImp*>(node.get());
  ASSERT_NE(imp, nullptr);
  std::vector<std::optional<int64_t>> estimates;
  recorder->hook = [&](std::string const& signal) {
    if (signal == "PlaceMeasurementWillBegin") {
      estimates.push_back(node->GetRemainingSecondsQ());  // nothing archived yet
    } else if (signal == "PlaceArchivingWillBegin") {
      // Sets 100 of 400 bytes done directly through CnodeImp, bypassing the job. Less than a
      // second has passed, so no estimate is expected.
      imp->Hsm_SetArchivingProgress(id, 100, 400);
      estimates.push_back(node->GetRemainingSecondsQ());  // less than a second of archiving
      // After 10 seconds at 100 bytes done, the rate is 10 bytes per second, and the remaining 300
      // bytes take 30 seconds.
      clock.Advance(10);
      estimates.push_back(node->GetRemainingSecondsQ());
      // With no byte done there is no rate, so no estimate.
      imp->Hsm_SetArchivingProgress(id, 0, 400);
      estimates.push_back(node->GetRemainingSecondsQ());  // no byte done
    }
  };
  BackUp();
  ASSERT_TRUE(WaitForPhase(Phase::Finalizing));
  EXPECT_EQ(estimates, (std::vector<std::optional<int64_t>>{std::nullopt, std::nullopt, 30, std::nullopt}));
}

TEST_F(BackuperCnodeTest, MeasuringComesFirstAndAFailedItemDoesNotStopTheRun) {
  // A relative source is still measured, as both measurement pairs show, but it fails before
  // archiving while the good place goes on.
  int64_t const bad = AddPlace("relative/path", scratch / "out");
  int64_t const good = AddPlace(scratch / "Photos", scratch / "out");
  BackUp();
  ASSERT_TRUE(WaitForPhase(Phase::Finalizing));
  EXPECT_EQ(recorder->Steps(),
            (std::vector<std::string>{"BackingUpWillBegin", "PlaceMeasurementWillBegin", "PlaceMeasurementDidEnd",
                                      "PlaceMeasurementWillBegin", "PlaceMeasurementDidEnd",
                                      "PlaceArchivingWillBegin", "PlaceArchivingDidEnd", "BackingUpDidEnd:0"}));
  EXPECT_EQ(node->GetPlaceCount(), 2);
  EXPECT_EQ(node->GetSucceededPlaceCount(), 1);
  EXPECT_EQ(node->GetSingleFailedPlaceId(), bad);
  EXPECT_EQ(node->GetPlaceStatus(good), PlaceStatus::Succeeded);
  std::vector<std::pair<long long, ErrorKind>> errors;
  node->EnumerateErrors([&](long long id, Error const& error) { errors.emplace_back(id, error.kind); });
  EXPECT_EQ(errors, (std::vector<std::pair<long long, ErrorKind>>{{bad, ErrorKind::SourceNotAbsolute}}));
}

TEST_F(BackuperCnodeTest, ACancelledRunLeavesNothing) {
  // Cancels at the start of each step in turn. The run goes straight to Idle, with that step's
  // DidEnd, a canceled BackingUpDidEnd and DidBecomeIdle.
  for (char const* step : {"PlaceMeasurementWillBegin", "PlaceArchivingWillBegin"}) {
    SCOPED_TRACE(step);
    std::string const out = scratch / ("out-" + std::string(step));
    AddPlace(scratch / "Documents", out);
    // Cleared so Steps only sees this pass's signals.
    recorder->heard.clear();
    recorder->hook = [&](std::string const& signal) {
      if (signal == step) {
        node->Cancel();
      }
    };
    BackUp();
    ASSERT_TRUE(WaitForPhase(Phase::Idle));
    recorder->hook = nullptr;
    std::vector<std::string> const steps = recorder->Steps();
    ASSERT_GE(steps.size(), 3u);
    // Turns e.g. "PlaceMeasurementWillBegin" into "PlaceMeasurementDidEnd"; 9 is the length of
    // "WillBegin".
    EXPECT_EQ(std::vector<std::string>(steps.end() - 3, steps.end()),
              (std::vector<std::string>{std::string(step).replace(std::string(step).find("WillBegin"), 9, "DidEnd"),
                                        "BackingUpDidEnd:1", "DidBecomeIdle"}));
    EXPECT_EQ(ListFolder(out), std::vector<std::string>{});
    EXPECT_FALSE(owner->keyManager->IsKeyInUse());
    auto context = MakeContext(nullptr);
    // Deselects this pass's place so the next pass backs up only its own; no Finalize since the
    // run ended idle.
    owner->selection->DeselectAll(*context);
  }
}

TEST_F(BackuperCnodeTest, AFailedArchiveLeavesNothing) {
  int64_t const id = AddPlace(scratch / "Documents", scratch / "out");
  // The source folder turns into something that cannot be read as one after
  // the archiving step chose its file, before the job opens it.
  recorder->hook = [&](std::string const& signal) {
    if (signal == "PlaceArchivingWillBegin") {
      std::filesystem::remove_all(scratch / "Documents");
      ASSERT_EQ(::mkfifo((scratch / "Documents").c_str(), 0600), 0);
    }
  };
  BackUp();
  ASSERT_TRUE(WaitForPhase(Phase::Finalizing));
  ASSERT_EQ(node->GetSucceededPlaceCount(), 0);
  EXPECT_EQ(node->GetSingleFailedPlaceId(), id);
  node->EnumerateErrors([&](long long, Error const& error) {
    EXPECT_TRUE(error.kind == ErrorKind::BadKindOfFile || error.kind == ErrorKind::FileNotRead)
        << static_cast<uint32_t>(error.kind);
    EXPECT_EQ(error.path.GetStdString(), scratch / "Documents");
  });
  EXPECT_EQ(ListFolder(scratch / "out"), std::vector<std::string>{});
}

// The destination folder is moved away while the backup is written: the run
// fails, and its hidden file goes from the folder, wherever that is now.
TEST_F(BackuperCnodeTest, ABackupWhoseFolderIsMovedAwayLeavesNothingThere) {
  for (BackupKind const kind : {BackupKind::Zip, BackupKind::Encrypted}) {
    std::string const out = scratch / (kind == BackupKind::Zip ? "out-zip" : "out-encrypted");
    std::string const moved = out + "-moved";
    SCOPED_TRACE(out);
    int64_t const id = AddPlace(scratch / "Documents", out, kind);
    bool renamed = false;
    // At the first progress report that finds a hidden file, the destination is renamed once;
    // renamed keeps later reports from trying again.
    recorder->hook = [&](std::string const& signal) {
      if (renamed || signal.find("Progress") == std::string::npos) {
        return;
      }
      for (std::string const& name : ListFolder(out)) {
        if (name.ends_with(".partial")) {
          std::filesystem::rename(out, moved);
          renamed = true;
          return;
        }
      }
    };
    BackUp();
    ASSERT_TRUE(WaitForPhase(Phase::Finalizing));
    recorder->hook = nullptr;
    EXPECT_TRUE(renamed);
    EXPECT_EQ(node->GetSucceededPlaceCount(), 0);
    EXPECT_EQ(node->GetSingleFailedPlaceId(), id);
    // The hidden file must be removed from the folder where it now is, and the old destination
    // must not be recreated.
    EXPECT_EQ(ListFolder(moved), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(out));
    auto context = MakeContext(nullptr);
    node->Finalize(*context);
    owner->selection->DeselectAll(*context);
  }
}

TEST_F(BackuperCnodeTest, AnItemDeletedOrDeselectedDuringItsStepLeavesTheRun) {
  int64_t const deleted = AddPlace(scratch / "Documents", scratch / "out");
  int64_t const deselected = AddPlace(scratch / "Photos", scratch / "out");
  int64_t const kept = AddPlace(scratch / "Documents/sub", scratch / "out");
  // The delete happens once, at the first measurement whatever place is being measured; HasPlace
  // keeps later signals from deleting again. The deselect happens when that place's archiving
  // begins.
  recorder->hook = [&](std::string const& signal) {
    auto context = MakeContext(nullptr);
    if (signal == "PlaceMeasurementWillBegin" && owner->places->HasPlace(deleted)) {
      owner->places->Delete(*context, deleted);
    } else if (signal == "PlaceArchivingWillBegin" && node->GetArchivingPlaceId() == deselected) {
      owner->selection->Deselect(*context, deselected);
    }
  };
  BackUp();
  ASSERT_TRUE(WaitForPhase(Phase::Finalizing));
  // Each removal during a step is announced once as an irregular change.
  EXPECT_EQ(std::count(recorder->heard.begin(), recorder->heard.end(), "IrregularPlacesChange"), 2);
  EXPECT_EQ(node->GetPlaceCount(), 1);
  EXPECT_EQ(node->GetSinglePlaceId(), kept);
  EXPECT_EQ(node->GetPlaceStatus(deselected), PlaceStatus::None);
  std::vector<std::string> const files = ListFolder(scratch / "out");
  ASSERT_EQ(files.size(), 1u);
  // The only backup left is of the kept place, named after "sub".
  EXPECT_TRUE(Monitor::ParseBackupFileNameQ(MakePath(files[0]), MakePath(std::string("sub"))));
}

TEST_F(BackuperCnodeTest, ShutDownDuringARunStopsTheJobAndLeavesNothing) {
  AddPlace(scratch / "Documents", scratch / "out", BackupKind::Encrypted);
  recorder->hook = [&](std::string const& signal) {
    if (signal == "PlaceArchivingWillBegin") {
      // Clears itself so only one shutdown is posted; posting defers the detach until the signal
      // handling returns.
      recorder->hook = nullptr;
      // The core shuts down while the archiving job starts: the node is
      // detached and released before the job's first report.
      Main::PostToMainThread([this] {
        node->Detach();
        node.reset();
      });
    }
  };
  BackUp();
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return node == nullptr; }));
  std::vector<std::string> const steps = recorder->Steps();
  ASSERT_GE(steps.size(), 3u);
  // The run ends without the canceled flag, then announces idle.
  EXPECT_EQ(std::vector<std::string>(steps.end() - 3, steps.end()),
            (std::vector<std::string>{"PlaceArchivingDidEnd", "BackingUpDidEnd:0", "DidBecomeIdle"}));
  // The job's hidden file may go only after the job stops, so the folder is waited on. Once events
  // settle it must still be empty and the key released.
  EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return ListFolder(scratch / "out").empty(); }));
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(ListFolder(scratch / "out"), std::vector<std::string>{});
  EXPECT_FALSE(owner->keyManager->IsKeyInUse());
}

}  // namespace
}  // namespace Main::Core::Backuper
