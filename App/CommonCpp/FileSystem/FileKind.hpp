// What kind of item a file-system entry is. The values are stored in archives.
#pragma once

#include <cstdint>

namespace Main::FileSystem {

enum class FileKind : std::uint32_t {
  RegularFile = 0,   // a regular file that is not an alias file
  Directory = 1,
  SymbolicLink = 2,  // the link itself; never followed
  AliasFile = 3,     // never produced on this system: it has no alias files
  Other = 4,         // device, FIFO, socket
};

}  // namespace Main::FileSystem
