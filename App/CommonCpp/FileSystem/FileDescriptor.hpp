// A file descriptor closed when it goes out of scope, and whole-buffer reads from one.
#pragma once

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace Main::FileSystem {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor const&) = delete;
  FileDescriptor& operator=(FileDescriptor const&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Reads until the buffer is full or the file ends; the bytes read, or -1 on a read failure.
inline int64_t ReadFully(int fd, void* buffer, int64_t capacity) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  int64_t filled = 0;
  while (filled < capacity) {
    ssize_t const n = ::read(fd, bytes + filled, static_cast<size_t>(capacity - filled));
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    if (n == 0) {
      break;
    }
    filled += n;
  }
  return filled;
}

}  // namespace Main::FileSystem
