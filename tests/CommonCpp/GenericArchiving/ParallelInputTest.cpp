/*
 * Tests ParallelInput, which walks a source with an input enumerator and returns items whose file
 * contents worker threads read in fixed blocks, either deflated or stored. Each test calls Begin
 * with options that ask for contents only from regular files. It pulls items with Next until an
 * issue is no longer an item, drains each item's PreparedContents piece by piece, and calls End.
 * The joined output is checked against the file's bytes: deflated output is inflated back first,
 * and the CRC comes from zlib. The later tests cover files that fail to read, contents dropped
 * half-way, and an End that comes while the walk is blocked.
 */
#include "CommonCpp/GenericArchiving/ParallelInput.hpp"

#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Main::FileSystem::FileKind;
using Main::FileSystem::MakePath;
using Main::GenericArchiving::ContentPlan;
using Main::GenericArchiving::InputEnumerator;
using Main::GenericArchiving::kParallelBlockSize;
using Main::GenericArchiving::ParallelInput;
using Main::GenericArchiving::ParallelInputOptions;
using Main::GenericArchiving::PreparedContents;
using Main::GenericArchiving::PreparedItem;
using Main::Testing::ScratchFolder;

void WriteFile(std::string const& path, std::string const& bytes) {
  // Parent folders are created first so that nested sources such as src/d3/f10 can be written in
  // one call; truncating means the file holds exactly these bytes.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Stretches of text and of random bytes, so that blocks both shrink and do not.
std::string MixedBytes(size_t size, unsigned seed) {
  // The generator is seeded, so the same size and seed always give the same bytes; the first test
  // seeds with the size itself.
  std::mt19937 random(seed);
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    // Each stretch is 1000 to 200999 bytes, cut down to what is still missing; for size 1 the
    // first stretch is just 1 byte, and for size 0 the loop never runs.
    size_t const stretch = std::min<size_t>(size - bytes.size(), 1000 + random() % 200000);
    bool const text = random() % 2 == 0;
    for (size_t i = 0; i < stretch; ++i) {
      // Text stretches take characters from a short phrase with a small random shift, which
      // deflate shrinks; other stretches are raw random bytes, which it cannot shrink. The index
      // stays below 30.
      bytes += text ? static_cast<char>("the quick brown fox jumps over "[(i + random() % 3) % 30])
                    : static_cast<char>(random());
    }
  }
  return bytes;
}

// Inflates a raw deflate stream into 64 KiB output chunks until inflate stops returning Z_OK, then
// expects a finished stream with no input bytes left over.
std::string Inflate(std::string const& deflated) {
  z_stream stream{};
  // Negative window bits select raw deflate with no zlib header or trailer, because the pieces
  // join into a bare deflate stream.
  EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
  std::string out;
  std::vector<char> buffer(1 << 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  stream.avail_in = static_cast<uInt>(deflated.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    rc = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer.data(), buffer.size() - stream.avail_out);
    // With all input used up and no room to make progress, a truncated stream would loop forever
    // on Z_BUF_ERROR, so the loop stops and the Z_STREAM_END expectation below fails.
    if (rc == Z_BUF_ERROR && stream.avail_in == 0) {
      break;
    }
  }
  EXPECT_EQ(rc, Z_STREAM_END) << "the joined pieces are not one finished deflate stream";
  EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the stream";
  inflateEnd(&stream);
  return out;
}

struct Taken {
  // The step that ended the draining loop, normally End or ReadFailed; it stays Piece only if the
  // loop never ran.
  PreparedContents::Step last = PreparedContents::Step::Piece;
  std::string output;
  // Counts source bytes consumed, which differs from output.size() when the pieces are deflated.
  int64_t inputBytes = 0;  // summed over the pieces
  int pieces = 0;
};

// Calls Next until it returns anything but Piece, appending each piece's bytes and adding up its
// input bytes and the piece count.
Taken TakeAll(PreparedContents& contents) {
  Taken taken;
  PreparedContents::Piece piece;
  while ((taken.last = contents.Next(piece)) == PreparedContents::Step::Piece) {
    taken.output.append(reinterpret_cast<char const*>(piece.data), static_cast<size_t>(piece.size));
    taken.inputBytes += piece.inputBytes;
    ++taken.pieces;
  }
  return taken;
}

// For regular files the callback returns the compress flag, so true means deflated and false means
// stored; every other kind gets nullopt and no contents, and such items arrive with contents equal
// to null.
ParallelInputOptions FilesOnly(int workers, bool compress) {
  ParallelInputOptions options;
  options.workers = workers;
  options.wantsContents = [compress](InputEnumerator::Issue const& issue) -> std::optional<bool> {
    if (Main::GenericArchiving::GetFileKind(issue) == FileKind::RegularFile) {
      return compress;
    }
    return std::nullopt;
  };
  return options;
}

// All tests share the archive base "base", the DirectoryAfterContents order and the root "/", so
// that the second test's plain enumerator, given the same arguments, yields the same paths.
void Begin(ParallelInput& input, std::string const& source, FileKind kind, ParallelInputOptions options) {
  input.Begin(MakePath(source), kind, MakePath(std::string("base")),
              InputEnumerator::DirectoryOrder::DirectoryAfterContents, MakePath(std::string("/")), std::move(options));
}

// A file's pieces join into one deflate stream of the file (or its bytes, stored), with the
// file's CRC, whatever its size next to the block size and however many workers deflate it.
TEST(ParallelInput, PiecesJoinIntoTheFileWithItsCrc) {
  ScratchFolder dir;
  int64_t const block = kParallelBlockSize;
  // Sizes bracket the block size: an empty file, one byte, one below, at and above one block, and
  // several blocks with and without a remainder.
  for (int64_t const size : {int64_t{0}, int64_t{1}, block - 1, block, block + 1, 3 * block, 7 * block + 12345}) {
    std::string const bytes = MixedBytes(static_cast<size_t>(size), static_cast<unsigned>(size));
    WriteFile(dir / "file", bytes);
    // crc32_z starting from 0 gives the standard CRC-32 of the whole file, which GetCrc32 must
    // match however the file was split into blocks.
    uint32_t const crc = static_cast<uint32_t>(crc32_z(0, reinterpret_cast<Bytef const*>(bytes.data()), bytes.size()));
    for (int const workers : {1, 4}) {
      for (bool const compress : {true, false}) {
        SCOPED_TRACE(testing::Message() << "size " << size << ", workers " << workers << ", deflate " << compress);
        ParallelInput input;
        Begin(input, dir / "file", FileKind::RegularFile, FilesOnly(workers, compress));
        PreparedItem item = input.Next();
        ASSERT_TRUE(Main::GenericArchiving::IsItem(item.issue));
        ASSERT_NE(item.contents, nullptr);
        EXPECT_TRUE(item.contents->WasOpened());
        EXPECT_EQ(item.contents->IsDeflated(), compress);
        EXPECT_EQ(item.contents->GetSizeWhenOpened(), size);
        Taken const taken = TakeAll(*item.contents);
        EXPECT_EQ(taken.last, PreparedContents::Step::End);
        EXPECT_EQ(compress ? Inflate(taken.output) : taken.output, bytes);
        EXPECT_EQ(taken.inputBytes, size);
        EXPECT_EQ(item.contents->GetInputBytes(), size);
        EXPECT_EQ(item.contents->GetCrc32(), crc);
        // One piece per block, rounded up, with an empty file still giving one piece: for example
        // 7 * block + 12345 gives 8 pieces and block + 1 gives 2.
        EXPECT_EQ(taken.pieces, size == 0 ? 1 : (size + block - 1) / block);
        // A single file as the source yields exactly one item.
        EXPECT_FALSE(Main::GenericArchiving::IsItem(input.Next().issue));
        input.End();
      }
    }
  }
}

// The items come in the enumerator's order, with contents for the files only; the walk's
// first error comes as an issue and ends it.
TEST(ParallelInput, ItemsComeInTheWalksOrderAndEndAtTheFirstError) {
  ScratchFolder dir;
  // 300 files spread over seven folders d0 to d6; file i holds i * 97 'x' bytes, so f10 sits in d3
  // with 970 bytes.
  for (int i = 0; i < 300; ++i) {
    WriteFile(dir / ("src/d" + std::to_string(i % 7) + "/f" + std::to_string(i)), std::string(i * 97, 'x'));
  }
  // The link's target is relative to the link, so it points at src/d1; in the walk it is an item
  // without contents.
  std::filesystem::create_symlink("d1", dir / "src/link");

  std::vector<std::string> expected;
  // A plain enumerator walks the same tree with the same arguments, and its order is the order
  // ParallelInput must reproduce even with three workers.
  auto enumerator = Main::GenericArchiving::MakeInputEnumerator();
  enumerator->Begin(MakePath(dir / "src"), FileKind::Directory, MakePath(std::string("base")),
                    InputEnumerator::DirectoryOrder::DirectoryAfterContents, MakePath(std::string("/")));
  for (auto issue = enumerator->Next(); Main::GenericArchiving::IsItem(issue); issue = enumerator->Next()) {
    expected.push_back(Main::GenericArchiving::GetArchivePath(issue).GetStdString());
  }
  enumerator->End();

  ParallelInput input;
  Begin(input, dir / "src", FileKind::Directory, FilesOnly(3, true));
  std::vector<std::string> seen;
  for (PreparedItem item = input.Next(); Main::GenericArchiving::IsItem(item.issue); item = input.Next()) {
    seen.push_back(Main::GenericArchiving::GetArchivePath(item.issue).GetStdString());
    bool const file = Main::GenericArchiving::GetFileKind(item.issue) == FileKind::RegularFile;
    // Contents exist exactly for the regular files; folders and the link get none.
    ASSERT_EQ(item.contents != nullptr, file) << seen.back();
    if (file) {
      Taken const taken = TakeAll(*item.contents);
      EXPECT_EQ(taken.last, PreparedContents::Step::End);
      // The file number is read back from the name after its last 'f', so "…/f10" must inflate to
      // 970 'x' bytes.
      EXPECT_EQ(Inflate(taken.output),
                std::string(std::stoul(seen.back().substr(seen.back().rfind('f') + 1)) * 97, 'x'));
    }
  }
  EXPECT_EQ(seen, expected);
  input.End();

  // A link as the source is refused, as the enumerator refuses it.
  Begin(input, dir / "src/link", FileKind::SymbolicLink, FilesOnly(2, true));
  // Begin on a link yields an error issue first and then End.
  PreparedItem const error = input.Next();
  ASSERT_TRUE(Main::GenericArchiving::IsError(error.issue));
  EXPECT_EQ(Main::GenericArchiving::GetErrorCode(error.issue), InputEnumerator::ErrorCode::UnsupportedSourceKind);
  EXPECT_EQ(Main::GenericArchiving::GetKind(input.Next().issue), InputEnumerator::Issue::End);
  input.End();
}

// A file that is gone when its turn to be opened comes, or that grows past its plan's limit,
// fails; the walk goes on with the next items.
TEST(ParallelInput, UnreadableAndOvergrownFilesFailAndTheWalkGoesOn) {
  ScratchFolder dir;
  WriteFile(dir / "src/a/gone", "soon gone");
  WriteFile(dir / "src/b/big", MixedBytes(3 * kParallelBlockSize, 5));
  WriteFile(dir / "src/c/kept", "kept");
  ParallelInputOptions options = FilesOnly(2, true);
  // The default callback is kept so that the wrapper adds only its side effect.
  auto const wants = options.wantsContents;
  options.wantsContents = [wants](InputEnumerator::Issue const& issue) {
    std::string const path = Main::GenericArchiving::GetSourcePath(issue).GetStdString();
    // The callback runs when the walk reaches the item, so deleting "gone" here makes it missing
    // when its turn to be opened comes.
    if (path.ends_with("/gone")) {
      std::filesystem::remove(path);
    }
    return wants(issue);
  };
  // Every file gets a limit of one block plus 10 bytes: "kept" fits it, and "big", at three
  // blocks, passes it while its second block is read.
  options.plan = [](bool compress, int64_t) { return ContentPlan{compress, kParallelBlockSize + 10}; };
  ParallelInput input;
  Begin(input, dir / "src", FileKind::Directory, std::move(options));
  std::vector<std::string> files;
  for (PreparedItem item = input.Next(); Main::GenericArchiving::IsItem(item.issue); item = input.Next()) {
    if (item.contents == nullptr) {
      continue;
    }
    std::string const name = Main::GenericArchiving::GetSourcePath(item.issue).GetStdString();
    files.push_back(name.substr(name.rfind('/') + 1));
    Taken const taken = TakeAll(*item.contents);
    if (files.back() == "gone") {
      EXPECT_FALSE(item.contents->WasOpened());
      EXPECT_EQ(taken.last, PreparedContents::Step::ReadFailed);
      EXPECT_EQ(taken.pieces, 0);
    } else if (files.back() == "big") {
      // The first block fits the limit; reading the second passes it.
      EXPECT_EQ(taken.last, PreparedContents::Step::ReadFailed);
      // Only the first block was delivered before the failure, so exactly one block of input is
      // counted.
      EXPECT_EQ(taken.inputBytes, kParallelBlockSize);
    } else {
      EXPECT_EQ(taken.last, PreparedContents::Step::End);
      EXPECT_EQ(Inflate(taken.output), "kept");
    }
  }
  // The files are sorted so that only the set of files is checked here, not the order of the
  // folders a, b and c.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"big", "gone", "kept"}));
}

// Memory stays bounded while the writer lags: the walk waits. Contents dropped half-way and an
// end while the walk waits for room both leave nothing waiting forever.
TEST(ParallelInput, DroppedContentsAndAnEarlyEndDoNotHang) {
  ScratchFolder dir;
  // Twenty blocks per file, far more than one item is likely to buffer, so the walk has to wait on
  // the consumer.
  std::string const big = MixedBytes(20 * kParallelBlockSize, 9);
  for (char const* name : {"one", "two", "three"}) {
    WriteFile(dir / (std::string("src/") + name), big);
  }
  {
    ParallelInput input;
    Begin(input, dir / "src", FileKind::Directory, FilesOnly(1, true));
    int files = 0;
    for (PreparedItem item = input.Next(); Main::GenericArchiving::IsItem(item.issue); item = input.Next()) {
      if (item.contents == nullptr) {
        continue;
      }
      // Only the first file is dropped after one piece; the next two are drained fully, so
      // skipping the rest of the first must not stall the walk.
      if (files++ == 0) {
        PreparedContents::Piece piece;
        ASSERT_EQ(item.contents->Next(piece), PreparedContents::Step::Piece);
        continue;  // dropped after one piece: the walk skips the rest of the file
      }
      Taken const taken = TakeAll(*item.contents);
      EXPECT_EQ(taken.last, PreparedContents::Step::End);
      EXPECT_EQ(taken.inputBytes, static_cast<int64_t>(big.size()));
    }
    // All three files must arrive, which shows the dropped file did not block the walk.
    EXPECT_EQ(files, 3);
  }
  {
    ParallelInput input;
    Begin(input, dir / "src", FileKind::Directory, FilesOnly(2, false));
    PreparedItem item = input.Next();
    // Folder items come without contents and are skipped until the first file.
    while (item.contents == nullptr) {
      item = input.Next();
    }
    PreparedContents::Piece piece;
    ASSERT_EQ(item.contents->Next(piece), PreparedContents::Step::Piece);
    input.End();  // the walk is waiting for room by now, or soon will be
    // After End, the contents of the pending item finish with ReadFailed instead of blocking in
    // Next.
    EXPECT_EQ(TakeAll(*item.contents).last, PreparedContents::Step::ReadFailed);
  }
}

}  // namespace
