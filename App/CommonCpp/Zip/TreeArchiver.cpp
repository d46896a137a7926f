#include "CommonCpp/Zip/TreeArchiver.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/AppleDouble.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileDescriptor.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/GenericArchiving/InputEnumerator.hpp"
#include "CommonCpp/GenericArchiving/ParallelInput.hpp"
#include "CommonCpp/String.hpp"
#include "CommonCpp/StringOps.hpp"
#include "CommonCpp/Time.hpp"
#include "CommonCpp/Zflate/Workers.hpp"
#include "CommonCpp/Zip/BasicArchiver.hpp"
#include "Platform/ExtendedAttributes.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <fcntl.h>
#include <string>
#include <unordered_set>
#include <vector>

namespace Main::Zip {

using FileSystem::FileKind;
using FileSystem::Path;

bool ShouldCompressPath(Path const& path) {
  // Formats that are compressed already: deflating them again costs time and gains nothing.
  static std::unordered_set<Path> const* const stored = [] {
    auto* set = new std::unordered_set<Path>();
    for (char const* extension :
         {"7z",  "aac", "avi",  "bz",   "bz2",  "bzip2", "cab",  "dmg", "docx", "flac", "flv",
          "gif", "gz",  "gzip", "iso",  "jar",  "jpe",   "jpeg", "jpg", "lha",  "lzh",  "lzx",
          "m4a", "m4v", "mov",  "mp3",  "mp4",  "mpeg",  "mpg",  "msi", "pkg",  "png",  "pptx",
          "rar", "sit", "sitx", "star", "tar-gz", "tgz", "xlsx", "xz",  "z",    "zip",  "zipx"}) {
      set->insert(FileSystem::MakePath(std::string(extension)));
    }
    return set;
  }();
  std::optional<Path> const extension = FileSystem::GetPathExtensionQ(path);
  // Every listed extension is ASCII; one that is not UTF-8 (a Linux name may hold any bytes)
  // matches none of them and cannot be case-mapped.
  if (!extension || !IsValidUtf8(extension->GetStdString())) {
    return true;
  }
  return stored->find(FileSystem::MakePath(MakeLowercase(extension->GetString()))) == stored->end();
}

std::optional<bool> WantsContents(GenericArchiving::InputEnumerator::Issue const& issue) {
  switch (GenericArchiving::GetFileKind(issue)) {
    case FileKind::RegularFile:
      return ShouldCompressPath(GenericArchiving::GetSourcePath(issue));
    case FileKind::AliasFile:
      return true;
    default:
      return std::nullopt;
  }
}

namespace TreeArchiver {

namespace {

using GenericArchiving::InputEnumerator;

constexpr char const* kAppleDoubleArea = "__MACOSX";

// "__MACOSX/._name" for a top-level item, "__MACOSX/dir/._name" for one inside dir.
Path MakeAppleDoubleEntryName(Path const& archivePath) {
  CHECK(!FileSystem::EndsWithSeparator(archivePath));
  std::string name = std::string(kAppleDoubleArea) + "/";
  if (FileSystem::ContainsSeparator(archivePath)) {
    std::optional<Path> const parent = FileSystem::GetParentPathQ(archivePath);
    std::optional<Path> const last = FileSystem::GetPathNameQ(archivePath);
    CHECK(parent.has_value() && last.has_value());
    name += parent->GetStdString();
    name += "/._";
    name += last->GetStdString();
  } else {
    name += "._";
    name += archivePath.GetStdString();
  }
  return FileSystem::MakePath(std::move(name));
}

// One Archive call: the writer and what the per-item steps collect.
class Run {
 public:
  Run(Path archivePath, ExtendedAttributesPolicy policy, ProgressCallback const& progress)
      : archivePath_(std::move(archivePath)),
        storeAppleDouble_(policy == ExtendedAttributesPolicy::StoreAsAppleDouble),
        progress_(progress),
        writer_(MakeBasicArchiver()) {}

  Result Archive(Path const& source, FileKind sourceKind, Path const& baseName) {
    // Restoring takes every entry under a top-level "__MACOSX" for extended-attribute data, so
    // an item of that name would be dropped from its own backup.
    if (baseName.GetStdString() == kAppleDoubleArea) {
      return {Error{ErrorKind::UnsupportedInput, source}, false};
    }
    if (writer_->Open(archivePath_)) {
      return {Error{ErrorKind::WriteFailed, archivePath_, writer_->GetOutputErrorNumber()}, false};
    }

    std::optional<Error> error;
    bool canceled = false;
    bool preparedPackPath = true;
    if (storeAppleDouble_) {
      Path const temporaryFolder = FileSystem::GetTemporaryFolder();
      // Another thread may create the folder at the same moment: only its absence afterwards fails.
      if (!FileSystem::Exists(temporaryFolder) && !FileSystem::CreateDirectory(temporaryFolder, true) &&
          !FileSystem::Exists(temporaryFolder, FileKind::Directory)) {
        error = Error{ErrorKind::CreateFolderFailed, temporaryFolder};
        preparedPackPath = false;
      } else {
        packPath_ = FileSystem::AppendPathComponent(
            temporaryFolder, FileSystem::MakePath(UuidToString(MakeRandomUuid())));
      }
    }

    if (preparedPackPath) {
      GenericArchiving::ParallelInputOptions options;
      options.workers = Zflate::GetWorkerCount();
      options.wantsContents = WantsContents;
      options.plan = PlanPreparedFile;
      GenericArchiving::ParallelInput input;
      input.Begin(source, sourceKind, baseName, InputEnumerator::DirectoryOrder::DirectoryAfterContents,
                  FileSystem::GetPathSeparator(), std::move(options));
      std::optional<InputEnumerator::Issue> walkError;
      bool stopped = false;
      for (;;) {
        GenericArchiving::PreparedItem item = input.Next();
        if (GenericArchiving::IsError(item.issue)) {
          walkError = std::move(item.issue);
          break;
        }
        if (!GenericArchiving::IsItem(item.issue)) {
          break;
        }
        AddItem(item, stopped);
        if (stopped) {
          break;
        }
      }
      input.End();

      bool const packRemovalFailed = packPath_ && !FileSystem::RemoveItemForcibly(*packPath_);
      if (walkError) {
        bool const unsupported = GenericArchiving::GetErrorCode(*walkError) ==
                                 InputEnumerator::ErrorCode::UnsupportedSourceKind;
        error = Error{unsupported ? ErrorKind::UnsupportedInput : ErrorKind::ReadFailed,
                      GenericArchiving::GetErrorPath(*walkError)};
      } else if (itemError_) {
        error = itemError_;
      } else if (packRemovalFailed) {
        error = Error{ErrorKind::RemoveItemFailed, *packPath_};
      } else {
        canceled = stopped;
      }
    }

    // An archive whose central directory could not be written is damaged: it goes as well.
    bool discard = canceled || error.has_value();
    if (writer_->Close()) {
      discard = true;
      if (!error) {
        error = Error{ErrorKind::WriteFailed, archivePath_, writer_->GetOutputErrorNumber()};
      }
    }
    if (discard && !FileSystem::RemoveItem(archivePath_) && !error) {
      error = Error{ErrorKind::RemoveItemFailed, archivePath_};
    }
    return {error, canceled};
  }

 private:
  void RecordAddError(BasicArchiver::Error error, Path const& input) {
    if (error == BasicArchiver::Error::InputFailed) {
      itemError_ = Error{ErrorKind::ReadFailed, input};
    } else {
      itemError_ = Error{ErrorKind::WriteFailed, archivePath_, writer_->GetOutputErrorNumber()};
    }
  }

  void AddItem(GenericArchiving::PreparedItem const& prepared, bool& stop) {
    InputEnumerator::Issue const& issue = prepared.issue;
    Path const& item = GenericArchiving::GetSourcePath(issue);
    Path const& name = GenericArchiving::GetArchivePath(issue);
    int64_t bytesWritten = 0;
    std::optional<BasicArchiver::Error> addError;
    std::optional<FileSystem::FileDescriptor> opened;

    switch (GenericArchiving::GetFileKind(issue)) {
      case FileKind::RegularFile: {
        BasicArchiver::ProgressCallback chunk;
        if (progress_) {
          chunk = [this](int64_t fileBytes, bool& cancel) { progress_(bytesDone_ + fileBytes, cancel); };
        }
        CHECK(prepared.contents != nullptr);
        BasicArchiver::AddFileResult const added = writer_->AddPreparedFile(item, name, *prepared.contents, chunk);
        if (added.canceled && !added.error) {
          stop = true;
          return;
        }
        addError = added.error;
        bytesWritten = added.bytesWritten;
        break;
      }
      // A folder or a link is opened once: its entry and its attributes are those of the
      // item checked through that descriptor, never of one put in its place meanwhile.
      case FileKind::Directory:
        opened.emplace(::open(item.GetCString(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        addError = writer_->AddOpenDirectory(opened->Get(), name, GenericArchiving::GetListedFolderStatusQ(issue));
        break;
      case FileKind::SymbolicLink:
        opened.emplace(::open(item.GetCString(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        addError = writer_->AddOpenSymbolicLink(opened->Get(), name);
        break;
      case FileKind::AliasFile: {
        CHECK(prepared.contents != nullptr);
        BasicArchiver::AddFileResult const added = writer_->AddPreparedFile(item, name, *prepared.contents, {});
        addError = added.error;
        bytesWritten = added.bytesWritten;
        break;
      }
      case FileKind::Other:
        // FIFOs, sockets and devices have no contents a backup could restore: left out.
        return;
    }
    if (addError) {
      RecordAddError(*addError, item);
      return;
    }

    if (packPath_ && !AddAppleDoubleEntry(item, opened ? opened->Get() : -1, name)) {
      return;
    }

    bytesDone_ += bytesWritten;
    if (progress_) {
      progress_(bytesDone_, stop);
    }
  }

  // The attributes of the item open at opened, or of the item at its path when opened is
  // negative. False when a failure was recorded.
  bool AddAppleDoubleEntry(Path const& item, int opened, Path const& name) {
    if (!FileSystem::RemoveItemForcibly(*packPath_)) {
      itemError_ = Error{ErrorKind::RemoveItemFailed, *packPath_};
      return false;
    }
    // Most items have no attributes: finding that out needs no image and no pack file to be
    // written and read back.
    std::optional<std::vector<Platform::ExtendedAttribute>> attributes =
        opened >= 0 ? Platform::ReadOpenItemExtendedAttributesQ(opened)
                    : Platform::ReadExtendedAttributesQ(item.GetStdString());
    if (!attributes) {
      itemError_ = Error{ErrorKind::PackExtendedAttributesFailed, item};
      return false;
    }
    if (attributes->empty()) {
      return true;
    }
    FileSystem::AppleDoublePackResult const packed = FileSystem::PackAppleDouble(std::move(*attributes), *packPath_);
    if (!packed.succeeded) {
      itemError_ = Error{ErrorKind::PackExtendedAttributesFailed, item};
      return false;
    }
    if (packed.isEmpty) {
      return true;
    }
    BasicArchiver::AddFileResult const added = writer_->AddFile(*packPath_, MakeAppleDoubleEntryName(name), true, {});
    if (added.error) {
      RecordAddError(*added.error, *packPath_);
      return false;
    }
    return true;
  }

  Path const archivePath_;
  bool const storeAppleDouble_;
  ProgressCallback const& progress_;
  UniquePtr<BasicArchiver> writer_;
  std::optional<Path> packPath_;
  std::optional<Error> itemError_;  // the most recent failure of one item
  int64_t bytesDone_ = 0;
};

}  // namespace

Result Archive(Path const& source, FileKind sourceKind, Path const& baseName, Path const& archivePath,
               ExtendedAttributesPolicy policy, ProgressCallback const& progress) {
#ifdef __GLIBC__
  // Every entry gets a fresh deflate state of about 300 KB from the library. With the default
  // trim threshold the heap gives that memory back after each entry and takes it again, zeroed,
  // for the next: that costs more than compressing a small file. Keeping a few megabytes of
  // free heap (once per process) makes trees of small files several times faster.
  static bool const tuned = mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024) == 1;
  (void)tuned;
#endif
  Run run(archivePath, policy, progress);
  return run.Archive(source, sourceKind, baseName);
}

}  // namespace TreeArchiver
}  // namespace Main::Zip
