#include "CommonCpp/Zip/TreeUnarchiver.hpp"

#include "CommonCpp/FileSystem/AppleDouble.hpp"
#include "CommonCpp/Zflate/Workers.hpp"
#include "CommonCpp/Zip/BasicArchiver.hpp"
#include "CommonCpp/Zip/TreeArchiver.hpp"
#include "Support/FileSizeLimit.hpp"
#include "Support/ScopedTmpfs.hpp"
#include "Support/TreeSnapshot.hpp"
#include "ZipTestSupport.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace Tree = Main::Zip::TreeUnarchiver;
using Main::GenericArchiving::ExistingFileNamePolicy;
using Tree::ErrorKind;
using ZipTest::HostileZip;
using ZipTest::P;

constexpr int64_t kBigSize = 2 * Main::Zip::kZipCopyBufferSize + 17;
constexpr time_t kFileTime = 1700000000;  // whole even seconds: Zip times have 2 s steps
constexpr time_t kFolderTime = 1600000000;

// The program's own choice for backups of kind Zip.
const Tree::AppleMacExtendedAttributesPolicy kBackupPolicy{1, 0};

struct Outcome {
  Tree::Result result;
  std::vector<int64_t> measured;
  std::vector<std::pair<int64_t, int64_t>> progress;
};

Outcome Unarchive(std::string const& archive, std::string const& destination,
              ExistingFileNamePolicy policy = ExistingFileNamePolicy::AddHyphenNumber,
              Tree::AppleMacExtendedAttributesPolicy const& appleMac = kBackupPolicy,
              int cancelAtProgressCall = -1) {
  Outcome run;
  run.result = Tree::Unarchive(
      P(archive), P(destination), policy, appleMac, [&](int64_t n, bool&) { run.measured.push_back(n); },
      [&](int64_t done, int64_t total, bool& cancel) {
        run.progress.emplace_back(done, total);
        cancel = static_cast<int>(run.progress.size()) == cancelAtProgressCall;
      });
  return run;
}

void SetTimes(std::string const& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

struct Status {
  uint32_t mode = 0;
  time_t mtime = 0;
};

Status StatusOf(std::string const& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return {static_cast<uint32_t>(st.st_mode & 07777), st.st_mtime};
}

std::string XattrOf(std::string const& path, char const* name) {
  char value[256];
  const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof(value));
  return n < 0 ? std::string("<none>") : std::string(value, static_cast<size_t>(n));
}

std::string LinkTargetOf(std::string const& path) {
  char target[256] = {};
  const ssize_t n = ::readlink(path.c_str(), target, sizeof(target));
  return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

std::set<std::string> Listing(std::string const& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (auto const& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
    names.insert(e.path().lexically_relative(folder).string());
  }
  return names;
}

// Top/ with a file carrying an attribute, a big file, a folder with its own mode and date,
// an executable and a relative link; and __MACOSX/Top/._file.txt holding the attribute.
void MakeFixture(ZipTest::ScratchFolder const& dir) {
  ZipTest::WriteFile(dir / "stage/Top/file.txt", "hello\n");
  ZipTest::WriteFile(dir / "stage/Top/big", std::string(kBigSize, 'b'));
  ZipTest::WriteFile(dir / "stage/Top/Sub/exe", "#!/bin/sh\n");
  ::chmod((dir / "stage/Top/file.txt").c_str(), 0640);
  ::chmod((dir / "stage/Top/Sub/exe").c_str(), 0755);
  ASSERT_EQ(::symlink("../file.txt", (dir / "stage/Top/Sub/link").c_str()), 0);
  ASSERT_EQ(::setxattr((dir / "stage/Top/file.txt").c_str(), "user.test", "value", 5, 0), 0);
  std::filesystem::create_directories(dir / "stage/__MACOSX/Top");
  ASSERT_TRUE(Main::FileSystem::PackAppleDouble(P(dir / "stage/Top/file.txt"),
                                                P(dir / "stage/__MACOSX/Top/._file.txt"))
                  .succeeded);
  for (char const* file : {"Top/file.txt", "Top/big", "Top/Sub/exe"}) {
    SetTimes(dir / "stage" + "/" + file, kFileTime);
  }
  ::chmod((dir / "stage/Top/Sub").c_str(), 0750);
  SetTimes(dir / "stage/Top/Sub", kFolderTime);
  SetTimes(dir / "stage/Top", kFolderTime);
}

// The same tree through our own writer, folders after their contents.
void WriteWithOurWriter(ZipTest::ScratchFolder const& dir, std::string const& archive) {
  auto writer = Main::Zip::MakeBasicArchiver();
  ASSERT_FALSE(writer->Open(P(archive)));
  const std::string s = dir / "stage";
  EXPECT_FALSE(writer->AddFile(P(s + "/Top/file.txt"), P("Top/file.txt"), true, {}).error);
  EXPECT_FALSE(writer->AddFile(P(s + "/Top/big"), P("Top/big"), true, {}).error);
  EXPECT_FALSE(writer->AddFile(P(s + "/Top/Sub/exe"), P("Top/Sub/exe"), true, {}).error);
  EXPECT_FALSE(writer->AddSymbolicLink(P(s + "/Top/Sub/link"), P("../file.txt"), P("Top/Sub/link")));
  EXPECT_FALSE(writer->AddDirectory(P(s + "/Top/Sub"), P("Top/Sub")));
  EXPECT_FALSE(writer->AddDirectory(P(s + "/Top"), P("Top")));
  EXPECT_FALSE(writer->AddFile(P(s + "/__MACOSX/Top/._file.txt"), P("__MACOSX/Top/._file.txt"), true, {}).error);
  ASSERT_FALSE(writer->Close());
}

void ExpectRestored(std::string const& top, bool linkFollowed) {
  EXPECT_EQ(ZipTest::ReadFile(top + "/file.txt"), "hello\n");
  EXPECT_EQ(ZipTest::ReadFile(top + "/big"), std::string(kBigSize, 'b'));
  EXPECT_EQ(StatusOf(top + "/file.txt").mode, 0640u);
  EXPECT_EQ(StatusOf(top + "/file.txt").mtime, kFileTime);
  EXPECT_EQ(StatusOf(top + "/Sub/exe").mode, 0755u);
  EXPECT_EQ(StatusOf(top + "/Sub").mode, 0750u);
  EXPECT_EQ(StatusOf(top + "/Sub").mtime, kFolderTime);
  EXPECT_EQ(StatusOf(top).mtime, kFolderTime);
  if (linkFollowed) {
    EXPECT_EQ(ZipTest::ReadFile(top + "/Sub/link"), "hello\n");
  } else {
    EXPECT_EQ(LinkTargetOf(top + "/Sub/link"), "../file.txt");
  }
  EXPECT_EQ(XattrOf(top + "/file.txt", "user.test"), "value");
}

TEST(TreeUnarchiver, RoundTripsTreesOfEveryWriter) {
  struct Case {
    char const* writer;
    char const* command;  // run in the stage folder; "": our archive writer; "tree": our tree archiver
    bool linkFollowed;    // the tool cannot store links when it streams
  };
  const Case cases[] = {
      {"zip -r -y", "zip -q -r -y ../a.zip Top __MACOSX", false},
      {"zip streamed (data descriptors)", "zip -q -r - Top __MACOSX | cat > ../a.zip", true},
      {"our writer", "", false},
      {"our tree archiver", "tree", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.writer);
    ZipTest::ScratchFolder dir;
    MakeFixture(dir);
    if (std::string(c.command) == "tree") {
      const auto archived =
          Main::Zip::TreeArchiver::Archive(P(dir / "stage/Top"), Main::FileSystem::FileKind::Directory, P("Top"),
                                           P(dir / "a.zip"),
                                           Main::Zip::TreeArchiver::ExtendedAttributesPolicy::StoreAsAppleDouble, {});
      ASSERT_FALSE(archived.error);
    } else if (*c.command) {
      const auto zipped = ZipTest::Run("cd '" + dir.Get() + "/stage' && " + c.command);
      ASSERT_EQ(zipped.status, 0) << zipped.output;
    } else {
      WriteWithOurWriter(dir, dir / "a.zip");
    }
    const int64_t total = kBigSize + 6 + 10 + (c.linkFollowed ? 6 : 0);

    const Outcome first = Unarchive(dir / "a.zip", dir / "out/deeper");
    ASSERT_FALSE(first.result.error) << static_cast<int>(first.result.error->kind) << " "
                                     << first.result.error->path.GetStdString();
    EXPECT_FALSE(first.result.cancelled);
    ExpectRestored(dir / "out/deeper/Top", c.linkFollowed);
    EXPECT_FALSE(std::filesystem::exists(dir / "out/deeper/__MACOSX"));
    EXPECT_EQ(first.result.topLevelNames.at("Top"), Main::String("Top"));
    EXPECT_EQ(first.measured.front(), 0);
    EXPECT_EQ(first.measured.back(), total);
    EXPECT_EQ(first.progress.front(), std::make_pair(int64_t{0}, total));
    EXPECT_EQ(first.progress.back(), std::make_pair(total, total));

    // The name is taken now: a free numbered name, and the attributes follow it.
    const Outcome second = Unarchive(dir / "a.zip", dir / "out/deeper");
    ASSERT_FALSE(second.result.error);
    EXPECT_EQ(second.result.topLevelNames.at("Top"), Main::String("Top-2"));
    ExpectRestored(dir / "out/deeper/Top-2", c.linkFollowed);

    // Giving up on a taken name writes nothing of that item.
    const Outcome third = Unarchive(dir / "a.zip", dir / "out/deeper", ExistingFileNamePolicy::GiveUp);
    ASSERT_TRUE(third.result.error);
    EXPECT_EQ(third.result.error->kind, ErrorKind::ItemExists);
    EXPECT_EQ(third.result.error->path, P(dir / "out/deeper/Top"));
    EXPECT_TRUE(third.result.topLevelNames.empty());
    EXPECT_EQ(Listing(dir / "out/deeper").count("Top-3"), 0u);

    // Writing the "__MACOSX" entries out as they are.
    const Outcome plain = Unarchive(dir / "a.zip", dir / "plain", ExistingFileNamePolicy::AddHyphenNumber, {2, 1});
    ASSERT_FALSE(plain.result.error);
    EXPECT_EQ(XattrOf(dir / "plain/Top/file.txt", "user.test"), "<none>");
    EXPECT_EQ(ZipTest::ReadFile(dir / "plain/__MACOSX/Top/._file.txt"),
              ZipTest::ReadFile(dir / "stage/__MACOSX/Top/._file.txt"));
  }
}

TEST(TreeUnarchiver, RefusesHostileAndDamagedArchives) {
  const uint32_t kFile = 0100644u << 16;
  const uint32_t kLink = 0120777u << 16;
  const uint32_t kFolder = 040755u << 16;
  struct Case {
    char const* what;
    std::vector<HostileZip::Entry> entries;
    Tree::AppleMacExtendedAttributesPolicy appleMac;
    std::optional<ErrorKind> kind;  // none: succeeds
    std::string path;               // "@" stands for the archive, "%" for the destination prefix
    std::set<std::string> written;  // what the destination holds afterwards
    std::function<void(HostileZip&)> damage;
  };
  // The victim lies beside the destination; links in the archives point at it.
  ZipTest::ScratchFolder dir;
  ZipTest::WriteFile(dir / "outside/victim", "keep");
  const std::string outside = dir / "outside";
  // A real image, so that data applied where it must not be would show on the victim.
  ZipTest::WriteFile(dir / "imagesource", "");
  ASSERT_EQ(::setxattr((dir / "imagesource").c_str(), "user.test", "value", 5, 0), 0);
  ASSERT_TRUE(Main::FileSystem::PackAppleDouble(P(dir / "imagesource"), P(dir / "image")).succeeded);
  const std::string image = ZipTest::ReadFile(dir / "image");
  const auto E = [](std::string name, std::string data, uint32_t attributes) {
    return HostileZip::Make(std::move(name), std::move(data), attributes);
  };
  std::vector<Case> cases = {
      {"absolute name", {E("ok", "x", kFile), E("/tmp/x", "x", kFile)}, kBackupPolicy,
       ErrorKind::UnsafeEntryName, "/tmp/x", {}, {}},
      {"dot-dot component", {E("ok", "x", kFile), E("a/../../x", "x", kFile)}, kBackupPolicy,
       ErrorKind::UnsafeEntryName, "a/../../x", {}, {}},
      {"file through a link of the archive", {E("L", outside, kLink), E("L/victim2", "x", kFile)}, kBackupPolicy,
       ErrorKind::UnsafeEntryName, "L/victim2", {"L"}, {}},
      {"folder through a link of the archive", {E("L", outside, kLink), E("L/sub/", "", kFolder)}, kBackupPolicy,
       ErrorKind::UnsafeEntryName, "L/sub/", {"L"}, {}},
      {"attributes through a link of the archive",
       {E("L", outside, kLink), E("__MACOSX/L/._victim", image, kFile)}, kBackupPolicy,
       ErrorKind::UnsafeEntryName, "__MACOSX/L/._victim", {"L"}, {}},
      {"attributes for the parent of an item",
       {E("T/", "", kFolder), E("T/a", "a", kFile), E("__MACOSX/T/._..", image, kFile)}, kBackupPolicy,
       ErrorKind::UnsafeEntryName, "__MACOSX/T/._..", {"T", "T/a"}, {}},
      {"attributes for a link", {E("Link", "victim", kLink), E("__MACOSX/._Link", image, kFile)}, kBackupPolicy,
       ErrorKind::UnsupportedExtendedAttributesTarget, "%Link", {"Link"}, {}},
      {"attributes for a missing item, ignored", {E("a", "a", kFile), E("__MACOSX/._Gone", "junk", kFile)},
       kBackupPolicy, std::nullopt, "", {"a"}, {}},
      {"attributes for a missing item, refused", {E("a", "a", kFile), E("__MACOSX/._Gone", "junk", kFile)},
       {1, 2}, ErrorKind::UnexpectedExtendedAttributesEntry, "__MACOSX/._Gone", {"a"}, {}},
      {"bad CRC", {E("a", "data", kFile)}, kBackupPolicy, ErrorKind::ArchiveError, "@", {},
       [](HostileZip& z) { z.entries[0].crc = 1234; }},
      {"central directory claims fewer bytes", {E("a", "data", kFile)}, kBackupPolicy, ErrorKind::ArchiveError,
       "@", {}, [](HostileZip& z) { z.entries[0].centralUncompressedSize = 2; }},
      {"central directory claims more bytes", {E("a", "data", kFile)}, kBackupPolicy, ErrorKind::ArchiveError,
       "@", {}, [](HostileZip& z) { z.entries[0].centralCompressedSize = 4000; }},
      {"central directory claims more entries", {E("a", "data", kFile)}, kBackupPolicy, ErrorKind::ArchiveError,
       "@", {}, [](HostileZip& z) { z.entryCount = 5; }},
      {"wrong local header offset", {E("a", "data", kFile)}, kBackupPolicy, ErrorKind::ArchiveError, "@", {},
       [](HostileZip& z) { z.entries[0].localHeaderOffset = 3; }},
      {"no entries", {}, kBackupPolicy, ErrorKind::ArchiveError, "@", {}, {}},
      // A later entry at the name (or above the name) of a file written over several blocks:
      // the file is made before the later entry is looked at, whatever thread inflates it.
      {"link at the name of an earlier big file",
       {E("big", std::string(kBigSize, 'b'), kFile), E("big", outside, kLink)}, kBackupPolicy,
       ErrorKind::ItemExists, "%big", {"big"}, {}},
      {"link at the folder of an earlier big file",
       {E("d/big", std::string(kBigSize, 'b'), kFile), E("d", outside, kLink), E("d/big2", "x", kFile)},
       kBackupPolicy, ErrorKind::ItemExists, "%d", {"d", "d/big"}, {}},
  };
  int index = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    HostileZip zip;
    zip.entries = c.entries;
    if (c.damage) {
      c.damage(zip);
    }
    const std::string archive = dir / ("a" + std::to_string(index) + ".zip");
    const std::string destination = dir / ("out" + std::to_string(index));
    ++index;
    ZipTest::WriteFile(archive, zip.Build());
    const Outcome run = Unarchive(archive, destination, ExistingFileNamePolicy::AddHyphenNumber, c.appleMac);
    if (!c.kind) {
      EXPECT_FALSE(run.result.error);
    } else {
      ASSERT_TRUE(run.result.error);
      EXPECT_EQ(run.result.error->kind, *c.kind);
      std::string path = c.path == "@" ? archive : c.path;
      if (!path.empty() && path[0] == '%') {
        path = std::string(destination).append("/").append(path.substr(1));
      }
      EXPECT_EQ(run.result.error->path.GetStdString(), path);
      EXPECT_TRUE(run.result.topLevelNames.empty());
    }
    EXPECT_EQ(Listing(destination), c.written);
    if (c.written.count("big") != 0 || c.written.count("d/big") != 0) {
      EXPECT_EQ(ZipTest::ReadFile(destination + (c.written.count("big") != 0 ? "/big" : "/d/big")),
                std::string(kBigSize, 'b'));
    }
    EXPECT_EQ(Listing(outside), std::set<std::string>{"victim"});
    EXPECT_EQ(ZipTest::ReadFile(outside + "/victim"), "keep");
    EXPECT_EQ(XattrOf(outside + "/victim", "user.test"), "<none>");
  }
}

TEST(TreeUnarchiver, NamesOnlyTheItemsItCreated) {
  const uint32_t kFile = 0100644u << 16;
  using Names = std::map<std::string, std::string>;
  struct Case {
    char const* what;
    Tree::AppleMacExtendedAttributesPolicy appleMac;
    Names names;
    std::set<std::string> written;
  };
  // The destination already holds items named like the "__MACOSX" area and like the item the
  // stray AppleDouble file belongs to.
  const Case cases[] = {
      {"applied as attributes", {1, 0}, {{"a", "a"}}, {"a"}},
      {"ignored", {0, 0}, {{"a", "a"}}, {"a"}},
      {"stray data written out", {1, 1}, {{"a", "a"}, {"__MACOSX", "__MACOSX-2"}},
       {"a", "__MACOSX-2", "__MACOSX-2/._Gone"}},
      {"all written out", {2, 1}, {{"a", "a"}, {"__MACOSX", "__MACOSX-2"}},
       {"a", "__MACOSX-2", "__MACOSX-2/._a", "__MACOSX-2/._Gone"}},
  };
  ZipTest::ScratchFolder dir;
  ZipTest::WriteFile(dir / "imagesource", "");
  ASSERT_EQ(::setxattr((dir / "imagesource").c_str(), "user.test", "value", 5, 0), 0);
  ASSERT_TRUE(Main::FileSystem::PackAppleDouble(P(dir / "imagesource"), P(dir / "image")).succeeded);
  HostileZip zip;
  zip.entries = {HostileZip::Make("a", "a", kFile),
                 HostileZip::Make("__MACOSX/._a", ZipTest::ReadFile(dir / "image"), kFile),
                 HostileZip::Make("__MACOSX/._Gone", "junk", kFile)};
  ZipTest::WriteFile(dir / "a.zip", zip.Build());
  int index = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string destination = dir / ("out" + std::to_string(index++));
    ZipTest::WriteFile(destination + "/__MACOSX/keep", "keep");
    ZipTest::WriteFile(destination + "/Gone", "keep");
    const Outcome run = Unarchive(dir / "a.zip", destination, ExistingFileNamePolicy::AddHyphenNumber, c.appleMac);
    ASSERT_FALSE(run.result.error) << static_cast<int>(run.result.error->kind);
    Names names;
    for (auto const& [name, chosen] : run.result.topLevelNames) {
      names.emplace(name.GetStdString(), chosen.GetStdString());
    }
    EXPECT_EQ(names, c.names);
    std::set<std::string> written = Listing(destination);
    EXPECT_EQ(written.erase("__MACOSX") + written.erase("__MACOSX/keep") + written.erase("Gone"), 3u);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(XattrOf(destination + "/a", "user.test"), c.appleMac.matchedEntries == 1 ? "value" : "<none>");
  }
}

TEST(TreeUnarchiver, StopsWhenCancelled) {
  ZipTest::ScratchFolder dir;
  ZipTest::WriteFile(dir / "Top/big", std::string(kBigSize, 'b'));
  ZipTest::WriteFile(dir / "Top/z", "z");
  const auto zipped = ZipTest::Run("cd '" + dir.Get() + "' && zip -q a.zip Top/big Top/z");
  ASSERT_EQ(zipped.status, 0) << zipped.output;

  // While measuring: nothing is written.
  const Tree::Result measuring = Tree::Unarchive(
      P(dir / "a.zip"), P(dir / "m"), ExistingFileNamePolicy::AddHyphenNumber, kBackupPolicy,
      [](int64_t, bool& cancel) { cancel = true; }, {});
  EXPECT_FALSE(measuring.error);
  EXPECT_TRUE(measuring.cancelled);
  EXPECT_TRUE(measuring.topLevelNames.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "m"));

  // In the middle of the big file (the second progress call is its first chunk): the part
  // written so far is removed, later entries are not written, and the names of the items made
  // so far are given (its folder stays).
  const Outcome writing = Unarchive(dir / "a.zip", dir / "w", ExistingFileNamePolicy::AddHyphenNumber, kBackupPolicy, 2);
  EXPECT_FALSE(writing.result.error);
  EXPECT_TRUE(writing.result.cancelled);
  EXPECT_EQ(writing.progress.size(), 2u);
  EXPECT_EQ(writing.result.topLevelNames.at("Top"), Main::String("Top"));
  EXPECT_EQ(Listing(dir / "w"), std::set<std::string>{"Top"});

  // The same with the big file at the top: nothing is left, and no name is given.
  const auto top = ZipTest::Run("cd '" + dir.Get() + "/Top' && zip -q ../b.zip big");
  ASSERT_EQ(top.status, 0) << top.output;
  const Outcome single = Unarchive(dir / "b.zip", dir / "s", ExistingFileNamePolicy::AddHyphenNumber, kBackupPolicy, 2);
  EXPECT_TRUE(single.result.cancelled);
  EXPECT_TRUE(single.result.topLevelNames.empty());
  EXPECT_EQ(Listing(dir / "s"), std::set<std::string>{});
}

// Files are inflated ahead on worker threads and written in order on the calling one: one
// worker and many leave the very same tree, and report the same progress and result, when the
// extraction succeeds, meets damaged data in the middle, or is cancelled in the middle.
TEST(TreeUnarchiver, ExtractsAlikeOnOneWorkerAndOnMany) {
  ZipTest::ScratchFolder dir;
  const int64_t block = Main::Zip::kZipCopyBufferSize;
  const int64_t sizes[] = {0, 1, 700, 4095, block, 2 * block + 5};
  std::mt19937 random(5);
  int count = 0;
  for (int folder = 0; folder < 2; ++folder) {
    for (int64_t size : sizes) {
      std::string data(static_cast<size_t>(size), '\0');
      const bool text = count % 2 == 0;
      for (char& c : data) {
        c = text ? static_cast<char>('a' + random() % 4) : static_cast<char>(random());
      }
      const std::string name = "stage/Top/s" + std::to_string(folder) + "/f" + std::to_string(count++);
      ZipTest::WriteFile(dir / name, data);
      SetTimes(dir / name, kFileTime);
    }
    ::chmod((dir / ("stage/Top/s" + std::to_string(folder))).c_str(), 0750);
    SetTimes(dir / ("stage/Top/s" + std::to_string(folder)), kFolderTime);
  }
  SetTimes(dir / "stage/Top", kFolderTime);
  const auto zipped = ZipTest::Run("cd '" + dir.Get() + "/stage' && zip -q -r -y ../a.zip Top");
  ASSERT_EQ(zipped.status, 0) << zipped.output;

  // A byte well inside the deflated data of a text file of the middle folder.
  std::string damaged = ZipTest::ReadFile(dir / "a.zip");
  const size_t name = damaged.find("Top/s1/f10");
  ASSERT_NE(name, std::string::npos);
  damaged[name + 20000] ^= 0x55;
  ZipTest::WriteFile(dir / "damaged.zip", damaged);

  struct Case {
    char const* what;
    char const* archive;
    int cancelAt;  // progress call that cancels, -1 for none
    bool times;    // whether dates are compared (folders keep theirs only after a success)
  };
  const Case cases[] = {
      {"whole", "a.zip", -1, true},
      {"damaged in the middle", "damaged.zip", -1, false},
      {"cancelled in the middle", "a.zip", 12, false},
  };
  int index = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Outcome> runs;
    std::vector<Main::Testing::TreeSnapshot> trees;
    for (const int workers : {1, 8}) {
      Main::Zflate::SetWorkerCount(workers);
      const std::string destination = dir / ("out" + std::to_string(index++));
      runs.push_back(Unarchive(dir / c.archive, destination, ExistingFileNamePolicy::AddHyphenNumber, kBackupPolicy,
                               c.cancelAt));
      trees.push_back(Main::Testing::TakeSnapshot(destination, {.root = false, .times = c.times}));
    }
    Main::Zflate::SetWorkerCount(0);
    EXPECT_EQ(runs[0].result.error.has_value(), runs[1].result.error.has_value());
    if (runs[0].result.error && runs[1].result.error) {
      EXPECT_EQ(runs[0].result.error->kind, runs[1].result.error->kind);
      EXPECT_EQ(runs[0].result.error->path, runs[1].result.error->path);
    }
    EXPECT_EQ(runs[0].result.cancelled, runs[1].result.cancelled);
    EXPECT_EQ(runs[0].progress, runs[1].progress);
    EXPECT_EQ(Main::Testing::CompareSnapshots(trees[0], trees[1]), std::vector<std::string>{});
    const std::string first = dir / ("out" + std::to_string(index - 2));
    if (c.archive == std::string("a.zip") && c.cancelAt < 0) {
      EXPECT_FALSE(runs[1].result.error);
      EXPECT_EQ(Main::Testing::CompareTrees(dir / "stage/Top", first + "/Top", {.root = true, .attributes = false}),
                std::vector<std::string>{});
    } else if (c.cancelAt < 0) {
      ASSERT_TRUE(runs[1].result.error);
      EXPECT_EQ(runs[1].result.error->kind, ErrorKind::ArchiveError);
      EXPECT_EQ(runs[1].result.error->path.GetStdString(), dir / "damaged.zip");
    } else {
      EXPECT_TRUE(runs[1].result.cancelled);
      EXPECT_EQ(runs[1].progress.size(), static_cast<size_t>(c.cancelAt));
    }
  }
}

}  // namespace

namespace {

// A file that cannot be written while later ones are being made (the file size limit stands
// in for a full disk): on one worker and on many, the extraction fails with that file, the
// archive's first failure, even when the files after it were finished first. The file cut
// short is removed; the files finished stay, whole.
TEST(TreeUnarchiver, AFileThatCannotBeWrittenIsTheErrorOnOneWorkerAndOnMany) {
  ZipTest::ScratchFolder dir;
  for (int i = 0; i < 40; ++i) {
    const size_t size = i == 5 ? 6000 : 100;
    ZipTest::WriteFile(dir / ("stage/Top/f" + std::to_string(100 + i)), std::string(size, 'a' + i % 26));
  }
  const auto zipped = ZipTest::Run("cd '" + dir.Get() + "/stage' && zip -q -r ../a.zip Top");
  ASSERT_EQ(zipped.status, 0) << zipped.output;
  for (const int workers : {1, 8}) {
    SCOPED_TRACE(workers);
    Main::Zflate::SetWorkerCount(workers);
    const Outcome run = [&] {
      const Main::Testing::FileSizeLimit limit(4096);
      return Unarchive(dir / "a.zip", dir / ("out" + std::to_string(workers)));
    }();
    ASSERT_TRUE(run.result.error);
    EXPECT_EQ(run.result.error->kind, ErrorKind::CouldNotWriteFile);
    EXPECT_EQ(run.result.error->path.GetStdString(), dir / ("out" + std::to_string(workers) + "/Top/f105"));
    EXPECT_FALSE(run.result.cancelled);
    const std::string top = dir / ("out" + std::to_string(workers) + "/Top/");
    EXPECT_FALSE(std::filesystem::exists(top + "f105"));
    for (std::string const& name : Listing(top)) {
      EXPECT_EQ(ZipTest::ReadFile(top + name), ZipTest::ReadFile(dir / ("stage/Top/" + name))) << name;
    }
  }
  Main::Zflate::SetWorkerCount(0);
}

// Onto a file system that holds no extended attributes (a ramfs, as FAT and exFAT drives), the
// items that carry some are extracted whole without them, on one worker and on many, the log
// says so once for each extraction, and the extraction succeeds; links are made as ever. An
// attribute no file system holds (a resource fork beyond 64 KiB) fails on its item with the
// system's reason.
TEST(TreeUnarchiver, ExtendedAttributesTheDestinationCannotHoldAreLeftOffAndOtherFailuresSayWhy) {
  ZipTest::ScratchFolder dir;
  ASSERT_NO_FATAL_FAILURE(MakeFixture(dir));
  WriteWithOurWriter(dir, dir / "a.zip");
  const Main::Testing::ScopedTmpfs ramfs(dir / "ramfs", "mode=0755", "ramfs");
  QUORVANE_REQUIRE_MOUNT(ramfs);
  for (const int workers : {1, 8}) {
    SCOPED_TRACE(workers);
    Main::Zflate::SetWorkerCount(workers);
    const std::string destination = ramfs / std::to_string(workers);
    ::testing::internal::CaptureStderr();
    const Outcome run = Unarchive(dir / "a.zip", destination);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(run.result.error) << run.result.error->path.GetStdString() << " " << run.result.error->systemError;
    EXPECT_EQ(Listing(destination), (std::set<std::string>{"Top", "Top/file.txt", "Top/big", "Top/Sub", "Top/Sub/exe",
                                                           "Top/Sub/link"}));
    EXPECT_EQ(ZipTest::ReadFile(destination + "/Top/file.txt"), "hello\n");
    EXPECT_EQ(ZipTest::ReadFile(destination + "/Top/big"), std::string(kBigSize, 'b'));
    EXPECT_EQ(StatusOf(destination + "/Top/file.txt").mode, 0640u);
    EXPECT_EQ(StatusOf(destination + "/Top/file.txt").mtime, kFileTime);
    EXPECT_EQ(LinkTargetOf(destination + "/Top/Sub/link"), "../file.txt");
    EXPECT_EQ(XattrOf(destination + "/Top/file.txt", "user.test"), "<none>");
    const std::string said =
        "Extended attributes not set: the file system of \"" + destination + "\" does not support them";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said), log.rfind(said)) << "said more than once: " << log;
  }
  Main::Zflate::SetWorkerCount(0);

  Main::FileSystem::AppleDoubleContents contents;
  contents.resourceFork.assign(size_t{70000}, 'r');
  const std::optional<std::vector<uint8_t>> image = Main::FileSystem::EncodeAppleDoubleQ(contents);
  ASSERT_TRUE(image.has_value());
  HostileZip zip;
  zip.entries = {HostileZip::Make("a", "a", 0100644u << 16),
                 HostileZip::Make("__MACOSX/._a", std::string(image->begin(), image->end()), 0100644u << 16)};
  ZipTest::WriteFile(dir / "fork.zip", zip.Build());
  const Outcome run = Unarchive(dir / "fork.zip", dir / "fork");
  ASSERT_TRUE(run.result.error);
  EXPECT_EQ(run.result.error->kind, ErrorKind::CouldNotApplyExtendedAttributes);
  EXPECT_EQ(run.result.error->path.GetStdString(), dir / "fork/a");
  EXPECT_EQ(run.result.error->systemError, E2BIG) << std::strerror(run.result.error->systemError);
  EXPECT_EQ(ZipTest::ReadFile(dir / "fork/a"), "a");
}

}  // namespace
