/*
 * Thin wrappers around POSIX calls that return none instead of an error. The calls that fill a
 * caller's buffer (getcwd, readlinkat and the getpw*_r lookups) retry with a buffer doubled each
 * time. They give up once the buffer would pass 1 MiB, so a huge or cut result is never returned.
 * GetItemTypeWithoutFollowing maps lstat's mode onto ItemType.
 */
#include "Platform/PathQueries.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Main::Platform {

std::optional<std::string> GetCurrentDirectoryQ() {
  std::vector<char> buffer(4096);
  // Only ERANGE means the buffer was too small. Sizes go 4096, 8192 and so on up to 1 MiB; any
  // other error, or running out of sizes, gives none.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() >= (size_t{1} << 20)) {
      return std::nullopt;
    }
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

namespace {

// readlinkat of path relative to folder (the link open at folder itself when
// path is empty).
std::optional<std::string> ReadLinkAtQ(int folder, char const* path) {
  // A target that fills the whole buffer may have been cut: read it again
  // with a larger one, so a long target is never returned shortened.
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t const count = readlinkat(folder, path, buffer.data(), buffer.size());
    if (count < 0) {
      return std::nullopt;
    }
    // readlinkat does not add a terminator and fills at most the buffer. A count equal to the size
    // may therefore be a cut target, so only a shorter count is taken as complete.
    if (static_cast<size_t>(count) < buffer.size()) {
      return std::string(buffer.data(), static_cast<size_t>(count));
    }
    if (buffer.size() >= (size_t{1} << 20)) {
      return std::nullopt;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

// AT_FDCWD makes a relative path resolve from the current directory, as readlink would.
std::optional<std::string> ReadSymbolicLinkQ(std::string const& path) { return ReadLinkAtQ(AT_FDCWD, path.c_str()); }

std::optional<std::string> ReadOpenSymbolicLinkQ(int fd) {
  if (fd < 0) {
    return std::nullopt;
  }
  // An empty path makes readlinkat read the link that fd itself refers to, rather than a name
  // inside it.
  return ReadLinkAtQ(fd, "");
}

std::optional<std::string> GetEnvironmentVariableQ(char const* name) {
  char const* value = std::getenv(name);
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

std::optional<std::string> FindHomeInPasswordDatabaseQ(std::optional<std::string> const& userName) {
  long const suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may return -1 when the system gives no suggestion; 16384 bytes is then the first size
  // tried.
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  for (;;) {
    struct passwd record {};
    struct passwd* found = nullptr;
    int const error = userName ? getpwnam_r(userName->c_str(), &record, buffer.data(), buffer.size(), &found)
                               : getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found);
    // ERANGE is the only error worth retrying, with the buffer doubled. Once it reaches 1 MiB the
    // ERANGE falls through to the failure below.
    if (error == ERANGE && buffer.size() < (size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // A missing user gives error 0 with found left null, so both are checked.
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) {
      return std::nullopt;
    }
    return std::string(found->pw_dir);
  }
}

// lstat reports on a final symbolic link itself. Any lstat failure, not only a missing item,
// counts as Missing.
ItemType GetItemTypeWithoutFollowing(std::string const& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    return ItemType::Missing;
  }
  if (S_ISREG(status.st_mode)) {
    return ItemType::RegularFile;
  }
  if (S_ISDIR(status.st_mode)) {
    return ItemType::Directory;
  }
  if (S_ISLNK(status.st_mode)) {
    return ItemType::SymbolicLink;
  }
  return ItemType::Other;
}

}  // namespace Main::Platform
