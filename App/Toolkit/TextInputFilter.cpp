/*
 * Filtering walks the UTF-8 text in up to two passes. The first keeps the input as it is until a
 * control character or the limit is met. Only when a control character is met does the second pass
 * rebuild the text, turning line feeds and tabs into output characters and dropping other
 * controls. The count tracks kept code points, so callers can compare it with the limit.
 */
#include "Toolkit/TextInputFilter.hpp"

#include <utf8.h>

#include <string>

namespace Main::Ui {

namespace {

// The range below 0x20 includes tab and line feed, which the second pass maps before it applies
// this test.
bool IsControlCharacter(uint32_t codePoint) { return codePoint < 0x20 || codePoint == 0x7F; }

}  // namespace

TextInputFilterResult FilterTextInputWithLimit(uint32_t lineMode, Main::String const& text, int64_t limit,
                                               bool limitInForce) {
  std::string const& bytes = text.GetStdString();
  TextInputFilterResult result;
  auto it = bytes.begin();
  auto const end = bytes.end();

  // As long as no control character is met, the text stays as it is.
  while (it != end) {
    auto const start = it;
    // Advances it past one code point. Invalid UTF-8 makes utf8::next throw, and nothing here
    // catches it.
    uint32_t const codePoint = utf8::next(it, end);
    if (IsControlCharacter(codePoint)) {
      // Rewinds so that the second loop reads the control character again.
      it = start;
      break;
    }
    ++result.count;
    // Example: limit 3 and "abcd" give replacement "abc" and count 3; "abc" gives count 3 and no
    // replacement.
    if (limitInForce && result.count >= limit) {
      if (it != end) {
        result.replacement = Main::String(std::string(bytes.begin(), it));
      }
      return result;
    }
  }
  if (it == end) {
    return result;
  }

  std::string cleaned(bytes.begin(), it);
  // Dropped controls are not counted. Example: single-line "a\rb\nc" gives "ab c" with count 4.
  while (it != end && !(limitInForce && result.count >= limit)) {
    auto const start = it;
    uint32_t const codePoint = utf8::next(it, end);
    if (codePoint == '\n') {
      cleaned += lineMode == kSingleLineTextInput ? ' ' : '\n';
    } else if (codePoint == '\t') {
      cleaned += ' ';
    } else if (IsControlCharacter(codePoint)) {
      continue;
    } else {
      cleaned.append(start, it);
    }
    ++result.count;
  }
  // A multi-line text whose only control characters are line feeds comes out
  // unchanged: it needs no replacement.
  if (cleaned != bytes) {
    result.replacement = Main::String(std::move(cleaned));
  }
  return result;
}

std::optional<Main::String> FilterTextInputQ(uint32_t lineMode, Main::String const& text) {
  // Limit 0 is ignored because limitInForce is false.
  return FilterTextInputWithLimit(lineMode, text, 0, false).replacement;
}

}  // namespace Main::Ui
