/*
 * Tests the extractor node end to end, on real Zip and encrypted backups made from a small source
 * tree in a scratch folder. The fixture calls Extract and pumps the event loop until a recorder,
 * listening to every signal, hears the did-end signal. The recorder keeps the order of signals,
 * the node's state at will-end and at did-end, and the error, cancel flag and destination paths
 * that did-end carries. Fake or ticking clocks decide when progress reports are due, and a fake
 * core gives the node the key manager that encrypted runs need. The tests cover name collisions,
 * cancel and detach, hostile archives, time estimates, key retention, read-only items, named pipes
 * and misuse that must abort.
 */
#include "Core/Extractor/Cnode.hpp"
#include "Core/Extractor/CnodeImp.hpp"

#include "Support/NormalUser.hpp"
#include "Support/TreeSnapshot.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/Zip/TreeArchiver.hpp"
#include "Core/Cryptor/Encryptor.hpp"
#include "Core/Cryptor/InMemoryItemStore.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Cryptor/Sodium.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "CommonCpp/Zip/ZipTestSupport.hpp"  // the Zip tests' builder of hostile archives
#include "Support/EventLoop.hpp"
#include "Support/FakeClock.hpp"
#include "Support/ScratchFolder.hpp"

namespace Main::Core::Extractor {
namespace {

namespace fs = std::filesystem;
using FileSystem::MakePath;
using FileSystem::Path;

// A clock that moves on by half a second at every reading, so that every
// progress callback of the job is due for a report.
class TickingClock final : public Main::WallClock {
 public:
  // The clock is installed process-wide for this object's lifetime, and the destructor puts back
  // the default by passing nullptr.
  TickingClock() { Main::SetWallClockForTesting(this); }
  ~TickingClock() override { Main::SetWallClockForTesting(nullptr); }
  // fetch_add returns the value before the addition, so readings go 1000000.5, 1000001.0 and so
  // on: each call sees a later time than the one before. The value is atomic so that readings made
  // at the same time each get their own step.
  double GetUnixTimePrecise() const override { return now_.fetch_add(0.5) + 0.5; }

 private:
  // Mutable because the reading method is const but must still move the time on.
  mutable std::atomic<double> now_{1'000'000.0};
};

// The node's delegate is used here only to hand over the key manager, which SetUp assigns before
// the node is made.
class FakeCore final : public CnodeDelegate {
 public:
  std::shared_ptr<KeyManager::Cnode> GetKeyManagerCnode() override { return keyManager; }
  std::shared_ptr<KeyManager::Cnode> keyManager;
};

// Records the node's signals and what the end signals carry.
class Recorder final : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<NodeBase> const& source,
                               Main::String const& signal, Main::String const&,
                               Changeflow::SignalData const& data) override {
    // The cast is used only for the two end signals, where the source is expected to be the
    // extractor node.
    auto node = std::dynamic_pointer_cast<Cnode>(source);
    heard.push_back(signal.GetStdString());
    // Latches to false as soon as any signal arrives with a context whose origin is not the
    // signalling node.
    originWasNode = originWasNode && context.GetOrigin() == source;
    if (signal == Cnode::Signal_ExtractionWillEnd()) {
      extractingAtWillEnd = node->IsExtracting();
      backupNameAtWillEnd = node->GetBackupName().GetStdString();
    }
    if (signal == Cnode::Signal_ExtractionDidEnd()) {
      extractingAtDidEnd = node->IsExtracting();
      // The signal data holds type-erased pointers, so each cast must match the type that the node
      // stores under that key.
      errorQ = *static_cast<std::optional<Error> const*>(data.at(Cnode::Key_ErrorQ()));
      canceled = *static_cast<bool const*>(data.at(Cnode::Key_Canceled()));
      // Cleared first so that, when one test runs twice, the second run shows only its own paths.
      destinationPaths.clear();
      for (Path const& path : *static_cast<std::vector<Path> const*>(data.at(Cnode::Key_DestinationPaths()))) {
        destinationPaths.push_back(path.GetStdString());
      }
      // ended is set before the hook runs, and the hook runs while the did-end signal is still
      // being handled, so a test can inspect shared state at exactly that moment.
      ended = true;
      if (onDidEnd) {
        onDidEnd();
      }
    }
  }

  std::vector<std::string> heard;
  bool originWasNode = true;
  bool extractingAtWillEnd = false;
  // Each default is the opposite of what the tests expect, so an end signal that never arrives
  // makes those expectations fail.
  bool extractingAtDidEnd = true;
  std::string backupNameAtWillEnd;
  std::optional<Error> errorQ;
  bool canceled = false;
  std::vector<std::string> destinationPaths;
  bool ended = false;
  std::function<void()> onDidEnd;
};

void WriteBytes(std::string const& path, std::string const& bytes) {
  // Opened with trunc, so rewriting the same path between cases replaces the bytes left by the
  // earlier case.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Kinds, contents and link targets below two roots.
std::vector<std::string> CompareContents(std::string const& expected, std::string const& actual) {
  return Main::Testing::CompareTrees(expected, actual,
                                     {.root = false, .modes = false, .times = false, .attributes = false});
}

// Turns a C string into a Path for archive entry names such as the root entry "Top".
Path N(char const* text) { return MakePath(std::string(text)); }

class ExtractorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sodium must be ready before any key is generated. Keychain items go to the in-memory store
    // so that tests never touch a real keychain.
    ASSERT_TRUE(IsSodiumReady());
    Keychain::SetItemStore(store);
    // The key manager goes on the fake core before the node is made. The node is attached and
    // listened to before any test calls Extract, so the recorder hears the very first signal.
    core->keyManager = KeyManager::MakeCnode();
    node = MakeCnode(core);
    node->Attach();
    node->AddListener(recorder, Changeflow::AnySignalName());
    // The tree that every backup holds: "Top" with a file, a nested file, an
    // empty folder and a link.
    fs::create_directories(scratch / "source/Top/sub/deeper");
    fs::create_directories(scratch / "source/Top/empty");
    WriteBytes(scratch / "source/Top/hello.txt", "hello");
    // 100000 bytes of 'x' plus "end" makes 100003 bytes. Together with the 5 of hello.txt the tree
    // holds 100008 bytes of file data.
    WriteBytes(scratch / "source/Top/sub/deeper/deep.bin", std::string(100'000, 'x') + "end");
    fs::create_symlink("hello.txt", scratch / "source/Top/link");
    // Records whether this file system accepts user attributes: the attribute checks run only when
    // it does. The 5 is the length of "value" without its terminator.
    hasAttribute = ::setxattr((scratch / "source/Top/hello.txt").c_str(), "user.org.quorvane.test", "value", 5, 0) == 0;
    // Every extraction writes into "out", so a second run there has to pick a new name.
    fs::create_directories(scratch / "out");
  }

  void TearDown() override {
    // Detach asks a job that is still running to stop. The wait lets it end before the listener
    // and the item store go away.
    node->Detach();
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return !node->IsExtracting(); }));
    node->RemoveListener(recorder);
    Keychain::SetItemStore(nullptr);
  }

  Path P(std::string const& relative) const { return MakePath(scratch / relative); }

  // A Zip backup of source/Top, with its extended attributes under "__MACOSX".
  Path MakeZipBackup() {
    // The backup's file name is what the node reports as its backup name at will-end.
    Path const archive = P("Top-20260101-1200.zip");
    // With StoreAsAppleDouble the attributes travel as AppleDouble entries under "__MACOSX". The
    // extractor must apply them to the files and must not write them out as files of their own.
    Zip::TreeArchiver::Result const result =
        Zip::TreeArchiver::Archive(P("source/Top"), FileSystem::FileKind::Directory, N("Top"), archive,
                                   Zip::TreeArchiver::ExtendedAttributesPolicy::StoreAsAppleDouble, {});
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_FALSE(result.error.has_value());
    return archive;
  }

  // An encrypted backup of source/Top under the key.
  Path MakeEncryptedBackup(Cryptor::SecretKey const& key) {
    Path const archive = P("Top-20260101-1200.encrypted");
    Cryptor::Encryptor::Source source;
    source.source = P("source/Top");
    source.kind = FileSystem::FileKind::Directory;
    source.name = N("Top");
    // 5 + 100003 = 100008, the file bytes of the source tree.
    source.expectedTotalBytes = 100'008;
    // Only the address is kept. At the call in the encrypted test, the key returned by CreateKey
    // lives to the end of the full expression, which includes this Encrypt call.
    source.key = &key;
    Cryptor::Encryptor::Destination destination;
    destination.file = archive;
    EXPECT_EQ(Cryptor::MakeEncryptor()->Encrypt(source, destination).code, Cryptor::Encryptor::Code::Done);
    return archive;
  }

  // Creates the key in the key manager and returns a copy of it.
  Cryptor::SecretKey CreateKey() {
    // The key is created and left in the key manager, where an encrypted Extract can retain it
    // later. The copy is taken only while the key is retained, and the key is released right
    // after.
    EXPECT_EQ(core->keyManager->CreateKey().code, Keychain::Success);
    core->keyManager->RetainKey();
    Cryptor::SecretKey key = *core->keyManager->GetKey();
    core->keyManager->ReleaseKey();
    return key;
  }

  void ExtractAndWait(BackupKind kind, Path const& backup, std::optional<int64_t> placeId = std::nullopt) {
    // Reset first, so the wait below cannot be satisfied by the flag left over from an earlier
    // run.
    recorder->ended = false;
    node->Extract(placeId, kind, backup, P("out"));
    // Extract starts the run before it returns; the end arrives later, through the event loop.
    EXPECT_TRUE(node->IsExtracting());
    // If this fatal check fails, it leaves only this helper; the calling test carries on.
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return recorder->ended; }));
  }

  Main::Testing::ScratchFolder scratch;
  bool hasAttribute = false;
  std::shared_ptr<Main::Testing::InMemoryItemStore> store = std::make_shared<Main::Testing::InMemoryItemStore>();
  std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
  std::shared_ptr<Cnode> node;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ExtractorTest, ZipBackupIsExtractedAndAgainUnderTheNextFreeName) {
  Path const backup = MakeZipBackup();
  ExtractAndWait(BackupKind::Zip, backup, 7);
  EXPECT_FALSE(recorder->errorQ.has_value());
  EXPECT_FALSE(recorder->canceled);
  // The archive's root entry is "Top", and the name is still free, so the run writes to out/Top.
  EXPECT_EQ(recorder->destinationPaths, std::vector<std::string>{scratch / "out/Top"});
  EXPECT_EQ(CompareContents(scratch / "source", scratch / "out"), std::vector<std::string>{}) << "no \"__MACOSX\" either";
  if (hasAttribute) {
    char value[16] = {};
    // getxattr returns the value's length, 5, and the zeroed buffer keeps the value terminated for
    // the string comparison.
    EXPECT_EQ(::getxattr((scratch / "out/Top/hello.txt").c_str(), "user.org.quorvane.test", value, sizeof(value)), 5);
    EXPECT_STREQ(value, "value");
  }
  EXPECT_TRUE(recorder->extractingAtWillEnd);
  EXPECT_FALSE(recorder->extractingAtDidEnd);
  EXPECT_FALSE(node->IsExtracting());
  EXPECT_EQ(recorder->backupNameAtWillEnd, "Top-20260101-1200.zip");
  EXPECT_TRUE(recorder->originWasNode);
  EXPECT_EQ(recorder->heard.front(), "ExtractionWillBegin");
  // The second-to-last signal is will-end. Progress reports may appear anywhere between the first
  // signal and that one.
  EXPECT_EQ(recorder->heard[recorder->heard.size() - 2], "ExtractionWillEnd");
  EXPECT_EQ(recorder->heard.back(), "ExtractionDidEnd");

  // The name is taken now: the second run gets "Top-2", and a new Extract from
  // the end handler is accepted.
  ExtractAndWait(BackupKind::Zip, backup);
  // out/Top already exists, so the next free name is Top-2.
  EXPECT_EQ(recorder->destinationPaths, std::vector<std::string>{scratch / "out/Top-2"});
  // Only the subtree is compared now, because out also holds the first run's Top.
  EXPECT_EQ(CompareContents(scratch / "source/Top", scratch / "out/Top-2"), std::vector<std::string>{});
}

TEST_F(ExtractorTest, EveryCallbackReportsWhenDueAndCancelStopsTheZipRun) {
  TickingClock clock;
  Path const backup = MakeZipBackup();
  // Every callback is due: measuring reports come first, then writing reports.
  ExtractAndWait(BackupKind::Zip, backup);
  ASSERT_FALSE(recorder->errorQ.has_value());
  std::vector<std::string> const& heard = recorder->heard;
  // Points to the first writing report, or to end() if there is none. In that case the next check
  // looks for a measuring report across the whole list.
  auto const firstWriting = std::find(heard.begin(), heard.end(), "UnarchivingProgress");
  // At least one measuring report comes before the first writing report.
  EXPECT_NE(std::find(heard.begin(), firstWriting, "MeasurementProgress"), firstWriting);
  // No measuring report comes after it.
  EXPECT_EQ(std::find(firstWriting, heard.end(), "MeasurementProgress"), heard.end());

  // A cancel made before the first report reaches the job with it.
  recorder->heard.clear();
  recorder->ended = false;
  // Removed so that a cancelled run would take the name Top again, and the last check can see that
  // it did not.
  fs::remove_all(scratch / "out/Top");
  node->Extract(std::nullopt, BackupKind::Zip, backup, P("out"));
  // A Zip run starts by measuring, so the cancel below lands before any report has been handled.
  EXPECT_EQ(node->GetPhase(), Phase::Measuring);
  node->Cancel();
  // The job sees the cancel at its first report. That is why exactly one measuring report appears,
  // followed by the two end signals.
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return recorder->ended; }));
  EXPECT_TRUE(recorder->canceled);
  // A cancel is not reported as an error.
  EXPECT_FALSE(recorder->errorQ.has_value());
  EXPECT_TRUE(recorder->destinationPaths.empty());
  EXPECT_EQ(recorder->heard,
            (std::vector<std::string>{"ExtractionWillBegin", "MeasurementProgress", "ExtractionWillEnd",
                                      "ExtractionDidEnd"}));
  EXPECT_FALSE(fs::exists(scratch / "out/Top"));
}

TEST_F(ExtractorTest, ZipFailuresComeBackAsErrors) {
  WriteBytes(scratch / "broken.zip", "this is not a zip file");
  ExtractAndWait(BackupKind::Zip, P("broken.zip"));
  ASSERT_TRUE(recorder->errorQ.has_value());
  EXPECT_EQ(recorder->errorQ->kind, ErrorKind::FileNotRead);  // the archive cannot be read
  EXPECT_FALSE(recorder->canceled);
  EXPECT_TRUE(recorder->destinationPaths.empty());
}

TEST_F(ExtractorTest, HostileZipWritesNothingOutsideTheDestination) {
  struct Case {
    // Each case is a list of entries built in order into one archive.
    std::vector<ZipTest::HostileZip::Entry> entries;
  };
  using Zip = ZipTest::HostileZip;
  // The first case climbs out of Top with "../..", and the second names a parent folder directly.
  // The third makes "Top/up" a link to "../.." (type bits 0120000 in the high 16 bits of the
  // external attributes), then writes a file through that link.
  std::vector<Case> const cases = {
      {{Zip::Make("Top/ok.txt", "ok"), Zip::Make("Top/../../evil.txt", "evil")}},
      {{Zip::Make("../evil.txt", "evil")}},
      {{Zip::Make("Top/up", "../..", 0120777u << 16), Zip::Make("Top/up/evil.txt", "evil")}},
  };
  for (size_t index = 0; index < cases.size(); ++index) {
    Zip zip;
    zip.entries = cases[index].entries;
    // The same archive path is rewritten for every case.
    WriteBytes(scratch / "hostile.zip", zip.Build());
    ExtractAndWait(BackupKind::Zip, P("hostile.zip"));
    // Every run must end with an error and report no destination.
    EXPECT_TRUE(recorder->errorQ.has_value()) << "case " << index;
    EXPECT_TRUE(recorder->destinationPaths.empty()) << "case " << index;
    EXPECT_FALSE(fs::exists(scratch / "evil.txt")) << "case " << index;
    // Both the scratch folder and its parent must stay free of the escaped file.
    EXPECT_FALSE(fs::exists(scratch.Get() + "/../evil.txt")) << "case " << index;
  }
}

TEST_F(ExtractorTest, RemainingSecondsFollowTheAverageRate) {
  // Time moves only on Advance, so every step below is exact.
  TestSupport::FakeClock clock(1000.0);  // moved by hand only
  Path const backup = MakeZipBackup();
  node->Extract(std::nullopt, BackupKind::Zip, backup, P("out"));
  // Reports are handled on the main thread, as the job's would be.
  auto* delegate = dynamic_cast<InternalDelegate*>(node.get());
  bool cancel = false;
  EXPECT_FALSE(node->GetRemainingSecondsQ().has_value());
  // The first writing report switches the phase to Unarchiving and sets the start time to 1000.
  delegate->HandleUnarchivingProgress(0, 100, &cancel);
  EXPECT_EQ(node->GetPhase(), Phase::Unarchiving);
  clock.Advance(0.5);
  EXPECT_FALSE(node->GetRemainingSecondsQ().has_value()) << "the first second";
  clock.Advance(9.5);
  EXPECT_FALSE(node->GetRemainingSecondsQ().has_value()) << "nothing written";
  // By 1010, 25 of 100 bytes are written in 10 seconds, which is 2.5 bytes per second. The
  // remaining 75 bytes take 75 / 2.5 = 30 seconds.
  delegate->HandleUnarchivingProgress(25, 100, &cancel);
  EXPECT_EQ(node->GetRemainingSecondsQ(), std::optional<int64_t>(30));
  delegate->HandleUnarchivingProgress(100, 100, &cancel);
  EXPECT_FALSE(node->GetRemainingSecondsQ().has_value()) << "all written";
  EXPECT_FALSE(cancel);
  // The real job is still running, so the test waits for its end before teardown.
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return recorder->ended; }));
}

TEST_F(ExtractorTest, ErrorReportClaimIsClearedByEachCompletion) {
  WriteBytes(scratch / "broken.zip", "junk");
  ExtractAndWait(BackupKind::Zip, P("broken.zip"));
  // A failed run starts with its error unclaimed.
  EXPECT_FALSE(node->IsErrorReported());
  node->MarkErrorReported();
  EXPECT_TRUE(node->IsErrorReported());
  ExtractAndWait(BackupKind::Zip, P("broken.zip"));
  // The next completion clears the claim, even though it fails the same way.
  EXPECT_FALSE(node->IsErrorReported());
}

TEST_F(ExtractorTest, DetachAsksTheRunningJobToStop) {
  TickingClock clock;
  Path const backup = MakeZipBackup();
  node->Extract(std::nullopt, BackupKind::Zip, backup, P("out"));
  // The job is started and then detached before any event is pumped.
  node->Detach();
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return recorder->ended; }));
  EXPECT_TRUE(recorder->canceled);
}

TEST_F(ExtractorTest, EncryptedBackupIsExtractedWhileTheKeyIsRetained) {
  // With time frozen, no report is ever due except the last one, so exactly one writing report is
  // heard.
  TestSupport::FakeClock clock(1000.0);  // frozen: only the final report is made
  Path const backup = MakeEncryptedBackup(CreateKey());
  bool keyInUseAtDidEnd = true;
  // Reads the key's state while did-end is being handled, to show that the key is released before
  // that signal.
  recorder->onDidEnd = [&] { keyInUseAtDidEnd = core->keyManager->IsKeyInUse(); };
  node->Extract(3, BackupKind::Encrypted, backup, P("out"));
  // Extract retains the key before returning.
  EXPECT_TRUE(core->keyManager->IsKeyInUse());
  // An encrypted run skips measuring and starts in Unarchiving.
  EXPECT_EQ(node->GetPhase(), Phase::Unarchiving);
  EXPECT_EQ(node->GetPlaceIdQ(), std::optional<int64_t>(3));
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return recorder->ended; }));
  EXPECT_FALSE(recorder->errorQ.has_value());
  EXPECT_FALSE(recorder->canceled);
  EXPECT_EQ(recorder->destinationPaths, std::vector<std::string>{scratch / "out/Top"});
  EXPECT_EQ(CompareContents(scratch / "source", scratch / "out"), std::vector<std::string>{});
  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"ExtractionWillBegin", "UnarchivingProgress",
                                                       "ExtractionWillEnd", "ExtractionDidEnd"}));
  EXPECT_FALSE(keyInUseAtDidEnd);
  EXPECT_FALSE(core->keyManager->IsKeyInUse());
}

// Linux lets the owner of a read-only file or folder set no user attributes on
// it: an ordinary user's extraction must restore both the attributes and the
// permissions, whichever way the backup carries them.
TEST_F(ExtractorTest, ReadOnlyItemsGetTheirAttributesForAnOrdinaryUser) {
  // The macro drops to an ordinary user, as the test's name requires.
  QUORVANE_RUN_AS_NORMAL_USER();
  if (!hasAttribute) {
    GTEST_SKIP() << "the file system takes no user attributes";
  }
  // The folder's attribute value "folder" is 6 bytes long.
  ASSERT_EQ(::setxattr((scratch / "source/Top/sub").c_str(), "user.org.quorvane.folder", "folder", 6, 0), 0);
  // 0444 makes the file read-only and 0555 makes the folder read-only, so the extractor must
  // restore the attributes before it restores these modes.
  ASSERT_EQ(::chmod((scratch / "source/Top/hello.txt").c_str(), 0444), 0);
  ASSERT_EQ(::chmod((scratch / "source/Top/sub").c_str(), 0555), 0);
  Path const zip = MakeZipBackup();
  Path const encrypted = MakeEncryptedBackup(CreateKey());

  // Unlike CompareContents, these options leave modes and attributes in the comparison.
  Main::Testing::SnapshotOptions const options{.root = false, .times = false};
  ExtractAndWait(BackupKind::Zip, zip);
  // The message is built only when the expectation fails, that is when errorQ holds an error, so
  // its kind can be read here.
  EXPECT_FALSE(recorder->errorQ.has_value()) << static_cast<uint32_t>(recorder->errorQ->kind);
  EXPECT_EQ(Main::Testing::CompareTrees(scratch / "source/Top", scratch / "out/Top", options),
            std::vector<std::string>{});
  // The second run lands in Top-2 because Top is taken.
  ExtractAndWait(BackupKind::Encrypted, encrypted);
  EXPECT_FALSE(recorder->errorQ.has_value()) << static_cast<uint32_t>(recorder->errorQ->kind);
  EXPECT_EQ(Main::Testing::CompareTrees(scratch / "source/Top", scratch / "out/Top-2", options),
            std::vector<std::string>{});

  // Write permission is given back to the read-only folders so that the scratch folder can be
  // removed.
  for (char const* folder : {"source/Top/sub", "out/Top/sub", "out/Top-2/sub"}) {
    ::chmod((scratch / folder).c_str(), 0755);
  }
}

TEST_F(ExtractorTest, EncryptedBackupUnderAnotherKeyIsAStreamError) {
  // A freshly generated key, different from the one that CreateKey puts in the key manager below.
  Cryptor::SecretKey other;
  other.Generate();
  Path const backup = MakeEncryptedBackup(other);
  CreateKey();
  ExtractAndWait(BackupKind::Encrypted, backup);
  ASSERT_TRUE(recorder->errorQ.has_value());
  EXPECT_EQ(recorder->errorQ->kind, ErrorKind::EncryptedStreamError);
  // The error names the backup file itself.
  EXPECT_EQ(recorder->errorQ->path, backup);
  EXPECT_FALSE(recorder->canceled);
  EXPECT_TRUE(recorder->destinationPaths.empty());
  EXPECT_FALSE(fs::exists(scratch / "out/Top"));
  // The key is released on failure too.
  EXPECT_FALSE(core->keyManager->IsKeyInUse());
}

TEST_F(ExtractorTest, CancelStopsTheEncryptedRun) {
  TickingClock clock;
  Path const backup = MakeEncryptedBackup(CreateKey());
  node->Extract(std::nullopt, BackupKind::Encrypted, backup, P("out"));
  node->Cancel();
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return recorder->ended; }));
  EXPECT_TRUE(recorder->canceled);
  EXPECT_FALSE(recorder->errorQ.has_value());
  EXPECT_TRUE(recorder->destinationPaths.empty());
  // A cancelled encrypted run releases its key as well.
  EXPECT_FALSE(core->keyManager->IsKeyInUse());
}

// A named pipe in the backup's place is no backup, of either kind: the run fails at once,
// cancelled or not, and never waits for a writer.
TEST_F(ExtractorTest, ABackupThatIsANamedPipeFailsAtOnce) {
  // Loading a key first meets the encrypted run's precondition.
  CreateKey();
  for (BackupKind const kind : {BackupKind::Zip, BackupKind::Encrypted}) {
    std::string const pipe = scratch / (kind == BackupKind::Zip ? "pipe.zip" : "pipe.encrypted");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (bool const cancel : {false, true}) {
      SCOPED_TRACE(testing::Message() << pipe << (cancel ? ", cancelled" : ""));
      recorder->ended = false;
      node->Extract(std::nullopt, kind, MakePath(pipe), P("out"));
      if (cancel) {
        node->Cancel();
      }
      // Gives the run 30 seconds to end by itself, and records whether it did.
      bool const ended = TestSupport::PumpEventsUntil([&] { return recorder->ended; }, std::chrono::seconds(30));
      // A run still waiting for a writer is let go, so that the test fails rather than hang.
      while (!TestSupport::PumpEventsUntil([&] { return recorder->ended; }, std::chrono::milliseconds(10))) {
        ZipTest::ReleasePipeReaders(pipe);
      }
      // Fails if the run needed the help of the loop above.
      EXPECT_TRUE(ended);
      ASSERT_TRUE(recorder->errorQ.has_value());
      EXPECT_EQ(recorder->errorQ->kind, ErrorKind::FileNotRead);
      EXPECT_EQ(recorder->errorQ->path.GetStdString(), pipe);
      // A cancel made before the failure still reports the failure as an error, not as a cancel.
      EXPECT_FALSE(recorder->canceled);
      EXPECT_TRUE(recorder->destinationPaths.empty());
    }
  }
  // None of the four runs writes anything into out.
  EXPECT_TRUE(fs::is_empty(scratch / "out"));
  EXPECT_FALSE(core->keyManager->IsKeyInUse());
}

using ExtractorDeathTest = ExtractorTest;

TEST_F(ExtractorDeathTest, MisuseStopsTheProgram) {
  Path const backup = MakeZipBackup();
  // Each death statement runs in a child process. Asking for the backup name with no run started
  // must abort.
  EXPECT_DEATH(node->GetBackupName(), "Check failed");
  // Cancel aborts when nothing is running.
  EXPECT_DEATH(node->Cancel(), "Check failed");
  // A node cannot be made without a delegate.
  EXPECT_DEATH(MakeCnode(nullptr), "Check failed");
  // A second Extract while the first is running aborts.
  EXPECT_DEATH(
      {
        node->Extract(std::nullopt, BackupKind::Zip, backup, P("out"));
        node->Extract(std::nullopt, BackupKind::Zip, backup, P("out"));
      },
      "Check failed");
  // A Zip run is still measuring here, so asking for the unarchived byte count aborts.
  EXPECT_DEATH(
      {
        node->Extract(std::nullopt, BackupKind::Zip, backup, P("out"));
        node->GetUnarchivedByteCount();
      },
      "Check failed");
  // The key must be loaded before an encrypted extraction.
  EXPECT_DEATH(node->Extract(std::nullopt, BackupKind::Encrypted, backup, P("out")), "Check failed");
  // An encrypted run has no measuring phase, so asking for the measured byte count aborts.
  EXPECT_DEATH(
      {
        CreateKey();
        node->Extract(std::nullopt, BackupKind::Encrypted, backup, P("out"));
        node->GetMeasuredByteCount();
      },
      "Check failed");
}

}  // namespace
}  // namespace Main::Core::Extractor
