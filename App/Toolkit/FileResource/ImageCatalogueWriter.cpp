#include "Toolkit/FileResource/ImageCatalogueWriter.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"

namespace Main::Ui::FileResource {

namespace {

void AppendUint16(std::string& bytes, uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

}  // namespace

std::string EncodeImageCatalogue(std::vector<ImageCatalogueRecord> const& records) {
  std::string bytes;
  for (ImageCatalogueRecord const& record : records) {
    CHECK(record.name.GetSize() <= kMaxImageNameLength);
    CHECK(record.kind == kPlainImageKind || record.kind == kStretchableImageKind);
    AppendUint16(bytes, static_cast<uint16_t>(record.name.GetSize()));
    bytes += record.name.GetStdString();
    bytes.push_back(static_cast<char>(record.kind));
    if (record.kind == kStretchableImageKind) {
      AppendUint16(bytes, record.left);
      AppendUint16(bytes, record.right);
      AppendUint16(bytes, record.top);
      AppendUint16(bytes, record.bottom);
    }
  }
  return bytes;
}

bool WriteImageCatalogue(FileSystem::Path const& path, std::vector<ImageCatalogueRecord> const& records) {
  return FileSystem::WriteFile(path, EncodeImageCatalogue(records));
}

}  // namespace Main::Ui::FileResource
