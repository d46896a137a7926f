#pragma once

// The archive record reader: a push parser that turns an archive record
// stream, handed over in pieces of any size, back into files, folders and
// symbolic links under a destination folder.

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/FileSystem/SafeOutput.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/Zflate/Zflate.hpp"
#include "CommonCpp/Zip/InflationPool.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Main::Core::Star {

// The files an extraction writes (see CommonCpp/FileSystem/SafeOutput.hpp).
using OutputFile = FileSystem::OutputFile;

// Writes the data of one item to a file, into a byte vector or to a callback,
// inflating it first when the item is compressed.
class ContentSink {
 public:
  enum class DestinationKind : uint32_t { Stream = 0, Vector = 1, Callback = 2 };
  enum class WriteResult : uint32_t { Ok = 0, BadData = 1, OutputFailed = 2 };
  // Takes output bytes; false stops the write (OutputFailed).
  using Callback = std::function<bool(const void* data, int64_t length)>;

  // The codes of the events a worker's sink sends for a job (see BeginFromJob): a block of
  // output, or the end of one input piece with its result.
  static constexpr int64_t kJobBlock = 0;
  static constexpr int64_t kJobPieceOk = 1;
  static constexpr int64_t kJobPieceBadData = 2;
  // Added to a piece's code once the deflate stream has ended.
  static constexpr int64_t kJobStreamEnded = 4;

  ContentSink();

  void Begin(DestinationKind kind, OutputFile* stream, std::vector<uint8_t>* vector, int64_t maximumSize,
             bool limitGiven, bool compressed);
  void BeginWithCallback(Callback callback, bool compressed);
  // Compressed data inflated by a worker: each Write takes the job's events for that piece
  // and writes its blocks to stream, with the results the inflation on this thread would have
  // had. Finish releases the job.
  void BeginFromJob(OutputFile* stream, Zip::InflationPool* pool, Zip::InflationPool::JobPtr job);
  WriteResult Write(const void* data, int64_t length);
  // True for stored data, and for compressed data when no input came at all or
  // the deflate stream reached its end.
  bool Finish();

  bool IsBegun() const { return begun_; }
  DestinationKind GetDestinationKind() const { return kind_; }
  int64_t GetByteCount() const { return bytesWritten_; }
  bool HasStreamEnded() const { return streamEnded_; }

 private:
  // Every field as a new sink of this kind has it; the inflator begun for compressed data.
  void Start(DestinationKind kind, bool compressed, bool inflateHere);
  WriteResult Emit(const void* data, int64_t length);
  WriteResult WriteFromJob();

  bool begun_ = false;
  DestinationKind kind_ = DestinationKind::Stream;
  OutputFile* stream_ = nullptr;
  std::vector<uint8_t>* vector_ = nullptr;
  Callback callback_;
  Zip::InflationPool* pool_ = nullptr;
  Zip::InflationPool::JobPtr job_;
  int64_t maximumSize_ = 0;
  bool limitGiven_ = false;
  bool compressed_ = false;
  UniquePtr<Zflate::Inflator> inflator_;
  bool inputSeen_ = false;
  bool streamEnded_ = false;
  int64_t bytesWritten_ = 0;
};

namespace Unarchiver {

enum class State : uint32_t { Ok = 0, Failed = 1 };

enum class ErrorKind : uint32_t {
  CouldNotCreateDirectory = 0,
  CouldNotDeleteFile = 1,
  FileAlreadyExists = 2,
  BadData = 3,
  MacAttributesError = 4,
  ExtendedAttributesError = 5,
  CouldNotReadFile = 6,
  SymbolicLinkError = 7,
  UnixAttributesError = 8,
  CouldNotWriteFile = 9,
};

struct Error {
  ErrorKind kind = ErrorKind::BadData;
  std::optional<FileSystem::Path> path;
  // For a failure to make or write an output: the system's error number, 0
  // when it gave none.
  int systemError = 0;
};

enum class PullResult : uint32_t {
  More = 0,      // call ContinueUnarchiving
  Finished = 1,  // the whole file has been read
  Failed = 2,    // see the state and error
};

// The first component of each in-archive name and the name chosen for it in
// the destination folder.
using TopLevelNames = std::unordered_map<FileSystem::Path, FileSystem::Path>;

// The longest symbolic-link target an archive may hold.
inline constexpr int64_t kMaximumLinkDataLength = 32768;
// Size of the pieces read from a file in pull mode.
inline constexpr int64_t kPullReadSize = 16384;

class Instance : public virtual Interface {
 public:
  virtual bool IsBegun() const = 0;
  virtual bool Begin(const FileSystem::Path& destinationFolder, GenericArchiving::ExistingFileNamePolicy policy) = 0;
  // Ends the extraction once the whole stream was fed: the item being read is
  // finished as it stands, and a stream that stops inside a record is bad data.
  virtual bool End() = 0;
  // Ends the extraction before the end of the stream (a cancel, or input that
  // failed): the items finished stay, and the file being written, if any, is
  // removed.
  virtual void Abandon() = 0;
  virtual State GetState() const = 0;
  virtual const Error& GetError() const = 0;
  virtual const TopLevelNames& GetTopLevelNames() const = 0;
  virtual bool Feed(const void* data, int64_t length) = 0;
  // Shows data before Feed gets it, in the same pieces: the contents of the
  // compressed files in it are inflated ahead on Zflate::GetWorkerCount()
  // threads (which keep the buffer while they need it), while Feed still
  // creates and writes every item itself, in order. Optional; once used,
  // every piece fed must have been shown first.
  virtual void LookAhead(std::shared_ptr<const std::vector<uint8_t>> data) = 0;
  virtual PullResult UnarchiveFile(const FileSystem::Path& file) = 0;
  virtual PullResult ContinueUnarchiving() = 0;
  virtual int64_t GetProcessedByteCount() const = 0;
  virtual int64_t GetTotalByteCount() const = 0;
};

UniquePtr<Instance> MakeInstance();

}  // namespace Unarchiver
}  // namespace Main::Core::Star
