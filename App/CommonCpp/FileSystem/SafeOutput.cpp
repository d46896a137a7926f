#include "CommonCpp/FileSystem/SafeOutput.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/AppleDouble.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "Platform/FileOperations.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Main::FileSystem {

namespace {

// The folders strictly between the destination and the last component of
// path, outermost first, as texts without a trailing separator.
std::vector<std::string> GetFoldersBetween(Path const& destination, Path const& path) {
  const std::string prefix = MakeDirectoryPrefix(destination).GetStdString();
  const std::string& text = path.GetStdString();
  CHECK(text.size() > prefix.size());
  CHECK(text.compare(0, prefix.size(), prefix) == 0);
  std::vector<std::string> folders;
  size_t start = prefix.size();
  for (size_t slash = text.find('/', start); slash != std::string::npos; slash = text.find('/', start)) {
    // An empty component ("a//b") names no folder of its own; a text ending
    // with "/" would make the system follow a final link.
    if (slash > start) {
      folders.push_back(text.substr(0, slash));
    }
    start = slash + 1;
  }
  return folders;
}

enum class ItemState { Missing, Link, Directory, Other, Unknown };

ItemState GetItemState(char const* path) {
  struct stat status {};
  if (::lstat(path, &status) != 0) {
    return errno == ENOENT ? ItemState::Missing : ItemState::Unknown;
  }
  if (S_ISLNK(status.st_mode)) {
    return ItemState::Link;
  }
  return S_ISDIR(status.st_mode) ? ItemState::Directory : ItemState::Other;
}

// The destination, made with its parents when it is missing; it may be
// reached through a link.
bool EnsureDestination(Path const& destination) {
  const auto isFolder = [&destination] {
    const std::optional<StatusRecord> status = StatQ(destination);
    return status && (status->mode & S_IFMT) == S_IFDIR;
  };
  if (isFolder()) {
    return true;
  }
  const Path bare = EndsWithSeparator(destination) ? MakePathWithoutTrailingSeparator(destination) : destination;
  Main::Platform::CreateDirectory(bare.GetStdString(), true);
  return isFolder();
}

}  // namespace

bool HasNoLinkBetween(Path const& destination, Path const& path) {
  for (std::string const& folder : GetFoldersBetween(destination, path)) {
    if (GetItemState(folder.c_str()) == ItemState::Link) {
      return false;
    }
  }
  return true;
}

bool CreateParentFolders(Path const& destination, Path const& path) {
  const std::vector<std::string> folders = GetFoldersBetween(destination, path);
  if (!EnsureDestination(destination)) {
    return false;
  }
  for (std::string const& folder : folders) {
    // Each folder is looked at before anything is made below it, so a link
    // is never passed through (mkdir itself does not follow a final link).
    switch (GetItemState(folder.c_str())) {
      case ItemState::Link:
        return false;
      case ItemState::Directory:
      case ItemState::Other:
        continue;
      case ItemState::Missing:
        if (::mkdir(folder.c_str(), 0777) == 0) {
          continue;
        }
        if (errno == EEXIST && GetItemState(folder.c_str()) == ItemState::Directory) {
          continue;  // made by someone else meanwhile
        }
        return false;
      case ItemState::Unknown:
        return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// OutputFile

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

OutputResult OutputFile::Create(Path const& path) {
  CHECK(fd_ < 0);
  path_.reset();
  created_.reset();
  do {
    fd_ = ::open(path.GetCString(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  good_ = fd_ >= 0;
  if (!good_) {
    // O_NOFOLLOW with O_EXCL reports a link at the path as existing.
    return errno == EEXIST ? OutputResult::AlreadyExists : OutputResult::Failed;
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    // Created but unidentifiable: removed by name at once, the file is only
    // a moment old and empty.
    ::close(fd_);
    fd_ = -1;
    ::unlink(path.GetCString());
    good_ = false;
    return OutputResult::Failed;
  }
  path_ = path;
  created_ = Identity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  return OutputResult::Created;
}

bool OutputFile::Write(void const* data, int64_t length) {
  CHECK(fd_ >= 0);
  CHECK(length >= 0);
  CHECK(data != nullptr || length == 0);
  char const* bytes = static_cast<char const*>(data);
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
  // Not retried: on this system the descriptor is gone even when close
  // reports an interruption.
  if (::close(fd_) != 0) {
    good_ = false;
  }
  fd_ = -1;
  return good_;
}

bool OutputFile::RemoveCreated() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!created_ || !path_) {
    return true;
  }
  Identity const created = *created_;
  created_.reset();
  struct stat status {};
  if (::lstat(path_->GetCString(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR;
  }
  if (static_cast<uint64_t>(status.st_dev) != created.device ||
      static_cast<uint64_t>(status.st_ino) != created.inode) {
    return true;  // someone else's item now: not ours to remove
  }
  if (::unlink(path_->GetCString()) == 0) {
    return true;
  }
  return ::lstat(path_->GetCString(), &status) != 0 && errno == ENOENT;
}

// ---------------------------------------------------------------------------
// Folders and links

OutputResult CreateOutputDirectory(Path const& path) {
  if (::mkdir(path.GetCString(), 0777) == 0) {
    return OutputResult::Created;
  }
  if (errno == EEXIST && GetItemState(path.GetCString()) == ItemState::Directory) {
    return OutputResult::AlreadyExists;
  }
  return OutputResult::Failed;
}

OutputResult CreateOutputSymbolicLink(Path const& path, Path const& target) {
  if (::symlink(target.GetCString(), path.GetCString()) == 0) {
    return OutputResult::Created;
  }
  return errno == EEXIST ? OutputResult::AlreadyExists : OutputResult::Failed;
}

// ---------------------------------------------------------------------------
// Attributes

bool MatchesOutputKind(Path const& path, bool isLink) {
  const std::optional<StatusRecord> status = LstatQ(path);
  return status && ((status->mode & S_IFMT) == S_IFLNK) == isLink;
}

bool SetOutputPermissions(Path const& path, UnixPermissions const& permissions) {
  // SetUnixPermissions refuses a link as well, and changes the mode without
  // following one.
  return MatchesOutputKind(path, false) && SetUnixPermissions(path, permissions);
}

bool SetOutputModificationDate(Path const& path, bool isLink, Main::DateTime const& date) {
  return MatchesOutputKind(path, isLink) && SetModificationDate(path, date);
}

bool ApplyOutputExtendedAttributes(Path const& path, Path const& appleDouble) {
  const std::optional<StatusRecord> status = LstatQ(path);
  if (!status || (status->mode & S_IFMT) == S_IFLNK) {
    return false;
  }
  // Linux lets an owner who is not the superuser set user attributes only on
  // an item the owner may write. A Zip archive carries an item's attributes
  // after the item, whose permissions are set by then: a read-only item is
  // made writable for the owner while its attributes go on, then given its
  // permissions back (neither step changes its modification date).
  const UnixPermissions permissions = MakeUnixPermissions(*status);
  if (permissions.ownerWrite) {
    return UnpackAppleDouble(path, appleDouble);
  }
  UnixPermissions writable = permissions;
  writable.ownerWrite = true;
  if (!SetUnixPermissions(path, writable)) {
    return false;
  }
  const bool applied = UnpackAppleDouble(path, appleDouble);
  const bool restored = SetUnixPermissions(path, permissions);
  return applied && restored;
}

}  // namespace Main::FileSystem
