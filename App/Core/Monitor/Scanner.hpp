// The destination scanner: the backups of one item that lie in its destination
// folder, newest first. It keeps no state, takes no locks, never changes the
// file system and may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/Place.hpp"

namespace Main::Core::Monitor {

// One backup found.
struct BackupItem {
  std::optional<FileSystem::Path> path;  // destination folder + "/" + file name
  BackupKind kind = BackupKind::Encrypted;
  long long year = 0;
  long long month = 0;
  long long day = 0;
  long long hour = 0;
  long long minute = 0;
  // The text after the separator that follows the time; absent when the name
  // ends right after the time.
  std::optional<Main::String> suffix;
  long long size = 0;  // the file's size at scan time
  // The file's identity at scan time: one file listed by two items (the same
  // folder reached twice, names both items' grammars take) has the same one.
  uint64_t device = 0;
  uint64_t inode = 0;
};

// Why a scan failed, with the path it names. The numbers are the kinds' own.
enum class ScanErrorKind : uint32_t {
  DestinationMissing = 0,   // the destination folder does not exist (the destination as written)
  DestinationNotValid = 1,  // the destination fails the place path check (the destination as written)
  SizeNotRead = 2,          // a backup's size cannot be read (the scanner reports it as FolderNotReadable)
  FolderNotReadable = 3,    // the folder cannot be opened or read, or a backup's size cannot be read (the folder)
  SourceNotValid = 4,       // the source fails the place path analysis (the source as written)
};

struct ScanError {
  ScanErrorKind kind = ScanErrorKind::DestinationMissing;
  FileSystem::Path path;
};

struct ScanResult {
  std::optional<ScanError> error;  // with an error: no items, totalBytes 0
  std::vector<BackupItem> items;   // newest first
  long long totalBytes = 0;
  // Position in items of the backup file being written; the monitor sets it.
  std::optional<long long> inProgressIndex;
};

// The order of items, newest first (see IsNewerBackup).
bool IsNewerBackupItem(BackupItem const& a, BackupItem const& b);

// Lists the backups of the item (both kinds, whatever the item's kind). The
// item must have a source and a destination path.
ScanResult ScanDestination(Place const& place);

}  // namespace Main::Core::Monitor
