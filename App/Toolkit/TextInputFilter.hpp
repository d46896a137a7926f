// Cleaning of text typed or pasted into text fields and text areas: control
// characters are removed, tabs become spaces, line feeds become spaces in
// single-line fields, and the text can be cut to a number of characters
// (code points).
#pragma once

#include <cstdint>
#include <optional>

#include "CommonCpp/String.hpp"

namespace Main::Ui {

// Line mode 1 is a single-line field; any other value is multi-line.
inline constexpr uint32_t kSingleLineTextInput = 1;

struct TextInputFilterResult {
  // Present only when the filtered text differs from the input.
  std::optional<Main::String> replacement;
  // Code points in the filtered text, counted up to the limit.
  int64_t count = 0;
};

TextInputFilterResult FilterTextInputWithLimit(uint32_t lineMode, Main::String const& text, int64_t limit,
                                               bool limitInForce);

// The cleaned text without a limit; empty when the text needs no change.
std::optional<Main::String> FilterTextInputQ(uint32_t lineMode, Main::String const& text);

}  // namespace Main::Ui
