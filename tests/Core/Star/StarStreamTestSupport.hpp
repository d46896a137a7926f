/*
 * Builds record streams byte by byte for the reader tests, gathers a writer's output through a
 * delegate, and replays a stream into a reader in random-sized pieces. Each record is a type byte,
 * a four-byte little-endian payload length and the payload. The header, entry and Unix builders
 * size a buffer to that five-byte prefix plus the payload and let the library's own writers fill
 * it. Join concatenates records into one stream. CollectingDelegate and Extract are the two ends
 * of a round trip: the first keeps what a writer hands over, the second feeds it to a reader and
 * records how the reader ended.
 */
#pragma once

// Helpers for the record writer and reader tests: building record streams by
// hand, collecting the writer's output and feeding a reader in pieces.

#include "Core/Star/BasicArchiver.hpp"
#include "Core/Star/Records.hpp"
#include "Core/Star/Unarchiver.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace StarTest {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Turns a std::string into the library's path type; every builder below that takes a name goes
// through it.
inline Main::FileSystem::Path P(const std::string& text) {
  return Main::FileSystem::MakePath(std::string(text));
}

// The prefix is the type, then the length low byte first: type 2 with a three-byte payload starts
// {2, 3, 0, 0, 0}. The length is cut to 32 bits.
inline Bytes RawRecord(uint8_t type, const Bytes& payload) {
  const uint32_t n = static_cast<uint32_t>(payload.size());
  Bytes record = {type, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                  static_cast<uint8_t>(n >> 24)};
  record.insert(record.end(), payload.begin(), payload.end());
  return record;
}

// Fifteen bytes: the five-byte prefix plus a ten-byte payload that WriteArchiveHeaderRecord fills
// from version, oldest and the optional total.
inline Bytes HeaderRecord(int64_t version = 1, int64_t oldest = 1, std::optional<int64_t> total = std::nullopt) {
  Bytes record(15);
  Main::Core::Star::WriteArchiveHeaderRecord(record.data(), version, oldest, total);
  return record;
}

// The buffer is the prefix plus the payload length the library reports for this path, so
// WriteEntryRecord has exactly the room it needs. By default there is no size and compressed is 0.
inline Bytes EntryRecord(uint8_t kind, const std::string& name, uint8_t compressed = 0,
                         std::optional<int64_t> size = std::nullopt) {
  const auto path = P(name);
  Bytes record(static_cast<size_t>(5 + Main::Core::Star::GetEntryRecordPayloadLength(path)));
  Main::Core::Star::WriteEntryRecord(record.data(), kind, size, compressed, path);
  return record;
}

// Type 2 carries the text bytes as they are, with no terminator.
inline Bytes ContentRecord(const std::string& text) {
  return RawRecord(2, Bytes(text.begin(), text.end()));
}

// Twenty-three bytes: the prefix plus an eighteen-byte payload. The permission word is first
// turned into the attribute form by ReadPermissionWord.
inline Bytes UnixRecord(int64_t modification, uint16_t permissions, std::optional<int64_t> creation = std::nullopt) {
  Main::Core::Star::UnixAttributes attributes;
  attributes.creationTime = creation;
  attributes.modificationTime = modification;
  attributes.permissions = Main::Core::Star::ReadPermissionWord(permissions);
  Bytes record(23);
  Main::Core::Star::WriteUnixAttributesRecord(record.data(), attributes);
  return record;
}

// Concatenates the parts in order; an empty list gives an empty stream.
inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// A fresh, empty folder below the test HOME.
inline fs::path MakeTestFolder(const std::string& name) {
  // The counter gives each call its own folder within a run, even for a repeated name, and any
  // folder left from an earlier run under the same path is removed first. HOME must be set.
  static int counter = 0;
  const fs::path folder = fs::path(std::getenv("HOME")) / ("star-" + name + "-" + std::to_string(++counter));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Collects the writer's output; the region is handed out once per stream.
class CollectingDelegate : public Main::Core::Star::BasicArchiver::Instance::Delegate {
 public:
  // One region of the given capacity is reused for every hand-over; scratch is the path handed to
  // the writer when it asks for a scratch file.
  CollectingDelegate(int64_t capacity, bool prefersFull, fs::path scratch)
      : region_(static_cast<size_t>(capacity)), prefersFull_(prefersFull), scratch_(P(scratch.string())) {}

  Main::Core::Star::BasicArchiver::Region GetOutputBuffer() override {
    return {region_.data(), static_cast<int64_t>(region_.size())};
  }
  bool PrefersFullBuffers() override { return prefersFull_; }
  // The first count bytes of the region are appended in order. Stop is raised only on the
  // hand-over whose one-based number equals stopAtHandOver, so the default 0 never stops.
  void HandleOutput(int64_t count, bool& stop) override {
    handOvers.push_back(count);
    output.insert(output.end(), region_.begin(), region_.begin() + count);
    if (stopAtHandOver == static_cast<int64_t>(handOvers.size())) {
      stop = true;
    }
  }
  const Main::FileSystem::Path& GetScratchFilePath() override { return scratch_; }

  Bytes output;
  std::vector<int64_t> handOvers;
  int64_t stopAtHandOver = 0;  // 1 = the first hand-over answers stop

 private:
  Bytes region_;
  bool prefersFull_;
  Main::FileSystem::Path scratch_;
};

// fed turns false when a Feed call refuses, ended keeps End's result, and error is filled only
// when the reader is left in the Failed state.
struct Extraction {
  bool fed = true;
  bool ended = false;
  std::optional<Main::Core::Star::Unarchiver::Error> error;
  Main::Core::Star::Unarchiver::TopLevelNames names;
};

// Feeds the stream in random pieces (seeded), then ends the reader.
inline Extraction Extract(const Bytes& stream, const fs::path& destination, uint32_t seed = 1,
                          Main::GenericArchiving::ExistingFileNamePolicy policy =
                              Main::GenericArchiving::ExistingFileNamePolicy::AddSpaceNumber,
                          int64_t maximumPiece = 97) {
  using namespace Main::Core::Star;
  auto reader = Unarchiver::MakeInstance();
  Extraction result;
  EXPECT_TRUE(reader->Begin(P(destination.string()), policy));
  // Piece lengths come from a seeded generator, so a failing seed can be rerun. The last piece is
  // clipped to what is left: with 10 bytes left and a draw of 40, the piece is 10 bytes.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> pieceSize(1, maximumPiece);
  size_t offset = 0;
  while (offset < stream.size()) {
    const int64_t length = std::min<int64_t>(pieceSize(random), static_cast<int64_t>(stream.size() - offset));
    // Feeding stops at the first refusal, but End is still called below so the reader's
    // end-of-stream checks run.
    if (!reader->Feed(stream.data() + offset, length)) {
      result.fed = false;
      break;
    }
    offset += static_cast<size_t>(length);
    // Between any two pieces the processed count may never pass the total.
    EXPECT_LE(reader->GetProcessedByteCount(), reader->GetTotalByteCount());
  }
  result.names = reader->GetTopLevelNames();
  result.ended = reader->End();
  if (reader->GetState() == Unarchiver::State::Failed) {
    result.error = reader->GetError();
  }
  return result;
}

}  // namespace StarTest
