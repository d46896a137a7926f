// Packing an item's extended attributes into an AppleDouble image file and
// unpacking such a file onto an item (see AppleDoubleImage.hpp for the image).
// Only "user." attributes are carried; they are stored without that prefix.
#pragma once

#include "CommonCpp/FileSystem/AppleDoubleImage.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Platform/ExtendedAttributes.hpp"

#include <vector>

namespace Main::FileSystem {

struct AppleDoublePackResult {
  bool succeeded = false;
  bool isEmpty = false;  // the item has no extended attributes worth storing
};

// Writes the image of the source's attributes (a link's own, never its
// target's) to a new file at target, replacing whatever was there. The
// target is left behind when a later step fails.
AppleDoublePackResult PackAppleDouble(Path const& source, Path const& target);

// The same with the attributes read already (as Platform reads them), for a
// caller that read them from an open item.
AppleDoublePackResult PackAppleDouble(std::vector<Main::Platform::ExtendedAttribute> attributes, Path const& target);

// Sets the attributes of the image file onto target (never through a link).
// False when either item is missing, the image is malformed or larger than
// any attribute set could be, or an attribute cannot be set; errno then says
// why (ENOTSUP when the target's file system holds no extended attributes),
// 0 for the image itself.
bool UnpackAppleDouble(Path const& target, Path const& appleDouble);

}  // namespace Main::FileSystem
