// A backup killed in the middle: a child process (this test binary again,
// running only the child test below) backs up a large tree through the real
// core instance into a folder that already holds backups, and is killed with
// SIGKILL while it writes. The earlier backups must be untouched and no new
// file may carry a backup's name; the temporary file the child was writing
// (held by it until it died) goes when the item is next archived.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/Zip/TreeArchiver.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Core/Monitor/BackupFileName.hpp"
#include "Core/Monitor/Scanner.hpp"
#include "Support/EventLoop.hpp"
#include "Support/FileLocks.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TreeSnapshot.hpp"
#include "../Cryptor/InMemoryItemStore.hpp"

namespace Main::Core {
namespace {

namespace fs = std::filesystem;
using FileSystem::MakePath;

constexpr char kChildVariable[] = "QUORVANE_E2E_BACKUP_CHILD";  // "<data home>|<source>|<destination>|<kind>"
constexpr char kChildTest[] = "InterruptedBackupChild.BacksUpUntilKilled";

std::vector<std::string> Split(std::string const& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The child's side: one whole backup run through the core instance, as the
// program makes it. Runs only when the parent test starts this binary for it.
TEST(InterruptedBackupChild, BacksUpUntilKilled) {
  char const* const request = std::getenv(kChildVariable);
  if (!request) {
    GTEST_SKIP() << "runs only in the child process of InterruptedBackupTest";
  }
  std::vector<std::string> const args = Split(request, '|');
  ASSERT_EQ(args.size(), 4u);
  setenv("XDG_DATA_HOME", args[0].c_str(), 1);
  Keychain::SetItemStore(std::make_shared<Main::Testing::InMemoryItemStore>());
  std::shared_ptr<InstanceImp> const instance = MakeInstance();
  ASSERT_FALSE(instance->StartUp().has_value());
  ASSERT_EQ(instance->GetKeyManagerCnode()->CreateKey().code, Keychain::Success);
  {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    int64_t const id = instance->GetPlacesCnode()->Create(
        *context,
        Place{Main::String("Tree"), MakePath(args[1]), MakePath(args[2]),
              args[3] == "zip" ? BackupKind::Zip : BackupKind::Encrypted},
        0);
    instance->GetSelectedPlacesCnode()->Select(*context, id);
  }
  std::shared_ptr<Backuper::Cnode> const backuper = instance->GetBackuperCnode();
  backuper->BackUp(*Changeflow::MakeContext(nullptr));
  // The parent kills the process long before this ends.
  TestSupport::PumpEventsUntil([&] { return backuper->GetPhase() != Backuper::Phase::BackingUp; },
                               std::chrono::seconds(60));
  instance->ShutDown();
}

class InterruptedBackupTest : public ::testing::Test {
 protected:
  // Starts this binary again for the child test; its output goes to a file.
  pid_t StartChild(std::string const& kind) {
    std::string const request = (scratch / "child-data") + "|" + source + "|" + destination + "|" + kind;
    std::string const filter = std::string("--gtest_filter=") + kChildTest;
    std::string const log = scratch / ("child-" + kind + ".log");
    pid_t const pid = ::fork();
    if (pid == 0) {
      int const fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      ::setenv(kChildVariable, request.c_str(), 1);
      char const* const argv[] = {"core_tests", filter.c_str(), nullptr};
      ::execv("/proc/self/exe", const_cast<char* const*>(argv));
      ::_exit(127);
    }
    return pid;
  }

  // The hidden temporary file of a backup of the kind being written, with its size.
  std::optional<std::pair<std::string, uintmax_t>> FindTemporary(std::string const& kind) const {
    std::error_code error;
    for (fs::directory_entry const& entry : fs::directory_iterator(destination, error)) {
      std::string const name = entry.path().filename().string();
      if (IsTemporaryName(name) && name.find("." + kind + ".") != std::string::npos) {
        return std::make_pair(name, entry.file_size(error));
      }
    }
    return std::nullopt;
  }

  static bool IsTemporaryName(std::string const& name) { return name.front() == '.' && name.ends_with(".partial"); }

  std::vector<std::string> ListTemporaries() const {
    std::vector<std::string> names;
    for (fs::directory_entry const& entry : fs::directory_iterator(destination)) {
      if (IsTemporaryName(entry.path().filename().string())) {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }

  Main::Testing::ScratchFolder scratch;
  std::string const source = scratch / "Tree";
  std::string const destination = scratch / "Backups";
};

TEST_F(InterruptedBackupTest, KilledBackupLeavesEarlierBackupsIntact) {
  Main::Testing::MakeLargeTree(source, 48);
  fs::create_directories(destination);

  // Earlier backups of the same item: a real Zip backup, an encrypted one
  // (contents do not matter here), and one under each name the run would take
  // first in this minute, which it must not touch.
  std::string const small = scratch / "Small/Tree";
  Main::Testing::MakeRichTree(small);
  std::map<std::string, std::string> earlier;
  ASSERT_FALSE(Zip::TreeArchiver::Archive(MakePath(small), FileSystem::FileKind::Directory, MakePath(std::string("Tree")),
                                          MakePath(destination + "/Tree-20200101-1200.zip"),
                                          Zip::TreeArchiver::ExtendedAttributesPolicy::StoreAsAppleDouble, nullptr)
                   .error);
  Main::Testing::WriteWholeFile(destination + "/Tree-20210101-1200.encrypted", std::string(4096, 'e'));
  for (BackupKind kind : {BackupKind::Zip, BackupKind::Encrypted}) {
    FileSystem::Path const name = Monitor::MakeBackupFileName(MakePath(std::string("Tree")), Main::GetLocalDateTimeNow(), kind);
    Main::Testing::WriteWholeFile(destination + "/" + name.GetStdString(), "a backup made this minute");
  }
  for (fs::directory_entry const& entry : fs::directory_iterator(destination)) {
    earlier[entry.path().filename().string()] = Main::Testing::ReadWholeFile(entry.path().string());
  }
  ASSERT_EQ(earlier.size(), 4u);
  Place const place{Main::String("Tree"), MakePath(source), MakePath(destination), BackupKind::Zip};
  ASSERT_EQ(Monitor::ScanDestination(place).items.size(), 4u);

  for (std::string const kind : {"zip", "encrypted"}) {
    SCOPED_TRACE(kind);
    fs::remove_all(scratch / "child-data");
    fs::create_directories(scratch / "child-data");
    pid_t const child = StartChild(kind);
    ASSERT_GT(child, 0);
    // Kill it once its temporary file holds a megabyte: the archive is half written.
    bool sawTemporary = false;
    bool exitedEarly = false;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::optional<std::pair<std::string, uintmax_t>> const temporary = FindTemporary(kind);
      if (temporary && temporary->second >= (1u << 20)) {
        sawTemporary = true;
        // The child holds the file it writes, so that no other run removes it.
        EXPECT_TRUE(Main::Testing::IsHeld(destination + "/" + temporary->first)) << temporary->first;
        break;
      }
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) {
        exitedEarly = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!exitedEarly) {
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status));
    }
    ASSERT_TRUE(sawTemporary) << "the backup " << (exitedEarly ? "ended" : "did not start")
                              << " before it could be killed; child output:\n"
                              << Main::Testing::ReadWholeFile(scratch / ("child-" + kind + ".log"));

    // The earlier backups are byte for byte what they were; any other entry is
    // a hidden temporary file, which the scan does not list.
    for (auto const& [name, bytes] : earlier) {
      EXPECT_EQ(Main::Testing::ReadWholeFile(destination + "/" + name), bytes) << name << " changed";
    }
    for (fs::directory_entry const& entry : fs::directory_iterator(destination)) {
      std::string const name = entry.path().filename().string();
      EXPECT_TRUE(earlier.count(name) || IsTemporaryName(name)) << "unexpected " << name;
    }
    // One leftover: a child archiving the item removes what an earlier one left.
    EXPECT_EQ(ListTemporaries().size(), 1u);
    Monitor::ScanResult const scan = Monitor::ScanDestination(place);
    ASSERT_FALSE(scan.error.has_value());
    std::vector<std::string> listed;
    for (Monitor::BackupItem const& item : scan.items) {
      listed.push_back(fs::path(item.path->GetStdString()).filename().string());
    }
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected;
    for (auto const& [name, bytes] : earlier) {
      expected.push_back(name);
    }
    EXPECT_EQ(listed, expected);
  }

  // The next backups of the item into that folder succeed, remove the
  // leftover temporary file and touch none of the earlier backups.
  std::string const dataFolder = std::string(std::getenv("XDG_DATA_HOME")) + "/Quorvane";
  fs::remove_all(dataFolder);
  Keychain::SetItemStore(std::make_shared<Main::Testing::InMemoryItemStore>());
  std::shared_ptr<InstanceImp> const instance = MakeInstance();
  ASSERT_FALSE(instance->StartUp().has_value());
  ASSERT_EQ(instance->GetKeyManagerCnode()->CreateKey().code, Keychain::Success);
  for (BackupKind kind : {BackupKind::Zip, BackupKind::Encrypted}) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    int64_t const id = instance->GetPlacesCnode()->Create(
        *context, Place{Main::String("Small"), MakePath(small), MakePath(destination), kind}, 0);
    instance->GetSelectedPlacesCnode()->Select(*context, id);
  }
  std::shared_ptr<Backuper::Cnode> const backuper = instance->GetBackuperCnode();
  backuper->BackUp(*Changeflow::MakeContext(nullptr));
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return backuper->GetPhase() == Backuper::Phase::Finalizing; }));
  EXPECT_EQ(backuper->GetSucceededPlaceCount(), 2);
  backuper->Finalize(*Changeflow::MakeContext(nullptr));
  instance->ShutDown();
  Keychain::SetItemStore(nullptr);
  fs::remove_all(dataFolder);
  for (auto const& [name, bytes] : earlier) {
    EXPECT_EQ(Main::Testing::ReadWholeFile(destination + "/" + name), bytes) << name << " changed";
  }
  EXPECT_EQ(Monitor::ScanDestination(place).items.size(), earlier.size() + 2);
  EXPECT_EQ(ListTemporaries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace Main::Core
