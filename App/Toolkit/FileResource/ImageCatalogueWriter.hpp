// Writing the image catalogue "Images.cat" (format in ImageCatalogue.hpp).
// Used at build time by qvresources (tools/resources), and by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/FileResource/Registry.hpp"

namespace Main::Ui::FileResource {

// One record of the catalogue. The insets are whole points and are written
// for stretchable records only.
struct ImageCatalogueRecord {
  Main::String name;
  uint8_t kind = kPlainImageKind;
  uint16_t left = 0;
  uint16_t right = 0;
  uint16_t top = 0;
  uint16_t bottom = 0;
  friend bool operator==(ImageCatalogueRecord const&, ImageCatalogueRecord const&) = default;
};

// The longest name a record can hold, in bytes.
inline constexpr int64_t kMaxImageNameLength = 65535;

// The catalogue's bytes: the records in order. A name longer than
// kMaxImageNameLength or a kind other than plain or stretchable stops the program.
std::string EncodeImageCatalogue(std::vector<ImageCatalogueRecord> const& records);

// Replaces the file at path with the encoded records, atomically; false when
// the file cannot be written.
bool WriteImageCatalogue(FileSystem::Path const& path, std::vector<ImageCatalogueRecord> const& records);

}  // namespace Main::Ui::FileResource
