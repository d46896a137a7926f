/*
 * Tests whole-file reading and writing, creation of folders, links and empty files, copying,
 * moving, removal, and moving to the Trash. WriteFile must replace the destination as a whole. It
 * keeps the old permissions, replaces a link at the path instead of writing through it, and on
 * failure leaves the old contents and no temporary file. The Trash tests make a batch request,
 * pump the event loop until the completion callback has run, and inspect the Trash under
 * XDG_DATA_HOME. The helpers read modes and listings straight from the system, independent of the
 * code under test.
 */
#include <gtest/gtest.h>

#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "Support/EventLoop.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScratchFolder.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace Main::FileSystem {
namespace {

using Bytes = std::vector<uint8_t>;

Path P(std::string const& text) { return MakePath(std::string(text)); }

// Copies a string's bytes for comparison with ReadFileQ's result.
Bytes B(std::string const& text) { return Bytes(text.begin(), text.end()); }

// Keeps the permission, set-id and sticky bits (07777) and drops the file type.
uint32_t PermissionsOf(std::string const& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Lists a folder's entries except . and .., in readdir order. A folder that cannot be opened gives
// an empty list.
std::vector<std::string> Names(std::string const& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent const* entry = ::readdir(dir)) {
      std::string const name = entry->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    ::closedir(dir);
  }
  return names;
}

TEST(FileOperationsTest, ReadsWholeFilesAndText) {
  Testing::ScratchFolder const scratch;
  struct Case {
    char const* what;
    std::string bytes;
    std::optional<std::string> text;
  };
  // Bytes after a leading three-byte mark become the text, and a file holding only the mark reads
  // as empty text. The other mark and the bad UTF-8 case fail as text, while ReadFileQ still
  // returns every byte.
  Case const cases[] = {
      {"mark and text", "\xEF\xBB\xBF" "abc", "abc"},
      {"mark only", "\xEF\xBB\xBF", ""},
      {"empty", "", ""},
      {"short", "ab", "ab"},
      {"UTF-16 mark", "\xFF\xFE", std::nullopt},
      {"mark and bad UTF-8", "\xEF\xBB\xBF\xC3", std::nullopt},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case rewrites the same file, so each WriteFile replaces the previous case's contents.
    Path const path = P(scratch / "text");
    ASSERT_TRUE(WriteFile(path, c.bytes));
    EXPECT_EQ(ReadFileQ(path), B(c.bytes));
    EXPECT_EQ(ReadTextFileToStdStringQ(path), c.text);
    std::optional<Main::String> const text = ReadTextFileQ(path);
    ASSERT_EQ(text.has_value(), c.text.has_value());
    if (text) {
      EXPECT_EQ(text->GetStdString(), *c.text);
    }
  }
  EXPECT_FALSE(ReadFileQ(P(scratch / "missing")));
  EXPECT_FALSE(ReadTextFileQ(P(scratch / "missing")));
  // A folder cannot be read by either reader.
  EXPECT_FALSE(ReadFileQ(P(scratch.Get())));  // a folder is no file
  EXPECT_FALSE(ReadTextFileQ(P(scratch.Get())));
}

TEST(FileOperationsTest, WriteFileReplacesAtomicallyWithTheRightMode) {
  Testing::ScratchFolder const scratch;
  Path const path = P(scratch / "Settings.json");
  // A null buffer with zero length writes an empty file.
  ASSERT_TRUE(WriteFile(path, nullptr, 0));
  EXPECT_EQ(ReadFileQ(path), Bytes());
  ASSERT_TRUE(WriteFile(path, Main::String("first")));
  ASSERT_EQ(::chmod(path.GetCString(), 0640), 0);
  // The new contents replace the old file, yet the 0640 set with chmod on the old file carries
  // over.
  ASSERT_TRUE(WriteFile(path, std::string("second")));
  EXPECT_EQ(ReadFileQ(path), B("second"));
  EXPECT_EQ(PermissionsOf(path.GetStdString()), 0640u);  // kept from the old file

  Path const key = P(scratch / "key");
  // The third argument gives the written file's mode, here 0600.
  ASSERT_TRUE(WriteFile(key, B("secret"), 0600u));
  EXPECT_EQ(PermissionsOf(key.GetStdString()), 0600u);

  // A link at the path is replaced, its target left alone.
  ASSERT_TRUE(WriteFile(P(scratch / "target"), std::string("target")));
  ASSERT_EQ(::symlink("target", (scratch / "link").c_str()), 0);
  ASSERT_TRUE(WriteFile(P(scratch / "link"), std::string("new")));
  EXPECT_EQ(GetFileKindQ(P(scratch / "link")), FileKind::RegularFile);
  EXPECT_EQ(ReadFileQ(P(scratch / "target")), B("target"));

  // A missing parent folder makes the write fail. The count below is Settings.json, key, target
  // and link.
  EXPECT_FALSE(WriteFile(P(scratch / "missing-folder/file"), std::string("x")));
  EXPECT_EQ(Names(scratch.Get()).size(), 4u);  // no temporary file left anywhere
}

TEST(FileOperationsTest, FailedWriteLeavesTheOldFile) {
  Testing::ScratchFolder const scratch;
  Path const path = P(scratch / "Places.json");
  ASSERT_TRUE(WriteFile(path, std::string("old contents")));
  // Files may not grow past 16 bytes for a moment: the write fails half-way.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ turns a write past the size limit into a failed write call instead of ending
  // the process.
  auto const previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  tight.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  bool const written = WriteFile(path, std::string(1000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFileQ(path), B("old contents"));
  // Only the original file remains, so the half-written temporary was removed.
  EXPECT_EQ(Names(scratch.Get()), std::vector<std::string>{"Places.json"});
}

TEST(FileOperationsTest, CreatesFoldersLinksAndEmptyFiles) {
  Testing::SampleTree const tree;
  // Creating an existing folder fails whether or not parents are to be made. Without parents, a
  // missing parent fails; with them, a/b/c is made along with a and a/b.
  EXPECT_FALSE(CreateDirectory(P(tree / "folder"), true));
  EXPECT_FALSE(CreateDirectory(P(tree / "folder"), false));
  EXPECT_FALSE(CreateDirectory(P(tree / "a/b"), false));
  EXPECT_TRUE(CreateDirectory(P(tree / "a/b/c"), true));
  EXPECT_TRUE(Exists(P(tree / "a/b/c"), FileKind::Directory));

  // The link's target is stored as given and need not exist.
  EXPECT_TRUE(CreateSymbolicLink(P(tree / "new-link"), P("../nowhere")));
  EXPECT_EQ(GetFileKindQ(P(tree / "new-link")), FileKind::SymbolicLink);
  // An item already at the link path is not replaced.
  EXPECT_FALSE(CreateSymbolicLink(P(tree / "file.txt"), P("elsewhere")));
  EXPECT_EQ(GetFileKindQ(P(tree / "file.txt")), FileKind::RegularFile);
  EXPECT_FALSE(CreateAliasFile(P(tree / "alias"), P(tree / "file.txt")));

  // An existing regular file is cut to zero bytes.
  EXPECT_TRUE(CreateEmptyFile(P(tree / "file.txt")));
  EXPECT_EQ(GetFileSizeQ(P(tree / "file.txt")), 0);
  EXPECT_FALSE(CreateEmptyFile(P(tree / "dangling")));  // never through a link
  EXPECT_EQ(GetFileKindQ(P(tree / "missing-target")), std::nullopt);
}

TEST(FileOperationsTest, CopiesMovesAndRemovesTrees) {
  Testing::SampleTree const tree;
  Path const copy = P(tree.Scratch() / "copy");
  // A folder is copied with its nested contents.
  ASSERT_TRUE(CopyItem(P(tree / "folder"), copy));
  EXPECT_EQ(ReadFileQ(P(copy.GetStdString() + "/nested/deep.txt")), B("deep"));
  EXPECT_FALSE(CopyItem(P(tree / "file.txt"), copy));  // destination exists
  // A link is copied as a link, not as the folder it names.
  ASSERT_TRUE(CopyItem(P(tree / "folder-link"), P(tree.Scratch() / "link-copy")));
  EXPECT_EQ(GetFileKindQ(P(tree.Scratch() / "link-copy")), FileKind::SymbolicLink);

  EXPECT_FALSE(MoveItem(P(tree / "file.txt"), P(tree / "attributes.txt")));  // never replaces
  EXPECT_TRUE(MoveItem(P(tree / "file.txt"), P(tree / "moved.txt")));
  EXPECT_EQ(ReadFileQ(P(tree / "moved.txt")), B("hello"));
  // The source is gone after a move, so moving it again fails.
  EXPECT_FALSE(MoveItem(P(tree / "file.txt"), P(tree / "again.txt")));

  EXPECT_TRUE(RemoveItem(copy));
  EXPECT_FALSE(Exists(copy));
  // Removing a missing item fails, unlike RemoveItemForcibly.
  EXPECT_FALSE(RemoveItem(copy));
  // Removing a link leaves its target's contents in place.
  EXPECT_TRUE(RemoveItem(P(tree / "folder-link")));
  EXPECT_TRUE(Exists(P(tree / "folder/nested/deep.txt")));
}

TEST(FileOperationsTest, MovesItemsToTheTrash) {
  Testing::ScratchFolder const scratch;
  scratch.MakeFile("one");
  scratch.MakeFile("two");
  scratch.MakeFolder("three/inside");
  // Trashed items are looked for in Trash/files under XDG_DATA_HOME.
  std::string const trashFiles = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files";

  ASSERT_TRUE(MoveItemToTrash(P(scratch / "one")));
  EXPECT_FALSE(Exists(P(scratch / "one")));
  // A missing item cannot be trashed.
  EXPECT_FALSE(MoveItemToTrash(P(scratch / "one")));

  // The outer optional records whether the callback ran. The inner one holds the failure and is
  // empty on success.
  std::optional<std::optional<TrashFailure>> moved;
  auto const record = [&](std::optional<TrashFailure> const& failure) { moved = failure; };
  // The return value only says the request was accepted. The outcome arrives later through the
  // callback, so events are pumped until it has run.
  ASSERT_TRUE(MoveItemsToTrash({P(scratch / "two"), P(scratch / "three")}, record));
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return moved.has_value(); }));
  EXPECT_FALSE(moved->has_value());
  EXPECT_TRUE(Names(scratch.Get()).empty());
  std::vector<std::string> trashed = Names(trashFiles);
  std::sort(trashed.begin(), trashed.end());
  // Sorted because readdir order is unspecified.
  EXPECT_EQ(trashed, (std::vector<std::string>{"one", "three", "two"}));

  // One item that is gone makes the whole request report failure: the item's
  // own, with no Trash folder named.
  scratch.MakeFile("four");
  moved.reset();
  ASSERT_TRUE(MoveItemsToTrash({P(scratch / "gone"), P(scratch / "four")}, record));
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return moved.has_value(); }));
  ASSERT_TRUE(moved->has_value());
  EXPECT_EQ((*moved)->error, ENOENT);
  EXPECT_FALSE((*moved)->trashFolder.has_value());
  // four is still moved, even though the request reports the missing item's error.
  EXPECT_FALSE(Exists(P(scratch / "four")));
}

TEST(FileOperationsTest, TrashRequestWithoutACurrentFolderIsRefusedAtOnce) {
  Testing::ScratchFolder const scratch;
  scratch.MakeFolder("gone");
  scratch.MakeFile("kept");
  // The current folder is kept open so the test can return to it after removing the folder it
  // moves into.
  int const saved = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::chdir((scratch / "gone").c_str()), 0);
  ASSERT_EQ(::rmdir((scratch / "gone").c_str()), 0);
  bool called = false;
  // With the current folder removed, the request holding a relative path is refused at once. It
  // returns false, never calls back, and leaves kept in place.
  bool const requested = MoveItemsToTrash({P(scratch / "kept"), P("relative")},
                                          [&](std::optional<TrashFailure> const&) { called = true; });
  ASSERT_EQ(::fchdir(saved), 0);
  ::close(saved);
  EXPECT_FALSE(requested);
  // Pumping until settled shows that the callback was not merely delayed.
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_FALSE(called);
  EXPECT_TRUE(Exists(P(scratch / "kept")));
}

TEST(FileOperationsDeathTest, MoveItemsToTrashRules) {
  // An empty item list and a null callback each stop the process with a check failure.
  EXPECT_DEATH(MoveItemsToTrash({}, [](std::optional<TrashFailure> const&) {}), "Check failed");
  EXPECT_DEATH(MoveItemsToTrash({P("/tmp/x")}, nullptr), "Check failed");
}

}  // namespace
}  // namespace Main::FileSystem
