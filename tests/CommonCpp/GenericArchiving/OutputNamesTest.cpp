/*
 * Tests two helpers for naming output. MakeNonExistingPathQ picks a name that is free in a folder
 * under an ExistingFileNamePolicy. ChooseOutputPathQ follows a destination through links to a
 * folder or regular file and gives the name to use, or a problem. A taken name is freed by adding
 * a number from 2 after a space or hyphen, or not at all when the policy gives up.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "Support/ScratchFolder.hpp"

namespace Main::GenericArchiving {
namespace {

using FileSystem::FileKind;
using FileSystem::MakePath;
using Main::Testing::ScratchFolder;

std::string Text(std::optional<FileSystem::Path> const& path) {
  return path ? path->GetStdString() : "<none>";
}

// The folder is passed with a trailing slash, and the result must either be taken with no name or
// carry a name.
std::string FreeName(ScratchFolder const& scratch, ExistingFileNamePolicy policy, std::string const& name) {
  NonExistingPath const result = MakeNonExistingPathQ(policy, Main::String(scratch.Get() + "/"), MakePath(name));
  EXPECT_EQ(result.taken, !result.name.has_value());
  return result.taken ? "<taken>" : Text(result.name);
}

TEST(OutputNamesTest, NumbersTakenNamesByPolicy) {
  ScratchFolder scratch;
  for (char const* name : {"Photos", "report.txt", "archive.tar.gz", ".profile", "notes.", "Twice", "Twice 2"}) {
    scratch.MakeFile(name);
  }
  scratch.MakeLink("Dangling", "nowhere");

  constexpr auto giveUp = ExistingFileNamePolicy::GiveUp;
  constexpr auto space = ExistingFileNamePolicy::AddSpaceNumber;
  constexpr auto hyphen = ExistingFileNamePolicy::AddHyphenNumber;
  struct Case {
    ExistingFileNamePolicy policy;
    char const* name;
    char const* chosen;
  };
  // The number goes before the last dot, so archive.tar.gz keeps only .gz after it. A leading dot
  // as in .profile is no extension, and notes. keeps its trailing dot. Twice gets 3 because Twice
  // 2 exists, and a dangling link counts as taken.
  Case const cases[] = {
      {space, "Photos", "Photos 2"},
      {hyphen, "Photos", "Photos-2"},
      {giveUp, "Photos", "<taken>"},
      {giveUp, "Free", "Free"},
      {hyphen, "report.txt", "report-2.txt"},
      {space, "archive.tar.gz", "archive.tar 2.gz"},
      {space, ".profile", ".profile 2"},
      {space, "notes.", "notes 2."},
      {space, "Twice", "Twice 3"},
      {space, "Dangling", "Dangling 2"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(FreeName(scratch, c.policy, c.name), c.chosen) << c.name;
  }
}

// With 2 to 998 in use, the last number tried, 999, is given; once it exists too, the name is
// reported taken.
TEST(OutputNamesTest, GivesUpAfterNineHundredNinetyNine) {
  ScratchFolder scratch;
  scratch.MakeFile("Photos");
  for (int n = 2; n <= 998; ++n) {
    scratch.MakeFile("Photos " + std::to_string(n));
  }
  EXPECT_EQ(FreeName(scratch, ExistingFileNamePolicy::AddSpaceNumber, "Photos"), "Photos 999");
  scratch.MakeFile("Photos 999");
  EXPECT_EQ(FreeName(scratch, ExistingFileNamePolicy::AddSpaceNumber, "Photos"), "<taken>");
}

TEST(OutputNamesTest, ChoosesResolvedDestinations) {
  ScratchFolder scratch;
  scratch.MakeFolder("Backups");
  scratch.MakeFile("file");
  scratch.MakeLink("Shortcut", scratch / "Backups");
  scratch.MakeLink("x", "y");
  scratch.MakeLink("y", "x");
  ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);

  // A link to a folder resolves to the folder but keeps the link's own name when no name is given.
  OutputDestination const viaLink = ChooseOutputPathQ(MakePath(scratch / "Shortcut"), std::nullopt);
  EXPECT_FALSE(viaLink.problem);
  EXPECT_EQ(Text(viaLink.resolvedPath), scratch / "Backups");
  EXPECT_EQ(viaLink.fileKind, FileKind::Directory);
  EXPECT_EQ(Text(viaLink.name), "Shortcut");

  OutputDestination const named = ChooseOutputPathQ(MakePath(scratch / "file"), MakePath(std::string("Other")));
  EXPECT_FALSE(named.problem);
  EXPECT_EQ(named.fileKind, FileKind::RegularFile);
  EXPECT_EQ(Text(named.name), "Other");

  struct Case {
    std::string destination;
    OutputPathProblem::Kind kind;
  };
  // A missing parent cannot be resolved, two links pointing at each other run out of passes, and a
  // fifo is neither a file nor a folder.
  Case const problems[] = {
      {scratch / "missing/deeper", OutputPathProblem::Unresolvable},
      {scratch / "x", OutputPathProblem::TooManyPasses},
      {scratch / "fifo", OutputPathProblem::NotFileOrDirectory},
  };
  for (auto const& c : problems) {
    OutputDestination const result = ChooseOutputPathQ(MakePath(c.destination), std::nullopt);
    ASSERT_TRUE(result.problem) << c.destination;
    EXPECT_EQ(result.problem->kind, c.kind) << c.destination;
    EXPECT_EQ(result.problem->path.GetStdString(), c.destination);
    // On a problem, no path or name is given and the kind is RegularFile.
    EXPECT_FALSE(result.resolvedPath);
    EXPECT_FALSE(result.name);
    EXPECT_EQ(result.fileKind, FileKind::RegularFile);
  }
}

TEST(OutputNamesDeathTest, DestinationWithoutNameStops) {
  // Root has no last component to take a name from, so choosing it stops the program.
  EXPECT_DEATH(ChooseOutputPathQ(MakePath(std::string("/")), std::nullopt), "Check failed");
}

}  // namespace
}  // namespace Main::GenericArchiving
