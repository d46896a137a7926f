#include "Support/ScopedDriveImage.hpp"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace Main::Testing {

namespace {

// The tool's path, looked for on PATH and then where Debian keeps the tools
// of the administrator, which a normal PATH may leave out.
QString FindTool(char const* name) {
  QString const tool = QString::fromUtf8(name);
  QString const found = QStandardPaths::findExecutable(tool);
  return found.isEmpty() ? QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                         : found;
}

// Runs the tool with the arguments to its end; what it printed, or none with
// the reason in failure when it is missing, does not start or fails.
std::optional<std::string> RunToolQ(char const* name, QStringList const& arguments, std::string& failure) {
  QString const path = FindTool(name);
  if (path.isEmpty()) {
    failure = std::string(name) + " is not installed (tools/install-deps.sh installs it)";
    return std::nullopt;
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(path, arguments);
  // A bound for a tool that hangs, not a wait for anything to happen.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished(5000);
    failure = std::string(name) + " did not finish";
    return std::nullopt;
  }
  std::string const output = process.readAll().trimmed().toStdString();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    failure = std::string(name) + " failed: " + output;
    return std::nullopt;
  }
  return output;
}

}  // namespace

char const* DriveFormatName(DriveFormat format) { return format == DriveFormat::Ntfs ? "NTFS" : "exFAT"; }

ScopedDriveImage::ScopedDriveImage(DriveFormat format, std::string image, std::string folder, std::uint64_t size)
    : image_(std::move(image)), folder_(std::move(folder)) {
  if (!Make(format, size)) {
    failure_ = std::string("no ") + DriveFormatName(format) + " drive: " + failure_;
  }
}

bool ScopedDriveImage::Make(DriveFormat format, std::uint64_t size) {
  if (::geteuid() != 0) {
    failure_ = "mounting a drive image needs root";
    return false;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    failure_ = std::string("the machine has no FUSE: /dev/fuse: ") + std::strerror(errno);
    return false;
  }
  int const fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    failure_ = "cannot make the image file " + image_ + ": " + std::strerror(errno);
    if (fd >= 0) {
      ::close(fd);
    }
    return false;
  }
  ::close(fd);
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);

  QString const image = QString::fromStdString(image_);
  QString const folder = QString::fromStdString(folder_);
  if (format == DriveFormat::Ntfs) {
    // Quick, and forced: the image is no block device.
    if (!RunToolQ("mkntfs", {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-f"), image}, failure_) ||
        !RunToolQ("ntfs-3g", {image, folder}, failure_)) {
      return false;
    }
    mounted_ = true;
    return true;
  }

  // exfat-fuse mounts block devices only.
  if (!RunToolQ("mkfs.exfat", {image}, failure_)) {
    return false;
  }
  std::optional<std::string> const device =
      RunToolQ("losetup", {QStringLiteral("--find"), QStringLiteral("--show"), image}, failure_);
  if (!device) {
    return false;
  }
  loopDevice_ = *device;
  if (!RunToolQ("mount.exfat-fuse", {QString::fromStdString(loopDevice_), folder}, failure_)) {
    return false;
  }
  mounted_ = true;
  return true;
}

ScopedDriveImage::~ScopedDriveImage() {
  if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) {
    ::umount2(folder_.c_str(), MNT_DETACH);
  }
  if (!loopDevice_.empty()) {
    // A device its file system's process still holds is let go when that
    // process lets go of it.
    std::string ignored;
    RunToolQ("losetup", {QStringLiteral("--detach"), QString::fromStdString(loopDevice_)}, ignored);
  }
}

}  // namespace Main::Testing
