#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Backuper/TemporaryFiles.hpp"
#include "Support/ScratchFolder.hpp"

namespace Main::Core::Backuper {
namespace {

using FileSystem::MakePath;

// Runs of the program meet in one folder: a clean-up never runs while a
// writer is between creating its file and locking it, and never removes a
// file its writer holds.
TEST(TemporaryFileGuardTest, CleansOnlyWhatNoWriterIsAboutToHoldOrHolds) {
  Main::Testing::ScratchFolder scratch;
  scratch.MakeFolder("out");
  std::string const out = scratch / "out";
  LeftoverPredicate const isLeftover = [](FileSystem::Path const& name) {
    return name.GetStdString() == ".left.partial" || name.GetStdString() == ".new.partial";
  };
  auto const exists = [&](char const* name) { return std::filesystem::exists(out + "/" + name); };
  std::ofstream(out + "/.left.partial") << "left";

  {
    TemporaryFileGuard writer;
    writer.Begin(MakePath(out), isLeftover);
    EXPECT_FALSE(exists(".left.partial"));

    // The writer's file exists but is not locked yet: the folder covers it.
    std::ofstream(out + "/.left.partial") << "left again";
    int const fd = ::open((out + "/.new.partial").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    {
      TemporaryFileGuard other;
      other.Begin(MakePath(out), isLeftover);  // shares the folder, cleans nothing
    }
    EXPECT_TRUE(exists(".left.partial"));
    EXPECT_TRUE(exists(".new.partial"));

    // Held, the file stays while the folder is cleaned again.
    ASSERT_TRUE(writer.HoldFile(fd));
    {
      TemporaryFileGuard other;
      other.Begin(MakePath(out), isLeftover);
    }
    EXPECT_FALSE(exists(".left.partial"));
    EXPECT_TRUE(exists(".new.partial"));
  }
  // The writer is gone without removing its file: now it is a leftover.
  TemporaryFileGuard next;
  next.Begin(MakePath(out), isLeftover);
  EXPECT_FALSE(exists(".new.partial"));
}

// A file created by another component is held by path, once.
TEST(TemporaryFileGuardTest, HoldsAFileByPath) {
  Main::Testing::ScratchFolder scratch;
  std::string const path = scratch / ".made.partial";
  std::ofstream(path) << "made";
  TemporaryFileGuard writer;
  writer.Begin(MakePath(scratch.Get()), nullptr);
  EXPECT_TRUE(writer.HoldFile(MakePath(path)));
  EXPECT_TRUE(writer.HoldsFile());
  int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
  writer.End();
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);

  // A link is never opened.
  scratch.MakeLink(".link.partial", path);
  TemporaryFileGuard other;
  other.Begin(MakePath(scratch.Get()), nullptr);
  EXPECT_FALSE(other.HoldFile(MakePath(scratch / ".link.partial")));
}

}  // namespace
}  // namespace Main::Core::Backuper
