#include "CommonCpp/FileSystem/AppleDouble.hpp"

#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "Platform/ExtendedAttributes.hpp"

namespace Main::FileSystem {
namespace {

// Far above what the attributes of one item can hold on this system (each
// value is at most 64 KiB); bigger images are refused before being read.
constexpr int64_t kMaxImageSize = int64_t{64} << 20;

}  // namespace

AppleDoublePackResult PackAppleDouble(Path const& source, Path const& target) {
  AppleDoublePackResult result;
  if (!RemoveItemForcibly(target) || Exists(target)) {
    return result;
  }
  std::optional<std::vector<Main::Platform::ExtendedAttribute>> attributes =
      Main::Platform::ReadExtendedAttributesQ(source.GetStdString());
  if (!attributes) {
    return result;
  }
  std::optional<std::vector<uint8_t>> const image =
      EncodeAppleDoubleQ(MakeAppleDoubleContents(std::move(*attributes)));
  if (!image || !WriteFile(target, *image, 0600)) {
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
  if (!size || *size > kMaxImageSize) {
    return false;
  }
  std::optional<std::vector<uint8_t>> const image = ReadFileQ(appleDouble);
  if (!image) {
    return false;
  }
  std::optional<AppleDoubleContents> contents = DecodeAppleDoubleQ(image->data(), image->size());
  if (!contents) {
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
