/*
 * Checks file-attribute queries and setters against a sample tree. Covered are kinds and existence
 * read without following links, permission records and their merge into a mode, modification and
 * creation dates in whole seconds, the immutable flag, and forced removal of trees. The queries
 * tried on a missing item return an empty optional, and the setters tried on one return false.
 */
#include <gtest/gtest.h>

#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScratchFolder.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace Main::FileSystem {
namespace {

Path P(std::string const& text) { return MakePath(std::string(text)); }

// Returns the whole lstat mode with type bits, so a regular file with permissions 0640 reads
// 0100640.
uint32_t ModeOf(std::string const& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

TEST(FileAttributesTest, KindsAndExistenceNeverFollowLinks) {
  Testing::SampleTree const tree;
  ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
  struct Case {
    char const* item;
    std::optional<FileKind> kind;
  };
  // Each case gives the kind lstat reports, where nullopt means missing; that also makes Exists
  // false and IsAliasFileQ empty.
  Case const cases[] = {
      {"file.txt", FileKind::RegularFile}, {"folder", FileKind::Directory},
      {"folder-link", FileKind::SymbolicLink}, {"dangling", FileKind::SymbolicLink},
      {"pipe", FileKind::Other}, {"missing", std::nullopt},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.item);
    Path const path = P(tree / c.item);
    EXPECT_EQ(GetFileKindQ(path), c.kind);
    EXPECT_EQ(Exists(path), c.kind.has_value());
    EXPECT_EQ(Exists(path, FileKind::Directory), c.kind == FileKind::Directory);
    // No item here is an alias file, so an existing item answers false and a missing one gives no
    // answer.
    EXPECT_EQ(IsAliasFileQ(path), c.kind ? std::optional<bool>(false) : std::nullopt);
  }
  // file.txt in the sample tree holds five bytes.
  EXPECT_EQ(GetFileSizeQ(P(tree / "file.txt")), 5);
  EXPECT_FALSE(GetFileSizeQ(P(tree / "missing")));
  // stat follows, lstat does not.
  EXPECT_EQ(GetFileKindQ(P(tree / "folder-link"), *StatQ(P(tree / "folder-link"))), FileKind::Directory);
}

TEST(FileAttributesTest, PermissionRecords) {
  // 0754 splits into owner rwx, group r-x and others r--, stored as nine flags in that order.
  UnixPermissions const p = MakeUnixPermissions(0754u);
  EXPECT_EQ(p, (UnixPermissions{true, true, true, true, false, true, true, false, false}));
  // A regular-file base of 0100000 with the nine bits added gives 0100000 | 0754 = 0100754.
  EXPECT_EQ(ApplyUnixPermissions(p, 0100000u), 0100754u);
  // Other bits of the base (set-id, sticky, type) stay; the result has 16 bits.
  EXPECT_EQ(ApplyUnixPermissions(MakeUnixPermissions(0u), 0x7FFFFFFFu), 0xFFFFu & ~0777u);
  EXPECT_EQ(ApplyUnixPermissions(MakeUnixPermissions(0777u), 04000u), 04777u);
}

TEST(FileAttributesTest, SetPermissionsOnTheItemNeverThroughALink) {
  Testing::SampleTree const tree;
  Path const file = P(tree / "file.txt");
  // 0640 on a regular file reads back as 0100640 through lstat, and as the same record through
  // GetUnixPermissionsQ.
  ASSERT_TRUE(SetUnixPermissions(file, MakeUnixPermissions(0640u)));
  EXPECT_EQ(ModeOf(file.GetStdString()), 0100640u);
  EXPECT_EQ(GetUnixPermissionsQ(file), MakeUnixPermissions(0640u));
  ASSERT_EQ(::symlink("file.txt", (tree / "file-link").c_str()), 0);
  // Setting through a symbolic link fails, and the target keeps 0640.
  EXPECT_FALSE(SetUnixPermissions(P(tree / "file-link"), MakeUnixPermissions(0777u)));
  EXPECT_EQ(ModeOf(file.GetStdString()), 0100640u);
  EXPECT_FALSE(SetUnixPermissions(P(tree / "missing"), MakeUnixPermissions(0777u)));
  EXPECT_FALSE(GetUnixPermissionsQ(P(tree / "dangling")));
}

TEST(FileAttributesTest, DatesInWholeSecondsAndOnTheItemItself) {
  Testing::SampleTree const tree;
  Path const file = P(tree / "file.txt");
  // 2024-02-29 12:00:00.9 UTC reads back without the fraction.
  struct timespec const times[2] = {{0, UTIME_OMIT}, {1709208000, 900000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.GetCString(), times, 0), 0);
  EXPECT_EQ(GetModificationDateQ(file), (DateTime{2024, 2, 29, 12, 0, 0}));

  // Month 13 is January of the next year.
  ASSERT_TRUE(SetModificationDate(file, DateTime{2023, 13, 1, 0, 0, 0}));
  EXPECT_EQ(GetModificationDateQ(file), (DateTime{2024, 1, 1, 0, 0, 0}));
  // The last second before the Unix epoch is stored as -1 seconds, so earlier dates become
  // negative.
  ASSERT_TRUE(SetModificationDate(file, DateTime{1969, 12, 31, 23, 59, 59}));
  EXPECT_EQ(LstatQ(file)->modificationSeconds, -1);

  // A link gets its own date; its target keeps its date.
  ASSERT_TRUE(SetModificationDate(P(tree / "folder-link"), DateTime{2001, 5, 6, 7, 8, 9}));
  EXPECT_EQ(GetModificationDateQ(P(tree / "folder-link")), (DateTime{2001, 5, 6, 7, 8, 9}));
  // The folder's date differs from the link's, showing that the link itself was changed and not
  // its target.
  EXPECT_NE(GetModificationDateQ(P(tree / "folder")), (DateTime{2001, 5, 6, 7, 8, 9}));
  EXPECT_FALSE(SetModificationDate(P(tree / "missing"), DateTime{2001, 5, 6, 7, 8, 9}));

  // Birth dates cannot be set here: setting succeeds on an existing item and
  // leaves the date as the file system recorded it.
  std::optional<DateTime> const born = GetCreationDateQ(file);
  EXPECT_TRUE(SetCreationDate(file, DateTime{2000, 1, 1, 0, 0, 0}));
  EXPECT_EQ(GetCreationDateQ(file), born);
  EXPECT_FALSE(SetCreationDate(P(tree / "missing"), DateTime{2000, 1, 1, 0, 0, 0}));
  EXPECT_FALSE(GetCreationDateQ(P(tree / "missing")));
}

TEST(FileAttributesTest, LockedFlagIsNeverSetHere) {
  Testing::SampleTree const tree;
  Path const file = P(tree / "file.txt");
  // Setting the flag reports success on an existing file, yet the flag reads back false both from
  // the path and from an lstat record.
  EXPECT_TRUE(SetUserImmutableFlag(file, true));
  EXPECT_EQ(HasUserImmutableFlagQ(file), false);
  EXPECT_FALSE(HasUserImmutableFlag(*LstatQ(file)));
  EXPECT_FALSE(SetUserImmutableFlag(P(tree / "missing"), true));
  EXPECT_FALSE(HasUserImmutableFlagQ(P(tree / "missing")));
}

TEST(FileAttributesTest, RemoveItemForciblyRemovesTreesAndLinksNotTargets) {
  Testing::SampleTree const tree;
  // A missing item counts as removed.
  EXPECT_TRUE(RemoveItemForcibly(P(tree / "missing")));
  // Removing the link leaves the folder it names, with its contents.
  EXPECT_TRUE(RemoveItemForcibly(P(tree / "folder-link")));
  EXPECT_TRUE(Exists(P(tree / "folder/nested/deep.txt")));
  EXPECT_TRUE(RemoveItemForcibly(P(tree / "dangling")));
  // A folder holding a link to a folder outside it: the outside stays.
  ASSERT_EQ(::symlink((tree / "folder").c_str(), (tree / "folder/empty/out").c_str()), 0);
  EXPECT_TRUE(RemoveItemForcibly(P(tree / "folder/empty")));
  EXPECT_TRUE(Exists(P(tree / "folder/nested/deep.txt")));
  // A whole tree, with links and nested folders, is removed in one call.
  EXPECT_TRUE(RemoveItemForcibly(P(tree.Root())));
  EXPECT_FALSE(Exists(P(tree.Root())));
}

}  // namespace
}  // namespace Main::FileSystem
