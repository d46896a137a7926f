/*
 * Writes an archive as a stream of records into buffers lent by a delegate. OutputBufferProvider
 * hands out reservations, in place when the delegate's buffer has room and in a staging vector
 * otherwise. It passes each full buffer to the delegate and reports back the delegate's stop
 * request. InstanceImp writes an archive header in Begin, then for each item an entry record,
 * content records and attribute records; content is either stored or deflated, with the deflator
 * writing straight into content-record payloads. A failure, or a stop from the delegate, moves
 * state_ away from Ok, after which every later write is skipped. Calls go Begin, then the Add
 * calls one item at a time, then End.
 */
#include "Core/Star/BasicArchiver.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/AppleDouble.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"
#include "CommonCpp/GenericArchiving/ParallelInput.hpp"
#include "CommonCpp/Zflate/Zflate.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace Main::Core::Star::BasicArchiver {

// ---------------------------------------------------------------------------
// OutputBufferProvider

OutputBufferProvider::OutputBufferProvider(Delegate* delegate) : delegate_(delegate) {
  CHECK(delegate_ != nullptr);
}

void OutputBufferProvider::Reset() {
  // Each Reset takes a fresh region from the delegate and forgets any reservation or staged bytes.
  const Region region = delegate_->GetOutputBuffer();
  CHECK(region.start != nullptr);
  CHECK(region.capacity >= 1);
  regionStart_ = region.start;
  capacity_ = region.capacity;
  prefersFullBuffers_ = delegate_->PrefersFullBuffers();
  used_ = 0;
  // Staging holds 1024 bytes when full buffers are preferred and a read-buffer's worth otherwise;
  // its capacity only ever grows.
  const size_t stagingCapacity = prefersFullBuffers_ ? 1024 : static_cast<size_t>(kReadBufferSize);
  if (staging_.capacity() < stagingCapacity) {
    staging_.reserve(stagingCapacity);
  }
  staging_.clear();
  reservedSize_ = 0;
  reservedStart_ = nullptr;
  staged_ = false;
  reserving_ = false;
}

int64_t OutputBufferProvider::GetFreeSpace() const {
  CHECK(used_ <= capacity_);
  return capacity_ - used_;
}

bool OutputBufferProvider::Flush() {
  CHECK(used_ >= 1);
  bool stop = false;
  // The same region is filled again after this, so the delegate must take the bytes during
  // HandleOutput.
  delegate_->HandleOutput(used_, stop);
  used_ = 0;
  return stop;
}

// Copies in steps the size of the free space and flushes each time the region fills. It returns
// true at the first stop, leaving the rest uncopied. For example, with capacity 100, used 90 and
// count 30, it copies 10, flushes, then copies 20, leaving used at 20.
bool OutputBufferProvider::Write(const uint8_t* bytes, int64_t count) {
  CHECK(bytes != nullptr);
  CHECK(count >= 1);
  CHECK(GetFreeSpace() >= 1);
  int64_t copied = 0;
  while (copied < count) {
    const int64_t step = std::min(GetFreeSpace(), count - copied);
    std::memcpy(regionStart_ + used_, bytes + copied, static_cast<size_t>(step));
    used_ += step;
    copied += step;
    if (GetFreeSpace() == 0 && Flush()) {
      return true;
    }
  }
  return false;
}

int64_t OutputBufferProvider::GetSuggestedReservationSize(int64_t minimumPayload) const {
  CHECK(!reserving_);
  // With full buffers preferred this is whatever still fits, but never less than a header plus
  // minimumPayload. When the free space is smaller than that, Reserve falls back to staging.
  const int64_t preferred = prefersFullBuffers_ ? GetFreeSpace() : kReadBufferSize;
  return std::max(preferred, minimumPayload + kRecordHeaderLength);
}

void OutputBufferProvider::Reserve(int64_t size) {
  CHECK(size >= 1);
  CHECK(!reserving_);
  reserving_ = true;
  reservedSize_ = size;
  // A reservation that fits is written in place and used_ is only advanced at Commit. A larger one
  // is staged and copied across as many flushes as it needs.
  if (GetFreeSpace() >= size) {
    staged_ = false;
    reservedStart_ = regionStart_ + used_;
  } else {
    staged_ = true;
    staging_.resize(static_cast<size_t>(size));
    reservedStart_ = staging_.data();
  }
}

uint8_t* OutputBufferProvider::GetReservedRegion() const {
  CHECK(reserving_);
  return reservedStart_;
}

bool OutputBufferProvider::Commit(int64_t newSize, bool changeSize) {
  CHECK(reserving_);
  // A size change may only shrink the reservation, to between 1 and the reserved size.
  if (changeSize) {
    CHECK(newSize >= 1 && newSize <= reservedSize_);
    reservedSize_ = newSize;
    if (staged_) {
      staging_.resize(static_cast<size_t>(newSize));
    }
  }
  reserving_ = false;
  reservedStart_ = nullptr;
  bool stop = false;
  if (staged_) {
    staged_ = false;
    stop = Write(staging_.data(), reservedSize_);
    staging_.clear();
  } else {
    used_ += reservedSize_;
    // A region left exactly full is flushed at once, so Write's precondition of at least one free
    // byte holds on the next call.
    if (GetFreeSpace() == 0) {
      stop = Flush();
    }
  }
  return stop;
}

void OutputBufferProvider::CancelReservation() {
  CHECK(reserving_);
  // An in-place reservation needs no undo, because used_ was never advanced.
  if (staged_) {
    staging_.clear();
  }
  staged_ = false;
  reserving_ = false;
  reservedStart_ = nullptr;
}

bool OutputBufferProvider::Finish() {
  CHECK(!reserving_);
  CHECK(staging_.empty());
  // The last partly filled region is flushed here; an empty one is not.
  if (used_ >= 1) {
    return Flush();
  }
  return false;
}

// ---------------------------------------------------------------------------
// The writer

namespace {

// The writer answers two delegate protocols whose operations share names;
// these bridges give each protocol its own operation names.
class DeflatorDelegateBridge : public Zflate::Deflator::Delegate {
 public:
  Zflate::OutputRegion GetOutputBuffer() final { return GetDeflatorOutputBuffer(); }
  void HandleOutput(int64_t count, bool& stop) final { HandleDeflatorOutput(count, stop); }

 protected:
  virtual Zflate::OutputRegion GetDeflatorOutputBuffer() = 0;
  virtual void HandleDeflatorOutput(int64_t count, bool& stop) = 0;
};

class ProviderDelegateBridge : public OutputBufferProvider::Delegate {
 public:
  Region GetOutputBuffer() final { return GetProviderOutputBuffer(); }
  bool PrefersFullBuffers() final { return ProviderPrefersFullBuffers(); }
  void HandleOutput(int64_t count, bool& stop) final { HandleProviderOutput(count, stop); }

 protected:
  virtual Region GetProviderOutputBuffer() = 0;
  virtual bool ProviderPrefersFullBuffers() = 0;
  virtual void HandleProviderOutput(int64_t count, bool& stop) = 0;
};

// The state of one item between Prepare and EndItem. entryKind holds a FileKind value cast to a
// byte, and the optional fields are filled only for the operations and policies that need them.
struct CurrentItem {
  CurrentItem(FileSystem::Path source, FileSystem::Path name, FileSystem::StatusRecord status)
      : source(std::move(source)), name(std::move(name)), status(status) {}

  uint8_t entryKind = 0;
  FileSystem::Path source;
  FileSystem::Path name;
  bool compressed = false;
  AttributesPolicy policy = 0;
  FileSystem::StatusRecord status;
  FileSystem::FileKind sourceKind = FileSystem::FileKind::RegularFile;
  std::optional<int64_t> size;
  std::optional<UnixAttributes> unixAttributes;
  std::optional<uint8_t> locked;
  std::optional<FileSystem::Path> linkTarget;
};

enum class Operation { File, Directory, SymbolicLink };

class InstanceImp final : public Instance, private ProviderDelegateBridge, private DeflatorDelegateBridge {
 public:
  // The provider is handed this object through the provider bridge, and the static_cast picks that
  // base so its methods reach the Provider-named overrides.
  InstanceImp() : output_(static_cast<ProviderDelegateBridge*>(this)), deflator_(Zflate::MakeDeflator()) {}

  ~InstanceImp() override {
    // Ending an unfinished archive here flushes what is buffered when the writer is still Ok.
    if (IsBegun()) {
      End();
    }
  }

  // A non-null delegate_ is the only marker of an open archive.
  bool IsBegun() const override { return delegate_ != nullptr; }

  bool Begin(Instance::Delegate* delegate, std::optional<int64_t> expectedTotal) override {
    CHECK(!IsBegun());
    CHECK(delegate != nullptr);
    // delegate_ must be set before output_.Reset, because Reset asks for the first buffer through
    // GetProviderOutputBuffer, which uses it.
    delegate_ = delegate;
    state_ = State::Ok;
    error_.reset();
    output_.Reset();
    // This clears any chunk or compression run left over from a stream that ended early.
    DropCompressionRun();
    item_.reset();
    totalContentBytes_ = 0;
    itemContentBytes_ = 0;

    const int64_t size = kRecordHeaderLength + kArchiveHeaderPayloadLength;
    output_.Reserve(size);
    WriteArchiveHeaderRecord(output_.GetReservedRegion(), 1, 1, expectedTotal);
    // The Commit result is not checked. A stop from the delegate shows instead in state_, through
    // HandleProviderOutput, which the return value reads.
    output_.Commit(size, false);
    return state_ == State::Ok;
  }

  bool End() override {
    CHECK(IsBegun());
    // After a failure or cancel nothing more is flushed: the open reservation and the compression
    // run are dropped, and the item is cleared.
    if (state_ != State::Ok) {
      DropCompressionRun();
      if (output_.IsReserving()) {
        output_.CancelReservation();
      }
      item_.reset();
      delegate_ = nullptr;
      return true;
    }
    // A stop during this last flush turns state_ to Canceled, so End returns false.
    output_.Finish();
    delegate_ = nullptr;
    return state_ == State::Ok;
  }

  State GetState() const override { return state_; }

  const Error& GetError() const override {
    CHECK(state_ == State::Failed);
    CHECK(error_.has_value());
    return *error_;
  }

  bool AddFile(const FileSystem::Path& source, const FileSystem::Path& name, bool compressed,
               AttributesPolicy policy) override {
    // The policy is masked to the known bits. After Prepare, each write checks state_, so one
    // failure skips the rest, and EndItem always clears the item.
    if (!Prepare(Operation::File, source, name, compressed, policy & kAttributesPolicyAll)) {
      return EndItem();
    }
    WriteEntry();
    if (state_ == State::Ok) {
      WriteContentFromFile(item_->source, RecordType::ItemContent, item_->compressed, item_->source);
    }
    WriteAttributes();
    return EndItem();
  }

  bool AddPreparedFile(const FileSystem::Path& source, const FileSystem::Path& name,
                       GenericArchiving::PreparedContents& contents, AttributesPolicy policy) override {
    // Whether the entry is marked compressed follows the prepared contents rather than a caller
    // flag.
    if (!Prepare(Operation::File, source, name, contents.IsDeflated(), policy & kAttributesPolicyAll)) {
      return EndItem();
    }
    WriteEntry();
    if (state_ == State::Ok) {
      WritePreparedContent(contents);
    }
    WriteAttributes();
    return EndItem();
  }

  bool AddDirectory(const FileSystem::Path& source, const FileSystem::Path& name, AttributesPolicy policy) override {
    if (!Prepare(Operation::Directory, source, name, false, policy & kAttributesPolicyAll)) {
      return EndItem();
    }
    WriteEntry();
    WriteAttributes();
    return EndItem();
  }

  bool AddSymbolicLink(const FileSystem::Path& source, const FileSystem::Path& name, bool compressed) override {
    // Links pass policy 0 and never get attribute records; their content is the target text.
    if (!Prepare(Operation::SymbolicLink, source, name, compressed, 0)) {
      return EndItem();
    }
    WriteEntry();
    if (state_ == State::Ok) {
      const std::string& target = item_->linkTarget->GetStdString();
      WriteContentFromMemory(reinterpret_cast<const uint8_t*>(target.data()), static_cast<int64_t>(target.size()),
                             item_->compressed);
    }
    return EndItem();
  }

  int64_t GetContentByteCount() const override {
    CHECK(IsBegun());
    CHECK(state_ == State::Ok);
    // This covers the finished regular-file content plus the input bytes counted so far for the
    // current item.
    return totalContentBytes_ + itemContentBytes_;
  }

 private:
  // -- Items ---------------------------------------------------------------

  void Raise(ErrorKind kind, const FileSystem::Path& path) {
    // Only the first failure is recorded; a second Raise stops the program. Going from Canceled to
    // Failed is allowed.
    CHECK(state_ != State::Failed);
    state_ = State::Failed;
    error_ = Error{kind, path};
  }

  bool Prepare(Operation operation, const FileSystem::Path& source, const FileSystem::Path& name, bool compressed,
               AttributesPolicy policy) {
    CHECK(IsBegun());
    CHECK(state_ == State::Ok);
    CHECK(!item_.has_value());
    // A name that fails IsSafeArchivePath stops the program instead of raising an error.
    CHECK(IsSafeArchivePath(name));

    // lstat is used, so a symbolic link is seen as itself rather than as its target.
    const std::optional<FileSystem::StatusRecord> status = FileSystem::LstatQ(source);
    if (!status) {
      Raise(ErrorKind::CouldNotReadFile, source);
      return false;
    }
    const std::optional<FileSystem::FileKind> kind = FileSystem::GetFileKindQ(source, *status);
    if (!kind) {
      Raise(ErrorKind::CouldNotReadFile, source);
      return false;
    }
    bool kindFits = false;
    switch (operation) {
      case Operation::File:
        // An alias file is accepted for a file operation, but its entry is still recorded as a
        // regular file below.
        kindFits = *kind == FileSystem::FileKind::RegularFile || *kind == FileSystem::FileKind::AliasFile;
        break;
      case Operation::Directory:
        kindFits = *kind == FileSystem::FileKind::Directory;
        break;
      case Operation::SymbolicLink:
        kindFits = *kind == FileSystem::FileKind::SymbolicLink;
        break;
    }
    if (!kindFits) {
      Raise(ErrorKind::BadKindOfFile, source);
      return false;
    }

    std::optional<FileSystem::Path> target;
    if (operation == Operation::SymbolicLink) {
      target = FileSystem::ReadSymbolicLinkQ(source);
      // A target shorter than the link's own size was cut while reading; a
      // cut target is never archived as if it were the whole one.
      if (!target || target->GetSize() > kMaximumLinkTargetLength ||
          target->GetSize() < FileSystem::GetFileSize(*status)) {
        Raise(ErrorKind::CouldNotReadFile, source);
        return false;
      }
    }

    // The item is set before the attribute checks, so a failure below leaves it set, and the
    // caller's EndItem clears it.
    item_.emplace(source, name, *status);
    CurrentItem& item = *item_;
    item.sourceKind = *kind;
    item.linkTarget = target;
    item.policy = policy;
    switch (operation) {
      case Operation::File:
        item.entryKind = static_cast<uint8_t>(FileSystem::FileKind::RegularFile);
        item.compressed = compressed;
        item.size = FileSystem::GetFileSize(*status);
        break;
      case Operation::Directory:
        item.entryKind = static_cast<uint8_t>(FileSystem::FileKind::Directory);
        item.compressed = false;
        // Directories are never compressed and always record size 0; a link records the length of
        // its target.
        item.size = 0;
        break;
      case Operation::SymbolicLink:
        item.entryKind = static_cast<uint8_t>(FileSystem::FileKind::SymbolicLink);
        item.compressed = compressed;
        item.size = target->GetSize();
        break;
    }

    if (policy & kAttributesPolicyUnix) {
      // The Unix attributes are made from the entry kind and the lstat record; when none can be
      // made the item fails with UnixAttributesError.
      item_->unixAttributes = MakeUnixAttributesQ(static_cast<FileSystem::FileKind>(item_->entryKind), *status);
      if (!item_->unixAttributes) {
        Raise(ErrorKind::UnixAttributesError, source);
        return false;
      }
    }
    if (policy & kAttributesPolicyMac) {
      item_->locked = GetMacAttributes(*status);
    }
    return true;
  }

  bool EndItem() {
    item_.reset();
    return state_ == State::Ok;
  }

  void WriteEntry() {
    if (state_ != State::Ok) {
      return;
    }
    const int64_t size = kRecordHeaderLength + GetEntryRecordPayloadLength(item_->name);
    output_.Reserve(size);
    WriteEntryRecord(output_.GetReservedRegion(), item_->entryKind, item_->size, item_->compressed ? 1 : 0,
                     item_->name);
    // As in Begin, a stop during this commit is seen through state_ rather than a return value.
    output_.Commit(size, false);
  }

  void WriteAttributes() {
    // Attributes go out in the order Unix, then Mac, then extended, each only while the state is
    // still Ok.
    if (state_ == State::Ok && (item_->policy & kAttributesPolicyUnix)) {
      CHECK(item_->unixAttributes.has_value());
      const int64_t size = kRecordHeaderLength + kUnixAttributesPayloadLength;
      output_.Reserve(size);
      WriteUnixAttributesRecord(output_.GetReservedRegion(), *item_->unixAttributes);
      output_.Commit(size, false);
    }
    if (state_ == State::Ok && (item_->policy & kAttributesPolicyMac)) {
      CHECK(item_->locked.has_value());
      const int64_t size = kRecordHeaderLength + kMacAttributesPayloadLength;
      output_.Reserve(size);
      WriteMacAttributesRecord(output_.GetReservedRegion(), *item_->locked);
      output_.Commit(size, false);
    }
    if (state_ == State::Ok && (item_->policy & kAttributesPolicyExtended)) {
      WriteExtendedAttributes();
    }
  }

  void WriteExtendedAttributes() {
    const FileSystem::Path& scratch = delegate_->GetScratchFilePath();
    // The item's extended attributes are packed into the delegate's scratch file. An empty pack
    // writes no record; otherwise the scratch file is written, always compressed, as
    // ExtendedAttributes records.
    const FileSystem::AppleDoublePackResult packed = FileSystem::PackAppleDouble(item_->source, scratch);
    if (!packed.succeeded) {
      Raise(ErrorKind::ExtendedAttributesError, item_->source);
      return;
    }
    if (packed.isEmpty) {
      return;
    }
    WriteContentFromFile(scratch, RecordType::ExtendedAttributes, true, scratch);
  }

  // -- Content -------------------------------------------------------------

  static void BeginRecordOfType(RecordType type, uint8_t* record, uint8_t** payload) {
    // Any type other than ItemContent is written as an extended-attributes record.
    if (type == RecordType::ItemContent) {
      BeginContentRecord(record, payload);
    } else {
      BeginExtendedAttributesRecord(record, payload);
    }
  }

  // Ends a content record whose header starts at record: nothing produced
  // cancels it, otherwise its length is filled in and it is committed.
  void EndChunkRecord(RecordType type, uint8_t* record, int64_t produced) {
    if (produced == 0) {
      output_.CancelReservation();
      return;
    }
    if (type == RecordType::ItemContent) {
      EndContentRecord(record + 1, produced);
    } else {
      EndExtendedAttributesRecord(record + 1, produced);
    }
    // The commit shrinks the reservation to the header plus the bytes actually produced.
    output_.Commit(produced + kRecordHeaderLength, true);
  }

  void FinishContent(RecordType type) {
    // Only regular-file content counts toward the total. Link targets and extended attributes
    // reset the item counter without adding to it; for example, a 10-byte file and then a link
    // with a 5-byte target leave the total at 10.
    if (type == RecordType::ItemContent &&
        item_->entryKind == static_cast<uint8_t>(FileSystem::FileKind::RegularFile)) {
      totalContentBytes_ += itemContentBytes_;
    }
    itemContentBytes_ = 0;
  }

  void WriteContentFromFile(const FileSystem::Path& file, RecordType type, bool compressed,
                            const FileSystem::Path& errorPath) {
    std::ifstream stream;
    FileSystem::OpenInputFileStream(stream, file, std::ios::binary);
    if (!stream) {
      Raise(ErrorKind::CouldNotReadFile, errorPath);
      return;
    }
    itemContentBytes_ = 0;
    if (!compressed) {
      // Stored content is read straight into each record's payload. With a capacity of 1000, a
      // 2500-byte file makes records of 1000, 1000 and 500. A 2000-byte file ends on a third read
      // of 0 bytes, whose record is cancelled, and an empty file writes no record.
      for (;;) {
        const int64_t reservation = output_.GetSuggestedReservationSize(1);
        output_.Reserve(reservation);
        uint8_t* record = output_.GetReservedRegion();
        uint8_t* payload = nullptr;
        BeginRecordOfType(type, record, &payload);
        const int64_t capacity = reservation - kRecordHeaderLength;
        stream.read(reinterpret_cast<char*>(payload), static_cast<std::streamsize>(capacity));
        const int64_t count = static_cast<int64_t>(stream.gcount());
        // A short final read sets fail together with eof, which is normal; only bad, or fail
        // without eof, counts as a read error.
        if (stream.bad() || (stream.fail() && !stream.eof())) {
          output_.CancelReservation();
          Raise(ErrorKind::CouldNotReadFile, errorPath);
          return;
        }
        if (type == RecordType::ItemContent) {
          itemContentBytes_ += count;
        }
        EndChunkRecord(type, record, count);
        if (state_ != State::Ok || count < capacity) {
          break;
        }
      }
    } else {
      // For compressed content, each full read is fed to the deflator, which writes into chunk
      // records through the bridge; a short read marks the end. On a read failure or a stop the
      // run is left active, and End's DropCompressionRun ends it.
      BeginCompressionRun(type);
      for (;;) {
        stream.read(reinterpret_cast<char*>(readBuffer_.data()), static_cast<std::streamsize>(kReadBufferSize));
        const int64_t count = static_cast<int64_t>(stream.gcount());
        if (stream.bad() || (stream.fail() && !stream.eof())) {
          Raise(ErrorKind::CouldNotReadFile, errorPath);
          return;
        }
        if (type == RecordType::ItemContent) {
          itemContentBytes_ += count;
        }
        if (deflator_->Deflate(readBuffer_.data(), count) == Zflate::DeflateResult::Stopped) {
          CHECK(state_ != State::Ok);
          return;
        }
        if (count < kReadBufferSize) {
          FinishCompressionRun();
          break;
        }
      }
    }
    FinishContent(type);
  }

  void WriteContentFromMemory(const uint8_t* bytes, int64_t count, bool compressed) {
    itemContentBytes_ = 0;
    if (!compressed) {
      int64_t done = 0;
      // A count of 0 enters no loop and writes no record.
      while (done < count && state_ == State::Ok) {
        const int64_t reservation = output_.GetSuggestedReservationSize(1);
        output_.Reserve(reservation);
        uint8_t* record = output_.GetReservedRegion();
        uint8_t* payload = nullptr;
        BeginContentRecord(record, &payload);
        const int64_t step = std::min(reservation - kRecordHeaderLength, count - done);
        std::memcpy(payload, bytes + done, static_cast<size_t>(step));
        itemContentBytes_ += step;
        done += step;
        EndChunkRecord(RecordType::ItemContent, record, step);
      }
    } else {
      BeginCompressionRun(RecordType::ItemContent);
      // The item counter counts input bytes, not compressed bytes, and all bytes go to the
      // deflator in one call.
      itemContentBytes_ += count;
      if (deflator_->Deflate(bytes, count) == Zflate::DeflateResult::Stopped) {
        CHECK(state_ != State::Ok);
        return;
      }
      FinishCompressionRun();
    }
    FinishContent(RecordType::ItemContent);
  }

  // Contents prepared ahead: the pieces, deflated or stored, fill content records
  // one after another, so the records are the ones the file would have had read here.
  void WritePreparedContent(GenericArchiving::PreparedContents& contents) {
    itemContentBytes_ = 0;
    chunkType_ = RecordType::ItemContent;
    minimumPayload_ = 1;
    chunkOpen_ = false;
    for (;;) {
      GenericArchiving::PreparedContents::Piece piece;
      // On a read failure the open chunk is dropped before raising, so no half-filled record is
      // committed.
      const GenericArchiving::PreparedContents::Step step = contents.Next(piece);
      if (step == GenericArchiving::PreparedContents::Step::ReadFailed) {
        DropChunk();
        Raise(ErrorKind::CouldNotReadFile, item_->source);
        return;
      }
      if (step == GenericArchiving::PreparedContents::Step::End) {
        break;
      }
      // inputBytes counts the bytes before any deflating, so the total matches a file read and
      // deflated here.
      itemContentBytes_ += piece.inputBytes;
      int64_t done = 0;
      // A piece may span several records, and one record may hold parts of several pieces.
      while (done < piece.size) {
        const Zflate::OutputRegion region = GetChunkRegion();
        const int64_t step = std::min(region.size, piece.size - done);
        std::memcpy(region.data, piece.data + done, static_cast<size_t>(step));
        done += step;
        bool stop = false;
        HandleChunkOutput(step, stop);
        if (stop) {
          DropChunk();
          return;
        }
      }
    }
    // The last, partly filled record is committed once the pieces end.
    if (chunkOpen_) {
      chunkOpen_ = false;
      EndChunkRecord(chunkType_, chunkRecord_, chunkProduced_);
    }
    if (state_ == State::Ok) {
      FinishContent(RecordType::ItemContent);
    }
  }

  void DropChunk() {
    if (chunkOpen_) {
      chunkOpen_ = false;
      // The reservation may already be gone, so it is cancelled only when one is still open.
      if (output_.IsReserving()) {
        output_.CancelReservation();
      }
    }
  }

  // -- Compression runs ----------------------------------------------------

  void BeginCompressionRun(RecordType type) {
    // Only one run is active at a time, and the chunk state restarts with it. The deflator writes
    // raw output to this object's deflator bridge.
    CHECK(!compressionActive_);
    compressionActive_ = true;
    chunkType_ = type;
    minimumPayload_ = 1;
    chunkOpen_ = false;
    deflator_->Begin(static_cast<DeflatorDelegateBridge*>(this), Zflate::Format::Raw);
  }

  void FinishCompressionRun() {
    if (deflator_->Finish() == Zflate::DeflateResult::Stopped) {
      CHECK(state_ != State::Ok);
      return;
    }
    if (chunkOpen_) {
      chunkOpen_ = false;
      EndChunkRecord(chunkType_, chunkRecord_, chunkProduced_);
    }
    // After a stop or failure the run is left active on purpose, so DropCompressionRun ends it in
    // End.
    if (state_ != State::Ok) {
      return;
    }
    compressionActive_ = false;
    deflator_->End();
  }

  // Ends a run that stopped half-way (the writer is failed or cancelled, or a
  // new stream begins).
  void DropCompressionRun() {
    if (chunkOpen_) {
      chunkOpen_ = false;
      if (output_.IsReserving()) {
        output_.CancelReservation();
      }
    }
    if (compressionActive_) {
      compressionActive_ = false;
      deflator_->End();
    }
  }

  Zflate::OutputRegion GetDeflatorOutputBuffer() override {
    // The deflator's output buffers are the payloads of content records opened on demand.
    CHECK(compressionActive_);
    return GetChunkRegion();
  }

  void HandleDeflatorOutput(int64_t count, bool& stop) override {
    CHECK(compressionActive_);
    HandleChunkOutput(count, stop);
  }

  // Content records filled from a stream of bytes: a record is reserved when the
  // first byte comes and committed when it is full or the stream ends.
  Zflate::OutputRegion GetChunkRegion() {
    if (!chunkOpen_) {
      // The reservation is at least a header plus minimumPayload, so chunkFree_ starts at 1 or
      // more even when the reservation is staged.
      const int64_t reservation = output_.GetSuggestedReservationSize(minimumPayload_);
      output_.Reserve(reservation);
      chunkRecord_ = output_.GetReservedRegion();
      BeginRecordOfType(chunkType_, chunkRecord_, &chunkPayload_);
      chunkFree_ = reservation - kRecordHeaderLength;
      chunkProduced_ = 0;
      chunkOpen_ = true;
    }
    CHECK(chunkFree_ >= 1);
    return Zflate::OutputRegion{chunkPayload_ + chunkProduced_, chunkFree_};
  }

  void HandleChunkOutput(int64_t count, bool& stop) {
    CHECK(chunkOpen_);
    // A count of 0 is allowed. A full record is committed at once, and the next GetChunkRegion
    // opens a new one.
    CHECK(count >= 0 && count <= chunkFree_);
    chunkProduced_ += count;
    chunkFree_ -= count;
    if (chunkFree_ == 0) {
      chunkOpen_ = false;
      EndChunkRecord(chunkType_, chunkRecord_, chunkProduced_);
      // stop is set only when that commit moved the state away from Ok, which tells the deflator
      // or the prepared-content loop to quit.
      if (state_ != State::Ok) {
        stop = true;
      }
    }
  }

  // -- Output buffer delegate ----------------------------------------------

  Region GetProviderOutputBuffer() override {
    CHECK(delegate_ != nullptr);
    return delegate_->GetOutputBuffer();
  }

  bool ProviderPrefersFullBuffers() override {
    CHECK(delegate_ != nullptr);
    return delegate_->PrefersFullBuffers();
  }

  void HandleProviderOutput(int64_t count, bool& stop) override {
    CHECK(delegate_ != nullptr);
    delegate_->HandleOutput(count, stop);
    // A stop becomes Canceled unless the writer has already failed. This state change is how
    // callers that ignore a Commit result learn to stop.
    if (stop && state_ == State::Ok) {
      state_ = State::Canceled;
    }
  }

  Instance::Delegate* delegate_ = nullptr;
  State state_ = State::Ok;
  std::optional<Error> error_;
  OutputBufferProvider output_;
  UniquePtr<Zflate::Deflator> deflator_;
  std::optional<CurrentItem> item_;

  bool compressionActive_ = false;
  RecordType chunkType_ = RecordType::ItemContent;
  int64_t minimumPayload_ = 1;
  // The chunk fields describe the content record now being filled, shared by compression runs and
  // prepared content.
  bool chunkOpen_ = false;
  uint8_t* chunkRecord_ = nullptr;
  uint8_t* chunkPayload_ = nullptr;
  int64_t chunkFree_ = 0;
  int64_t chunkProduced_ = 0;

  // Used only by compressed reads from a file; stored reads go straight into record payloads.
  std::vector<uint8_t> readBuffer_ = std::vector<uint8_t>(static_cast<size_t>(kReadBufferSize));
  int64_t totalContentBytes_ = 0;
  int64_t itemContentBytes_ = 0;
};

}  // namespace

UniquePtr<Instance> MakeInstance() {
  // Each call returns a separate writer, not yet begun.
  return UniquePtr<Instance>(new InstanceImp());
}

}  // namespace Main::Core::Star::BasicArchiver
