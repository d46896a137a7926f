/*
 * Tests the enumerator that walks one source, either a regular file or a folder tree, and reports
 * each step as an Issue: an item (archive path, file kind, source path), an error (code and path)
 * or the end. A run is MakeInputEnumerator, Begin, Next until the end issue, which then repeats,
 * and End, after which the same object can be begun again. Archive paths are the given base joined
 * to each relative name with the given separator, and folders come before or after their contents
 * as the order asks. ForEachInput drives the same loop through a callback, and misuse stops the
 * program.
 */
#include <gtest/gtest.h>

#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/GenericArchiving/InputEnumerator.hpp"
#include "Support/NormalUser.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScratchFolder.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Main::GenericArchiving {
namespace {

using FileSystem::FileKind;
using FileSystem::Path;
using Order = InputEnumerator::DirectoryOrder;
using ErrorCode = InputEnumerator::ErrorCode;

// Turns test text into a FileSystem::Path for the calls under test.
Path P(std::string const& text) { return FileSystem::MakePath(std::string(text)); }

// One item issue flattened to std::string fields, so whole walks compare with == and show up
// readably in failure messages.
struct Item {
  std::string archivePath;
  FileKind kind;
  std::string sourcePath;

  friend bool operator==(Item const&, Item const&) = default;
};

std::ostream& operator<<(std::ostream& stream, Item const& item) {
  // The kind is cast to a number so the stream can print it.
  return stream << item.archivePath << " (" << static_cast<uint32_t>(item.kind) << ") <- " << item.sourcePath;
}

// Every item up to the end issue; fails the test on an error issue. Checks
// that the end issue repeats.
std::vector<Item> EnumerateAll(Path const& source, FileKind kind, Path const& base, Order order,
                               std::string const& separator = "/") {
  InputEnumeratorPtr enumerator = MakeInputEnumerator();
  EXPECT_FALSE(enumerator->IsBegun());
  enumerator->Begin(source, kind, base, order, P(separator));
  EXPECT_TRUE(enumerator->IsBegun());
  std::vector<Item> items;
  // The guard ends, after 1000 steps, a walk that never reaches its end issue, so the test does
  // not hang.
  for (int guard = 0; guard < 1000; ++guard) {
    InputEnumerator::Issue const issue = enumerator->Next();
    if (IsError(issue)) {
      ADD_FAILURE() << "error " << issue.errorCode << " at " << GetErrorPath(issue).GetStdString();
      break;
    }
    // An issue that is neither an error nor an item must be the end, which closes the walk.
    if (!IsItem(issue)) {
      EXPECT_EQ(GetKind(issue), InputEnumerator::Issue::End);
      break;
    }
    items.push_back({GetArchivePath(issue).GetStdString(), GetFileKind(issue), GetSourcePath(issue).GetStdString()});
  }
  // Two more calls after the end must each return the end again rather than restarting or failing.
  EXPECT_EQ(GetKind(enumerator->Next()), InputEnumerator::Issue::End);
  EXPECT_EQ(GetKind(enumerator->Next()), InputEnumerator::Issue::End);
  enumerator->End();
  EXPECT_FALSE(enumerator->IsBegun());
  return items;
}

// Depth-first with the chosen order: every folder's descendants form one
// unbroken block right after (before contents) or right before (after
// contents) the folder's own item.
void ExpectFoldersAroundTheirContents(std::vector<Item> const& items, Order order, std::string const& separator) {
  // Example with the after order and items a.txt, Sub/b.txt, Sub, Docs: Docs at index 3 has prefix
  // Docs/, which matches three items, so indexes 2, 1 and 0 must all match. Sub at index 2 has one
  // descendant, so index 1 must be Sub/b.txt.
  for (size_t index = 0; index < items.size(); ++index) {
    if (items[index].kind != FileKind::Directory) {
      continue;
    }
    // Adding the separator keeps a sibling such as Docs2 from counting as inside Docs.
    std::string const prefix = items[index].archivePath + separator;
    size_t count = 0;
    for (Item const& item : items) {
      count += item.archivePath.starts_with(prefix) ? 1 : 0;
    }
    for (size_t offset = 1; offset <= count; ++offset) {
      // In the after order, index minus offset wraps to a huge value when the block would start
      // before the list, and the next assertion reports it.
      size_t const at = order == Order::DirectoryBeforeContents ? index + offset : index - offset;
      ASSERT_LT(at, items.size());
      EXPECT_TRUE(items[at].archivePath.starts_with(prefix))
          << items[at].archivePath << " breaks the block of " << items[index].archivePath;
    }
  }
}

// A regular file source is named in the archive by the base alone, not by its own file name.
TEST(InputEnumeratorTest, RegularFileSourceIsOneItemNamedByTheBaseName) {
  Testing::ScratchFolder const scratch;
  scratch.MakeFile("report.txt");
  std::vector<Item> const items =
      EnumerateAll(P(scratch / "report.txt"), FileKind::RegularFile, P("Copy of report"), Order::DirectoryAfterContents);
  EXPECT_EQ(items, (std::vector<Item>{{"Copy of report", FileKind::RegularFile, scratch / "report.txt"}}));
}

TEST(InputEnumeratorTest, SourcesOfOtherKindsAreOneUnsupportedSourceKindError) {
  Testing::ScratchFolder const scratch;
  scratch.MakeFolder("folder");
  scratch.MakeLink("link", "folder");
  ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(FileSystem::GetFileKindQ(P(scratch / "link")), FileKind::SymbolicLink);
  ASSERT_EQ(FileSystem::GetFileKindQ(P(scratch / "fifo")), FileKind::Other);

  InputEnumeratorPtr enumerator = MakeInputEnumerator();
  for (auto const& [name, kind] : std::vector<std::pair<std::string, FileKind>>{
           {"link", FileKind::SymbolicLink}, {"fifo", FileKind::Other}, {"folder", FileKind::AliasFile}}) {
    SCOPED_TRACE(name);
    for (Order const order : {Order::DirectoryBeforeContents, Order::DirectoryAfterContents}) {
      enumerator->Begin(P(scratch / name), kind, P(name), order, P("/"));
      InputEnumerator::Issue const issue = enumerator->Next();
      ASSERT_TRUE(IsError(issue));
      EXPECT_FALSE(IsItem(issue));
      EXPECT_EQ(GetErrorCode(issue), ErrorCode::UnsupportedSourceKind);
      // The first issue is already the error, and its path is the source as given.
      EXPECT_EQ(GetErrorPath(issue).GetStdString(), scratch / name);
      EXPECT_EQ(GetKind(enumerator->Next()), InputEnumerator::Issue::End);
      EXPECT_EQ(GetKind(enumerator->Next()), InputEnumerator::Issue::End);
      enumerator->End();  // and the same enumerator is begun again
    }
  }
}

// A folder with nothing in it yields just its own item, named by the base, whatever the order.
TEST(InputEnumeratorTest, EmptyFolderIsItsOwnOnlyItemInEitherOrder) {
  Testing::ScratchFolder const scratch;
  scratch.MakeFolder("Empty");
  for (Order const order : {Order::DirectoryBeforeContents, Order::DirectoryAfterContents}) {
    EXPECT_EQ(EnumerateAll(P(scratch / "Empty"), FileKind::Directory, P("Base"), order),
              (std::vector<Item>{{"Base", FileKind::Directory, scratch / "Empty"}}));
  }
}

TEST(InputEnumeratorTest, FolderGivesEveryItemWithItsArchivePathInTheChosenOrder) {
  Testing::ScratchFolder const scratch;
  scratch.MakeFolder("Docs/Sub");
  scratch.MakeFile("Docs/a.txt");
  scratch.MakeFile("Docs/Sub/b.txt");
  Path const source = P(scratch / "Docs");

  std::vector<Item> const after = EnumerateAll(source, FileKind::Directory, P("Docs"), Order::DirectoryAfterContents);
  std::vector<Item> const before =
      EnumerateAll(source, FileKind::Directory, P("Docs"), Order::DirectoryBeforeContents);
  Item const docs{"Docs", FileKind::Directory, scratch / "Docs"};
  Item const a{"Docs/a.txt", FileKind::RegularFile, scratch / "Docs/a.txt"};
  Item const sub{"Docs/Sub", FileKind::Directory, scratch / "Docs/Sub"};
  Item const b{"Docs/Sub/b.txt", FileKind::RegularFile, scratch / "Docs/Sub/b.txt"};
  // The stream order of a.txt and Sub is the system's; each gives one answer.
  std::vector<std::vector<Item>> const afterChoices = {{a, b, sub, docs}, {b, sub, a, docs}};
  // In the before order each folder comes first; a.txt may sit before or after the Sub block but
  // never inside it.
  std::vector<std::vector<Item>> const beforeChoices = {{docs, a, sub, b}, {docs, sub, b, a}};
  EXPECT_NE(std::find(afterChoices.begin(), afterChoices.end(), after), afterChoices.end()) << ::testing::PrintToString(after);
  EXPECT_NE(std::find(beforeChoices.begin(), beforeChoices.end(), before), beforeChoices.end())
      << ::testing::PrintToString(before);
}

TEST(InputEnumeratorTest, LinksAndOtherItemsInsideAFolderAreItemsAndNeverFollowed) {
  Testing::SampleTree const tree;
  ASSERT_EQ(mkfifo((tree / "fifo").c_str(), 0600), 0);
  for (Order const order : {Order::DirectoryBeforeContents, Order::DirectoryAfterContents}) {
    // Another separator shows that every join uses the one given.
    std::vector<Item> const items = EnumerateAll(P(tree.Root()), FileKind::Directory, P("Tree"), order, ":");
    ExpectFoldersAroundTheirContents(items, order, ":");
    EXPECT_EQ(order == Order::DirectoryBeforeContents ? items.front() : items.back(),
              (Item{"Tree", FileKind::Directory, tree.Root()}));

    std::map<std::string, FileKind> kinds;
    for (Item const& item : items) {
      // emplace fails on a second item with the same archive path, so every path must appear
      // exactly once.
      EXPECT_TRUE(kinds.emplace(item.archivePath, item.kind).second) << item.archivePath;
      // Dropping five characters removes Tree and the one-character separator. Tree:folder:x
      // becomes folder:x and then folder/x, the path its source must have under the root.
      std::string relative = item.archivePath == "Tree" ? "" : item.archivePath.substr(5);
      std::replace(relative.begin(), relative.end(), ':', '/');
      EXPECT_EQ(item.sourcePath, relative.empty() ? tree.Root() : tree / relative);
    }
    // The root and the fifo made here are added by hand; every other expected kind is read from
    // disk without following links.
    std::map<std::string, FileKind> expected = {{"Tree", FileKind::Directory}, {"Tree:fifo", FileKind::Other}};
    for (std::string relative : Testing::SampleTree::AllRelativePaths()) {
      FileKind const kind = *FileSystem::GetFileKindQ(P(tree / relative));
      std::replace(relative.begin(), relative.end(), '/', ':');
      expected.emplace("Tree:" + relative, kind);
    }
    EXPECT_EQ(kinds, expected);
    // Both links stay links, the dangling one included, so neither was followed.
    EXPECT_EQ(kinds.at("Tree:folder-link"), FileKind::SymbolicLink);
    EXPECT_EQ(kinds.at("Tree:dangling"), FileKind::SymbolicLink);
  }
}

// A source folder that cannot be opened fails on the first Next in both orders and names the
// source.
TEST(InputEnumeratorTest, FolderThatCannotBeOpenedIsAnErrorBeforeAnyItem) {
  Testing::ScratchFolder const scratch;
  InputEnumeratorPtr enumerator = MakeInputEnumerator();
  for (Order const order : {Order::DirectoryBeforeContents, Order::DirectoryAfterContents}) {
    enumerator->Begin(P(scratch / "missing"), FileKind::Directory, P("missing"), order, P("/"));
    InputEnumerator::Issue const issue = enumerator->Next();
    ASSERT_TRUE(IsError(issue));
    EXPECT_EQ(GetErrorCode(issue), ErrorCode::DirectoryReadFailed);
    EXPECT_EQ(GetErrorPath(issue).GetStdString(), scratch / "missing");
    enumerator->End();
  }
}

TEST(InputEnumeratorTest, UnreadableSubfolderIsAnErrorAndTheWalkGoesOn) {
  QUORVANE_RUN_AS_NORMAL_USER();
  Testing::ScratchFolder const scratch;
  scratch.MakeFolder("Docs/Locked");
  scratch.MakeFile("Docs/Locked/secret.txt");
  scratch.MakeFile("Docs/a.txt");
  // Mode 0 blocks reading Locked's entries while Docs itself stays readable.
  ASSERT_EQ(chmod((scratch / "Docs/Locked").c_str(), 0), 0);

  InputEnumeratorPtr enumerator = MakeInputEnumerator();
  enumerator->Begin(P(scratch / "Docs"), FileKind::Directory, P("Docs"), Order::DirectoryAfterContents, P("/"));
  std::vector<std::string> items;
  std::vector<std::string> errors;
  // Unlike EnumerateAll, this loop keeps going past errors, to show that the walk continues after
  // one.
  for (int guard = 0; guard < 100; ++guard) {
    InputEnumerator::Issue const issue = enumerator->Next();
    if (IsError(issue)) {
      EXPECT_EQ(GetErrorCode(issue), ErrorCode::DirectoryReadFailed);
      errors.push_back(GetErrorPath(issue).GetStdString());
    } else if (IsItem(issue)) {
      items.push_back(GetArchivePath(issue).GetStdString());
    } else {
      break;
    }
  }
  enumerator->End();
  // Read access is given back once the walk is done.
  chmod((scratch / "Docs/Locked").c_str(), 0700);
  // Locked is reported as one error and is not listed as an item, and neither is anything under
  // it.
  EXPECT_EQ(errors, std::vector<std::string>{scratch / "Docs/Locked"});
  // Sorting removes the system's order of directory entries.
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<std::string>{"Docs", "Docs/a.txt"}));
}

TEST(InputEnumeratorTest, ForEachInputStopsAtTheFirstErrorOrWhenAsked) {
  Testing::SampleTree const tree;
  std::vector<std::string> seen;
  // A full walk calls back once per item, with the root included and last in the after order, and
  // reports neither an error nor a stop.
  ForEachInputResult result =
      ForEachInput(P(tree.Root()), FileKind::Directory, P("Tree"), Order::DirectoryAfterContents, P("/"),
                   [&](InputEnumerator::Issue const& issue, bool& stop) {
                     // Each call starts with stop cleared.
                     EXPECT_FALSE(stop);
                     seen.push_back(GetArchivePath(issue).GetStdString());
                   });
  EXPECT_FALSE(result.error);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(seen.size(), Testing::SampleTree::AllRelativePaths().size() + 1);
  EXPECT_EQ(seen.back(), "Tree");

  seen.clear();
  result = ForEachInput(P(tree.Root()), FileKind::Directory, P("Tree"), Order::DirectoryBeforeContents, P("/"),
                        [&](InputEnumerator::Issue const& issue, bool& stop) {
                          seen.push_back(GetArchivePath(issue).GetStdString());
                          // Setting stop on the second item ends the walk there, and the result
                          // records that it was stopped.
                          stop = seen.size() == 2;
                        });
  EXPECT_FALSE(result.error);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(seen.size(), 2u);

  int calls = 0;
  // A link source gives its error in the result without any call to the callback.
  result = ForEachInput(P(tree / "folder-link"), FileKind::SymbolicLink, P("link"), Order::DirectoryAfterContents,
                        P("/"), [&](InputEnumerator::Issue const&, bool&) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(result.stopped);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(GetErrorCode(*result.error), ErrorCode::UnsupportedSourceKind);
  EXPECT_EQ(GetErrorPath(*result.error).GetStdString(), tree / "folder-link");
}

TEST(InputEnumeratorDeathTest, ProgrammingErrorsStop) {
  Testing::ScratchFolder const scratch;
  Path const source = P(scratch.Get());
  auto beginWithBase = [&](std::string const& base) {
    // base is copied into the inner lambda because the outer call's parameter is gone by the time
    // the case runs; source outlives all cases.
    return [&, base] {
      MakeInputEnumerator()->Begin(source, FileKind::Directory, P(base), Order::DirectoryAfterContents, P("/"));
    };
  };
  InputEnumerator::Issue const item = MakeItem(source, FileKind::Directory, P("x"));
  // Each case must die with a check failure. The cases are a base that is not one plain name (with
  // a separator, ., .. or a trailing slash), calls out of order, an accessor for the wrong issue
  // kind, and an empty callback.
  std::vector<std::pair<std::string, std::function<void()>>> const cases = {
      {"base a/b", beginWithBase("a/b")},
      {"base a/", beginWithBase("a/")},
      {"base /", beginWithBase("/")},
      {"base .", beginWithBase(".")},
      {"base ..", beginWithBase("..")},
      {"Next before Begin", [] { MakeInputEnumerator()->Next(); }},
      {"End before Begin", [] { MakeInputEnumerator()->End(); }},
      {"Begin twice",
       [&] {
         InputEnumeratorPtr enumerator = MakeInputEnumerator();
         enumerator->Begin(source, FileKind::Directory, P("a"), Order::DirectoryAfterContents, P("/"));
         enumerator->Begin(source, FileKind::Directory, P("a"), Order::DirectoryAfterContents, P("/"));
       }},
      {"item accessor on end", [] { GetSourcePath(MakeEnd()); }},
      {"item accessor on error", [&] { GetArchivePath(MakeError(ErrorCode::DirectoryReadFailed, source)); }},
      {"error accessor on item", [&] { GetErrorCode(item); }},
      {"error path on end", [] { GetErrorPath(MakeEnd()); }},
      {"empty callback",
       [&] {
         ForEachInput(source, FileKind::Directory, P("a"), Order::DirectoryAfterContents, P("/"),
                      ForEachInputCallback());
       }},
  };
  for (auto const& [name, run] : cases) {
    SCOPED_TRACE(name);
    EXPECT_DEATH(run(), "Check failed");
  }
}

}  // namespace
}  // namespace Main::GenericArchiving
