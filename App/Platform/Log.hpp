// The log sink of the platform: standard error, one entry per message, each
// prefixed with a timestamp, the program name and the process and thread ids.
#pragma once

#include <string_view>

namespace Main::Platform {

// Writes one log entry. The text is written as given (callers pass UTF-8);
// a line feed is added unless the text already ends with one.
void WriteLogEntry(std::string_view text);

}  // namespace Main::Platform
