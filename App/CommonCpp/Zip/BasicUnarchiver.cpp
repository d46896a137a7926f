#include "CommonCpp/Zip/BasicUnarchiver.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/SafeOutput.hpp"
#include "CommonCpp/StringOps.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/Zip/BasicArchiver.hpp"

#include <minizip/unzip.h>

#include <array>
#include <cstring>
#include <string_view>

namespace Main::Zip {

namespace {

using FileSystem::FileKind;
using FileSystem::Path;
using Error = BasicUnarchiver::Error;
using ErrorKind = BasicUnarchiver::ErrorKind;

constexpr int64_t kMaxLinkTargetSize = 32768;
// Sizes beyond this are not real: a central directory that claims them lies.
constexpr uint64_t kMaxEntrySize = uint64_t{1} << 62;

class BasicUnarchiverImp final : public BasicUnarchiver {
 public:
  BasicUnarchiverImp() { topLevelNames_.max_load_factor(1.0f); }
  ~BasicUnarchiverImp() override {
    if (handle_ != nullptr) {
      unzClose(handle_);
      handle_ = nullptr;
    }
  }

  std::optional<Error> Open(Path const& archivePath) override {
    CHECK(handle_ == nullptr);
    archivePath_ = archivePath;
    handle_ = unzOpen64(archivePath.GetCString());
    if (handle_ == nullptr) {
      return Error{ErrorKind::ArchiveError, archivePath};
    }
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
      if (unzGoToFirstFile(handle_) != UNZ_OK) {
        return {ArchiveError(), false};
      }
    } else {
      const int rc = unzGoToNextFile(handle_);
      if (rc == UNZ_END_OF_LIST_OF_FILE) {
        return {std::nullopt, false};
      }
      if (rc != UNZ_OK) {
        return {ArchiveError(), false};
      }
    }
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
    return static_cast<int64_t>(info_.uncompressed_size);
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
    if (unzOpenCurrentFile(handle_) != UNZ_OK) {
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
          const int n = unzReadCurrentFile(handle_, buffer_, static_cast<unsigned>(kZipCopyBufferSize));
          if (n < 0) {
            error = ArchiveError();
            break;
          }
          if (n == 0) {
            // The library stops at the end of the compressed data without checking that the
            // size matched: a short entry would pass unnoticed.
            if (static_cast<uint64_t>(count) != info_.uncompressed_size) {
              error = ArchiveError();
            }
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
    if (unzCloseCurrentFile(handle_) != UNZ_OK && !error) {
      error = ArchiveError();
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
    entryPath_.reset();
    namedPath_.reset();
    entryKind_ = FileKind::RegularFile;
  }

  void CheckEntry() const {
    CHECK(handle_ != nullptr);
    CHECK(valid_);
  }

  Error ArchiveError() const { return Error{ErrorKind::ArchiveError, *archivePath_}; }
  Error UnsafeEntry() const { return Error{ErrorKind::UnsafeEntryName, *namedPath_}; }

  std::optional<Error> ReadCurrentEntry() {
    if (unzGetCurrentFileInfo64(handle_, &info_, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return ArchiveError();
    }
    // The name length is a 16-bit field, so this allocation is bounded.
    std::string name(static_cast<size_t>(info_.size_filename), '\0');
    if (unzGetCurrentFileInfo64(handle_, &info_, name.data(), static_cast<uLong>(name.size()),
                                nullptr, 0, nullptr, 0) != UNZ_OK) {
      return ArchiveError();
    }
    if (info_.uncompressed_size > kMaxEntrySize || info_.compressed_size > kMaxEntrySize) {
      return ArchiveError();
    }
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
    if (IsUnsafeEntryPath(path)) {
      return UnsafeEntry();
    }
    return std::nullopt;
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
    if (unzOpenCurrentFile(handle_) != UNZ_OK) {
      return std::nullopt;
    }
    std::string target;
    bool good = true;
    for (;;) {
      const int n = unzReadCurrentFile(handle_, buffer_, static_cast<unsigned>(kZipCopyBufferSize));
      if (n < 0) {
        good = false;
        break;
      }
      if (n == 0) {
        break;
      }
      if (static_cast<int64_t>(target.size()) + n > kMaxLinkTargetSize) {
        good = false;
        break;
      }
      target.append(reinterpret_cast<char const*>(buffer_), static_cast<size_t>(n));
    }
    if (good && target.size() != info_.uncompressed_size) {
      good = false;
    }
    if (unzCloseCurrentFile(handle_) != UNZ_OK) {
      good = false;
    }
    if (!good) {
      return std::nullopt;
    }
    return FileSystem::MakePathQ(std::move(target));
  }

  unzFile handle_ = nullptr;
  std::optional<Path> archivePath_;
  bool started_ = false;
  bool valid_ = false;
  unz_file_info64 info_{};
  std::optional<Path> entryPath_;
  std::optional<Path> namedPath_;  // the raw name, a directory's trailing "/" included
  FileKind entryKind_ = FileKind::RegularFile;
  TopLevelNames topLevelNames_;
  std::optional<Path> destinationPrefix_;  // the last one given to MakeOutputPath
  unsigned char buffer_[kZipCopyBufferSize];
};

}  // namespace

bool IsUnsafeEntryPath(Path const& path) {
  static const std::array<std::string_view, 2> kEqual = {".", ".."};
  static const std::array<std::string_view, 6> kStarts = {"/", "\\", "./", ".\\", "../", "..\\"};
  static const std::array<std::string_view, 12> kContains = {
      "//",  "/\\",  "\\/",  "\\\\",  "/./",  "/.\\",
      "\\./", "\\.\\", "/../", "/..\\", "\\../", "\\..\\"};
  static const std::array<std::string_view, 6> kEnds = {"/", "\\", "/.", "\\.", "/..", "\\.."};
  const std::string_view text = path.GetStdString();
  for (auto s : kEqual) {
    if (text == s) {
      return true;
    }
  }
  for (auto s : kStarts) {
    if (text.starts_with(s)) {
      return true;
    }
  }
  for (auto s : kContains) {
    if (text.find(s) != std::string_view::npos) {
      return true;
    }
  }
  for (auto s : kEnds) {
    if (text.ends_with(s)) {
      return true;
    }
  }
  return false;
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
