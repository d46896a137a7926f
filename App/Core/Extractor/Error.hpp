// The outcome of a failed extraction.
#pragma once

#include <cstdint>

#include "CommonCpp/FileSystem/Path.hpp"

namespace Main::Core::Extractor {

// kind 0-20: 0 folder not created, 1 symbolic link not created, 2 dangerous
// subpath, 3 file not deleted, 4 unexpected extended-attributes subpath,
// 5 suspicious extended-attributes target, 6 extended-attributes error, 7 file
// already exists, 8 additional Mac attributes error, 9 extended Mac attributes
// error, 10 file not read, 11 subpath not read, 12 bad subpath, 13 subpath of a
// bad file kind, 14 suspicious subpath, 15 encrypted-stream error (typically a
// wrong secret key), 16 plaintext stream error, 17 Unix attributes error,
// 18 symbolic link error, 19 unsupported archive version, 20 file not written.
struct Error {
  uint32_t kind = 0;
  FileSystem::Path path;
};

}  // namespace Main::Core::Extractor
