// The positional formatter. "%*%" inserts the next argument, "%$1$*%", "%$2$*%"
// ... insert the argument of that number (from 1), "%%" writes one percent
// sign. Numbered and unnumbered specifiers never mix. Arguments are
// Main::String values (or texts) and integers. Formats are fixed texts of the
// program: every malformed format or missing argument stops the program.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/String.hpp"

namespace Main {

enum class FormatPieceKind : uint32_t {
  Escape = 0,    // "%%"
  Argument = 1,  // "%*%" or "%$N$*%"
};

// One percent-sign sequence of a format, from its opening to its closing "%".
struct FormatPiece {
  int64_t start = 0;  // position of the opening "%"
  int64_t end = 0;    // position after the closing "%"
  FormatPieceKind kind = FormatPieceKind::Escape;
  uint32_t numbered = 0;      // 1 when the specifier carried "$N$"
  int64_t argumentIndex = 0;  // counted from 0
};

std::vector<FormatPiece> ParseFormatStdString(std::string const& format);
std::vector<FormatPiece> ParseFormat(String const& format);

// Renders the argument with the given index into the slot of every piece naming it.
void FormatArgument(std::vector<String>& outputSlots, int64_t index, std::vector<FormatPiece> const& pieces,
                    String const& format, String const& argument);
void FormatArgument(std::vector<String>& outputSlots, int64_t index, std::vector<FormatPiece> const& pieces,
                    String const& format, int64_t argument);
// Every argument piece must name one of the argumentCount arguments; fills the escapes.
void CheckFormatArguments(std::vector<String>& outputSlots, int64_t argumentCount,
                          std::vector<FormatPiece> const& pieces, String const& format);
String RenderFormat(std::vector<FormatPiece> const& pieces, std::vector<String> const& outputSlots,
                    String const& format);

void CheckFormatArgumentsStdString(std::vector<std::string>& outputSlots, int64_t argumentCount,
                                   std::vector<FormatPiece> const& pieces, std::string const& format);
std::string RenderFormatStdString(std::vector<FormatPiece> const& pieces, std::vector<std::string> const& outputSlots,
                                  std::string const& format);

namespace FormatDetail {

inline void FormatArguments(std::vector<String>&, int64_t, std::vector<FormatPiece> const&, String const&) {}

template <class First, class... Rest>
void FormatArguments(std::vector<String>& outputSlots, int64_t index, std::vector<FormatPiece> const& pieces,
                     String const& format, First const& first, Rest const&... rest) {
  if constexpr (std::is_integral_v<First>) {
    static_assert(!std::is_same_v<First, bool>, "format a flag through GetBoolString");
    if constexpr (std::is_unsigned_v<First> && sizeof(First) >= sizeof(int64_t)) {
      CHECK(first <= static_cast<First>(std::numeric_limits<int64_t>::max()));
    }
    FormatArgument(outputSlots, index, pieces, format, static_cast<int64_t>(first));
  } else if constexpr (std::is_same_v<First, String>) {
    FormatArgument(outputSlots, index, pieces, format, first);
  } else if constexpr (std::is_same_v<First, std::string>) {
    FormatArgument(outputSlots, index, pieces, format, String(std::string(first)));
  } else {
    FormatArgument(outputSlots, index, pieces, format, String(first));
  }
  FormatArguments(outputSlots, index + 1, pieces, format, rest...);
}

}  // namespace FormatDetail

template <class... Arguments>
String Format(String const& format, Arguments const&... arguments) {
  std::vector<FormatPiece> const pieces = ParseFormat(format);
  std::vector<String> outputSlots(pieces.size(), SharedEmptyString());
  FormatDetail::FormatArguments(outputSlots, 0, pieces, format, arguments...);
  CheckFormatArguments(outputSlots, static_cast<int64_t>(sizeof...(Arguments)), pieces, format);
  return RenderFormat(pieces, outputSlots, format);
}

}  // namespace Main
