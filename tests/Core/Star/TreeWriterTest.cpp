/*
 * Tests the tree writer by archiving a sample folder or a single file and then splitting the bytes
 * back into records and items. SplitRecords cuts the stream at each five-byte prefix, SplitItems
 * groups the records after the first under the entry record before them, and Inflate undoes raw
 * deflate content. Collector stands in for a buffer destination: it records each hand-over's size
 * and the last progress count, and can answer stop at a chosen hand-over. The tests check the
 * order of items, the attribute records of each kind of item, file destinations that fail or are
 * cancelled, and cancelling at the last hand-over.
 */
#include "Core/Star/TreeArchiver.hpp"

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "Support/FileContents.hpp"
#include "Support/SampleTree.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Main::Testing::ReadFileBytes;

using Main::Core::Star::MakeTreeArchiver;
using Main::Core::Star::TreeArchiver;
using Main::FileSystem::FileKind;
using Bytes = std::vector<uint8_t>;

Main::FileSystem::Path P(const std::string& text) {
  return Main::FileSystem::MakePath(std::string(text));
}

struct Record {
  uint8_t type = 0;
  Bytes payload;
};

// Splits a whole record stream; fails the test on a truncated record.
std::vector<Record> SplitRecords(const Bytes& stream) {
  std::vector<Record> records;
  size_t offset = 0;
  while (offset < stream.size()) {
    EXPECT_GE(stream.size() - offset, 5u);
    if (stream.size() - offset < 5) {
      break;
    }
    // The length is the four bytes after the type, low byte first: {2, 3, 0, 0, 0} gives type 2
    // and length 3.
    const uint32_t length = stream[offset + 1] | stream[offset + 2] << 8 | stream[offset + 3] << 16 |
                            static_cast<uint32_t>(stream[offset + 4]) << 24;
    EXPECT_LE(offset + 5 + length, stream.size());
    Record record;
    record.type = stream[offset];
    // The copy is clamped to the end of the stream, so a truncated last record still yields its
    // partial payload once the expectation above has failed.
    record.payload.assign(stream.begin() + static_cast<long>(offset + 5),
                          stream.begin() + static_cast<long>(std::min<size_t>(offset + 5 + length, stream.size())));
    records.push_back(std::move(record));
    offset += 5 + length;
  }
  return records;
}

// Raw deflate (window bits -15, no zlib header) into one 64 KiB output in a single Z_FINISH call.
// More output than that would fail the Z_STREAM_END expectation.
std::string Inflate(const Bytes& compressed) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out(1 << 16, '\0');
  z.next_in = const_cast<Bytes::value_type*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// One item of the stream: its entry fields, its joined content and the types
// of the records that follow the content (a run of one type listed once).
struct Item {
  uint8_t kind = 0;
  uint8_t compressed = 0;
  std::string name;
  Bytes content;
  std::vector<uint8_t> attributeTypes;
};

std::vector<Item> SplitItems(const std::vector<Record>& records) {
  std::vector<Item> items;
  // Starts at index 1, so the first record, the header in these streams, is never read as part of
  // an item.
  for (size_t i = 1; i < records.size(); ++i) {
    const Record& record = records[i];
    if (record.type == 1) {
      Item item;
      // In an entry payload the kind is byte 0, the compressed flag byte 9, and the name fills
      // everything from byte 10 to the end.
      item.kind = record.payload.at(0);
      item.compressed = record.payload.at(9);
      item.name.assign(record.payload.begin() + 10, record.payload.end());
      items.push_back(item);
      continue;
    }
    EXPECT_FALSE(items.empty());
    if (record.type == 2) {
      // Content must come before any attribute record of its item. An empty content record fails
      // the test.
      EXPECT_TRUE(items.back().attributeTypes.empty()) << "content after attributes";
      EXPECT_FALSE(record.payload.empty());
      items.back().content.insert(items.back().content.end(), record.payload.begin(), record.payload.end());
    } else if (items.back().attributeTypes.empty() || items.back().attributeTypes.back() != record.type) {
      items.back().attributeTypes.push_back(record.type);  // pieces of one record kind count once
    }
  }
  return items;
}

// Collects the pieces of a buffer destination.
struct Collector : TreeArchiver::Delegate {
  // The buffer size decides how the writer cuts its output into pieces.
  explicit Collector(size_t capacity) : buffer(capacity) {}
  void HandleOutput(int64_t count, int64_t, bool& stop) override {
    pieces.push_back(count);
    stream.insert(stream.end(), buffer.begin(), buffer.begin() + count);
    // Stop is assigned on every hand-over and is true only at the one-based piece number
    // stopAtPiece; 0 never stops.
    stop = stopAtPiece == static_cast<int64_t>(pieces.size());
  }
  // Only the last report is kept, so a test sees the count at the end of the run.
  void HandleProgress(int64_t contentBytes, bool&) override { lastContentBytes = contentBytes; }

  Bytes buffer;
  Bytes stream;
  std::vector<int64_t> pieces;
  int64_t stopAtPiece = 0;
  int64_t lastContentBytes = -1;
};

TreeArchiver::Output BufferOutput(Collector& collector) {
  TreeArchiver::Output output;
  output.kind = TreeArchiver::OutputKind::Buffer;
  output.buffer = {collector.buffer.data(), static_cast<int64_t>(collector.buffer.size())};
  output.delegate = &collector;
  return output;
}

TreeArchiver::Input MakeInput(const std::string& source, FileKind kind, const std::string& name) {
  TreeArchiver::Input input;
  input.source = P(source);
  input.sourceKind = kind;
  input.baseName = P(name);
  // The expected total is fixed at 10. The sample-tree test checks the last progress report
  // against the same number.
  input.expectedTotalContentBytes = 10;
  return input;
}

TEST(TreeWriterTest, SampleTreeGivesEveryItemWithFoldersAfterTheirContents) {
  Main::Testing::SampleTree tree;
  tree.Scratch().MakeFile("tree/folder/photo.jpg");
  // A small buffer: records straddle many hand-overs.
  Collector collector(61);
  const TreeArchiver::Result result =
      MakeTreeArchiver()->Archive(MakeInput(tree.Root(), FileKind::Directory, "Tree"), BufferOutput(collector));
  ASSERT_EQ(result.code, TreeArchiver::Code::Done);
  // With a 61-byte buffer every hand-over but the last must be full, so records are packed across
  // piece boundaries.
  for (size_t i = 0; i + 1 < collector.pieces.size(); ++i) {
    EXPECT_EQ(collector.pieces[i], 61) << "every piece but the last fills the buffer";
  }
  EXPECT_EQ(collector.lastContentBytes, 10);  // "hello", "x", "deep"

  const std::vector<Record> records = SplitRecords(collector.stream);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].type, 0);
  // The header payload is compared byte for byte with a fixed ten-byte value.
  EXPECT_EQ(records[0].payload, (Bytes{1, 1, 10, 0, 0, 0, 0, 0, 0, 0}));
  const std::vector<Item> items = SplitItems(records);

  // Maps each name to its position and fails on any name seen twice.
  std::map<std::string, size_t> position;
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_TRUE(position.emplace(items[i].name, i).second) << "twice: " << items[i].name;
  }
  // The expected names are the base name, the added photo and every sample path under the base
  // name.
  std::set<std::string> expected = {"Tree", "Tree/folder/photo.jpg"};
  for (const std::string& relative : Main::Testing::SampleTree::AllRelativePaths()) {
    expected.insert("Tree/" + relative);
  }
  EXPECT_EQ(std::set<std::string>(std::begin(expected), std::end(expected)).size(), items.size());
  for (const std::string& name : expected) {
    ASSERT_TRUE(position.count(name)) << name;
    // A name's parent folder must come later: "Tree/folder/photo.jpg" before "Tree/folder", which
    // in turn comes before "Tree".
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
      EXPECT_LT(position[name], position[name.substr(0, slash)]) << name << " must precede its folder";
    }
  }
  // The root comes last, since every other item lies inside it.
  EXPECT_EQ(items.back().name, "Tree");

  // Every item that is not a link gets record types 3 and 4. Type 5 is expected only for
  // attributes.txt, and only when the sample tree was able to give it attributes.
  const std::vector<uint8_t> attributes = {3, 4};
  const std::vector<uint8_t> attributesWithExtended = {3, 4, 5};
  for (const Item& item : items) {
    SCOPED_TRACE(item.name);
    // Links are kind 2 and never compressed. They carry no attribute records, and their target is
    // stored as plain content.
    if (item.name == "Tree/dangling" || item.name == "Tree/folder-link") {
      EXPECT_EQ(item.kind, 2);
      EXPECT_EQ(item.compressed, 0);
      EXPECT_TRUE(item.attributeTypes.empty());
      EXPECT_EQ(std::string(item.content.begin(), item.content.end()),
                item.name == "Tree/dangling" ? "missing-target" : "folder");
    } else if (item.name == "Tree/attributes.txt" && tree.HasAttributes()) {
      EXPECT_EQ(item.attributeTypes, attributesWithExtended);
    } else {
      EXPECT_EQ(item.attributeTypes, attributes);
    }
  }
  const Item& hello = items[position["Tree/file.txt"]];
  EXPECT_EQ(hello.kind, 0);
  // file.txt is compressed and inflates back to "hello". photo.jpg is stored uncompressed, and the
  // test expects no content for it.
  EXPECT_EQ(hello.compressed, 1);
  EXPECT_EQ(Inflate(hello.content), "hello");
  const Item& photo = items[position["Tree/folder/photo.jpg"]];
  EXPECT_EQ(photo.compressed, 0);
  EXPECT_TRUE(photo.content.empty());
  EXPECT_EQ(items[position["Tree/folder/empty"]].kind, 1);
}

TEST(TreeWriterTest, SingleFileIsOneItemUnderTheBaseName) {
  Main::Testing::ScratchFolder scratch;
  std::ofstream(scratch / "notes.md") << "some notes";
  const std::string output = scratch / "out.star";
  TreeArchiver::Output destination;
  destination.filePath = P(output);
  const TreeArchiver::Result result =
      MakeTreeArchiver()->Archive(MakeInput(scratch / "notes.md", FileKind::RegularFile, "Notes"), destination);
  ASSERT_EQ(result.code, TreeArchiver::Code::Done);
  const std::vector<Item> items = SplitItems(SplitRecords(ReadFileBytes(output)));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "Notes");
  EXPECT_EQ(Inflate(items[0].content), "some notes");
}

TEST(TreeWriterTest, FileDestinationFailuresAndCancellationLeaveNoOutput) {
  Main::Testing::SampleTree tree;
  const std::string output = tree.Scratch() / "out.star";
  TreeArchiver::Output destination;
  destination.filePath = P(output);

  // Cancelled at the first progress report.
  destination.progress = [](int64_t, bool& stop) { stop = true; };
  TreeArchiver::Result result =
      MakeTreeArchiver()->Archive(MakeInput(tree.Root(), FileKind::Directory, "Tree"), destination);
  // Cancelling at the first progress report gives Canceled, no error, and no output file.
  EXPECT_EQ(result.code, TreeArchiver::Code::Canceled);
  EXPECT_FALSE(result.error.has_value());
  EXPECT_FALSE(std::ifstream(output).good());

  // A source that is a symbolic link is refused.
  destination.progress = {};
  // A symbolic-link source fails with BadKindOfFile, names the source path, and leaves no output.
  result = MakeTreeArchiver()->Archive(MakeInput(tree / "folder-link", FileKind::SymbolicLink, "Link"), destination);
  ASSERT_EQ(result.code, TreeArchiver::Code::Failed);
  EXPECT_EQ(result.error->kind, TreeArchiver::ErrorKind::BadKindOfFile);
  EXPECT_EQ(result.error->path, P(tree / "folder-link"));
  EXPECT_FALSE(std::ifstream(output).good());

  // An item already at the output path is neither emptied nor removed.
  std::ofstream(output) << "precious";
  // An existing file at the output path makes the run fail with CouldNotWriteFile on that path,
  // and the check below shows its bytes are unchanged.
  result = MakeTreeArchiver()->Archive(MakeInput(tree.Root(), FileKind::Directory, "Tree"), destination);
  ASSERT_EQ(result.code, TreeArchiver::Code::Failed);
  EXPECT_EQ(result.error->kind, TreeArchiver::ErrorKind::CouldNotWriteFile);
  EXPECT_EQ(result.error->path, P(output));
  const Bytes kept = ReadFileBytes(output);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
}

TEST(TreeWriterTest, StopAtTheLastPieceCancels) {
  Main::Testing::SampleTree tree;
  Collector probe(1 << 16);
  ASSERT_EQ(MakeTreeArchiver()->Archive(MakeInput(tree.Root(), FileKind::Directory, "Tree"), BufferOutput(probe)).code,
            TreeArchiver::Code::Done);
  // With a 64 KiB buffer the whole stream arrives in one hand-over. Stopping at piece 1 therefore
  // answers stop on the final hand-over, and the run must report Canceled, not Done.
  ASSERT_EQ(probe.pieces.size(), 1u);  // everything arrives in the hand-over at the end

  Collector collector(1 << 16);
  collector.stopAtPiece = 1;
  const TreeArchiver::Result result =
      MakeTreeArchiver()->Archive(MakeInput(tree.Root(), FileKind::Directory, "Tree"), BufferOutput(collector));
  EXPECT_EQ(result.code, TreeArchiver::Code::Canceled);
  EXPECT_FALSE(result.error.has_value());
}

}  // namespace
