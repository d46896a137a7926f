#include "CommonCpp/GenericArchiving/ParallelInput.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileDescriptor.hpp"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Main::GenericArchiving {

using FileSystem::FileDescriptor;
using FileSystem::ReadFully;

namespace {

// Deflate looks back 32 KiB at most: a block primed with that much of what came before
// compresses as it would inside one stream.
constexpr size_t kDictionarySize = 32768;
// Items the walk may be ahead of the writer by (folders and links hold no memory to speak of).
constexpr size_t kItemsAhead = 4096;

}  // namespace

struct PreparedContents::Block {
  std::vector<uint8_t> input;
  int64_t inputSize = 0;
  std::vector<uint8_t> dictionary;  // the end of the block before, for all but the first
  bool deflate = false;
  bool final = false;
  std::vector<uint8_t> output;
  uint32_t crc = 0;
  bool text = false;
  int64_t charge = 0;  // bytes of the run's budget this block holds
  bool done = false;   // guarded by the run's mutex
};

struct PreparedContents::State {
  // Everything here is guarded by the run's mutex.
  std::deque<std::shared_ptr<Block>> blocks;  // in file order, compressed or not yet
  bool complete = false;                      // no more blocks come
  bool failed = false;
  bool abandoned = false;                     // the writer dropped the contents
};

class ParallelInputRun : public std::enable_shared_from_this<ParallelInputRun> {
  using Block = PreparedContents::Block;

 public:
  explicit ParallelInputRun(ParallelInputOptions options)
      : options_(std::move(options)),
        budget_(static_cast<int64_t>(4 * options_.workers + 8) * kParallelBlockSize) {
    CHECK(options_.workers >= 1);
  }

  void Start(FileSystem::Path const& source, FileSystem::FileKind sourceKind, FileSystem::Path const& baseName,
             InputEnumerator::DirectoryOrder order, FileSystem::Path const& separator) {
    for (int i = 0; i < options_.workers; ++i) {
      workers_.emplace_back([this] { Work(); });
    }
    walker_ = std::thread([this, source, sourceKind, baseName, order, separator] {
      Walk(source, sourceKind, baseName, order, separator);
    });
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    walkerWake_.notify_all();
    writerWake_.notify_all();
    workerWake_.notify_all();
    if (walker_.joinable()) {
      walker_.join();
    }
    for (std::thread& worker : workers_) {
      worker.join();
    }
    workers_.clear();
    std::deque<PreparedItem> items;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.clear();
      items.swap(items_);
    }
    // The items' contents refer back to this run: they go outside the lock.
    items.clear();
    lastContents_.reset();
  }

  PreparedItem Next() {
    // The walk may be waiting for room that only the item before can give back.
    if (lastContents_ != nullptr) {
      Abandon(*lastContents_);
      lastContents_.reset();
    }
    PreparedItem item;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      writerWake_.wait(lock, [this] { return stopping_ || !items_.empty(); });
      if (items_.empty()) {
        return PreparedItem{MakeEnd(), nullptr};
      }
      item = std::move(items_.front());
      items_.pop_front();
    }
    walkerWake_.notify_all();
    if (item.contents != nullptr) {
      lastContents_ = item.contents->state_;
    }
    return item;
  }

  PreparedContents::Step NextPiece(PreparedContents::State& state, std::shared_ptr<Block>& block) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      writerWake_.wait(lock, [this, &state] {
        return stopping_ || state.abandoned || (!state.blocks.empty() && state.blocks.front()->done) ||
               (state.blocks.empty() && state.complete);
      });
      if (state.blocks.empty() || !state.blocks.front()->done) {
        if (state.complete && !state.failed && state.blocks.empty()) {
          return PreparedContents::Step::End;
        }
        return PreparedContents::Step::ReadFailed;
      }
      block = std::move(state.blocks.front());
      state.blocks.pop_front();
      ReleaseLocked(block->charge);
    }
    walkerWake_.notify_all();
    return PreparedContents::Step::Piece;
  }

  void Abandon(PreparedContents::State& state) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state.abandoned = true;
      for (std::shared_ptr<Block> const& block : state.blocks) {
        ReleaseLocked(block->charge);
      }
      state.blocks.clear();
    }
    walkerWake_.notify_all();
  }

 private:
  // -- The walk ---------------------------------------------------------------

  void Walk(FileSystem::Path const& source, FileSystem::FileKind sourceKind, FileSystem::Path const& baseName,
            InputEnumerator::DirectoryOrder order, FileSystem::Path const& separator) {
    InputEnumeratorPtr enumerator = MakeInputEnumerator();
    enumerator->Begin(source, sourceKind, baseName, order, separator);
    for (;;) {
      InputEnumerator::Issue issue = enumerator->Next();
      if (!IsItem(issue)) {
        bool const error = IsError(issue);
        if (PushItem(PreparedItem{std::move(issue), nullptr}) && error) {
          PushItem(PreparedItem{MakeEnd(), nullptr});
        }
        break;
      }
      std::optional<bool> const wish = options_.wantsContents ? options_.wantsContents(issue) : std::nullopt;
      bool const going = wish ? PrepareFile(std::move(issue), *wish) : PushItem(PreparedItem{std::move(issue), nullptr});
      if (!going) {
        break;
      }
    }
    enumerator->End();
  }

  // False when the run stops.
  bool PrepareFile(InputEnumerator::Issue issue, bool compress) {
    // Never waits on a named pipe that took the file's place; a regular file reads as
    // without the flag.
    FileDescriptor const file(
        ::open(GetSourcePath(issue).GetCString(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    std::optional<Platform::FileStatus> status;
    if (file.Get() >= 0) {
      status = Platform::GetOpenFileStatusQ(file.Get());
    }
    if (status && !S_ISREG(status->mode)) {
      status.reset();  // the walk saw a file, but a folder or a pipe is there now
    }
    bool const opened = status.has_value();
    int64_t const size = opened ? status->size : 0;
    ContentPlan const plan = options_.plan ? options_.plan(compress, size) : ContentPlan{compress};
    auto contents = std::make_shared<PreparedContents>(shared_from_this(), status, plan, size);
    std::shared_ptr<PreparedContents::State> const state = contents->state_;
    if (!opened) {
      state->complete = true;  // nobody else sees the contents yet
      state->failed = true;
    }
    if (!PushItem(PreparedItem{std::move(issue), std::move(contents)})) {
      return false;
    }
    return !opened || ReadBlocks(file.Get(), *state, plan, size);
  }

  // Reads the file block by block, one block ahead, so that the last block is known as
  // the last when it is handed to the workers. False when the run stops.
  bool ReadBlocks(int fd, PreparedContents::State& state, ContentPlan const& plan, int64_t size) {
    std::vector<uint8_t> tail;
    int64_t total = 0;
    // Small files take one read into a buffer of their own size (and one byte more, which
    // a read fills only when the file grew).
    int64_t capacity = size < kParallelBlockSize ? size + 1 : kParallelBlockSize;
    std::shared_ptr<Block> current = ReadBlock(fd, state, capacity, plan);
    for (;;) {
      if (current == nullptr) {
        return Finish(state, true);
      }
      int64_t const filled = current->inputSize;
      std::shared_ptr<Block> next;
      if (filled < capacity) {
        current->final = true;
      } else {
        capacity = kParallelBlockSize;
        next = ReadBlock(fd, state, capacity, plan);
        if (next != nullptr && next->inputSize == 0) {
          current->final = true;
          Release(next->charge);
          next.reset();
        }
      }
      total += filled;
      if (total > plan.maximumInputBytes) {
        Release(current->charge);
        if (next != nullptr) {
          Release(next->charge);
        }
        return Finish(state, true);
      }
      // Leaves the tail empty, whether or not this block gives the next one a tail.
      current->dictionary = std::exchange(tail, {});
      if (!current->final && current->deflate) {
        tail.assign(current->input.end() - static_cast<std::ptrdiff_t>(std::min(current->input.size(), kDictionarySize)),
                    current->input.end());
      }
      bool const final = current->final;
      if (!Submit(state, std::move(current))) {
        if (next != nullptr) {
          Release(next->charge);
        }
        return IsRunning();
      }
      if (final) {
        return Finish(state, false);
      }
      if (next == nullptr) {
        // Reading the next block failed, or the run is stopping.
        return Finish(state, true);
      }
      current = std::move(next);
    }
  }

  // A block of up to capacity bytes; null when the read failed or the contents are not
  // wanted any more (the difference shows in IsRunning and the state).
  std::shared_ptr<Block> ReadBlock(int fd, PreparedContents::State& state, int64_t capacity, ContentPlan const& plan) {
    if (!Acquire(state, capacity)) {
      return nullptr;
    }
    auto block = std::make_shared<Block>();
    block->charge = capacity;
    block->deflate = plan.deflate;
    block->input = TakeBuffer();
    block->input.resize(static_cast<size_t>(capacity));
    int64_t const n = ReadFully(fd, block->input.data(), capacity);
    if (n < 0) {
      Release(block->charge);
      return nullptr;
    }
    block->input.resize(static_cast<size_t>(n));
    block->inputSize = n;
    return block;
  }

  // Marks the contents complete; false when the run stops.
  bool Finish(PreparedContents::State& state, bool failed) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!state.complete) {
        state.complete = true;
        state.failed = failed;
      }
    }
    writerWake_.notify_all();
    return IsRunning();
  }

  bool IsRunning() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !stopping_;
  }

  bool PushItem(PreparedItem item) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      walkerWake_.wait(lock, [this] { return stopping_ || items_.size() < kItemsAhead; });
      if (stopping_) {
        return false;
      }
      items_.push_back(std::move(item));
    }
    writerWake_.notify_all();
    return true;
  }

  // Waits for room in the budget; false when the run stops or the contents were dropped.
  bool Acquire(PreparedContents::State& state, int64_t amount) {
    std::unique_lock<std::mutex> lock(mutex_);
    walkerWake_.wait(lock, [&] { return stopping_ || state.abandoned || used_ + amount <= budget_; });
    if (stopping_ || state.abandoned) {
      return false;
    }
    used_ += amount;
    return true;
  }

  void Release(int64_t amount) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ReleaseLocked(amount);
    }
    walkerWake_.notify_all();
  }

  void ReleaseLocked(int64_t amount) {
    used_ -= amount;
    CHECK(used_ >= 0);
  }

  // False when the block was not taken (the contents were dropped or the run stops).
  bool Submit(PreparedContents::State& state, std::shared_ptr<Block> block) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || state.abandoned) {
        ReleaseLocked(block->charge);
        return false;
      }
      state.blocks.push_back(block);
      tasks_.push_back(std::move(block));
    }
    workerWake_.notify_one();
    return true;
  }

  // -- Buffers --------------------------------------------------------------------
  // Blocks come and go by the thousand: their buffers are used again rather than taken
  // from the heap and given back (and faulted in page by page) every time.

 public:
  void Recycle(Block& block) {
    GiveBack(std::move(block.input));
    GiveBack(std::move(block.output));
  }

 private:
  std::vector<uint8_t> TakeBuffer() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) {
      return {};
    }
    std::vector<uint8_t> buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
  }

  void GiveBack(std::vector<uint8_t>&& buffer) {
    if (buffer.capacity() < static_cast<size_t>(kParallelBlockSize)) {
      return;
    }
    std::vector<uint8_t> kept = std::move(buffer);
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.size() < static_cast<size_t>(2 * budget_ / kParallelBlockSize)) {
      kept.clear();
      spare_.push_back(std::move(kept));
    }
  }

  // -- The workers ----------------------------------------------------------------

  void Work() {
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    CHECK(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK);
    for (;;) {
      std::shared_ptr<Block> block;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        workerWake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_) {
          break;
        }
        block = std::move(tasks_.front());
        tasks_.pop_front();
      }
      Process(stream, *block);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        block->done = true;
      }
      writerWake_.notify_all();
    }
    deflateEnd(&stream);
  }

  void Process(z_stream& stream, Block& block) {
    block.crc = static_cast<uint32_t>(crc32_z(0, block.input.data(), block.input.size()));
    if (!block.deflate) {
      return;
    }
    CHECK(deflateReset(&stream) == Z_OK);
    if (!block.dictionary.empty()) {
      CHECK(deflateSetDictionary(&stream, block.dictionary.data(), static_cast<uInt>(block.dictionary.size())) == Z_OK);
    }
    // The bound holds for the whole block; the flush marker needs a few bytes more.
    block.output = TakeBuffer();
    block.output.resize(deflateBound(&stream, static_cast<uLong>(block.input.size())) + 64);
    stream.next_in = block.input.data();
    stream.avail_in = static_cast<uInt>(block.input.size());
    size_t produced = 0;
    int const flush = block.final ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      stream.next_out = block.output.data() + produced;
      stream.avail_out = static_cast<uInt>(block.output.size() - produced);
      int const rc = deflate(&stream, flush);
      CHECK(rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR);
      produced = block.output.size() - stream.avail_out;
      bool const finished = block.final ? rc == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out != 0;
      if (finished) {
        break;
      }
      block.output.resize(block.output.size() * 2);
    }
    block.output.resize(produced);
    block.text = stream.data_type == Z_TEXT;
    GiveBack(std::move(block.input));
    block.dictionary = {};
  }

  ParallelInputOptions const options_;
  int64_t const budget_;

  std::mutex mutex_;
  std::condition_variable walkerWake_;
  std::condition_variable writerWake_;
  std::condition_variable workerWake_;
  bool stopping_ = false;
  std::deque<PreparedItem> items_;
  std::deque<std::shared_ptr<Block>> tasks_;
  int64_t used_ = 0;

  std::thread walker_;
  std::vector<std::thread> workers_;
  std::shared_ptr<PreparedContents::State> lastContents_;  // the writer's thread only
  std::vector<std::vector<uint8_t>> spare_;
};

// ---------------------------------------------------------------------------
// PreparedContents

PreparedContents::PreparedContents(std::shared_ptr<ParallelInputRun> run, std::optional<Platform::FileStatus> status,
                                   ContentPlan plan, int64_t size)
    : run_(std::move(run)), statusQ_(status), plan_(plan), size_(size), state_(std::make_shared<State>()) {}

PreparedContents::~PreparedContents() {
  run_->Abandon(*state_);
}

PreparedContents::Step PreparedContents::Next(Piece& piece) {
  if (current_ != nullptr) {
    run_->Recycle(*current_);
    current_.reset();
  }
  Step const step = run_->NextPiece(*state_, current_);
  if (step != Step::Piece) {
    piece = Piece{};
    return step;
  }
  Block const& block = *current_;
  int64_t const inputBytes = block.inputSize;
  crc_ = static_cast<uint32_t>(crc32_combine(crc_, block.crc, static_cast<z_off_t>(inputBytes)));
  inputBytes_ += inputBytes;
  std::vector<uint8_t> const& bytes = block.deflate ? block.output : block.input;
  piece = Piece{bytes.data(), static_cast<int64_t>(bytes.size()), inputBytes, block.deflate && block.text};
  return Step::Piece;
}

// ---------------------------------------------------------------------------
// ParallelInput

ParallelInput::~ParallelInput() {
  if (run_ != nullptr) {
    End();
  }
}

void ParallelInput::Begin(FileSystem::Path const& source, FileSystem::FileKind sourceKind,
                          FileSystem::Path const& baseName, InputEnumerator::DirectoryOrder order,
                          FileSystem::Path const& separator, ParallelInputOptions options) {
  CHECK(run_ == nullptr);
  run_ = std::make_shared<ParallelInputRun>(std::move(options));
  run_->Start(source, sourceKind, baseName, order, separator);
}

PreparedItem ParallelInput::Next() {
  CHECK(run_ != nullptr);
  return run_->Next();
}

void ParallelInput::End() {
  CHECK(run_ != nullptr);
  run_->Stop();
  run_.reset();
}

}  // namespace Main::GenericArchiving
