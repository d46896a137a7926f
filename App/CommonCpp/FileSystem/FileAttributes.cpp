/*
 * Answers kind, size, date, permission and flag questions about a single item from a Platform
 * status record. Most lookups use LstatQ; permissions and the immutable flag use StatQ and so
 * follow links. Setting a date first turns the calendar reading into seconds since 1970 with an
 * era-based day count, then hands the seconds to the platform. Permissions move between mode bits
 * and the nine-field record through two parallel tables indexed 0 to 8.
 */
#include "CommonCpp/FileSystem/FileAttributes.hpp"

#include "Platform/FileOperations.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace Main::FileSystem {
namespace {

constexpr uint32_t kUserImmutableFlag = 0x2;

// Permission bits in the order of the record's fields.
constexpr uint32_t kPermissionBits[9] = {0400, 0200, 0100, 040, 020, 010, 04, 02, 01};

// Index i names the field whose bit is kPermissionBits[i]; i must be 0 to 8.
bool* PermissionFields(UnixPermissions& p, int index) {
  bool* fields[9] = {&p.ownerRead,  &p.ownerWrite,  &p.ownerExecute, &p.groupRead,    &p.groupWrite,
                     &p.groupExecute, &p.othersRead, &p.othersWrite, &p.othersExecute};
  return fields[index];
}

// Rounds toward negative infinity, unlike plain division: FloorDivide(-1, 12) first gives q = 0
// with remainder -1 and differing signs, so the result is -1.
int64_t FloorDivide(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    --q;
  }
  return q;
}

// Days from 1970-01-01 to the first of a month of the proleptic Gregorian
// calendar (month 1-12).
int64_t DaysFromCivil(int64_t year, int64_t month) {
  // January and February count as months of the previous year, so a leap day falls at the end of
  // the shifted year; for 1970-01 the year becomes 1969.
  year -= month <= 2 ? 1 : 0;
  int64_t const era = FloorDivide(year, 400);
  int64_t const yearOfEra = year - era * 400;
  // Days from March 1 to the first of the month: January gives (153*10+2)/5 = 306.
  int64_t const dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
  int64_t const dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Traced for 1970-01: era 4, yearOfEra 369, dayOfEra 369*365+92-3+306 = 135080, and
  // 4*146097+135080 = 719468, so the result is 0.
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

// Seconds since 1970 of a UTC calendar reading, fields normalised the lenient
// way (month 13 is January of the next year, second 60 the next minute). None
// when the reading is out of any representable range.
std::optional<int64_t> SecondsFromUtcDateTimeQ(Main::DateTime const& date) {
  // Each field is bounded to plus or minus 2^40 before any arithmetic.
  constexpr int64_t kLimit = int64_t{1} << 40;  // far beyond any file date
  if (date.year < -kLimit || date.year > kLimit || date.month < -kLimit || date.month > kLimit ||
      date.day < -kLimit || date.day > kLimit || date.hour < -kLimit || date.hour > kLimit ||
      date.minute < -kLimit || date.minute > kLimit || date.second < -kLimit || date.second > kLimit) {
    return std::nullopt;
  }
  // Months carry into years by floor division: month 13 gives index 12, year + 1, month 1; month 0
  // gives index -1, year - 1, month 12. Day, hour, minute and second are added as plain offsets,
  // which normalises them the same way.
  int64_t const monthIndex = date.month - 1;
  int64_t const year = date.year + FloorDivide(monthIndex, 12);
  int64_t const month = monthIndex - FloorDivide(monthIndex, 12) * 12 + 1;
  int64_t const days = DaysFromCivil(year, month) + (date.day - 1);
  return days * 86400 + date.hour * 3600 + date.minute * 60 + date.second;
}

std::optional<StatusRecord> LstatQ(Path const& path) {
  // false: a final link is not followed; StatQ below passes true to follow it.
  return Main::Platform::GetFileStatusQ(path.GetStdString(), false);
}

std::optional<StatusRecord> StatQ(Path const& path) {
  return Main::Platform::GetFileStatusQ(path.GetStdString(), true);
}

std::optional<FileKind> GetFileKindQ(Path const& /*path*/, StatusRecord const& status) {
  // A regular file is never an alias file here, so the path is not needed.
  switch (status.mode & S_IFMT) {
    case S_IFDIR:
      return FileKind::Directory;
    case S_IFLNK:
      return FileKind::SymbolicLink;
    case S_IFREG:
      return FileKind::RegularFile;
    default:
      return FileKind::Other;
  }
}

std::optional<FileKind> GetFileKindQ(Path const& path) {
  std::optional<StatusRecord> const status = LstatQ(path);
  if (!status) {
    return std::nullopt;
  }
  return GetFileKindQ(path, *status);
}

bool IsOfKind(Path const& path, StatusRecord const& status, std::optional<FileKind> kind) {
  std::optional<FileKind> const actual = GetFileKindQ(path, status);
  // GetFileKindQ with a status always yields a kind, so this is true unless a kind is asked for
  // and differs.
  return actual && (!kind || *kind == *actual);
}

bool Exists(Path const& path, std::optional<FileKind> kind) {
  std::optional<StatusRecord> const status = LstatQ(path);
  // Looks at a link itself, so the result is false only when lstat fails or the kind differs.
  return status && IsOfKind(path, *status, kind);
}

int64_t GetFileSize(StatusRecord const& status) { return status.size; }

std::optional<int64_t> GetFileSizeQ(Path const& path) {
  std::optional<StatusRecord> const status = LstatQ(path);
  if (!status) {
    return std::nullopt;
  }
  return GetFileSize(*status);
}

void GetAliasFileStateQ(Path const& path, bool& querySucceeded, bool& isAlias, std::optional<Path>& aliasFile) {
  // Success only mirrors whether lstat works; the outputs are always reset to not-an-alias.
  querySucceeded = LstatQ(path).has_value();
  isAlias = false;
  aliasFile.reset();
}

std::optional<bool> IsAliasFileQ(Path const& path) {
  bool querySucceeded = false;
  bool isAlias = false;
  std::optional<Path> aliasFile;
  GetAliasFileStateQ(path, querySucceeded, isAlias, aliasFile);
  if (!querySucceeded) {
    return std::nullopt;
  }
  return isAlias;
}

std::optional<Main::DateTime> GetCreationDateQ(StatusRecord const& status) {
  // None where the file system recorded no birth time.
  if (!status.birthSeconds) {
    return std::nullopt;
  }
  return Main::MakeUtcDateTimeQ(*status.birthSeconds);
}

std::optional<Main::DateTime> GetCreationDateQ(Path const& path) {
  std::optional<StatusRecord> const status = LstatQ(path);
  if (!status) {
    return std::nullopt;
  }
  return GetCreationDateQ(*status);
}

std::optional<Main::DateTime> GetModificationDateQ(StatusRecord const& status) {
  return Main::MakeUtcDateTimeQ(status.modificationSeconds);
}

std::optional<Main::DateTime> GetModificationDateQ(Path const& path) {
  std::optional<StatusRecord> const status = LstatQ(path);
  if (!status) {
    return std::nullopt;
  }
  return GetModificationDateQ(*status);
}

bool SetCreationDate(Path const& path, Main::DateTime const& date) {
  std::optional<int64_t> const seconds = SecondsFromUtcDateTimeQ(date);
  // A date out of range fails before the platform is called.
  return seconds && Main::Platform::SetBirthTime(path.GetStdString(), *seconds);
}

bool SetModificationDate(Path const& path, Main::DateTime const& date) {
  std::optional<int64_t> const seconds = SecondsFromUtcDateTimeQ(date);
  return seconds && Main::Platform::SetModificationTime(path.GetStdString(), *seconds);
}

UnixPermissions MakeUnixPermissions(uint32_t mode) {
  UnixPermissions permissions;
  for (int i = 0; i < 9; ++i) {
    *PermissionFields(permissions, i) = (mode & kPermissionBits[i]) != 0;
  }
  return permissions;
}

UnixPermissions MakeUnixPermissions(StatusRecord const& status) { return MakeUnixPermissions(status.mode); }

uint32_t ApplyUnixPermissions(UnixPermissions const& permissions, uint32_t baseMode) {
  // A copy, because PermissionFields needs a mutable record.
  UnixPermissions copy = permissions;
  uint32_t mode = baseMode;
  for (int i = 0; i < 9; ++i) {
    if (*PermissionFields(copy, i)) {
      mode |= kPermissionBits[i];
    } else {
      mode &= ~kPermissionBits[i];
    }
  }
  // Example: base 0100644 with permissions for 0755 gives 0100755; the file-type bits survive the
  // mask.
  return mode & 0xFFFF;
}

std::optional<UnixPermissions> GetUnixPermissionsQ(Path const& path) {
  std::optional<StatusRecord> const status = StatQ(path);
  if (!status) {
    return std::nullopt;
  }
  return MakeUnixPermissions(*status);
}

bool SetUnixPermissions(Path const& path, UnixPermissions const& permissions) {
  std::optional<StatusRecord> const status = LstatQ(path);
  // Refused up front because the fallback below uses chmod, which would follow a link.
  if (!status || (status->mode & S_IFMT) == S_IFLNK) {
    return false;
  }
  // The 07777 mask drops the file-type bits, which a mode change does not take, and keeps the
  // set-id and sticky bits of the current mode.
  mode_t const mode = ApplyUnixPermissions(permissions, status->mode) & 07777;
  if (::fchmodat(AT_FDCWD, path.GetCString(), mode, AT_SYMLINK_NOFOLLOW) == 0) {
    return true;
  }
  // Without /proc the C library cannot change a mode without following; the
  // item was not a link a moment ago.
  if (errno == EOPNOTSUPP || errno == ENOSYS) {
    return ::chmod(path.GetCString(), mode) == 0;
  }
  return false;
}

bool HasUserImmutableFlag(StatusRecord const& status) { return (status.userFlags & kUserImmutableFlag) != 0; }

std::optional<bool> HasUserImmutableFlagQ(Path const& path) {
  // StatQ follows a link, as GetUnixPermissionsQ does.
  std::optional<StatusRecord> const status = StatQ(path);
  if (!status) {
    return std::nullopt;
  }
  return HasUserImmutableFlag(*status);
}

bool SetUserImmutableFlag(Path const& path, bool locked) {
  return Main::Platform::SetUserImmutableFlag(path.GetStdString(), locked);
}

bool RemoveItemForcibly(Path const& path) {
  // No flags can prevent removal here, so there are none to clear first.
  Main::Platform::RemoveTree(path.GetStdString());
  // Success is judged only by what lstat finds afterwards, so anything left at the path, even a
  // link, counts as failure.
  return !Exists(path);
}

}  // namespace Main::FileSystem
