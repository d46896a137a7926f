// The failure of one item of a backup run.
#pragma once

#include <cstdint>

#include "CommonCpp/FileSystem/Path.hpp"

namespace Main::Core::Backuper {

// kind: 0 bad file kind of the source, 1 no file name in the source, 2 the
// source is a loop, 3 the source is not absolute, 4 the source cannot be read,
// 5 tilde expansion of the source failed, 6 the destination file exists, 7 the
// destination is not absolute, 8 tilde expansion of the destination failed,
// 9 the destination is inside the source, 10 a folder cannot be created, 11 a
// file cannot be deleted, 12 a file of a bad kind, 13 a file cannot be read,
// 14 a file cannot be written.
struct Error {
  uint32_t kind = 0;
  FileSystem::Path path;
};

}  // namespace Main::Core::Backuper
