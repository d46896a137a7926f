// Status, dates and flags of one file-system item on this system.
//
// - Status comes from statx; birth time is reported only where the file system
//   records it.
// - Modification times are set with utimensat on the item itself (a symbolic
//   link is never followed); the access time is left alone.
// - Birth time cannot be set on Linux: setting it succeeds without changing
//   anything, provided the item exists.
// - There is no user-settable "locked" (user-immutable) flag: items read as not
//   locked, and setting the flag succeeds without changing anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Main::Platform {

struct FileStatus {
  std::uint32_t mode = 0;                     // type and permission bits
  std::int64_t size = 0;
  std::optional<std::int64_t> birthSeconds;   // whole seconds since 1970; none when not reported
  std::int64_t modificationSeconds = 0;       // whole seconds since 1970 (rounded down)
  std::uint32_t userFlags = 0;                // always 0 here: no user flags exist
  std::uint64_t device = 0;                   // with the inode, which item this is
  std::uint64_t inode = 0;
};

// Whether two statuses are of one and the same item.
inline bool IsSameItem(FileStatus const& a, FileStatus const& b) { return a.device == b.device && a.inode == b.inode; }

// statx of the item; with followLinks false a final symbolic link is the item
// itself. None when the call fails.
std::optional<FileStatus> GetFileStatusQ(std::string const& path, bool followLinks);

// statx of an open file (what the descriptor reads, whatever its path names
// now). None when the call fails.
std::optional<FileStatus> GetOpenFileStatusQ(int fd);

// Sets the modification time to whole seconds, never through a link.
bool SetModificationTime(std::string const& path, std::int64_t seconds);

// No-op that succeeds when the item exists (without following a final link).
bool SetBirthTime(std::string const& path, std::int64_t seconds);

// No-op that succeeds when the item exists (following a final link, as the
// flag would be set on the target).
bool SetUserImmutableFlag(std::string const& path, bool locked);

}  // namespace Main::Platform
