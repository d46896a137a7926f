/*
 * Fills FileStatus from statx and sets an item's modification time; the birth-time and
 * immutable-flag setters only check that the item exists.
 */
#include "Platform/FileStatus.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace Main::Platform {

namespace {

std::optional<FileStatus> StatxQ(int dirFd, char const* path, int flags) {
  struct statx st {};
  if (::statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
    return std::nullopt;
  }
  FileStatus status;
  status.mode = st.stx_mode;
  status.size = static_cast<std::int64_t>(st.stx_size);
  status.modificationSeconds = st.stx_mtime.tv_sec;
  // Major in the high 32 bits, minor in the low: major 8, minor 1 gives 0x800000001.
  status.device = (static_cast<std::uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
  status.inode = st.stx_ino;
  if ((st.stx_mask & STATX_BTIME) != 0) {
    status.birthSeconds = st.stx_btime.tv_sec;
  }
  return status;
}

}  // namespace

std::optional<FileStatus> GetFileStatusQ(std::string const& path, bool followLinks) {
  return StatxQ(AT_FDCWD, path.c_str(), followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
}

// AT_EMPTY_PATH with an empty path makes statx describe the descriptor's own item.
std::optional<FileStatus> GetOpenFileStatusQ(int fd) { return StatxQ(fd, "", AT_EMPTY_PATH); }

bool SetModificationTime(std::string const& path, std::int64_t seconds) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time unchanged; nanoseconds of 0 store whole seconds.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool SetBirthTime(std::string const& path, std::int64_t /*seconds*/) {
  return GetFileStatusQ(path, false).has_value();
}

bool SetUserImmutableFlag(std::string const& path, bool /*locked*/) {
  return GetFileStatusQ(path, true).has_value();
}

}  // namespace Main::Platform
