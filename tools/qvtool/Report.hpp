// What the archiving commands print: a result line, "result 0 (Done)",
// "result 1 (Failed), error KIND (NAME): PATH" or "result 2 (Canceled)", and
// after an extraction one "NAME -> CHOSEN" line per top-level item.
#pragma once

#include <cstdio>
#include <map>
#include <string>

namespace Qvtool {

inline void PrintDone() { std::printf("result 0 (Done)\n"); }

inline void PrintFailed(unsigned kind, const char* kindName, const char* path) {
  std::printf("result 1 (Failed), error %u (%s): %s\n", kind, kindName, path);
}

inline void PrintCanceled() { std::printf("result 2 (Canceled)\n"); }

// The top-level names of an extraction (any map whose keys and values have
// GetStdString()), sorted by the archive's name.
template <typename Names>
void PrintTopLevelNames(const Names& names) {
  std::map<std::string, std::string> sorted;
  for (const auto& [name, chosen] : names) {
    sorted.emplace(name.GetStdString(), chosen.GetStdString());
  }
  for (const auto& [name, chosen] : sorted) {
    std::printf("%s -> %s\n", name.c_str(), chosen.c_str());
  }
}

}  // namespace Qvtool
