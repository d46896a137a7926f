#include "CommonCpp/FileSystem/AppleDouble.hpp"

#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "Platform/ExtendedAttributes.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Main::FileSystem {
namespace {

// Far above what the attributes of one item can hold on this system (each
// value is at most 64 KiB); bigger images are refused before being read.
constexpr int64_t kMaxImageSize = int64_t{64} << 20;

// Writes bytes to a new file at path (never through a link). The image is
// scratch data that is read back at once: it is neither synced to disk nor
// written through a temporary file, which would cost more than archiving a
// small file.
bool WriteScratchFile(Path const& path, std::vector<uint8_t> const& bytes) {
  int fd = -1;
  do {
    fd = ::open(path.GetCString(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return false;
  }
  bool good = true;
  uint8_t const* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t const written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      good = false;
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  // Not retried: on this system the descriptor is gone even when close
  // reports an interruption.
  return ::close(fd) == 0 && good;
}

}  // namespace

AppleDoublePackResult PackAppleDouble(Path const& source, Path const& target) {
  std::optional<std::vector<Main::Platform::ExtendedAttribute>> attributes =
      Main::Platform::ReadExtendedAttributesQ(source.GetStdString());
  if (!attributes) {
    return {};
  }
  return PackAppleDouble(std::move(*attributes), target);
}

AppleDoublePackResult PackAppleDouble(std::vector<Main::Platform::ExtendedAttribute> attributes, Path const& target) {
  AppleDoublePackResult result;
  if (!RemoveItemForcibly(target) || Exists(target)) {
    return result;
  }
  std::optional<std::vector<uint8_t>> const image = EncodeAppleDoubleQ(MakeAppleDoubleContents(std::move(attributes)));
  if (!image || !WriteScratchFile(target, *image)) {
    return result;
  }
  result.succeeded = true;
  result.isEmpty = *image == EmptyAppleDoubleTemplate;
  return result;
}

bool UnpackAppleDouble(Path const& target, Path const& appleDouble) {
  if (!Exists(target) || !Exists(appleDouble)) {
    return false;
  }
  std::optional<int64_t> const size = GetFileSizeQ(appleDouble);
  if (!size) {
    return false;
  }
  if (*size > kMaxImageSize) {
    errno = 0;
    return false;
  }
  std::optional<std::vector<uint8_t>> const image = ReadFileQ(appleDouble);
  if (!image) {
    return false;
  }
  std::optional<AppleDoubleContents> contents = DecodeAppleDoubleQ(image->data(), image->size());
  if (!contents) {
    errno = 0;
    return false;
  }
  for (Main::Platform::ExtendedAttribute const& attribute : MakeExtendedAttributeList(std::move(*contents))) {
    if (!Main::Platform::WriteExtendedAttribute(target.GetStdString(), attribute.name, attribute.value.data(),
                                                attribute.value.size())) {
      return false;
    }
  }
  return true;
}

}  // namespace Main::FileSystem
