/*
 * Tests Format, which builds a String from a pattern and arguments: %% gives a literal percent,
 * %*% takes the next argument in turn, and %$N$*% takes argument N counting from one. Integers
 * come out in decimal and strings as they are. ParseFormat is checked for the positions of the
 * pieces it finds, and misuse is checked to stop the program with its message.
 */
#include "CommonCpp/Format.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Main {
namespace {

TEST(FormatTest, Results) {
  struct Case {
    char const* name;
    std::function<String()> format;
    std::string expected;
  };
  // Arguments the pattern never uses are allowed, a numbered argument may be used more than once,
  // and bytes around a specifier pass through untouched.
  std::vector<Case> const cases = {
      {"escape", [] { return Format("100%% done"); }, "100% done"},
      {"no specifiers ignores arguments", [] { return Format("plain text", String("x"), 5); }, "plain text"},
      {"sequential integers", [] { return Format("%*% of %*%", 3, 7); }, "3 of 7"},
      {"numbered out of order", [] { return Format("%$2$*% - %$1$*%", String("a"), String("b")); }, "b - a"},
      {"one argument twice", [] { return Format("%$1$*%%$1$*%", String("a")); }, "aa"},
      {"escapes around argument", [] { return Format("%%%*%%%", String("x")); }, "%x%"},
      {"negative integer", [] { return Format("(error code: %*%)", int64_t{-5}); }, "(error code: -5)"},
      {"string then integer", [] { return Format("%*%: %*%", String("n"), 12); }, "n: 12"},
      {"integer then string", [] { return Format("%*% %*%", 2, String("items")); }, "2 items"},
      {"extremes", [] { return Format("%*% %*%", INT64_MIN, INT64_MAX); },
       "-9223372036854775808 9223372036854775807"},
      {"UTF-8 around specifiers", [] { return Format("\xC3\xA9%*%\xE2\x80\xA6", String("\xF0\x9F\x98\x80")); },
       "\xC3\xA9\xF0\x9F\x98\x80\xE2\x80\xA6"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.format().GetStdString(), c.expected);
  }
  // An output that comes out empty shares its core with SharedEmptyString instead of holding a
  // core of its own.
  EXPECT_TRUE(Format("%*%", String()).SharesCoreWith(SharedEmptyString()));
}

TEST(FormatTest, ParsedPieces) {
  // Only escapes and arguments become pieces; plain text gives none. Counting from zero, %% spans
  // 1 to 3 and %$2$*% spans 4 to 10, with ends exclusive, and position 2 is stored as
  // argumentIndex 1.
  std::vector<FormatPiece> const pieces = ParseFormat("a%%b%$2$*%");
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].kind, FormatPieceKind::Escape);
  EXPECT_EQ(pieces[0].start, 1);
  EXPECT_EQ(pieces[0].end, 3);
  EXPECT_EQ(pieces[1].kind, FormatPieceKind::Argument);
  EXPECT_EQ(pieces[1].start, 4);
  EXPECT_EQ(pieces[1].end, 10);
  EXPECT_EQ(pieces[1].numbered, 1u);
  EXPECT_EQ(pieces[1].argumentIndex, 1);
}

TEST(FormatDeathTest, MisuseStopsTheProgram) {
  struct Case {
    char const* format;
    int arguments;  // 0: none, 1: one string
    char const* error;
  };
  // Positions must be plain decimal from 1, with no leading zero, sign, space or trailing
  // character, and must fit. Numbered and sequential specifiers cannot be mixed in one pattern.
  std::vector<Case> const cases = {
      {"%*%", 0, "Unsufficient arguments"},
      {"%$2$*%", 1, "Unsufficient arguments"},
      {"%*% %$1$*%", 1, "mixing"},
      {"%$0$*%", 1, "bad position"},
      {"%$01$*%", 1, "bad position"},
      {"%$+1$*%", 1, "bad position"},
      {"%$ 1$*%", 1, "bad position"},
      {"%$1x$*%", 1, "bad position"},
      {"%$$*%", 1, "bad position"},
      {"%$99999999999999999999$*%", 1, "bad position"},
      {"%$1*%", 1, "closing \\$ not found"},
      {"%x$1$*%", 1, "opening \\$ not right after opening %"},
      {"%$1$%", 1, "bad specifier"},
      {"% %", 1, "bad specifier"},
      {"%d%", 1, "bad specifier"},
      {"50%", 0, "closing % not found"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.format);
    // The message must appear in the death output somewhere before the check failure text; \\$
    // escapes the dollar for the regular expression.
    std::string const pattern = std::string(c.error) + ".*Check failed";
    if (c.arguments == 0) {
      EXPECT_DEATH(Format(c.format), pattern);
    } else {
      EXPECT_DEATH(Format(c.format, String("a")), pattern);
    }
  }
  // The decoder raises on a format that is not valid UTF-8, and nothing catches it.
  EXPECT_DEATH([]() noexcept { Format(String::FromBytes("a\xC3\x28%*%", 6), 1); }(), "");
}

}  // namespace
}  // namespace Main
