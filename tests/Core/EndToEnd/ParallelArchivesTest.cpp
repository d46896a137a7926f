// Both backup kinds written on one worker and on many: the same archives, the same
// restored trees, a large file with compressible and random stretches restored bit for bit,
// and a cancel inside a large file that leaves nothing.
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Zflate/Workers.hpp"
#include "CommonCpp/Zip/BasicArchiver.hpp"
#include "CommonCpp/Zip/TreeArchiver.hpp"
#include "CommonCpp/Zip/TreeUnarchiver.hpp"
#include "Core/Cryptor/Decryptor.hpp"
#include "Core/Cryptor/Encryptor.hpp"
#include "Core/Cryptor/SecretKey.hpp"
#include "Core/Cryptor/Sodium.hpp"
#include "Core/Star/TreeArchiver.hpp"
#include "Support/FileContents.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TreeSnapshot.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Main::FileSystem::FileKind;
using Main::Testing::CompareTrees;
using Main::Testing::ScratchFolder;

// Takes the text by value and moves it into MakePath, so the many call sites below can pass
// temporaries and string literals without extra copies.
Main::FileSystem::Path P(std::string text) {
  return Main::FileSystem::MakePath(std::move(text));
}

// Sets the worker count for one scope.
class Workers {
 public:
  // The count goes to a process-wide setting in Zflate, so it affects every archiver and encryptor
  // call made while this object lives.
  explicit Workers(int count) { Main::Zflate::SetWorkerCount(count); }
  // Sets the count back to 0 on leaving the scope, so a later loop pass or test does not inherit
  // it. Copying is deleted so that only one object resets the count.
  ~Workers() { Main::Zflate::SetWorkerCount(0); }
  Workers(Workers const&) = delete;
  Workers& operator=(Workers const&) = delete;
};

// Stretches of a few hundred KB to a few MB, text and random bytes in turn, so that some
// blocks shrink and some do not, and stretches start anywhere inside a block.
void WriteMixedFile(std::string const& path, int64_t size, uint64_t seed) {
  // A fixed seed gives the same file on every run, so the archives written from it can be compared
  // from run to run.
  std::mt19937_64 random(seed);
  std::ofstream out(path, std::ios::binary);
  // 1 << 15 words of 8 bytes is 262144 bytes of random data, refilled for each random chunk
  // written.
  std::vector<uint64_t> words(1 << 15);
  std::string const line = "backups are kept in dated files, one per run, in the folder the user chose\n";
  int64_t written = 0;
  bool text = true;
  while (written < size) {
    // Each stretch is 300000 to 3299999 bytes, cut to what is left. For example, with size 70000
    // the first stretch is all 70000 bytes, so the whole file is text.
    int64_t const stretch = std::min<int64_t>(size - written, 300000 + static_cast<int64_t>(random() % 3000000));
    for (int64_t done = 0; done < stretch;) {
      if (text) {
        // Text is written a line at a time. A stretch may end in the middle of a line, and the
        // next text stretch starts again at the beginning of the line.
        int64_t const n = std::min<int64_t>(stretch - done, static_cast<int64_t>(line.size()));
        out.write(line.data(), n);
        done += n;
      } else {
        for (uint64_t& word : words) {
          word = random();
        }
        // A random chunk is at most 262144 bytes. The buffer is refilled from the generator before
        // each chunk, so no chunk repeats an earlier one.
        int64_t const n = std::min<int64_t>(stretch - done, static_cast<int64_t>(words.size() * 8));
        out.write(reinterpret_cast<char const*>(words.data()), n);
        done += n;
      }
    }
    written += stretch;
    // Stretches alternate, and the first one is always text.
    text = !text;
  }
}

// Compares the two files in 1 MiB chunks. A difference in length shows up as unequal gcount values
// in the chunk where the shorter file ends.
bool SameFile(std::string const& a, std::string const& b) {
  std::ifstream left(a, std::ios::binary);
  std::ifstream right(b, std::ios::binary);
  std::vector<char> x(1 << 20);
  std::vector<char> y(1 << 20);
  for (;;) {
    left.read(x.data(), static_cast<std::streamsize>(x.size()));
    right.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (left.gcount() != right.gcount() || !std::equal(x.begin(), x.begin() + left.gcount(), y.begin())) {
      return false;
    }
    // This is reached only when both reads returned the same count. So a count of zero means both
    // files ended together, and every earlier chunk matched.
    if (left.gcount() == 0) {
      return true;
    }
  }
}

class ParallelArchivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Generating the key depends on sodium being ready, so the check comes first and ends the test
    // if it fails.
    ASSERT_TRUE(Main::Core::IsSodiumReady());
    key.Generate();
  }

  Main::Zip::TreeArchiver::Result Zip(std::string const& source, FileKind kind, std::string const& archive,
                                      Main::Zip::TreeArchiver::ProgressCallback const& progress = {},
                                      Main::Zip::TreeArchiver::ExtendedAttributesPolicy policy =
                                          Main::Zip::TreeArchiver::ExtendedAttributesPolicy::StoreAsAppleDouble) {
    // Every archive names its root entry "Item", which is why restored trees are looked for under
    // .../Item.
    return Main::Zip::TreeArchiver::Archive(P(source), kind, P("Item"), P(archive), policy, progress);
  }

  bool Unzip(std::string const& archive, std::string const& folder) {
    auto const result = Main::Zip::TreeUnarchiver::Unarchive(
        P(archive), P(folder), Main::GenericArchiving::ExistingFileNamePolicy::AddHyphenNumber,
        Main::Zip::TreeUnarchiver::AppleMacExtendedAttributesPolicy{1, 0}, {}, {});
    // Success needs both no error and no cancel. A cancelled run without an error still counts as
    // a failure.
    return !result.error && !result.cancelled;
  }

  Main::Core::Cryptor::Encryptor::Result Encrypt(std::string const& source, FileKind kind, std::string const& output,
                                                 Main::Core::Cryptor::Encryptor::ProgressFunction progress = {}) {
    Main::Core::Cryptor::Encryptor::Source input;
    input.source = P(source);
    input.kind = kind;
    input.name = P("Item");
    // Holds a pointer to the fixture's key, which lives as long as the test, so the pointer is
    // valid for the whole call.
    input.key = &key;
    Main::Core::Cryptor::Encryptor::Destination destination;
    destination.file = P(output);
    destination.progress = std::move(progress);
    return Main::Core::Cryptor::MakeEncryptor()->Encrypt(input, destination);
  }

  bool Decrypt(std::string const& file, std::string const& folder) {
    Main::Core::Cryptor::Decryptor::Source source;
    source.file = P(file);
    source.key = &key;
    Main::Core::Cryptor::Decryptor::Destination destination;
    destination.folder = P(folder);
    // Only Code::Done counts as success. Any other code makes the caller's assertion fail.
    return Main::Core::Cryptor::MakeDecryptor()->Decrypt(source, destination).code ==
           Main::Core::Cryptor::Decryptor::Code::Done;
  }

  // The record stream of an encrypted backup, before sealing.
  std::vector<uint8_t> RecordStream(std::string const& source) {
    std::vector<uint8_t> stream;
    // The archiver writes into this 100000-byte buffer. Each output call appends the first count
    // bytes of the buffer to the stream and ignores the other arguments.
    std::vector<uint8_t> buffer(100000);
    Main::Core::Star::TreeArchiver::Input input;
    input.source = P(source);
    input.sourceKind = FileKind::Directory;
    input.baseName = P("Item");
    Main::Core::Star::TreeArchiver::Output output;
    output.kind = Main::Core::Star::TreeArchiver::OutputKind::Buffer;
    output.buffer = {buffer.data(), static_cast<int64_t>(buffer.size())};
    output.output = [&](int64_t count, int64_t, bool&) {
      stream.insert(stream.end(), buffer.begin(), buffer.begin() + count);
    };
    auto const result = Main::Core::Star::MakeTreeArchiver()->Archive(input, output);
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return from the function, which
    // cannot be done in a function that returns a value.
    EXPECT_EQ(result.code, Main::Core::Star::TreeArchiver::Code::Done);
    return stream;
  }

  ScratchFolder scratch;
  Main::Core::Cryptor::SecretKey key;
};

// One worker or many: byte for byte the same Zip file and record stream, and restored trees
// equal to the source.
TEST_F(ParallelArchivesTest, OneWorkerAndManyWriteTheSameArchives) {
  std::string const source = scratch / "source";
  // The return value tells whether the tree got extended attributes, and it decides whether the
  // snapshots compare them.
  bool const hasAttributes = Main::Testing::MakeRichTree(source);
  // A size that is not a round number of MiB makes the last block partial, and each file gets its
  // own seed.
  WriteMixedFile(source + "/mixed.bin", 5 * 1024 * 1024 + 4321, 1);
  WriteMixedFile(source + "/small.txt", 70000, 2);
  // Zip times have two-second steps.
  struct timespec const even[2] = {{1600000000, 0}, {1600000000, 0}};
  for (char const* name : {"/mixed.bin", "/small.txt"}) {
    // Zip stores times in two-second steps, so both files get the even second 1600000000 and their
    // times come back exactly. AT_SYMLINK_NOFOLLOW sets the file's own times.
    ASSERT_EQ(::utimensat(AT_FDCWD, (source + name).c_str(), even, AT_SYMLINK_NOFOLLOW), 0);
  }
  Main::Testing::SnapshotOptions options;
  options.root = false;
  options.attributes = hasAttributes;

  std::vector<std::vector<uint8_t>> zips;
  std::vector<std::vector<uint8_t>> streams;
  // One pass with 1 worker and one with 8. Each pass pushes one entry, so index 0 holds the
  // one-worker results and index 1 the eight-worker results.
  for (int const count : {1, 8}) {
    SCOPED_TRACE(testing::Message() << count << " workers");
    Workers const workers(count);
    std::string const tag = std::to_string(count);
    std::string const zip = scratch / ("backup-" + tag + ".zip");
    ASSERT_FALSE(Zip(source, FileKind::Directory, zip).error);
    // Extended attributes are packed through a scratch file, whose time each entry takes:
    // the archives are compared without them.
    std::string const plain = scratch / ("plain-" + tag + ".zip");
    ASSERT_FALSE(Zip(source, FileKind::Directory, plain, {}, Main::Zip::TreeArchiver::ExtendedAttributesPolicy::Omit)
                     .error);
    // Only the archives without attributes are compared byte for byte. The archive with attributes
    // is still restored and checked against the source below.
    zips.push_back(Main::Testing::ReadFileBytes(plain));
    ASSERT_TRUE(Unzip(zip, scratch / ("unzipped-" + tag)));
    // Link times are compared after unzipping but not after decrypting. This flag is switched on
    // each pass before each comparison.
    options.linkTimes = true;
    EXPECT_EQ(CompareTrees(source, scratch / ("unzipped-" + tag + "/Item"), options), std::vector<std::string>{});

    std::string const encrypted = scratch / ("backup-" + tag + ".encrypted");
    ASSERT_EQ(Encrypt(source, FileKind::Directory, encrypted).code, Main::Core::Cryptor::Encryptor::Code::Done);
    ASSERT_TRUE(Decrypt(encrypted, scratch / ("decrypted-" + tag)));
    options.linkTimes = false;  // the encrypted format keeps no times of links
    EXPECT_EQ(CompareTrees(source, scratch / ("decrypted-" + tag + "/Item"), options), std::vector<std::string>{});
    streams.push_back(RecordStream(source));
  }
  // A failed ASSERT in the loop returns from the test, so when these lines are reached both
  // vectors hold two entries.
  EXPECT_TRUE(zips[0] == zips[1]);
  EXPECT_TRUE(streams[0] == streams[1]);
}

// A file smaller than one block is written as the library itself writes it from the file:
// the same deflated bytes, sizes, CRC and text marking.
TEST_F(ParallelArchivesTest, SmallFilesAreWrittenAsTheLibraryWritesThem) {
  struct Case {
    char const* name;
    int64_t size;
    bool text;
  };
  // Three cases: 100000 bytes of text, 30000 binary bytes, and a text file of a single byte.
  for (Case const& c : {Case{"notes.txt", 100000, true}, Case{"data.bin", 30000, false}, Case{"one.txt", 1, true}}) {
    SCOPED_TRACE(c.name);
    std::string const file = scratch / c.name;
    if (c.text) {
      std::string text;
      while (static_cast<int64_t>(text.size()) < c.size) {
        text += "a line of plain text, " + std::to_string(text.size()) + "\n";
      }
      // Trims the last line so that the file is exactly c.size bytes.
      text.resize(static_cast<size_t>(c.size));
      std::ofstream(file, std::ios::binary) << text;
    } else {
      WriteMixedFile(file, c.size, 8);
      std::vector<uint8_t> bytes = Main::Testing::ReadFileBytes(file);
      // Sets bytes 0, 7, 14 and so on to zero, on top of the mixed content.
      for (size_t i = 0; i < bytes.size(); i += 7) {
        bytes[i] = 0;  // control bytes: binary to any judge
      }
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
    }
    std::string const ours = scratch / (std::string(c.name) + ".zip");
    // Archived through TreeArchiver as a single regular file, to be set against the BasicArchiver
    // output written just below.
    ASSERT_FALSE(Zip(file, FileKind::RegularFile, ours).error);
    std::string const library = scratch / (std::string(c.name) + "-library.zip");
    auto writer = Main::Zip::MakeBasicArchiver();
    ASSERT_FALSE(writer->Open(P(library)));
    ASSERT_FALSE(writer->AddFile(P(file), P("Item"), true, {}).error);
    ASSERT_FALSE(writer->Close());
    // Compares the whole archive files, headers included, not just the restored contents.
    EXPECT_TRUE(Main::Testing::ReadFileBytes(ours) == Main::Testing::ReadFileBytes(library));
  }
}

// A file of a few hundred megabytes, with compressible and random stretches, comes back bit
// for bit from both kinds of backup.
TEST_F(ParallelArchivesTest, AFileOfHundredsOfMegabytesRoundTripsBitForBit) {
  // The file, an archive and a restored copy at once.
  struct statvfs space {};
  // f_bavail times f_frsize is the space an unprivileged process can use. Below 1e9 bytes the test
  // is skipped rather than failed.
  if (::statvfs(scratch.Get().c_str(), &space) != 0 ||
      static_cast<uint64_t>(space.f_bavail) * space.f_frsize < 1'000'000'000ULL) {
    GTEST_SKIP() << "less than 1 GB free in the temporary folder";
  }
  std::string const source = scratch / "big.bin";
  // 300 MiB plus 77 bytes, so the last block is partial.
  WriteMixedFile(source, 300LL * 1024 * 1024 + 77, 3);

  std::string const zip = scratch / "big.zip";
  ASSERT_FALSE(Zip(source, FileKind::RegularFile, zip).error);
  ASSERT_TRUE(Unzip(zip, scratch / "unzipped"));
  // The zip and the unzipped copy are removed before encrypting, so the disk never holds more than
  // the source, one archive and one restored copy.
  std::filesystem::remove(zip);
  EXPECT_TRUE(SameFile(source, scratch / "unzipped/Item"));
  std::filesystem::remove(scratch / "unzipped/Item");

  std::string const encrypted = scratch / "big.encrypted";
  ASSERT_EQ(Encrypt(source, FileKind::RegularFile, encrypted).code, Main::Core::Cryptor::Encryptor::Code::Done);
  ASSERT_TRUE(Decrypt(encrypted, scratch / "decrypted"));
  EXPECT_TRUE(SameFile(source, scratch / "decrypted/Item"));
}

// Cancelling inside a large file: no further progress, no archive, nothing left in the
// temporary folder.
TEST_F(ParallelArchivesTest, CancelInsideALargeFileLeavesNothing) {
  std::string const source = scratch / "source";
  std::filesystem::create_directories(source);
  WriteMixedFile(source + "/large.bin", 48LL * 1024 * 1024, 4);
  // The cancel comes 8 MiB into the 48 MiB file, inside it rather than at a file boundary.
  int64_t const cancelAt = 8LL * 1024 * 1024;

  std::vector<int64_t> reports;
  auto const zipResult = Zip(source, FileKind::Directory, scratch / "out.zip", [&](int64_t bytes, bool& cancel) {
    reports.push_back(bytes);
    // The callback asks to cancel on the first report at or past cancelAt.
    cancel = bytes >= cancelAt;
  });
  EXPECT_TRUE(zipResult.canceled);
  EXPECT_FALSE(zipResult.error);
  ASSERT_FALSE(reports.empty());
  EXPECT_GE(reports.back(), cancelAt);
  // Exactly one report at or past cancelAt means no progress was reported after the cancel was
  // asked for.
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [&](int64_t b) { return b >= cancelAt; }), 1);

  reports.clear();
  auto const encrypted = Encrypt(source, FileKind::Directory, scratch / "out.encrypted",
                                 [&](int64_t bytes, int64_t, bool& cancel) {
                                   reports.push_back(bytes);
                                   cancel = bytes >= cancelAt;
                                 });
  EXPECT_EQ(encrypted.code, Main::Core::Cryptor::Encryptor::Code::Canceled);
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [&](int64_t b) { return b >= cancelAt; }), 1);

  // Only the source is left in the scratch folder. Neither out.zip nor out.encrypted exists, and
  // no hidden temporary files remain.
  EXPECT_EQ(Main::Testing::ListTree(scratch.Get()),
            (std::vector<std::string>{"source", "source/large.bin"}));
}

}  // namespace
