#include <gtest/gtest.h>

#include "CommonCpp/GenericArchiving/InputMeasurer.hpp"
#include "Support/NormalUser.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScratchFolder.hpp"

#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Main::GenericArchiving {
namespace {

using FileSystem::FileKind;
using FileSystem::Path;
using ErrorCode = InputMeasurer::ErrorCode;

Path P(std::string const& text) { return FileSystem::MakePath(std::string(text)); }

void WriteBytes(std::string const& path, size_t count) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << std::string(count, 'x');
  ASSERT_TRUE(stream.good()) << path;
}

struct Measurement {
  int64_t items = 0;
  std::vector<std::pair<ErrorCode, std::string>> errors;
  int64_t total = 0;
};

// Steps to the end issue, recording errors and checking that the running
// total never goes down and that the end issue repeats.
Measurement MeasureAll(InputMeasurer& measurer, Path const& source, FileKind kind) {
  Measurement run;
  measurer.Begin(source, kind);
  EXPECT_TRUE(measurer.IsBegun());
  EXPECT_EQ(measurer.GetResult(), 0);
  int64_t previous = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    InputMeasurer::Issue const issue = measurer.Step();
    EXPECT_GE(measurer.GetResult(), previous);
    previous = measurer.GetResult();
    if (GetKind(issue) == InputMeasurer::Issue::Item) {
      ++run.items;
    } else if (GetKind(issue) == InputMeasurer::Issue::Error) {
      run.errors.emplace_back(GetErrorCode(issue), GetErrorPath(issue).GetStdString());
    } else {
      EXPECT_EQ(GetKind(issue), InputMeasurer::Issue::End);
      break;
    }
  }
  EXPECT_EQ(GetKind(measurer.Step()), InputMeasurer::Issue::End);
  run.total = measurer.GetResult();
  measurer.End();
  EXPECT_FALSE(measurer.IsBegun());
  return run;
}

TEST(InputMeasurerTest, SingleFileCountsItsSize) {
  Testing::ScratchFolder const scratch;
  WriteBytes(scratch / "data.bin", 12345);
  InputMeasurerPtr measurer = MakeInputMeasurer();
  EXPECT_FALSE(measurer->IsBegun());
  Measurement const run = MeasureAll(*measurer, P(scratch / "data.bin"), FileKind::RegularFile);
  EXPECT_EQ(run.items, 1);
  EXPECT_TRUE(run.errors.empty());
  EXPECT_EQ(run.total, 12345);
}

TEST(InputMeasurerTest, FolderCountsRegularFilesAtAnyDepthAndNothingElse) {
  Testing::SampleTree const tree;
  WriteBytes(tree / "folder/empty/big.bin", 100000);
  ASSERT_EQ(mkfifo((tree / "fifo").c_str(), 0600), 0);
  InputMeasurerPtr measurer = MakeInputMeasurer();
  // "hello" + "x" + "deep" + the big file; folder-link would add "deep" again
  // if it were followed, and dangling would fail.
  for (int round = 0; round < 2; ++round) {  // a measurer can be begun again
    Measurement const run = MeasureAll(*measurer, P(tree.Root()), FileKind::Directory);
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.items, static_cast<int64_t>(Testing::SampleTree::AllRelativePaths().size()) + 3);
    EXPECT_EQ(run.total, 5 + 1 + 4 + 100000);
  }
}

TEST(InputMeasurerTest, UnsupportedSourceAndMissingFileAreErrors) {
  Testing::SampleTree const tree;
  InputMeasurerPtr measurer = MakeInputMeasurer();

  // A link to a folder is not a source, whatever it points at.
  Measurement run = MeasureAll(*measurer, P(tree / "folder-link"), FileKind::SymbolicLink);
  EXPECT_EQ(run.errors, (std::vector<std::pair<ErrorCode, std::string>>{
                            {ErrorCode::UnsupportedSourceKind, tree / "folder-link"}}));
  EXPECT_EQ(run.items, 0);

  // A file listed as a regular file that has gone by the time it is measured.
  run = MeasureAll(*measurer, P(tree / "gone.txt"), FileKind::RegularFile);
  EXPECT_EQ(run.errors,
            (std::vector<std::pair<ErrorCode, std::string>>{{ErrorCode::ReadFailed, tree / "gone.txt"}}));
  EXPECT_EQ(run.total, 0);

  // A folder that cannot be opened. (The walk never starts, so every further
  // step would report it again: callers stop at the first error.)
  measurer->Begin(P(tree / "missing-folder"), FileKind::Directory);
  InputMeasurer::Issue const issue = measurer->Step();
  ASSERT_EQ(GetKind(issue), InputMeasurer::Issue::Error);
  EXPECT_EQ(GetErrorCode(issue), ErrorCode::ReadFailed);
  EXPECT_EQ(GetErrorPath(issue).GetStdString(), tree / "missing-folder");
  measurer->End();
}

TEST(InputMeasurerTest, UnreadableSubfolderIsAReadError) {
  QUORVANE_RUN_AS_NORMAL_USER();
  Testing::SampleTree const tree;
  ASSERT_EQ(chmod((tree / "folder/nested").c_str(), 0), 0);
  InputMeasurerPtr measurer = MakeInputMeasurer();
  Measurement const run = MeasureAll(*measurer, P(tree.Root()), FileKind::Directory);
  chmod((tree / "folder/nested").c_str(), 0700);
  EXPECT_EQ(run.errors, (std::vector<std::pair<ErrorCode, std::string>>{
                            {ErrorCode::ReadFailed, tree / "folder/nested"}}));
  EXPECT_EQ(run.total, 5 + 1);  // the walk went on without the unreadable folder
}

TEST(InputMeasurerTest, RootFolderCanBeASource) {
  // Without a last component the root gets a stand-in base name; the first
  // step is the root folder itself, which counts nothing.
  InputMeasurerPtr measurer = MakeInputMeasurer();
  measurer->Begin(P("/"), FileKind::Directory);
  EXPECT_EQ(GetKind(measurer->Step()), InputMeasurer::Issue::Item);
  EXPECT_EQ(measurer->GetResult(), 0);
  measurer->End();
}

TEST(InputMeasurerTest, ASourceEndingInADotComponentIsMeasured) {
  Main::Testing::ScratchFolder folder;
  folder.MakeFolder("tree/a");
  WriteBytes(folder / "tree/a/file", 5);
  for (std::string const& source : {folder / "tree/.", folder / "tree/a/.."}) {
    SCOPED_TRACE(source);
    InputMeasurerPtr measurer = MakeInputMeasurer();
    Measurement const run = MeasureAll(*measurer, P(source), FileKind::Directory);
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.total, 5);
  }
}

TEST(InputMeasurerDeathTest, ProgrammingErrorsStop) {
  InputMeasurer::Issue const item;
  std::vector<std::pair<std::string, std::function<void()>>> const cases = {
      {"Step before Begin", [] { MakeInputMeasurer()->Step(); }},
      {"End before Begin", [] { MakeInputMeasurer()->End(); }},
      {"GetResult before Begin", [] { MakeInputMeasurer()->GetResult(); }},
      {"Begin twice",
       [] {
         InputMeasurerPtr measurer = MakeInputMeasurer();
         measurer->Begin(P("/"), FileKind::Directory);
         measurer->Begin(P("/"), FileKind::Directory);
       }},
      {"error code of an item", [&] { GetErrorCode(item); }},
      {"error path of an item", [&] { GetErrorPath(item); }},
  };
  for (auto const& [name, run] : cases) {
    SCOPED_TRACE(name);
    EXPECT_DEATH(run(), "Check failed");
  }
}

}  // namespace
}  // namespace Main::GenericArchiving
