/*
 * Tests the zip reader end to end on archives from three sources: the matching writer, the zip
 * command-line tool, and bytes laid out by hand through HostileZip or the Zip64 writer below. The
 * reader keeps a current entry between calls. Open comes first, NextEntry selects an entry, and
 * only then can MakeOutputPathForCurrentEntry, the Extract calls and ApplyEntryAttributes act on
 * it; the death test shows that calls out of this order fail a check. ExtractAll runs that
 * sequence over a whole archive in two passes and keeps the first error, which most tests compare
 * against an expected ErrorKind. Tests that touch the disk work inside a ScratchFolder.
 */
#include "CommonCpp/Zip/BasicUnarchiver.hpp"

#include "CommonCpp/Zip/BasicArchiver.hpp"
#include "ZipTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Main::FileSystem::FileKind;
using Main::Zip::BasicUnarchiver;
using ErrorKind = BasicUnarchiver::ErrorKind;
using ZipTest::HostileZip;
using ZipTest::P;

// Result of ExtractAll. names is filled only on the first pass, in archive order, so after a
// failure it lists just the entries made before the failing one.
struct Extracted {
  std::optional<BasicUnarchiver::Error> error;  // the first error met
  std::vector<std::string> names;               // entry paths extracted
};

// Extracts every entry as the tree unarchiver would (folder attributes last), stopping at
// the first error.
Extracted ExtractAll(std::string const& archive, std::string const& destination,
                     BasicUnarchiver::TopLevelChooser const& chooser = {}) {
  // If Open fails, its error is returned at once, with no names and no Close call.
  Extracted out;
  auto reader = Main::Zip::MakeBasicUnarchiver();
  if ((out.error = reader->Open(P(archive)))) {
    return out;
  }
  // The trailing separator is required: the death test shows that MakeOutputPathForCurrentEntry
  // fails a check on a prefix without one.
  const auto prefix = P(destination + "/");
  std::vector<std::pair<int, std::string>> folders;
  // Pass 0 creates every entry. Pass 1 rewinds and walks the same entries again only to apply
  // folder attributes, so a folder such as a 0750 one gets its mode after its children are
  // written. Once an error is recorded, pass 1 never starts.
  for (int pass = 0; pass < 2 && !out.error; ++pass) {
    reader->RewindEntries();
    for (;;) {
      auto next = reader->NextEntry();
      if (next.error) {
        out.error = next.error;
        break;
      }
      if (!next.hasEntry) {
        break;
      }
      // Runs on both passes. The reader keeps each chooser answer per top-level name, so in the
      // first test the chooser runs only once for the whole ExtractAll run.
      auto output = reader->MakeOutputPathForCurrentEntry(prefix, chooser);
      // taken means the chooser found no free name; the reported path, which is the prefix plus
      // the original top-level name, becomes an ItemExists error.
      if (output.taken) {
        out.error = BasicUnarchiver::Error{ErrorKind::ItemExists, *output.takenPath};
        break;
      }
      const auto& o = *output.outputPath;
      const FileKind kind = reader->GetEntryKind();
      // On the second pass only folders act; files and links already got their attributes on pass
      // 0, and nothing is added to names again.
      if (pass == 1) {
        if (kind == FileKind::Directory && (out.error = reader->ApplyEntryAttributes(o))) {
          break;
        }
        continue;
      }
      // Every kind other than file or folder is handed to ExtractSymbolicLink. Pipes and bare
      // permission modes still end in UnsupportedEntryKind, as the stdin and fifo cases expect.
      if (kind == FileKind::RegularFile) {
        out.error = reader->ExtractFile(o, nullptr).error;
      } else if (kind == FileKind::Directory) {
        out.error = reader->ExtractDirectory(o, false);
      } else {
        out.error = reader->ExtractSymbolicLink(o);
      }
      // Files and links get their attributes right away; folders wait for pass 1 so that a folder
      // mode without write permission cannot block its own children.
      if (!out.error && kind != FileKind::Directory) {
        out.error = reader->ApplyEntryAttributes(o);
      }
      if (out.error) {
        break;
      }
      out.names.push_back(reader->GetEntryPath().GetStdString());
    }
  }
  // Close runs on every path after a successful Open, but its error only counts when nothing
  // failed before, so the first error met is the one kept.
  auto closed = reader->Close();
  if (!out.error) {
    out.error = closed;
  }
  return out;
}

// Serializes a HostileZip into dir and returns the file path; the name parameter lets one test
// write several archives into one folder.
std::string WriteArchive(ZipTest::ScratchFolder const& dir, HostileZip const& zip,
                         std::string const& name = "hostile.zip") {
  ZipTest::WriteFile(dir / name, zip.Build());
  return dir / name;
}

// Uses lstat, so a link reports its own mode rather than its target's; the mask 07777 keeps only
// permission and special bits and drops the file-type bits.
uint32_t ModeOf(std::string const& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Round trip through the writer, covering size, renaming the top level through the chooser,
// progress counts, mode, mtime, refusal to overwrite, cancel cleanup, the taken path and the
// openable check.
TEST(BasicUnarchiver, ReadsWhatTheWriterWrites) {
  ZipTest::ScratchFolder dir;
  // Three full copy buffers plus 5 bytes, so a report after each block gives 4 calls: three full
  // blocks and a 5-byte tail, the last reporting the whole size.
  const std::string big(3 * Main::Zip::kZipCopyBufferSize + 5, 'z');
  ZipTest::WriteFile(dir / "src/big", big);
  ZipTest::WriteFile(dir / "src/empty", "");
  ::chmod((dir / "src/big").c_str(), 0640);
  std::filesystem::create_directories(dir / "src/Sub");
  ::chmod((dir / "src/Sub").c_str(), 0750);
  ASSERT_EQ(::symlink("../big", (dir / "src/Sub/link").c_str()), 0);
  // Access and modification times are both pinned to one second, which is later compared with the
  // extracted file's st_mtime.
  struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ::utimensat(AT_FDCWD, (dir / "src/big").c_str(), times, 0);

  {
    auto writer = Main::Zip::MakeBasicArchiver();
    ASSERT_FALSE(writer->Open(P(dir / "a.zip")));
    EXPECT_FALSE(writer->AddFile(P(dir / "src/big"), P("Top/big"), true, {}).error);
    EXPECT_FALSE(writer->AddFile(P(dir / "src/empty"), P("Top/empty"), true, {}).error);
    EXPECT_FALSE(writer->AddSymbolicLink(P(dir / "src/Sub/link"), P("../big"), P("Top/Sub/link")));
    EXPECT_FALSE(writer->AddDirectory(P(dir / "src/Sub"), P("Top/Sub")));
    EXPECT_FALSE(writer->AddDirectory(P(dir / "src"), P("Top")));
    ASSERT_FALSE(writer->Close());
  }

  auto reader = Main::Zip::MakeBasicUnarchiver();
  ASSERT_FALSE(reader->Open(P(dir / "a.zip")));
  // Entries come back in the order they were added, so the first is Top/big.
  auto next = reader->NextEntry();
  ASSERT_TRUE(next.hasEntry);
  EXPECT_EQ(reader->GetEntryPath(), P("Top/big"));
  EXPECT_EQ(reader->GetEntryKind(), FileKind::RegularFile);
  EXPECT_EQ(reader->GetEntrySize(), static_cast<int64_t>(big.size()));
  std::vector<int64_t> calls;
  // Records each running byte total it is given and leaves the cancel flag alone.
  BasicUnarchiver::ProgressCallback progress = [&](int64_t n, bool&) { calls.push_back(n); };
  // Renamed top level through the chooser; asked once per top-level name.
  int asked = 0;
  BasicUnarchiver::TopLevelChooser chooser = [&](Main::FileSystem::Path const& top) {
    ++asked;
    EXPECT_EQ(top, P("Top"));
    return BasicUnarchiver::TopLevelChoice{false, P("Top-2")};
  };
  const auto prefix = P(dir / "out/");
  // The top-level name Top is swapped for the chooser's Top-2 under the prefix; the rest of the
  // entry path stays as it is.
  auto out = reader->MakeOutputPathForCurrentEntry(prefix, chooser);
  ASSERT_FALSE(out.taken);
  EXPECT_EQ(*out.outputPath, P(dir / "out/Top-2/big"));
  auto extracted = reader->ExtractFile(*out.outputPath, &progress);
  EXPECT_FALSE(extracted.error);
  EXPECT_EQ(calls.back(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_FALSE(reader->ApplyEntryAttributes(*out.outputPath));
  EXPECT_EQ(ZipTest::ReadFile(dir / "out/Top-2/big"), big);
  EXPECT_EQ(ModeOf(dir / "out/Top-2/big"), 0640u);
  struct stat st {};
  ::stat((dir / "out/Top-2/big").c_str(), &st);
  EXPECT_EQ(st.st_mtime, 1700000000);

  // Extracting to the same path again is refused, and the entry data is closed again.
  EXPECT_EQ(reader->ExtractFile(*out.outputPath, nullptr).error->kind, ErrorKind::ItemExists);
  ASSERT_FALSE(reader->Close());
  // The chooser's answer stays queryable through GetTopLevelNames after Close.
  EXPECT_EQ(reader->GetTopLevelNames().at("Top"), Main::String("Top-2"));

  // The whole archive, with the same chooser result kept per top-level name.
  const Extracted all = ExtractAll(dir / "a.zip", dir / "all", chooser);
  // The text after << is evaluated only when the assertion fails, so the optional error is
  // dereferenced only when it holds a value; the same holds for the later kind prints.
  ASSERT_FALSE(all.error) << all.error->path.GetStdString();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ZipTest::ReadFile(dir / "all/Top-2/empty"), "");
  char target[64] = {};
  // readlink does not add a terminator; 6 is the length of ../big, and the zeroed array supplies
  // the terminator that EXPECT_STREQ needs.
  ASSERT_EQ(::readlink((dir / "all/Top-2/Sub/link").c_str(), target, sizeof(target)), 6);
  EXPECT_STREQ(target, "../big");
  EXPECT_EQ(ModeOf(dir / "all/Top-2/Sub"), 0750u);

  // A cancel after the first block removes the file it cut short.
  auto again = Main::Zip::MakeBasicUnarchiver();
  ASSERT_FALSE(again->Open(P(dir / "a.zip")));
  ASSERT_TRUE(again->NextEntry().hasEntry);
  int64_t written = 0;
  // Setting cancel on the first report stops the copy after one buffer. This is not an error:
  // ExtractFile flags it in cancelled and removes the partial file.
  BasicUnarchiver::ProgressCallback cancelling = [&written](int64_t bytes, bool& cancel) {
    written = bytes;
    cancel = true;
  };
  auto cancelled = again->ExtractFile(P(dir / "partial"), &cancelling);
  EXPECT_FALSE(cancelled.error);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_EQ(written, Main::Zip::kZipCopyBufferSize);
  EXPECT_FALSE(std::filesystem::exists(dir / "partial"));

  // A chooser that finds no name: the taken path is the prefix and the name.
  auto taken = again->MakeOutputPathForCurrentEntry(
      prefix, [](Main::FileSystem::Path const&) { return BasicUnarchiver::TopLevelChoice{true, {}}; });
  // TopLevelChoice{true, {}} means no usable name, so no output path is made and takenPath is the
  // prefix joined with the original Top.
  EXPECT_TRUE(taken.taken);
  EXPECT_EQ(*taken.takenPath, P(dir / "out/Top"));
  // A real archive is openable, while a plain file of z bytes is not.
  EXPECT_TRUE(Main::Zip::IsOpenableZipArchive(P(dir / "a.zip")));
  EXPECT_FALSE(Main::Zip::IsOpenableZipArchive(P(dir / "src/big")));
}

// Three archives from the zip tool: a recursive one whose -y flag stores Docs/link as a link, one
// streamed through a pipe, and one whose single entry comes from standard input.
TEST(BasicUnarchiver, ReadsArchivesOfTheZipTool) {
  ZipTest::ScratchFolder dir;
  ZipTest::WriteFile(dir / "Docs/a.txt", std::string(100000, 'a'));
  ZipTest::WriteFile(dir / "Docs/Sub/b.txt", "bee\n");
  ASSERT_EQ(::symlink("Sub/b.txt", (dir / "Docs/link").c_str()), 0);
  auto zipped = ZipTest::Run("cd '" + dir.Get() + "' && zip -q -r -y plain.zip Docs");
  ASSERT_EQ(zipped.status, 0) << zipped.output;
  // Streamed to a pipe: sizes and CRC in a data descriptor after the data.
  zipped = ZipTest::Run("cd '" + dir.Get() + "' && zip -q - Docs/Sub/b.txt | cat > stream.zip");
  ASSERT_EQ(zipped.status, 0) << zipped.output;
  // Read from standard input, the entry carries the mode of the pipe: not a kind we extract.
  zipped = ZipTest::Run("cd '" + dir.Get() + "' && printf 'x\\n' | zip -q - - > stdin.zip");
  ASSERT_EQ(zipped.status, 0) << zipped.output;

  Extracted plain = ExtractAll(dir / "plain.zip", dir / "plain");
  // Reading Docs/link as a file goes through the extracted link to Sub/b.txt, which shows that the
  // target text was kept.
  ASSERT_FALSE(plain.error) << static_cast<int>(plain.error->kind);
  EXPECT_EQ(ZipTest::ReadFile(dir / "plain/Docs/a.txt"), std::string(100000, 'a'));
  EXPECT_EQ(ZipTest::ReadFile(dir / "plain/Docs/link"), "bee\n");  // through the extracted link
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "plain/Docs/link"));

  Extracted stream = ExtractAll(dir / "stream.zip", dir / "stream");
  ASSERT_FALSE(stream.error) << static_cast<int>(stream.error->kind);
  EXPECT_EQ(ZipTest::ReadFile(dir / "stream/Docs/Sub/b.txt"), "bee\n");
  // The stdin entry carries a pipe mode, so the run stops on it with UnsupportedEntryKind.
  const Extracted fromStdin = ExtractAll(dir / "stdin.zip", dir / "stdin");
  ASSERT_TRUE(fromStdin.error);
  EXPECT_EQ(fromStdin.error->kind, ErrorKind::UnsupportedEntryKind);

}

// Checks IsUnsafeEntryPath with backslash handling off and on; the one-argument form must agree
// with the on setting in every case.
TEST(BasicUnarchiver, NameGuard) {
  struct Case {
    const char* name;
    bool unsafe;                 // with "/" as the only separator
    bool unsafeWithBackslashes;  // with "\\" as a separator as well
  };
  // Absolute paths, empty components (a//b), and "." or ".." components are refused. Names that
  // only start or end with dots, such as ..a, a.. or ..., are ordinary.
  const Case cases[] = {
      // Unsafe either way.
      {"a/../b", true, true}, {"./a", true, true}, {"/etc/x", true, true}, {"a//b", true, true},
      {"..", true, true}, {".", true, true}, {"a/.", true, true}, {"a/./b", true, true}, {"../", true, true},
      // Unsafe only where "\\" separates.
      {"a\\..\\b", false, true}, {"a\\", false, true}, {"\\x", false, true}, {"\\", false, true},
      {"a\\\\b", false, true}, {".\\a", false, true}, {"a/..\\b", false, true},
      // Safe.
      {"a\\b", false, false}, {"..a/b", false, false}, {"a..", false, false}, {"a/b.c", false, false},
      {".hidden/x", false, false}, {"...", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Main::Zip::IsUnsafeEntryPath(P(c.name), false), c.unsafe) << c.name;
    EXPECT_EQ(Main::Zip::IsUnsafeEntryPath(P(c.name), true), c.unsafeWithBackslashes) << c.name;
    EXPECT_EQ(Main::Zip::IsUnsafeEntryPath(P(c.name)), c.unsafeWithBackslashes) << c.name;
  }
}

// On a Unix host "\\" is an ordinary byte of a name; from other hosts it may be a separator.
TEST(BasicUnarchiver, BackslashesAreOrdinaryInNamesFromUnixHosts) {
  const std::vector<std::string> names = {"\\", "\\a", "a\\", "a\\\\b", "..\\x", "d\\/f\\"};
  {
    ZipTest::ScratchFolder dir;
    HostileZip zip;
    for (std::string const& name : names) {
      zip.entries.push_back(HostileZip::Make(name, "<" + name + ">"));
    }
    // A folder mode (040755) in the upper half of the attributes. It is listed after the file
    // inside it, so it already exists by the time it is reached, and the run must still succeed.
    zip.entries.push_back(HostileZip::Make("d\\/", "", 040755u << 16));
    const Extracted r = ExtractAll(WriteArchive(dir, zip), dir / "out");
    ASSERT_FALSE(r.error) << r.error->path.GetStdString();
    for (std::string const& name : names) {
      EXPECT_EQ(ZipTest::ReadFile(dir / "out/" + name), "<" + name + ">") << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "out/d\\"));
  }
  // From these hosts each name contains a backslash that separates, giving a leading separator, an
  // empty component or a .. component, so every one is refused.
  for (uint16_t const versionMadeBy : {0x0014, 0x0B14}) {  // MS-DOS, NTFS
    for (std::string const& name : names) {
      SCOPED_TRACE(name + " made by " + std::to_string(versionMadeBy));
      ZipTest::ScratchFolder dir;
      HostileZip zip;
      zip.entries.push_back(HostileZip::Make(name, "x", 0100644u << 16, versionMadeBy));
      const Extracted r = ExtractAll(WriteArchive(dir, zip), dir / "out");
      ASSERT_TRUE(r.error);
      EXPECT_EQ(r.error->kind, ErrorKind::UnsafeEntryName);
      // The refusal comes before any folder is made, so not even out exists.
      EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }
  }
}

// Sizes and offsets held in Zip64 extra fields, which the library reports as 0xFFFFFFFF.
TEST(BasicUnarchiver, ReadsZip64ExtraFields) {
  // Every entry, including the link and the empty file, is forced into the Zip64 form.
  ZipTest::ScratchFolder dir;
  HostileZip zip;
  zip.entries.push_back(HostileZip::Make("top/first", "first data"));
  zip.entries.push_back(HostileZip::Make("top/second", std::string(300000, 's')));
  zip.entries.push_back(HostileZip::Make("top/link", "first", 0120777u << 16));
  zip.entries.push_back(HostileZip::Make("top/empty", ""));
  for (auto& e : zip.entries) {
    e.zip64 = true;
  }
  const std::string archive = WriteArchive(dir, zip);
  // The fixture is what other readers take for a good archive.
  const auto tested = ZipTest::Run("unzip -tq '" + archive + "'");
  EXPECT_EQ(tested.status, 0) << tested.output;

  auto reader = Main::Zip::MakeBasicUnarchiver();
  ASSERT_FALSE(reader->Open(P(archive)));
  ASSERT_TRUE(reader->NextEntry().hasEntry);
  // The second entry's size, 300000, must come from its Zip64 field.
  ASSERT_TRUE(reader->NextEntry().hasEntry);
  EXPECT_EQ(reader->GetEntrySize(), 300000);
  ASSERT_FALSE(reader->Close());

  const Extracted r = ExtractAll(archive, dir / "out");
  ASSERT_FALSE(r.error) << static_cast<int>(r.error->kind);
  EXPECT_EQ(ZipTest::ReadFile(dir / "out/top/first"), "first data");
  EXPECT_EQ(ZipTest::ReadFile(dir / "out/top/second"), std::string(300000, 's'));
  // top/link targets first, so reading through it yields first's data.
  EXPECT_EQ(ZipTest::ReadFile(dir / "out/top/link"), "first data");
  EXPECT_EQ(ZipTest::ReadFile(dir / "out/top/empty"), "");
}

// CRC-32 of count zero bytes, without the bytes.
uint32_t CrcOfZeros(uint64_t count) {
  // Works by binary decomposition. block holds the CRC of length zero bytes and is doubled with
  // crc32_combine each step, and every set bit of count appends a block of that length. For count
  // 5 (binary 101), the 1-byte block is appended, the 2-byte step is skipped, and the 4-byte block
  // is appended, giving the CRC of 5 zero bytes without ever holding them.
  uLong crc = 0;
  uLong block = crc32(0, reinterpret_cast<Bytef const*>("\0"), 1);
  for (uint64_t length = 1; count != 0; count >>= 1, length *= 2) {
    if ((count & 1) != 0) {
      crc = crc32_combine(crc, block, static_cast<z_off_t>(length));
    }
    block = crc32_combine(block, block, static_cast<z_off_t>(length));
  }
  return static_cast<uint32_t>(crc);
}

// Writes at an absolute offset; ranges never written between calls are left as file holes, which
// keeps a 4.4 GB archive small on disk where the file system supports that. The ASSERT only
// returns from PutAt.
void PutAt(int fd, std::string const& bytes, uint64_t offset) {
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
}

// Little-endian, keeping only the low bytes: Le(0x1234, 2) yields 0x34 then 0x12, and higher bytes
// of value are dropped.
std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xff);
  }
  return out;
}

// A sparse archive as large writers make it: "big", 4.4 GB of zeros stored, then "small",
// whose local header and the central directory start beyond 4 GiB; sizes and offsets that
// do not fit 32 bits are in Zip64 extra fields, and the end is a Zip64 end record.
void WriteLargeSparseArchive(std::string const& path, uint64_t bigSize) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // A regular-file mode 0644 shifted into the upper 16 bits of the 4-byte external attributes.
  const std::string unix = Le(0100644u << 16, 4);
  // The Zip64 extra for big: its id and its 16-byte data length, then the two 8-byte sizes.
  const std::string bigExtra = Le(1, 2) + Le(16, 2) + Le(bigSize, 8) + Le(bigSize, 8);
  // big's local header: both 32-bit sizes are 0xFFFFFFFF so readers take them from bigExtra. Its
  // length is 30 fixed bytes, plus 3 for the name, plus 20 for the extra, which is 53 bytes.
  const std::string bigLocal = Le(0x04034b50, 4) + Le(45, 2) + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0x21, 2) +
                               Le(CrcOfZeros(bigSize), 4) + Le(0xFFFFFFFF, 4) + Le(0xFFFFFFFF, 4) + Le(3, 2) +
                               Le(bigExtra.size(), 2) + "big" + bigExtra;
  PutAt(fd, bigLocal, 0);
  // small starts right after big's header and data: 53 + 4,400,000,000 = 4,400,000,053, past 2^32
  // = 4,294,967,296.
  const uint64_t smallOffset = bigLocal.size() + bigSize;
  const std::string data = "beyond";
  const uint32_t smallCrc = HostileZip::Crc(data);
  PutAt(fd,
        Le(0x04034b50, 4) + Le(10, 2) + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0x21, 2) + Le(smallCrc, 4) +
            Le(data.size(), 4) + Le(data.size(), 4) + Le(5, 2) + Le(0, 2) + "small" + data,
        smallOffset);
  // A 30-byte fixed header, a 5-byte name and 6 data bytes: 4,400,000,053 + 41 = 4,400,000,094.
  const uint64_t cdOffset = smallOffset + 30 + 5 + data.size();
  // small's sizes fit in 32 bits; only its offset, too large for 32 bits, goes in an 8-byte extra.
  const std::string smallExtra = Le(1, 2) + Le(8, 2) + Le(smallOffset, 8);
  // Central records for big and then small. small's 32-bit offset field is 0xFFFFFFFF, so its
  // offset comes from smallExtra.
  const std::string cd =
      Le(0x02014b50, 4) + Le(0x032D, 2) + Le(45, 2) + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0x21, 2) +
      Le(CrcOfZeros(bigSize), 4) + Le(0xFFFFFFFF, 4) + Le(0xFFFFFFFF, 4) + Le(3, 2) + Le(bigExtra.size(), 2) +
      Le(0, 2) + Le(0, 2) + Le(0, 2) + unix + Le(0, 4) + "big" + bigExtra +  //
      Le(0x02014b50, 4) + Le(0x032D, 2) + Le(45, 2) + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0x21, 2) +
      Le(smallCrc, 4) + Le(data.size(), 4) + Le(data.size(), 4) + Le(5, 2) + Le(smallExtra.size(), 2) + Le(0, 2) +
      Le(0, 2) + Le(0, 2) + unix + Le(0xFFFFFFFF, 4) + "small" + smallExtra;
  // The Zip64 end record starts here, and the locator written after it points back to this offset.
  const uint64_t recordOffset = cdOffset + cd.size();
  // The Zip64 end record with two entries and the 64-bit directory size and offset, then its
  // locator, then the classic end record, whose 32-bit directory offset of 0xFFFFFFFF sends
  // readers to the Zip64 record.
  const std::string end = Le(0x06064b50, 4) + Le(44, 8) + Le(0x032D, 2) + Le(45, 2) + Le(0, 4) + Le(0, 4) +
                          Le(2, 8) + Le(2, 8) + Le(cd.size(), 8) + Le(cdOffset, 8) +  //
                          Le(0x07064b50, 4) + Le(0, 4) + Le(recordOffset, 8) + Le(1, 4) +  //
                          Le(0x06054b50, 4) + Le(0, 2) + Le(0, 2) + Le(2, 2) + Le(2, 2) + Le(cd.size(), 4) +
                          Le(0xFFFFFFFF, 4) + Le(0, 2);
  PutAt(fd, cd + end, cdOffset);
  ASSERT_EQ(::close(fd), 0);
}

TEST(BasicUnarchiver, ReadsEntriesBeyond4GiB) {
  ZipTest::ScratchFolder dir;
  // Skipped when the scratch folder's file system has under 10 GB free.
  if (ZipTest::FreeBytes(dir.Get()) < 10'000'000'000ULL) {
    GTEST_SKIP() << "less than 10 GB free in " << dir.Get();
  }
  const uint64_t bigSize = 4'400'000'000ULL;
  const std::string archive = dir / "large.zip";
  WriteLargeSparseArchive(archive, bigSize);
  // Python's zipfile takes it for a good archive.
  const auto python = ZipTest::Run(
      "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "print(z.getinfo('big').file_size, z.read('small').decode())\" '" + archive + "'");
  EXPECT_EQ(python.output, std::to_string(bigSize) + " beyond\n");

  auto reader = Main::Zip::MakeBasicUnarchiver();
  ASSERT_FALSE(reader->Open(P(archive)));
  ASSERT_TRUE(reader->NextEntry().hasEntry);
  EXPECT_EQ(reader->GetEntryPath(), P("big"));
  EXPECT_EQ(reader->GetEntrySize(), static_cast<int64_t>(bigSize));
  // The first chunk only, then a cancel, which takes the file back.
  int64_t written = 0;
  BasicUnarchiver::ProgressCallback cancelling = [&written](int64_t bytes, bool& cancel) {
    written = bytes;
    cancel = true;
  };
  // The 4.4 GB entry is never written out; the cancel after the first buffer removes the partial
  // file.
  const auto partial = reader->ExtractFile(P(dir / "big"), &cancelling);
  EXPECT_FALSE(partial.error);
  EXPECT_EQ(written, Main::Zip::kZipCopyBufferSize);
  EXPECT_FALSE(std::filesystem::exists(dir / "big"));
  // NextEntry skips big's unread data and reaches small, whose local header lies past 4 GiB.
  ASSERT_TRUE(reader->NextEntry().hasEntry);
  EXPECT_EQ(reader->GetEntryPath(), P("small"));
  EXPECT_FALSE(reader->ExtractFile(P(dir / "small"), nullptr).error);
  EXPECT_EQ(ZipTest::ReadFile(dir / "small"), "beyond");
  const auto last = reader->NextEntry();
  EXPECT_FALSE(last.error);
  EXPECT_FALSE(last.hasEntry);
  EXPECT_FALSE(reader->Close());
}

TEST(BasicUnarchiver, RefusesBadEntries) {
  struct Case {
    const char* name;
    uint32_t externalAttributes;
    std::string data;
    ErrorKind expected;
  };
  // One byte past the longest target that is read, 32,768 bytes, which
  // AcceptsEntriesWithoutUnixModes shows.
  const std::string longTarget(32769, 't');
  // The mode's file-type bits must agree with the name: a trailing slash with a file mode, or a
  // folder mode without the slash, gives EntryKindMismatch, and perm-only has no type bits at all.
  const Case cases[] = {
      {"../evil", 0100644u << 16, "x", ErrorKind::UnsafeEntryName},
      {"/etc/evil", 0100644u << 16, "x", ErrorKind::UnsafeEntryName},
      {"a/../../evil", 0100644u << 16, "x", ErrorKind::UnsafeEntryName},
      {"../", 040755u << 16, "", ErrorKind::UnsafeEntryName},
      {"/", 040755u << 16, "", ErrorKind::EntryKindMismatch},
      {"file/", 0100644u << 16, "", ErrorKind::EntryKindMismatch},
      {"dir", 040755u << 16, "", ErrorKind::EntryKindMismatch},
      {"perm-only", 0644u << 16, "x", ErrorKind::UnsupportedEntryKind},
      {"fifo", 010644u << 16, "", ErrorKind::UnsupportedEntryKind},
      {"long-link", 0120777u << 16, longTarget, ErrorKind::BadSymbolicLinkTarget},
      {"empty-link", 0120777u << 16, "", ErrorKind::BadSymbolicLinkTarget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZipTest::ScratchFolder dir;
    HostileZip zip;
    zip.entries.push_back(HostileZip::Make(c.name, c.data, c.externalAttributes));
    const Extracted r = ExtractAll(WriteArchive(dir, zip), dir / "out");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, c.expected);
    // ../evil from out would land here, one level above out.
    EXPECT_FALSE(std::filesystem::exists(dir / "evil"));
  }
}

// Entries with no Unix mode take their kind from a trailing slash and get 0644 for files and 0755
// for folders.
TEST(BasicUnarchiver, AcceptsEntriesWithoutUnixModes) {
  ZipTest::ScratchFolder dir;
  HostileZip zip;
  zip.entries.push_back(HostileZip::Make("plain/", "", 0, 0x0014));
  zip.entries.push_back(HostileZip::Make("plain/file", "data", 0, 0x0014));
  zip.entries.push_back(HostileZip::Make("dosdir/", "", 0x10, 0x0014));
  zip.entries.push_back(HostileZip::Make("link", "plain/file", 0120777u << 16));
  const Extracted r = ExtractAll(WriteArchive(dir, zip), dir / "out");
  ASSERT_FALSE(r.error) << static_cast<int>(r.error->kind);
  EXPECT_EQ(ModeOf(dir / "out/plain/file"), 0644u);
  EXPECT_EQ(ModeOf(dir / "out/plain"), 0755u);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "out/dosdir"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "out/link"));

  // The longest target read is 32,768 bytes; the system then refuses a target that long.
  HostileZip longest;
  longest.entries.push_back(HostileZip::Make("max-link", std::string(32768, 'l'), 0120777u << 16));
  // A 32,768-byte target passes the read but the system refuses to create the link, so the error
  // is CouldNotCreateSymbolicLink rather than BadSymbolicLinkTarget.
  const Extracted tooLong = ExtractAll(WriteArchive(dir, longest, "longest.zip"), dir / "out2");
  ASSERT_TRUE(tooLong.error);
  EXPECT_EQ(tooLong.error->kind, ErrorKind::CouldNotCreateSymbolicLink);
}

TEST(BasicUnarchiver, NeverWritesThroughExtractedLinks) {
  ZipTest::ScratchFolder dir;
  std::filesystem::create_directories(dir / "outside");
  HostileZip zip;
  // escape becomes a link to outside. The next two entries name paths through it, and the first of
  // them must be refused as UnsafeEntryName, with the error naming that entry.
  zip.entries.push_back(HostileZip::Make("top/escape", dir / "outside", 0120777u << 16));
  zip.entries.push_back(HostileZip::Make("top/escape/planted", "gotcha", 0100644u << 16));
  zip.entries.push_back(HostileZip::Make("top/escape/dir/", "", 040755u << 16));
  const Extracted r = ExtractAll(WriteArchive(dir, zip), dir / "out");
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->kind, ErrorKind::UnsafeEntryName);
  EXPECT_EQ(r.error->path, P("top/escape/planted"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
}

// Someone swaps a folder that the extraction made for a link to another folder between two
// entries: the later entries never go through the link.
TEST(BasicUnarchiver, NeverWritesThroughAFolderSwappedForALink) {
  ZipTest::ScratchFolder dir;
  std::filesystem::create_directories(dir / "outside");
  HostileZip zip;
  zip.entries.push_back(HostileZip::Make("top/sub/one", "1", 0100644u << 16));
  zip.entries.push_back(HostileZip::Make("top/sub/two", "2", 0100644u << 16));
  zip.entries.push_back(HostileZip::Make("top/sub/link", "one", 0120777u << 16));
  zip.entries.push_back(HostileZip::Make("top/sub/deeper/", "", 040755u << 16));
  zip.entries.push_back(HostileZip::Make("top/sub/deeper/three", "3", 0100644u << 16));
  // Drives the reader by hand so the folder can be swapped after the first entry. Results of the
  // extract calls are ignored; only where data lands is checked.
  auto reader = Main::Zip::MakeBasicUnarchiver();
  ASSERT_FALSE(reader->Open(P(WriteArchive(dir, zip))));
  const auto prefix = P(dir / "out/");
  for (int index = 0;; ++index) {
    const auto next = reader->NextEntry();
    ASSERT_FALSE(next.error);
    if (!next.hasEntry) {
      break;
    }
    const auto o = *reader->MakeOutputPathForCurrentEntry(prefix, {}).outputPath;
    switch (reader->GetEntryKind()) {
      case FileKind::RegularFile:
        reader->ExtractFile(o, nullptr, true);
        break;
      case FileKind::Directory:
        reader->ExtractDirectory(o, false);
        break;
      default:
        reader->ExtractSymbolicLink(o);
        break;
    }
    reader->ApplyEntryAttributes(o);
    if (index == 0) {
      ASSERT_TRUE(std::filesystem::exists(dir / "out/top/sub/one"));
      // The real sub moves aside and a link to outside takes its name, so two, link, deeper and
      // three would land in outside if the path were followed.
      std::filesystem::rename(dir / "out/top/sub", dir / "moved");
      std::filesystem::create_directory_symlink(dir / "outside", dir / "out/top/sub");
    }
  }
  EXPECT_FALSE(reader->Close());
  // outside stays empty and the planted link is left in place.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "out/top/sub"));
}

// A named pipe or a folder where the archive should be is no archive: refused at once with
// the archive error, never waited on.
TEST(BasicUnarchiver, OpensRegularFilesOnlyAndNeverWaitsOnAPipe) {
  ZipTest::ScratchFolder dir;
  // Opening a fifo with no writer for reading can block; the calls run under
  // EndsWithoutWaitingOnPipe, which must report that they returned.
  ASSERT_EQ(::mkfifo((dir / "pipe.zip").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.zip");
  for (const char* const name : {"pipe.zip", "folder.zip"}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    std::optional<BasicUnarchiver::Error> error;
    bool openable = true;
    ASSERT_TRUE(ZipTest::EndsWithoutWaitingOnPipe(path, [&] {
      error = Main::Zip::MakeBasicUnarchiver()->Open(P(path));
      openable = Main::Zip::IsOpenableZipArchive(P(path));
    }));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, ErrorKind::ArchiveError);
    EXPECT_EQ(error->path, P(path));
    EXPECT_FALSE(openable);
  }
}

TEST(BasicUnarchiver, DamagedArchivesGiveArchiveErrors) {
  const std::string content(5000, 'c');
  auto good = [&] {
    HostileZip zip;
    zip.entries.push_back(HostileZip::Make("a", content));
    zip.entries.push_back(HostileZip::Make("b", "second"));
    return zip;
  };
  // Each case starts from the two-entry good archive with one field changed, and every one must
  // end in ArchiveError naming the archive file.
  std::vector<std::pair<const char*, std::string>> archives;
  {
    HostileZip z = good();
    z.entries[0].crc = 0x12345678;
    archives.emplace_back("bad crc", z.Build());
  }
  {
    HostileZip z = good();
    // The central size is larger than the stored data, so reading runs into what follows the data.
    z.entries[0].centralUncompressedSize = 9000;  // claims more than the data holds
    archives.emplace_back("size lie", z.Build());
  }
  {
    // With bit 3 the local header is not compared; the data is read by the central sizes.
    HostileZip z = good();
    z.entries[0].flags = 8;
    z.entries[0].centralUncompressedSize = 9000;
    archives.emplace_back("size lie, data descriptor", z.Build());
  }
  {
    HostileZip z = good();
    z.entries[0].centralUncompressedSize = 100;  // claims less
    archives.emplace_back("short size lie", z.Build());
  }
  {
    HostileZip z = good();
    // The name length of the second central record reaches past the end of the directory.
    z.entries[1].centralNameLength = 0xffff;
    archives.emplace_back("name length", z.Build());
  }
  {
    HostileZip z = good();
    z.entries[1].localHeaderOffset = 0x7fffffff;
    archives.emplace_back("local header offset", z.Build());
  }
  {
    HostileZip z = good();
    // The count is far more than the two records present.
    z.entryCount = 60000;
    archives.emplace_back("entry count", z.Build());
  }
  {
    // The count at which the library walks the directory to its end.
    HostileZip z = good();
    z.entryCount = 0xFFFF;
    archives.emplace_back("entry count 0xFFFF", z.Build());
  }
  {
    HostileZip z = good();
    z.entries[0].zip64 = true;
    // The entry is in Zip64 form, but its replaced extra holds fewer values than the entry's Zip64
    // fields call for.
    z.entries[0].centralExtra = std::string("\x01\x00\x08\x00\x88\x13\x00\x00\x00\x00\x00\x00", 12);
    archives.emplace_back("zip64 values missing", z.Build());
  }
  {
    HostileZip z = good();
    z.entries[0].zip64 = true;
    z.entries[0].centralUncompressedSize = 9000;
    archives.emplace_back("zip64 size lie", z.Build());
  }
  {
    HostileZip z = good();
    z.entries[1].zip64 = true;
    z.entries[1].localHeaderOffset = 0x7fffffff;
    archives.emplace_back("zip64 local header offset", z.Build());
  }
  {
    HostileZip z = good();
    // A directory offset far past the end of this small file.
    z.centralDirectoryOffset = 0xfffffff0;
    archives.emplace_back("directory offset", z.Build());
  }
  {
    // Two entries of one local record and its data (a small archive that writes much
    // more): the second is refused.
    HostileZip z;
    z.entries.push_back(HostileZip::Make("a", content));
    z.entries.push_back(HostileZip::Make("b", content));
    // Both central records point at a's local header, so the same data would be written twice.
    z.entries[1].localHeaderOffset = 0;
    archives.emplace_back("overlapping entries", z.Build());
  }
  {
    // An entry whose local record starts inside the data of the one before.
    HostileZip z;
    z.entries.push_back(HostileZip::Make("a", content));
    z.entries.push_back(HostileZip::Make("b", "second"));
    z.entries[1].localHeaderOffset = 100;
    archives.emplace_back("entry inside another's data", z.Build());
  }
  {
    const std::string whole = good().Build();
    // truncated drops the last 30 bytes; data cut removes bytes 2000 to 3999 and shifts everything
    // after them.
    archives.emplace_back("truncated", whole.substr(0, whole.size() - 30));
    archives.emplace_back("data cut", whole.substr(0, 2000) + whole.substr(4000));
  }
  // An archive that is well formed but has no entries is refused too, as is a zero-byte file.
  archives.emplace_back("no entries", HostileZip().Build());
  archives.emplace_back("empty file", "");

  for (auto const& [label, bytes] : archives) {
    SCOPED_TRACE(label);
    ZipTest::ScratchFolder dir;
    ZipTest::WriteFile(dir / "x.zip", bytes);
    const Extracted r = ExtractAll(dir / "x.zip", dir / "out");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, ErrorKind::ArchiveError);
    EXPECT_EQ(r.error->path, P(dir / "x.zip"));
  }
}

TEST(BasicUnarchiver, SurvivesRandomDamage) {
  ZipTest::ScratchFolder dir;
  ZipTest::WriteFile(dir / "src/a", std::string(20000, 'a') + "tail");
  ZipTest::WriteFile(dir / "src/b", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
  {
    auto writer = Main::Zip::MakeBasicArchiver();
    ASSERT_FALSE(writer->Open(P(dir / "good.zip")));
    writer->AddFile(P(dir / "src/a"), P("d/a"), true, {});
    writer->AddFile(P(dir / "src/b"), P("d/b"), false, {});
    writer->AddDirectory(P(dir / "src"), P("d"));
    ASSERT_FALSE(writer->Close());
  }
  const std::string good = ZipTest::ReadFile(dir / "good.zip");
  // A fixed seed, so a failing round replays the same damage.
  std::mt19937 random(1234);
  for (int round = 0; round < 150; ++round) {
    std::string damaged = good;
    // Between 1 and 4 bytes are overwritten, at random positions, with random values.
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) {
      damaged[random() % damaged.size()] = static_cast<char>(random());
    }
    ZipTest::WriteFile(dir / "bad.zip", damaged);
    const std::string out = dir / ("out" + std::to_string(round));
    ExtractAll(dir / "bad.zip", out);  // any result but a crash or a hang
    // Each round extracts into its own out folder; d appearing directly in dir would mean an entry
    // escaped its destination.
    EXPECT_FALSE(std::filesystem::exists(dir / "d"));
  }
}

// With the read-ahead, each file still gets exactly its own data: entries the caller does not
// extract, entries the filter leaves to the caller's thread, folders between them, and a
// rewind in the middle.
TEST(BasicUnarchiver, ReadAheadGivesEachFileItsOwnData) {
  // Two full buffers plus 3 bytes, so each large entry takes three reads.
  const int64_t big = 2 * Main::Zip::kZipCopyBufferSize + 3;
  HostileZip zip;
  zip.entries = {HostileZip::Make("a", std::string(static_cast<size_t>(big), 'a')),
                 HostileZip::Make("skipped", std::string(static_cast<size_t>(big), 's')),
                 HostileZip::Make("dir/", "", 040755u << 16),
                 HostileZip::Make("dir/b", std::string(static_cast<size_t>(big), 'b')),
                 HostileZip::Make("unwanted", "u"),
                 HostileZip::Make("c", "c")};
  ZipTest::ScratchFolder dir;
  ZipTest::WriteFile(dir / "a.zip", zip.Build());
  auto reader = Main::Zip::MakeBasicUnarchiver();
  ASSERT_FALSE(reader->Open(P(dir / "a.zip")));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    reader->RewindEntries();
    // The filter returns false only for unwanted, leaving that entry to the caller's thread; the
    // loop still extracts it through ExtractFile.
    reader->StartReadAhead([](Main::FileSystem::Path const& path) { return path.GetStdString() != "unwanted"; });
    const std::string out = dir / ("out" + std::to_string(round));
    for (;;) {
      const auto next = reader->NextEntry();
      ASSERT_FALSE(next.error);
      if (!next.hasEntry) {
        break;
      }
      const std::string name = reader->GetEntryPath().GetStdString();
      // skipped and the folder are never extracted, so any data read ahead for them must be
      // dropped rather than handed to the next file.
      if (reader->GetEntryKind() != FileKind::RegularFile || name == "skipped") {
        continue;
      }
      const std::string path = std::string(out).append("/").append(name);
      const auto extracted = reader->ExtractFile(P(path), nullptr);
      ASSERT_FALSE(extracted.error) << name;
      const auto& entry = *std::find_if(zip.entries.begin(), zip.entries.end(),
                                        [&name](HostileZip::Entry const& e) { return e.name == name; });
      EXPECT_EQ(ZipTest::ReadFile(path), entry.data) << name;
      // Round 0 stops after dir/b while later entries are already planned; round 1's rewind must
      // discard them and start clean.
      if (round == 0 && name == "dir/b") {
        break;  // the rest is planned and dropped by the rewind
      }
    }
  }
  // Read-ahead is stopped before Close.
  reader->StopReadAhead();
  EXPECT_FALSE(reader->Close());
}

TEST(BasicUnarchiverDeathTest, Misuse) {
  ZipTest::ScratchFolder dir;
  HostileZip zip;
  zip.entries.push_back(HostileZip::Make("a", "x"));
  const std::string archive = WriteArchive(dir, zip);
  // NextEntry without a prior Open fails a check.
  EXPECT_DEATH(
      {
        auto reader = Main::Zip::MakeBasicUnarchiver();
        reader->NextEntry();
      },
      "Check failed");
  EXPECT_DEATH(
      {
        auto reader = Main::Zip::MakeBasicUnarchiver();
        (void)reader->Open(P(archive));
        reader->NextEntry();
        (void)reader->ExtractDirectory(P(dir / "o"), false);  // the entry is a file
      },
      "Check failed");
  // A prefix without a trailing separator fails a check.
  EXPECT_DEATH(
      {
        auto reader = Main::Zip::MakeBasicUnarchiver();
        (void)reader->Open(P(archive));
        reader->NextEntry();
        reader->MakeOutputPathForCurrentEntry(P(dir / "no-separator"), {});
      },
      "Check failed");
}

}  // namespace
