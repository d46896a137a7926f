/*
 * Lists one item's backups in its destination folder. ScanDestination first checks the source,
 * whose name is the base every backup name must start with, then the destination. It reads the
 * folder entry by entry, keeping regular files whose names parse as backups of that base, and
 * reads each one's size and identity with lstat. Any failure along the way ends the scan with an
 * error result and no items; otherwise the items are sorted newest first and their sizes summed.
 */
#include "Core/Monitor/Scanner.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/DirectoryReader.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "Core/Monitor/BackupFileName.hpp"

namespace Main::Core::Monitor {

namespace {

// An error result has no items and totalBytes 0, as ScanResult promises.
ScanResult MakeErrorResult(ScanErrorKind kind, FileSystem::Path const& path) {
  ScanResult result;
  result.error = ScanError{kind, path};
  return result;
}

}  // namespace

bool IsNewerBackupItem(BackupItem const& a, BackupItem const& b) {
  return IsNewerBackup(a.year, a.month, a.day, a.hour, a.minute, a.suffix, b.year, b.month, b.day, b.hour, b.minute,
                       b.suffix);
}

ScanResult ScanDestination(Place const& place) {
  CHECK(place.source && place.destination);

  PlacePathAnalysis const analysis = AnalyzePlacePath(*place.source);
  if (analysis.issue) {
    return MakeErrorResult(ScanErrorKind::SourceNotValid, *place.source);
  }
  FileSystem::Path const& base = *analysis.name;

  PlacePathsCheck const check = CheckPlacePaths(*place.destination, place.source);
  if (check.issue) {
    return MakeErrorResult(ScanErrorKind::DestinationNotValid, *place.destination);
  }
  FileSystem::Path const& folder = *check.destination;

  // A missing folder is reported with the destination as written, before any attempt to open it.
  if (!FileSystem::Exists(folder)) {
    return MakeErrorResult(ScanErrorKind::DestinationMissing, *place.destination);
  }

  FileSystem::DirectoryReaderPtr reader = FileSystem::MakeDirectoryReader();
  if (!reader->Open(folder)) {
    return MakeErrorResult(ScanErrorKind::FolderNotReadable, folder);
  }

  ScanResult result;
  while (true) {
    FileSystem::DirectoryReader::Result entry = reader->Next();
    // A read error part way through discards what was found, so a partial listing is never
    // returned.
    if (!entry.succeeded) {
      reader->Close();
      return MakeErrorResult(ScanErrorKind::FolderNotReadable, folder);
    }
    if (!entry.hasEntry) {
      break;
    }
    // Links, folders and entries the reader skips or cannot name are not listed, even when they
    // carry a backup's name.
    if (entry.skipped || !entry.name || entry.kind != FileSystem::FileKind::RegularFile) {
      continue;
    }
    std::optional<BackupFileNameFields> fields = ParseBackupFileNameQ(*entry.name, base);
    if (!fields) {
      continue;
    }
    FileSystem::Path path = FileSystem::AppendPathComponent(folder, *entry.name);
    struct stat status {};
    // lstat reads the entry itself, not a link target; failing on one file fails the whole scan as
    // FolderNotReadable.
    if (::lstat(path.GetCString(), &status) != 0) {
      reader->Close();
      return MakeErrorResult(ScanErrorKind::FolderNotReadable, folder);
    }
    BackupItem item;
    item.path = std::move(path);
    item.kind = fields->kind;
    item.year = fields->year;
    item.month = fields->month;
    item.day = fields->day;
    item.hour = fields->hour;
    item.minute = fields->minute;
    item.suffix = std::move(fields->suffix);
    item.size = static_cast<long long>(status.st_size);
    item.device = static_cast<uint64_t>(status.st_dev);
    item.inode = static_cast<uint64_t>(status.st_ino);
    result.items.push_back(std::move(item));
  }
  reader->Close();

  // std::sort is not stable, so items that IsNewerBackup finds equal may come in either order.
  std::sort(result.items.begin(), result.items.end(), IsNewerBackupItem);
  for (BackupItem const& item : result.items) {
    result.totalBytes += item.size;
  }
  return result;
}

}  // namespace Main::Core::Monitor
