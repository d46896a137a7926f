/*
 * Tests the Star record format byte by byte, along with the streaming RecordParser. Every record
 * is a five-byte header, a type byte and a little-endian 32-bit payload length, followed by its
 * payload. Writers fill a buffer that includes the header, while readers are given the payload
 * only. Parse cuts a stream into pieces of chosen sizes, feeds them to one parser, and turns each
 * step into "kind:type:bytes" text so deliveries can be compared as strings. The last test works
 * on real files under HOME to read and apply Unix attributes.
 */
#include "Core/Star/RecordParser.hpp"
#include "Core/Star/Records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Main::Core::Star;
using Bytes = std::vector<uint8_t>;
using Main::FileSystem::MakePath;

Bytes Cat(Bytes a, const std::string& text) {
  a.insert(a.end(), text.begin(), text.end());
  return a;
}

TEST(StarRecords, RecordHeaderDecoding) {
  // 0A 00 00 00 is a little-endian length of 10.
  const Bytes known = {0x05, 0x0A, 0x00, 0x00, 0x00};
  RecordHeader header = ReadRecordHeader(known.data(), 5);
  EXPECT_EQ(header.type, std::optional<uint8_t>(5));
  EXPECT_EQ(header.payloadLength, 10u);

  const Bytes unknown = {0x07, 0x00, 0x00, 0x00, 0x00};
  // Type 7 is unknown, so type is empty while the length is still decoded.
  header = ReadRecordHeader(unknown.data(), 5);
  EXPECT_FALSE(header.type.has_value());
  EXPECT_EQ(header.payloadLength, 0u);

  const Bytes big = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  header = ReadRecordHeader(big.data(), 5);
  EXPECT_FALSE(header.type.has_value());
  // The length is unsigned, so four FF bytes give 0xFFFFFFFF, not a negative number.
  EXPECT_EQ(header.payloadLength, 0xFFFFFFFFu);
}

TEST(StarRecords, ArchiveHeaderBytes) {
  Bytes buffer(15);
  WriteArchiveHeaderRecord(buffer.data(), 1, 1, std::nullopt);
  // A ten-byte payload: version byte, oldest-version byte, then eight bytes of total, all FF when
  // the total is absent.
  EXPECT_EQ(buffer, (Bytes{0x00, 0x0A, 0, 0, 0, 0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

  WriteArchiveHeaderRecord(buffer.data(), 2, 1, int64_t{0x0102});
  // 0x0102 is written little-endian as 02 01 followed by six zero bytes.
  EXPECT_EQ(buffer, (Bytes{0x00, 0x0A, 0, 0, 0, 0x02, 0x01, 0x02, 0x01, 0, 0, 0, 0, 0, 0}));

  int64_t version = 0;
  int64_t oldest = 0;
  std::optional<int64_t> total;
  ASSERT_TRUE(ReadArchiveHeaderRecord(buffer.data() + 5, 10, version, oldest, total));
  EXPECT_EQ(version, 2);
  EXPECT_EQ(oldest, 1);
  EXPECT_EQ(total, std::optional<int64_t>(0x0102));

  Bytes payload = {0x01, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // A total of FE FF ... reads as -2 and is refused; only all FF means absent.
  EXPECT_FALSE(ReadArchiveHeaderRecord(payload.data(), 10, version, oldest, total));
  payload[2] = 0xFF;
  ASSERT_TRUE(ReadArchiveHeaderRecord(payload.data(), 10, version, oldest, total));
  EXPECT_FALSE(total.has_value());
  // Payloads shorter than ten bytes are refused.
  EXPECT_FALSE(ReadArchiveHeaderRecord(payload.data(), 9, version, oldest, total));
  EXPECT_FALSE(ReadArchiveHeaderRecord(payload.data(), 0, version, oldest, total));
}

TEST(StarRecords, EntryBytesAndDecoding) {
  const auto name = MakePath(std::string("Docs/a.txt"));
  // The payload is a kind byte, an eight-byte size and a compressed byte, followed by the name
  // with no terminator: 1 + 8 + 1 + 10 = 20, which is 0x14 in the header.
  EXPECT_EQ(GetEntryRecordPayloadLength(name), 20);
  Bytes buffer(25);
  WriteEntryRecord(buffer.data(), 0, int64_t{5}, 0, name);
  EXPECT_EQ(buffer, Cat({0x01, 0x14, 0, 0, 0, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x00}, "Docs/a.txt"));

  uint8_t kind = 9;
  std::optional<int64_t> size;
  uint8_t compressed = 9;
  std::optional<Main::FileSystem::Path> decoded;
  ASSERT_TRUE(ReadEntryRecord(buffer.data() + 5, 20, kind, size, compressed, decoded));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(size, std::optional<int64_t>(5));
  EXPECT_EQ(compressed, 0);
  EXPECT_EQ(decoded->GetStdString(), "Docs/a.txt");

  // An absent size is written and read back as absent.
  WriteEntryRecord(buffer.data(), 2, std::nullopt, 1, name);
  ASSERT_TRUE(ReadEntryRecord(buffer.data() + 5, 20, kind, size, compressed, decoded));
  EXPECT_EQ(kind, 2);
  EXPECT_FALSE(size.has_value());
  EXPECT_EQ(compressed, 1);

  struct BadCase {
    const char* what;
    Bytes payload;
  };
  const Bytes base = {0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x00};
  auto with = [&](size_t index, uint8_t value, const std::string& text) {
    Bytes payload = Cat(base, text);
    payload[index] = value;
    return payload;
  };
  // The payloads below are refused: an empty name, kind 7, compressed flag 2, a size of -2 (unlike
  // the absent marker), and a NUL inside the name.
  const std::vector<BadCase> bad = {
      {"empty name", base},
      {"kind 7", with(0, 7, "a")},
      {"compressed 2", with(9, 2, "a")},
      {"size -2", Cat({0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "a")},
      {"NUL in name", Cat(base, std::string("a\0b", 3))},
  };
  for (const BadCase& c : bad) {
    EXPECT_FALSE(ReadEntryRecord(c.payload.data(), static_cast<int64_t>(c.payload.size()), kind, size, compressed,
                                 decoded))
        << c.what;
  }
  // Kind 6 with an 11-byte payload (10 + "a") is accepted, so the refused range starts at 7.
  EXPECT_TRUE(ReadEntryRecord(with(0, 6, "a").data(), 11, kind, size, compressed, decoded));
}

TEST(StarRecords, UnixAndMacAttributes) {
  UnixAttributes written;
  written.creationTime = -5;
  written.modificationTime = 1234567890123;
  written.permissions = ReadPermissionWord(0755);
  Bytes buffer(23);
  // Eighteen payload bytes: eight of creation time, eight of modification time and a two-byte
  // permission word, so 0755 = 0x01ED lands in bytes 21 and 22 as ED 01.
  WriteUnixAttributesRecord(buffer.data(), written);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(buffer[1], 18);
  EXPECT_EQ(buffer[21], 0xED);
  EXPECT_EQ(buffer[22], 0x01);

  UnixAttributes read;
  ASSERT_TRUE(ReadUnixAttributesRecord(buffer.data() + 5, 18, read));
  EXPECT_EQ(read.creationTime, std::optional<int64_t>(-5));
  EXPECT_EQ(read.modificationTime, 1234567890123);
  const auto& p = read.permissions;
  EXPECT_TRUE(p.ownerRead && p.ownerWrite && p.ownerExecute && p.groupRead && !p.groupWrite && p.groupExecute &&
              p.othersRead && !p.othersWrite && p.othersExecute);
  // One byte short of the eighteen is refused.
  EXPECT_FALSE(ReadUnixAttributesRecord(buffer.data() + 5, 17, read));

  // All FF creation bytes mean an absent creation time.
  std::fill(buffer.begin() + 5, buffer.begin() + 13, 0xFF);
  buffer[21] = 0xFF;
  buffer[22] = 0xFF;
  ASSERT_TRUE(ReadUnixAttributesRecord(buffer.data() + 5, 18, read));
  EXPECT_FALSE(read.creationTime.has_value());
  // A word of FFFF reads back as 0777, so only the nine permission bits are kept.
  EXPECT_EQ(MakePermissionWord(read.permissions), 0777);

  Bytes mac(6);
  WriteMacAttributesRecord(mac.data(), 1);
  EXPECT_EQ(mac, (Bytes{0x04, 0x01, 0, 0, 0, 0x01}));
  uint8_t locked = 9;
  const uint8_t two = 2;
  const uint8_t three = 3;
  // The value 2 reads as unlocked and 3 as locked; a payload of length zero is refused.
  ASSERT_TRUE(ReadMacAttributesRecord(&two, 1, locked));
  EXPECT_EQ(locked, 0);
  ASSERT_TRUE(ReadMacAttributesRecord(&three, 1, locked));
  EXPECT_EQ(locked, 1);
  EXPECT_FALSE(ReadMacAttributesRecord(&three, 0, locked));
}

TEST(StarRecords, SafeArchivePaths) {
  // Relative names pass even with dots inside a component, and a lone "." or ".." also passes.
  for (const char* name : {"Docs/a.txt", ".", "..", "..Docs", ".hidden/a..b", "a/..b/c."}) {
    EXPECT_TRUE(IsSafeArchivePath(MakePath(std::string(name)))) << name;
  }
  // Refused: leading or trailing slashes, empty components, and "." or ".." as one component among
  // others.
  for (const char* name : {"/Docs", "Docs/", "Docs//a", "./Docs", "Docs/.", "Docs/./a", "../Docs", "Docs/..",
                           "Docs/../a", "/", "../", "//"}) {
    EXPECT_FALSE(IsSafeArchivePath(MakePath(std::string(name)))) << name;
  }
}

// Runs the parser over the stream cut into the given piece sizes and
// describes every delivery.
std::vector<std::string> Parse(const Bytes& stream, const std::vector<int64_t>& cuts, bool* boundary = nullptr) {
  RecordParser parser;
  std::vector<std::string> out;
  size_t offset = 0;
  size_t cut = 0;
  while (offset < stream.size()) {
    // Each piece takes the next cut size, or the rest of the stream once the cuts run out, never
    // going past the end.
    int64_t length = cut < cuts.size() ? cuts[cut++] : static_cast<int64_t>(stream.size() - offset);
    length = std::min<int64_t>(length, static_cast<int64_t>(stream.size() - offset));
    const uint8_t* data = stream.data() + offset;
    offset += static_cast<size_t>(length);
    while (length > 0) {
      // The inner loop relies on Next consuming from data and length; NeedMoreInput means this
      // piece is used up.
      const RecordParser::Step step = parser.Next(data, length);
      if (step.kind == RecordParser::StepKind::NeedMoreInput) {
        break;
      }
      // The kind prints as a number (1 a whole record, 2 a content piece, 3 too large, as the
      // expected strings show), and "-" stands for no type.
      std::string text = std::to_string(static_cast<int>(step.kind)) + ":" +
                         (step.type ? std::to_string(*step.type) : std::string("-")) + ":";
      text.append(reinterpret_cast<const char*>(step.data), static_cast<size_t>(step.length));
      out.push_back(text);
      // TooLarge ends parsing; nothing after it is delivered.
      if (step.kind == RecordParser::StepKind::TooLarge) {
        return out;
      }
    }
  }
  if (boundary) {
    *boundary = parser.IsAtRecordBoundary();
  }
  return out;
}

Bytes Record(uint8_t type, const std::string& payload) {
  const uint32_t n = static_cast<uint32_t>(payload.size());
  // The header with the payload size written little-endian.
  return Cat({type, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
              static_cast<uint8_t>(n >> 24)},
             payload);
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

TEST(StarRecordParser, DeliversRecordsAndPiecesAcrossCuts) {
  const Bytes stream = Join({Record(1, "entry"), Record(9, "skipped"), Record(2, "abcdef"), Record(3, "xy")});
  bool boundary = false;
  // The unknown type 9 record is skipped without a delivery, and type 2 content comes as its own
  // step kind.
  EXPECT_EQ(Parse(stream, {}, &boundary), (std::vector<std::string>{"1:1:entry", "2:2:abcdef", "1:3:xy"}));
  EXPECT_TRUE(boundary);
  // The header split 1 + 2 + 2, the payloads cut anywhere: buffered records
  // still come whole, content comes as it arrives.
  EXPECT_EQ(Parse(stream, {1, 2, 2, 3, 1, 9, 5, 2, 4, 1, 1, 1, 1, 1, 1}, &boundary),
            (std::vector<std::string>{"1:1:entry", "2:2:ab", "2:2:c", "2:2:d", "2:2:e", "2:2:f", "1:3:xy"}));
  EXPECT_TRUE(boundary);
  // Cut inside the last record.
  const Bytes truncated(stream.begin(), stream.end() - 1);
  // A stream that stops inside a record leaves the parser off a record boundary.
  Parse(truncated, {}, &boundary);
  EXPECT_FALSE(boundary);
  // So does a stream that stops inside a header.
  const Bytes headerOnly = {0x02, 0x01, 0x00};
  Parse(headerOnly, {}, &boundary);
  EXPECT_FALSE(boundary);
}

TEST(StarRecordParser, EmptyPayloads) {
  // Delivered as soon as more input follows; a final one is never delivered.
  const Bytes stream = Join({Record(2, ""), Record(4, "")});
  bool boundary = true;
  EXPECT_EQ(Parse(stream, {5, 5}, &boundary), (std::vector<std::string>{"2:2:"}));
  // The trailing empty type 4 record is still pending, so the parser is not at a boundary.
  EXPECT_FALSE(boundary);
}

TEST(StarRecordParser, GatheredRecordLimit) {
  const std::string large(65537, 'n');
  const Bytes stream = Record(1, large);
  // Whole within one piece: delivered in place.
  EXPECT_EQ(Parse(stream, {}).size(), 1u);
  // Straddling two pieces: too large to gather.
  const std::vector<std::string> out = Parse(stream, {100});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].substr(0, 2), "3:");
  // 65,536 bytes may be gathered.
  EXPECT_EQ(Parse(Record(1, std::string(65536, 'n')), {100}).size(), 1u);
}

}  // namespace

#include "CommonCpp/FileSystem/FileAttributes.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

TEST(StarRecords, AttributesFromAndOntoItems) {
  namespace fs = std::filesystem;
  using namespace Main::Core::Star;
  // Real files under HOME, made anew on each run, since the test needs real times and permissions.
  const fs::path folder = fs::path(std::getenv("HOME")) / "star-attributes";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "old") << "x";
  const struct timespec before1970[2] = {{-100, 0}, {-100, 0}};
  // A modification time of -100 seconds, before 1970, which reads back below as 0.
  ASSERT_EQ(utimensat(AT_FDCWD, (folder / "old").c_str(), before1970, 0), 0);
  fs::permissions(folder / "old", fs::perms(0604));

  const auto path = Main::FileSystem::MakePath((folder / "old").string());
  const auto status = Main::FileSystem::LstatQ(path);
  ASSERT_TRUE(status.has_value());
  const auto attributes = MakeUnixAttributesQ(Main::FileSystem::FileKind::RegularFile, *status);
  ASSERT_TRUE(attributes.has_value());
  EXPECT_EQ(attributes->modificationTime, 0);
  EXPECT_EQ(MakePermissionWord(attributes->permissions), 0604);

  // On a link: its own dates change, the target's permissions do not.
  fs::create_symlink("old", folder / "link");
  UnixAttributes onLink;
  onLink.modificationTime = 1500000000;
  onLink.permissions = ReadPermissionWord(0777);
  EXPECT_EQ(ApplyUnixAttributes(Main::FileSystem::FileKind::SymbolicLink,
                                Main::FileSystem::MakePath((folder / "link").string()), onLink),
            kApplyUnixAttributesDone);
  struct stat linkStatus {};
  ASSERT_EQ(lstat((folder / "link").c_str(), &linkStatus), 0);
  EXPECT_EQ(linkStatus.st_mtime, 1500000000);
  struct stat targetStatus {};
  ASSERT_EQ(stat((folder / "old").c_str(), &targetStatus), 0);
  EXPECT_EQ(targetStatus.st_mode & 0777, 0604u);
  EXPECT_EQ(targetStatus.st_mtime, -100);

  // A date no calendar can hold.
  onLink.modificationTime = INT64_MAX;
  // INT64_MAX is refused with the bad-date result instead of being applied.
  EXPECT_EQ(ApplyUnixAttributes(Main::FileSystem::FileKind::RegularFile, path, onLink), kApplyUnixAttributesBadDate);
}

}  // namespace
