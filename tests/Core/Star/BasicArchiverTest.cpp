/*
 * Tests BasicArchiver, which writes an archive as a stream of typed records and hands it to a
 * delegate. The delegate is a CollectingDelegate from the support header, which keeps the output
 * and the size of each hand-over. Each test calls Begin, adds files, folders or links, and calls
 * End. A failed add leaves the writer Failed or Canceled, and End still succeeds after a failure.
 * SplitRecords walks the finished stream by its five-byte record headers, so tests can check
 * record types, payload sizes and where content records of type 2 end.
 */
#include "Core/Star/BasicArchiver.hpp"
#include "Core/Star/RecordParser.hpp"
#include "StarStreamTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace StarTest;
using namespace Main::Core::Star;
using BasicArchiver::ErrorKind;
using BasicArchiver::State;

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  // Binary mode keeps the bytes exactly as given.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes PatternBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) {
    // Half random, half repetitive, so that compression has work to do.
    bytes[i] = (i / 4096) % 2 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i % 7);
  }
  return bytes;
}

struct ParsedRecord {
  uint8_t type;
  int64_t end;  // offset just after the record
  int64_t payloadLength;
};

// Cuts a complete stream into its records (whole stream in one piece).
std::vector<ParsedRecord> SplitRecords(const Bytes& stream) {
  std::vector<ParsedRecord> records;
  int64_t offset = 0;
  while (offset < static_cast<int64_t>(stream.size())) {
    // A header is one type byte plus a four-byte length; *header.type assumes every record in the
    // output has a known type.
    const RecordHeader header = ReadRecordHeader(stream.data() + offset, 5);
    records.push_back({*header.type, offset + 5 + header.payloadLength, header.payloadLength});
    offset += 5 + header.payloadLength;
  }
  // The last record must end exactly at the end of the stream, with no trailing bytes.
  EXPECT_EQ(offset, static_cast<int64_t>(stream.size()));
  return records;
}

class StarBasicArchiver : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeTestFolder("writer"); }
  fs::path folder_;
};

TEST_F(StarBasicArchiver, EmptyFileStoredAndCompressed) {
  WriteBytes(folder_ / "e", {});
  CollectingDelegate delegate(4096, false, folder_ / "scratch");
  auto writer = BasicArchiver::MakeInstance();
  // The same empty file is added once stored and once compressed: the stored one gives no content
  // record, the compressed one gives a single record holding deflate's output for nothing.
  ASSERT_TRUE(writer->Begin(&delegate, int64_t{0}));
  ASSERT_TRUE(writer->AddFile(P((folder_ / "e").string()), P("e"), false, 0));
  ASSERT_TRUE(writer->AddFile(P((folder_ / "e").string()), P("f"), true, 0));
  ASSERT_TRUE(writer->End());
  // The raw deflate stream of empty data is 03 00.
  EXPECT_EQ(delegate.output, Join({HeaderRecord(1, 1, 0), EntryRecord(0, "e", 0, 0), EntryRecord(0, "f", 1, 0),
                                   RawRecord(2, {0x03, 0x00})}));
}

TEST_F(StarBasicArchiver, FullRegionsAreCutAtTheirEnds) {
  const Bytes data = PatternBytes(1000000, 7);
  WriteBytes(folder_ / "big", data);
  const int64_t region = 262127;
  // The first delegate argument is the region size; every hand-over but the last must be exactly
  // 262,127 bytes.
  for (bool compressed : {false, true}) {
    CollectingDelegate delegate(region, true, folder_ / "scratch");
    auto writer = BasicArchiver::MakeInstance();
    ASSERT_TRUE(writer->Begin(&delegate, std::nullopt));
    ASSERT_TRUE(writer->AddFile(P((folder_ / "big").string()), P("big"), compressed, kAttributesPolicyAll));
    // The count is of source bytes, so it stays 1,000,000 even when compressed.
    EXPECT_EQ(writer->GetContentByteCount(), 1000000);
    ASSERT_TRUE(writer->End());
    for (size_t i = 0; i + 1 < delegate.handOvers.size(); ++i) {
      EXPECT_EQ(delegate.handOvers[i], region);
    }
    const std::vector<ParsedRecord> records = SplitRecords(delegate.output);
    int64_t contentRecords = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i].type != 2) {
        continue;
      }
      ++contentRecords;
      // A cut at a region end never leaves an empty content record behind.
      EXPECT_GE(records[i].payloadLength, 1);
      // Every content record but the last ends exactly where a region ends.
      if (i + 1 < records.size() && records[i + 1].type == 2) {
        EXPECT_EQ(records[i].end % region, 0) << "record " << i;
      }
    }
    // Stored, 1,000,000 bytes exceed three regions (3 × 262,127 = 786,381), so at least four
    // content records appear; compressed output is smaller, so only two are required.
    EXPECT_GE(contentRecords, compressed ? 2 : 4);
  }
}

TEST_F(StarBasicArchiver, StoredPayloadsWithoutFullBuffers) {
  WriteBytes(folder_ / "big", PatternBytes(600000, 3));
  CollectingDelegate delegate(10000, false, folder_ / "scratch");
  auto writer = BasicArchiver::MakeInstance();
  ASSERT_TRUE(writer->Begin(&delegate, std::nullopt));
  ASSERT_TRUE(writer->AddFile(P((folder_ / "big").string()), P("big"), false, 0));
  ASSERT_TRUE(writer->End());
  std::vector<int64_t> payloads;
  for (const ParsedRecord& record : SplitRecords(delegate.output)) {
    if (record.type == 2) {
      payloads.push_back(record.payloadLength);
    }
  }
  // The stored payloads here split at 262,139 bytes, not at the 10,000-byte regions: 2 × 262,139 =
  // 524,278, leaving 75,722 for the last.
  EXPECT_EQ(payloads, (std::vector<int64_t>{262139, 262139, 600000 - 2 * 262139}));
}

TEST_F(StarBasicArchiver, ErrorsNameTheSource) {
  fs::create_directory(folder_ / "dir");
  WriteBytes(folder_ / "file", {1, 2, 3});
  fs::create_symlink("file", folder_ / "link");
  struct Case {
    const char* what;
    int operation;  // 0 file, 1 folder, 2 link
    const char* source;
    ErrorKind kind;
  };
  // A source of the wrong kind gives BadKindOfFile, including a link given to AddFile; a missing
  // source gives CouldNotReadFile.
  const std::vector<Case> cases = {
      {"file from a folder", 0, "dir", ErrorKind::BadKindOfFile},
      {"file from a link", 0, "link", ErrorKind::BadKindOfFile},
      {"folder from a file", 1, "file", ErrorKind::BadKindOfFile},
      {"link from a file", 2, "file", ErrorKind::BadKindOfFile},
      {"missing file", 0, "missing", ErrorKind::CouldNotReadFile},
      {"missing link", 2, "missing", ErrorKind::CouldNotReadFile},
  };
  for (const Case& c : cases) {
    CollectingDelegate delegate(4096, false, folder_ / "scratch");
    auto writer = BasicArchiver::MakeInstance();
    ASSERT_TRUE(writer->Begin(&delegate, std::nullopt));
    const auto source = P((folder_ / c.source).string());
    bool added = true;
    switch (c.operation) {
      case 0:
        added = writer->AddFile(source, P("x"), false, kAttributesPolicyAll);
        break;
      case 1:
        added = writer->AddDirectory(source, P("x"), kAttributesPolicyAll);
        break;
      default:
        added = writer->AddSymbolicLink(source, P("x"), false);
    }
    EXPECT_FALSE(added) << c.what;
    ASSERT_EQ(writer->GetState(), State::Failed) << c.what;
    EXPECT_EQ(writer->GetError().kind, c.kind) << c.what;
    // The error carries the exact source path that was passed in.
    EXPECT_EQ(writer->GetError().path, source) << c.what;
    // End still returns true after a failed add.
    EXPECT_TRUE(writer->End());
  }
}

TEST_F(StarBasicArchiver, CountsOnlyFileContent) {
  WriteBytes(folder_ / "ten", Bytes(10, 'x'));
  fs::create_directory(folder_ / "dir");
  fs::create_symlink(std::string(20, 't'), folder_ / "link");
  CollectingDelegate delegate(4096, true, folder_ / "scratch");
  auto writer = BasicArchiver::MakeInstance();
  ASSERT_TRUE(writer->Begin(&delegate, std::nullopt));
  ASSERT_TRUE(writer->AddFile(P((folder_ / "ten").string()), P("t/ten"), true, kAttributesPolicyAll));
  // The folder entry is accepted after a file inside it was already added.
  ASSERT_TRUE(writer->AddDirectory(P((folder_ / "dir").string()), P("t"), kAttributesPolicyAll));
  ASSERT_TRUE(writer->AddSymbolicLink(P((folder_ / "link").string()), P("t/link"), false));
  // Only the ten file bytes count; the folder and the 20-byte link target add nothing.
  EXPECT_EQ(writer->GetContentByteCount(), 10);
  ASSERT_TRUE(writer->End());
}

TEST_F(StarBasicArchiver, LongLinkTargetsAreWholeOrRefused) {
  // A 2,001-byte target; either outcome passes, but a cut-off target must never be written.
  const std::string target = std::string(1500, 'd') + "/" + std::string(500, 'e');
  fs::create_symlink(target, folder_ / "long");
  CollectingDelegate delegate(4096, false, folder_ / "scratch");
  auto writer = BasicArchiver::MakeInstance();
  ASSERT_TRUE(writer->Begin(&delegate, std::nullopt));
  if (writer->AddSymbolicLink(P((folder_ / "long").string()), P("long"), false)) {
    ASSERT_TRUE(writer->End());
    const std::string output(delegate.output.begin(), delegate.output.end());
    EXPECT_NE(output.find(target), std::string::npos);
  } else {
    EXPECT_EQ(writer->GetError().kind, ErrorKind::CouldNotReadFile);
    EXPECT_TRUE(writer->End());
  }
}

TEST_F(StarBasicArchiver, StopAnswersCancel) {
  WriteBytes(folder_ / "big", PatternBytes(100000, 5));
  {
    CollectingDelegate delegate(1000, true, folder_ / "scratch");
    // The first hand-over answers stop; with 1000-byte regions it happens inside AddFile, which
    // fails and leaves the writer Canceled after exactly one hand-over.
    delegate.stopAtHandOver = 1;
    auto writer = BasicArchiver::MakeInstance();
    ASSERT_TRUE(writer->Begin(&delegate, std::nullopt));
    EXPECT_FALSE(writer->AddFile(P((folder_ / "big").string()), P("big"), true, 0));
    EXPECT_EQ(writer->GetState(), State::Canceled);
    EXPECT_TRUE(writer->End());
    EXPECT_EQ(delegate.handOvers.size(), 1u);
  }
  {
    // A stop at the last hand-over, in End.
    CollectingDelegate delegate(200000, true, folder_ / "scratch");
    delegate.stopAtHandOver = 1;
    auto writer = BasicArchiver::MakeInstance();
    ASSERT_TRUE(writer->Begin(&delegate, std::nullopt));
    ASSERT_TRUE(writer->AddFile(P((folder_ / "big").string()), P("big"), false, 0));
    EXPECT_FALSE(writer->End());
  }
}

}  // namespace
