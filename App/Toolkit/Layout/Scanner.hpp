// The token scanner of the layout language: whitespace runs, identifiers,
// numbers (optional sign, fraction and "px" suffix), comments, fourteen
// punctuation marks and line ends, one token per call. It keeps no state: the
// parser hands in the position, the line number and where the line starts, so
// that errors carry a line and a 1-based byte column.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "CommonCpp/String.hpp"

namespace Main::Ui::Framer {

enum class NumberKind : uint32_t {
  Real = 0,
  Integer = 1,
};

// A number as written in a layout: the run step reads a number with the pixel
// suffix as device pixels and any other as points.
struct Number {
  NumberKind kind = NumberKind::Real;
  double realValue = 0;     // Real only
  int64_t integerValue = 0;  // Integer only
  bool pixels = false;       // written with "px"
};

namespace Parser {

enum class TokenKind : uint32_t {
  Whitespace = 0,
  Identifier = 1,
  Number = 2,
  Punctuation = 3,
  EndOfLine = 4,
};

// In the order in which the scanner tries them ("//" is a comment, "&&" one mark).
enum class Punctuation : uint32_t {
  Colon = 0,         // ":"
  Comma = 1,         // ","
  Hash = 2,          // "#"
  Dot = 3,           // "."
  Exclamation = 4,   // "!"
  Plus = 5,          // "+"
  Minus = 6,         // "-"
  Asterisk = 7,      // "*"
  Slash = 8,         // "/"
  Equals = 9,        // "="
  AndAnd = 10,       // "&&"
  OrOr = 11,         // "||"
  OpenParen = 12,    // "("
  CloseParen = 13,   // ")"
};
inline constexpr uint32_t kPunctuationCount = 14;

// A plain value; begin and end point into the layout text, which must outlive it.
struct Token {
  TokenKind kind = TokenKind::Whitespace;
  int64_t width = 0;           // Whitespace: spaces count 1, tabs 4
  Main::String text;           // Identifier only
  Framer::Number number;       // Number only
  Punctuation punctuation = Punctuation::Colon;  // Punctuation only
  char const* begin = nullptr;  // first byte (a number's sign included)
  char const* end = nullptr;    // one past the last byte ("px" included)
};

using TokenIterator = std::vector<Token>::const_iterator;

// ok with a token; ok without one (a comment was read); or an error with the
// line handed in, the 1-based byte column and the message.
struct LexResult {
  bool ok = false;
  std::optional<Token> token;
  int64_t line = 0;
  int64_t column = 0;
  Main::String message;
};

// Reads at most one token at the cursor and moves the cursor past it (on an
// error, to where scanning stopped). The cursor must not be at the end.
LexResult Lex(char const*& cursor, char const* end, int64_t line, char const* lineStart);

// The token queries; asking about an end-of-line token is a check failure
// (the parser never keeps those).
bool IsWhitespace(Token const& token);
bool IsIdentifier(Token const& token);
bool IsNumber(Token const& token);
bool IsPunctuation(Token const& token);
bool IsIdentifierEqual(Token const& token, char const* text);
// An integer without pixel suffix of that value (conditions read 0 and 1 so).
bool IsIntegerEqual(Token const& token, int64_t value);
bool IsPunctuationOf(Token const& token, Punctuation punctuation);

// Moves to the next token; a check failure at the end.
void Advance(TokenIterator& it, TokenIterator end);
// Steps over one whitespace token, if there is one (the scanner never gives two in a row).
void SkipWhitespace(TokenIterator& it, TokenIterator end);

}  // namespace Parser
}  // namespace Main::Ui::Framer
