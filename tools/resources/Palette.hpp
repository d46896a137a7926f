// Palettes: the colours an image's drawing is rendered with.
//
// Palettes.txt, beside the image manifest, is UTF-8 text, one colour a line:
//
//   PALETTE  TOKEN  #RRGGBB
//   PALETTE  TOKEN  #RRGGBBAA
//
// Blank lines and "#" lines are skipped. A drawing names colours as
// "{{TOKEN}}"; rendered with a palette, each becomes that palette's colour.
// Qt SVG 6.4 reads no alpha in a colour, so a colour with alpha is written as
// "#RRGGBB" plus the matching opacity, and may only stand as the whole value of
// a fill, stroke or stop-color (attribute or style property): fill="{{Shade}}"
// becomes fill="#102030" fill-opacity="0.5". The drawing must not give that
// opacity itself.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace Main::Tools::Resources {

struct PaletteColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;
  friend bool operator==(PaletteColor const&, PaletteColor const&) = default;
};

// Token to colour.
using Palette = std::map<std::string, PaletteColor>;
// Palette name to palette.
using Palettes = std::map<std::string, Palette>;

struct PaletteError {
  int64_t line = 0;  // counted from 1; 0 for an error of the whole text
  std::string message;
};

// The palettes of the text, or its first error (a line that is not three
// fields, a bad colour, a token listed twice in one palette, a token with
// characters other than letters, digits, "_", "-" and ".").
std::variant<Palettes, PaletteError> ParsePalettes(std::string const& text);

// The drawing's text with every "{{TOKEN}}" replaced by the palette's colour,
// or an error: a token the palette lacks, any token when there is no palette,
// a colour with alpha where it cannot stand, an unclosed "{{".
std::variant<std::string, std::string> ApplyPalette(std::string const& svg, Palette const* palette);

}  // namespace Main::Tools::Resources
