/*
 * Turns a format into pieces, one for each "%…%" sequence, and renders it by copying the text
 * between pieces and each piece's slot in its place. Slots run parallel to pieces: slot i belongs
 * to piece i, and every step checks that the sizes match. A caller parses first and writes each
 * argument into its slots. It then calls a check that fills the escapes with "%" and stops on any
 * piece naming a missing argument, and renders last. Every malformed format or missing argument
 * ends in a failed check.
 */
#include "CommonCpp/Format.hpp"

#include "CommonCpp/Log.hpp"
#include "CommonCpp/StringOps.hpp"

#include <string>

namespace Main {

namespace {

// Logs what is wrong with the format, then fails the check.
[[noreturn]] void FailFormat(std::string const& format, char const* error, std::string const& specifier) {
  // For format "a%x%" the message reads: Bad format: "a%x%" bad specifier "%x%".
  std::string message = "Bad format: \"" + format + "\" " + error;
  if (!specifier.empty()) {
    message += " \"" + specifier + "\"";
  }
  LogStdString(message);
  CHECK(false);
  TerminateAfterFailedCheck();
}

[[noreturn]] void FailArguments(std::string const& format) {
  LogStdString("Unsufficient arguments for format: \"" + format + "\"");
  CHECK(false);
  TerminateAfterFailedCheck();
}

}  // namespace

// Each opening "%" pairs with the next "%", so "%%" becomes an escape, and a lone "%" left over
// fails. For "%$2$*% %$1$*%" the pieces are [0,6) with argument index 1 and [7,13) with argument
// index 0.
std::vector<FormatPiece> ParseFormatStdString(std::string const& format) {
  std::vector<FormatPiece> pieces;
  char const* const begin = GetTextBegin(format);
  char const* const end = GetTextEnd(format);
  char const* cursor = begin;
  int64_t sequentialCount = 0;

  while (cursor < end) {
    char const* afterOpening = nullptr;
    // FindCodePoint gives end when there is no "%" left; text after the last piece makes no piece.
    char const* const opening = FindCodePoint('%', cursor, end, &afterOpening);
    if (opening == end) {
      break;
    }
    char const* afterClosing = nullptr;
    char const* const closing = FindCodePoint('%', afterOpening, end, &afterClosing);
    if (closing == end) {
      FailFormat(format, "closing % not found", std::string());
    }

    FormatPiece piece;
    piece.start = opening - begin;
    piece.end = afterClosing - begin;
    // An empty body between the two signs makes the "%%" escape.
    if (closing == afterOpening) {
      piece.kind = FormatPieceKind::Escape;
    } else {
      std::string const specifier(opening, afterClosing);
      std::string const body(afterOpening, closing);
      std::string rest;
      size_t const dollar = body.find('$');
      if (dollar != std::string::npos) {
        // A "$" anywhere but first in the body, as in "%*$1$%", fails here.
        if (dollar != 0) {
          FailFormat(format, "opening $ not right after opening %", specifier);
        }
        size_t const secondDollar = body.find('$', 1);
        if (secondDollar == std::string::npos) {
          FailFormat(format, "closing $ not found", specifier);
        }
        std::string const number = body.substr(1, secondDollar - 1);
        std::optional<int64_t> const value = ParseInt64Q(number);
        // Comparing with the plain decimal spelling rejects forms such as "01". The lower bound
        // rejects 0 and negatives, because positions count from 1.
        if (!value || std::to_string(*value) != number || *value < 1) {
          FailFormat(format, "bad position", specifier);
        }
        piece.numbered = 1;
        piece.argumentIndex = *value - 1;
        rest = body.substr(secondDollar + 1);
      } else {
        rest = body;
      }
      // Only "*" may follow the optional position, so "%d%" or "%$1$%" fail.
      if (rest != "*") {
        FailFormat(format, "bad specifier", specifier);
      }
      // Only unnumbered pieces take and advance the sequential count; numbered pieces leave it
      // unchanged.
      if (piece.numbered == 0) {
        piece.argumentIndex = sequentialCount;
        ++sequentialCount;
      }
      piece.kind = FormatPieceKind::Argument;
    }
    pieces.push_back(piece);
    cursor = afterClosing;
  }

  // Escapes count as neither kind, so "%%" may stand beside either.
  bool anyNumbered = false;
  bool anyUnnumbered = false;
  for (FormatPiece const& piece : pieces) {
    if (piece.kind == FormatPieceKind::Argument) {
      (piece.numbered != 0 ? anyNumbered : anyUnnumbered) = true;
    }
  }
  if (anyNumbered && anyUnnumbered) {
    FailFormat(format, "mixing both sequential (unnumbered) and positional (numbered) specifiers",
               std::string());
  }
  return pieces;
}

std::vector<FormatPiece> ParseFormat(String const& format) {
  return ParseFormatStdString(format.GetStdString());
}

// Every piece naming the index gets the argument, so "%$1$*% %$1$*%" repeats it. An index no piece
// names changes nothing.
void FormatArgument(std::vector<String>& outputSlots, int64_t index, std::vector<FormatPiece> const& pieces,
                    String const&, String const& argument) {
  CHECK(outputSlots.size() == pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].kind == FormatPieceKind::Argument && pieces[i].argumentIndex == index) {
      outputSlots[i] = argument;
    }
  }
}

// The integer is written in decimal, with a leading "-" when negative.
void FormatArgument(std::vector<String>& outputSlots, int64_t index, std::vector<FormatPiece> const& pieces,
                    String const&, int64_t argument) {
  CHECK(outputSlots.size() == pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].kind == FormatPieceKind::Argument && pieces[i].argumentIndex == index) {
      outputSlots[i] = String(std::to_string(argument));
    }
  }
}

// Arguments that no piece names pass. Escape slots must still be empty here, since FormatArgument
// only writes argument slots.
void CheckFormatArguments(std::vector<String>& outputSlots, int64_t argumentCount,
                          std::vector<FormatPiece> const& pieces, String const& format) {
  static String const kPercent = MakeStringFromLiteral("%");
  CHECK(outputSlots.size() == pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].kind == FormatPieceKind::Argument) {
      if (pieces[i].argumentIndex >= argumentCount) {
        FailArguments(format.GetStdString());
      }
    } else {
      CHECK(outputSlots[i].IsEmpty());
      outputSlots[i] = kPercent;
    }
  }
}

// The same checks and escape filling, for slots held as std::string.
void CheckFormatArgumentsStdString(std::vector<std::string>& outputSlots, int64_t argumentCount,
                                   std::vector<FormatPiece> const& pieces, std::string const& format) {
  CHECK(outputSlots.size() == pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].kind == FormatPieceKind::Argument) {
      if (pieces[i].argumentIndex >= argumentCount) {
        FailArguments(format);
      }
    } else {
      CHECK(outputSlots[i].empty());
      outputSlots[i].push_back('%');
    }
  }
}

namespace {

// Pieces must come in increasing, non-overlapping order, which the parser's left-to-right scan
// gives. For "x%*%y" with slot "5" for piece [1,4), the result is "x" + "5" + "y" = "x5y".
template <class Slot>
std::string Render(std::vector<FormatPiece> const& pieces, std::vector<Slot> const& outputSlots,
                   std::string const& format, std::string const& (*bytesOf)(Slot const&)) {
  CHECK(outputSlots.size() == pieces.size());
  std::string result;
  size_t position = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    size_t const start = static_cast<size_t>(pieces[i].start);
    CHECK(start >= position && static_cast<size_t>(pieces[i].end) <= format.size());
    result.append(format, position, start - position);
    result += bytesOf(outputSlots[i]);
    position = static_cast<size_t>(pieces[i].end);
  }
  // Appends the text after the last piece, or the whole format when there are no pieces.
  result.append(format, position, std::string::npos);
  return result;
}

// These adapters let one Render template read both slot types as bytes.
std::string const& BytesOfString(String const& s) {
  return s.GetStdString();
}

std::string const& BytesOfStdString(std::string const& s) {
  return s;
}

}  // namespace

String RenderFormat(std::vector<FormatPiece> const& pieces, std::vector<String> const& outputSlots,
                    String const& format) {
  return String(Render<String>(pieces, outputSlots, format.GetStdString(), &BytesOfString));
}

std::string RenderFormatStdString(std::vector<FormatPiece> const& pieces, std::vector<std::string> const& outputSlots,
                                  std::string const& format) {
  return Render<std::string>(pieces, outputSlots, format, &BytesOfStdString);
}

}  // namespace Main
