#include <gtest/gtest.h>

#include "Platform/ExtendedAttributes.hpp"
#include "Platform/FileOperations.hpp"
#include "Platform/FileStatus.hpp"
#include "Platform/Trash.hpp"
#include "Support/KeptEnvironment.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScopedDriveImage.hpp"
#include "Support/ScopedTmpfs.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TreeSnapshot.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>

// Renames as network and FUSE file systems answer them. This definition takes
// the place of the C library's in the test program: while a test sets
// refuseNoReplace, a rename that asks not to replace is refused (EINVAL) once
// refuseNoReplace has run with its destination (another program at work in
// the meantime). Every other rename is the system's own.
namespace {
std::function<void(int folder, char const* name)> refuseNoReplace;
}  // namespace

extern "C" int renameat2(int oldFolder, char const* oldName, int newFolder, char const* newName,
                         unsigned int flags) noexcept {
  if (refuseNoReplace && (flags & RENAME_NOREPLACE) != 0) {
    refuseNoReplace(newFolder, newName);
    errno = EINVAL;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat2, oldFolder, oldName, newFolder, newName, flags));
}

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

// A Trash move with the user's data home (and so the home Trash) in a folder
// of the test's own, and the process's current folder in another: where a
// Trash that cannot be had would put things if the current folder stood in
// for it.
class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.MakeFolder("data");
    scratch_.MakeFolder("work");
    environment_.Set("XDG_DATA_HOME", scratch_ / "data");
    saved_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(saved_, 0);
    ASSERT_EQ(::chdir((scratch_ / "work").c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(::fchdir(saved_), 0);
    ::close(saved_);
    environment_.Restore();
  }

  Testing::ScratchFolder const scratch_;
  TestSupport::KeptEnvironment environment_;
  int saved_ = -1;
};

std::string ReadText(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(std::string const& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

TEST_F(TrashTest, RefusesRelativePathsAndItemsThatAreNotThere) {
  scratch_.MakeFile("work/kept");
  for (std::string const& path : {std::string("kept"), std::string(), scratch_ / "work/gone", scratch_ / "work/.."}) {
    SCOPED_TRACE(path);
    std::optional<TrashFailure> const failure = MoveToTrashQ(path);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->error, 0);
    EXPECT_TRUE(failure->trashFolder.empty());
  }
  EXPECT_TRUE(Exists(scratch_ / "work/kept"));
}

// The home Trash takes an item of its file system: the item's bytes go to
// "files" under a name of their own (a number before the extension when the
// name is taken), and "info" tells where it came from, escaped, and when.
TEST_F(TrashTest, TheHomeTrashTakesAnItemWithItsInformation) {
  std::string const odd = "Photos 100%\xff-20261214-0941.zip";
  std::string const trash = scratch_ / "data/Trash";
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    scratch_.MakeFile("work/" + odd);
    EXPECT_EQ(MoveToTrashQ(scratch_ / ("work/" + odd)), std::nullopt);
    EXPECT_FALSE(Exists(scratch_ / ("work/" + odd)));
  }
  std::string const second = "Photos 100%\xff-20261214-0941.2.zip";
  for (std::string const& name : {odd, second}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Exists(trash + "/files/" + name));
    std::string const info = ReadText(trash + "/info/" + name + ".trashinfo");
    std::smatch match;
    EXPECT_TRUE(std::regex_match(info, match,
                                 std::regex("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
        << info;
    EXPECT_EQ(match[1].str(), scratch_.Get() + "/work/Photos%20100%25%FF-20261214-0941.zip");
  }
  struct stat status {};
  ASSERT_EQ(::stat(trash.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// An item that no Trash can take stays where it was, the failure says why and
// which Trash, and nothing is made anywhere else: not in the current folder,
// not beside the item.
TEST_F(TrashTest, AnItemNoTrashCanTakeStaysWhereItWasAndNothingIsMadeOutsideATrash) {
  struct Case {
    char const* name;
    std::function<void(Testing::ScratchFolder const&)> spoil;
    int error;
  };
  std::unique_ptr<Testing::ReadOnlyFolder> readOnly;
  Case const cases[] = {
      {"the home Trash is a file", [](Testing::ScratchFolder const& scratch) { scratch.MakeFile("data/Trash"); },
       ENOTDIR},
      {"the home Trash's info folder is a file",
       [](Testing::ScratchFolder const& scratch) {
         scratch.MakeFolder("data/Trash");
         scratch.MakeFolder("data/Trash/files");
         scratch.MakeFile("data/Trash/info");
       },
       ENOTDIR},
      {"the data home is read-only",
       [&readOnly](Testing::ScratchFolder const& scratch) {
         readOnly = std::make_unique<Testing::ReadOnlyFolder>(scratch / "data");
       },
       EROFS},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    readOnly.reset();
    Testing::RemoveTree(scratch_ / "data");
    scratch_.MakeFolder("data");
    c.spoil(scratch_);
    if (readOnly && !readOnly->IsReadOnly()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << readOnly->GetFailure() << "\n";
      continue;
    }
    scratch_.MakeFile("work/Photos-20261214-0941.zip");
    Testing::TreeSnapshot const before = Testing::TakeSnapshot(scratch_.Get());

    std::optional<TrashFailure> const failure = MoveToTrashQ(scratch_ / "work/Photos-20261214-0941.zip");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->error, c.error) << std::strerror(failure->error);
    EXPECT_EQ(failure->trashFolder, scratch_ / "data/Trash");
    EXPECT_EQ(Testing::TakeSnapshot(scratch_.Get()), before);
  }
  readOnly.reset();
}

// An item on another file system goes to the Trash at that file system's top:
// the shared sticky ".Trash" when an administrator made one, else the user's
// own ".Trash-UID", made private to the user. A top folder where neither can
// be had keeps the item where it was.
TEST_F(TrashTest, AnItemOnAnotherFileSystemGoesToTheTrashAtItsTop) {
  std::string const uid = std::to_string(::getuid());
  struct Case {
    char const* name;
    std::function<void(std::string const& top)> prepare;
    char const* trash;  // none: the item stays
  };
  Case const cases[] = {
      {"no Trash yet", [](std::string const&) {}, ".Trash-UID"},
      {"a shared sticky Trash",
       [](std::string const& top) {
         ASSERT_EQ(::mkdir((top + "/.Trash").c_str(), 0777), 0);
         ASSERT_EQ(::chmod((top + "/.Trash").c_str(), 01777), 0);
       },
       ".Trash/UID"},
      {"a shared Trash that is not sticky is passed over",
       [](std::string const& top) { ASSERT_EQ(::mkdir((top + "/.Trash").c_str(), 0777), 0); }, ".Trash-UID"},
      {"a link where the user's Trash belongs",
       [](std::string const& top) { ASSERT_EQ(::symlink("/tmp", (top + "/.Trash-" + std::to_string(::getuid())).c_str()), 0); },
       nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::ScopedTmpfs const disk(scratch_ / "disk", "size=1m,mode=0755");
    if (!disk.IsMounted()) {
      GTEST_SKIP() << disk.GetFailure();
    }
    ASSERT_NO_FATAL_FAILURE(c.prepare(disk.Get()));
    ASSERT_EQ(::mkdir((disk / "Backups").c_str(), 0755), 0);
    std::string const item = disk / "Backups/Photos-20261214-0941.zip";
    ASSERT_EQ(::close(::open(item.c_str(), O_CREAT | O_WRONLY, 0600)), 0);

    std::optional<TrashFailure> const failure = MoveToTrashQ(item);
    if (c.trash == nullptr) {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->trashFolder, disk / (".Trash-" + uid));
      EXPECT_TRUE(Exists(item));
    } else {
      EXPECT_EQ(failure, std::nullopt);
      std::string trash = disk / c.trash;
      trash.replace(trash.find("UID"), 3, uid);
      EXPECT_TRUE(Exists(trash + "/files/Photos-20261214-0941.zip"));
      EXPECT_TRUE(Exists(trash + "/info/Photos-20261214-0941.zip.trashinfo"));
      struct stat status {};
      ASSERT_EQ(::stat(trash.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, 0700u);
      EXPECT_FALSE(Exists(item));
    }
    EXPECT_FALSE(Exists(scratch_ / "data/Trash"));
  }
}

std::string PathInInformation(std::string const& informationFile) {
  std::smatch match;
  std::string const text = ReadText(informationFile);
  return std::regex_search(text, match, std::regex("\nPath=(.*)\n")) ? match[1].str() : "(none in: " + text + ")";
}

// The Trash on an external drive as Debian mounts NTFS and exFAT drives, by
// ntfs-3g and exfat-fuse, which (like the other FUSE file systems and network
// ones) cannot rename without replacing.
class TrashOnADriveTest : public TrashTest, public ::testing::WithParamInterface<Testing::DriveFormat> {};

INSTANTIATE_TEST_SUITE_P(Formats, TrashOnADriveTest,
                         ::testing::Values(Testing::DriveFormat::Ntfs, Testing::DriveFormat::Exfat),
                         [](::testing::TestParamInfo<Testing::DriveFormat> const& info) {
                           return std::string(Testing::DriveFormatName(info.param));
                         });

// An item on the drive goes to a Trash there with its information: the
// drive's own Trash, or the home Trash when the data home is on the drive too.
// A file of the same name in that Trash, trashed earlier by another Trash
// client, is kept: the item takes the next number, the next item of that name
// the one after.
TEST_P(TrashOnADriveTest, AnItemGoesToATrashOnTheDrive) {
  Testing::ScopedDriveImage const drive(GetParam(), scratch_ / "drive.img", scratch_ / "drive");
  QUORVANE_REQUIRE_MOUNT(drive);
  struct Case {
    char const* name;
    char const* dataHome;  // on the drive; none: the test's data home elsewhere
    char const* folder;    // of the item, on the drive
    std::string trash;     // on the drive
  };
  Case const cases[] = {
      {"the drive's own Trash", nullptr, "Backups", ".Trash-" + std::to_string(::getuid())},
      {"a home on the drive", "home/.local/share", "home/Backups", "home/.local/share/Trash"},
  };
  std::string const name = "Photos-20261214-0941.zip";
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TestSupport::KeptEnvironment dataHome;
    if (c.dataHome != nullptr) {
      dataHome.Set("XDG_DATA_HOME", drive / c.dataHome);
    }
    std::string const trash = drive / c.trash;
    std::filesystem::create_directories(trash + "/files");
    std::filesystem::create_directories(trash + "/info");
    std::ofstream(trash + "/files/" + name) << "theirs";
    std::ofstream(trash + "/info/" + name + ".trashinfo") << "[Trash Info]\nPath=/elsewhere/" << name
                                                          << "\nDeletionDate=2026-12-01T10:00:00\n";
    std::filesystem::create_directories(drive / c.folder);
    std::string const item = drive / c.folder + "/" + name;
    for (char const* round : {"first", "second"}) {
      std::ofstream(item) << round;
      std::optional<TrashFailure> const failure = MoveToTrashQ(item);
      EXPECT_EQ(failure, std::nullopt) << std::strerror(failure ? failure->error : 0);
      EXPECT_FALSE(Exists(item));
    }
    EXPECT_EQ(ReadText(trash + "/files/" + name), "theirs");
    EXPECT_EQ(PathInInformation(trash + "/info/" + name + ".trashinfo"), "/elsewhere/" + name);
    for (auto const& [number, round] : {std::pair("2", "first"), std::pair("3", "second")}) {
      std::string const trashed = "Photos-20261214-0941." + std::string(number) + ".zip";
      EXPECT_EQ(ReadText(trash + "/files/" + trashed), round);
      EXPECT_EQ(PathInInformation(trash + "/info/" + trashed + ".trashinfo"), item);
    }
    dataHome.Restore();
  }
  EXPECT_FALSE(Exists(scratch_ / "data/Trash"));
}

// Where the file system cannot rename without replacing, the item is renamed
// plainly once its name in "files" is seen free. A file another program puts
// at that name meanwhile is never replaced: the item stays, and the failure
// names the Trash. A rename refused for the item's own sake (a folder into a
// folder of its own) still names no Trash.
TEST_F(TrashTest, WhereRenamesCannotKeepANameTheTrashStillReplacesNothing) {
  struct Case {
    char const* name;
    char const* item;  // in the scratch folder
    std::function<void(int folder, char const* name)> meanwhile;
    int error;  // 0: moved
    bool namesTheTrash;
  };
  Case const cases[] = {
      {"the name stays free", "work/Photos-20261214-0941.zip", [](int, char const*) {}, 0, false},
      {"another program takes the name",
       "work/Photos-20261214-0941.zip",
       [](int folder, char const* name) {
         int const fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
         ASSERT_GE(fd, 0) << std::strerror(errno);
         ASSERT_EQ(::write(fd, "theirs", 6), 6);
         ::close(fd);
       },
       EEXIST, true},
      {"the item holds the Trash", "data", [](int, char const*) {}, EINVAL, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::RemoveTree(scratch_ / "data");
    scratch_.MakeFolder("data");
    std::string const item = scratch_ / c.item;
    std::string const name = item.substr(item.rfind('/') + 1);
    bool const isFile = c.item != std::string("data");
    if (isFile) {
      std::ofstream(item) << "ours";
    }

    refuseNoReplace = c.meanwhile;
    std::optional<TrashFailure> const failure = MoveToTrashQ(item);
    refuseNoReplace = nullptr;

    std::string const trash = scratch_ / "data/Trash";
    if (c.error == 0) {
      EXPECT_EQ(failure, std::nullopt) << std::strerror(failure ? failure->error : 0);
      EXPECT_FALSE(Exists(item));
      EXPECT_EQ(ReadText(trash + "/files/" + name), "ours");
      EXPECT_EQ(PathInInformation(trash + "/info/" + name + ".trashinfo"), item);
      continue;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->error, c.error) << std::strerror(failure->error);
    EXPECT_EQ(failure->trashFolder, c.namesTheTrash ? trash : std::string());
    EXPECT_TRUE(Exists(item));
    if (isFile) {
      EXPECT_EQ(ReadText(item), "ours");
      EXPECT_EQ(ReadText(trash + "/files/" + name), "theirs");
    }
    EXPECT_FALSE(Exists(trash + "/info/" + name + ".trashinfo"));
  }
}

// The folders the Trash makes on the way to the home Trash are the user's
// alone, whatever the umask would give others; a folder that was there keeps
// its mode.
TEST_F(TrashTest, FoldersMadeOnTheWayToTheHomeTrashArePrivate) {
  scratch_.MakeFolder("home");
  ASSERT_EQ(::chmod((scratch_ / "home").c_str(), 0751), 0);
  environment_.Set("XDG_DATA_HOME", scratch_ / "home/.local/share");
  scratch_.MakeFile("work/Photos-20261214-0941.zip");
  mode_t const previous = ::umask(022);
  std::optional<TrashFailure> const failure = MoveToTrashQ(scratch_ / "work/Photos-20261214-0941.zip");
  ::umask(previous);
  ASSERT_EQ(failure, std::nullopt) << std::strerror(failure ? failure->error : 0);
  for (auto const& [folder, mode] :
       {std::pair("home", 0751u), std::pair("home/.local", 0700u), std::pair("home/.local/share", 0700u),
        std::pair("home/.local/share/Trash", 0700u), std::pair("home/.local/share/Trash/files", 0700u),
        std::pair("home/.local/share/Trash/info", 0700u)}) {
    struct stat status {};
    ASSERT_EQ(::stat((scratch_ / folder).c_str(), &status), 0) << folder;
    EXPECT_EQ(status.st_mode & 07777, mode) << folder;
  }
}

}  // namespace
}  // namespace Main::Platform
