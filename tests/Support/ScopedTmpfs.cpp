/*
 * Mounts scratch file systems and read-only bind mounts for failure tests, each recording a
 * failure text instead of throwing when not root or refused.
 */
#include "Support/ScopedTmpfs.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace Main::Testing {

namespace {

// Applied to every mount and kept on the read-only remount.
constexpr unsigned long kMountFlags = MS_NOSUID | MS_NODEV | MS_NOEXEC;

}  // namespace

ScopedTmpfs::ScopedTmpfs(std::string folder, std::string const& options, std::string const& type)
    : folder_(std::move(folder)) {
  if (::geteuid() != 0) {
    failure_ = "mounting a " + type + " needs root";
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  // The source is only a label, since tmpfs and ramfs need no device.
  if (::mount("quorvane-test", folder_.c_str(), type.c_str(), kMountFlags, options.c_str()) != 0) {
    failure_ = "the system refused to mount a " + type + ": " + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

ScopedTmpfs::~ScopedTmpfs() {
  // A lazy detach succeeds even while files inside are still open.
  if (mounted_) {
    ::umount2(folder_.c_str(), MNT_DETACH);
  }
}

std::optional<std::string> ScopedTmpfs::MakeReadOnly() const {
  // A remount replaces the flags, so the same flags are passed again beside MS_RDONLY.
  if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | kMountFlags, nullptr) != 0) {
    return std::string("the system refused to remount the tmpfs read-only: ") + std::strerror(errno);
  }
  return std::nullopt;
}

ReadOnlyFolder::ReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {
  if (::geteuid() != 0) {
    failure_ = "making a folder read-only for root needs a mount, and mounting needs root";
    return;
  }
  if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    failure_ = std::string("the system refused to bind a folder on itself: ") + std::strerror(errno);
    return;
  }
  // Set before the read-only remount, so a failed remount still leaves the bind mount for the
  // destructor to remove.
  mounted_ = true;
  // A bind mount only becomes read-only through a second, remounting call with MS_BIND.
  if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    failure_ = std::string("the system refused to make a bound folder read-only: ") + std::strerror(errno);
  }
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (mounted_) {
    ::umount2(folder_.c_str(), MNT_DETACH);
  }
}

void FillUp(std::string const& path) {
  int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  std::string const chunk(size_t{64} << 10, 'x');
  // Writes 64 KiB pieces until one comes up short, then 4096 bytes, then single bytes, so the last
  // partial block is filled too.
  for (size_t size : {chunk.size(), size_t{4096}, size_t{1}}) {
    while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  ::close(fd);
  struct statvfs info {};
  ASSERT_EQ(::statvfs(path.c_str(), &info), 0);
  // Checks the blocks left for unprivileged users.
  ASSERT_EQ(info.f_bavail, 0u) << "the file system is not full";
}

}  // namespace Main::Testing
