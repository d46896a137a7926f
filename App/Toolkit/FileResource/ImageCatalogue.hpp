// The image catalogue file "Images.cat", one of the application's resources.
//
// It is a plain sequence of records up to the end of the file: no header,
// record count, version or trailer. Integers are little-endian. A record:
//
//   2 bytes  name length N, unsigned (0 to 65,535; 0 is the empty name)
//   N bytes  the image resource name, UTF-8, not terminated
//   1 byte   kind: 0 plain image, 1 stretchable image
//   8 bytes  kind 1 only: the left, right, top and bottom cap insets in whole
//            points, 2 bytes each, in that order
//
// A plain record is 3 + N bytes, a stretchable one 11 + N. A later record
// replaces an earlier one of the same name.
#pragma once

#include <istream>

#include "CommonCpp/String.hpp"
#include "Toolkit/FileResource/Registry.hpp"

namespace Main::Ui::FileResource {

// "Images.cat".
Main::String const& GetImageCatalogueFileName();

// Reads every record from the stream's position to its end into the
// registry's catalogue, in file order. There is no recovery from a bad
// catalogue: a stream that cannot be read, a truncated record or a kind other
// than 0 or 1 stops the program.
void ReadImageCatalogue(std::istream& stream, Registry& registry);

}  // namespace Main::Ui::FileResource
