#include <gtest/gtest.h>

#include "Platform/ExtendedAttributes.hpp"
#include "Platform/FileOperations.hpp"
#include "Platform/FileStatus.hpp"
#include "Platform/Trash.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScratchFolder.hpp"

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace Main::Platform {
namespace {

TEST(ExtendedAttributesTest, OnlyUserAttributesWithoutTheirPrefix) {
  Testing::SampleTree const tree;
  if (!tree.HasAttributes()) {
    GTEST_SKIP() << "the temporary file system takes no user attributes";
  }
  std::string const file = tree / "attributes.txt";
  ::setxattr(file.c_str(), "trusted.quorvane", "t", 1, 0);  // root only; never listed
  uint8_t const bytes[] = {0, 1, 2};
  ASSERT_TRUE(WriteExtendedAttribute(file, "binary", bytes, sizeof bytes));
  ASSERT_TRUE(WriteExtendedAttribute(file, "empty", nullptr, 0));
  EXPECT_FALSE(WriteExtendedAttribute(file, "", bytes, 1));
  EXPECT_FALSE(WriteExtendedAttribute(file, std::string("a\0b", 3), bytes, 1));

  std::optional<std::vector<ExtendedAttribute>> const read = ReadExtendedAttributesQ(file);
  ASSERT_TRUE(read);
  std::map<std::string, std::vector<uint8_t>> found;
  for (ExtendedAttribute const& attribute : *read) {
    found[attribute.name] = attribute.value;
  }
  EXPECT_EQ(found, (std::map<std::string, std::vector<uint8_t>>{
                       {Testing::SampleTree::kAttributeName, {'v', 'a', 'l', 'u', 'e'}},
                       {"binary", {0, 1, 2}},
                       {"empty", {}}}));

  // A link is read itself, not its target.
  ASSERT_EQ(::symlink("attributes.txt", (tree / "link").c_str()), 0);
  std::optional<std::vector<ExtendedAttribute>> const ofLink = ReadExtendedAttributesQ(tree / "link");
  ASSERT_TRUE(ofLink);
  EXPECT_TRUE(ofLink->empty());
  EXPECT_FALSE(ReadExtendedAttributesQ(tree / "missing"));
}

TEST(FileStatusTest, StatusDatesAndNoOps) {
  Testing::SampleTree const tree;
  std::optional<FileStatus> const link = GetFileStatusQ(tree / "folder-link", false);
  std::optional<FileStatus> const target = GetFileStatusQ(tree / "folder-link", true);
  ASSERT_TRUE(link && target);
  EXPECT_TRUE(S_ISLNK(link->mode));
  EXPECT_TRUE(S_ISDIR(target->mode));
  EXPECT_EQ(GetFileStatusQ(tree / "file.txt", false)->size, 5);
  EXPECT_EQ(target->userFlags, 0u);

  ASSERT_TRUE(SetModificationTime(tree / "dangling", 1000));
  EXPECT_EQ(GetFileStatusQ(tree / "dangling", false)->modificationSeconds, 1000);
  EXPECT_TRUE(SetBirthTime(tree / "dangling", 5));
  EXPECT_FALSE(SetBirthTime(tree / "missing", 5));
  EXPECT_TRUE(SetUserImmutableFlag(tree / "file.txt", true));
  EXPECT_FALSE(SetUserImmutableFlag(tree / "dangling", true));  // its target is missing
}

TEST(FileOperationsPlatformTest, AtomicWriteModeIgnoresTheUmask) {
  Testing::ScratchFolder const scratch;
  mode_t const previous = ::umask(077);
  uint8_t const bytes[] = {'k'};
  bool const written = WriteFileAtomically(scratch / "shared", bytes, 1, 0644u);
  ::umask(previous);
  ASSERT_TRUE(written);
  struct stat st {};
  ASSERT_EQ(::stat((scratch / "shared").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(TrashTest, RefusesRelativeAndUnrepresentablePaths) {
  Testing::ScratchFolder const scratch;
  scratch.MakeFile("kept");
  EXPECT_FALSE(MoveToTrash("kept"));
  EXPECT_FALSE(MoveToTrash(""));
  // Bytes that are not UTF-8 would reach another name through the system text.
  std::string const odd = scratch / "odd\xff";
  ASSERT_EQ(::close(::open(odd.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  EXPECT_FALSE(MoveToTrash(odd));
  struct stat st {};
  EXPECT_EQ(::lstat(odd.c_str(), &st), 0);
}

}  // namespace
}  // namespace Main::Platform
