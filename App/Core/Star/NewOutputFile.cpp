/*
 * Wraps a raw descriptor for a file this process creates itself. Create opens the file exclusively
 * and records its device and inode. Write and Close keep a sticky good_ flag that any failure
 * clears. RemoveCreated uses the recorded identity to unlink the path only while it still names
 * that file.
 */
#include "Core/Star/NewOutputFile.hpp"

#include "CommonCpp/Check.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Main::Core::Star {

NewOutputFile::~NewOutputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool NewOutputFile::Create(const FileSystem::Path& path) {
  CHECK(fd_ < 0);
  path_ = path;
  // Cleared first so that a failed Create leaves WasCreated false.
  created_.reset();
  do {
    // O_EXCL with O_CREAT fails on any existing item, and O_NOFOLLOW keeps a link at the path from
    // being followed; an interrupted open is retried.
    fd_ = ::open(path.GetCString(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    good_ = false;
    return false;
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    // Created but unidentifiable: remove it by name at once, the file is
    // only a moment old and empty.
    ::close(fd_);
    fd_ = -1;
    ::unlink(path.GetCString());
    good_ = false;
    return false;
  }
  created_ = Identity{status.st_dev, status.st_ino};
  good_ = true;
  return true;
}

bool NewOutputFile::Write(const void* data, int64_t length) {
  CHECK(fd_ >= 0);
  CHECK(length >= 0);
  CHECK(data != nullptr || length == 0);
  const char* bytes = static_cast<const char*>(data);
  // A short write advances the pointer and writes the rest; once good_ is false, no further bytes
  // are written by any later call.
  while (good_ && length > 0) {
    const ssize_t written = ::write(fd_, bytes, static_cast<size_t>(length));
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      good_ = false;
      break;
    }
    bytes += written;
    length -= written;
  }
  return good_;
}

bool NewOutputFile::Close() {
  if (fd_ < 0) {
    return good_;
  }
  if (::close(fd_) != 0) {
    good_ = false;
  }
  fd_ = -1;
  return good_;
}

bool NewOutputFile::RemoveCreated() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!created_ || !path_) {
    return true;
  }
  const Identity created = *created_;
  created_.reset();
  struct stat status {};
  if (::lstat(path_->GetCString(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR;
  }
  if (status.st_dev != created.device || status.st_ino != created.inode) {
    return true;  // someone else's item now: not ours to remove
  }
  if (::unlink(path_->GetCString()) == 0) {
    return true;
  }
  // The unlink failed, so success is reported only when the path has meanwhile become empty.
  return ::lstat(path_->GetCString(), &status) != 0 && errno == ENOENT;
}

}  // namespace Main::Core::Star
