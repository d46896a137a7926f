// Makes a Zip backup of one source, a file or a folder tree: every item is
// written through the Zip archive writer (folders after their contents), each
// item's extended attributes optionally follow it as an AppleDouble entry under
// "__MACOSX", progress is reported in content bytes, and the caller can cancel.
// A failed or canceled archive is deleted.
#pragma once

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/InputEnumerator.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace Main::Zip {

// Whether compressing a file is worth trying, judged by its extension
// (case-insensitive): false for formats that are compressed already.
bool ShouldCompressPath(FileSystem::Path const& path);

// Which items of a backup's walk have their contents read ahead, and whether
// they are compressed: regular files as ShouldCompressPath says, the targets
// alias files hold always; other items have no contents (empty).
std::optional<bool> WantsContents(GenericArchiving::InputEnumerator::Issue const& issue);

namespace TreeArchiver {

// Any value other than StoreAsAppleDouble behaves as Omit.
enum class ExtendedAttributesPolicy : uint32_t {
  Omit = 0,                // no extended-attribute entries
  StoreAsAppleDouble = 1,  // an AppleDouble entry for every item that has extended attributes
};

enum class ErrorKind : uint32_t {
  CreateFolderFailed = 0,            // the temporary folder could not be created
  RemoveItemFailed = 1,              // the temporary pack file, or the archive to be deleted
  PackExtendedAttributesFailed = 2,  // the item whose attributes could not be packed
  UnsupportedInput = 3,              // the source is a link or neither a file nor a folder, or its
                                     // name is "__MACOSX" (restoring reads that as attribute data)
  ReadFailed = 4,                    // a folder, an item or the pack file that could not be read
  WriteFailed = 5,                   // the archive
};

struct Error {
  ErrorKind kind;
  FileSystem::Path path;
  // For a failure to write the archive: the system's error number, 0 when the
  // system gave none.
  int systemError = 0;
};

struct Result {
  std::optional<Error> error;
  bool canceled = false;  // never together with an error, unless deleting the archive failed
};

// Content bytes of regular files archived so far; setting cancel stops the work.
using ProgressCallback = std::function<void(int64_t bytesDone, bool& cancel)>;

// Writes source (of the given kind, as the caller found it) into a new Zip file
// at archivePath (an existing file there is truncated), under the in-archive
// name baseName, which must be one plain component. progress may be empty; it
// is called on this thread after every chunk of a file and after every item.
Result Archive(FileSystem::Path const& source, FileSystem::FileKind sourceKind,
               FileSystem::Path const& baseName, FileSystem::Path const& archivePath,
               ExtendedAttributesPolicy policy, ProgressCallback const& progress);

}  // namespace TreeArchiver
}  // namespace Main::Zip
