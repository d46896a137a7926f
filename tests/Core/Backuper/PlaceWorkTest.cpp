#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/Time.hpp"
#include "Core/Backuper/PlaceWork.hpp"
#include "Core/Monitor/BackupFileName.hpp"
#include "Support/FakeClock.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/ScratchFolder.hpp"

namespace Main::Core::Backuper {
namespace {

using FileSystem::MakePath;
using FileSystem::Path;

Place MakePlace(std::string const& source, std::string const& destination, BackupKind kind = BackupKind::Zip) {
  return Place{Main::String("item"), MakePath(source), MakePath(destination), kind};
}

void WriteText(std::string const& path, std::string const& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(std::string const& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

// 09:07 on 15 March 2024, in a zone without daylight-saving surprises.
class PreparePlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.MakeFolder("Documents");
    scratch.MakeFile("Documents/a.txt");
    scratch.MakeFolder("out");
  }
  static double FixedTime() {
    DateTime local{2024, 3, 15, 9, 7, 30};
    return static_cast<double>(*MakeTimeFromUtcDateTimeQ(local));
  }

  TestSupport::ScopedTimeZone zone{"UTC"};
  TestSupport::FakeClock clock{FixedTime()};
  Main::Testing::ScratchFolder scratch;
};

TEST_F(PreparePlaceTest, ChoosesTheDatedNameAndTheNextFreeSuffix) {
  PreparedPlace const first = PreparePlace(MakePlace(scratch / "Documents", scratch / "out"));
  ASSERT_FALSE(first.error);
  EXPECT_EQ(first.backupFilePath->GetStdString(), scratch / "out/Documents-20240315-0907.zip");
  EXPECT_EQ(first.sourceName->GetStdString(), "Documents");
  EXPECT_EQ(first.sourceFileKind, FileSystem::FileKind::Directory);

  // A name that is taken gives "-2", whatever kind of entry takes it; an
  // encrypted item gets its own extension.
  scratch.MakeFolder("out/Documents-20240315-0907.zip");
  EXPECT_EQ(PreparePlace(MakePlace(scratch / "Documents", scratch / "out")).backupFilePath->GetStdString(),
            scratch / "out/Documents-20240315-0907-2.zip");
  EXPECT_EQ(PreparePlace(MakePlace(scratch / "Documents", scratch / "out", BackupKind::Encrypted))
                .backupFilePath->GetStdString(),
            scratch / "out/Documents-20240315-0907.encrypted");
}

TEST_F(PreparePlaceTest, ALinkedSourceIsReadThroughButKeepsItsOwnName) {
  scratch.MakeLink("Link", "Documents");
  PreparedPlace const prepared = PreparePlace(MakePlace(scratch / "Link", scratch / "out"));
  ASSERT_FALSE(prepared.error);
  EXPECT_EQ(prepared.sourcePath->GetStdString(), scratch / "Documents");
  EXPECT_EQ(prepared.sourceName->GetStdString(), "Link");
  EXPECT_EQ(prepared.backupFilePath->GetStdString(), scratch / "out/Link-20240315-0907.zip");
}

TEST_F(PreparePlaceTest, ASourceEndingInADotComponentIsTheFolderItMeans) {
  // "Link/.." is the parent of the link's target, as the system walks it.
  scratch.MakeFolder("Other/inner");
  scratch.MakeLink("Documents/Link", scratch / "Other/inner");
  struct Case {
    std::string source;
    std::string name;
    std::string path;
  };
  Case const cases[] = {
      {scratch / "Documents/.", "Documents", scratch / "Documents"},
      {scratch / "Documents/./", "Documents", scratch / "Documents"},
      {scratch / "Documents/sub-missing/..", "Documents", scratch / "Documents"},
      {scratch / "Documents/../Documents/.", "Documents", scratch / "Documents"},
      {scratch / "Documents/Link/..", "Other", scratch / "Other"},
      {scratch / "Documents/Link/../inner/.", "inner", scratch / "Other/inner"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.source);
    PreparedPlace const prepared = PreparePlace(MakePlace(c.source, scratch / "out"));
    ASSERT_FALSE(prepared.error) << static_cast<uint32_t>(prepared.error->kind);
    EXPECT_EQ(prepared.sourceName->GetStdString(), c.name);
    EXPECT_EQ(prepared.sourcePath->GetStdString(), c.path);
    EXPECT_EQ(prepared.backupFilePath->GetStdString(), scratch / ("out/" + c.name + "-20240315-0907.zip"));
  }
  for (std::string const source : {"/.", "/..", "/tmp/..", "/./.."}) {
    SCOPED_TRACE(source);
    PreparedPlace const prepared = PreparePlace(MakePlace(source, scratch / "out"));
    ASSERT_TRUE(prepared.error);
    EXPECT_EQ(prepared.error->kind, ErrorKind::NoSourceName);
    EXPECT_EQ(prepared.error->path.GetStdString(), source);
  }
  // The destination check reads the source as the folder it means as well.
  PreparedPlace const inside = PreparePlace(MakePlace(scratch / "Documents/Link/..", scratch / "Other/out"));
  ASSERT_TRUE(inside.error);
  EXPECT_EQ(inside.error->kind, ErrorKind::DestinationInsideSource);
}

TEST_F(PreparePlaceTest, MakesAMissingDestinationWithItsParents) {
  PreparedPlace const prepared = PreparePlace(MakePlace(scratch / "Documents", scratch / "new/deeper"));
  ASSERT_FALSE(prepared.error);
  EXPECT_TRUE(std::filesystem::is_directory(scratch / "new/deeper"));
}

TEST_F(PreparePlaceTest, FailuresGiveTheirKindAndPath) {
  ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
  scratch.MakeLink("loop1", "loop2");
  scratch.MakeLink("loop2", "loop1");
  scratch.MakeFile("plainfile");
  scratch.MakeLink("Documents/inner-link", scratch / "Documents");
  scratch.MakeLink("out-link", scratch / "Documents/sub");

  struct Case {
    std::string source;
    std::string destination;
    ErrorKind kind;
    std::string path;
  };
  Case const cases[] = {
      {"/", scratch / "out", ErrorKind::NoSourceName, "/"},
      {"Documents", scratch / "out", ErrorKind::SourceNotAbsolute, "Documents"},
      {"~no-such-user-quorvane/x", scratch / "out", ErrorKind::SourceTildeFailed, "~no-such-user-quorvane/x"},
      {scratch / "fifo", scratch / "out", ErrorKind::BadSourceFileKind, scratch / "fifo"},
      {scratch / "loop1", scratch / "out", ErrorKind::SourceIsLoop, scratch / "loop1"},
      {scratch / "missing", scratch / "out", ErrorKind::SourceNotReadable, scratch / "missing"},
      {scratch / "Documents", "out", ErrorKind::DestinationNotAbsolute, "out"},
      {scratch / "Documents", "~no-such-user-quorvane/out", ErrorKind::DestinationTildeFailed,
       "~no-such-user-quorvane/out"},
      {scratch / "Documents", scratch / "Documents", ErrorKind::DestinationInsideSource, scratch / "Documents"},
      // Inside the source only once links are followed.
      {scratch / "Documents", scratch / "out-link", ErrorKind::DestinationInsideSource, scratch / "Documents/sub"},
      {scratch / "Documents", scratch / "plainfile/sub", ErrorKind::DirectoryNotCreated, scratch / "plainfile/sub"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.source + " -> " + c.destination);
    PreparedPlace const prepared = PreparePlace(MakePlace(c.source, c.destination));
    ASSERT_TRUE(prepared.error);
    EXPECT_EQ(prepared.error->kind, c.kind);
    EXPECT_EQ(prepared.error->path.GetStdString(), c.path);
    EXPECT_FALSE(prepared.sourcePath || prepared.backupFilePath);
  }
}

TEST(BackupFileCommitTest, NeverReplacesAFileThatAppearedMeanwhile) {
  Main::Testing::ScratchFolder scratch;
  Path const chosen = MakePath(scratch / "Doc-20240315-0907.zip");
  Path const temporary = MakeTemporaryBackupFilePath(chosen, MakePath(std::string("Doc")), 1);
  EXPECT_EQ(temporary.GetStdString(), scratch / ".Doc-20240315-0907.zip.partial");
  // The hidden name is never taken for a backup of the item.
  EXPECT_FALSE(Monitor::ParseBackupFileNameQ(*FileSystem::GetPathNameQ(temporary), MakePath(std::string("Doc"))));

  WriteText(temporary.GetStdString(), "backup");
  WriteText(chosen.GetStdString(), "someone else's");
  std::optional<Path> const named = CommitBackupFileQ(temporary, chosen);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->GetStdString(), scratch / "Doc-20240315-0907-2.zip");
  EXPECT_EQ(ReadText(scratch / "Doc-20240315-0907-2.zip"), "backup");
  EXPECT_EQ(ReadText(chosen.GetStdString()), "someone else's");
  EXPECT_FALSE(std::filesystem::exists(temporary.GetStdString()));
}

}  // namespace
}  // namespace Main::Core::Backuper
