// The program's log: every entry goes to one sink (the platform log on
// standard error). No levels, no log file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/String.hpp"

namespace Main {

// Writes one entry. Text that is not valid UTF-8 is logged as
// "*** Bad input to LogStdString(): <hex bytes> ***".
void LogStdString(std::string const& text);
void LogString(String const& text);

// Lets `write` compose the text of one entry.
void LogStream(std::function<void(std::ostringstream&)> const& write);

// One entry "Title: 0x01, 0xab" (without a title just the bytes).
void LogData(std::optional<String> const& title, void const* data, int64_t size);
void LogDataWithoutTitle(void const* data, int64_t size);
void LogBytes(std::optional<String> const& title, std::vector<uint8_t> const& bytes);
void LogBytesWithoutTitle(std::vector<uint8_t> const& bytes);

// Logs a single space.
void LogBlankLine();

}  // namespace Main
