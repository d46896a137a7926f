// The AppleDouble image that carries an item's extended attributes, Finder
// information and resource fork in archives (the "._" entries under
// "__MACOSX" in Zip files, and the extended-attributes records of encrypted
// archives). The layout is the compact one that other Zip tools read and
// write under "__MACOSX"; all numbers are big-endian:
//
//   0   magic 00 05 16 07, version 00 02 00 00, "Mac OS X" and eight spaces
//   24  number of entries (2), then per entry: id, offset, length (4 bytes each)
//       entry 1: id 9 (Finder information) at 50, running to the end of the
//       attribute data; entry 2: id 2 (resource fork) after it
//   50  32 bytes of Finder information, 2 bytes of padding
//   84  "ATTR", debug tag, total size, data start, data length, 12 reserved
//       bytes, flags (2), number of attributes (2)
//   120 attribute entries: data offset (4), data length (4), flags (2), name
//       length with its NUL (1), the name and its NUL, padded to 4 bytes
//   then the attribute values back to back, then the resource fork.
//
// Images read from archives are untrusted: decoding checks every offset and
// length against the image and refuses anything inconsistent.
#pragma once

#include "Platform/ExtendedAttributes.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Main::FileSystem {

// Names under which Finder information and resource forks live as extended
// attributes on this system (after the "user." prefix).
inline constexpr char kFinderInfoAttributeName[] = "com.apple.FinderInfo";
inline constexpr char kResourceForkAttributeName[] = "com.apple.ResourceFork";

struct AppleDoubleContents {
  std::array<std::uint8_t, 32> finderInfo{};  // all zero when there is none
  std::vector<Platform::ExtendedAttribute> attributes;
  std::vector<std::uint8_t> resourceFork;
};

// Sorts an item's attributes into an image's parts: a 32-byte
// kFinderInfoAttributeName goes to the Finder information, a
// kResourceForkAttributeName to the resource fork, the rest stay attributes.
AppleDoubleContents MakeAppleDoubleContents(std::vector<Platform::ExtendedAttribute> attributes);

// The attributes to set on an item for an image's parts, the reverse of
// MakeAppleDoubleContents (all-zero Finder information and an empty resource
// fork give no attribute).
std::vector<Platform::ExtendedAttribute> MakeExtendedAttributeList(AppleDoubleContents contents);

// The image; none when a name is empty, holds a NUL, is longer than 254
// bytes, or the image would not fit the format's 32-bit sizes.
std::optional<std::vector<std::uint8_t>> EncodeAppleDoubleQ(AppleDoubleContents const& contents);

// The parts of an image; none when it is malformed.
std::optional<AppleDoubleContents> DecodeAppleDoubleQ(std::uint8_t const* bytes, std::size_t size);

// The 120-byte image of an item without extended attributes.
std::vector<std::uint8_t> MakeEmptyAppleDoubleTemplate();

// Made once at start-up.
inline std::vector<std::uint8_t> const EmptyAppleDoubleTemplate = MakeEmptyAppleDoubleTemplate();

}  // namespace Main::FileSystem
