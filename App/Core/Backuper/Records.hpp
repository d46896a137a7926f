// What the backuper's node, state machine and background work share: the
// phase and item-status answers, and the results of preparing, measuring and
// archiving one item.
#pragma once

#include <cstdint>
#include <optional>

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Backuper/Error.hpp"

namespace Main::Core::Backuper {

enum class Phase : uint32_t {
  Idle = 0,        // no run
  BackingUp = 1,   // a run is measuring or archiving
  Finalizing = 2,  // the run ended without a cancel; its results wait for Finalize
};

enum class PlaceStatus : uint32_t {
  None = 0,
  WaitingForMeasurement = 1,
  Measuring = 2,
  WaitingForArchiving = 3,
  Archiving = 4,
  Succeeded = 5,
  Failed = 6,
};

// An item made ready for measuring or archiving. Either error is set and
// nothing else, or every other field is set.
struct PreparedPlace {
  std::optional<Error> error;
  // The source with "~" expanded and every link followed.
  std::optional<FileSystem::Path> sourcePath;
  // RegularFile or Directory.
  FileSystem::FileKind sourceFileKind = FileSystem::FileKind::RegularFile;
  // The name of the source's analysed path (see AnalyzePlacePath): its last
  // component as written, or for a path ending in "." or ".." the name of the
  // folder it means. The base of the backup file name and the archive's
  // top-level name; never "." or "..".
  std::optional<FileSystem::Path> sourceName;
  // The destination folder, "~" expanded, not resolved.
  std::optional<FileSystem::Path> destinationDirectoryPath;
  // The dated file the backup gets: the folder and the chosen free name.
  std::optional<FileSystem::Path> backupFilePath;
};

struct SourceMeasurement {
  std::optional<Error> error;  // BadKindOfFile or FileNotRead
  bool stopped = false;
  int64_t totalBytes = 0;  // 0 with an error or a stop
};

struct ArchivingOutcome {
  std::optional<Error> error;  // DirectoryNotCreated to FileNotWritten
  bool stopped = false;
  // The file the complete backup was given: the prepared backup file path, or
  // the next free "-N" name when a file of that name appeared while the
  // backup was being written. Set exactly when neither error nor stopped is.
  std::optional<FileSystem::Path> backupFilePath;
  // The hidden file the archive was written to before it got its name; the
  // work removes it itself when it fails or stops.
  std::optional<FileSystem::Path> temporaryFilePath;
};

}  // namespace Main::Core::Backuper
