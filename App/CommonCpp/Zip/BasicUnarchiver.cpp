#include "CommonCpp/Zip/BasicUnarchiver.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/SafeOutput.hpp"
#include "CommonCpp/StringOps.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/Zip/BasicArchiver.hpp"
#include "CommonCpp/Zip/RecordBytes.hpp"

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

class BasicUnarchiverImp final : public BasicUnarchiver {
 public:
  BasicUnarchiverImp() { topLevelNames_.max_load_factor(1.0f); }
  ~BasicUnarchiverImp() override {
    if (handle_ != nullptr) {
      unzClose(handle_);
      handle_ = nullptr;
    }
    CloseArchiveFile();
    if (inflating_) {
      inflateEnd(&stream_);
    }
  }

  std::optional<Error> Open(Path const& archivePath) override {
    CHECK(handle_ == nullptr);
    archivePath_ = archivePath;
    handle_ = unzOpen64(archivePath.GetCString());
    if (handle_ == nullptr) {
      return Error{ErrorKind::ArchiveError, archivePath};
    }
    // The library walks the central directory; entry data is read here, through a file of
    // our own, with 64-bit sizes and offsets.
    unz_global_info64 global{};
    struct stat status {};
    fd_ = ::open(archivePath.GetCString(), O_RDONLY | O_CLOEXEC);
    if (unzGetGlobalInfo64(handle_, &global) != UNZ_OK || fd_ < 0 || ::fstat(fd_, &status) != 0) {
      unzClose(handle_);
      handle_ = nullptr;
      CloseArchiveFile();
      return Error{ErrorKind::ArchiveError, archivePath};
    }
    entryCount_ = global.number_entry;
    archiveSize_ = static_cast<uint64_t>(status.st_size);
    started_ = false;
    ResetEntry();
    topLevelNames_.clear();
    destinationPrefix_.reset();
    return std::nullopt;
  }

  std::optional<Error> Close() override {
    CHECK(handle_ != nullptr);
    const int rc = unzClose(handle_);
    handle_ = nullptr;
    CloseArchiveFile();
    ResetEntry();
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
    started_ = false;
    ResetEntry();
  }

  NextEntryResult NextEntry() override {
    CHECK(handle_ != nullptr);
    ResetEntry();
    if (!started_) {
      started_ = true;
      entriesRead_ = 0;
      if (unzGoToFirstFile(handle_) != UNZ_OK) {
        return {ArchiveError(), false};
      }
    } else {
      const int rc = unzGoToNextFile(handle_);
      if (rc == UNZ_END_OF_LIST_OF_FILE || (rc != UNZ_OK && IsAtEndOfWalkedDirectory())) {
        return {std::nullopt, false};
      }
      if (rc != UNZ_OK) {
        return {ArchiveError(), false};
      }
    }
    ++entriesRead_;
    if (auto error = ReadCurrentEntry()) {
      ResetEntry();
      return {std::move(error), false};
    }
    valid_ = true;
    return {std::nullopt, true};
  }

  Path const& GetEntryPath() const override {
    CheckEntry();
    return *entryPath_;
  }

  FileKind GetEntryKind() const override {
    CheckEntry();
    return entryKind_;
  }

  int64_t GetEntrySize() const override {
    CheckEntry();
    return static_cast<int64_t>(fields_.uncompressedSize);
  }

  bool IsEntryFromUnixHost() const override {
    CheckEntry();
    return IsFromUnixHost();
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
    const String topKey = topPath.GetString();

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
    const Path entry = *entryPath_;
    return MakeOutputPath(destinationPrefix, entry, chooser);
  }

  ExtractFileResult ExtractFile(Path const& outputPath, ProgressCallback const* progress) override {
    CheckEntry();
    CHECK(entryKind_ == FileKind::RegularFile);
    if (!OpenEntryData()) {
      return {ArchiveError(), false};
    }
    std::optional<Error> error = PrepareOutput(outputPath);
    bool cancel = false;
    if (!error) {
      FileSystem::OutputFile file;
      const FileSystem::OutputResult created = file.Create(outputPath);
      if (created != FileSystem::OutputResult::Created) {
        error = created == FileSystem::OutputResult::AlreadyExists
                    ? Error{ErrorKind::ItemExists, outputPath}
                    : Error{ErrorKind::CouldNotWriteFile, outputPath};
      } else {
        int64_t count = 0;
        for (;;) {
          const int64_t n = ReadEntryData(buffer_, kZipCopyBufferSize);
          if (n < 0) {
            error = ArchiveError();
            break;
          }
          if (n == 0) {
            break;
          }
          if (!file.Write(buffer_, n)) {
            error = Error{ErrorKind::CouldNotWriteFile, outputPath};
            break;
          }
          count += n;
          if (progress != nullptr && *progress) {
            (*progress)(count, cancel);
            if (cancel) {
              break;
            }
          }
        }
        if (!file.Close() && !error) {
          error = Error{ErrorKind::CouldNotWriteFile, outputPath};
        }
      }
    }
    return {std::move(error), cancel};
  }

  std::optional<Error> ExtractDirectory(Path const& outputPath, bool mustCreate) override {
    CheckEntry();
    CHECK(entryKind_ == FileKind::Directory);
    const std::optional<Path> destination = GetOutputDestination(outputPath);
    if (destination && !FileSystem::HasNoLinkBetween(*destination, outputPath)) {
      return UnsafeEntry();
    }
    if (destination && !FileSystem::CreateParentFolders(*destination, outputPath)) {
      return Error{ErrorKind::CouldNotCreateDirectory, outputPath};
    }
    switch (FileSystem::CreateOutputDirectory(outputPath)) {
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
    return Error{ErrorKind::CouldNotCreateDirectory, outputPath};
  }

  std::optional<Error> ExtractSymbolicLink(Path const& outputPath) override {
    CheckEntry();
    CHECK(entryKind_ == FileKind::SymbolicLink);
    if (auto error = PrepareOutput(outputPath)) {
      return error;
    }
    const std::optional<Path> target = ReadLinkTarget();
    if (!target) {
      return Error{ErrorKind::BadSymbolicLinkTarget, *entryPath_};
    }
    if (FileSystem::CreateOutputSymbolicLink(outputPath, *target) != FileSystem::OutputResult::Created) {
      return Error{ErrorKind::CouldNotCreateSymbolicLink, outputPath};
    }
    return std::nullopt;
  }

  std::optional<Error> ApplyEntryAttributes(Path const& outputPath) override {
    CheckEntry();
    // Never through a link: whatever is at the output must be the entry's own kind.
    const bool isLink = entryKind_ == FileKind::SymbolicLink;
    if (!FileSystem::MatchesOutputKind(outputPath, isLink)) {
      return Error{ErrorKind::CouldNotWriteFile, outputPath};
    }
    if (!isLink) {
      const uint32_t mode = static_cast<uint32_t>(info_.external_fa >> 16);
      const uint32_t permissions =
          mode != 0 ? mode : (entryKind_ == FileKind::Directory ? 0755u : 0644u);
      if (!FileSystem::SetOutputPermissions(outputPath, FileSystem::MakeUnixPermissions(permissions))) {
        return Error{ErrorKind::CouldNotWriteFile, outputPath};
      }
    }
    const tm_unz& t = info_.tmu_date;
    const auto utc = ConvertLocalDateTimeToUtcQ(DateTime{t.tm_year, t.tm_mon + 1, t.tm_mday,
                                                         t.tm_hour, t.tm_min, t.tm_sec});
    if (!utc) {
      return ArchiveError();
    }
    if (!FileSystem::SetOutputModificationDate(outputPath, isLink, *utc)) {
      return Error{ErrorKind::CouldNotWriteFile, outputPath};
    }
    return std::nullopt;
  }

 private:
  void ResetEntry() {
    valid_ = false;
    std::memset(&info_, 0, sizeof(info_));
    fields_ = EntryFields{};
    rawName_.clear();
    entryPath_.reset();
    namedPath_.reset();
    entryKind_ = FileKind::RegularFile;
  }

  void CheckEntry() const {
    CHECK(handle_ != nullptr);
    CHECK(valid_);
  }

  Error ArchiveError() const { return Error{ErrorKind::ArchiveError, *archivePath_}; }

  void CloseArchiveFile() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

  bool IsFromUnixHost() const { return ((info_.version >> 8) & 0xFF) == kUnixHost; }

  // With the walked count the library's walk ends in a failed read even after the last entry.
  // That is the end when the entry after the last one read would start at an end record.
  bool IsAtEndOfWalkedDirectory() const {
    if (entryCount_ != kWalkedEntryCount || entriesRead_ < kWalkedEntryCount) {
      return false;
    }
    unsigned char signature[4];
    if (!ReadAt(fd_, signature, sizeof(signature), nextHeaderPosition_)) {
      return false;
    }
    const uint32_t value = Get32(signature);
    return value == kZip64EndSignature || value == kEndSignature;
  }

  Error UnsafeEntry() const { return Error{ErrorKind::UnsafeEntryName, *namedPath_}; }

  std::optional<Error> ReadCurrentEntry() {
    if (unzGetCurrentFileInfo64(handle_, &info_, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return ArchiveError();
    }
    // The name and extra field lengths are 16-bit fields, so these allocations are bounded.
    std::string name(static_cast<size_t>(info_.size_filename), '\0');
    std::vector<unsigned char> extra(static_cast<size_t>(info_.size_file_extra));
    if (unzGetCurrentFileInfo64(handle_, &info_, name.data(), static_cast<uLong>(name.size()), extra.data(),
                                static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK) {
      return ArchiveError();
    }
    headerPosition_ = unzGetOffset64(handle_);
    nextHeaderPosition_ =
        headerPosition_ + kCentralHeaderSize + info_.size_filename + info_.size_file_extra + info_.size_file_comment;
    // Only the sizes are needed before the data is read: the offset and disk come from the
    // header itself then (the library reports neither).
    fields_.uncompressedSize = info_.uncompressed_size;
    fields_.compressedSize = info_.compressed_size;
    if (!ResolveZip64Fields(extra.data(), extra.size(), fields_)) {
      return ArchiveError();
    }
    if (fields_.uncompressedSize > kMaxEntrySize || fields_.compressedSize > kMaxEntrySize) {
      return ArchiveError();
    }
    rawName_ = name;
    const bool trailingSlash = EndsWith(name, "/");
    std::optional<Path> named = FileSystem::MakePathQ(name);
    if (!named) {
      return Error{ErrorKind::BadEntryName, *archivePath_};
    }
    namedPath_ = named;

    const uint32_t mode = static_cast<uint32_t>(info_.external_fa >> 16);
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
    } else if ((info_.external_fa & 0x10) != 0) {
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
    entryPath_ = path;
    entryKind_ = kind;
    // On a Unix host "\\" is an ordinary byte of a name; elsewhere it may separate names.
    if (IsUnsafeEntryPath(path, !IsFromUnixHost())) {
      return UnsafeEntry();
    }
    return std::nullopt;
  }

  // Checks the current entry's central and local headers and prepares to read its data.
  bool OpenEntryData() {
    // The central header again, for what the library does not report: its name must match
    // (so that the position is the library's), and the Zip64 fields must agree.
    std::vector<unsigned char> central(kCentralHeaderSize + info_.size_filename + info_.size_file_extra);
    if (!ReadAt(fd_, central.data(), central.size(), headerPosition_) ||
        Get32(central.data()) != kCentralHeaderSignature || Get16(central.data() + 28) != info_.size_filename ||
        Get16(central.data() + 30) != info_.size_file_extra ||
        std::memcmp(central.data() + kCentralHeaderSize, rawName_.data(), rawName_.size()) != 0) {
      return false;
    }
    EntryFields fields;
    fields.compressedSize = Get32(central.data() + 20);
    fields.uncompressedSize = Get32(central.data() + 24);
    fields.disk = Get16(central.data() + 34);
    fields.localHeaderOffset = Get32(central.data() + 42);
    if (!ResolveZip64Fields(central.data() + kCentralHeaderSize + rawName_.size(), info_.size_file_extra, fields) ||
        fields.uncompressedSize != fields_.uncompressedSize || fields.compressedSize != fields_.compressedSize ||
        fields.localHeaderOffset > kMaxEntrySize) {
      return false;
    }
    const uint16_t method = Get16(central.data() + 10);
    const uint16_t flags = Get16(central.data() + 8);
    // Encrypted data cannot be read without its password.
    if ((method != 0 && method != Z_DEFLATED) || (flags & 1) != 0 ||
        (method == 0 && fields.compressedSize != fields.uncompressedSize)) {
      return false;
    }

    unsigned char local[kLocalHeaderSize];
    if (!ReadAt(fd_, local, sizeof(local), fields.localHeaderOffset) || Get32(local) != kLocalHeaderSignature ||
        Get16(local + 8) != method || Get16(local + 26) != info_.size_filename) {
      return false;
    }
    const uint16_t localFlags = Get16(local + 6);
    if ((localFlags & 1) != 0) {
      return false;
    }
    // Without a data descriptor (flag bit 3) the local header repeats the CRC and the sizes; a
    // Zip64 local header marks them instead.
    if ((localFlags & 8) == 0) {
      const uint32_t compressed = Get32(local + 18);
      const uint32_t uncompressed = Get32(local + 22);
      if (Get32(local + 14) != info_.crc || (compressed != kMarker32 && compressed != fields.compressedSize) ||
          (uncompressed != kMarker32 && uncompressed != fields.uncompressedSize)) {
        return false;
      }
    }
    const uint64_t dataStart = fields.localHeaderOffset + kLocalHeaderSize + Get16(local + 26) + Get16(local + 28);
    if (dataStart > archiveSize_ || fields.compressedSize > archiveSize_ - dataStart) {
      return false;
    }

    data_ = EntryData{};
    data_.deflated = method == Z_DEFLATED;
    data_.inputPosition = dataStart;
    data_.inputLeft = fields.compressedSize;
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
    }
    data_.open = true;
    return true;
  }

  // Up to capacity bytes of the current entry's data; 0 at its end once its size and CRC
  // matched the central header; -1 for damaged data.
  int64_t ReadEntryData(unsigned char* buffer, int64_t capacity) {
    CHECK(data_.open);
    int64_t produced = 0;
    if (!data_.deflated) {
      produced = static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(capacity), data_.inputLeft));
      if (produced > 0 && !ReadAt(fd_, buffer, static_cast<size_t>(produced), data_.inputPosition)) {
        return -1;
      }
      data_.inputPosition += static_cast<uint64_t>(produced);
      data_.inputLeft -= static_cast<uint64_t>(produced);
    } else {
      while (produced < capacity && !data_.ended) {
        if (stream_.avail_in == 0 && data_.inputLeft > 0) {
          const size_t chunk = static_cast<size_t>(std::min<uint64_t>(sizeof(input_), data_.inputLeft));
          if (!ReadAt(fd_, input_, chunk, data_.inputPosition)) {
            return -1;
          }
          data_.inputPosition += chunk;
          data_.inputLeft -= chunk;
          stream_.next_in = input_;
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
    if (data_.outputCount > fields_.uncompressedSize) {
      return -1;
    }
    if (produced > 0) {
      data_.crc = crc32(data_.crc, buffer, static_cast<uInt>(produced));
      return produced;
    }
    if (data_.outputCount != fields_.uncompressedSize || data_.crc != info_.crc) {
      return -1;
    }
    return 0;
  }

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

  // A component between the destination folder and the output that is a symbolic link (an
  // earlier entry of the archive may have made it) would lead outside the destination.
  std::optional<Error> PrepareOutput(Path const& outputPath) {
    if (const std::optional<Path> destination = GetOutputDestination(outputPath)) {
      if (!FileSystem::HasNoLinkBetween(*destination, outputPath)) {
        return UnsafeEntry();
      }
      if (!FileSystem::CreateParentFolders(*destination, outputPath)) {
        return Error{ErrorKind::CouldNotCreateDirectory, *FileSystem::GetParentPathQ(outputPath)};
      }
    }
    if (FileSystem::LstatQ(outputPath)) {
      return Error{ErrorKind::ItemExists, outputPath};
    }
    return std::nullopt;
  }

  std::optional<Path> ReadLinkTarget() {
    if (fields_.uncompressedSize > static_cast<uint64_t>(kMaxLinkTargetSize) || !OpenEntryData()) {
      return std::nullopt;
    }
    std::string target;
    for (;;) {
      const int64_t n = ReadEntryData(buffer_, kZipCopyBufferSize);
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

  // Reading the current entry's data.
  struct EntryData {
    bool open = false;
    bool deflated = false;
    bool ended = false;  // the deflate stream ended
    uint64_t inputPosition = 0;
    uint64_t inputLeft = 0;
    uint64_t outputCount = 0;
    uLong crc = 0;
  };

  unzFile handle_ = nullptr;
  int fd_ = -1;  // the archive, for entry data
  uint64_t archiveSize_ = 0;
  uint64_t entryCount_ = 0;   // as the library read it from the end records
  uint64_t entriesRead_ = 0;  // since the last rewind
  std::optional<Path> archivePath_;
  bool started_ = false;
  bool valid_ = false;
  unz_file_info64 info_{};
  EntryFields fields_;          // the current entry's sizes, Zip64 fields resolved
  std::string rawName_;         // the current entry's name as stored
  uint64_t headerPosition_ = 0;  // of the current entry's central header
  uint64_t nextHeaderPosition_ = 0;
  EntryData data_;
  z_stream stream_{};
  bool inflating_ = false;  // stream_ is initialised
  std::optional<Path> entryPath_;
  std::optional<Path> namedPath_;  // the raw name, a directory's trailing "/" included
  FileKind entryKind_ = FileKind::RegularFile;
  TopLevelNames topLevelNames_;
  std::optional<Path> destinationPrefix_;  // the last one given to MakeOutputPath
  unsigned char buffer_[kZipCopyBufferSize];
  unsigned char input_[kZipCopyBufferSize];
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
