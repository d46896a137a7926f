#include "CommonCpp/FileSystem/SafeOutput.hpp"

#include "CommonCpp/FileSystem/AppleDouble.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "Support/FileSizeLimit.hpp"
#include "Support/ScopedTmpfs.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace Main::FileSystem {
namespace {

Path P(std::string const& text) { return MakePath(std::string(text)); }

std::string Text(OutputResult result) {
  switch (result) {
    case OutputResult::Created:
      return "created";
    case OutputResult::AlreadyExists:
      return "exists";
    case OutputResult::Failed:
      return "failed";
  }
  return "?";
}

std::string Text(bool done) { return done ? "done" : "refused"; }

std::string Text(ExtendedAttributesResult result) {
  switch (result) {
    case ExtendedAttributesResult::Applied:
      return "applied";
    case ExtendedAttributesResult::Unsupported:
      return "unsupported";
    case ExtendedAttributesResult::Failed:
      return "failed";
  }
  return "?";
}

// The number of the descriptor this process has open on path; -1 when it has
// none, -2 when its descriptors cannot be listed (no /proc).
int FindDescriptorOf(std::string const& path) {
  std::error_code error;
  std::filesystem::directory_iterator entries("/proc/self/fd", error);
  if (error) {
    return -2;
  }
  for (std::filesystem::directory_entry const& entry : entries) {
    if (std::filesystem::read_symlink(entry.path(), error).string() == path) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}

// Runs work on a thread of its own on which closing the descriptor fd fails
// with EIO, as on a file system that reports a failed write at the close, and
// leaves fd open. The reason when the system refuses such a filter.
std::optional<std::string> RunWithFailingClose(int fd, std::function<void()> const& work) {
  std::optional<std::string> refused;
  std::thread thread([&] {
    // The low half of the first argument.
    constexpr uint32_t kDescriptor =
        offsetof(struct seccomp_data, args[0]) + (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : 4);
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kDescriptor),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(fd), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program {};
    program.len = static_cast<unsigned short>(std::size(filter));
    program.filter = filter;
    // Both hold for this thread only.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      refused = std::string("the system refused a filter of system calls: ") + std::strerror(errno);
      return;
    }
    work();
  });
  thread.join();
  return refused;
}

struct Lstat {
  explicit Lstat(std::string const& path) { EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path; }
  struct stat status {};
};

// A destination beside an "outside" folder that links inside the destination
// point at: "dir" (a folder), "file", "mid" (a link to the outside folder) and
// "out-link" (a link to the outside file "target").
class SafeOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.MakeFolder("outside");
    ASSERT_TRUE(WriteFile(P(scratch_ / "outside/target"), std::string("target")));
    ASSERT_EQ(::chmod((scratch_ / "outside/target").c_str(), 0600), 0);
    const struct timespec old[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (scratch_ / "outside/target").c_str(), old, 0), 0);
    scratch_.MakeFolder("dest/dir");
    ASSERT_TRUE(WriteFile(P(scratch_ / "dest/file"), std::string("old")));
    scratch_.MakeLink("dest/mid", scratch_ / "outside");
    scratch_.MakeLink("dest/out-link", scratch_ / "outside/target");
    ASSERT_TRUE(WriteFile(P(scratch_ / "image"), EmptyAppleDoubleTemplate));
  }

  Path In(std::string const& relative) const { return P(scratch_ / ("dest/" + relative)); }
  Path Destination() const { return P(scratch_ / "dest"); }

  Testing::ScratchFolder scratch_;
};

TEST_F(SafeOutput, RefusesLinksAndExistingItems) {
  const DateTime date{2020, 5, 6, 7, 8, 9};
  const UnixPermissions open = MakeUnixPermissions(0777);
  const auto createFile = [](Path const& path) {
    OutputFile file;
    return Text(file.Create(path));
  };
  struct Case {
    const char* what;
    std::function<std::string()> attempt;
    const char* expected;
  };
  const Case cases[] = {
      {"link in the middle", [&] { return Text(HasNoLinkBetween(Destination(), In("mid/x/f"))); }, "refused"},
      {"link in the middle, destination with separator",
       [&] { return Text(HasNoLinkBetween(P(scratch_ / "dest/"), In("mid/f"))); }, "refused"},
      {"missing folders pass", [&] { return Text(HasNoLinkBetween(Destination(), In("new/deeper/f"))); }, "done"},
      {"the output itself is not between", [&] { return Text(HasNoLinkBetween(Destination(), In("out-link"))); },
       "done"},
      {"parent folders through a link", [&] { return Text(CreateParentFolders(Destination(), In("mid/made/f"))); },
       "refused"},
      {"link at the output: file", [&] { return createFile(In("out-link")); }, "exists"},
      {"link at the output: folder", [&] { return Text(CreateOutputDirectory(In("mid"))); }, "failed"},
      {"link at the output: link", [&] { return Text(CreateOutputSymbolicLink(In("out-link"), P("x"))); }, "exists"},
      {"existing file: file", [&] { return createFile(In("file")); }, "exists"},
      {"existing file: folder", [&] { return Text(CreateOutputDirectory(In("file"))); }, "failed"},
      {"existing folder: file", [&] { return createFile(In("dir")); }, "exists"},
      {"existing folder accepted", [&] { return Text(CreateOutputDirectory(In("dir"))); }, "exists"},
      {"permissions through a link", [&] { return Text(SetOutputPermissions(In("out-link"), open)); }, "refused"},
      {"date through a link", [&] { return Text(SetOutputModificationDate(In("out-link"), false, date)); },
       "refused"},
      {"date of the link itself", [&] { return Text(SetOutputModificationDate(In("out-link"), true, date)); },
       "done"},
      {"date of a file taken for a link", [&] { return Text(SetOutputModificationDate(In("file"), true, date)); },
       "refused"},
      {"attributes through a link",
       [&] { return Text(ApplyOutputExtendedAttributes(In("out-link"), P(scratch_ / "image"))); }, "failed"},
      {"attributes of a file", [&] { return Text(ApplyOutputExtendedAttributes(In("file"), P(scratch_ / "image"))); },
       "applied"},
      {"missing item", [&] { return Text(SetOutputPermissions(In("missing"), open)); }, "refused"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.attempt(), c.expected) << c.what;
  }

  // Nothing reached the outside folder.
  EXPECT_EQ(ReadTextFileToStdStringQ(P(scratch_ / "outside/target")), "target");
  const Lstat target(scratch_ / "outside/target");
  EXPECT_EQ(target.status.st_mode & 07777, 0600u);
  EXPECT_EQ(target.status.st_mtime, 1000000000);
  EXPECT_FALSE(Exists(P(scratch_ / "outside/x")));
  EXPECT_FALSE(Exists(P(scratch_ / "outside/made")));
  EXPECT_EQ(ReadTextFileToStdStringQ(In("file")), "old");
  EXPECT_EQ(GetFileKindQ(In("out-link")), FileKind::SymbolicLink);
  EXPECT_EQ(GetModificationDateQ(In("out-link")), date);
}

TEST_F(SafeOutput, MakesMissingFoldersAndWritesFilesInPieces) {
  const Path output = P(scratch_ / "fresh/a/b/f");  // the destination "fresh" is made too
  ASSERT_TRUE(HasNoLinkBetween(P(scratch_ / "fresh"), output));
  ASSERT_TRUE(CreateParentFolders(P(scratch_ / "fresh"), output));
  EXPECT_EQ(GetFileKindQ(P(scratch_ / "fresh/a/b")), FileKind::Directory);
  // Folders already there are fine; so is a file where a folder belongs (the
  // output's own creation fails then).
  EXPECT_TRUE(CreateParentFolders(P(scratch_ / "fresh"), output));
  EXPECT_TRUE(CreateParentFolders(Destination(), In("file/f")));
  EXPECT_FALSE(CreateParentFolders(Destination(), In("file/sub/f")));

  OutputFile file;
  ASSERT_EQ(file.Create(output), OutputResult::Created);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_TRUE(file.Write("hello ", 6));
  EXPECT_TRUE(file.Write(nullptr, 0));
  EXPECT_TRUE(file.Write("world", 5));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadTextFileToStdStringQ(output), "hello world");

  OutputFile blocked;
  EXPECT_EQ(blocked.Create(In("file/f")), OutputResult::Failed);
  EXPECT_FALSE(blocked.IsGood());
  EXPECT_FALSE(blocked.Close());

  EXPECT_EQ(CreateOutputDirectory(P(scratch_ / "fresh/a/c")), OutputResult::Created);
  EXPECT_EQ(CreateOutputSymbolicLink(P(scratch_ / "fresh/l"), P("../nowhere")), OutputResult::Created);
  char target[32] = {};
  EXPECT_EQ(::readlink((scratch_ / "fresh/l").c_str(), target, sizeof target - 1), 10);
  EXPECT_STREQ(target, "../nowhere");
  EXPECT_TRUE(SetOutputPermissions(output, MakeUnixPermissions(0640)));
  EXPECT_EQ(Lstat(output.GetStdString()).status.st_mode & 07777, 0640u);
}

// Outputs made relative to open folders: the folders on the way are made,
// a link among them is refused, attributes go onto the item itself, and the
// item at the output is never followed.
TEST_F(SafeOutput, OpenFoldersMakeOutputsBelowTheDestinationOnly) {
  OutputFolders folders(P(scratch_ / "dest/"));
  EXPECT_TRUE(folders.Contains(In("a")));
  EXPECT_FALSE(folders.Contains(Destination()));
  EXPECT_FALSE(folders.Contains(P(scratch_ / "destination/a")));

  const auto problemOf = [&](std::string const& relative, bool create) {
    return folders.Find(In(relative), create).problem;
  };
  EXPECT_EQ(problemOf("mid/f", true), OutputFolders::Problem::Link);
  EXPECT_EQ(problemOf("mid/deeper/f", true), OutputFolders::Problem::Link);
  EXPECT_EQ(problemOf("out-link/f", true), OutputFolders::Problem::Link);
  EXPECT_EQ(problemOf("file/f", true), OutputFolders::Problem::NotMade);
  EXPECT_EQ(problemOf("new/f", false), OutputFolders::Problem::NotMade);
  EXPECT_FALSE(Exists(In("new")));

  const OutputFolders::Found found = folders.Find(In("new//deeper/f"), true);
  ASSERT_EQ(found.problem, OutputFolders::Problem::None);
  EXPECT_EQ(found.place.name, "f");
  EXPECT_EQ(GetFileKindQ(In("new/deeper")), FileKind::Directory);
  const DateTime date{2020, 5, 6, 7, 8, 9};
  OutputFile file;
  ASSERT_EQ(file.Create(found.place), OutputResult::Created);
  EXPECT_TRUE(file.Write("data", 4));
  EXPECT_TRUE(file.SetAttributes(MakeUnixPermissions(0400), date));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.WasCreated());
  EXPECT_EQ(ReadTextFileToStdStringQ(In("new/deeper/f")), "data");
  EXPECT_EQ(Lstat(In("new/deeper/f").GetStdString()).status.st_mode & 07777, 0400u);
  EXPECT_EQ(GetModificationDateQ(In("new/deeper/f")), date);
  OutputFile again;
  EXPECT_EQ(again.Create(found.place), OutputResult::AlreadyExists);

  const OutputFolders::Found top = folders.Find(In("out-link"), false);
  ASSERT_EQ(top.problem, OutputFolders::Problem::None);
  OutputFile throughLink;
  EXPECT_EQ(throughLink.Create(top.place), OutputResult::AlreadyExists);
  const auto inTop = [&top](char const* name) { return OutputPlace{top.place.folder, name, top.place.holder}; };
  EXPECT_EQ(CreateOutputDirectory(inTop("mid")), OutputResult::Failed);
  EXPECT_EQ(CreateOutputDirectory(inTop("dir")), OutputResult::AlreadyExists);
  EXPECT_EQ(CreateOutputSymbolicLink(inTop("file"), P("x")), OutputResult::AlreadyExists);
  EXPECT_FALSE(SetOutputAttributes(top.place, false, MakeUnixPermissions(0777), date));
  EXPECT_TRUE(SetOutputAttributes(top.place, true, std::nullopt, date));
  EXPECT_FALSE(SetOutputAttributes(inTop("file"), true, std::nullopt, date));
  EXPECT_TRUE(SetOutputAttributes(inTop("dir"), false, MakeUnixPermissions(0750), date));
  EXPECT_EQ(Lstat(In("dir").GetStdString()).status.st_mode & 07777, 0750u);

  EXPECT_EQ(ReadTextFileToStdStringQ(P(scratch_ / "outside/target")), "target");
  EXPECT_EQ(Lstat(scratch_ / "outside/target").status.st_mode & 07777, 0600u);
  EXPECT_EQ(Lstat(scratch_ / "outside/target").status.st_mtime, 1000000000);
}

// A folder swapped for a link between two outputs: the next output never
// goes through the link; it lands in the folder that was opened, wherever
// that is now, and a fresh lookup refuses the link.
TEST_F(SafeOutput, AFolderSwappedForALinkIsNeverWrittenThrough) {
  OutputFolders folders(Destination());
  const OutputFolders::Found first = folders.Find(In("a/b/one"), true);
  ASSERT_EQ(first.problem, OutputFolders::Problem::None);
  OutputFile one;
  ASSERT_EQ(one.Create(first.place), OutputResult::Created);
  ASSERT_TRUE(one.Close());

  ASSERT_EQ(::rename(In("a").GetCString(), In("moved").GetCString()), 0);
  scratch_.MakeLink("dest/a", scratch_ / "outside");
  for (std::string const relative : {"a/b/two", "a/three"}) {
    const OutputFolders::Found found = folders.Find(In(relative), true);
    if (found.problem == OutputFolders::Problem::None) {
      OutputFile file;
      file.Create(found.place);
      file.Close();
    }
  }
  EXPECT_TRUE(Exists(P(scratch_ / "dest/moved/b/two")));
  EXPECT_EQ(OutputFolders(Destination()).Find(In("a/b/four"), true).problem, OutputFolders::Problem::Link);
  EXPECT_FALSE(Exists(P(scratch_ / "outside/b")));
  EXPECT_FALSE(Exists(P(scratch_ / "outside/three")));
}

// RemoveCreated takes away only the file this object made: not an item that
// replaced it meanwhile, nor one whose creation it was refused.
TEST_F(SafeOutput, RemovesOnlyTheFileItCreated) {
  const Path output = P(scratch_ / "made");
  OutputFile file;
  EXPECT_FALSE(file.WasCreated());
  ASSERT_EQ(file.Create(output), OutputResult::Created);
  EXPECT_TRUE(file.WasCreated());
  EXPECT_TRUE(file.Write("data", 4));
  EXPECT_TRUE(file.RemoveCreated());  // closes it too
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.WasCreated());
  EXPECT_FALSE(Exists(output));

  ASSERT_EQ(file.Create(output), OutputResult::Created);
  ASSERT_TRUE(file.Close());
  // Moved away (still alive, so its inode number cannot be taken again) and
  // replaced.
  ASSERT_EQ(::rename(output.GetCString(), (scratch_ / "moved").c_str()), 0);
  ASSERT_TRUE(WriteFile(output, std::string("someone else's")));
  EXPECT_TRUE(file.RemoveCreated());
  EXPECT_EQ(ReadTextFileToStdStringQ(output), "someone else's");

  OutputFile refused;
  EXPECT_EQ(refused.Create(output), OutputResult::AlreadyExists);
  EXPECT_FALSE(refused.WasCreated());
  EXPECT_TRUE(refused.RemoveCreated());
  EXPECT_EQ(ReadTextFileToStdStringQ(output), "someone else's");
}

// A file is removed from the folder it was made in, wherever that folder has
// been moved meanwhile and whatever folders the lookups went on to. A file
// made in an open folder can be taken back until it is closed, and never when
// another file took its name.
TEST_F(SafeOutput, RemovesItsFileFromTheFolderItWasMadeIn) {
  scratch_.MakeFolder("dest/by-path");
  OutputFile byPath;
  ASSERT_EQ(byPath.Create(In("by-path/f")), OutputResult::Created);
  ASSERT_EQ(::rename(In("by-path").GetCString(), In("by-path-moved").GetCString()), 0);
  EXPECT_TRUE(byPath.RemoveCreated());
  EXPECT_FALSE(Exists(In("by-path-moved/f")));

  struct Case {
    char const* what;
    bool close;    // closed before the removal is asked
    bool replace;  // another file has taken its name
    bool removed;
  };
  const Case cases[] = {
      {"open", false, false, true},
      {"closed", true, false, false},
      {"replaced", false, true, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = std::string("made-") + c.what;
    OutputFile file;
    {
      OutputFolders folders(Destination());
      const OutputFolders::Found found = folders.Find(In(folder + "/sub/f"), true);
      ASSERT_EQ(found.problem, OutputFolders::Problem::None);
      ASSERT_EQ(file.Create(found.place), OutputResult::Created);
      ASSERT_TRUE(file.Write("data", 4));
      EXPECT_TRUE(file.WasCreated());
      // The lookups go on elsewhere, then end.
      ASSERT_EQ(folders.Find(In("elsewhere/g"), true).problem, OutputFolders::Problem::None);
    }
    if (c.close) {
      ASSERT_TRUE(file.Close());
      EXPECT_FALSE(file.WasCreated());
    }
    const std::string moved = folder + "-moved";
    ASSERT_EQ(::rename(In(folder).GetCString(), In(moved).GetCString()), 0);
    if (c.replace) {
      ASSERT_EQ(::rename(In(moved + "/sub/f").GetCString(), In(moved + "/sub/aside").GetCString()), 0);
      ASSERT_TRUE(WriteFile(In(moved + "/sub/f"), std::string("someone else's")));
    }
    EXPECT_TRUE(file.RemoveCreated());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Exists(In(moved + "/sub/f")), !c.removed);
  }
}

// A file whose close fails is taken away as on any other failure, whether it
// was made by path or in an open folder: when the bytes it kept cannot be
// written at the close (a file-size limit stands in for a full disk), and
// when the close itself reports a failed write, as network and FUSE file
// systems do (a filter of the system's calls makes that close fail).
TEST_F(SafeOutput, AFileWhoseCloseFailsIsTakenAway) {
  struct Case {
    char const* what;
    bool inFolder;
    bool closeFails;
    int error;
  };
  const Case cases[] = {
      {"kept bytes, by path", false, false, EFBIG},
      {"kept bytes, in an open folder", true, false, EFBIG},
      {"the close, by path", false, true, EIO},
      {"the close, in an open folder", true, true, EIO},
  };
  const std::string bytes(8192, 'k');
  int index = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    const Path path = In("closed-" + std::to_string(++index));
    OutputFolders folders(Destination());
    OutputFile file;
    if (c.inFolder) {
      const OutputFolders::Found found = folders.Find(path, true);
      ASSERT_EQ(found.problem, OutputFolders::Problem::None);
      ASSERT_EQ(file.Create(found.place), OutputResult::Created);
    } else {
      ASSERT_EQ(file.Create(path), OutputResult::Created);
    }
    file.KeepFirstWrites(int64_t{1} << 16);
    ASSERT_TRUE(file.Write(bytes.data(), static_cast<int64_t>(bytes.size())));
    bool closed = true;
    if (c.closeFails) {
      const int fd = FindDescriptorOf(path.GetStdString());
      if (fd == -2) {
        GTEST_SKIP() << "no /proc/self/fd to find the file's descriptor by";
      }
      ASSERT_GE(fd, 0);
      if (std::optional<std::string> const refused = RunWithFailingClose(fd, [&] { closed = file.Close(); })) {
        GTEST_SKIP() << *refused;
      }
      ::close(fd);  // left open by the filter
    } else {
      const Testing::FileSizeLimit limit(4096);
      closed = file.Close();
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(file.GetSystemError(), c.error) << std::strerror(file.GetSystemError());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.WasCreated());
    EXPECT_FALSE(Exists(path)) << "the file stays cut short";
    EXPECT_LT(FindDescriptorOf(path.GetStdString() + " (deleted)"), 0) << "a descriptor stays open";
  }
}

// Extended attributes onto a file system that holds none (a ramfs, as FAT and
// exFAT drives): nothing is set, and the item keeps its contents, permissions
// and date, whether its owner may write it or not. An attribute no file
// system holds (a resource fork beyond 64 KiB) fails with the system's reason.
TEST_F(SafeOutput, ExtendedAttributesAFileSystemCannotHoldAreLeftOff) {
  AppleDoubleContents contents;
  contents.attributes.push_back({"xdg.origin.url", {'h', 't', 't', 'p'}});
  const std::optional<std::vector<uint8_t>> image = EncodeAppleDoubleQ(contents);
  ASSERT_TRUE(image.has_value());
  const Path imagePath = P(scratch_ / "url-image");
  ASSERT_TRUE(WriteFile(imagePath, *image));

  Testing::ScopedTmpfs const ramfs(scratch_ / "ramfs", "mode=0755", "ramfs");
  QUORVANE_REQUIRE_MOUNT(ramfs);
  const DateTime date{2020, 5, 6, 7, 8, 9};
  for (const uint32_t mode : {0644u, 0444u}) {
    SCOPED_TRACE(mode);
    const Path item = P(ramfs / ("f" + std::to_string(mode)));
    ASSERT_TRUE(WriteFile(item, std::string("whole")));
    ASSERT_TRUE(SetUnixPermissions(item, MakeUnixPermissions(mode)));
    ASSERT_TRUE(SetModificationDate(item, date));
    errno = 0;
    EXPECT_EQ(Text(ApplyOutputExtendedAttributes(item, imagePath)), "unsupported");
    EXPECT_EQ(ReadTextFileToStdStringQ(item), "whole");
    EXPECT_EQ(Lstat(item.GetStdString()).status.st_mode & 07777, mode);
    EXPECT_EQ(GetModificationDateQ(item), date);
  }
  EXPECT_EQ(Text(ApplyOutputExtendedAttributes(P(ramfs.Get()), imagePath)), "unsupported") << "a folder";

  AppleDoubleContents large;
  large.resourceFork.assign(size_t{70000}, 'r');
  const std::optional<std::vector<uint8_t>> largeImage = EncodeAppleDoubleQ(large);
  ASSERT_TRUE(largeImage.has_value());
  ASSERT_TRUE(WriteFile(imagePath, *largeImage));
  EXPECT_EQ(Text(ApplyOutputExtendedAttributes(In("file"), imagePath)), "failed");
  EXPECT_EQ(errno, E2BIG) << std::strerror(errno);
  EXPECT_EQ(ReadTextFileToStdStringQ(In("file")), "old");
}

}  // namespace
}  // namespace Main::FileSystem
