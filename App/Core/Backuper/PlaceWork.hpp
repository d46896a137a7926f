// The work the backuper does for one item: preparing it (checking its paths,
// making its destination folder, choosing the dated backup file name),
// measuring its source and writing its archive on a background thread, with
// progress reported to the main thread at most every 0.2 s, and the answer of
// each report telling the work whether to stop.
//
// An archive is written under a hidden temporary name beside its final one,
// which the scan of a destination never takes for a backup; only a complete
// archive is given its dated name, and never over a file that appeared in the
// meantime (the next free "-N" name is taken instead). A failed or stopped
// archive leaves nothing behind; what a killed run left is removed when the
// item is next archived (see TemporaryFiles.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Backuper/Delegates.hpp"
#include "Core/Backuper/Records.hpp"
#include "Core/Model/Place.hpp"
#include "Core/Monitor/BackupFileName.hpp"

namespace Main::Core::Backuper {

// Main thread. The place must have a source and a destination.
PreparedPlace PreparePlace(Place const& place);

// Background thread only.
SourceMeasurement MeasureSource(PreparedPlace const& prepared, std::shared_ptr<InternalDelegate> const& delegate);
ArchivingOutcome ArchiveSource(BackupKind kind, PreparedPlace const& prepared, long long const& totalBytes,
                               std::shared_ptr<InternalDelegate> const& delegate);

// Main thread: removes what a stopped archiving may have left (its temporary
// file), never the dated file of the preparation, which another program may
// have made meanwhile. FileNotDeleted when the file exists and cannot be removed.
std::optional<Error> RemoveBackupFileIfPresent(PreparedPlace const& prepared, ArchivingOutcome const& outcome);

// Worker side of the progress reports: blocks until the main thread has
// answered. When the main thread's loop is gone the answer is stop.
bool ReportSourceMeasurementProgress(std::shared_ptr<InternalDelegate> const& delegate, long long measuredBytes);
bool ReportArchivingProgress(std::shared_ptr<InternalDelegate> const& delegate, long long processedBytes,
                             long long totalBytes);

// The hidden name a backup is written under: the folder, "." + name +
// ".partial" ("." + name + ".N.partial" when that is taken), the source name's
// end cut when that is longer than the folder takes (see
// Monitor::MakeTemporaryBackupFileName).
FileSystem::Path MakeTemporaryBackupFilePath(FileSystem::Path const& backupFilePath,
                                             FileSystem::Path const& sourceName, int attempt,
                                             size_t nameLimit = Monitor::kBackupFileNameLimit);

// Gives the complete file at temporaryPath the name of backupFilePath, or the
// next free "-N" name in the same folder when a file of that name exists; an
// existing file is never replaced. The final path, or none on failure (the
// temporary file then stays for the caller to remove).
std::optional<FileSystem::Path> CommitBackupFileQ(FileSystem::Path const& temporaryPath,
                                                  FileSystem::Path const& backupFilePath);

}  // namespace Main::Core::Backuper
