#include "Core/Backuper/TemporaryFiles.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "Core/Monitor/BackupFileName.hpp"

namespace Main::Core::Backuper {

namespace {

bool IsSameFile(struct stat const& a, struct stat const& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// flock, tried again when a signal interrupts it.
int Lock(int descriptor, int operation) {
  int result = 0;
  do {
    result = ::flock(descriptor, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

int LockWithoutWaiting(int descriptor, int operation) { return Lock(descriptor, operation | LOCK_NB); }

// Opens an existing regular file without following a link, for locking:
// writable where possible, as some network file systems grant an exclusive
// lock only on a descriptor open for writing. Nothing is truncated or created.
int OpenForLocking(int folderDescriptor, char const* name) {
  int const flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int descriptor = ::openat(folderDescriptor, name, O_WRONLY | flags);
  if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    descriptor = ::openat(folderDescriptor, name, O_RDONLY | flags);
  }
  return descriptor;
}

// Removes the file when it is a regular file nobody holds: it is locked
// first, and removed only while the name still names the locked file.
bool RemoveIfUnheld(int folderDescriptor, std::string const& name) {
  struct stat before {};
  if (::fstatat(folderDescriptor, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode)) {
    return false;
  }
  int const descriptor = OpenForLocking(folderDescriptor, name.c_str());
  if (descriptor < 0) {
    return false;
  }
  bool removed = false;
  struct stat opened {};
  struct stat now {};
  if (::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && IsSameFile(before, opened) &&
      LockWithoutWaiting(descriptor, LOCK_EX) == 0 &&
      ::fstatat(folderDescriptor, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && IsSameFile(opened, now)) {
    removed = ::unlinkat(folderDescriptor, name.c_str(), 0) == 0;
  }
  ::close(descriptor);
  return removed;
}

void RemoveUnheldLeftovers(int folderDescriptor, LeftoverPredicate const& isLeftover) {
  int const listing = ::openat(folderDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) {
    return;
  }
  DIR* const directory = ::fdopendir(listing);
  if (!directory) {
    ::close(listing);
    return;
  }
  // Names first, removals after: the listing is not changed while it is read.
  std::vector<std::string> names;
  while (dirent const* const entry = ::readdir(directory)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] != '.' || name == "." || name == "..") {
      continue;
    }
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) {
      continue;
    }
    if (std::optional<FileSystem::Path> const path = FileSystem::MakePathQ(name); path && isLeftover(*path)) {
      names.push_back(std::move(name));
    }
  }
  ::closedir(directory);
  for (std::string const& name : names) {
    RemoveIfUnheld(folderDescriptor, name);
  }
}

}  // namespace

size_t GetFileNameLimit(FileSystem::Path const& folder) {
  long const limit = ::pathconf(folder.GetCString(), _PC_NAME_MAX);
  if (limit <= 0 || static_cast<unsigned long>(limit) > Monitor::kBackupFileNameLimit) {
    return Monitor::kBackupFileNameLimit;
  }
  return static_cast<size_t>(limit);
}

void TemporaryFileGuard::Begin(FileSystem::Path const& folder, LeftoverPredicate const& isLeftover) {
  End();
  folderDescriptor_ = ::open(folder.GetCString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor_ < 0) {
    return;  // a folder that cannot be read cannot be cleaned either
  }
  if (isLeftover && LockWithoutWaiting(folderDescriptor_, LOCK_EX) == 0) {
    RemoveUnheldLeftovers(folderDescriptor_, isLeftover);
  }
  // From exclusive to shared, or waiting for another run's clean-up to end;
  // that takes no longer than its listing of the folder.
  if (Lock(folderDescriptor_, LOCK_SH) != 0) {
    // No locks here: no run cleans this folder, so nothing needs holding.
    ReleaseFolder();
  }
}

bool TemporaryFileGuard::HoldFile(int descriptor) {
  if (descriptor < 0) {
    return false;
  }
  if (fileDescriptor_ >= 0) {
    ::close(fileDescriptor_);
  }
  fileDescriptor_ = descriptor;
  if (LockWithoutWaiting(fileDescriptor_, LOCK_EX) != 0) {
    // Unlocked, the file stays covered by the folder until the end.
    ::close(fileDescriptor_);
    fileDescriptor_ = -1;
    return false;
  }
  ReleaseFolder();
  return true;
}

bool TemporaryFileGuard::HoldFile(FileSystem::Path const& path) {
  if (triedPath_) {
    return HoldsFile();
  }
  triedPath_ = true;
  int const descriptor = OpenForLocking(AT_FDCWD, path.GetCString());
  struct stat status {};
  if (descriptor >= 0 && (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
    ::close(descriptor);
    return false;
  }
  return HoldFile(descriptor);
}

void TemporaryFileGuard::ReleaseFolder() {
  if (folderDescriptor_ >= 0) {
    ::close(folderDescriptor_);  // closing the only descriptor releases its lock
    folderDescriptor_ = -1;
  }
}

void TemporaryFileGuard::End() {
  ReleaseFolder();
  if (fileDescriptor_ >= 0) {
    ::close(fileDescriptor_);
    fileDescriptor_ = -1;
  }
  triedPath_ = false;
}

}  // namespace Main::Core::Backuper
