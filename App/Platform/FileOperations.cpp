/*
 * Whole-item file operations built directly on POSIX calls. Removal and copying walk folder trees
 * by recursion: RemoveAt works through open directory descriptors, while CopyRecursively works on
 * paths. MoveItem tries RenameWithoutReplacing first and, across file systems, falls back to
 * CopyTree followed by RemoveTree. WriteFileAtomically writes to a hidden, randomly named sibling
 * built by MakeTemporarySibling and renames it over the target. RemoveAtomicWriteLeftovers finds
 * such siblings with MakeTemporaryBase and IsTemporaryName, so the three naming helpers must stay
 * in step.
 */
#include "Platform/FileOperations.hpp"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Main::Platform {
namespace {

// Callers still check the result, because close can report a failed write-back of data written
// earlier.
int RetryClose(int fd) {
  // close is not retried on EINTR on Linux: the descriptor is gone either way.
  return ::close(fd);
}

// Loops because write may store fewer bytes than asked: with 10 bytes and a first write of 4, the
// pointer moves by 4 and 6 remain. EINTR retries; any other error stops with write's errno left in
// place.
bool WriteAll(int fd, std::uint8_t const* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t const written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Trailing slashes are ignored, then the last component and the slashes before it are dropped:
// "a/b/" gives "a", "a//b" gives "a", "/a" and "/" give "/", and "a" gives ".".
std::string ParentOf(std::string const& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') {
    --end;
  }
  std::size_t const slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) {
    return ".";
  }
  std::size_t parentEnd = slash;
  while (parentEnd > 0 && path[parentEnd - 1] == '/') {
    --parentEnd;
  }
  return parentEnd == 0 ? std::string("/") : path.substr(0, parentEnd);
}

// Removes the entry `name` of the open directory `dirFd`, and its contents.
bool RemoveAt(int dirFd, char const* name) {
  // Without AT_REMOVEDIR this removes a file or a link itself, never a link's target; a directory
  // fails with EISDIR (or EPERM), which leads to the recursive removal below.
  if (::unlinkat(dirFd, name, 0) == 0) {
    return true;
  }
  if (errno != EISDIR && errno != EPERM) {
    return false;
  }
  // O_NOFOLLOW makes the open fail if the name has become a link since the unlink attempt, so the
  // walk never descends into a link's target.
  int const fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  DIR* const dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  // A failed entry only clears ok; the walk goes on, so as much as possible is removed even when
  // false is returned.
  bool ok = true;
  // Names are collected first: removing while reading may skip entries.
  std::vector<std::string> names;
  while (true) {
    errno = 0;
    dirent const* entry = ::readdir(dir);
    if (entry == nullptr) {
      // readdir returns null both at the end and on error; errno was zeroed before the call, so a
      // nonzero value marks a failed listing.
      ok = errno == 0;
      break;
    }
    std::string entryName(entry->d_name);
    if (entryName != "." && entryName != "..") {
      names.push_back(std::move(entryName));
    }
  }
  for (std::string const& entryName : names) {
    // Children are named relative to the open directory's descriptor rather than by path. The call
    // comes before "&& ok" so an earlier failure does not skip it.
    ok = RemoveAt(::dirfd(dir), entryName.c_str()) && ok;
  }
  ::closedir(dir);
  // The directory itself goes last; it fails while any entry is left in it.
  return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 && ok;
}

// The destination is created with O_EXCL and mode 0600, so an existing item is never written over
// and the copy stays private until the source's mode is applied. On any failure the partial
// destination is unlinked.
bool CopyFileContents(std::string const& source, std::string const& destination, mode_t mode) {
  int const in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    return false;
  }
  int const out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  // 262144 bytes is a 256 KiB read buffer.
  std::vector<std::uint8_t> buffer(262144);
  while (ok) {
    ssize_t const got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      ok = false;
    } else if (got == 0) {
      break;
    } else {
      ok = WriteAll(out, buffer.data(), static_cast<std::size_t>(got));
    }
  }
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the type bits. fchmod
  // ignores the umask, so these bits match the source's exactly. It runs even after a failed read
  // or write, and ok keeps the first failure.
  ok = ::fchmod(out, mode & 07777) == 0 && ok;
  ok = RetryClose(out) == 0 && ok;
  ::close(in);
  if (!ok) {
    ::unlink(destination.c_str());
  }
  return ok;
}

bool CopyRecursively(std::string const& source, std::string const& destination) {
  struct stat st {};
  if (::lstat(source.c_str(), &st) != 0) {
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    // readlink neither terminates nor reports truncation, so the buffer is one byte longer than
    // st_size. A result that fills it means the target changed size, and the copy fails. When
    // st_size is 0 a 256-byte buffer is used; st_size 12 gives 13 bytes, and a 12-byte result is
    // accepted.
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t const length = ::readlink(source.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
      return false;
    }
    return ::symlink(std::string(target.data(), static_cast<std::size_t>(length)).c_str(),
                     destination.c_str()) == 0;
  }
  if (S_ISREG(st.st_mode)) {
    return CopyFileContents(source, destination, st.st_mode);
  }
  if (!S_ISDIR(st.st_mode)) {
    return false;  // devices, pipes and sockets are not copied
  }
  if (::mkdir(destination.c_str(), 0700) != 0) {
    return false;
  }
  int const fd = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* const dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    if (fd >= 0) {
      ::close(fd);
    }
    return false;
  }
  std::string const sourceFolder = source + "/";
  std::string const destinationFolder = destination + "/";
  bool ok = true;
  // Stops at the first child that fails; what was already copied is left for CopyTree to remove.
  while (ok) {
    errno = 0;
    dirent const* entry = ::readdir(dir);
    if (entry == nullptr) {
      ok = errno == 0;
      break;
    }
    std::string const name(entry->d_name);
    if (name == "." || name == "..") {
      continue;
    }
    ok = CopyRecursively(sourceFolder + name, destinationFolder + name);
  }
  ::closedir(dir);
  return ::chmod(destination.c_str(), st.st_mode & 07777) == 0 && ok;
}

// The temporary files WriteFileAtomically writes for a path are named by the
// path's name, hidden and kept short enough for the name limit, followed by
// "." with 16 lowercase hexadecimal digits and ".tmp".
constexpr std::size_t kTemporarySuffixLength = 21;

// Takes the last path component, ignoring trailing slashes, puts "." before it and keeps at most
// 200 bytes of it, so a temporary name is at most 1 + 200 + 21 = 222 bytes. For "/d/notes.txt" the
// base is ".notes.txt".
std::string MakeTemporaryBase(std::string const& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') {
    --end;
  }
  std::size_t const slash = path.rfind('/', end - 1);
  std::string const name = path.substr(slash == std::string::npos ? 0 : slash + 1,
                                       end - (slash == std::string::npos ? 0 : slash + 1));
  return "." + name.substr(0, 200);
}

std::string MakeTemporarySibling(std::string const& path) {
  // Each thread seeds its own generator once from random_device, so threads share no generator
  // state.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char suffix[32];
  // "." plus 16 zero-padded lowercase hex digits plus ".tmp" is 21 characters, the length
  // kTemporarySuffixLength states; a value of 0xff gives ".00000000000000ff.tmp".
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(generator()));
  std::string const parent = ParentOf(path);
  return (parent == "/" ? std::string("/") : parent + "/") + MakeTemporaryBase(path) + suffix;
}

// Accepts only the exact shape MakeTemporarySibling produces for this base. With base ".a",
// ".a.0123456789abcdef.tmp" (23 = 2 + 21 characters) matches, while uppercase hex or a different
// length does not.
bool IsTemporaryName(std::string const& name, std::string const& base) {
  if (name.size() != base.size() + kTemporarySuffixLength || name.compare(0, base.size(), base) != 0 ||
      name[base.size()] != '.' || name.compare(name.size() - 4, 4, ".tmp") != 0) {
    return false;
  }
  for (std::size_t i = base.size() + 1; i < name.size() - 4; ++i) {
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool CreateDirectory(std::string const& path, bool intermediates, FolderAccess access) {
  // mkdir reduces this mode by the umask.
  mode_t const mode = access == FolderAccess::Private ? 0700 : 0777;
  if (::mkdir(path.c_str(), mode) == 0) {
    return true;
  }
  // Only ENOENT (a parent is missing) leads to making parents; any other failure, including an
  // existing path, returns false.
  if (!intermediates || errno != ENOENT) {
    return false;
  }
  std::string const parent = ParentOf(path);
  // ParentOf gives "/" for "/" and "." for a bare name like ".", which ends the recursion there.
  if (parent == path) {
    return false;
  }
  struct stat st {};
  // stat follows links, so a link to a directory counts as an existing parent.
  if (::stat(parent.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      return false;
    }
  } else if (!CreateDirectory(parent, true, access)) {
    return false;
  }
  return ::mkdir(path.c_str(), mode) == 0;
}

bool CreateEmptyFile(std::string const& path) {
  // O_TRUNC empties an existing file, and O_NOFOLLOW makes the open fail when the final component
  // is a link.
  int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    return false;
  }
  return RetryClose(fd) == 0;
}

bool CreateSymbolicLink(std::string const& linkPath, std::string const& target) {
  return ::symlink(target.c_str(), linkPath.c_str()) == 0;
}

bool RemoveTree(std::string const& path) {
  return RemoveAt(AT_FDCWD, path.c_str());
}

bool CopyTree(std::string const& source, std::string const& destination) {
  struct stat st {};
  // The copy starts only when lstat reports ENOENT; an existing item or any other lookup error
  // fails before anything is written.
  if (::lstat(destination.c_str(), &st) == 0 || errno != ENOENT) {
    return false;
  }
  if (CopyRecursively(source, destination)) {
    return true;
  }
  // A partial copy is removed, so a failed CopyTree leaves no destination behind.
  if (::lstat(destination.c_str(), &st) == 0) {
    RemoveTree(destination);
  }
  return false;
}

bool MoveItem(std::string const& source, std::string const& destination) {
  struct stat st {};
  // A missing source fails here, before any rename or copy is tried.
  if (::lstat(source.c_str(), &st) != 0) {
    return false;
  }
  if (RenameWithoutReplacing(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str())) {
    return true;
  }
  if (errno != EXDEV) {
    return false;
  }
  // If the copy succeeds but removing the source fails, both items remain and false is returned.
  return CopyTree(source, destination) && RemoveTree(source);
}

bool RenameWithoutReplacing(int fromFolder, char const* fromName, int toFolder, char const* toName) {
  // With RENAME_NOREPLACE the kernel checks and renames in one step, failing with EEXIST when the
  // name is taken.
  if (::renameat2(fromFolder, fromName, toFolder, toName, RENAME_NOREPLACE) == 0) {
    return true;
  }
  // The file system refuses the flag (or the rename itself is refused, which
  // the plain rename then tells as well).
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  struct stat status {};
  // Looked up without following links, so even a dangling link counts as taking the name.
  if (::fstatat(toFolder, toName, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  // Only ENOENT from the lookup allows the plain rename; any other lookup error returns false with
  // that errno.
  return errno == ENOENT && ::renameat(fromFolder, fromName, toFolder, toName) == 0;
}

bool WriteFileAtomically(std::string const& path, std::uint8_t const* bytes, std::size_t size,
                         std::optional<std::uint32_t> createMode) {
  // The mode is createMode when given; otherwise it comes from an existing regular file at the
  // path (lstat, so a link there gives no mode); otherwise it stays empty and open applies 0666
  // less the umask.
  std::optional<mode_t> mode;
  if (createMode) {
    mode = static_cast<mode_t>(*createMode & 07777);
  } else {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      mode = st.st_mode & 07777;
    }
  }
  std::string temporary;
  int fd = -1;
  // Up to 16 random names are tried; only EEXIST (a name collision) moves on to the next, and any
  // other error ends at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = MakeTemporarySibling(path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                mode ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) {
      return false;
    }
  }
  if (fd < 0) {
    return false;
  }
  bool ok = WriteAll(fd, bytes, size);
  if (ok && mode) {
    ok = ::fchmod(fd, *mode) == 0;
  }
  // Data is flushed before the rename so the path never names a file whose contents are not yet on
  // disk; after a failure the later steps are skipped, but close still runs.
  ok = ok && ::fsync(fd) == 0;
  ok = RetryClose(fd) == 0 && ok;
  // rename replaces whatever the path names in one step; a link at the path is replaced, not
  // followed.
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    // errno is saved because unlink may overwrite it, so the caller sees the reason of the step
    // that failed.
    int const error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
  }
  // Make the rename itself durable; a folder that cannot be synced is no failure.
  int const dirFd = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

// Scans the path's parent folder for names matching this path's temporary-name pattern.
void RemoveAtomicWriteLeftovers(std::string const& path) {
  std::string const base = MakeTemporaryBase(path);
  int const fd = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* const folder = fd < 0 ? nullptr : ::fdopendir(fd);
  if (folder == nullptr) {
    if (fd >= 0) {
      ::close(fd);
    }
    return;
  }
  // Names first, removals after: the listing is not changed while it is read.
  std::vector<std::string> names;
  // A readdir error ends the listing like its end does; leftovers not yet listed are simply
  // skipped.
  while (dirent const* const entry = ::readdir(folder)) {
    if (IsTemporaryName(entry->d_name, base)) {
      names.emplace_back(entry->d_name);
    }
  }
  for (std::string const& name : names) {
    struct stat st {};
    // Each candidate is checked again without following links, relative to the open folder, and
    // only regular files are unlinked.
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(fd, name.c_str(), 0);
    }
  }
  ::closedir(folder);
}

}  // namespace Main::Platform
