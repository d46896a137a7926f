// Files held as the writer of a backup holds its temporary file: an exclusive
// flock. flock locks belong to the open file description, so a descriptor of
// the test's own excludes the backuper in the same process as another process
// would.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace Main::Testing {

// Holds the file as another run's writer would, while it lives.
class HeldFile {
 public:
  explicit HeldFile(std::string const& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << path;
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
  }
  ~HeldFile() { ::close(fd_); }
  HeldFile(HeldFile const&) = delete;
  HeldFile& operator=(HeldFile const&) = delete;

 private:
  int fd_;
};

// Whether someone holds the file: an exclusive lock cannot be had (false when
// the file cannot be opened).
inline bool IsHeld(std::string const& path) {
  int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  bool const held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace Main::Testing
