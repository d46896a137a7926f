// The items of one backup source, walked ahead on a thread of its own, with the
// contents of its files read there and compressed on a pool of workers, all
// handed back in the walk's order. An archive writer takes the items one after
// another on its own thread, as it would take them from the input enumerator,
// and writes each file's prepared contents piece by piece; so the archive is
// written in order while every core deflates.
//
// A file's contents are cut into blocks. Each block is deflated on its own,
// primed with the last 32 KiB of the block before it as its dictionary, and
// ends on a byte boundary (a sync flush), the last one with the final block: the
// pieces join into one raw deflate stream, as if the file had been deflated in
// one go. Files to be stored go through the workers as well, for their CRC.
//
// Memory is bounded by the number of workers and the block size: the walk waits
// while the writer has not taken enough of what was prepared before.
#pragma once

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/InputEnumerator.hpp"
#include "Platform/FileStatus.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace Main::GenericArchiving {

// The size of the blocks files are read and compressed in: small enough that progress and
// cancelling stay as fine-grained as reading a file chunk by chunk, large enough that a block
// is far more work than handing it over.
inline constexpr int64_t kParallelBlockSize = 262144;

// What one file's contents become.
struct ContentPlan {
  bool deflate = false;
  // Reading more than this fails the file (an entry opened for a smaller size cannot hold it).
  int64_t maximumInputBytes = std::numeric_limits<int64_t>::max();
};

struct ParallelInputOptions {
  // Which items have their contents prepared, and whether compressing them is
  // wanted; called on the walking thread for every item. Items without contents
  // (folders, links, anything left empty here) pass through as they are.
  std::function<std::optional<bool>(InputEnumerator::Issue const& issue)> wantsContents;
  // The plan for a file once it is open, from the wish above and the file's size
  // then; empty: the wish as it is, no limit.
  std::function<ContentPlan(bool compress, int64_t size)> plan;
  // Threads that compress: at least 1.
  int workers = 1;
};

class PreparedContents;
class ParallelInputRun;

// One item of the walk; contents only for items whose contents were asked for.
struct PreparedItem {
  InputEnumerator::Issue issue;
  std::shared_ptr<PreparedContents> contents;
};

// One file's contents, as the writer takes them. Dropping it before its end
// tells the walk to read no more of the file.
class PreparedContents {
 public:
  enum class Step : uint32_t {
    Piece = 0,       // the next piece is there
    End = 1,         // every piece was taken
    ReadFailed = 2,  // the file could not be opened or read (or grew past its limit)
  };

  struct Piece {
    uint8_t const* data = nullptr;  // valid until the next call
    int64_t size = 0;               // bytes of output (deflated or stored); may be 0
    int64_t inputBytes = 0;         // the file's bytes this piece holds
    // Deflated pieces: whether the compressor took the data for text, as zlib judges it from
    // the first block it writes (Zip entries carry that judgement).
    bool looksLikeText = false;
  };

  // The status is the open file's (none when it was not opened).
  PreparedContents(std::shared_ptr<ParallelInputRun> run, std::optional<Platform::FileStatus> status, ContentPlan plan,
                   int64_t size);
  ~PreparedContents();
  PreparedContents(PreparedContents const&) = delete;
  PreparedContents& operator=(PreparedContents const&) = delete;

  // False when the file could not be opened, or was no regular file by then; then the
  // first step is ReadFailed.
  bool WasOpened() const { return statusQ_.has_value(); }
  // Kind, mode, size and times of the file that is read, taken from the open file: what
  // the path names now may be another item (the file was replaced meanwhile).
  std::optional<Platform::FileStatus> const& GetStatusWhenOpenedQ() const { return statusQ_; }
  bool IsDeflated() const { return plan_.deflate; }
  // The file's size when it was opened.
  int64_t GetSizeWhenOpened() const { return size_; }

  // Waits for the next piece.
  Step Next(Piece& piece);

  // Over the pieces taken so far.
  int64_t GetInputBytes() const { return inputBytes_; }
  uint32_t GetCrc32() const { return crc_; }

 private:
  friend class ParallelInputRun;
  struct State;
  struct Block;

  std::shared_ptr<ParallelInputRun> run_;
  std::optional<Platform::FileStatus> const statusQ_;
  ContentPlan const plan_;
  int64_t const size_;
  std::shared_ptr<State> state_;
  std::shared_ptr<Block> current_;  // the piece handed out last
  int64_t inputBytes_ = 0;
  uint32_t crc_ = 0;
};

class ParallelInput {
 public:
  ParallelInput() = default;
  ~ParallelInput();
  ParallelInput(ParallelInput const&) = delete;
  ParallelInput& operator=(ParallelInput const&) = delete;

  // Starts the walk of the source as the input enumerator's Begin would (and with its
  // errors), with the workers.
  void Begin(FileSystem::Path const& source, FileSystem::FileKind sourceKind, FileSystem::Path const& baseName,
             InputEnumerator::DirectoryOrder order, FileSystem::Path const& separator, ParallelInputOptions options);
  bool IsBegun() const { return run_ != nullptr; }
  // Waits for the next item. The walk ends at its first error: after an error issue
  // comes the end issue. Taking the next item ends the contents of the item before:
  // what is left of them is not read, and they fail from then on.
  PreparedItem Next();
  // Stops the walk and the workers and waits for them. Contents still held stay
  // readable to their end only if they were complete; otherwise they fail.
  void End();

 private:
  std::shared_ptr<ParallelInputRun> run_;
};

}  // namespace Main::GenericArchiving
