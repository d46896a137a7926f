#include "Palette.hpp"

#include <cstdio>
#include <string_view>
#include <vector>

#include "CommonCpp/StringOps.hpp"

namespace Main::Tools::Resources {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool IsTokenName(std::string_view token) {
  if (token.empty()) {
    return false;
  }
  for (char const c : token) {
    bool const ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) {
      return false;
    }
  }
  return true;
}

std::optional<PaletteColor> ParseColorQ(std::string_view text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
    return std::nullopt;
  }
  uint8_t bytes[4] = {0, 0, 0, 255};
  for (size_t i = 1; i < text.size(); ++i) {
    char const c = text[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    size_t const index = (i - 1) / 2;
    bytes[index] = static_cast<uint8_t>(i % 2 == 1 ? digit << 4 : bytes[index] | digit);
  }
  return PaletteColor{bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::string HexRgb(PaletteColor const& color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.red, color.green, color.blue);
  return text;
}

// The alpha as an SVG opacity, at most four decimals ("0.5", "0.1255").
std::string OpacityText(uint8_t alpha) {
  char text[16];
  std::snprintf(text, sizeof text, "%.4f", alpha / 255.0);
  std::string result = text;
  while (result.back() == '0') {
    result.pop_back();
  }
  if (result.back() == '.') {
    result.pop_back();
  }
  return result;
}

// The opacity property of a colour property that can take a colour with alpha.
std::optional<std::string> OpacityPropertyQ(std::string_view property) {
  if (property == "fill" || property == "stroke") {
    return std::string(property) + "-opacity";
  }
  if (property == "stop-color") {
    return std::string("stop-opacity");
  }
  return std::nullopt;
}

bool IsPropertyChar(char c) { return (c >= 'a' && c <= 'z') || c == '-'; }

// The property name that ends at `end` (exclusive) of the text.
std::string_view PropertyBefore(std::string_view text, size_t end) {
  size_t start = end;
  while (start > 0 && IsPropertyChar(text[start - 1])) {
    --start;
  }
  return text.substr(start, end - start);
}

size_t SkipBlanksBack(std::string_view text, size_t end) {
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n')) {
    --end;
  }
  return end;
}

// The colour with alpha written over the token. `out` holds the text before
// the token; `after` the text after it.
std::optional<std::string> ColorWithAlpha(std::string_view out, std::string_view after, PaletteColor const& color) {
  std::string const rgb = HexRgb(color);
  std::string const opacity = OpacityText(color.alpha);
  size_t const end = SkipBlanksBack(out, out.size());
  if (end == 0) {
    return std::nullopt;
  }
  char const last = out[end - 1];
  if ((last == '"' || last == '\'') && !after.empty() && after.front() == last) {
    // An attribute: NAME="{{TOKEN}}".
    size_t const equals = SkipBlanksBack(out, end - 1);
    if (equals == 0 || out[equals - 1] != '=') {
      return std::nullopt;
    }
    auto const property = OpacityPropertyQ(PropertyBefore(out, SkipBlanksBack(out, equals - 1)));
    if (!property) {
      return std::nullopt;
    }
    return rgb + last + " " + *property + "=" + last + opacity;
  }
  if (last == ':') {
    // A style property: NAME:{{TOKEN}}, ended by ";" or the end of the style.
    auto const property = OpacityPropertyQ(PropertyBefore(out, SkipBlanksBack(out, end - 1)));
    char const next = after.empty() ? '\0' : after.front();
    if (!property || (next != ';' && next != '"' && next != '\'' && next != '}' && next != ' ')) {
      return std::nullopt;
    }
    return rgb + ";" + *property + ":" + opacity;
  }
  return std::nullopt;
}

}  // namespace

std::variant<Palettes, PaletteError> ParsePalettes(std::string const& text) {
  Palettes palettes;
  int64_t lineNumber = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    ++lineNumber;
    std::string_view const line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (line.find('\r') != std::string_view::npos) {
      return PaletteError{lineNumber, "carriage return in the line (lines end with a line feed alone)"};
    }
    std::vector<std::string_view> const fields = SplitAtBlanks(line);
    if (fields.empty() || fields[0].starts_with('#')) {
      continue;
    }
    if (fields.size() != 3) {
      return PaletteError{lineNumber, "expected PALETTE TOKEN #RRGGBB or #RRGGBBAA"};
    }
    if (fields[0] == "-") {
      return PaletteError{lineNumber, "\"-\" means no palette and cannot name one"};
    }
    if (!IsTokenName(fields[1])) {
      return PaletteError{lineNumber, "token " + Quoted(fields[1]) + " is not letters, digits, \"_\", \"-\" and \".\""};
    }
    auto const color = ParseColorQ(fields[2]);
    if (!color) {
      return PaletteError{lineNumber, "colour " + Quoted(fields[2]) + " is not #RRGGBB or #RRGGBBAA"};
    }
    Palette& palette = palettes[std::string(fields[0])];
    if (!palette.emplace(std::string(fields[1]), *color).second) {
      return PaletteError{lineNumber, "token " + Quoted(fields[1]) + " is already in palette " + Quoted(fields[0])};
    }
  }
  return palettes;
}

std::variant<std::string, std::string> ApplyPalette(std::string const& svg, Palette const* palette) {
  std::string out;
  size_t position = 0;
  for (;;) {
    size_t const open = svg.find("{{", position);
    if (open == std::string::npos) {
      out.append(svg, position);
      return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(out));
    }
    out.append(svg, position, open - position);
    size_t const close = svg.find("}}", open + 2);
    std::string_view const token =
        close == std::string::npos ? std::string_view() : std::string_view(svg).substr(open + 2, close - open - 2);
    if (!IsTokenName(token)) {
      return std::variant<std::string, std::string>(std::in_place_index<1>, "\"{{\" opens no {{TOKEN}}");
    }
    if (palette == nullptr) {
      return std::variant<std::string, std::string>(std::in_place_index<1>,
                                                    "token {{" + std::string(token) + "}} but no palette");
    }
    auto const found = palette->find(std::string(token));
    if (found == palette->end()) {
      return std::variant<std::string, std::string>(std::in_place_index<1>,
                                                    "token {{" + std::string(token) + "}} is not in the palette");
    }
    if (found->second.alpha == 255) {
      out += HexRgb(found->second);
    } else if (auto const written = ColorWithAlpha(out, std::string_view(svg).substr(close + 2), found->second)) {
      out += *written;
    } else {
      return std::variant<std::string, std::string>(
          std::in_place_index<1>, "token {{" + std::string(token) +
                                      "}} has alpha and so must be the whole value of a fill, stroke or stop-color");
    }
    position = close + 2;
  }
}

}  // namespace Main::Tools::Resources
