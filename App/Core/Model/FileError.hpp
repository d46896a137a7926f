// The result of a failed read of one of the core's JSON files ("Places.json",
// "Settings.json").
#pragma once

#include <cstdint>

namespace Main::Core {

enum class FileError : uint32_t {
  BadContents = 0,         // not a JSON document of the expected shape
  ReadFailed = 1,          // something is at the path but cannot be read as UTF-8 text
  UnsupportedVersion = 2,  // "Version" converts to an integer other than 1
};

}  // namespace Main::Core
