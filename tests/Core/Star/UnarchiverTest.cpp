/*
 * Tests the reader on streams made by the basic writer and on streams built by hand. The round
 * trips write a tree into a CollectingDelegate, extract it with Extract in random pieces and
 * compare the two trees. The other tests feed lists of accepted and refused streams, randomly
 * damaged streams, taken names and outputs that cannot be opened, and check the error kind and
 * that nothing appears outside the destination. Some tests need a file size limit, ramfs or tmpfs
 * mounts, or user extended attributes, and skip when the system lacks them. Tests that change the
 * Zflate worker count set it back to 0 at their end.
 */
#include "Core/Star/Unarchiver.hpp"
#include "StarStreamTestSupport.hpp"

#include "CommonCpp/Zflate/Workers.hpp"
#include "Support/FileSizeLimit.hpp"
#include "Support/ScopedTmpfs.hpp"
#include "Support/TreeSnapshot.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <zlib.h>

namespace {

using namespace StarTest;
using namespace Main::Core::Star;
using Main::GenericArchiving::ExistingFileNamePolicy;
using Unarchiver::ErrorKind;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Raw deflate (window bits -15) of the whole text in one Z_FINISH call. The output is the deflate
// bound plus slack, so the single call can finish, and it is trimmed to what was written.
Bytes Deflate(const std::string& text) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, text.size()) + 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Everything below two roots but the user attributes and the dates of links:
// a link carries no attribute record, so it gets the time it was made.
std::vector<std::string> CompareTrees(const fs::path& expected, const fs::path& actual) {
  return Main::Testing::CompareTrees(expected, actual, {.root = false, .linkTimes = false, .attributes = false});
}

class StarUnarchiver : public ::testing::Test {
 protected:
  // Each test gets its own folder below HOME. destination_ lies inside it but is not created here.
  void SetUp() override {
    root_ = MakeTestFolder("reader");
    destination_ = root_ / "out";
  }
  fs::path root_;
  fs::path destination_;
};

TEST_F(StarUnarchiver, RoundTripsTreesFedInRandomPieces) {
  const fs::path source = root_ / "Top";
  fs::create_directories(source / "sub" / "deeper");
  std::string big;
  std::mt19937 random(11);
  // 700000 bytes alternating 1500 random bytes and 1500 'a's, so compression meets both random and
  // repeating runs.
  for (int i = 0; i < 700000; ++i) {
    big.push_back(i % 3000 < 1500 ? static_cast<char>(random()) : 'a');
  }
  WriteText(source / "big.bin", big);
  WriteText(source / "empty", "");
  WriteText(source / "sub" / "note.txt", "hello");
  // A relative link whose target lies inside the source tree.
  fs::create_symlink("../big.bin", source / "sub" / "link");
  fs::permissions(source / "sub" / "note.txt", fs::perms(0640));
  fs::permissions(source / "sub", fs::perms(0750));
  // Sets both times to the given second, on the link itself when the path is a link.
  const auto set_time = [](const fs::path& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  };
  // Extended attributes travel where the file system has them.
  const bool withAttributes =
      setxattr((source / "sub" / "note.txt").c_str(), "user.star.test", "value", 5, 0) == 0 &&
      setxattr((source / "sub").c_str(), "user.star.folder", "f", 1, 0) == 0;
  // Times are set after every item exists, so no later creation inside a folder moves that
  // folder's time.
  set_time(source / "sub" / "note.txt", 1000000000);
  set_time(source / "sub" / "deeper", 1200000000);
  set_time(source / "sub", 1300000000);
  set_time(source, 1400000000);

  // Four runs: content stored or compressed, each with a 3001-byte buffer the writer prefers full
  // or an 8192-byte one it may hand over partly filled.
  for (bool compressed : {false, true}) {
    for (bool prefersFull : {true, false}) {
      CollectingDelegate delegate(prefersFull ? 3001 : 8192, prefersFull, root_ / "scratch");
      auto writer = BasicArchiver::MakeInstance();
      // The expected total is the content bytes: 700000 for big.bin plus 5 for note.txt.
      ASSERT_TRUE(writer->Begin(&delegate, int64_t{700005}));
      const auto add = [&](const std::string& name) {
        const fs::path path = root_ / name;
        if (fs::is_symlink(path)) {
          return writer->AddSymbolicLink(P(path.string()), P(name), compressed);
        }
        if (fs::is_directory(path)) {
          return writer->AddDirectory(P(path.string()), P(name), kAttributesPolicyAll);
        }
        return writer->AddFile(P(path.string()), P(name), compressed, kAttributesPolicyAll);
      };
      // Each folder is added after its contents.
      for (const char* name : {"Top/big.bin", "Top/empty", "Top/sub/note.txt", "Top/sub/link", "Top/sub/deeper",
                               "Top/sub", "Top"}) {
        ASSERT_TRUE(add(name)) << name;
      }
      ASSERT_TRUE(writer->End());

      const fs::path destination = MakeTestFolder("roundtrip");
      // Each run gets its own seed from 0 to 3. Odd seeds, the prefersFull runs, feed pieces of up
      // to 70000 bytes and even ones pieces of up to 300.
      const uint32_t seed = compressed * 2 + prefersFull;
      Extraction done = Extract(delegate.output, destination, seed, ExistingFileNamePolicy::AddSpaceNumber,
                                seed % 2 ? 70000 : 300);
      ASSERT_TRUE(done.fed && done.ended && !done.error) << compressed << prefersFull;
      EXPECT_EQ(CompareTrees(source, destination / "Top"), std::vector<std::string>{}) << compressed << prefersFull;
      // On an empty destination the top-level name maps to itself.
      EXPECT_EQ(done.names.at(P("Top")), P("Top"));
      if (withAttributes) {
        char value[16] = {};
        // getxattr returns the value's length: 5 for "value" and 1 for "f".
        EXPECT_EQ(getxattr((destination / "Top" / "sub" / "note.txt").c_str(), "user.star.test", value, 16), 5);
        EXPECT_EQ(std::string(value), "value");
        EXPECT_EQ(getxattr((destination / "Top" / "sub").c_str(), "user.star.folder", value, 16), 1);
      }

      // A second extraction into the same folder goes under a new name.
      done = Extract(delegate.output, destination, seed + 5);
      ASSERT_TRUE(done.fed && done.ended && !done.error);
      // With AddSpaceNumber the taken name "Top" becomes "Top 2".
      EXPECT_EQ(done.names.at(P("Top")), P("Top 2"));
      EXPECT_EQ(CompareTrees(source, destination / "Top 2"), std::vector<std::string>{});
    }
  }
}

// A file that cannot be written while later ones are being made (the file size limit stands
// in for a full disk): on one worker and on many, the extraction fails with that file, the
// archive's first failure, even when the files after it were finished first. The file cut
// short is removed, also when it carries an extended attribute, which has all its bytes written
// at its close; the files finished stay, whole.
TEST_F(StarUnarchiver, AFileThatCannotBeWrittenIsTheErrorOnOneWorkerAndOnMany) {
  for (const bool withAttribute : {false, true}) {
    SCOPED_TRACE(withAttribute ? "with an attribute" : "without attributes");
    const fs::path source = root_ / (withAttribute ? "marked" : "plain");
    fs::create_directories(source / "Top");
    // Forty files of 100 bytes, except f105 at 6000 bytes, the only one above the 4096-byte limit
    // set below. Even-numbered files are compressed and f105 is not.
    for (int i = 0; i < 40; ++i) {
      WriteText(source / "Top" / ("f" + std::to_string(100 + i)), std::string(i == 5 ? 6000 : 100, 'a'));
    }
    if (withAttribute && setxattr((source / "Top" / "f105").c_str(), "user.xdg.origin.url", "https://x", 9, 0) != 0) {
      GTEST_SKIP() << "the scratch folder takes no user attributes: " << std::strerror(errno);
    }
    CollectingDelegate delegate(8192, false, root_ / "scratch");
    auto writer = BasicArchiver::MakeInstance();
    ASSERT_TRUE(writer->Begin(&delegate, int64_t{10000}));
    for (int i = 0; i < 40; ++i) {
      const std::string name = "Top/f" + std::to_string(100 + i);
      ASSERT_TRUE(writer->AddFile(P((source / name).string()), P(name), i % 2 == 0, kAttributesPolicyAll));
    }
    ASSERT_TRUE(writer->End());

    for (const int workers : {1, 8}) {
      SCOPED_TRACE(workers);
      // The worker count is global, so it is set back to 0 after the loop.
      Main::Zflate::SetWorkerCount(workers);
      const fs::path destination = source / ("out" + std::to_string(workers));
      const Extraction done = [&] {
        // The limit lasts only while Extract runs, so the reads that follow are not held to it.
        const Main::Testing::FileSizeLimit limit(4096);
        return Extract(delegate.output, destination, 3, ExistingFileNamePolicy::AddSpaceNumber, 70000);
      }();
      ASSERT_TRUE(done.error);
      EXPECT_EQ(done.error->kind, ErrorKind::CouldNotWriteFile);
      ASSERT_TRUE(done.error->path);
      // The error names f105 with EFBIG, and f105 itself is gone from the destination.
      EXPECT_EQ(done.error->path->GetStdString(), (destination / "Top" / "f105").string());
      EXPECT_EQ(done.error->systemError, EFBIG);
      EXPECT_FALSE(fs::exists(destination / "Top" / "f105"));
      // Every file left in Top must match its source byte for byte.
      for (const fs::directory_entry& entry : fs::directory_iterator(destination / "Top")) {
        const fs::path name = entry.path().filename();
        EXPECT_TRUE(ReadAll(entry.path()) == ReadAll(source / "Top" / name)) << name << " differs";
      }
    }
  }
  Main::Zflate::SetWorkerCount(0);
}

// Onto a file system that holds no extended attributes (a ramfs, as FAT and exFAT drives), the
// files and folders that carry some are extracted whole without them, on one worker and on
// many, the log says so once for each extraction, and the extraction succeeds. Onto one that
// holds them but has no room left for them (a tmpfs whose inode space is used up), it fails on
// the item, with the system's reason.
TEST_F(StarUnarchiver, ExtendedAttributesTheDestinationCannotHoldAreLeftOffAndOtherFailuresSayWhy) {
  const fs::path source = root_ / "Top";
  fs::create_directories(source / "sub");
  WriteText(source / "sub" / "a.txt", std::string(5000, 'a'));
  WriteText(source / "b.txt", "b");
  // The same 3000-byte value is set on two files and on a folder.
  const std::string url(3000, 'u');
  for (const fs::path& item : {source / "sub" / "a.txt", source / "b.txt", source / "sub"}) {
    if (setxattr(item.c_str(), "user.xdg.origin.url", url.data(), url.size(), 0) != 0) {
      GTEST_SKIP() << "the scratch folder takes no user attributes: " << std::strerror(errno);
    }
  }
  CollectingDelegate delegate(8192, false, root_ / "scratch");
  auto writer = BasicArchiver::MakeInstance();
  ASSERT_TRUE(writer->Begin(&delegate, int64_t{10000}));
  ASSERT_TRUE(writer->AddFile(P((source / "sub" / "a.txt").string()), P("Top/sub/a.txt"), true, kAttributesPolicyAll));
  ASSERT_TRUE(writer->AddDirectory(P((source / "sub").string()), P("Top/sub"), kAttributesPolicyAll));
  ASSERT_TRUE(writer->AddFile(P((source / "b.txt").string()), P("Top/b.txt"), false, kAttributesPolicyAll));
  ASSERT_TRUE(writer->AddDirectory(P(source.string()), P("Top"), kAttributesPolicyAll));
  ASSERT_TRUE(writer->End());

  // A ramfs mount, which keeps no user extended attributes.
  const Main::Testing::ScopedTmpfs ramfs((root_ / "ramfs").string(), "mode=0755", "ramfs");
  QUORVANE_REQUIRE_MOUNT(ramfs);
  for (const int workers : {1, 8}) {
    SCOPED_TRACE(workers);
    Main::Zflate::SetWorkerCount(workers);
    const fs::path destination = ramfs / std::to_string(workers);
    ::testing::internal::CaptureStderr();
    const Extraction done = Extract(delegate.output, destination);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(done.error) << static_cast<int>(done.error->kind) << " " << std::strerror(done.error->systemError);
    EXPECT_EQ(CompareTrees(source, destination / "Top"), std::vector<std::string>{});
    const std::string said = "Extended attributes not set: the file system of \"" + destination.string() +
                             "\" does not support them";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said), log.rfind(said)) << "said more than once: " << log;
  }
  Main::Zflate::SetWorkerCount(0);

  // Four inodes: the root, "Top", "sub" and "a.txt" leave no room for an attribute.
  const Main::Testing::ScopedTmpfs tmpfs((root_ / "tmpfs").string(), "size=1m,nr_inodes=4,mode=0755");
  QUORVANE_REQUIRE_MOUNT(tmpfs);
  const std::string probe = tmpfs / "probe";
  WriteText(probe, "");
  // The tmpfs counts as holding attributes unless setxattr fails with EOPNOTSUPP. A failure for
  // any other reason still counts as holding them.
  const bool holdsAttributes = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0 || errno != EOPNOTSUPP;
  fs::remove(probe);
  if (!holdsAttributes) {
    GTEST_SKIP() << "this system's tmpfs holds no user attributes";
  }
  const Extraction done = Extract(delegate.output, tmpfs.Get());
  ASSERT_TRUE(done.error);
  EXPECT_EQ(done.error->kind, ErrorKind::ExtendedAttributesError);
  ASSERT_TRUE(done.error->path);
  // a.txt is the first item that needs an attribute, and it gets ENOSPC.
  EXPECT_EQ(done.error->path->GetStdString(), tmpfs / "Top/sub/a.txt");
  EXPECT_EQ(done.error->systemError, ENOSPC) << std::strerror(done.error->systemError);
}

TEST_F(StarUnarchiver, AcceptedStreams) {
  const fs::path outside = root_ / "outside";
  struct Case {
    const char* what;
    Bytes stream;
    // The expected top-level names are listed in sorted order, to match the sorted listing below.
    std::vector<std::string> created;  // below the destination
  };
  const std::vector<Case> cases = {
      {"nothing at all", {}, {}},
      {"no header, unknown record types skipped",
       Join({RawRecord(7, {1, 2, 3}), EntryRecord(0, "a"), RawRecord(200, {}), ContentRecord("x"),
             RawRecord(6, Bytes(17))}),
       {"a"}},
      {"version 2 stream", Join({HeaderRecord(2, 2), EntryRecord(1, "d")}), {"d"}},
      {"compressed file without content", Join({HeaderRecord(), EntryRecord(0, "e", 1)}), {"e"}},
      {"dots alone get new names inside", Join({EntryRecord(1, "."), EntryRecord(0, "..")}), {". 2", ".. 2"}},
      {"relative link pointing out is only a link",
       Join({EntryRecord(2, "l"), ContentRecord("../outside"), EntryRecord(1, "d")}),
       {"d", "l"}},
  };
  for (const Case& c : cases) {
    const fs::path destination = MakeTestFolder("accepted");
    // Pieces of at most 4 bytes split every five-byte record prefix.
    const Extraction done = Extract(c.stream, destination, 3, ExistingFileNamePolicy::AddSpaceNumber, 4);
    EXPECT_TRUE(done.fed && done.ended && !done.error) << c.what;
    std::vector<std::string> created;
    // A stream with no entries may leave the destination uncreated.
    if (fs::exists(destination)) {
      for (const auto& entry : fs::directory_iterator(destination)) {
        created.push_back(entry.path().filename().string());
      }
    }
    std::sort(created.begin(), created.end());
    EXPECT_EQ(created, c.created) << c.what;
  }
  // The link pointing out is made only as a link; nothing is created through it.
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(StarUnarchiver, RefusedStreams) {
  // A folder outside the destination that hostile streams aim at.
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  fs::permissions(outside, fs::perms(0755));
  const std::string outsideText = outside.string();
  // A 32769-byte target for the case of a link target that is too long.
  const std::string longTarget(32769, 'x');
  Bytes unfinished = Deflate("hello hello hello");
  // Dropping the last byte leaves a deflate stream without its end.
  unfinished.pop_back();

  struct Case {
    const char* what;
    Bytes stream;
    ErrorKind kind;
    bool failsInFeed;  // otherwise only End reports it
  };
  // The Unix payload in "unix attributes too short" has 17 bytes, one fewer than the 18 bytes that
  // UnixRecord writes.
  const std::vector<Case> cases = {
      {"absolute name", EntryRecord(0, outsideText + "/abs"), ErrorKind::BadData, true},
      {"dot-dot component", EntryRecord(0, "../outside/evil"), ErrorKind::BadData, true},
      {"dot-dot inside", EntryRecord(0, "a/../../outside/evil"), ErrorKind::BadData, true},
      {"empty component", EntryRecord(0, "a//b"), ErrorKind::BadData, true},
      {"file through a link of the same archive",
       Join({EntryRecord(2, "a"), ContentRecord(outsideText), EntryRecord(0, "a/evil"), ContentRecord("x")}),
       ErrorKind::BadData, true},
      {"folder through a link of the same archive",
       Join({EntryRecord(1, "a/b"), EntryRecord(2, "a/b/c"), ContentRecord(outsideText), EntryRecord(1, "a/b/c/d")}),
       ErrorKind::BadData, true},
      {"folder over a link of the same archive",
       Join({EntryRecord(2, "a"), ContentRecord(outsideText), EntryRecord(1, "a"), UnixRecord(0, 0777)}),
       ErrorKind::CouldNotCreateDirectory, false},
      {"file over a link of the same archive",
       Join({EntryRecord(2, "a"), ContentRecord(outsideText + "/evil"), EntryRecord(0, "a"), ContentRecord("x")}),
       ErrorKind::FileAlreadyExists, true},
      {"header not first", Join({EntryRecord(1, "d"), HeaderRecord()}), ErrorKind::BadData, true},
      {"second header", Join({HeaderRecord(), HeaderRecord()}), ErrorKind::BadData, true},
      {"header needing a newer reader", RawRecord(0, {3, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       ErrorKind::BadData, true},
      {"header with oldest above version", RawRecord(0, {1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       ErrorKind::BadData, true},
      {"content before any entry", ContentRecord("x"), ErrorKind::BadData, true},
      {"attributes before any entry", UnixRecord(0, 0644), ErrorKind::BadData, true},
      {"reserved record before any entry", RawRecord(6, Bytes(17)), ErrorKind::BadData, true},
      {"content for a folder", Join({EntryRecord(1, "d"), ContentRecord("x")}), ErrorKind::BadData, true},
      {"extended attributes for a link", Join({EntryRecord(2, "l"), RawRecord(5, {0x03, 0x00})}), ErrorKind::BadData,
       true},
      {"second unix attributes", Join({EntryRecord(1, "d"), UnixRecord(0, 0755), UnixRecord(0, 0755)}),
       ErrorKind::BadData, true},
      {"second mac attributes", Join({EntryRecord(1, "d"), RawRecord(4, {0}), RawRecord(4, {0})}), ErrorKind::BadData,
       true},
      {"bad entry kind", RawRecord(1, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a'}), ErrorKind::BadData, true},
      {"unix attributes too short", Join({EntryRecord(1, "d"), RawRecord(3, Bytes(17))}), ErrorKind::BadData, true},
      {"entry too large to gather", RawRecord(1, Bytes(65537, 'a')), ErrorKind::BadData, true},
      {"link target too long", Join({EntryRecord(2, "l"), ContentRecord(longTarget)}), ErrorKind::BadData, true},
      {"link without target", EntryRecord(2, "l"), ErrorKind::BadData, false},
      {"link target holding a zero byte", Join({EntryRecord(2, "l"), RawRecord(2, {'a', 0, 'b'})}),
       ErrorKind::BadData, false},
      {"damaged deflate data", Join({EntryRecord(0, "f", 1), RawRecord(2, {0xFF, 0xFF, 0xFF, 0xFF})}),
       ErrorKind::BadData, true},
      {"data after the deflate stream", Join({EntryRecord(0, "f", 1), RawRecord(2, {0x03, 0x00, 0x01})}),
       ErrorKind::BadData, true},
      {"unfinished deflate stream", Join({EntryRecord(0, "f", 1), RawRecord(2, unfinished)}), ErrorKind::BadData,
       false},
      {"unfinished deflate stream in extended attributes", Join({EntryRecord(0, "f"), RawRecord(5, unfinished)}),
       ErrorKind::BadData, false},
      {"cut inside a content record", Join({EntryRecord(0, "f"), Bytes{0x02, 0x09, 0, 0, 0, 'a'}}),
       ErrorKind::BadData, false},
      {"cut inside a record header", Join({EntryRecord(1, "d"), Bytes{0x02, 0x01}}), ErrorKind::BadData, false},
      {"empty last record", Join({EntryRecord(1, "d"), RawRecord(2, {})}), ErrorKind::BadData, false},
  };
  for (const Case& c : cases) {
    const fs::path destination = MakeTestFolder("refused");
    // Piece sizes of 64 keep gathered records split across pieces.
    const Extraction done = Extract(c.stream, destination, 5, ExistingFileNamePolicy::AddSpaceNumber, 64);
    EXPECT_EQ(done.fed, !c.failsInFeed) << c.what;
    // End reports only a failure that it found itself.
    EXPECT_EQ(done.ended, c.failsInFeed) << c.what;
    ASSERT_TRUE(done.error.has_value()) << c.what;
    EXPECT_EQ(done.error->kind, c.kind) << c.what;
    // After each case the outside folder must still be empty and keep mode 0755, so no entry and
    // no permission record reached it through a link.
    EXPECT_TRUE(fs::is_empty(outside)) << c.what;
    struct stat status {};
    ASSERT_EQ(stat(outside.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u) << c.what;
  }
}

TEST_F(StarUnarchiver, DamagedStreamsStayInsideTheDestination) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  const Bytes deflated = Deflate(std::string(3000, 'z') + "tail");
  // A valid stream: a header, a folder with Unix attributes, a link pointing outside, a compressed
  // file followed by a type 4 record, a link to "..", and a file inside the folder.
  const Bytes valid = Join({HeaderRecord(1, 1, 10), EntryRecord(1, "a/b"), UnixRecord(5, 0755),
                            EntryRecord(2, "a/l"), ContentRecord(outside.string()), EntryRecord(0, "a/f", 1),
                            RawRecord(2, deflated), RawRecord(4, {1}), EntryRecord(2, "a/up"), ContentRecord(".."),
                            EntryRecord(0, "a/b/g"), ContentRecord("data")});
  // The undamaged stream must extract cleanly before the damaged rounds start.
  ASSERT_TRUE(Extract(valid, MakeTestFolder("valid")).ended);
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = valid;
    // Each round overwrites 1 to 4 random bytes, and every third round also cuts the stream short.
    // The result of Extract is ignored; only containment is checked.
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) {
      damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
    }
    if (round % 3 == 0) {
      damaged.resize(random() % damaged.size());
    }
    const fs::path destination = root_ / ("d" + std::to_string(round));
    Extract(damaged, destination, round, ExistingFileNamePolicy::AddSpaceNumber, 1 + round % 50);
    ASSERT_TRUE(fs::is_empty(outside)) << round;
  }
  // Besides outside, the root may hold only the per-round "d" destinations, and those must be
  // folders.
  for (const auto& entry : fs::directory_iterator(root_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "outside" || (name[0] == 'd' && entry.is_directory())) << name;
  }
}

TEST_F(StarUnarchiver, ExistingNamesAndOpenFailures) {
  fs::create_directories(destination_ / "Top");
  const Bytes stream = Join({HeaderRecord(), EntryRecord(0, "Top/a"), ContentRecord("x")});
  // Top already exists, so GiveUp fails on the first top-level name and reports that path.
  Extraction done = Extract(stream, destination_, 1, ExistingFileNamePolicy::GiveUp);
  ASSERT_TRUE(done.error.has_value());
  EXPECT_EQ(done.error->kind, ErrorKind::FileAlreadyExists);
  EXPECT_EQ(done.error->path, P((destination_ / "Top").string()));

  // Under GiveUp, an entry named "." also fails as a name that is taken.
  done = Extract(Join({EntryRecord(1, "."), EntryRecord(0, "x")}), destination_, 1, ExistingFileNamePolicy::GiveUp);
  ASSERT_TRUE(done.error.has_value());
  EXPECT_EQ(done.error->kind, ErrorKind::FileAlreadyExists);

  // Top-2 is free, so Top-2/a is made. A second entry with the same path in the same stream then
  // fails with FileAlreadyExists instead of being renumbered.
  done = Extract(Join({EntryRecord(0, "Top-2/a"), EntryRecord(0, "Top-2/a")}), destination_, 1,
                 ExistingFileNamePolicy::AddHyphenNumber);
  ASSERT_TRUE(done.error.has_value());
  EXPECT_EQ(done.error->kind, ErrorKind::FileAlreadyExists);
  EXPECT_EQ(done.error->path, P((destination_ / "Top-2" / "a").string()));

  // An output that cannot be opened (a regular file where a folder must be).
  WriteText(destination_ / "plain", "");
  // New/a is made as a file, so New/a/b cannot be opened. The failure shows during Feed and names
  // that path.
  done = Extract(Join({EntryRecord(0, "New/a"), EntryRecord(0, "New/a/b"), ContentRecord("x")}), destination_);
  ASSERT_TRUE(done.error.has_value());
  EXPECT_FALSE(done.fed);
  EXPECT_EQ(done.error->kind, ErrorKind::CouldNotWriteFile);
  EXPECT_EQ(done.error->path, P((destination_ / "New" / "a" / "b").string()));
}

TEST_F(StarUnarchiver, PullModeAndByteCounts) {
  // The header states 3 content bytes; after the 5-byte content both counts read 5.
  const Bytes stream = Join({HeaderRecord(1, 1, 3), EntryRecord(0, "f"), ContentRecord("hello"), EntryRecord(1, "d")});
  WriteText(root_ / "stream", std::string(stream.begin(), stream.end()));
  auto reader = Unarchiver::MakeInstance();
  ASSERT_TRUE(reader->Begin(P(destination_.string()), ExistingFileNamePolicy::AddSpaceNumber));
  // UnarchiveFile reads the whole stream from the given path instead of taking it through Feed.
  EXPECT_EQ(reader->UnarchiveFile(P((root_ / "stream").string())), Unarchiver::PullResult::Finished);
  EXPECT_EQ(reader->GetProcessedByteCount(), 5);
  EXPECT_EQ(reader->GetTotalByteCount(), 5);
  EXPECT_TRUE(reader->End());
  EXPECT_EQ(ReadAll(destination_ / "f"), "hello");

  ASSERT_TRUE(reader->Begin(P(destination_.string()), ExistingFileNamePolicy::AddSpaceNumber));
  // A missing stream file fails the pull with CouldNotReadFile, and End still returns true.
  EXPECT_EQ(reader->UnarchiveFile(P((root_ / "missing").string())), Unarchiver::PullResult::Failed);
  EXPECT_EQ(reader->GetError().kind, ErrorKind::CouldNotReadFile);
  EXPECT_TRUE(reader->End());
}

}  // namespace

namespace {

TEST(StarUnarchiverDotNames, FolderNamedDotOrDotDotNeverTouchesTheDestinationOrItsParent) {
  // "." and ".." name the destination itself and the folder holding it: an
  // archive item with such a name must neither be made there nor pass its
  // permissions, date or attributes on to those folders, whether the
  // destination exists yet or not.
  for (const char* name : {".", ".."}) {
    for (const bool destinationExists : {false, true}) {
      for (const ExistingFileNamePolicy policy :
           {ExistingFileNamePolicy::GiveUp, ExistingFileNamePolicy::AddSpaceNumber}) {
        // Eight runs: each name, with and without an existing destination, under GiveUp and under
        // AddSpaceNumber, each in a fresh parent folder.
        const fs::path parent = MakeTestFolder("dots");
        const fs::path destination = parent / "out";
        if (destinationExists) {
          fs::create_directories(destination);
          fs::permissions(destination, fs::perms(0755));
        }
        fs::permissions(parent, fs::perms(0755));
        struct stat before {};
        ASSERT_EQ(stat(parent.c_str(), &before), 0);
        // The folder's Unix record asks for mode 0777, so that mode on the parent or the
        // destination would show it was passed on.
        const Extraction done = Extract(Join({HeaderRecord(), EntryRecord(1, name), UnixRecord(5, 0777)}),
                                        destination, 1, policy);
        const std::string what = std::string(name) + (destinationExists ? " existing" : " missing") + " policy " +
                                 std::to_string(static_cast<int>(policy));
        struct stat after {};
        ASSERT_EQ(stat(parent.c_str(), &after), 0);
        // The parent keeps its mode and its modification time.
        EXPECT_EQ(after.st_mode & 07777, 0755u) << what;
        EXPECT_EQ(after.st_mtime, before.st_mtime) << what;
        if (fs::exists(destination)) {
          struct stat own {};
          ASSERT_EQ(stat(destination.c_str(), &own), 0);
          EXPECT_NE(own.st_mode & 07777, 0777u) << what;
        }
        // Only an existing destination with AddSpaceNumber succeeds, with one renamed folder;
        // every other combination must fail.
        if (destinationExists && policy == ExistingFileNamePolicy::AddSpaceNumber) {
          // Renamed like any taken name: one new folder inside the destination.
          ASSERT_FALSE(done.error.has_value()) << what;
          ASSERT_EQ(done.names.size(), 1u) << what;
          const std::string chosen = done.names.begin()->second.GetStdString();
          EXPECT_TRUE(chosen != "." && chosen != "..") << what;
          EXPECT_TRUE(fs::is_directory(destination / chosen)) << what << " " << chosen;
        } else {
          EXPECT_TRUE(done.error.has_value()) << what;
        }
      }
    }
  }
}

}  // namespace
