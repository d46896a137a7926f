#include "Toolkit/FileResource/LineErrorText.hpp"

#include <utility>

namespace Main::Ui::FileResource {

namespace {

Main::String Joined(std::string place, std::string_view message) {
  place += ": ";
  place += message;
  return Main::String(std::move(place));
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

Main::String LineErrorText(int64_t line, std::string_view message) {
  return Joined("Line " + std::to_string(line), message);
}

Main::String LineColumnErrorText(int64_t line, int64_t column, std::string_view message) {
  return Joined("Line " + std::to_string(line) + ", column " + std::to_string(column), message);
}

Main::String LineLevelErrorText(int64_t line, int64_t level, std::string_view message) {
  return Joined("Line " + std::to_string(line) + " (level " + std::to_string(level) + ")", message);
}

}  // namespace Main::Ui::FileResource
