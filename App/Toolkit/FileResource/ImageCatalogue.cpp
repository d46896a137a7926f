#include "Toolkit/FileResource/ImageCatalogue.hpp"

#include <cstdint>
#include <string>

#include "CommonCpp/Check.hpp"

namespace Main::Ui::FileResource {

namespace {

// One little-endian 16-bit value; any failed or short read stops the program.
uint16_t ReadUint16(std::istream& stream) {
  unsigned char bytes[2] = {};
  stream.read(reinterpret_cast<char*>(bytes), 2);
  CHECK(stream && stream.gcount() == 2);
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

Main::String const& GetImageCatalogueFileName() {
  static Main::String const name = Main::MakeStringFromLiteral("Images.cat");
  return name;
}

void ReadImageCatalogue(std::istream& stream, Registry& registry) {
  for (;;) {
    unsigned char lengthBytes[2] = {};
    stream.read(reinterpret_cast<char*>(lengthBytes), 2);
    if (stream.eof() && stream.gcount() == 0) {
      // The end of the file falls between two records: the normal end.
      return;
    }
    // A single byte of length, or a stream that could not be read at all.
    CHECK(stream && stream.gcount() == 2);
    size_t const length = static_cast<size_t>(lengthBytes[0] | (lengthBytes[1] << 8));

    std::string bytes(length, '\0');
    if (length > 0) {
      stream.read(bytes.data(), static_cast<std::streamsize>(length));
      CHECK(stream && stream.gcount() == static_cast<std::streamsize>(length));
    }
    Main::String const name(std::move(bytes));

    char kind = 0;
    stream.read(&kind, 1);
    CHECK(stream && stream.gcount() == 1);

    if (static_cast<uint8_t>(kind) == kStretchableImageKind) {
      Inset insets;
      insets.left = ReadUint16(stream);
      insets.right = ReadUint16(stream);
      insets.top = ReadUint16(stream);
      insets.bottom = ReadUint16(stream);
      registry.AddImageEntryWithInsets(name, insets);
    } else {
      CHECK(static_cast<uint8_t>(kind) == kPlainImageKind);
      registry.AddImageEntry(name);
    }
  }
}

}  // namespace Main::Ui::FileResource
