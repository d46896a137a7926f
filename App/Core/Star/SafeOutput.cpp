/*
 * Writes extraction output through a raw descriptor and checks the folders above an output for
 * symbolic links. An OutputFile is created once, then written and closed. good_ turns false at the
 * first failed write or close and stays false, so Close reports on the whole file.
 * HasNoLinkBetween calls lstat on each folder, so a link is seen rather than followed.
 */
#include "Core/Star/SafeOutput.hpp"

#include "CommonCpp/Check.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Main::Core::Star {

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

bool OutputFile::Create(const FileSystem::Path& path, bool exclusive) {
  CHECK(fd_ < 0);
  // O_NOFOLLOW makes open fail when the last component is a symbolic link. O_EXCL with O_CREAT
  // fails on any existing item, while O_TRUNC empties an existing file. The mode 0666 is still
  // narrowed by the umask.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC);
  do {
    fd_ = ::open(path.GetCString(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  good_ = fd_ >= 0;
  return good_;
}

bool OutputFile::Write(const void* data, int64_t length) {
  CHECK(fd_ >= 0);
  CHECK(length >= 0);
  CHECK(data != nullptr || length == 0);
  const char* bytes = static_cast<const char*>(data);
  // write may take fewer bytes than asked, so the loop advances by each partial count until length
  // reaches zero.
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

bool OutputFile::Close() {
  if (fd_ < 0) {
    return good_;
  }
  if (::close(fd_) != 0) {
    good_ = false;
  }
  // The descriptor is dropped even when close fails, so the destructor never closes it a second
  // time.
  fd_ = -1;
  return good_;
}

bool HasNoLinkBetween(const std::string& folderPrefix, const FileSystem::Path& path) {
  const std::string& text = path.GetStdString();
  CHECK(text.size() > folderPrefix.size());
  CHECK(text.compare(0, folderPrefix.size(), folderPrefix) == 0);
  // Every folder from the first component below the prefix up to the parent
  // of the last component.
  for (size_t slash = text.find('/', folderPrefix.size()); slash != std::string::npos;
       slash = text.find('/', slash + 1)) {
    const std::string folder = text.substr(0, slash);
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
      continue;  // not there yet: it will be made as a folder
    }
    if (S_ISLNK(status.st_mode)) {
      return false;
    }
  }
  return true;
}

}  // namespace Main::Core::Star
