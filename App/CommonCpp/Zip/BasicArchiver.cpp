#include "CommonCpp/Zip/BasicArchiver.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"

#include <minizip/zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Main::Zip {

namespace {

using FileSystem::Path;
using Error = BasicArchiver::Error;

// Version made by: Unix host (3), format version 4.5. Other tools read the Unix mode in
// the external attributes only when the host is Unix.
constexpr uLong kVersionMadeBy = 0x032D;
// General-purpose flag bit 11: names are UTF-8.
constexpr uLong kUtf8Flag = 1u << 11;
constexpr int64_t kMaxFieldLength = 65535;
constexpr int64_t kZip64Threshold = 4294967295LL;

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor const&) = delete;
  FileDescriptor& operator=(FileDescriptor const&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Reads until the buffer is full or the file ends. -1 on a read failure.
int64_t ReadChunk(int fd, unsigned char* buffer, int64_t capacity) {
  int64_t filled = 0;
  while (filled < capacity) {
    const ssize_t n = ::read(fd, buffer + filled, static_cast<size_t>(capacity - filled));
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    if (n == 0) {
      break;
    }
    filled += n;
  }
  return filled;
}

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
    handle_ = zipOpen64(archivePath.GetCString(), APPEND_STATUS_CREATE);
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
    return std::nullopt;
  }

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
    const bool deflate = compress && size >= 1;
    if (!OpenEntry(name.GetStdString(), info, deflate, size >= kZip64Threshold)) {
      return {Error::OutputFailed, false, 0};
    }

    std::optional<Error> error;
    bool canceled = false;
    int64_t total = 0;
    for (;;) {
      const int64_t n = ReadChunk(file.Get(), buffer_, kZipCopyBufferSize);
      if (n < 0) {
        error = Error::InputFailed;
        break;
      }
      if (n == 0) {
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

  std::optional<Error> AddDirectory(Path const& item, Path const& name) override {
    CHECK(handle_ != nullptr);
    CHECK(!StartsWith(name.GetStdString(), "/"));
    zip_fileinfo info;
    int64_t size = 0;
    if (!FillEntryInfo(item, info, size)) {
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
    CHECK(target.GetSize() < kZip64Threshold);
    zip_fileinfo info;
    int64_t size = 0;
    if (!FillEntryInfo(item, info, size)) {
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

 private:
  // The entry's time (local calendar time of the modification date), its Unix mode and
  // its size, from the item itself (links not followed).
  static bool FillEntryInfo(Path const& item, zip_fileinfo& info, int64_t& size) {
    std::memset(&info, 0, sizeof(info));
    const auto status = FileSystem::LstatQ(item);
    if (!status) {
      return false;
    }
    const auto utc = FileSystem::GetModificationDateQ(*status);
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
    info.external_fa = static_cast<uLong>(status->mode) << 16;
    size = status->size;
    return true;
  }

  bool OpenEntry(std::string const& name, zip_fileinfo const& info, bool deflate, bool zip64) {
    // The library stores the name length in 16 bits and does not check it.
    if (static_cast<int64_t>(name.size()) > kMaxFieldLength) {
      return false;
    }
    const int rc = zipOpenNewFileInZip4_64(
        handle_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
        deflate ? Z_DEFLATED : 0, deflate ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS,
        DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, kUtf8Flag, zip64 ? 1 : 0);
    return rc == ZIP_OK;
  }

  zipFile handle_ = nullptr;
  std::optional<Path> archivePath_;
  unsigned char buffer_[kZipCopyBufferSize];
};

}  // namespace

UniquePtr<BasicArchiver> MakeBasicArchiver() {
  return UniquePtr<BasicArchiver>(new BasicArchiverImp());
}

}  // namespace Main::Zip
