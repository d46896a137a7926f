// The names of backup files: "<base>-YYYYMMDD-HHMM[-N].<extension>", where the
// base is the last component of the item's source path, date and time are
// local, N (2-999) is added only when the plain name is taken, and the
// extension is the backup kind's ("zip" or "encrypted").
//
// The reader is wider than the writer: each of the three separators may be "-"
// or "_", the suffix may be any text (also empty) after its separator. A name
// is a backup only when its extension is exactly "zip" or "encrypted" (case
// matters), so the temporary name a backup is written under (a leading "." and
// a trailing ".partial") is never taken for a backup. Pruning moves only names
// of the writer's form.
#pragma once

#include <cstddef>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"
#include "CommonCpp/Time.hpp"
#include "Core/Model/Place.hpp"

namespace Main::Core::Monitor {

// What a backup file's name says.
struct BackupFileNameFields {
  BackupKind kind = BackupKind::Encrypted;
  long long year = 0;    // 1900 or later
  long long month = 0;   // 1-12
  long long day = 0;     // 1-31 (not checked against the month)
  long long hour = 0;    // 0-23
  long long minute = 0;  // 0-59
  // The text after the separator that follows the time (possibly empty);
  // absent when the name ends right after the time.
  std::optional<Main::String> suffix;

  friend bool operator==(BackupFileNameFields const&, BackupFileNameFields const&) = default;
};

// "<base>-YYYYMMDD-HHMM.<extension>" for the local date and time (seconds are
// not used). Year, month, day, hour and minute are zero-filled to widths 4, 2,
// 2, 2 and 2; a longer year is written in full. The end-marker kind stops the
// program. The collision suffix "-N" is added by the caller when the name is
// taken (the "-" policy of the output-name chooser).
FileSystem::Path MakeBackupFileName(FileSystem::Path const& base, Main::DateTime const& localTime, BackupKind kind);

// Whether the name is one the writer makes for a backup of the base: the
// base, "-YYYYMMDD-HHMM", no suffix or "-N" with N from 2 to 999 written
// without leading zeros, and the kind's extension. Only such files are ever
// pruned: the reader takes wider names (a user's "-final" copy, "_"
// separators) for backups too.
bool IsWrittenBackupFileName(FileSystem::Path const& fileName, FileSystem::Path const& base);

// The longest file name the writer uses, in bytes (the common limit of the
// file systems in use; a folder may allow less).
constexpr size_t kBackupFileNameLimit = 255;

// The name a backup is written under until it is complete: "." + name +
// ".partial" for attempt 1, "." + name + ".K.partial" for attempt K (2-100).
// The name must be a written backup name of the base. When that would be
// longer than limit bytes, the end of the base is cut (at a character
// boundary) just enough for it to fit, so the temporary name is never what
// keeps a backup whose name fits from being written. It never parses as a
// backup.
FileSystem::Path MakeTemporaryBackupFileName(FileSystem::Path const& name, FileSystem::Path const& base, int attempt,
                                             size_t limit = kBackupFileNameLimit);

// Whether the name is one MakeTemporaryBackupFileName gives for some written
// backup name of the base, some attempt and this limit: the temporary files of
// the item, whose leftovers a new backup of it may remove.
bool IsTemporaryBackupFileName(FileSystem::Path const& fileName, FileSystem::Path const& base,
                               size_t limit = kBackupFileNameLimit);

// Parses a name without its extension against the base; false (fields
// untouched) unless it is the base followed by a date, a time and an optional
// suffix. Sets every field but the kind.
bool ParseBackupFileStem(Main::String const& stem, Main::String const& base, BackupFileNameFields& fields);

// Parses a whole file name (no folder) against the base: the extension must be
// exactly "zip" or "encrypted", the rest a stem as above.
std::optional<BackupFileNameFields> ParseBackupFileNameQ(FileSystem::Path const& fileName,
                                                         FileSystem::Path const& base);

// The order of backups, newest first (a strict weak order): the later minute
// first; in one minute a name with a suffix before one without; two suffixes
// that start with a number (read as the standard string-to-long-long
// conversion does) by that number, the larger first, one with a number before
// one without; otherwise by bytes, the greater (or the longer of a prefix pair)
// first. Anything else is equal.
bool IsNewerBackup(long long yearA, long long monthA, long long dayA, long long hourA, long long minuteA,
                   std::optional<Main::String> const& suffixA, long long yearB, long long monthB, long long dayB,
                   long long hourB, long long minuteB, std::optional<Main::String> const& suffixB);
bool IsNewerBackup(BackupFileNameFields const& a, BackupFileNameFields const& b);

}  // namespace Main::Core::Monitor
