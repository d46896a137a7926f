// Reads one Zip archive entry by entry: the system's minizip library walks the central
// directory, and entry data is read and checked here (the library takes no sizes or offsets
// from Zip64 fields). Validates each entry's name and kind, maps entry paths to output paths
// under a destination folder (with renamed top-level items), and writes the current entry out
// as a file, a directory or a symbolic link with its permissions and modification date.
//
// Every archive is untrusted: names are checked before use, nothing is written outside the
// destination, no output is created through a symbolic link, and damaged data ends in an
// error result.
#pragma once

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace Main::Zip {

class BasicUnarchiver : public virtual Interface {
 public:
  enum class ErrorKind : uint32_t {
    CouldNotCreateDirectory = 0,
    CouldNotCreateSymbolicLink = 1,
    BadEntryName = 2,
    ItemExists = 3,
    ArchiveError = 4,
    BadSymbolicLinkTarget = 5,
    EntryKindMismatch = 6,
    UnsupportedEntryKind = 7,
    UnsafeEntryName = 8,
    CouldNotWriteFile = 9,
  };

  struct Error {
    ErrorKind kind;
    FileSystem::Path path;
    // For a failure to make or write an output: the system's error number, 0
    // when it gave none.
    int systemError = 0;
  };

  struct NextEntryResult {
    std::optional<Error> error;
    bool hasEntry = false;
  };

  struct OutputPathResult {
    bool taken = false;
    std::optional<FileSystem::Path> outputPath;  // present exactly when not taken
    std::optional<FileSystem::Path> takenPath;   // present exactly when taken
  };

  // The name chosen at the destination for an in-archive top-level name: taken when no
  // usable name was found, otherwise a single component (as the output-name chooser gives).
  using TopLevelChoice = GenericArchiving::NonExistingPath;
  // May be empty: top-level names are then kept as they are.
  using TopLevelChooser = std::function<TopLevelChoice(FileSystem::Path const& topLevelName)>;

  struct ExtractFileResult {
    std::optional<Error> error;
    bool cancelled = false;
  };
  // Bytes of this entry written so far; setting cancel stops the extraction.
  using ProgressCallback = std::function<void(int64_t bytes, bool& cancel)>;

  using TopLevelNames = std::unordered_map<String, String>;

  // Which regular-file entries (by entry path) the read-ahead inflates.
  using ReadAheadFilter = std::function<bool(FileSystem::Path const& entryPath)>;

  virtual std::optional<Error> Open(FileSystem::Path const& archivePath) = 0;
  virtual std::optional<Error> Close() = 0;
  virtual FileSystem::Path const& GetArchivePath() const = 0;
  virtual TopLevelNames const& GetTopLevelNames() const = 0;
  // Also stops the read-ahead.
  virtual void RewindEntries() = 0;
  // From the next entry on, the wanted regular-file entries are inflated ahead on
  // Zflate::GetWorkerCount() threads while ExtractFile writes the earlier ones; ExtractFile
  // then writes exactly what it would have read itself. Stopped by StopReadAhead, RewindEntries
  // and Close, which wait for the threads.
  virtual void StartReadAhead(ReadAheadFilter wanted) = 0;
  virtual void StopReadAhead() = 0;
  virtual NextEntryResult NextEntry() = 0;
  virtual FileSystem::Path const& GetEntryPath() const = 0;
  virtual FileSystem::FileKind GetEntryKind() const = 0;
  virtual int64_t GetEntrySize() const = 0;
  // Whether the entry was made on a Unix host, where "\" is an ordinary byte of a name.
  virtual bool IsEntryFromUnixHost() const = 0;
  virtual OutputPathResult MakeOutputPath(FileSystem::Path const& destinationPrefix,
                                          FileSystem::Path const& entryPath,
                                          TopLevelChooser const& chooser) = 0;
  virtual OutputPathResult MakeOutputPathForCurrentEntry(FileSystem::Path const& destinationPrefix,
                                                         TopLevelChooser const& chooser) = 0;
  // With applyAttributes, the file gets the entry's permissions and date before it is closed,
  // as ApplyEntryAttributes would give them afterwards. A file that could not be written whole
  // (an error, or a cancel) is removed again: the file created, never one already there.
  virtual ExtractFileResult ExtractFile(FileSystem::Path const& outputPath, ProgressCallback const* progress,
                                        bool applyAttributes = false) = 0;
  virtual std::optional<Error> ExtractDirectory(FileSystem::Path const& outputPath,
                                                bool mustCreate) = 0;
  virtual std::optional<Error> ExtractSymbolicLink(FileSystem::Path const& outputPath) = 0;
  virtual std::optional<Error> ApplyEntryAttributes(FileSystem::Path const& outputPath) = 0;
};

UniquePtr<BasicUnarchiver> MakeBasicUnarchiver();

// True when the file opens and closes as a Zip archive.
bool IsOpenableZipArchive(FileSystem::Path const& path);

// The name guard: absolute names, empty components and "." or ".." components, with "/" as
// separator, and "\" as well when backslashIsSeparator is set (names of entries not made on a
// Unix host, or of unknown origin).
bool IsUnsafeEntryPath(FileSystem::Path const& path, bool backslashIsSeparator = true);

}  // namespace Main::Zip
