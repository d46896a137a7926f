// The texts of errors found in a line of a resource text (a layout, the image
// manifest): one form for every reader, so that a message reads alike
// wherever it comes from and tests can match it byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "CommonCpp/String.hpp"

namespace Main::Ui::FileResource {

// "\"text\"": a name or a piece of the line as written, in double quotes
// (nothing inside is escaped).
std::string Quoted(std::string_view text);

// "Line 12: message".
Main::String LineErrorText(int64_t line, std::string_view message);
// "Line 12, column 5: message" (the column counted from 1).
Main::String LineColumnErrorText(int64_t line, int64_t column, std::string_view message);
// "Line 12 (level 2): message" (the level of indentation, from 0).
Main::String LineLevelErrorText(int64_t line, int64_t level, std::string_view message);

}  // namespace Main::Ui::FileResource
