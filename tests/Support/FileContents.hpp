// Whole-file reads and writes for tests, straight through the standard
// library (so they do not depend on the file code under test). A file that
// cannot be read reads as empty.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace Main::Testing {

inline std::string ReadFileText(std::string const& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

inline std::vector<uint8_t> ReadFileBytes(std::string const& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), {});
}

// Creates or truncates the file.
inline void WriteFileText(std::string const& path, std::string const& text) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << text;
}

}  // namespace Main::Testing
