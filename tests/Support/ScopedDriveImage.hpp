// A small external drive for tests, as Debian mounts the drives people back up
// to: an image file, formatted, and mounted on a folder through FUSE: NTFS by
// ntfs-3g (on the image itself), exFAT by exfat-fuse (on a loop device). It
// needs root, /dev/fuse and the tools tools/install-deps.sh installs; where the
// machine lacks any of them or refuses the mount, a test skips with the reason
// (QUORVANE_REQUIRE_MOUNT in ScopedTmpfs.hpp).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace Main::Testing {

enum class DriveFormat { Ntfs, Exfat };

// "NTFS" or "exFAT"; also how a test's parameter is shown.
char const* DriveFormatName(DriveFormat format);
inline void PrintTo(DriveFormat format, std::ostream* out) { *out << DriveFormatName(format); }

class ScopedDriveImage {
 public:
  // Makes the image file (which must not exist) of the size, formats it and
  // mounts it on the folder, made when missing.
  ScopedDriveImage(DriveFormat format, std::string image, std::string folder,
                   std::uint64_t size = std::uint64_t{16} << 20);
  // Unmounts the drive and gives its loop device back, also after a failed
  // assertion; the image file stays for the scratch folder to remove.
  ~ScopedDriveImage();
  ScopedDriveImage(ScopedDriveImage const&) = delete;
  ScopedDriveImage& operator=(ScopedDriveImage const&) = delete;

  bool IsMounted() const { return mounted_; }
  // Why the drive could not be had; empty when it is mounted.
  std::string const& GetFailure() const { return failure_; }
  std::string const& Get() const { return folder_; }
  std::string operator/(std::string const& relative) const { return folder_ + "/" + relative; }

 private:
  bool Make(DriveFormat format, std::uint64_t size);

  std::string image_;
  std::string folder_;
  std::string loopDevice_;
  bool mounted_ = false;
  std::string failure_;
};

}  // namespace Main::Testing
