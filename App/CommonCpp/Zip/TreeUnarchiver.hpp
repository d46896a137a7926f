// Extracts a whole Zip archive into a destination folder: every entry is read and validated
// before anything is written, each top-level item gets a free name at the destination, files,
// folders and symbolic links are written with their permissions and dates (folders after
// their contents), and the AppleDouble entries under "__MACOSX" are applied as extended
// attributes to the items they belong to.
//
// The archive is untrusted: the reader refuses unsafe names, and nothing is written, and no
// attribute is set, outside the destination or through a symbolic link.
#pragma once

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "CommonCpp/String.hpp"
#include "CommonCpp/Zip/BasicUnarchiver.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace Main::Zip::TreeUnarchiver {

// What happens to the entries under "__MACOSX".
struct AppleMacExtendedAttributesPolicy {
  // An AppleDouble file (or "__MACOSX" folder entry) whose item was extracted:
  // 0 ignore it, 1 apply its attributes to the item, 2 write it out as a plain item.
  uint32_t matchedEntries = 0;
  // Any other "__MACOSX" entry: 0 ignore it, 1 write it out as a plain item, 2 fail (kind 4).
  uint32_t unmatchedEntries = 0;
};

enum class ErrorKind : uint32_t {
  CouldNotCreateDirectory = 0,
  CouldNotCreateSymbolicLink = 1,
  BadEntryName = 2,
  CouldNotDeleteFile = 3,
  UnexpectedExtendedAttributesEntry = 4,
  UnsupportedExtendedAttributesTarget = 5,
  CouldNotApplyExtendedAttributes = 6,
  ItemExists = 7,
  ArchiveError = 8,
  BadSymbolicLinkTarget = 9,
  EntryKindMismatch = 10,
  UnsupportedEntryKind = 11,
  UnsafeEntryName = 12,
  CouldNotWriteFile = 13,
};

struct Error {
  ErrorKind kind;
  FileSystem::Path path;
  // For a failure to make or write an output: the system's error number, 0
  // when it gave none.
  int systemError = 0;
};

using TopLevelNames = std::unordered_map<Main::String, Main::String>;

struct Result {
  std::optional<Error> error;
  bool cancelled = false;
  // In-archive top-level name -> the name it got at the destination, for each item this call
  // wrote directly in the destination ("__MACOSX" only when its entries were written out as
  // plain items); empty after an error.
  TopLevelNames topLevelNames;
};

// Bytes counted so far while the archive is measured.
using MeasureCallback = std::function<void(int64_t counted, bool& cancel)>;
// Bytes written so far of the total.
using ProgressCallback = std::function<void(int64_t done, int64_t total, bool& cancel)>;

// Both callbacks may be empty; setting cancel in either stops the work at the next check.
// After an error or a cancel, the items finished stay and the file being written is removed.
// Runs on the calling thread and calls the callbacks on it.
Result Unarchive(FileSystem::Path const& archivePath, FileSystem::Path const& destination,
                 GenericArchiving::ExistingFileNamePolicy existingFileNamePolicy,
                 AppleMacExtendedAttributesPolicy const& appleMacPolicy, MeasureCallback const& measure,
                 ProgressCallback const& progress);

// The reader's error as an error of the whole extraction (same path).
Error MakeTreeError(BasicUnarchiver::Error const& error);

// "__MACOSX" itself or anything below it.
bool IsAppleDoubleAreaPath(FileSystem::Path const& entryPath);

}  // namespace Main::Zip::TreeUnarchiver
