/*
 * Checks the layout lexer, which reads one token per call and moves a caller-held cursor forward,
 * so a whole text is scanned by calling it until the cursor reaches the end. Scan turns that loop
 * into one string of short token words, or stops at the first error with its line and column, and
 * the table tests compare those strings. Further tests cover the token queries, whitespace
 * skipping, and the checks that stop the program on end-of-line tokens and on calls at the end of
 * input.
 */
#include "Toolkit/Layout/Scanner.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Main::Ui::Framer;
using namespace Main::Ui::Framer::Parser;

// Every token of a text, one word each: "ws3", "id:x", "int:5", "real:1.5",
// "int:10px", "p5" (punctuation by value), "eol"; or the error as "L:C message".
std::string Scan(std::string const& text) {
  std::string out;
  char const* cursor = text.data();
  char const* const end = cursor + text.size();
  while (cursor != end) {
    // Lex moves cursor past what it read, which is what ends this loop; 7 is the line number
    // errors report and text.data() is where columns count from, so every error in the tables
    // below starts with "7:".
    LexResult const result = Lex(cursor, end, 7, text.data());
    if (!result.ok) {
      return out + std::to_string(result.line) + ":" + std::to_string(result.column) + " " +
             result.message.GetStdString();
    }
    // A successful call with no token has skipped a comment; the cursor has still moved, so
    // continuing cannot loop forever.
    if (!result.token) {
      out += "comment ";
      continue;
    }
    Token const& token = *result.token;
    // Each token spans at least one byte of the text.
    EXPECT_EQ(std::string(token.begin, token.end).empty(), false);
    switch (token.kind) {
      case TokenKind::Whitespace:
        out += "ws" + std::to_string(token.width);
        break;
      case TokenKind::Identifier:
        out += "id:" + token.text.GetStdString();
        break;
      case TokenKind::Number: {
        if (token.number.kind == NumberKind::Integer) {
          out += "int:" + std::to_string(token.number.integerValue);
        } else {
          char buffer[32];
          std::snprintf(buffer, sizeof buffer, "%g", token.number.realValue);
          out += std::string("real:") + buffer;
        }
        // The unit follows the value, so "10px" gives "int:10px" and "1.5px" gives "real:1.5px".
        out += token.number.pixels ? "px" : "";
        break;
      }
      case TokenKind::Punctuation:
        out += "p" + std::to_string(static_cast<uint32_t>(token.punctuation));
        break;
      case TokenKind::EndOfLine:
        out += "eol";
        break;
    }
    out += " ";
  }
  return out;
}

TEST(LayoutScanner, TokensOfTexts) {
  // A minus joins the number only when a digit follows it directly ("a-1" versus "a - 1"), a tab
  // and two spaces make width 6, only px is read as a unit ("5pt" is 5 then id:pt), CRLF is one
  // end of line, && and || are single tokens, and a comment swallows bytes that are otherwise
  // errors.
  struct Case {
    char const* text;
    char const* tokens;
  } const cases[] = {
      {"a-1", "id:a int:-1 "},
      {"a - 1", "id:a ws1 p6 ws1 int:1 "},
      {"-x", "p6 id:x "},
      {"+5 -0 0.25", "int:5 ws1 int:0 ws1 real:0.25 "},
      {".5", "p3 int:5 "},
      {"10px 1.5px 10 px 5pt", "int:10px ws1 real:1.5px ws1 int:10 ws1 id:px ws1 int:5 id:pt "},
      {"\t  x", "ws6 id:x "},
      {"// note\nx", "comment eol id:x "},
      {"a\r\nb\n", "id:a eol id:b eol "},
      {"x_1 _ 1x", "id:x_1 ws1 id:_ ws1 int:1 id:x "},
      {":,#.!+-*/=&&||()", "p0 p1 p2 p3 p4 p5 p6 p7 p8 p9 p10 p11 p12 p13 "},
      {"a//\xc3\xa9t\xc3\xa9", "id:a comment "},
      {"-9223372036854775808", "int:-9223372036854775808 "},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
  }
}

TEST(LayoutScanner, ErrorsWithLineAndColumn) {
  // For leading zeros the column is the first zero (3 for "007" after "x ", 2 for "-01" past its
  // sign); for a missing fraction or an integer beyond 64 bits it is one past the text read, px
  // included; a lone carriage return is refused although CRLF is not.
  struct Case {
    char const* text;
    char const* result;
  } const cases[] = {
      {"x 007", "id:x ws1 7:3 Unexpected leading zero(s) in integer part: \"007\""},
      {"00.5", "7:1 Unexpected leading zero(s) in integer part: \"00\""},
      {"-01", "7:2 Unexpected leading zero(s) in integer part: \"-01\""},
      {"1.", "7:3 Missing fraction part in number: \"1.\""},
      {"1.px", "7:3 Missing fraction part in number: \"1.\""},
      {"99999999999999999999", "7:21 Bad integer: \"99999999999999999999\""},
      {"99999999999999999999px", "7:23 Bad integer: \"99999999999999999999\""},
      {"a\rb", "id:a 7:2 Unexpected character: 0xd '\r'"},
      {"&", "7:1 Unexpected character: 0x26 '&'"},
      {"|", "7:1 Unexpected character: 0x7c '|'"},
      {"\xc3\xa9", "7:1 Unexpected character: 0xc3 '\xc3'"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(Scan(c.text), c.result) << c.text;
  }
  // Four hundred nines before ".5" exceed the largest double, so the real is refused; the column,
  // 403, is one past its 402 characters.
  std::string const huge = std::string(400, '9') + ".5";
  EXPECT_EQ(Scan(huge), "7:403 Bad float: \"" + huge + "\"");
}

TEST(LayoutScanner, TokenQueries) {
  // Seven tokens: x, space, 1, space, 1px, space, plus; the indices below count from there.
  std::string const text = "x 1 1px +";
  std::vector<Token> tokens;
  for (char const* cursor = text.data(); cursor != text.data() + text.size();) {
    // No comment occurs in this text, so every call here yields a token.
    tokens.push_back(*Lex(cursor, text.data() + text.size(), 1, text.data()).token);
  }
  ASSERT_EQ(tokens.size(), 7u);
  EXPECT_TRUE(IsIdentifierEqual(tokens[0], "x"));
  EXPECT_FALSE(IsIdentifierEqual(tokens[0], "xy"));
  EXPECT_FALSE(IsIdentifierEqual(tokens[2], "1"));
  EXPECT_TRUE(IsIntegerEqual(tokens[2], 1));
  // Token 4 is 1px, and the pixel flag keeps it from equalling the plain integer 1.
  EXPECT_FALSE(IsIntegerEqual(tokens[4], 1));  // pixels
  EXPECT_TRUE(IsPunctuationOf(tokens[6], Punctuation::Plus));
  TokenIterator it = tokens.begin() + 1;
  // From the space at index 1 it stops on the 1 at index 2; a second call leaves an iterator
  // already on a non-whitespace token where it is.
  SkipWhitespace(it, tokens.end());
  EXPECT_EQ(it, tokens.begin() + 2);
  SkipWhitespace(it, tokens.end());
  EXPECT_EQ(it, tokens.begin() + 2);
}

TEST(LayoutScannerDeathTest, EndOfLineTokensAndTheEndAreRefused) {
  Token eol;
  eol.kind = TokenKind::EndOfLine;
  struct Case {
    char const* what;
    void (*run)(Token const&);
  } const cases[] = {
      {"whitespace query", [](Token const& t) { (void)IsWhitespace(t); }},
      {"identifier query", [](Token const& t) { (void)IsIdentifierEqual(t, "x"); }},
      {"integer query", [](Token const& t) { (void)IsIntegerEqual(t, 0); }},
      {"punctuation query", [](Token const& t) { (void)IsPunctuationOf(t, Punctuation::Comma); }},
      {"lexing at the end",
       [](Token const&) {
         char const* p = "";
         (void)Lex(p, p, 1, p);
       }},
      {"advancing at the end",
       [](Token const&) {
         std::vector<Token> empty;
         TokenIterator it = empty.cbegin();
         Advance(it, empty.cend());
       }},
  };
  for (auto const& c : cases) {
    // Each query refuses an end-of-line token, and lexing or advancing with nothing left fails its
    // check, so each case must die with that message.
    EXPECT_DEATH(c.run(eol), "Check failed") << c.what;
  }
}

}  // namespace
