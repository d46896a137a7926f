#include "CommonCpp/Zip/TreeUnarchiver.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/SafeOutput.hpp"
#include "CommonCpp/StringOps.hpp"
#include "CommonCpp/Time.hpp"

#include <array>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>

namespace Main::Zip::TreeUnarchiver {

namespace {

using FileSystem::FileKind;
using FileSystem::Path;
using GenericArchiving::ExistingFileNamePolicy;
using ReaderError = BasicUnarchiver::Error;

Path const& GetAreaPath() {
  static const Path path = FileSystem::MakePath(std::string("__MACOSX"));
  return path;
}

// "__MACOSX/"
std::string const& GetAreaPrefix() {
  static const std::string prefix = GetAreaPath().GetStdString() + "/";
  return prefix;
}

// The name prefix of an AppleDouble file.
Path const& GetAppleDoubleNamePrefix() {
  static const Path prefix = FileSystem::MakePath(std::string("._"));
  return prefix;
}

// Claimed sizes come from an untrusted central directory; their sum must not overflow.
int64_t AddSaturating(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) {
    return std::numeric_limits<int64_t>::max();
  }
  return a + b;
}

struct StepResult {
  std::optional<Error> error;
  bool cancelled = false;
  // The entry's file was cancelled while it was written, and taken back.
  bool takenBack = false;
};

// One call of Unarchive: the reader, the destination and the running progress shared by the
// passes over the archive.
class Extraction {
 public:
  Extraction(ExistingFileNamePolicy policy, AppleMacExtendedAttributesPolicy const& appleMacPolicy,
             Path destinationPrefix, BasicUnarchiver& reader, ProgressCallback const& progress)
      : policy_(policy),
        appleMacPolicy_(appleMacPolicy),
        destinationPrefix_(std::move(destinationPrefix)),
        reader_(reader),
        progress_(progress) {
    chooser_ = [this](Path const& topLevelName) {
      return GenericArchiving::MakeNonExistingPathQ(policy_, destinationPrefix_.GetString(), topLevelName);
    };
  }

  int64_t GetCountedEntrySize() const {
    if (reader_.GetEntryKind() != FileKind::RegularFile || IsAppleDoubleAreaPath(reader_.GetEntryPath())) {
      return 0;
    }
    return reader_.GetEntrySize();
  }

  // Validates and counts every entry; nothing is written.
  StepResult Count(MeasureCallback const& measure) {
    bool cancel = false;
    if (measure) {
      measure(0, cancel);
      if (cancel) {
        return {std::nullopt, true};
      }
    }
    for (;;) {
      const BasicUnarchiver::NextEntryResult next = reader_.NextEntry();
      if (next.error) {
        return {MakeTreeError(*next.error), false};
      }
      if (!next.hasEntry) {
        break;
      }
      total_ = AddSaturating(total_, GetCountedEntrySize());
      if (measure) {
        measure(total_, cancel);
        if (cancel) {
          return {std::nullopt, true};
        }
      }
    }
    if (measure) {
      measure(total_, cancel);
      if (cancel) {
        return {std::nullopt, true};
      }
    }
    return {};
  }

  // Reports the running progress; true when the caller asked to stop.
  bool ReportProgress() {
    bool cancel = false;
    if (progress_) {
      progress_(done_, total_, cancel);
    }
    return cancel;
  }

  // The files are inflated ahead on worker threads; every output is still made here, in the
  // archive's order (small files are finished on writer threads), and the workers and writers
  // are done before any folder gets its date.
  StepResult UnarchiveNormalExtractionInputs() {
    const BasicUnarchiver::ReadAheadFilter wanted = [](Path const& entryPath) {
      return !IsAppleDoubleAreaPath(entryPath);
    };
    return EnumerateInputs(
        [this](Path const& entryPath, Path const& outputPath) -> StepResult {
          if (IsAppleDoubleAreaPath(entryPath)) {
            return {};
          }
          return UnarchiveOwnEntry(outputPath, true);
        },
        &wanted);
  }

  StepResult ApplyNormalExtractionInputAttributes() {
    return EnumerateInputs([this](Path const& entryPath, Path const& outputPath) -> StepResult {
      if (reader_.GetEntryKind() == FileKind::Directory && !IsAppleDoubleAreaPath(entryPath)) {
        if (auto error = reader_.ApplyEntryAttributes(outputPath)) {
          return {MakeTreeError(*error), false};
        }
      }
      return {std::nullopt, ReportProgress()};
    });
  }

  StepResult UnarchiveExtendedAttributesInputs(Path const& scratch) {
    return EnumerateInputs([this, &scratch](Path const& entryPath, Path const& outputPath) -> StepResult {
      if (!IsAppleDoubleAreaPath(entryPath)) {
        return {};
      }
      switch (reader_.GetEntryKind()) {
        case FileKind::Directory:
          return UnarchiveExtendedAttributesDirectory(entryPath, outputPath);
        case FileKind::RegularFile:
          return UnarchiveExtendedAttributesRegularFile(entryPath, outputPath, scratch);
        default:
          return UnarchiveUnmatchedExtendedAttributesEntry(entryPath, outputPath);
      }
    });
  }

  int64_t GetDone() const { return done_; }

  // The reader's names restricted to the items written at the destination: a name the reader
  // recorded only to look for an item (the "__MACOSX" area applied as attributes or ignored,
  // AppleDouble data for an item the archive does not hold) names nothing that was created.
  TopLevelNames GetCreatedTopLevelNames() const {
    TopLevelNames names;
    names.max_load_factor(1.0f);
    for (auto const& [name, chosen] : reader_.GetTopLevelNames()) {
      if (createdTopLevelNames_.count(name) != 0) {
        names.emplace(name, chosen);
      }
    }
    return names;
  }

 private:
  using Step = std::function<StepResult(Path const& entryPath, Path const& outputPath)>;

  // One walk over the whole central directory, calling the step with each entry's output path.
  StepResult EnumerateInputs(Step const& step, BasicUnarchiver::ReadAheadFilter const* readAhead = nullptr) {
    reader_.RewindEntries();
    if (readAhead != nullptr) {
      reader_.StartReadAhead(*readAhead);
    }
    StepResult result = EnumerateEntries(step);
    reader_.StopReadAhead();
    return result;
  }

  StepResult EnumerateEntries(Step const& step) {
    for (;;) {
      const BasicUnarchiver::NextEntryResult next = reader_.NextEntry();
      if (next.error) {
        return {MakeTreeError(*next.error), false};
      }
      if (!next.hasEntry) {
        return {};
      }
      const BasicUnarchiver::OutputPathResult output =
          reader_.MakeOutputPathForCurrentEntry(destinationPrefix_, chooser_);
      if (output.taken) {
        return {Error{ErrorKind::ItemExists, *output.takenPath}, false};
      }
      StepResult result = step(reader_.GetEntryPath(), *output.outputPath);
      if (result.error) {
        return {std::move(result.error), false};
      }
      if (result.cancelled) {
        return {std::nullopt, true};
      }
    }
  }

  // Writes the current entry at its own place under the destination and notes its top-level
  // item as created (also after a cancel: what was finished so far stays, and so do the folders
  // made for the file that was taken back).
  StepResult UnarchiveOwnEntry(Path const& outputPath, bool applyAttributes) {
    StepResult result = UnarchiveFile(outputPath, applyAttributes);
    const std::string& entry = reader_.GetEntryPath().GetStdString();
    const std::optional<int64_t> slash = FindQ(entry, "/");
    if (!result.error && !(result.takenBack && !slash)) {
      const std::string top = slash ? entry.substr(0, static_cast<size_t>(*slash)) : entry;
      createdTopLevelNames_.insert(FileSystem::MakePath(top).GetString());
    }
    return result;
  }

  // Writes the current entry to outputPath, with its permissions and date unless it is a
  // folder (those come after everything inside it) or applyAttributes is false.
  StepResult UnarchiveFile(Path const& outputPath, bool applyAttributes) {
    const FileKind kind = reader_.GetEntryKind();
    std::optional<ReaderError> error;
    bool cancel = false;
    switch (kind) {
      case FileKind::RegularFile: {
        BasicUnarchiver::ProgressCallback adapter;
        if (progress_) {
          adapter = [this](int64_t bytes, bool& stop) { progress_(AddSaturating(done_, bytes), total_, stop); };
        }
        // A file gets its attributes while it is still open.
        BasicUnarchiver::ExtractFileResult extracted =
            reader_.ExtractFile(outputPath, progress_ ? &adapter : nullptr, applyAttributes);
        error = std::move(extracted.error);
        cancel = extracted.cancelled;
        break;
      }
      case FileKind::Directory:
        error = reader_.ExtractDirectory(outputPath, false);
        break;
      case FileKind::SymbolicLink:
        error = reader_.ExtractSymbolicLink(outputPath);
        break;
      default:
        CHECK(false);  // the reader gives no other kind
    }
    if (!error && !cancel && applyAttributes && kind == FileKind::SymbolicLink) {
      error = reader_.ApplyEntryAttributes(outputPath);
    }
    if (error) {
      return {MakeTreeError(*error), false};
    }
    if (cancel) {
      return {std::nullopt, true, true};  // only a file's writing is cancelled
    }
    done_ = AddSaturating(done_, GetCountedEntrySize());
    return {std::nullopt, ReportProgress()};
  }

  StepResult UnarchiveExtendedAttributesDirectory(Path const& entryPath, Path const& outputPath) {
    const std::string& entry = entryPath.GetStdString();
    if (entryPath == GetAreaPath()) {
      return {};
    }
    const Path itemPath = FileSystem::MakePath(entry.substr(GetAreaPrefix().size()));
    const BasicUnarchiver::OutputPathResult item = reader_.MakeOutputPath(destinationPrefix_, itemPath, chooser_);
    if (item.taken) {
      return {Error{ErrorKind::ItemExists, *item.takenPath}, false};
    }
    const std::optional<FileKind> kind = FileSystem::GetFileKindQ(*item.outputPath);
    if (kind == FileKind::Directory) {
      if (appleMacPolicy_.matchedEntries == 2) {
        return UnarchiveOwnEntry(outputPath, false);
      }
      return {};
    }
    return UnarchiveUnmatchedExtendedAttributesEntry(entryPath, outputPath);
  }

  StepResult UnarchiveExtendedAttributesRegularFile(Path const& entryPath, Path const& outputPath,
                                                    Path const& scratch) {
    const std::string& entry = entryPath.GetStdString();
    const std::string& areaPrefix = GetAreaPrefix();
    const std::optional<int64_t> lastSlash = FindLastQ(entry, "/");
    if (!lastSlash) {
      return UnarchiveUnmatchedExtendedAttributesEntry(entryPath, outputPath);
    }
    const size_t nameStart = static_cast<size_t>(*lastSlash) + 1;
    const std::string& marker = GetAppleDoubleNamePrefix().GetStdString();
    if (entry.size() - nameStart <= marker.size() || entry.compare(nameStart, marker.size(), marker) != 0) {
      return UnarchiveUnmatchedExtendedAttributesEntry(entryPath, outputPath);
    }
    std::string itemText = entry.substr(nameStart + marker.size());
    if (nameStart != areaPrefix.size()) {
      const IndexRange folder(static_cast<int64_t>(areaPrefix.size()),
                              static_cast<int64_t>(nameStart - areaPrefix.size()));
      itemText = entry.substr(static_cast<size_t>(folder.start), static_cast<size_t>(folder.length)) + itemText;
    }
    // "._." and "._.." name the folder itself or its parent: such data would land on an item
    // this extraction did not make (the destination folder, or beyond it).
    const Path itemPath = FileSystem::MakePath(std::move(itemText));
    if (IsUnsafeEntryPath(itemPath, !reader_.IsEntryFromUnixHost())) {
      return {Error{ErrorKind::UnsafeEntryName, entryPath}, false};
    }
    const BasicUnarchiver::OutputPathResult item = reader_.MakeOutputPath(destinationPrefix_, itemPath, chooser_);
    if (item.taken) {
      return {Error{ErrorKind::ItemExists, *item.takenPath}, false};
    }
    // Only this extraction writes below a freshly named top-level item, so a symbolic link
    // between the destination and the item came from the archive, and following it could
    // reach outside the destination.
    const Path& target = *item.outputPath;
    if (!FileSystem::HasNoLinkBetween(destinationPrefix_, target)) {
      return {Error{ErrorKind::UnsafeEntryName, entryPath}, false};
    }
    const std::optional<FileKind> kind = FileSystem::GetFileKindQ(target);
    if (!kind) {
      return UnarchiveUnmatchedExtendedAttributesEntry(entryPath, outputPath);
    }
    if (*kind == FileKind::SymbolicLink || *kind == FileKind::Other) {
      return {Error{ErrorKind::UnsupportedExtendedAttributesTarget, target}, false};
    }
    switch (appleMacPolicy_.matchedEntries) {
      case 1: {
        if (!FileSystem::RemoveItemForcibly(scratch)) {
          return {Error{ErrorKind::CouldNotDeleteFile, scratch}, false};
        }
        StepResult written = UnarchiveFile(scratch, false);
        if (written.error || written.cancelled) {
          return written;
        }
        switch (FileSystem::ApplyOutputExtendedAttributes(target, scratch)) {
          case FileSystem::ExtendedAttributesResult::Applied:
            return {};
          case FileSystem::ExtendedAttributesResult::Unsupported:
            if (!attributesLeftOff_) {
              attributesLeftOff_ = true;
              FileSystem::LogExtendedAttributesLeftOff(destinationPrefix_);
            }
            return {};
          case FileSystem::ExtendedAttributesResult::Failed:
            break;
        }
        return {Error{ErrorKind::CouldNotApplyExtendedAttributes, target, errno}, false};
      }
      case 2:
        return UnarchiveOwnEntry(outputPath, false);
      default:
        return {};
    }
  }

  StepResult UnarchiveUnmatchedExtendedAttributesEntry(Path const& entryPath, Path const& outputPath) {
    switch (appleMacPolicy_.unmatchedEntries) {
      case 1:
        return UnarchiveOwnEntry(outputPath, true);
      case 2:
        return {Error{ErrorKind::UnexpectedExtendedAttributesEntry, entryPath}, false};
      default:
        return {};
    }
  }

  ExistingFileNamePolicy policy_;
  AppleMacExtendedAttributesPolicy const& appleMacPolicy_;
  Path destinationPrefix_;
  BasicUnarchiver& reader_;
  ProgressCallback const& progress_;
  BasicUnarchiver::TopLevelChooser chooser_;
  int64_t done_ = 0;
  int64_t total_ = 0;
  // The destination's file system took no extended attributes, and the log said so.
  bool attributesLeftOff_ = false;
  // In-archive top-level names of the items written at the destination.
  std::unordered_set<Main::String> createdTopLevelNames_;
};

// Scratch space for one AppleDouble file at a time, then applying it; the scratch file is
// removed whatever the pass ended with.
StepResult RunExtendedAttributesPass(Extraction& extraction) {
  const Path folder = FileSystem::GetTemporaryFolder();
  if (!FileSystem::Exists(folder) && !FileSystem::CreateDirectory(folder, true) &&
      !FileSystem::Exists(folder, FileKind::Directory)) {
    return {Error{ErrorKind::CouldNotCreateDirectory, folder}, false};
  }
  const Path scratch = FileSystem::AppendPathComponent(folder, FileSystem::MakePath(UuidToString(MakeRandomUuid())));
  StepResult result = extraction.UnarchiveExtendedAttributesInputs(scratch);
  if (!FileSystem::RemoveItemForcibly(scratch) && !result.error) {
    result.error = Error{ErrorKind::CouldNotDeleteFile, scratch};
  }
  return result;
}

}  // namespace

Error MakeTreeError(BasicUnarchiver::Error const& error) {
  static constexpr std::array<ErrorKind, 9> kByReaderKind = {
      ErrorKind::CouldNotCreateSymbolicLink, ErrorKind::BadEntryName,  ErrorKind::ItemExists,
      ErrorKind::ArchiveError,               ErrorKind::BadSymbolicLinkTarget, ErrorKind::EntryKindMismatch,
      ErrorKind::UnsupportedEntryKind,       ErrorKind::UnsafeEntryName,       ErrorKind::CouldNotWriteFile,
  };
  const uint32_t readerKind = static_cast<uint32_t>(error.kind);
  if (readerKind >= 1 && readerKind <= kByReaderKind.size()) {
    return Error{kByReaderKind[readerKind - 1], error.path, error.systemError};
  }
  return Error{ErrorKind::CouldNotCreateDirectory, error.path, error.systemError};
}

bool IsAppleDoubleAreaPath(Path const& entryPath) {
  const std::string& text = entryPath.GetStdString();
  return entryPath == GetAreaPath() || StartsWith(text, GetAreaPrefix());
}

Result Unarchive(Path const& archivePath, Path const& destination, ExistingFileNamePolicy existingFileNamePolicy,
                 AppleMacExtendedAttributesPolicy const& appleMacPolicy, MeasureCallback const& measure,
                 ProgressCallback const& progress) {
  Result result;
  result.topLevelNames.max_load_factor(1.0f);
  const Path destinationPrefix = FileSystem::MakePath(FileSystem::MakeDirectoryPrefix(destination));
  UniquePtr<BasicUnarchiver> reader = MakeBasicUnarchiver();
  if (auto error = reader->Open(archivePath)) {
    result.error = MakeTreeError(*error);
    return result;
  }

  Extraction extraction(existingFileNamePolicy, appleMacPolicy, destinationPrefix, *reader, progress);
  StepResult step = extraction.Count(measure);
  if (step.error || step.cancelled) {
    result.error = std::move(step.error);
    result.cancelled = step.cancelled;
    return result;  // the reader closes itself
  }

  step.cancelled = extraction.ReportProgress();
  if (!step.cancelled) {
    step = extraction.UnarchiveNormalExtractionInputs();
  }
  if (!step.error && !step.cancelled) {
    step = extraction.ApplyNormalExtractionInputAttributes();
  }
  if (!step.error && !step.cancelled &&
      (appleMacPolicy.matchedEntries == 1 || appleMacPolicy.matchedEntries == 2 ||
       appleMacPolicy.unmatchedEntries == 1 || appleMacPolicy.unmatchedEntries == 2)) {
    step = RunExtendedAttributesPass(extraction);
  }
  if (!step.error && !step.cancelled) {
    step.cancelled = extraction.ReportProgress();
  }

  std::optional<BasicUnarchiver::Error> closed = reader->Close();
  if (closed && !step.error) {
    step.error = MakeTreeError(*closed);
  }
  result.error = std::move(step.error);
  result.cancelled = step.cancelled;
  if (!result.error) {
    result.topLevelNames = extraction.GetCreatedTopLevelNames();
  }
  return result;
}

}  // namespace Main::Zip::TreeUnarchiver
