// Kind, existence, size, dates, permissions and flags of single items, and
// forced removal.
//
// On this system:
// - there are no alias files: nothing is ever an AliasFile;
// - the creation (birth) date is read where the file system records it;
//   setting it succeeds without changing anything;
// - there is no user-immutable ("locked") flag: items read as not locked and
//   setting the flag succeeds without changing anything;
// - dates and permissions are set on the item itself, never through a link.
#pragma once

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Time.hpp"
#include "Platform/FileStatus.hpp"

#include <cstdint>
#include <optional>

namespace Main::FileSystem {

// The status of an item: type and permission bits, size, whole-second birth
// (where recorded) and modification times, user flags.
using StatusRecord = Main::Platform::FileStatus;

struct UnixPermissions {
  bool ownerRead = false;      // 0400
  bool ownerWrite = false;     // 0200
  bool ownerExecute = false;   // 0100
  bool groupRead = false;      // 040
  bool groupWrite = false;     // 020
  bool groupExecute = false;   // 010
  bool othersRead = false;     // 04
  bool othersWrite = false;    // 02
  bool othersExecute = false;  // 01

  friend bool operator==(UnixPermissions const&, UnixPermissions const&) = default;
};

// Status of the item itself (a final link is not followed) / of what it names.
std::optional<StatusRecord> LstatQ(Path const& path);
std::optional<StatusRecord> StatQ(Path const& path);

std::optional<FileKind> GetFileKindQ(Path const& path, StatusRecord const& status);
// None when the item cannot be looked up.
std::optional<FileKind> GetFileKindQ(Path const& path);
// The kind is known and either no kind is asked for or it is the one asked for.
bool IsOfKind(Path const& path, StatusRecord const& status, std::optional<FileKind> kind);
// Looks at the item itself: a dangling link exists (as a SymbolicLink).
bool Exists(Path const& path, std::optional<FileKind> kind = std::nullopt);

int64_t GetFileSize(StatusRecord const& status);
std::optional<int64_t> GetFileSizeQ(Path const& path);

// Alias files do not exist here: the query succeeds for every item that can be
// looked up, and no item is an alias (and so no alias file path is handed out).
void GetAliasFileStateQ(Path const& path, bool& querySucceeded, bool& isAlias, std::optional<Path>& aliasFile);
std::optional<bool> IsAliasFileQ(Path const& path);

// UTC dates in whole seconds.
std::optional<Main::DateTime> GetCreationDateQ(StatusRecord const& status);
std::optional<Main::DateTime> GetCreationDateQ(Path const& path);
std::optional<Main::DateTime> GetModificationDateQ(StatusRecord const& status);
std::optional<Main::DateTime> GetModificationDateQ(Path const& path);
// The date is read as UTC; out-of-range fields are normalised (month 13 is
// January of the next year).
bool SetCreationDate(Path const& path, Main::DateTime const& date);
bool SetModificationDate(Path const& path, Main::DateTime const& date);

UnixPermissions MakeUnixPermissions(uint32_t mode);
UnixPermissions MakeUnixPermissions(StatusRecord const& status);
// The base mode with its nine permission bits replaced, masked to 16 bits.
uint32_t ApplyUnixPermissions(UnixPermissions const& permissions, uint32_t baseMode);

// Seconds since 1970 of a UTC calendar reading, fields normalised the lenient
// way (month 13 is January of the next year, second 60 the next minute). None
// when the reading is out of any representable range.
std::optional<int64_t> SecondsFromUtcDateTimeQ(Main::DateTime const& date);
// Of what the path names (a link is followed).
std::optional<UnixPermissions> GetUnixPermissionsQ(Path const& path);
// Replaces the nine permission bits of the item, keeping its other mode bits.
// A symbolic link is refused (false), never followed.
bool SetUnixPermissions(Path const& path, UnixPermissions const& permissions);

bool HasUserImmutableFlag(StatusRecord const& status);
std::optional<bool> HasUserImmutableFlagQ(Path const& path);
bool SetUserImmutableFlag(Path const& path, bool locked);

// Removes a file, a link (not its target) or a whole folder tree. True exactly
// when nothing exists at the path afterwards (also when nothing was there).
bool RemoveItemForcibly(Path const& path);

}  // namespace Main::FileSystem
