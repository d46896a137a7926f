#pragma once

// The archive record writer: turns files, folders and symbolic links into the
// records of the archive record stream, straight into a byte region that its
// delegate supplies and takes back whenever it is full.

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/ParallelInput.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Star/Records.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace Main::Core::Star::BasicArchiver {

enum class State : uint32_t {
  Ok = 0,
  Failed = 1,
  Canceled = 2,  // the delegate answered stop
};

enum class ErrorKind : uint32_t {
  BadKindOfFile = 0,
  ExtendedAttributesError = 1,
  CouldNotReadFile = 2,
  UnixAttributesError = 3,
};

struct Error {
  ErrorKind kind = ErrorKind::BadKindOfFile;
  std::optional<FileSystem::Path> path;
};

// A writable byte region handed out by a delegate.
struct Region {
  uint8_t* start = nullptr;
  int64_t capacity = 0;
};

// Size of the pieces in which files are read, and of the reservations made
// when the delegate does not ask for full buffers.
inline constexpr int64_t kReadBufferSize = 262144;
// The longest symbolic-link target that is archived.
inline constexpr int64_t kMaximumLinkTargetLength = 32768;

// Fills the delegate's region with records. Records are reserved, written in
// place and committed; a reservation that does not fit in the rest of the
// region is staged and split across two hand-overs.
class OutputBufferProvider {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual Region GetOutputBuffer() = 0;
    virtual bool PrefersFullBuffers() = 0;
    virtual void HandleOutput(int64_t count, bool& stop) = 0;
  };

  explicit OutputBufferProvider(Delegate* delegate);

  void Reset();
  int64_t GetFreeSpace() const;
  // Each of these returns true when the delegate answered stop.
  bool Flush();
  bool Write(const uint8_t* bytes, int64_t count);
  bool Commit(int64_t newSize, bool changeSize);
  bool Finish();

  int64_t GetSuggestedReservationSize(int64_t minimumPayload) const;
  void Reserve(int64_t size);
  uint8_t* GetReservedRegion() const;
  void CancelReservation();
  bool IsReserving() const { return reserving_; }

 private:
  Delegate* delegate_;
  uint8_t* regionStart_ = nullptr;
  int64_t capacity_ = 0;
  int64_t used_ = 0;
  bool prefersFullBuffers_ = false;
  std::vector<uint8_t> staging_;
  int64_t reservedSize_ = 0;
  uint8_t* reservedStart_ = nullptr;
  bool staged_ = false;
  bool reserving_ = false;
};

class Instance : public virtual Interface {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual Region GetOutputBuffer() = 0;
    virtual bool PrefersFullBuffers() = 0;
    // The first count bytes of the region are ready; setting stop ends the writing.
    virtual void HandleOutput(int64_t count, bool& stop) = 0;
    // A file the writer may overwrite and read back (packed extended attributes).
    virtual const FileSystem::Path& GetScratchFilePath() = 0;
  };

  virtual bool IsBegun() const = 0;
  virtual bool Begin(Delegate* delegate, std::optional<int64_t> expectedTotalContentBytes) = 0;
  virtual bool End() = 0;
  virtual State GetState() const = 0;
  virtual const Error& GetError() const = 0;
  virtual bool AddFile(const FileSystem::Path& source, const FileSystem::Path& name, bool compressed,
                       AttributesPolicy policy) = 0;
  // As AddFile, with the contents read and compressed ahead (raw deflate or stored, as they
  // were prepared), written into content records as they come.
  virtual bool AddPreparedFile(const FileSystem::Path& source, const FileSystem::Path& name,
                               GenericArchiving::PreparedContents& contents, AttributesPolicy policy) = 0;
  virtual bool AddDirectory(const FileSystem::Path& source, const FileSystem::Path& name,
                            AttributesPolicy policy) = 0;
  virtual bool AddSymbolicLink(const FileSystem::Path& source, const FileSystem::Path& name,
                               bool compressed) = 0;
  virtual int64_t GetContentByteCount() const = 0;
};

UniquePtr<Instance> MakeInstance();

}  // namespace Main::Core::Star::BasicArchiver
