#include "Core/Star/Unarchiver.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/SafeOutput.hpp"
#include "CommonCpp/StringOps.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/Zflate/Workers.hpp"
#include "CommonCpp/Zip/OutputWriters.hpp"
#include "Core/Star/RecordParser.hpp"
#include "Core/Star/Records.hpp"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fstream>
#include <memory>

namespace Main::Core::Star {

// ---------------------------------------------------------------------------
// ContentSink

ContentSink::ContentSink() : inflator_(Zflate::MakeInflator()) {}

void ContentSink::Start(DestinationKind kind, bool compressed, bool inflateHere) {
  CHECK(!begun_);
  begun_ = true;
  kind_ = kind;
  stream_ = nullptr;
  vector_ = nullptr;
  callback_ = nullptr;
  pool_ = nullptr;
  job_.reset();
  maximumSize_ = 0;
  limitGiven_ = false;
  compressed_ = compressed;
  inputSeen_ = false;
  streamEnded_ = false;
  bytesWritten_ = 0;
  if (compressed_ && inflateHere) {
    inflator_->Begin(Zflate::Format::Raw);
  }
}

void ContentSink::Begin(DestinationKind kind, OutputFile* stream, std::vector<uint8_t>* vector, int64_t maximumSize,
                        bool limitGiven, bool compressed) {
  if (kind == DestinationKind::Stream) {
    CHECK(stream != nullptr && vector == nullptr);
  } else {
    CHECK(vector != nullptr && stream == nullptr && maximumSize >= 0);
  }
  Start(kind, compressed, true);
  stream_ = stream;
  vector_ = vector;
  maximumSize_ = maximumSize;
  limitGiven_ = limitGiven;
}

void ContentSink::BeginWithCallback(Callback callback, bool compressed) {
  CHECK(callback);
  Start(DestinationKind::Callback, compressed, true);
  callback_ = std::move(callback);
}

void ContentSink::BeginFromJob(OutputFile* stream, Zip::InflationPool* pool, Zip::InflationPool::JobPtr job) {
  CHECK(stream != nullptr && pool != nullptr && job != nullptr);
  Start(DestinationKind::Stream, true, false);
  stream_ = stream;
  pool_ = pool;
  job_ = std::move(job);
}

ContentSink::WriteResult ContentSink::Emit(const void* data, int64_t length) {
  if (kind_ == DestinationKind::Stream) {
    if (!stream_->Write(data, length)) {
      return WriteResult::OutputFailed;
    }
  } else if (kind_ == DestinationKind::Callback) {
    if (!callback_(data, length)) {
      return WriteResult::OutputFailed;
    }
  } else {
    if (limitGiven_ && static_cast<int64_t>(vector_->size()) + length > maximumSize_) {
      return WriteResult::BadData;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    vector_->insert(vector_->end(), bytes, bytes + length);
  }
  bytesWritten_ += length;
  return WriteResult::Ok;
}

ContentSink::WriteResult ContentSink::Write(const void* data, int64_t length) {
  CHECK(begun_);
  CHECK(data != nullptr);
  CHECK(length >= 0);
  if (!compressed_) {
    return Emit(data, length);
  }
  if (length > 0) {
    inputSeen_ = true;
  }
  if (job_) {
    return WriteFromJob();
  }
  if (streamEnded_) {
    return length > 0 ? WriteResult::BadData : WriteResult::Ok;
  }
  if (length == 0) {
    return WriteResult::Ok;
  }
  Zflate::InflatorResult result = inflator_->Inflate(data, length);
  for (;;) {
    if (result.GetKind() == Zflate::InflatorResultKind::Error) {
      return WriteResult::BadData;
    }
    if (result.HasOutput()) {
      const WriteResult emitted = Emit(result.GetOutputData(), result.GetOutputSize());
      if (emitted != WriteResult::Ok) {
        return emitted;
      }
    }
    if (result.GetKind() == Zflate::InflatorResultKind::End) {
      CHECK(!streamEnded_);
      streamEnded_ = true;
      return WriteResult::Ok;
    }
    if (!result.HasPendingOutput()) {
      return WriteResult::Ok;
    }
    result = inflator_->Continue();
  }
}

ContentSink::WriteResult ContentSink::WriteFromJob() {
  for (;;) {
    std::optional<Zip::InflationPool::Event> event = pool_->Next(job_);
    // The worker got this piece before it was fed, and stops only after a piece that failed.
    CHECK(event.has_value());
    if (event->code == kJobBlock) {
      const WriteResult emitted = Emit(event->bytes.get(), event->size);
      if (emitted != WriteResult::Ok) {
        return emitted;
      }
      continue;
    }
    streamEnded_ = (event->code & kJobStreamEnded) != 0;
    return (event->code & ~kJobStreamEnded) == kJobPieceBadData ? WriteResult::BadData : WriteResult::Ok;
  }
}

bool ContentSink::Finish() {
  CHECK(begun_);
  begun_ = false;
  stream_ = nullptr;
  vector_ = nullptr;
  callback_ = nullptr;
  if (!compressed_) {
    return true;
  }
  if (job_) {
    pool_->Release(job_);
    job_.reset();
    pool_ = nullptr;
  } else {
    inflator_->End();
  }
  return !inputSeen_ || streamEnded_;
}

// ---------------------------------------------------------------------------
// The reader

namespace Unarchiver {
namespace {

using FileSystem::FileKind;
using FileSystem::Path;

struct CurrentItem {
  CurrentItem(uint8_t kind, std::optional<int64_t> size, uint8_t compressed, Path name, Path outputPath)
      : kind(kind), size(size), compressed(compressed), name(std::move(name)), outputPath(std::move(outputPath)) {}

  uint8_t kind = 0;
  std::optional<int64_t> size;
  uint8_t compressed = 0;
  Path name;
  Path outputPath;
  // The folder the item goes in (borrowed from the reader's open folders while the item is
  // current); none when a folder on the way could not be made.
  std::optional<FileSystem::OutputPlace> place;
  // Without a place: why the folder could not be made, as the system said.
  int folderError = 0;
  // Shared with a writer thread that finishes it.
  std::shared_ptr<FileSystem::OutputFile> output = std::make_shared<FileSystem::OutputFile>();
  std::vector<uint8_t> linkData;
  std::optional<UnixAttributes> unixAttributes;
  std::optional<uint8_t> locked;
  bool hasExtendedAttributes = false;
  bool sinkBegun = false;
  bool attributesApplied = false;  // onto the file while it was open

  bool IsLinkKind() const { return kind >= 2; }
};

class InstanceImp final : public Instance {
 public:
  InstanceImp() = default;

  ~InstanceImp() override {
    if (begun_) {
      End();
    }
  }

  bool IsBegun() const override { return begun_; }

  bool Begin(const Path& destinationFolder, GenericArchiving::ExistingFileNamePolicy policy) override {
    CHECK(!begun_);
    CHECK(!pullMode_);
    CHECK(!input_.is_open());
    begun_ = true;
    destination_ = destinationFolder;
    destinationPrefixText_ = FileSystem::MakeDirectoryPrefix(destinationFolder);
    folders_ = std::make_unique<FileSystem::OutputFolders>(destinationFolder);
    policy_ = policy;
    state_ = State::Ok;
    error_.reset();

    const Path temporaryFolder = FileSystem::GetTemporaryFolder();
    scratchPath_ = FileSystem::AppendPathComponent(temporaryFolder, FileSystem::MakePath(UuidToStdString(MakeRandomUuid())));
    if (!FileSystem::Exists(temporaryFolder, std::nullopt) && !FileSystem::CreateDirectory(temporaryFolder, true)) {
      Raise(ErrorKind::CouldNotCreateDirectory, temporaryFolder);
      begun_ = false;
      return false;
    }

    parser_.Reset();
    CHECK(!pool_);
    scoutParser_.Reset();
    scoutStopped_ = false;
    header_.reset();
    topLevelNames_.clear();
    topLevelNames_.max_load_factor(1.0f);
    item_.reset();
    processed_ = 0;
    attributesLeftOff_ = false;
    return true;
  }

  bool End() override { return Finish(true); }

  void Abandon() override { Finish(false); }

  // Ends the extraction; streamEnded when the whole stream was fed.
  bool Finish(bool streamEnded) {
    CHECK(begun_);
    begun_ = false;
    const bool failedBefore = state_ == State::Failed;
    if (pullMode_) {
      input_.close();
      pullMode_ = false;
      if (streamEnded) {
        RaiseIfOk(ErrorKind::BadData, inputPath_);
      }
    }
    if (streamEnded && state_ == State::Ok && !parser_.IsAtRecordBoundary()) {
      RaiseBadData();
    }
    if (item_) {
      if (streamEnded && state_ == State::Ok) {
        const bool finalized = FinalizeCurrentFile();
        CHECK(finalized || state_ == State::Failed);
      } else {
        DiscardCurrentItem();
      }
      item_.reset();
    }
    // Every file is finished before the extraction ends.
    if (writers_) {
      if (writers_->TakeUntil(0)) {
        RaiseIfOk(ErrorKind::CouldNotWriteFile, std::nullopt);  // gives the failed file's path
      }
      writers_->ClearFailure();
    }
    folders_.reset();
    StopLookAhead();
    if (scratchPath_ && !FileSystem::RemoveItemForcibly(*scratchPath_)) {
      RaiseIfOk(ErrorKind::CouldNotDeleteFile, *scratchPath_);
    }
    return failedBefore || state_ == State::Ok;
  }

  State GetState() const override { return state_; }

  const Error& GetError() const override {
    CHECK(state_ == State::Failed);
    return *error_;
  }

  const TopLevelNames& GetTopLevelNames() const override { return topLevelNames_; }

  bool Feed(const void* data, int64_t length) override {
    CHECK(begun_);
    CHECK(state_ == State::Ok);
    CHECK(data != nullptr);
    CHECK(length >= 1);
    if (pool_) {
      CHECK(!shownLengths_.empty() && shownLengths_.front() == length);
      shownLengths_.pop_front();
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
      const RecordParser::Step step = parser_.Next(bytes, length);
      switch (step.kind) {
        case RecordParser::StepKind::NeedMoreInput:
          break;
        case RecordParser::StepKind::Record:
          if (!HandleRecord(*step.type, step.data, step.length)) {
            CHECK(state_ == State::Failed);
            return false;
          }
          break;
        case RecordParser::StepKind::Piece:
          if (!HandlePiece(*step.type, step.data, step.length)) {
            CHECK(state_ == State::Failed);
            return false;
          }
          break;
        case RecordParser::StepKind::TooLarge:
          RaiseBadData();
          return false;
      }
    }
    return true;
  }

  void LookAhead(std::shared_ptr<const std::vector<uint8_t>> data) override {
    CHECK(begun_);
    CHECK(state_ == State::Ok);
    CHECK(!pullMode_);
    CHECK(data != nullptr && !data->empty());
    int64_t length = static_cast<int64_t>(data->size());
    if (!pool_) {
      const int workers = Zflate::GetWorkerCount();
      workerSinks_.clear();
      for (int i = 0; i < workers; ++i) {
        workerSinks_.push_back(std::make_unique<ContentSink>());
      }
      pool_ = std::make_unique<Zip::InflationPool>(workers, workers + std::min(workers, 16), kQueuedEvents,
                                                   std::min(workers * kSharedBytesPerWorker, kMaximumSharedBytes));
    }
    shownLengths_.push_back(length);
    // The same parse as Feed's, ahead of it: only the contents of compressed files are taken,
    // and anything Feed will refuse ends the look-ahead there.
    const uint8_t* bytes = data->data();
    while (length > 0 && !scoutStopped_) {
      const RecordParser::Step step = scoutParser_.Next(bytes, length);
      switch (step.kind) {
        case RecordParser::StepKind::NeedMoreInput:
          break;
        case RecordParser::StepKind::Record:
          if (*step.type == static_cast<uint8_t>(RecordType::Entry)) {
            ScoutEntry(step.data, step.length);
          }
          break;
        case RecordParser::StepKind::Piece:
          if (*step.type == static_cast<uint8_t>(RecordType::ItemContent) && scoutItem_) {
            pool_->AddInput(scoutItem_, Zip::InflationPool::Input{data, step.data, step.length});
          }
          break;
        case RecordParser::StepKind::TooLarge:
          StopScout();
          break;
      }
    }
  }

  PullResult UnarchiveFile(const Path& file) override {
    CHECK(begun_);
    CHECK(state_ == State::Ok);
    CHECK(!pullMode_);
    pullMode_ = true;
    inputPath_ = file;
    FileSystem::OpenInputFileStream(input_, file, std::ios::binary);
    if (!input_) {
      input_.close();
      pullMode_ = false;
      Raise(ErrorKind::CouldNotReadFile, file);
      return PullResult::Failed;
    }
    return ReadPiece();
  }

  PullResult ContinueUnarchiving() override {
    CHECK(begun_);
    CHECK(state_ == State::Ok);
    CHECK(pullMode_);
    return ReadPiece();
  }

  int64_t GetProcessedByteCount() const override {
    CHECK(begun_);
    int64_t count = processed_;
    if (item_ && item_->kind == static_cast<uint8_t>(FileKind::RegularFile) && contentSink_.IsBegun()) {
      count += contentSink_.GetByteCount();
    }
    return count;
  }

  int64_t GetTotalByteCount() const override {
    CHECK(begun_);
    const int64_t processed = GetProcessedByteCount();
    if (header_ && header_->expectedTotal) {
      return std::max(*header_->expectedTotal, processed);
    }
    return std::max<int64_t>(processed, 0);
  }

 private:
  struct Header {
    int64_t version = 0;
    int64_t oldestReaderVersion = 0;
    std::optional<int64_t> expectedTotal;
  };

  // -- Errors ----------------------------------------------------------------

  // The first error in the archive's order is the one kept: a file of an earlier item that a
  // writer thread could not finish goes before this one.
  // systemError: what the system said of a failure to make or write an output, 0 for none.
  void Raise(ErrorKind kind, std::optional<Path> path, int systemError = 0) {
    CHECK(state_ == State::Ok);
    state_ = State::Failed;
    if (writers_) {
      if (std::optional<Zip::OutputWriters::Failure> const& failed = writers_->TakeUntil(0)) {
        error_ = Error{ErrorKind::CouldNotWriteFile, failed->path, failed->systemError};
        return;
      }
    }
    error_ = Error{kind, std::move(path), systemError};
  }

  // -- Writer threads -------------------------------------------------------------

  // Bytes of a file kept to be written on a writer thread, at most.
  static constexpr int64_t kKeptBytes = int64_t{256} << 10;

  // Whether files are finished on writer threads: with more than one worker.
  bool UsesWriters() {
    if (!writers_) {
      const int workers = Zflate::GetWorkerCount();
      if (workers <= 1) {
        return false;
      }
      writers_ = std::make_unique<Zip::OutputWriters>(workers);
    }
    return true;
  }

  // Gives a writer thread the rest of the current file: writing what was kept, the Unix
  // attributes and the close, or removing the file when it cannot be finished.
  void FinishOnWriter(CurrentItem& item, std::vector<uint8_t> kept) {
    auto data = std::make_shared<std::vector<uint8_t>>(std::move(kept));
    writers_->Submit(item.outputPath, [file = item.output, data, attributes = item.unixAttributes]() {
      bool const written = file->Write(data->data(), static_cast<int64_t>(data->size())) &&
                           (!attributes || ApplyUnixAttributes(*file, *attributes) == kApplyUnixAttributesDone);
      return Zip::OutputWriters::CloseOrRemove(*file, written);
    });
  }

  void RaiseIfOk(ErrorKind kind, std::optional<Path> path, int systemError = 0) {
    if (state_ == State::Ok) {
      Raise(kind, std::move(path), systemError);
    }
  }

  // Bad data names the input file in pull mode.
  bool RaiseBadData() {
    Raise(ErrorKind::BadData, pullMode_ ? std::optional<Path>(inputPath_) : std::nullopt);
    return false;
  }

  // -- Look-ahead --------------------------------------------------------------

  // Events a worker may always queue for one file, and bytes that the files may hold beyond
  // that together, before their workers wait for Feed.
  static constexpr int kQueuedEvents = 4;
  static constexpr int64_t kSharedBytesPerWorker = int64_t{8} << 20;
  static constexpr int64_t kMaximumSharedBytes = int64_t{64} << 20;

  void ScoutEntry(const uint8_t* data, int64_t length) {
    if (scoutItem_) {
      pool_->CloseInput(scoutItem_);
      scoutItem_.reset();
    }
    uint8_t kind = 0;
    std::optional<int64_t> size;
    uint8_t compressed = 0;
    std::optional<Path> name;
    if (!ReadEntryRecord(data, length, kind, size, compressed, name)) {
      StopScout();
      return;
    }
    if (kind == static_cast<uint8_t>(FileKind::RegularFile) && compressed != 0) {
      scoutItem_ = pool_->Submit([this](Zip::InflationPool::Context& context) { InflateAhead(context); });
      scoutJobs_.push_back(scoutItem_);
    }
  }

  void StopScout() {
    scoutStopped_ = true;
    if (scoutItem_) {
      pool_->CloseInput(scoutItem_);
      scoutItem_.reset();
    }
  }

  // Joins the workers; what they inflated and Feed did not take is dropped.
  void StopLookAhead() {
    scoutItem_.reset();
    for (Zip::InflationPool::JobPtr const& job : scoutJobs_) {
      pool_->Release(job);
    }
    scoutJobs_.clear();
    pool_.reset();
    workerSinks_.clear();
    shownLengths_.clear();
  }

  // On a worker: inflates one file's content pieces as they come, with the very sink Feed
  // would use, and sends each output block and each piece's result to Feed.
  void InflateAhead(Zip::InflationPool::Context& context) {
    ContentSink& sink = *workerSinks_[static_cast<size_t>(context.GetWorkerIndex())];
    sink.BeginWithCallback(
        [&context](const void* data, int64_t length) {
          return context.Emit(Zip::InflationPool::Event::MakeCopy(data, length, ContentSink::kJobBlock));
        },
        true);
    static const uint8_t kNothing = 0;
    while (std::optional<Zip::InflationPool::Input> piece = context.TakeInput()) {
      const ContentSink::WriteResult written = sink.Write(piece->size == 0 ? &kNothing : piece->data, piece->size);
      if (written == ContentSink::WriteResult::OutputFailed) {
        break;  // Feed let the file go
      }
      int64_t code =
          written == ContentSink::WriteResult::Ok ? ContentSink::kJobPieceOk : ContentSink::kJobPieceBadData;
      if (sink.HasStreamEnded()) {
        code |= ContentSink::kJobStreamEnded;
      }
      if (!context.Emit(Zip::InflationPool::Event::MakeCode(code)) || written != ContentSink::WriteResult::Ok) {
        break;
      }
    }
    sink.Finish();
  }

  // -- Pull mode -------------------------------------------------------------

  PullResult ReadPiece() {
    input_.read(reinterpret_cast<char*>(readBuffer_.data()), static_cast<std::streamsize>(kPullReadSize));
    const int64_t count = static_cast<int64_t>(input_.gcount());
    if (input_.bad() || (input_.fail() && !input_.eof())) {
      input_.close();
      pullMode_ = false;
      Raise(ErrorKind::CouldNotReadFile, *inputPath_);
      return PullResult::Failed;
    }
    if (count >= 1 && !Feed(readBuffer_.data(), count)) {
      input_.close();
      pullMode_ = false;
      return PullResult::Failed;
    }
    if (count < kPullReadSize) {
      input_.close();
      pullMode_ = false;
      return PullResult::Finished;
    }
    return PullResult::More;
  }

  // -- Records -----------------------------------------------------------------

  bool HandleRecord(uint8_t type, const uint8_t* data, int64_t length) {
    switch (static_cast<RecordType>(type)) {
      case RecordType::ArchiveHeader:
        return HandleHeader(data, length);
      case RecordType::Entry:
        return HandleEntry(data, length);
      case RecordType::UnixAttributes: {
        UnixAttributes attributes;
        if (!item_ || item_->unixAttributes || !ReadUnixAttributesRecord(data, length, attributes)) {
          return RaiseBadData();
        }
        item_->unixAttributes = attributes;
        return true;
      }
      case RecordType::MacAttributes: {
        uint8_t locked = 0;
        if (!item_ || item_->locked || !ReadMacAttributesRecord(data, length, locked)) {
          return RaiseBadData();
        }
        item_->locked = locked;
        return true;
      }
      case RecordType::Reserved:
        return item_ ? true : RaiseBadData();
      default:
        CHECK(false);
        return false;
    }
  }

  bool HandleHeader(const uint8_t* data, int64_t length) {
    Header header;
    if (!parser_.IsFirstRecord() || header_ ||
        !ReadArchiveHeaderRecord(data, length, header.version, header.oldestReaderVersion, header.expectedTotal)) {
      return RaiseBadData();
    }
    if (header.version < 1 || header.oldestReaderVersion < 1 || header.oldestReaderVersion > header.version ||
        header.oldestReaderVersion > 2) {
      return RaiseBadData();
    }
    header_ = header;
    return true;
  }

  bool HandleEntry(const uint8_t* data, int64_t length) {
    if (item_) {
      const bool finalized = FinalizeCurrentFile();
      item_.reset();
      if (!finalized) {
        return false;
      }
    }
    uint8_t kind = 0;
    std::optional<int64_t> size;
    uint8_t compressed = 0;
    std::optional<Path> name;
    if (!ReadEntryRecord(data, length, kind, size, compressed, name)) {
      return RaiseBadData();
    }
    if (!IsSafeArchivePath(*name)) {
      return RaiseBadData();
    }

    // The output path: the first component goes under the name chosen for it
    // in the destination, the rest below it unchanged.
    const std::vector<std::string> parts = SplitStdString(name->GetStdString(), "/");
    const Path first = FileSystem::MakePath(std::string(parts.front()));
    auto found = topLevelNames_.find(first);
    if (found == topLevelNames_.end()) {
      const GenericArchiving::NonExistingPath chosen =
          GenericArchiving::MakeNonExistingPathQ(policy_, destinationPrefixText_, first);
      if (chosen.taken || !chosen.name) {
        Raise(ErrorKind::FileAlreadyExists, FileSystem::AppendPathComponent(destination_, first));
        return false;
      }
      // "." and ".." name the destination itself and the folder holding it;
      // they come back unchanged when the destination is not there yet, and
      // the item's attributes would then land on those folders.
      const std::string& chosenText = chosen.name->GetStdString();
      if (chosenText == "." || chosenText == "..") {
        return RaiseBadData();
      }
      found = topLevelNames_.emplace(first, *chosen.name).first;
    }
    std::vector<Path> components{found->second};
    for (size_t i = 1; i < parts.size(); ++i) {
      components.push_back(FileSystem::MakePath(std::string(parts[i])));
    }
    const Path outputPath = FileSystem::AppendPathComponents(destination_, components);

    // The folders on the way are opened one from the other, never through a
    // symbolic link that an earlier item of this archive put in the way, and
    // made when missing.
    errno = 0;
    const FileSystem::OutputFolders::Found folder = folders_->Find(outputPath, true);
    int const folderError = errno;
    if (folder.problem == FileSystem::OutputFolders::Problem::Link) {
      return RaiseBadData();
    }

    item_.emplace(kind, size, compressed, *name, outputPath);
    // A folder that cannot be made shows when the item itself is made.
    if (folder.problem == FileSystem::OutputFolders::Problem::None) {
      item_->place = folder.place;
    } else {
      item_->folderError = folderError;
    }
    if (kind == static_cast<uint8_t>(FileKind::RegularFile)) {
      if (UsesWriters() && writers_->MakeRoom()) {
        RaiseIfOk(ErrorKind::CouldNotWriteFile, outputPath);  // gives the earlier file's failure
        return false;
      }
      const FileSystem::OutputResult created =
          item_->place ? item_->output->Create(*item_->place) : FileSystem::OutputResult::Failed;
      if (created != FileSystem::OutputResult::Created) {
        Raise(created == FileSystem::OutputResult::AlreadyExists ? ErrorKind::FileAlreadyExists
                                                                 : ErrorKind::CouldNotWriteFile,
              outputPath, item_->place ? item_->output->GetSystemError() : item_->folderError);
        return false;
      }
      if (UsesWriters()) {
        item_->output->KeepFirstWrites(kKeptBytes);
      }
      // The look-ahead planned a job for each compressed file, in this order.
      if (compressed != 0 && !scoutJobs_.empty()) {
        Zip::InflationPool::JobPtr job = std::move(scoutJobs_.front());
        scoutJobs_.pop_front();
        contentSink_.BeginFromJob(item_->output.get(), pool_.get(), std::move(job));
      } else {
        contentSink_.Begin(ContentSink::DestinationKind::Stream, item_->output.get(), nullptr, 0, false,
                           compressed != 0);
      }
      item_->sinkBegun = true;
    } else if (item_->IsLinkKind()) {
      contentSink_.Begin(ContentSink::DestinationKind::Vector, nullptr, &item_->linkData, kMaximumLinkDataLength,
                         true, compressed != 0);
      item_->sinkBegun = true;
    }
    return true;
  }

  bool HandlePiece(uint8_t type, const uint8_t* data, int64_t length) {
    if (!item_) {
      return RaiseBadData();
    }
    if (type == static_cast<uint8_t>(RecordType::ItemContent)) {
      if (item_->kind == static_cast<uint8_t>(FileKind::Directory)) {
        return RaiseBadData();
      }
      switch (contentSink_.Write(data, length)) {
        case ContentSink::WriteResult::Ok:
          return true;
        case ContentSink::WriteResult::BadData:
          return RaiseBadData();
        case ContentSink::WriteResult::OutputFailed:
          Raise(ErrorKind::CouldNotWriteFile, item_->outputPath, item_->output->GetSystemError());
          return false;
      }
      return false;
    }
    // Extended attributes, for files and folders only.
    if (item_->IsLinkKind()) {
      return RaiseBadData();
    }
    item_->hasExtendedAttributes = true;
    if (!scratchOutput_.IsOpen()) {
      if (!FileSystem::RemoveItemForcibly(*scratchPath_)) {
        Raise(ErrorKind::CouldNotDeleteFile, *scratchPath_);
        return false;
      }
      if (scratchOutput_.Create(*scratchPath_) != FileSystem::OutputResult::Created) {
        Raise(ErrorKind::CouldNotWriteFile, *scratchPath_, scratchOutput_.GetSystemError());
        return false;
      }
      extendedAttributesSink_.Begin(ContentSink::DestinationKind::Stream, &scratchOutput_, nullptr, 0, false, true);
    }
    switch (extendedAttributesSink_.Write(data, length)) {
      case ContentSink::WriteResult::Ok:
        return true;
      case ContentSink::WriteResult::BadData:
        return RaiseBadData();
      case ContentSink::WriteResult::OutputFailed:
        Raise(ErrorKind::CouldNotWriteFile, *scratchPath_, scratchOutput_.GetSystemError());
        return false;
    }
    return false;
  }

  // -- Finishing an item -------------------------------------------------------

  bool FinalizeCurrentFile() {
    CHECK(item_.has_value());
    CurrentItem& item = *item_;
    // An attributes stream that never reached its end is damaged input, not a
    // failed write: write failures of the scratch file were reported as they
    // happened, and a failed close is reported just below.
    if (extendedAttributesSink_.IsBegun() && !extendedAttributesSink_.Finish()) {
      RaiseIfOk(ErrorKind::BadData, pullMode_ ? std::optional<Path>(inputPath_) : std::nullopt);
    }
    if (scratchOutput_.IsOpen() && !scratchOutput_.Close()) {
      RaiseIfOk(ErrorKind::CouldNotWriteFile, *scratchPath_, scratchOutput_.GetSystemError());
    }
    const bool isFile = item.kind == static_cast<uint8_t>(FileKind::RegularFile);
    if (isFile && item.sinkBegun) {
      processed_ += contentSink_.GetByteCount();
    }
    if (item.sinkBegun) {
      item.sinkBegun = false;
      if (!contentSink_.Finish()) {
        RaiseIfOk(ErrorKind::BadData, pullMode_ ? std::optional<Path>(inputPath_) : std::nullopt);
      }
    }
    // A file without extended attributes gets its own while it is still open.
    if (isFile && item.output->IsOpen() && state_ == State::Ok && !item.hasExtendedAttributes) {
      item.attributesApplied = true;
      // A file whose data was all kept is finished on a writer thread, once its dates are known
      // to be good; a locked one is finished here.
      const bool unlocked = !item.locked || *item.locked == 0;
      if (unlocked && (!item.unixAttributes || HasValidDates(*item.unixAttributes))) {
        if (std::optional<std::vector<uint8_t>> kept = item.output->TakeKept()) {
          FinishOnWriter(item, std::move(*kept));
          return true;
        }
      }
      if (item.unixAttributes &&
          !ApplyItemUnixAttributes(ApplyUnixAttributes(*item.output, *item.unixAttributes))) {
        item.output->RemoveCreated();
        return false;
      }
    }
    if (isFile && item.output->IsOpen()) {
      // A file whose data ended short never stays under its name.
      if (state_ != State::Ok) {
        item.output->RemoveCreated();
      } else if (!item.output->Close()) {
        Raise(ErrorKind::CouldNotWriteFile, item.outputPath, item.output->GetSystemError());
      }
    }
    if (state_ != State::Ok) {
      return false;
    }

    if (item.kind == static_cast<uint8_t>(FileKind::Directory)) {
      if (!item.place) {
        Raise(ErrorKind::CouldNotCreateDirectory, item.outputPath, item.folderError);
        return false;
      }
      if (FileSystem::CreateOutputDirectory(*item.place) == FileSystem::OutputResult::Failed) {
        Raise(ErrorKind::CouldNotCreateDirectory, item.outputPath, errno);
        return false;
      }
    } else if (item.IsLinkKind()) {
      const bool holdsZero = std::find(item.linkData.begin(), item.linkData.end(), 0) != item.linkData.end();
      if (item.linkData.empty() || holdsZero) {
        return RaiseBadData();
      }
      const std::optional<Path> target = FileSystem::MakePathQ(
          std::string(reinterpret_cast<const char*>(item.linkData.data()), item.linkData.size()));
      if (!target) {
        return RaiseBadData();
      }
      if (!item.place) {
        Raise(ErrorKind::SymbolicLinkError, item.outputPath, item.folderError);
        return false;
      }
      const FileSystem::OutputResult created = FileSystem::CreateOutputSymbolicLink(*item.place, *target);
      if (created != FileSystem::OutputResult::Created) {
        bool const taken = created == FileSystem::OutputResult::AlreadyExists;
        Raise(taken ? ErrorKind::FileAlreadyExists : ErrorKind::SymbolicLinkError, item.outputPath, taken ? 0 : errno);
        return false;
      }
    }

    if (item.attributesApplied) {
      // A new file is never locked: only a locked one needs the flag.
      if (item.locked && *item.locked != 0 && !ApplyMacAttributes(item.outputPath, *item.locked)) {
        Raise(ErrorKind::MacAttributesError, item.outputPath);
        return false;
      }
      return true;
    }
    if (item.hasExtendedAttributes) {
      switch (FileSystem::ApplyOutputExtendedAttributes(item.outputPath, *scratchPath_)) {
        case FileSystem::ExtendedAttributesResult::Applied:
          break;
        case FileSystem::ExtendedAttributesResult::Unsupported:
          if (!attributesLeftOff_) {
            attributesLeftOff_ = true;
            FileSystem::LogExtendedAttributesLeftOff(destination_);
          }
          break;
        case FileSystem::ExtendedAttributesResult::Failed:
          Raise(ErrorKind::ExtendedAttributesError, item.outputPath, errno);
          return false;
      }
    }
    // Dates and permissions go onto the item itself: a file or folder, or a link as a link.
    if (item.unixAttributes) {
      if (!item.place) {
        Raise(ErrorKind::UnixAttributesError, item.outputPath);
        return false;
      }
      if (!ApplyItemUnixAttributes(ApplyUnixAttributes(static_cast<FileKind>(item.kind), *item.place, *item.unixAttributes))) {
        return false;
      }
    }
    // The locked flag is never set through a link.
    if (item.locked && !item.IsLinkKind() && !ApplyMacAttributes(item.outputPath, *item.locked)) {
      Raise(ErrorKind::MacAttributesError, item.outputPath);
      return false;
    }
    return true;
  }

  // The current item ends unfinished, with the extraction: its streams are let go and its file,
  // if one was made, is removed.
  void DiscardCurrentItem() {
    CHECK(item_.has_value());
    if (extendedAttributesSink_.IsBegun()) {
      extendedAttributesSink_.Finish();
    }
    if (scratchOutput_.IsOpen()) {
      scratchOutput_.Close();
    }
    if (item_->sinkBegun) {
      item_->sinkBegun = false;
      contentSink_.Finish();
    }
    item_->output->RemoveCreated();
  }

  // The outcome of applying the current item's Unix attributes, raised as the item's error.
  bool ApplyItemUnixAttributes(uint16_t applied) {
    switch (applied) {
      case kApplyUnixAttributesDone:
        return true;
      case kApplyUnixAttributesBadDate:
        return RaiseBadData();
      default:
        Raise(ErrorKind::UnixAttributesError, item_->outputPath);
        return false;
    }
  }

  bool begun_ = false;
  Path destination_ = FileSystem::GetRootPath();
  std::unique_ptr<FileSystem::OutputFolders> folders_;  // below destination_, while begun
  // Files being finished on writer threads (made once, with the first).
  std::unique_ptr<Zip::OutputWriters> writers_;
  Main::String destinationPrefixText_;
  GenericArchiving::ExistingFileNamePolicy policy_{};
  State state_ = State::Ok;
  std::optional<Error> error_;
  // The destination's file system took no extended attributes, and the log said so.
  bool attributesLeftOff_ = false;
  std::optional<Path> scratchPath_;
  std::vector<uint8_t> readBuffer_ = std::vector<uint8_t>(static_cast<size_t>(kPullReadSize));
  RecordParser parser_;
  std::optional<Header> header_;
  TopLevelNames topLevelNames_;
  std::optional<CurrentItem> item_;
  ContentSink contentSink_;
  ContentSink extendedAttributesSink_;
  FileSystem::OutputFile scratchOutput_;
  int64_t processed_ = 0;
  bool pullMode_ = false;
  std::optional<Path> inputPath_;
  std::ifstream input_;
  // The look-ahead: its own parse of the pieces shown, the jobs planned for the compressed
  // files Feed has not reached, the one still taking content, and the lengths of the pieces
  // shown and not yet fed.
  RecordParser scoutParser_;
  bool scoutStopped_ = false;
  std::deque<Zip::InflationPool::JobPtr> scoutJobs_;
  Zip::InflationPool::JobPtr scoutItem_;
  std::deque<int64_t> shownLengths_;
  std::vector<std::unique_ptr<ContentSink>> workerSinks_;  // one per worker
  std::unique_ptr<Zip::InflationPool> pool_;  // last: its workers go first
};

}  // namespace

UniquePtr<Instance> MakeInstance() {
  return UniquePtr<Instance>(new InstanceImp());
}

}  // namespace Unarchiver
}  // namespace Main::Core::Star
