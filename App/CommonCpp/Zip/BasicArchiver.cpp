#include "CommonCpp/Zip/BasicArchiver.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileDescriptor.hpp"
#include "CommonCpp/String.hpp"
#include "CommonCpp/StringOps.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/Zip/RecordBytes.hpp"
#include "Platform/PathQueries.hpp"

#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Main::Zip {

namespace {

using namespace RecordBytes;

using FileSystem::FileDescriptor;
using FileSystem::Path;
using Error = BasicArchiver::Error;

// Version made by: Unix host (3), format version 4.5. Other tools read the Unix mode in
// the external attributes only when the host is Unix.
constexpr uLong kVersionMadeBy = 0x032D;
// General-purpose flag bit 11: names are UTF-8.
constexpr uLong kUtf8Flag = 1u << 11;
constexpr int64_t kMaxFieldLength = 65535;
// Sizes and offsets from this value on are held in Zip64 fields (0xFFFFFFFF is their marker).
constexpr uint64_t kZip64Threshold = 0xFFFFFFFF;
// Entry counts from this value on are held in the Zip64 end record (0xFFFF is their marker).
constexpr uint64_t kZip64CountThreshold = 0xFFFF;

// Version needed to extract for Zip64 records: 4.5.
constexpr uint16_t kZip64Version = 45;

void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// Reads a file sequentially through a window, for walking a central directory.
class WindowReader {
 public:
  WindowReader(int fd, uint64_t fileSize) : fd_(fd), fileSize_(fileSize), window_(1 << 20) {}

  // The bytes [offset, offset + length) (length at most the window), or null past the end or on a failure.
  unsigned char const* Get(uint64_t offset, size_t length) {
    if (offset > fileSize_ || length > fileSize_ - offset) {
      return nullptr;
    }
    if (offset < start_ || offset + length > start_ + filled_) {
      const size_t fill = static_cast<size_t>(std::min<uint64_t>(window_.size(), fileSize_ - offset));
      if (!ReadAt(fd_, window_.data(), fill, offset)) {
        filled_ = 0;
        return nullptr;
      }
      start_ = offset;
      filled_ = fill;
    }
    return window_.data() + (offset - start_);
  }

 private:
  int fd_;
  uint64_t fileSize_;
  std::vector<unsigned char> window_;
  uint64_t start_ = 0;
  size_t filled_ = 0;
};

// The library (classic minizip) writes the Zip64 end record and locator only when the central
// directory starts at 4 GiB or beyond: an archive of 65,535 entries or more then ends with the
// entry count 0xFFFF and nothing that holds the real count, which readers take for damage; and
// a central directory of 4 GiB or more would have its size cut to 32 bits. So the tail is
// rebuilt from what the file holds once the library has closed it: the central directory is
// walked from its start, which counts its entries and finds its end, and from there the Zip64
// end record and locator follow whenever a classic field cannot hold its value (APPNOTE
// 4.3.14-4.3.16), replacing those the library may have written. No archive comment is written.
bool CompleteEndRecords(Path const& archivePath) {
  const FileDescriptor file(::open(archivePath.GetCString(), O_RDWR | O_CLOEXEC));
  struct stat status {};
  if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0) {
    return false;
  }
  const int fd = file.Get();
  const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
  unsigned char end[kEndSize];
  if (fileSize < kEndSize || !ReadAt(fd, end, sizeof(end), fileSize - kEndSize) || Get32(end) != kEndSignature ||
      Get16(end + 20) != 0) {
    return false;
  }
  const uint64_t endPosition = fileSize - kEndSize;
  const uint64_t count = Get16(end + 10);
  const uint64_t size = Get32(end + 12);
  const uint64_t offset = Get32(end + 16);
  // Most archives: every value fits, and the directory ends where the end record starts.
  if (count < kZip64CountThreshold && offset < kZip64Threshold && offset + size == endPosition) {
    return true;
  }

  // The directory's start: the library marks an offset that does not fit, and then holds it in
  // its own Zip64 end record.
  uint64_t start = offset;
  if (offset == kZip64Threshold) {
    unsigned char locator[kZip64LocatorSize];
    unsigned char record[kZip64EndSize];
    if (endPosition < kZip64LocatorSize ||
        !ReadAt(fd, locator, sizeof(locator), endPosition - kZip64LocatorSize) ||
        Get32(locator) != kZip64LocatorSignature || !ReadAt(fd, record, sizeof(record), Get64(locator + 8)) ||
        Get32(record) != kZip64EndSignature) {
      return false;
    }
    start = Get64(record + 48);
  }

  WindowReader reader(fd, fileSize);
  uint64_t position = start;
  uint64_t entries = 0;
  for (;;) {
    unsigned char const* header = reader.Get(position, 4);
    if (header == nullptr) {
      return false;
    }
    if (Get32(header) != kCentralHeaderSignature) {
      break;
    }
    header = reader.Get(position, kCentralHeaderSize);
    if (header == nullptr) {
      return false;
    }
    position += kCentralHeaderSize + Get16(header + 28) + Get16(header + 30) + Get16(header + 32);
    ++entries;
  }
  // Only the library's end records may follow the directory.
  const uint64_t directoryEnd = position;
  unsigned char const* next = reader.Get(directoryEnd, 4);
  if (next == nullptr) {
    return false;
  }
  const uint32_t signature = Get32(next);
  if (!(signature == kEndSignature && directoryEnd == endPosition) &&
      !(signature == kZip64EndSignature && directoryEnd + kZip64EndSize + kZip64LocatorSize == endPosition)) {
    return false;
  }

  const uint64_t directorySize = directoryEnd - start;
  std::string tail;
  if (entries >= kZip64CountThreshold || directorySize >= kZip64Threshold || start >= kZip64Threshold) {
    Put(tail, kZip64EndSignature, 4);
    Put(tail, kZip64EndSize - 12, 8);  // the size of the rest of the record
    Put(tail, kVersionMadeBy, 2);
    Put(tail, kZip64Version, 2);
    Put(tail, 0, 4);  // this disk
    Put(tail, 0, 4);  // the disk where the directory starts
    Put(tail, entries, 8);  // on this disk
    Put(tail, entries, 8);
    Put(tail, directorySize, 8);
    Put(tail, start, 8);
    Put(tail, kZip64LocatorSignature, 4);
    Put(tail, 0, 4);  // the disk of the Zip64 end record
    Put(tail, directoryEnd, 8);
    Put(tail, 1, 4);  // disks in all
  }
  Put(tail, kEndSignature, 4);
  Put(tail, 0, 2);
  Put(tail, 0, 2);
  Put(tail, std::min(entries, kZip64CountThreshold), 2);
  Put(tail, std::min(entries, kZip64CountThreshold), 2);
  Put(tail, std::min(directorySize, kZip64Threshold), 4);
  Put(tail, std::min(start, kZip64Threshold), 4);
  Put(tail, 0, 2);  // no comment
  if (!WriteAt(fd, tail.data(), tail.size(), directoryEnd)) {
    return false;
  }
  const uint64_t newSize = directoryEnd + tail.size();
  return newSize == fileSize || ::ftruncate(fd, static_cast<off_t>(newSize)) == 0;
}

// The most a file of this size can become when deflated in blocks: zlib's bound for the
// whole, and a few bytes for every block's flush marker.
uint64_t MaximumBlockDeflatedSize(uint64_t size) {
  return compressBound(static_cast<uLong>(size)) +
         (size / static_cast<uint64_t>(GenericArchiving::kParallelBlockSize) + 1) * 32;
}

// The largest size whose deflated data is sure to stay below the Zip64 threshold.
int64_t GetLargestDeflatableSize() {
  static int64_t const largest = [] {
    uint64_t low = 0;
    uint64_t high = kZip64Threshold;
    while (low + 1 < high) {
      uint64_t const middle = low + (high - low) / 2;
      (MaximumBlockDeflatedSize(middle) < kZip64Threshold ? low : high) = middle;
    }
    return static_cast<int64_t>(low);
  }();
  return largest;
}

// The library's own file functions, with the system's error number of the
// first open, write, seek or close that failed kept, so that a failure to
// write can say why (a full or read-only disk, a denied folder).
struct OutputFile {
  zlib_filefunc64_def system{};
  int error = 0;

  void Record() {
    if (error == 0) {
      error = errno;
    }
  }
  static OutputFile& Of(voidpf opaque) { return *static_cast<OutputFile*>(opaque); }

  static voidpf ZCALLBACK Open(voidpf opaque, void const* name, int mode) {
    OutputFile& file = Of(opaque);
    errno = 0;
    voidpf const stream = file.system.zopen64_file(file.system.opaque, name, mode);
    if (stream == nullptr) {
      file.Record();
    }
    return stream;
  }
  static uLong ZCALLBACK Read(voidpf opaque, voidpf stream, void* buffer, uLong size) {
    return Of(opaque).system.zread_file(Of(opaque).system.opaque, stream, buffer, size);
  }
  static uLong ZCALLBACK Write(voidpf opaque, voidpf stream, void const* buffer, uLong size) {
    OutputFile& file = Of(opaque);
    errno = 0;
    uLong const written = file.system.zwrite_file(file.system.opaque, stream, buffer, size);
    if (written != size) {
      file.Record();
    }
    return written;
  }
  static ZPOS64_T ZCALLBACK Tell(voidpf opaque, voidpf stream) {
    return Of(opaque).system.ztell64_file(Of(opaque).system.opaque, stream);
  }
  static long ZCALLBACK Seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
    OutputFile& file = Of(opaque);
    errno = 0;
    long const result = file.system.zseek64_file(file.system.opaque, stream, offset, origin);
    if (result != 0) {
      file.Record();
    }
    return result;
  }
  static int ZCALLBACK Close(voidpf opaque, voidpf stream) {
    OutputFile& file = Of(opaque);
    errno = 0;
    int const result = file.system.zclose_file(file.system.opaque, stream);
    if (result != 0) {
      file.Record();
    }
    return result;
  }
  static int ZCALLBACK TestError(voidpf opaque, voidpf stream) {
    return Of(opaque).system.zerror_file(Of(opaque).system.opaque, stream);
  }

  zlib_filefunc64_def Functions() {
    fill_fopen64_filefunc(&system);
    zlib_filefunc64_def functions{};
    functions.zopen64_file = Open;
    functions.zread_file = Read;
    functions.zwrite_file = Write;
    functions.ztell64_file = Tell;
    functions.zseek64_file = Seek;
    functions.zclose_file = Close;
    functions.zerror_file = TestError;
    functions.opaque = this;
    return functions;
  }
};

class BasicArchiverImp final : public BasicArchiver {
 public:
  BasicArchiverImp() = default;
  ~BasicArchiverImp() override {
    if (handle_ != nullptr) {
      zipClose(handle_, nullptr);
      handle_ = nullptr;
    }
  }

  std::optional<Error> Open(Path const& archivePath) override {
    CHECK(handle_ == nullptr);
    archivePath_ = archivePath;
    output_.error = 0;
    zlib_filefunc64_def functions = output_.Functions();
    handle_ = zipOpen2_64(archivePath.GetCString(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (handle_ == nullptr) {
      return Error::OutputFailed;
    }
    return std::nullopt;
  }

  std::optional<Error> Close() override {
    CHECK(handle_ != nullptr);
    // The library releases the handle whatever the outcome.
    const int rc = zipClose(handle_, nullptr);
    handle_ = nullptr;
    if (rc != ZIP_OK) {
      return Error::OutputFailed;
    }
    errno = 0;
    if (!CompleteEndRecords(*archivePath_)) {
      output_.Record();
      return Error::OutputFailed;
    }
    return std::nullopt;
  }

  int GetOutputErrorNumber() const override { return output_.error; }

  Path const& GetArchivePath() const override {
    CHECK(handle_ != nullptr);
    CHECK(archivePath_.has_value());
    return *archivePath_;
  }

  AddFileResult AddFile(Path const& item, Path const& name, bool compress,
                        ProgressCallback const& progress) override {
    CHECK(handle_ != nullptr);
    CHECK(!StartsWith(name.GetStdString(), "/") && !EndsWith(name.GetStdString(), "/"));

    const FileDescriptor file(::open(item.GetCString(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.Get() < 0) {
      return {Error::InputFailed, false, 0};
    }
    zip_fileinfo info;
    int64_t size = 0;
    if (!FillEntryInfo(item, info, size)) {
      return {Error::InputFailed, false, 0};
    }
    // Sizes of 4 GiB and more need the entry's Zip64 fields, which are set up when the entry is
    // opened. A file just below that is stored rather than deflated: deflate may make
    // incompressible data slightly larger than 4 GiB.
    const bool zip64 = static_cast<uint64_t>(size) >= kZip64Threshold;
    const bool deflate = compress && size >= 1 && (zip64 || compressBound(static_cast<uLong>(size)) < kZip64Threshold);
    if (!OpenEntry(name.GetStdString(), info, deflate, zip64)) {
      return {Error::OutputFailed, false, 0};
    }

    std::optional<Error> error;
    bool canceled = false;
    int64_t total = 0;
    for (;;) {
      const int64_t n = FileSystem::ReadFully(file.Get(), buffer_, kZipCopyBufferSize);
      if (n < 0) {
        error = Error::InputFailed;
        break;
      }
      if (n == 0) {
        break;
      }
      // A file that grew past what its entry was opened for cannot be held by it.
      const uint64_t after = static_cast<uint64_t>(total + n);
      if (!zip64 && (deflate ? compressBound(static_cast<uLong>(after)) : after) >= kZip64Threshold) {
        error = Error::InputFailed;
        break;
      }
      if (zipWriteInFileInZip(handle_, buffer_, static_cast<unsigned>(n)) != ZIP_OK) {
        error = Error::OutputFailed;
        break;
      }
      total += n;
      if (progress) {
        bool cancel = false;
        progress(total, cancel);
        if (cancel) {
          canceled = true;
          break;
        }
      }
      if (n < kZipCopyBufferSize) {
        break;  // the file ended inside this chunk
      }
    }
    // The entry is closed in every case: it holds what was written, with a matching CRC.
    const int closed = zipCloseFileInZip(handle_);
    if (!error && closed != ZIP_OK) {
      error = Error::OutputFailed;
    }
    return {error, canceled, total};
  }

  AddFileResult AddPreparedFile(Path const& item, Path const& name, GenericArchiving::PreparedContents& contents,
                                ProgressCallback const& progress) override {
    CHECK(handle_ != nullptr);
    CHECK(!StartsWith(name.GetStdString(), "/") && !EndsWith(name.GetStdString(), "/"));
    if (!contents.WasOpened()) {
      return {Error::InputFailed, false, 0};
    }
    // The entry's kind, mode and times are those of the file that was read: when the path
    // names another item by now (the file was replaced by a link, a folder or a pipe, or
    // removed), the file fails rather than be written as what stands there.
    std::optional<FileSystem::StatusRecord> const status = FileSystem::LstatQ(item);
    if (!status || !S_ISREG(status->mode) || !Platform::IsSameItem(*status, *contents.GetStatusWhenOpenedQ())) {
      return {Error::InputFailed, false, 0};
    }
    zip_fileinfo info;
    int64_t size = 0;
    if (!FillEntryInfo(*status, info, size)) {
      return {Error::InputFailed, false, 0};
    }
    // The library marks an entry as text when its compressor took the data for text; the
    // first piece says how the workers' compressor took it.
    GenericArchiving::PreparedContents::Piece piece;
    GenericArchiving::PreparedContents::Step step = contents.Next(piece);
    info.internal_fa = step == GenericArchiving::PreparedContents::Step::Piece && piece.looksLikeText ? 1 : 0;
    // The entry's form follows what the contents were prepared for, not the size now.
    const bool zip64 = static_cast<uint64_t>(contents.GetSizeWhenOpened()) >= kZip64Threshold;
    if (!OpenEntry(name.GetStdString(), info, contents.IsDeflated(), zip64, true)) {
      return {Error::OutputFailed, false, 0};
    }

    std::optional<Error> error;
    bool canceled = false;
    for (;; step = contents.Next(piece)) {
      if (step == GenericArchiving::PreparedContents::Step::End) {
        break;
      }
      if (step == GenericArchiving::PreparedContents::Step::ReadFailed) {
        error = Error::InputFailed;
        break;
      }
      if (piece.size > 0 && zipWriteInFileInZip(handle_, piece.data, static_cast<unsigned>(piece.size)) != ZIP_OK) {
        error = Error::OutputFailed;
        break;
      }
      if (progress) {
        bool cancel = false;
        progress(contents.GetInputBytes(), cancel);
        if (cancel) {
          canceled = true;
          break;
        }
      }
    }
    // The entry is closed in every case, with the sizes and CRC of what it holds.
    const int closed = zipCloseFileInZipRaw64(handle_, static_cast<ZPOS64_T>(contents.GetInputBytes()),
                                              static_cast<uLong>(contents.GetCrc32()));
    if (!error && closed != ZIP_OK) {
      error = Error::OutputFailed;
    }
    return {error, canceled, contents.GetInputBytes()};
  }

  std::optional<Error> AddDirectory(Path const& item, Path const& name,
                                    std::optional<Platform::FileStatus> const& listedQ) override {
    CHECK(handle_ != nullptr);
    CHECK(!StartsWith(name.GetStdString(), "/"));
    // The entry's kind, mode and time are those of the folder itself: when the path names
    // another item by now (the folder was replaced by a link, a file, a pipe or another
    // folder, or removed), the folder fails rather than be written as what stands there.
    const FileDescriptor folder(::open(item.GetCString(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return AddOpenDirectory(folder.Get(), name, listedQ);
  }

  std::optional<Error> AddOpenDirectory(int folder, Path const& name,
                                        std::optional<Platform::FileStatus> const& listedQ) override {
    CHECK(handle_ != nullptr);
    CHECK(!StartsWith(name.GetStdString(), "/"));
    std::optional<FileSystem::StatusRecord> status;
    if (folder >= 0) {
      status = Platform::GetOpenFileStatusQ(folder);
    }
    if (!status || !S_ISDIR(status->mode) || (listedQ && !Platform::IsSameItem(*status, *listedQ))) {
      return Error::InputFailed;
    }
    zip_fileinfo info;
    int64_t size = 0;
    if (!FillEntryInfo(*status, info, size)) {
      return Error::InputFailed;
    }
    std::string entryName = name.GetStdString();
    if (!EndsWith(entryName, "/")) {
      entryName += "/";
    }
    if (!OpenEntry(entryName, info, false, false)) {
      return Error::OutputFailed;
    }
    if (zipCloseFileInZip(handle_) != ZIP_OK) {
      return Error::OutputFailed;
    }
    return std::nullopt;
  }

  std::optional<Error> AddSymbolicLink(Path const& item, Path const& target,
                                       Path const& name) override {
    CHECK(handle_ != nullptr);
    CHECK(!StartsWith(name.GetStdString(), "/") && !EndsWith(name.GetStdString(), "/"));
    std::optional<FileSystem::StatusRecord> const status = FileSystem::LstatQ(item);
    if (!status) {
      return Error::InputFailed;
    }
    return AddLinkEntry(*status, target, name);
  }

  std::optional<Error> AddOpenSymbolicLink(int link, Path const& name) override {
    CHECK(handle_ != nullptr);
    CHECK(!StartsWith(name.GetStdString(), "/") && !EndsWith(name.GetStdString(), "/"));
    std::optional<FileSystem::StatusRecord> status;
    if (link >= 0) {
      status = Platform::GetOpenFileStatusQ(link);
    }
    if (!status || !S_ISLNK(status->mode)) {
      return Error::InputFailed;
    }
    std::optional<std::string> target = Platform::ReadOpenSymbolicLinkQ(link);
    std::optional<Path> targetPath;
    if (target) {
      targetPath = FileSystem::MakePathQ(std::move(*target));
    }
    if (!targetPath) {
      return Error::InputFailed;
    }
    return AddLinkEntry(*status, *targetPath, name);
  }

 private:
  // A link's entry: its mode and time from status, the target as its data.
  std::optional<Error> AddLinkEntry(FileSystem::StatusRecord const& status, Path const& target, Path const& name) {
    CHECK(static_cast<uint64_t>(target.GetSize()) < kZip64Threshold);
    zip_fileinfo info;
    int64_t size = 0;
    if (!FillEntryInfo(status, info, size)) {
      return Error::InputFailed;
    }
    if (!OpenEntry(name.GetStdString(), info, false, false)) {
      return Error::OutputFailed;
    }
    const bool written = zipWriteInFileInZip(handle_, target.GetCString(),
                                             static_cast<unsigned>(target.GetSize())) == ZIP_OK;
    const bool closed = zipCloseFileInZip(handle_) == ZIP_OK;
    if (!written || !closed) {
      return Error::OutputFailed;
    }
    return std::nullopt;
  }

  // The entry's time (local calendar time of the modification date), its Unix mode and
  // its size, from the item itself (links not followed).
  static bool FillEntryInfo(Path const& item, zip_fileinfo& info, int64_t& size) {
    const auto status = FileSystem::LstatQ(item);
    return status && FillEntryInfo(*status, info, size);
  }

  // The same from a status taken already.
  static bool FillEntryInfo(FileSystem::StatusRecord const& status, zip_fileinfo& info, int64_t& size) {
    std::memset(&info, 0, sizeof(info));
    const auto utc = FileSystem::GetModificationDateQ(status);
    if (!utc) {
      return false;
    }
    auto local = ConvertUtcDateTimeToLocalQ(*utc);
    if (!local) {
      return false;
    }
    // MS-DOS dates cover 1980 to 2107; outside that the library would wrap the year into
    // a wrong date, so such times are pinned to the nearest representable one.
    if (local->year < 1980) {
      *local = DateTime{1980, 1, 1, 0, 0, 0};
    } else if (local->year > 2107) {
      *local = DateTime{2107, 12, 31, 23, 59, 58};
    }
    info.dosDate = 0;
    info.tmz_date.tm_sec = static_cast<uInt>(local->second);
    info.tmz_date.tm_min = static_cast<uInt>(local->minute);
    info.tmz_date.tm_hour = static_cast<uInt>(local->hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local->day);
    info.tmz_date.tm_mon = static_cast<uInt>(local->month - 1);
    info.tmz_date.tm_year = static_cast<uInt>(local->year);
    info.internal_fa = 0;
    info.external_fa = static_cast<uLong>(status.mode) << 16;
    size = status.size;
    return true;
  }

  // raw: the data handed to the library is deflated already (or stored) and the entry is
  // closed with its sizes and CRC.
  bool OpenEntry(std::string const& name, zip_fileinfo const& info, bool deflate, bool zip64, bool raw = false) {
    // The library stores the name length in 16 bits and does not check it.
    if (static_cast<int64_t>(name.size()) > kMaxFieldLength) {
      return false;
    }
    // A name that is not UTF-8 (any bytes are a valid Linux name) is not flagged as UTF-8:
    // readers that trust the flag refuse the whole archive or drop the entry.
    const uLong flags = IsValidUtf8(name) ? kUtf8Flag : 0;
    const int rc = zipOpenNewFileInZip4_64(
        handle_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
        deflate ? Z_DEFLATED : 0, deflate ? Z_DEFAULT_COMPRESSION : 0, raw ? 1 : 0, -MAX_WBITS,
        DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, flags, zip64 ? 1 : 0);
    return rc == ZIP_OK;
  }

  OutputFile output_;
  zipFile handle_ = nullptr;
  std::optional<Path> archivePath_;
  unsigned char buffer_[kZipCopyBufferSize];
};

}  // namespace

GenericArchiving::ContentPlan PlanPreparedFile(bool compress, int64_t size) {
  GenericArchiving::ContentPlan plan;
  const bool zip64 = static_cast<uint64_t>(size) >= kZip64Threshold;
  plan.deflate = compress && size >= 1 && (zip64 || size <= GetLargestDeflatableSize());
  if (!zip64) {
    // A file that grew past what its entry was opened for cannot be held by it.
    plan.maximumInputBytes = plan.deflate ? GetLargestDeflatableSize() : static_cast<int64_t>(kZip64Threshold) - 1;
  }
  return plan;
}

UniquePtr<BasicArchiver> MakeBasicArchiver() {
  return UniquePtr<BasicArchiver>(new BasicArchiverImp());
}

}  // namespace Main::Zip
