#include "CommonCpp/Zip/BasicUnarchiver.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/SafeOutput.hpp"
#include "CommonCpp/StringOps.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/Zflate/Workers.hpp"
#include "CommonCpp/Zip/BasicArchiver.hpp"
#include "CommonCpp/Zip/InflationPool.hpp"
#include "CommonCpp/Zip/OutputWriters.hpp"
#include "CommonCpp/Zip/RecordBytes.hpp"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Main::Zip {

namespace {

using namespace RecordBytes;

using FileSystem::FileKind;
using FileSystem::Path;
using Error = BasicUnarchiver::Error;
using ErrorKind = BasicUnarchiver::ErrorKind;

constexpr int64_t kMaxLinkTargetSize = 32768;
// Sizes beyond this are not real: a central directory that claims them lies.
constexpr uint64_t kMaxEntrySize = uint64_t{1} << 62;

// A 32-bit size or offset, or a 16-bit disk number, that this value stands in for is held in
// the entry's Zip64 extra field.
constexpr uint64_t kMarker32 = 0xFFFFFFFF;
constexpr uint64_t kMarker16 = 0xFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
// Entry count 0xFFFF in the classic end record (also where a Zip64 record holds exactly that
// count): the library then walks the central directory until a header fails to read.
constexpr uint64_t kWalkedEntryCount = 0xFFFF;
constexpr uLong kUnixHost = 3;

// The fields of a central header that its Zip64 extra field may hold. The library (classic
// minizip) does not read that field: it reports 0xFFFFFFFF for sizes of 4 GiB and more, and it
// cannot find the data of entries that start beyond 4 GiB.
struct EntryFields {
  uint64_t uncompressedSize = 0;
  uint64_t compressedSize = 0;
  uint64_t localHeaderOffset = 0;
  uint64_t disk = 0;
};

// Replaces each marked field by the next value of the Zip64 extra field (APPNOTE 4.5.3: the
// values present are exactly those marked, in this order). False when one is missing.
bool ResolveZip64Fields(unsigned char const* extra, size_t length, EntryFields& fields) {
  const bool uncompressed = fields.uncompressedSize == kMarker32;
  const bool compressed = fields.compressedSize == kMarker32;
  const bool offset = fields.localHeaderOffset == kMarker32;
  const bool disk = fields.disk == kMarker16;
  if (!uncompressed && !compressed && !offset && !disk) {
    return true;
  }
  size_t at = 0;
  while (length - at >= 4) {
    const uint16_t id = Get16(extra + at);
    const size_t size = Get16(extra + at + 2);
    if (size > length - at - 4) {
      return false;
    }
    unsigned char const* data = extra + at + 4;
    if (id == kZip64ExtraId) {
      const size_t needed = (uncompressed ? 8 : 0) + (compressed ? 8 : 0) + (offset ? 8 : 0) + (disk ? 4 : 0);
      if (size < needed) {
        return false;
      }
      if (uncompressed) {
        fields.uncompressedSize = Get64(data);
        data += 8;
      }
      if (compressed) {
        fields.compressedSize = Get64(data);
        data += 8;
      }
      if (offset) {
        fields.localHeaderOffset = Get64(data);
        data += 8;
      }
      if (disk) {
        fields.disk = Get32(data);
      }
      return true;
    }
    at += 4 + size;
  }
  return false;
}

// A window over an archive file's bytes, read with positioned reads of a descriptor that
// readers on other threads may share (the window itself belongs to one thread). A read the
// window holds costs no system call; a shorter one it does not hold refills the window with one
// read of up to capacity bytes from there on (from the last capacity bytes of the file near its
// end), so that a forward walk over records reads each stretch of the file once; a longer one
// is read directly, and the window keeps what it held. Capacity 0 makes every read direct.
class FileWindow {
 public:
  static constexpr size_t kCapacity = size_t{64} << 10;

  FileWindow() = default;
  FileWindow(int fd, uint64_t fileSize, size_t capacity) { Attach(fd, fileSize, capacity); }

  // Drops what the window held.
  void Attach(int fd, uint64_t fileSize, size_t capacity) {
    fd_ = fd;
    fileSize_ = fileSize;
    capacity_ = capacity;
    start_ = 0;
    held_ = 0;
  }

  // Makes the window hold bytes as the file's bytes at offset.
  void Hold(std::vector<unsigned char> bytes, uint64_t offset) {
    bytes_ = std::move(bytes);
    start_ = offset;
    held_ = bytes_.size();
  }

  // Copies the length bytes at offset, or those before the end of the file; -1 when a read
  // fails.
  int64_t Read(void* out, size_t length, uint64_t offset) {
    if (length == 0) {
      return 0;
    }
    if (IsHeld(offset, length)) {
      std::memcpy(out, bytes_.data() + (offset - start_), length);
      return static_cast<int64_t>(length);
    }
    if (length >= capacity_) {
      return ReadDirectly(out, length, offset);
    }
    if (!Refill(offset)) {
      return -1;
    }
    const size_t available = offset - start_ < held_ ? held_ - static_cast<size_t>(offset - start_) : 0;
    const size_t count = std::min(length, available);
    if (count > 0) {
      std::memcpy(out, bytes_.data() + (offset - start_), count);
    }
    return static_cast<int64_t>(count);
  }

  // Copies exactly the length bytes at offset; false on a failed read or the end of the file.
  bool ReadExactly(void* out, size_t length, uint64_t offset) {
    return Read(out, length, offset) == static_cast<int64_t>(length);
  }

 private:
  bool IsHeld(uint64_t offset, size_t length) const {
    return offset >= start_ && offset - start_ <= held_ && length <= held_ - (offset - start_);
  }

  int64_t ReadDirectly(void* out, size_t length, uint64_t offset) const {
    auto* bytes = static_cast<unsigned char*>(out);
    size_t count = 0;
    while (count < length) {
      const ssize_t n = ::pread(fd_, bytes + count, length - count, static_cast<off_t>(offset + count));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        return -1;
      }
      if (n == 0) {
        break;
      }
      count += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(count);
  }

  bool Refill(uint64_t offset) {
    uint64_t start = offset;
    if (offset <= fileSize_ && fileSize_ - offset < capacity_) {
      start = fileSize_ > capacity_ ? fileSize_ - capacity_ : 0;
    }
    bytes_.resize(capacity_);
    held_ = 0;
    const int64_t n = ReadDirectly(bytes_.data(), capacity_, start);
    if (n < 0) {
      return false;
    }
    start_ = start;
    held_ = static_cast<size_t>(n);
    return true;
  }

  int fd_ = -1;
  uint64_t fileSize_ = 0;  // as measured when the archive was opened
  size_t capacity_ = 0;
  std::vector<unsigned char> bytes_;
  uint64_t start_ = 0;  // the file position of bytes_[0]
  size_t held_ = 0;     // bytes of bytes_ that hold the file's bytes
};

// The library's file functions over a window: a seek only moves the position, and a read is
// short exactly when the file ends or a read of it fails (which the error function then
// reports), as with the library's own functions.
class LibraryFile {
 public:
  LibraryFile(int fd, uint64_t fileSize) : fileSize_(fileSize), window_(fd, fileSize, FileWindow::kCapacity) {}
  LibraryFile(LibraryFile const&) = delete;
  LibraryFile& operator=(LibraryFile const&) = delete;

  // The library's handle on the archive, read through this file, which must outlive it; null
  // when it finds no Zip archive there.
  unzFile OpenHandle(Path const& archivePath) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &OpenFile;
    functions.zread_file = &ReadFile;
    functions.zwrite_file = &WriteFile;
    functions.ztell64_file = &TellFile;
    functions.zseek64_file = &SeekFile;
    functions.zclose_file = &CloseFile;
    functions.zerror_file = &TestError;
    functions.opaque = this;
    position_ = 0;
    failed_ = false;
    return unzOpen2_64(archivePath.GetCString(), &functions);
  }

  FileWindow& GetWindow() { return window_; }

 private:
  static LibraryFile& Of(voidpf opaque) { return *static_cast<LibraryFile*>(opaque); }

  static voidpf ZCALLBACK OpenFile(voidpf opaque, void const* /*path*/, int mode) {
    return (mode & ZLIB_FILEFUNC_MODE_WRITE) != 0 ? nullptr : opaque;
  }

  static uLong ZCALLBACK ReadFile(voidpf opaque, voidpf /*stream*/, void* buffer, uLong size) {
    LibraryFile& file = Of(opaque);
    const int64_t n = file.window_.Read(buffer, static_cast<size_t>(size), file.position_);
    if (n < 0) {
      file.failed_ = true;
      return 0;
    }
    file.position_ += static_cast<uint64_t>(n);
    return static_cast<uLong>(n);
  }

  static uLong ZCALLBACK WriteFile(voidpf /*opaque*/, voidpf /*stream*/, void const* /*buffer*/, uLong /*size*/) {
    return 0;
  }

  static ZPOS64_T ZCALLBACK TellFile(voidpf opaque, voidpf /*stream*/) { return Of(opaque).position_; }

  // The offset is signed, as for fseeko: the library moves back by adding a wrapped-around
  // negative offset to the current position.
  static long ZCALLBACK SeekFile(voidpf opaque, voidpf /*stream*/, ZPOS64_T offset, int origin) {
    LibraryFile& file = Of(opaque);
    int64_t base = 0;
    switch (origin) {
      case ZLIB_FILEFUNC_SEEK_SET:
        break;
      case ZLIB_FILEFUNC_SEEK_CUR:
        base = static_cast<int64_t>(file.position_);
        break;
      case ZLIB_FILEFUNC_SEEK_END:
        base = static_cast<int64_t>(file.fileSize_);
        break;
      default:
        return -1;
    }
    const auto delta = static_cast<int64_t>(offset);
    if ((delta > 0 && base > std::numeric_limits<int64_t>::max() - delta) || base + delta < 0) {
      return -1;
    }
    file.position_ = static_cast<uint64_t>(base + delta);
    return 0;
  }

  static int ZCALLBACK CloseFile(voidpf /*opaque*/, voidpf /*stream*/) { return 0; }

  static int ZCALLBACK TestError(voidpf opaque, voidpf /*stream*/) { return Of(opaque).failed_ ? 1 : 0; }

  uint64_t fileSize_;
  FileWindow window_;
  uint64_t position_ = 0;
  bool failed_ = false;  // a read failed
};

// The archive file as the reads of one thread see it: its descriptor, opened here or shared
// with the reader that opened it (every read is positioned, so readers on several threads may
// share it), the library's file over the central directory, and a window over the local
// headers and entry data.
class ArchiveDescriptor {
 public:
  ArchiveDescriptor() = default;
  ArchiveDescriptor(ArchiveDescriptor const&) = delete;
  ArchiveDescriptor& operator=(ArchiveDescriptor const&) = delete;
  ~ArchiveDescriptor() { Close(); }

  // False when the file cannot be opened or measured, or is no regular file. A named pipe
  // is never waited on for a writer: the file is opened without waiting, and everything is
  // read through that very descriptor (a regular file reads as without the flag).
  bool Open(Path const& archivePath) {
    Close();
    const int fd = ::open(archivePath.GetCString(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(fd);
      return false;
    }
    Attach(fd, static_cast<uint64_t>(status.st_size), true);
    return true;
  }

  // Reads the file that other opened, which stays open while this reads it.
  void Share(ArchiveDescriptor const& other) {
    CHECK(other.IsOpen());
    Close();
    Attach(other.fd_, other.size_, false);
  }

  void Close() {
    library_.reset();
    if (owned_ && fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = -1;
    owned_ = false;
    size_ = 0;
  }

  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  uint64_t GetSize() const { return size_; }

  // A library handle that reads through the directory window; see LibraryFile::OpenHandle. One
  // at a time, closed before this descriptor.
  unzFile OpenHandle(Path const& archivePath) { return library_->OpenHandle(archivePath); }

  FileWindow& GetDirectoryWindow() { return library_->GetWindow(); }
  FileWindow& GetEntryWindow() { return entries_; }

 private:
  void Attach(int fd, uint64_t size, bool owned) {
    fd_ = fd;
    owned_ = owned;
    size_ = size;
    library_ = std::make_unique<LibraryFile>(fd, size);
    entries_.Attach(fd, size, FileWindow::kCapacity);
  }

  int fd_ = -1;
  bool owned_ = false;  // closed here
  uint64_t size_ = 0;
  std::unique_ptr<LibraryFile> library_;  // at a fixed address, which the library keeps
  FileWindow entries_;
};

// An entry as one walk over the central directory read it.
struct EntryRecord {
  unz_file_info64 info{};
  EntryFields fields;       // sizes with the Zip64 fields resolved
  std::string rawName;      // the name as stored
  uint64_t headerPosition = 0;  // of the entry's central header
  uint64_t nextHeaderPosition = 0;
  std::optional<Path> entryPath;
  std::optional<Path> namedPath;  // the raw name, a directory's trailing "/" included
  FileKind kind = FileKind::RegularFile;

  bool IsFromUnixHost() const { return ((info.version >> 8) & 0xFF) == kUnixHost; }
};

// Reads the entry at the walk's position into record; the error names the archive or the entry.
std::optional<Error> ReadEntryRecord(unzFile handle, Path const& archivePath, EntryRecord& record) {
  unz_file_info64& info = record.info;
  if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return Error{ErrorKind::ArchiveError, archivePath};
  }
  // The name and extra field lengths are 16-bit fields, so these allocations are bounded.
  std::string name(static_cast<size_t>(info.size_filename), '\0');
  std::vector<unsigned char> extra(static_cast<size_t>(info.size_file_extra));
  if (unzGetCurrentFileInfo64(handle, &info, name.data(), static_cast<uLong>(name.size()), extra.data(),
                              static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK) {
    return Error{ErrorKind::ArchiveError, archivePath};
  }
  record.headerPosition = unzGetOffset64(handle);
  record.nextHeaderPosition =
      record.headerPosition + kCentralHeaderSize + info.size_filename + info.size_file_extra + info.size_file_comment;
  // Only the sizes are needed before the data is read: the offset and disk come from the
  // header itself then (the library reports neither).
  record.fields.uncompressedSize = info.uncompressed_size;
  record.fields.compressedSize = info.compressed_size;
  if (!ResolveZip64Fields(extra.data(), extra.size(), record.fields)) {
    return Error{ErrorKind::ArchiveError, archivePath};
  }
  if (record.fields.uncompressedSize > kMaxEntrySize || record.fields.compressedSize > kMaxEntrySize) {
    return Error{ErrorKind::ArchiveError, archivePath};
  }
  record.rawName = name;
  const bool trailingSlash = EndsWith(name, "/");
  std::optional<Path> named = FileSystem::MakePathQ(name);
  if (!named) {
    return Error{ErrorKind::BadEntryName, archivePath};
  }
  record.namedPath = named;

  const uint32_t mode = static_cast<uint32_t>(info.external_fa >> 16);
  const uint32_t type = mode & 0xF000;
  FileKind kind;
  if (type == 0x8000) {
    kind = FileKind::RegularFile;
    if (trailingSlash) {
      return Error{ErrorKind::EntryKindMismatch, *named};
    }
  } else if (type == 0xA000) {
    kind = FileKind::SymbolicLink;
    if (trailingSlash) {
      return Error{ErrorKind::EntryKindMismatch, *named};
    }
  } else if (type == 0x4000) {
    kind = FileKind::Directory;
    if (!trailingSlash) {
      return Error{ErrorKind::EntryKindMismatch, *named};
    }
  } else if (mode != 0) {
    return Error{ErrorKind::UnsupportedEntryKind, *named};
  } else if ((info.external_fa & 0x10) != 0) {
    kind = FileKind::Directory;
    if (!trailingSlash) {
      return Error{ErrorKind::EntryKindMismatch, *named};
    }
  } else {
    kind = trailingSlash ? FileKind::Directory : FileKind::RegularFile;
  }

  Path path = *named;
  if (kind == FileKind::Directory) {
    std::optional<Path> trimmed = FileSystem::MakePathQ(RemoveSuffix(name, "/"));
    if (!trimmed) {
      return Error{ErrorKind::EntryKindMismatch, *named};
    }
    path = *trimmed;
  }
  record.entryPath = path;
  record.kind = kind;
  // On a Unix host "\\" is an ordinary byte of a name; elsewhere it may separate names.
  if (IsUnsafeEntryPath(path, !record.IsFromUnixHost())) {
    return Error{ErrorKind::UnsafeEntryName, *named};
  }
  return std::nullopt;
}

// One walk over the central directory through a library handle of its own.
class DirectoryWalk {
 public:
  void Start(unzFile handle, uint64_t entryCount) {
    handle_ = handle;
    entryCount_ = entryCount;
    Rewind();
  }

  void Rewind() {
    started_ = false;
    entriesRead_ = 0;
    lastNextHeaderPosition_ = 0;
  }

  // Entries read since the start, the current one included.
  uint64_t GetOrdinal() const { return entriesRead_; }

  // fd is the archive that the handle reads.
  BasicUnarchiver::NextEntryResult Next(ArchiveDescriptor& fd, Path const& archivePath, EntryRecord& record) {
    record = EntryRecord{};
    if (!started_) {
      started_ = true;
      entriesRead_ = 0;
      if (unzGoToFirstFile(handle_) != UNZ_OK) {
        return {Error{ErrorKind::ArchiveError, archivePath}, false};
      }
    } else {
      const int rc = unzGoToNextFile(handle_);
      if (rc == UNZ_END_OF_LIST_OF_FILE || (rc != UNZ_OK && IsAtEndOfWalkedDirectory(fd.GetDirectoryWindow()))) {
        return {std::nullopt, false};
      }
      if (rc != UNZ_OK) {
        return {Error{ErrorKind::ArchiveError, archivePath}, false};
      }
    }
    ++entriesRead_;
    std::optional<Error> error = ReadEntryRecord(handle_, archivePath, record);
    // A record whose name could not be read leaves the position of the entry before it.
    if (record.nextHeaderPosition != 0) {
      lastNextHeaderPosition_ = record.nextHeaderPosition;
    }
    if (error) {
      return {std::move(error), false};
    }
    return {std::nullopt, true};
  }

 private:
  // With the walked count the library's walk ends in a failed read even after the last entry.
  // That is the end when the entry after the last one read would start at an end record.
  bool IsAtEndOfWalkedDirectory(FileWindow& directory) const {
    if (entryCount_ != kWalkedEntryCount || entriesRead_ < kWalkedEntryCount) {
      return false;
    }
    unsigned char signature[4];
    if (!directory.ReadExactly(signature, sizeof(signature), lastNextHeaderPosition_)) {
      return false;
    }
    const uint32_t value = Get32(signature);
    return value == kZip64EndSignature || value == kEndSignature;
  }

  unzFile handle_ = nullptr;
  uint64_t entryCount_ = 0;   // as the library read it from the end records
  bool started_ = false;
  uint64_t entriesRead_ = 0;  // since the last rewind
  uint64_t lastNextHeaderPosition_ = 0;
};

// Where an entry's data lies, once its headers agree with each other.
struct DataLocation {
  bool deflated = false;
  uint64_t start = 0;
  uint64_t compressedSize = 0;
  uint64_t headerStart = 0;  // of the entry's local header
};

// The stretches of the archive (local header and data) of the entries read so far: an
// entry whose stretch overlaps another's is refused, as other Zip tools refuse
// "overlapped components", so that a small archive cannot make many entries of the same
// data (the zip bomb of entries sharing one local record).
class ClaimedSpans {
 public:
  // False, claiming nothing, when the entry's stretch overlaps one that another entry (another
  // central header) claimed before; the same entry read again claims nothing new.
  bool Claim(DataLocation const& location, uint64_t centralHeaderPosition) {
    uint64_t const start = location.headerStart;
    uint64_t const end = location.start + location.compressedSize;
    auto next = spans_.lower_bound(start);
    if (next != spans_.end() && next->first == start && next->second.end == end &&
        next->second.owner == centralHeaderPosition) {
      return true;
    }
    if (next != spans_.end() && next->first < end) {
      return false;
    }
    if (next != spans_.begin() && std::prev(next)->second.end > start) {
      return false;
    }
    spans_.emplace(start, Span{end, centralHeaderPosition});
    return true;
  }
  void Clear() { spans_.clear(); }

 private:
  struct Span {
    uint64_t end = 0;
    uint64_t owner = 0;  // the central header of the entry
  };
  std::map<uint64_t, Span> spans_;  // by start
};

// Checks an entry's central and local headers; empty when they are damaged or disagree, or the
// data is encrypted or compressed with another method.
// The headers are read through fd's windows: the central one is where the walk just read it.
std::optional<DataLocation> LocateEntryData(ArchiveDescriptor& fd, uint64_t archiveSize, EntryRecord const& record) {
  unz_file_info64 const& info = record.info;
  // The central header again, for what the library does not report: its name must match (so
  // that the position is the library's), and the Zip64 fields must agree.
  std::vector<unsigned char> central(kCentralHeaderSize + info.size_filename + info.size_file_extra);
  if (!fd.GetDirectoryWindow().ReadExactly(central.data(), central.size(), record.headerPosition) ||
      Get32(central.data()) != kCentralHeaderSignature || Get16(central.data() + 28) != info.size_filename ||
      Get16(central.data() + 30) != info.size_file_extra ||
      std::memcmp(central.data() + kCentralHeaderSize, record.rawName.data(), record.rawName.size()) != 0) {
    return std::nullopt;
  }
  EntryFields fields;
  fields.compressedSize = Get32(central.data() + 20);
  fields.uncompressedSize = Get32(central.data() + 24);
  fields.disk = Get16(central.data() + 34);
  fields.localHeaderOffset = Get32(central.data() + 42);
  if (!ResolveZip64Fields(central.data() + kCentralHeaderSize + record.rawName.size(), info.size_file_extra,
                          fields) ||
      fields.uncompressedSize != record.fields.uncompressedSize ||
      fields.compressedSize != record.fields.compressedSize || fields.localHeaderOffset > kMaxEntrySize) {
    return std::nullopt;
  }
  const uint16_t method = Get16(central.data() + 10);
  const uint16_t flags = Get16(central.data() + 8);
  // Encrypted data cannot be read without its password.
  if ((method != 0 && method != Z_DEFLATED) || (flags & 1) != 0 ||
      (method == 0 && fields.compressedSize != fields.uncompressedSize)) {
    return std::nullopt;
  }

  unsigned char local[kLocalHeaderSize];
  if (!fd.GetEntryWindow().ReadExactly(local, sizeof(local), fields.localHeaderOffset) ||
      Get32(local) != kLocalHeaderSignature ||
      Get16(local + 8) != method || Get16(local + 26) != info.size_filename) {
    return std::nullopt;
  }
  const uint16_t localFlags = Get16(local + 6);
  if ((localFlags & 1) != 0) {
    return std::nullopt;
  }
  // Without a data descriptor (flag bit 3) the local header repeats the CRC and the sizes; a
  // Zip64 local header marks them instead.
  if ((localFlags & 8) == 0) {
    const uint32_t compressed = Get32(local + 18);
    const uint32_t uncompressed = Get32(local + 22);
    if (Get32(local + 14) != info.crc || (compressed != kMarker32 && compressed != fields.compressedSize) ||
        (uncompressed != kMarker32 && uncompressed != fields.uncompressedSize)) {
      return std::nullopt;
    }
  }
  const uint64_t dataStart = fields.localHeaderOffset + kLocalHeaderSize + Get16(local + 26) + Get16(local + 28);
  if (dataStart > archiveSize || fields.compressedSize > archiveSize - dataStart) {
    return std::nullopt;
  }
  return DataLocation{method == Z_DEFLATED, dataStart, fields.compressedSize, fields.localHeaderOffset};
}

// Reads one entry's data, inflating it when it is deflated, and checks its size and CRC.
class EntryDataReader {
 public:
  EntryDataReader() = default;
  EntryDataReader(EntryDataReader const&) = delete;
  EntryDataReader& operator=(EntryDataReader const&) = delete;
  ~EntryDataReader() {
    if (inflating_) {
      inflateEnd(&stream_);
    }
  }

  // Reads the data through fd's entry window, which holds it after LocateEntryData when the
  // entry is small.
  bool Open(ArchiveDescriptor& fd, DataLocation const& location, uint64_t uncompressedSize, uLong crc) {
    return Open(fd.GetEntryWindow(), location, uncompressedSize, crc);
  }

  // Reads the data through source, which stays while this reads.
  bool Open(FileWindow& source, DataLocation const& location, uint64_t uncompressedSize, uLong crc) {
    source_ = &source;
    data_ = State{};
    data_.deflated = location.deflated;
    data_.inputPosition = location.start;
    data_.inputLeft = location.compressedSize;
    expectedSize_ = uncompressedSize;
    expectedCrc_ = crc;
    if (data_.deflated) {
      if (!inflating_) {
        std::memset(&stream_, 0, sizeof(stream_));
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
          return false;
        }
        inflating_ = true;
      } else if (inflateReset(&stream_) != Z_OK) {
        return false;
      }
      stream_.next_in = nullptr;
      stream_.avail_in = 0;
      const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kZipCopyBufferSize, location.compressedSize));
      if (input_.size() < wanted) {
        input_.resize(wanted);
      }
    }
    data_.open = true;
    return true;
  }

  // Up to capacity bytes of the entry's data; 0 at its end once its size and CRC matched the
  // central header; -1 for damaged data.
  int64_t Read(unsigned char* buffer, int64_t capacity) {
    CHECK(data_.open);
    int64_t produced = 0;
    if (!data_.deflated) {
      produced = static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(capacity), data_.inputLeft));
      if (produced > 0 && !source_->ReadExactly(buffer, static_cast<size_t>(produced), data_.inputPosition)) {
        return -1;
      }
      data_.inputPosition += static_cast<uint64_t>(produced);
      data_.inputLeft -= static_cast<uint64_t>(produced);
    } else {
      while (produced < capacity && !data_.ended) {
        if (stream_.avail_in == 0 && data_.inputLeft > 0) {
          const size_t chunk = static_cast<size_t>(std::min<uint64_t>(input_.size(), data_.inputLeft));
          if (!source_->ReadExactly(input_.data(), chunk, data_.inputPosition)) {
            return -1;
          }
          data_.inputPosition += chunk;
          data_.inputLeft -= chunk;
          stream_.next_in = input_.data();
          stream_.avail_in = static_cast<uInt>(chunk);
        }
        const uInt room = static_cast<uInt>(capacity - produced);
        stream_.next_out = buffer + produced;
        stream_.avail_out = room;
        const int rc = inflate(&stream_, Z_NO_FLUSH);
        produced += room - stream_.avail_out;
        // Z_BUF_ERROR: no progress, the compressed data ended before the deflate stream did.
        if (rc == Z_STREAM_END) {
          data_.ended = true;
        } else if (rc != Z_OK) {
          return -1;
        }
      }
    }
    data_.outputCount += static_cast<uint64_t>(produced);
    if (data_.outputCount > expectedSize_) {
      return -1;
    }
    if (produced > 0) {
      data_.crc = crc32(data_.crc, buffer, static_cast<uInt>(produced));
      return produced;
    }
    if (data_.outputCount != expectedSize_ || data_.crc != expectedCrc_) {
      return -1;
    }
    return 0;
  }

 private:
  struct State {
    bool open = false;
    bool deflated = false;
    bool ended = false;  // the deflate stream ended
    uint64_t inputPosition = 0;
    uint64_t inputLeft = 0;
    uint64_t outputCount = 0;
    uLong crc = 0;
  };

  FileWindow* source_ = nullptr;
  State data_;
  uint64_t expectedSize_ = 0;
  uLong expectedCrc_ = 0;
  z_stream stream_{};
  bool inflating_ = false;  // stream_ is initialised
  std::vector<unsigned char> input_;
};

// Entries the extraction will write, inflated ahead on the workers by a walk of its own over
// the central directory, through a library handle and windows of its own over the shared
// archive file. A small entry's data goes to its worker with the job, as the planning read it
// with the local header; the workers read larger data with positioned reads of the file.
// Every output is still written by the extraction's own thread.
class ReadAhead {
 public:
  // Null when the library cannot open the archive again.
  static std::unique_ptr<ReadAhead> Make(ArchiveDescriptor const& shared, uint64_t entryCount, Path archivePath,
                                         uint64_t archiveSize, BasicUnarchiver::ReadAheadFilter wanted) {
    std::unique_ptr<ReadAhead> readAhead(new ReadAhead(shared, std::move(archivePath), archiveSize, std::move(wanted)));
    readAhead->handle_ = readAhead->fd_.OpenHandle(readAhead->archivePath_);
    if (readAhead->handle_ == nullptr) {
      return nullptr;
    }
    readAhead->Start(entryCount);
    return readAhead;
  }

  ~ReadAhead() {
    if (handle_ == nullptr) {
      return;
    }
    for (Planned& planned : planned_) {
      pool_->Release(planned.job);
    }
    pool_.reset();  // joins the workers before the handle goes
    unzClose(handle_);
  }

  // The job planned for the entry at ordinal (of the extraction's walk), with where its data
  // lies, when it was planned for the same central header, size and CRC; jobs of earlier
  // entries are dropped. The planning
  // checked the entry's headers as ExtractFile would, from the same bytes.
  InflationPool::JobPtr Take(uint64_t ordinal, EntryRecord const& entry, DataLocation& where) {
    while (!planned_.empty() && planned_.front().ordinal < ordinal) {
      pool_->Release(planned_.front().job);
      planned_.pop_front();
    }
    Plan(ordinal);
    if (planned_.empty() || planned_.front().ordinal != ordinal) {
      return nullptr;
    }
    Planned planned = std::move(planned_.front());
    planned_.pop_front();
    if (planned.headerPosition != entry.headerPosition || planned.size != entry.fields.uncompressedSize ||
        planned.crc != entry.info.crc) {
      pool_->Release(planned.job);
      return nullptr;
    }
    Plan(ordinal);
    where = planned.where;
    return planned.job;
  }

  InflationPool& GetPool() { return *pool_; }

 private:
  ReadAhead(ArchiveDescriptor const& shared, Path archivePath, uint64_t archiveSize,
            BasicUnarchiver::ReadAheadFilter wanted)
      : archivePath_(std::move(archivePath)), archiveSize_(archiveSize), wanted_(std::move(wanted)) {
    fd_.Share(shared);
  }

  void Start(uint64_t entryCount) {
    walk_.Start(handle_, entryCount);
    const int workers = Zflate::GetWorkerCount();
    window_ = 4 * static_cast<size_t>(workers);
    pool_ = std::make_unique<InflationPool>(workers, workers + std::min(workers, 16), kQueuedBlocks,
                                            std::min(workers * kSharedBytesPerWorker, kMaximumSharedBytes));
  }

  // Blocks of output a job may always hold, and bytes that the jobs may hold beyond that
  // together, before their workers wait for the writer.
  static constexpr int kQueuedBlocks = 4;
  static constexpr int64_t kSharedBytesPerWorker = int64_t{8} << 20;
  static constexpr int64_t kMaximumSharedBytes = int64_t{64} << 20;
  // Data up to this size is read on the planning thread, with its header.
  static constexpr uint64_t kCarriedDataSize = FileWindow::kCapacity;

  struct Planned {
    uint64_t ordinal = 0;
    uint64_t headerPosition = 0;
    uint64_t size = 0;
    uLong crc = 0;
    DataLocation where;
    InflationPool::JobPtr job;
  };

  // Walks on until the window is full, from the entry at ordinal on. A walk that fails ends
  // the planning: the extraction meets the same failure when it gets there.
  void Plan(uint64_t ordinal) {
    EntryRecord record;
    while (!ended_ && planned_.size() < window_) {
      const BasicUnarchiver::NextEntryResult next = walk_.Next(fd_, archivePath_, record);
      if (!next.hasEntry) {
        ended_ = true;
        break;
      }
      if (walk_.GetOrdinal() < ordinal || record.kind != FileKind::RegularFile ||
          !wanted_(*record.entryPath)) {
        continue;
      }
      const std::optional<DataLocation> location = LocateEntryData(fd_, archiveSize_, record);
      if (!location) {
        continue;
      }
      const int fd = fd_.Get();
      const DataLocation where = *location;
      const uint64_t size = record.fields.uncompressedSize;
      const uLong crc = record.info.crc;
      // Without the carried data (a large entry, or a read that failed here) the worker reads
      // the file itself, and meets the same failure.
      std::shared_ptr<std::vector<unsigned char>> data;
      if (where.compressedSize <= kCarriedDataSize) {
        data = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(where.compressedSize));
        if (!fd_.GetEntryWindow().ReadExactly(data->data(), data->size(), where.start)) {
          data.reset();
        }
      }
      InflationPool::JobPtr job = pool_->Submit(
          [fd, archiveSize = archiveSize_, where, size, crc, data](InflationPool::Context& context) {
            FileWindow source(fd, archiveSize, 0);
            if (data) {
              source.Hold(std::move(*data), where.start);
            }
            Inflate(context, source, where, size, crc);
          });
      planned_.push_back(Planned{walk_.GetOrdinal(), record.headerPosition, size, crc, where, std::move(job)});
    }
  }

  // On a worker: the entry's data in the blocks a reader on the writing thread would read (so
  // that damaged data leaves the very same partial output), each as one event whose code is
  // the read's result.
  static void Inflate(InflationPool::Context& context, FileWindow& source, DataLocation const& location,
                      uint64_t size, uLong crc) {
    EntryDataReader reader;
    if (!reader.Open(source, location, size, crc)) {
      context.Emit(InflationPool::Event::MakeCode(-1));
      return;
    }
    const auto capacity = static_cast<size_t>(kZipCopyBufferSize);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity]);
    for (;;) {
      const int64_t n = reader.Read(buffer.get(), kZipCopyBufferSize);
      InflationPool::Event event;
      if (n == kZipCopyBufferSize) {
        event.bytes = std::move(buffer);
        event.size = n;
        event.code = n;
        buffer.reset(new unsigned char[capacity]);
      } else {
        // A short block (a small entry, or the end of a large one) is kept at its own size.
        event = InflationPool::Event::MakeCopy(buffer.get(), std::max<int64_t>(n, 0), n);
      }
      if (!context.Emit(std::move(event)) || n <= 0) {
        return;
      }
    }
  }

  ArchiveDescriptor fd_;      // shares the extraction's descriptor
  unzFile handle_ = nullptr;  // reads through fd_
  Path archivePath_;
  uint64_t archiveSize_;
  BasicUnarchiver::ReadAheadFilter wanted_;
  DirectoryWalk walk_;
  bool ended_ = false;
  size_t window_ = 0;
  std::deque<Planned> planned_;
  std::unique_ptr<InflationPool> pool_;
};

class BasicUnarchiverImp final : public BasicUnarchiver {
 public:
  BasicUnarchiverImp() { topLevelNames_.max_load_factor(1.0f); }
  ~BasicUnarchiverImp() override {
    FinishWrites();
    readAhead_.reset();
    if (handle_ != nullptr) {
      unzClose(handle_);
      handle_ = nullptr;
    }
    CloseArchiveFile();
  }

  std::optional<Error> Open(Path const& archivePath) override {
    CHECK(handle_ == nullptr);
    archivePath_ = archivePath;
    // The library walks the central directory, reading through our file; entry data is read
    // here, with 64-bit sizes and offsets.
    if (!fd_.Open(archivePath)) {
      return Error{ErrorKind::ArchiveError, archivePath};
    }
    handle_ = fd_.OpenHandle(archivePath);
    unz_global_info64 global{};
    if (handle_ == nullptr || unzGetGlobalInfo64(handle_, &global) != UNZ_OK) {
      if (handle_ != nullptr) {
        unzClose(handle_);
        handle_ = nullptr;
      }
      CloseArchiveFile();
      return Error{ErrorKind::ArchiveError, archivePath};
    }
    entryCount_ = global.number_entry;
    archiveSize_ = fd_.GetSize();
    claimed_.Clear();
    walk_.Start(handle_, entryCount_);
    ResetEntry();
    topLevelNames_.clear();
    destinationPrefix_.reset();
    folders_.reset();
    return std::nullopt;
  }

  std::optional<Error> Close() override {
    CHECK(handle_ != nullptr);
    std::optional<Error> written = FinishWrites();
    readAhead_.reset();
    const int rc = unzClose(handle_);
    handle_ = nullptr;
    CloseArchiveFile();
    ResetEntry();
    folders_.reset();
    if (written) {
      return written;
    }
    if (rc != UNZ_OK) {
      return ArchiveError();
    }
    return std::nullopt;
  }

  Path const& GetArchivePath() const override {
    CHECK(handle_ != nullptr);
    return *archivePath_;
  }

  TopLevelNames const& GetTopLevelNames() const override { return topLevelNames_; }

  void RewindEntries() override {
    FinishWrites();
    readAhead_.reset();
    claimed_.Clear();
    walk_.Rewind();
    ResetEntry();
  }

  void StartReadAhead(ReadAheadFilter wanted) override {
    CHECK(handle_ != nullptr);
    CHECK(wanted);
    FinishWrites();
    readAhead_.reset();
    // A handle of its own: the library keeps the walk's position in the handle. Without one,
    // the entries are read on this thread, as without read-ahead.
    readAhead_ = ReadAhead::Make(fd_, entryCount_, *archivePath_, archiveSize_, std::move(wanted));
  }

  void StopReadAhead() override {
    FinishWrites();
    readAhead_.reset();
  }

  NextEntryResult NextEntry() override {
    CHECK(handle_ != nullptr);
    ResetEntry();
    NextEntryResult next = walk_.Next(fd_, *archivePath_, entry_);
    if (next.error || !next.hasEntry) {
      ResetEntry();
      // The end of the entries is where the files still being written must have succeeded.
      if (std::optional<Error> written = FinishWrites()) {
        next.error = std::move(written);
      }
      return next;
    }
    valid_ = true;
    return next;
  }

  Path const& GetEntryPath() const override {
    CheckEntry();
    return *entry_.entryPath;
  }

  FileKind GetEntryKind() const override {
    CheckEntry();
    return entry_.kind;
  }

  int64_t GetEntrySize() const override {
    CheckEntry();
    return static_cast<int64_t>(entry_.fields.uncompressedSize);
  }

  bool IsEntryFromUnixHost() const override {
    CheckEntry();
    return entry_.IsFromUnixHost();
  }

  OutputPathResult MakeOutputPath(Path const& destinationPrefix, Path const& entryPath,
                                  TopLevelChooser const& chooser) override {
    CHECK(handle_ != nullptr);
    const std::string& prefix = destinationPrefix.GetStdString();
    const std::string& entry = entryPath.GetStdString();
    CHECK(FileSystem::EndsWithSeparator(destinationPrefix));
    CHECK(!StartsWith(entry, "/") && !EndsWith(entry, "/"));
    destinationPrefix_ = destinationPrefix;

    const std::optional<int64_t> slash = FindQ(entry, "/");
    const std::string top = slash ? entry.substr(0, static_cast<size_t>(*slash)) : entry;
    const Path topPath = FileSystem::MakePath(top);
    const String& topKey = topPath.GetString();

    auto found = topLevelNames_.find(topKey);
    if (found == topLevelNames_.end()) {
      if (!chooser) {
        found = topLevelNames_.emplace(topKey, topKey).first;
      } else {
        const TopLevelChoice choice = chooser(topPath);
        if (choice.taken) {
          return {true, std::nullopt, FileSystem::MakePath(prefix + top)};
        }
        CHECK(choice.name.has_value());
        CHECK(!FileSystem::ContainsSeparator(*choice.name));
        found = topLevelNames_.emplace(topKey, choice.name->GetString()).first;
      }
    }

    const std::string& chosen = found->second.GetStdString();
    std::string relative;
    if (chosen == top) {
      relative = entry;
    } else if (!slash) {
      relative = chosen;
    } else {
      relative = chosen + entry.substr(static_cast<size_t>(*slash));
    }
    std::string output = prefix;
    bool first = true;
    for (std::string const& piece : SplitStdString(relative, "/")) {
      const Path component = FileSystem::MakePath(piece);  // empty pieces stop the program
      if (!first) {
        output += "/";
      }
      output += component.GetStdString();
      first = false;
    }
    return {false, FileSystem::MakePath(std::move(output)), std::nullopt};
  }

  OutputPathResult MakeOutputPathForCurrentEntry(Path const& destinationPrefix,
                                                 TopLevelChooser const& chooser) override {
    CheckEntry();
    const Path entry = *entry_.entryPath;
    return MakeOutputPath(destinationPrefix, entry, chooser);
  }

  ExtractFileResult ExtractFile(Path const& outputPath, ProgressCallback const* progress,
                                bool applyAttributes) override {
    CheckEntry();
    CHECK(entry_.kind == FileKind::RegularFile);
    // The data comes from a worker when one inflated it ahead, otherwise from this thread.
    InflationPool::JobPtr job;
    if (readAhead_) {
      DataLocation where;
      job = readAhead_->Take(walk_.GetOrdinal(), entry_, where);
      if (job && !claimed_.Claim(where, entry_.headerPosition)) {
        readAhead_->GetPool().Release(job);
        return {ArchiveError(), false};
      }
    }
    if (!job) {
      const std::optional<DataLocation> location = LocateEntryData(fd_, archiveSize_, entry_);
      if (!location || !claimed_.Claim(*location, entry_.headerPosition) ||
          !dataReader_.Open(fd_, *location, entry_.fields.uncompressedSize, entry_.info.crc)) {
        return {ArchiveError(), false};
      }
    }
    // With read-ahead on several workers, a file of one block is finished on a writer thread:
    // its block is kept instead of written, so that the events, the progress, a cancel and
    // damaged data are met here, in the archive's order, exactly as when writing here, and a
    // writer writes the block, sets the attributes and closes the file while this thread goes
    // on. A larger file, a cancel or damaged data has what was kept written here first.
    bool deferred = job && applyAttributes && UsesWriters();
    std::optional<Error> error = deferred ? WriteError(writers_->MakeRoom()) : std::nullopt;
    FileSystem::OutputPlace place;
    if (!error) {
      error = PrepareOutput(outputPath, place);
    }
    bool cancel = false;
    auto file = std::make_shared<FileSystem::OutputFile>();
    const auto writeFailure = [&] { return Error{ErrorKind::CouldNotWriteFile, outputPath, file->GetSystemError()}; };
    if (!error) {
      const FileSystem::OutputResult created = place.folder >= 0 ? file->Create(place) : file->Create(outputPath);
      if (created != FileSystem::OutputResult::Created) {
        error = created == FileSystem::OutputResult::AlreadyExists ? Error{ErrorKind::ItemExists, outputPath}
                                                                   : writeFailure();
      } else {
        std::optional<InflationPool::Event> kept;
        const auto writeKept = [&]() {
          if (kept && !file->Write(kept->bytes.get(), kept->code)) {
            error = writeFailure();
          }
          kept.reset();
          return !error;
        };
        int64_t count = 0;
        for (;;) {
          unsigned char const* data = buffer_;
          int64_t n = 0;
          std::optional<InflationPool::Event> event;
          if (job) {
            event = readAhead_->GetPool().Next(job);
            n = event ? event->code : -1;
            data = n > 0 ? event->bytes.get() : nullptr;
          } else {
            n = dataReader_.Read(buffer_, kZipCopyBufferSize);
          }
          if (n < 0) {
            if (writeKept()) {
              error = ArchiveError();
            }
            break;
          }
          if (n == 0) {
            break;
          }
          if (deferred && !kept) {
            kept = std::move(event);
          } else {
            deferred = false;
            if (!writeKept() || !file->Write(data, n)) {
              error = writeFailure();
              break;
            }
          }
          count += n;
          if (progress != nullptr && *progress) {
            (*progress)(count, cancel);
            if (cancel) {
              writeKept();
              break;
            }
          }
        }
        const std::optional<DateTime> date = GetEntryModificationDateQ();
        if (!error && !cancel && applyAttributes && !date) {
          error = ArchiveError();
          writeKept();
        }
        if (!error && !cancel && deferred) {
          FinishOnWriter(outputPath, file, std::move(kept), GetEntryPermissions(), date);
          readAhead_->GetPool().Release(job);
          return {std::nullopt, false};
        }
        if (!error && !cancel && applyAttributes && !file->SetAttributes(GetEntryPermissions(), date)) {
          error = writeFailure();
        }
        // A file cut short by a failure or a cancel never stays under its name.
        if (error || cancel) {
          file->RemoveCreated();
        } else if (!file->Close()) {
          error = writeFailure();
        }
      }
    }
    if (job) {
      readAhead_->GetPool().Release(job);
    }
    return {EarlierWriteErrorOr(std::move(error)), cancel};
  }

  std::optional<Error> ExtractDirectory(Path const& outputPath, bool mustCreate) override {
    CheckEntry();
    CHECK(entry_.kind == FileKind::Directory);
    FileSystem::OutputPlace place;
    if (FileSystem::OutputFolders* folders = FoldersFor(outputPath)) {
      errno = 0;
      const FileSystem::OutputFolders::Found found = folders->Find(outputPath, true);
      if (found.problem == FileSystem::OutputFolders::Problem::Link) {
        return UnsafeEntry();
      }
      if (found.problem != FileSystem::OutputFolders::Problem::None) {
        return Error{ErrorKind::CouldNotCreateDirectory, outputPath, errno};
      }
      place = found.place;
    }
    errno = 0;
    const FileSystem::OutputResult created = place.folder >= 0 ? FileSystem::CreateOutputDirectory(place)
                                                               : FileSystem::CreateOutputDirectory(outputPath);
    switch (created) {
      case FileSystem::OutputResult::Created:
        return std::nullopt;
      case FileSystem::OutputResult::AlreadyExists:
        if (!mustCreate) {
          return std::nullopt;
        }
        break;
      case FileSystem::OutputResult::Failed:
        break;
    }
    return EarlierWriteErrorOr(Error{ErrorKind::CouldNotCreateDirectory, outputPath, errno});
  }

  std::optional<Error> ExtractSymbolicLink(Path const& outputPath) override {
    CheckEntry();
    CHECK(entry_.kind == FileKind::SymbolicLink);
    FileSystem::OutputPlace place;
    if (auto error = PrepareOutput(outputPath, place)) {
      return EarlierWriteErrorOr(std::move(error));
    }
    const std::optional<Path> target = ReadLinkTarget();
    if (!target) {
      return EarlierWriteErrorOr(Error{ErrorKind::BadSymbolicLinkTarget, *entry_.entryPath});
    }
    errno = 0;
    const FileSystem::OutputResult created = place.folder >= 0
                                                 ? FileSystem::CreateOutputSymbolicLink(place, *target)
                                                 : FileSystem::CreateOutputSymbolicLink(outputPath, *target);
    switch (created) {
      case FileSystem::OutputResult::Created:
        return std::nullopt;
      case FileSystem::OutputResult::AlreadyExists:
        return EarlierWriteErrorOr(Error{ErrorKind::ItemExists, outputPath});
      case FileSystem::OutputResult::Failed:
        break;
    }
    return EarlierWriteErrorOr(Error{ErrorKind::CouldNotCreateSymbolicLink, outputPath, errno});
  }

  std::optional<Error> ApplyEntryAttributes(Path const& outputPath) override {
    CheckEntry();
    return EarlierWriteErrorOr(ApplyAttributes(outputPath));
  }

 private:
  // Errors of the calls below say what the system said when it failed.
  std::optional<Error> ApplyAttributes(Path const& outputPath) {
    // Never through a link: whatever is at the output must be the entry's own kind.
    const bool isLink = entry_.kind == FileKind::SymbolicLink;
    const std::optional<DateTime> date = GetEntryModificationDateQ();
    const auto failed = [&outputPath] { return Error{ErrorKind::CouldNotWriteFile, outputPath, errno}; };
    errno = 0;
    if (FileSystem::OutputFolders* folders = FoldersFor(outputPath)) {
      const FileSystem::OutputFolders::Found found = folders->Find(outputPath, false);
      if (found.problem != FileSystem::OutputFolders::Problem::None) {
        return failed();
      }
      if (!date) {
        return ArchiveError();
      }
      const std::optional<FileSystem::UnixPermissions> permissions =
          isLink ? std::nullopt : std::optional(GetEntryPermissions());
      if (!FileSystem::SetOutputAttributes(found.place, isLink, permissions, date)) {
        return failed();
      }
      return std::nullopt;
    }
    if (!FileSystem::MatchesOutputKind(outputPath, isLink)) {
      return Error{ErrorKind::CouldNotWriteFile, outputPath};
    }
    if (!isLink && !FileSystem::SetOutputPermissions(outputPath, GetEntryPermissions())) {
      return failed();
    }
    if (!date) {
      return ArchiveError();
    }
    if (!FileSystem::SetOutputModificationDate(outputPath, isLink, *date)) {
      return failed();
    }
    return std::nullopt;
  }

  // Whether files are finished on writer threads: with read-ahead on more than one worker.
  bool UsesWriters() {
    if (!writers_) {
      const int workers = Zflate::GetWorkerCount();
      if (workers <= 1) {
        return false;
      }
      writers_ = std::make_unique<OutputWriters>(workers);
    }
    return true;
  }

  // Gives a writer thread the rest of a created file: writing its one block (if any), setting
  // its attributes and closing it, or removing it when it cannot be finished.
  void FinishOnWriter(Path const& outputPath, std::shared_ptr<FileSystem::OutputFile> file,
                      std::optional<InflationPool::Event> block, FileSystem::UnixPermissions const& permissions,
                      std::optional<DateTime> const& date) {
    auto data = std::make_shared<std::optional<InflationPool::Event>>(std::move(block));
    writers_->Submit(outputPath, [file = std::move(file), data, permissions, date]() -> std::optional<int> {
      bool const written = (!*data || file->Write((*data)->bytes.get(), (*data)->code)) &&
                           file->SetAttributes(permissions, date);
      data->reset();  // the block goes on this thread
      return OutputWriters::CloseOrRemove(*file, written);
    });
  }

  static std::optional<Error> WriteError(std::optional<OutputWriters::Failure> const& failed) {
    if (!failed) {
      return std::nullopt;
    }
    return Error{ErrorKind::CouldNotWriteFile, failed->path, failed->systemError};
  }

  // Waits for every file given to the writers; the first failure among them, once.
  std::optional<Error> FinishWrites() {
    if (!writers_) {
      return std::nullopt;
    }
    std::optional<Error> failure = WriteError(writers_->TakeUntil(0));
    writers_->ClearFailure();
    return failure;
  }

  // An error of the current entry, unless a file of an earlier entry failed on a writer: the
  // archive's first error is the one reported.
  std::optional<Error> EarlierWriteErrorOr(std::optional<Error> error) {
    if (!error) {
      return error;
    }
    if (writers_) {
      if (std::optional<Error> earlier = WriteError(writers_->TakeUntil(0))) {
        return earlier;
      }
    }
    return error;
  }

  void ResetEntry() {
    valid_ = false;
    entry_ = EntryRecord{};
  }

  void CheckEntry() const {
    CHECK(handle_ != nullptr);
    CHECK(valid_);
  }

  Error ArchiveError() const { return Error{ErrorKind::ArchiveError, *archivePath_}; }

  void CloseArchiveFile() {
    fd_.Close();
  }

  Error UnsafeEntry() const { return Error{ErrorKind::UnsafeEntryName, *entry_.namedPath}; }

  // The folder that outputs are checked and made below: the destination of the last output
  // path made, when the output lies below it; otherwise (a scratch file elsewhere, or no output
  // path made yet) the output's own folder, so that nothing but that folder is examined or made.
  std::optional<Path> GetOutputDestination(Path const& outputPath) const {
    const std::string& output = outputPath.GetStdString();
    if (destinationPrefix_) {
      const std::string& prefix = destinationPrefix_->GetStdString();
      if (output.size() > prefix.size() && StartsWith(output, prefix)) {
        return destinationPrefix_;
      }
    }
    return FileSystem::GetParentPathQ(outputPath);
  }

  // The entry's permissions: those it carries, or the usual ones of its kind.
  FileSystem::UnixPermissions GetEntryPermissions() const {
    const uint32_t mode = static_cast<uint32_t>(entry_.info.external_fa >> 16);
    const uint32_t permissions = mode != 0 ? mode : (entry_.kind == FileKind::Directory ? 0755u : 0644u);
    return FileSystem::MakeUnixPermissions(permissions);
  }

  // The entry's local date and time as UTC; none when it names no moment.
  std::optional<DateTime> GetEntryModificationDateQ() const {
    const tm_unz& t = entry_.info.tmu_date;
    return ConvertLocalDateTimeToUtcQ(DateTime{t.tm_year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec});
  }

  // The open folders of the output's destination (see GetOutputDestination); none for an
  // output that has no folder to lie below.
  FileSystem::OutputFolders* FoldersFor(Path const& outputPath) {
    const std::optional<Path> destination = GetOutputDestination(outputPath);
    if (!destination) {
      return nullptr;
    }
    if (!folders_ || folders_->GetDestination() != *destination) {
      folders_ = std::make_unique<FileSystem::OutputFolders>(*destination);
    }
    return folders_.get();
  }

  // The folder the output goes in, opened from the destination folder, every folder on the way
  // made when missing and none of them a symbolic link (an earlier entry of the archive may
  // have made one, which would lead outside the destination). Without a destination, place is
  // left empty and the output is made by its path.
  std::optional<Error> PrepareOutput(Path const& outputPath, FileSystem::OutputPlace& place) {
    FileSystem::OutputFolders* folders = FoldersFor(outputPath);
    if (folders == nullptr) {
      return std::nullopt;
    }
    errno = 0;
    const FileSystem::OutputFolders::Found found = folders->Find(outputPath, true);
    switch (found.problem) {
      case FileSystem::OutputFolders::Problem::None:
        place = found.place;
        return std::nullopt;
      case FileSystem::OutputFolders::Problem::Link:
        return UnsafeEntry();
      case FileSystem::OutputFolders::Problem::NotMade:
        break;
    }
    return Error{ErrorKind::CouldNotCreateDirectory, *FileSystem::GetParentPathQ(outputPath), errno};
  }

  std::optional<Path> ReadLinkTarget() {
    if (entry_.fields.uncompressedSize > static_cast<uint64_t>(kMaxLinkTargetSize)) {
      return std::nullopt;
    }
    const std::optional<DataLocation> location = LocateEntryData(fd_, archiveSize_, entry_);
    if (!location || !claimed_.Claim(*location, entry_.headerPosition) ||
        !dataReader_.Open(fd_, *location, entry_.fields.uncompressedSize, entry_.info.crc)) {
      return std::nullopt;
    }
    std::string target;
    for (;;) {
      const int64_t n = dataReader_.Read(buffer_, kZipCopyBufferSize);
      if (n < 0) {
        return std::nullopt;
      }
      if (n == 0) {
        break;
      }
      target.append(reinterpret_cast<char const*>(buffer_), static_cast<size_t>(n));
    }
    return FileSystem::MakePathQ(std::move(target));
  }

  unzFile handle_ = nullptr;
  ClaimedSpans claimed_;
  ArchiveDescriptor fd_;  // the archive, read by the library's handle and for entry data
  uint64_t archiveSize_ = 0;
  uint64_t entryCount_ = 0;  // as the library read it from the end records
  std::optional<Path> archivePath_;
  DirectoryWalk walk_;
  bool valid_ = false;
  EntryRecord entry_;  // the current entry
  EntryDataReader dataReader_;
  std::unique_ptr<ReadAhead> readAhead_;  // while one is started; before handle_ and fd_ go
  TopLevelNames topLevelNames_;
  std::optional<Path> destinationPrefix_;  // the last one given to MakeOutputPath
  std::unique_ptr<FileSystem::OutputFolders> folders_;  // of the last output's destination
  // Files being finished on writer threads (made once, with the first).
  std::unique_ptr<OutputWriters> writers_;
  unsigned char buffer_[kZipCopyBufferSize];
};

}  // namespace

bool IsUnsafeEntryPath(Path const& path, bool backslashIsSeparator) {
  const std::string_view text = path.GetStdString();
  auto isSeparator = [backslashIsSeparator](char c) { return c == '/' || (backslashIsSeparator && c == '\\'); };
  // A leading separator makes an empty first component, as does an empty text.
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < text.size() && !isSeparator(text[end])) {
      ++end;
    }
    const std::string_view component = text.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") {
      return true;
    }
    if (end == text.size()) {
      return false;
    }
    start = end + 1;
  }
}

UniquePtr<BasicUnarchiver> MakeBasicUnarchiver() {
  return UniquePtr<BasicUnarchiver>(new BasicUnarchiverImp());
}

bool IsOpenableZipArchive(Path const& path) {
  auto reader = MakeBasicUnarchiver();
  if (reader->Open(path)) {
    return false;
  }
  return !reader->Close().has_value();
}

}  // namespace Main::Zip
