/*
 * Tests the free string helpers on both std::string and Main::String: searching within index
 * ranges, prefix and suffix tests, slicing, replacement, splitting, trimming, number and hex
 * parsing, code-point walks, case mapping, byte order marks and rounding. Most cases sit on
 * boundaries such as empty text, empty needles, ranges ending at the text's end and values at the
 * limit of int64_t. Where a Main::String comes back unchanged, SharesCoreWith checks that the
 * helper returned the input's storage rather than a new copy. The last test lists misuse that must
 * end the program with a failed check.
 */
#include "CommonCpp/StringOps.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Main {
namespace {

using Strings = std::vector<std::string>;

TEST(StringOpsTest, SearchAndComparison) {
  std::string const abcb = "abcb";
  // IndexRange(2, 2) covers indices 2 and 3, and the 'b' at index 1 lies before it. The match is
  // at 3, reported as an index into the whole text.
  EXPECT_EQ(FindQ(abcb, "b", IndexRange(2, 2)), 3);
  EXPECT_EQ(FindQ(abcb, "bc", IndexRange(0, 2)), std::nullopt);  // would end beyond the range
  // Starting at 4, the text's length, is allowed and finds nothing; starting at 5 is a death case
  // below.
  EXPECT_EQ(FindQ(abcb, 4, "b"), std::nullopt);
  // An empty needle never matches here, unlike std::string::find, which returns 0. Contains,
  // StartsWith and EndsWith below keep the same rule.
  EXPECT_EQ(FindQ(abcb, ""), std::nullopt);
  EXPECT_EQ(FindLastQ(abcb, "b"), 3);
  // The index bounds the backward search from above and is excluded: with 3, the 'b' at index 3 is
  // out, leaving the one at 1.
  EXPECT_EQ(FindLastQ(abcb, 3, "b"), 1);
  EXPECT_EQ(FindLastQ(std::string("abc"), "abcd"), std::nullopt);
  EXPECT_EQ(FindQ(String("abcb"), String("c")), 2);

  EXPECT_FALSE(Contains(abcb, ""));
  // IndexRange(1, 3) is "bcb": "cb" fits at indices 2 to 3, while "ab" would need index 0.
  EXPECT_TRUE(ContainsInRange(abcb, "cb", IndexRange(1, 3)));
  EXPECT_FALSE(ContainsInRange(abcb, "ab", IndexRange(1, 3)));
  EXPECT_TRUE(SubstringEquals(std::string("xab"), std::string("ab"), IndexRange(1, 2)));
  // Two empty ranges compare equal even at different offsets, including offset 1 in a
  // one-character text, so a range may start at the end.
  EXPECT_TRUE(SubstringEquals(std::string("a"), std::string("b"), IndexRange(0, 0), IndexRange(1, 0)));

  for (std::string const text : {"", "abc"}) {
    EXPECT_FALSE(StartsWith(text, ""));
    EXPECT_FALSE(EndsWith(text, ""));
  }
  EXPECT_TRUE(StartsWith(String("abc"), String("ab")));
  EXPECT_FALSE(StartsWith(String("abc"), String("abcd")));
  // For StartsWith the optional index moves the start, so "cb" is checked from index 2. For
  // EndsWith it is the end, so "bc" must end just before index 3.
  EXPECT_TRUE(StartsWith(abcb, std::optional<int64_t>(2), "cb"));
  EXPECT_TRUE(EndsWith(abcb, std::optional<int64_t>(3), "bc"));
  EXPECT_TRUE(EndsWith(String("abc"), String("bc")));

  String const abc("abc");
  EXPECT_EQ(RemovePrefix(abc, String("ab")), String("c"));
  // When the prefix or suffix does not match, the input itself comes back, which the shared core
  // shows.
  EXPECT_TRUE(RemovePrefix(abc, String("x")).SharesCoreWith(abc));
  EXPECT_EQ(RemoveSuffix(abc, String("bc")), String("a"));
  EXPECT_TRUE(RemoveSuffix(abc, String("x")).SharesCoreWith(abc));
  // Removing the whole text yields the shared empty string rather than a fresh empty core.
  EXPECT_TRUE(RemovePrefix(abc, abc).SharesCoreWith(SharedEmptyString()));
}

TEST(StringOpsTest, SlicingReplacingSplitting) {
  // GetSubstring takes a start and a length: (1, 2) of "abc" is "bc".
  EXPECT_EQ(GetSubstring(String("abc"), 1, 2), String("bc"));
  EXPECT_EQ(GetSubstringFrom(std::string("abc"), 3), "");
  EXPECT_EQ(GetPrefix(std::string("abc"), 3), "abc");
  // Joins "a" from the first text (range 0, 1) with "yz" from the second (range 1, 2).
  EXPECT_EQ(JoinSubstrings(std::string("abc"), IndexRange(0, 1), std::string("xyz"), IndexRange(1, 2)), "ayz");

  // Replaced text is not searched again, so turning "a" into "aa" doubles each match once instead
  // of looping.
  EXPECT_EQ(ReplaceAll(std::string("aa"), "a", "aa"), "aaaa");
  // Matches are taken left to right without overlap: "aaa" holds one "aa" at 0, then a lone "a"
  // that stays.
  EXPECT_EQ(ReplaceAll(std::string("aaa"), "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll(std::string("xax"), "x", ""), "a");
  EXPECT_EQ(ReplaceAll(String(""), String("a"), String("b")), String());

  struct SplitCase {
    std::string text;
    std::string separator;
    Strings expected;
  };
  // Separators at either end or next to each other produce empty pieces, empty text gives one
  // empty piece, and an empty separator leaves the text whole. The last case shows that only the
  // separator is removed, so a carriage return before it stays.
  std::vector<SplitCase> const splits = {
      {"a,b", ",", {"a", "b"}},   {"a,", ",", {"a", ""}},         {",a", ",", {"", "a"}},
      {",,", ",", {"", "", ""}},  {"", ",", {""}},                {"a", "", {"a"}},
      {"a::b", "::", {"a", "b"}}, {"x\r\ny", "\n", {"x\r", "y"}},
  };
  for (SplitCase const& c : splits) {
    SCOPED_TRACE(c.text + " at " + c.separator);
    EXPECT_EQ(SplitStdString(c.text, c.separator), c.expected);
  }
  // SplitLines likewise splits on the newline alone and keeps the carriage return.
  std::vector<String> const lines = SplitLines(String("x\r\ny"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], String("x\r"));
}

TEST(StringOpsTest, Trimming) {
  struct Case {
    std::string text;
    bool leading;
    bool trailing;
    std::string expected;
  };
  // The two flags choose which ends to trim. Besides ASCII whitespace, the cases check that a
  // non-ASCII sequence at either end is left intact while the space next to it goes.
  std::vector<Case> const cases = {
      {" \t a b \r\n", true, true, "a b"},
      {" \t\r\n", true, true, ""},
      {"\xC2\xA0" "a", true, true, "\xC2\xA0" "a"},  // no-break space is not whitespace
      {"  a  ", true, false, "a  "},
      {"  a  ", false, true, "  a"},
      {"\xC3\xA9 ", true, true, "\xC3\xA9"},
      {"", true, true, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TrimStdString(c.text, c.leading, c.trailing), c.expected);
  }
  String const clean("clean");
  // With nothing to trim, Trim returns the input's core instead of a copy.
  EXPECT_TRUE(Trim(clean, true, true).SharesCoreWith(clean));
}

TEST(StringOpsTest, ParsingAndComposing) {
  struct IntCase {
    std::string text;
    std::optional<int64_t> expected;
  };
  // Leading spaces are skipped and parsing stops at the first non-digit, so "42abc" gives 42. The
  // most negative int64_t parses, but one past the maximum, empty text and a bare minus give
  // nothing.
  std::vector<IntCase> const ints = {
      {"  42", 42}, {"42abc", 42}, {"-0", 0}, {"-9223372036854775808", INT64_MIN},
      {"abc", std::nullopt}, {"", std::nullopt}, {"9223372036854775808", std::nullopt}, {"-", std::nullopt},
  };
  for (IntCase const& c : ints) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseInt64Q(c.text), c.expected);
  }
  // As with integers, text after the number is ignored. An exponent that overflows a double gives
  // nothing rather than infinity.
  EXPECT_EQ(ParseDoubleQ(std::string("1e3x")), 1000.0);
  EXPECT_EQ(ParseDoubleQ(std::string(" 2.5")), 2.5);
  EXPECT_EQ(ParseDoubleQ(std::string("x")), std::nullopt);
  EXPECT_EQ(ParseDoubleQ(std::string("1e999")), std::nullopt);

  // Digits must be lowercase and come in pairs, so an uppercase digit or an odd count of three
  // fails the whole parse. Empty input gives an empty vector, not nothing.
  EXPECT_EQ(ParseHexQ(std::string("0a1b")), (std::vector<uint8_t>{0x0A, 0x1B}));
  EXPECT_EQ(ParseHexQ(std::string("0a1B")), std::nullopt);
  EXPECT_EQ(ParseHexQ(std::string("abc")), std::nullopt);
  EXPECT_EQ(ParseHexQ(std::string("")), std::vector<uint8_t>{});
  // Output is lowercase with two digits per byte, keeping the leading zero.
  EXPECT_EQ(MakeHexString({0x00, 0xFF}), String("00ff"));
  EXPECT_TRUE(MakeHexString({}).IsEmpty());

  EXPECT_EQ(AppendEllipsis(String("abc")).GetStdString(), "abc\xE2\x80\xA6");
  EXPECT_EQ(AppendColon(String("Key")), String("Key:"));
  // Both calls return one shared core, so the bool texts are not rebuilt on each call.
  EXPECT_TRUE(GetBoolString(true).SharesCoreWith(GetBoolString(true)));
  EXPECT_EQ(GetBoolString(false), String("false"));
}

TEST(StringOpsTest, CodePointsAndCase) {
  std::string const aeAcute = "a\xC3\xA9";
  // The budget is in bytes and is cut back to a code-point boundary. Two bytes would split the
  // two-byte code point after "a", so only 1 is kept; 3 fits everything, and a larger budget is
  // capped at the length.
  EXPECT_EQ(FitUtf8Length(aeAcute, 2), 1);
  EXPECT_EQ(FitUtf8Length(aeAcute, 3), 3);
  EXPECT_EQ(FitUtf8Length(aeAcute, 10), 3);
  EXPECT_EQ(FitUtf8Length(aeAcute, 0), 0);
  EXPECT_EQ(FitUtf8Length(std::string(""), 5), 0);
  // Counts code points, not bytes: these seven bytes hold three.
  EXPECT_EQ(CountCodePoints(std::string("a\xC3\xA9\xF0\x9F\x98\x80")), 3);

  std::string const text = "x\xC3\xA9y";
  char const* after = nullptr;
  // Returns the start of the match and writes the position just past it to after. Offsets 1 and 3
  // show that the match spans two bytes.
  char const* found = FindCodePoint(0xE9, GetTextBegin(text), GetTextEnd(text), &after);
  EXPECT_EQ(found - GetTextBegin(text), 1);
  EXPECT_EQ(after - GetTextBegin(text), 3);
  // When nothing matches, the end pointer comes back.
  EXPECT_EQ(FindCodePoint('z', GetTextBegin(text), GetTextEnd(text), &after), GetTextEnd(text));

  char const* position = GetTextEnd(text);
  // Each call steps position back over one whole code point and returns it. After two steps,
  // position sits at index 1, the start of the two-byte code point.
  EXPECT_EQ(Utf8PriorCodePoint(&position, GetTextBegin(text)), uint32_t{'y'});
  EXPECT_EQ(Utf8PriorCodePoint(&position, GetTextBegin(text)), 0xE9u);
  EXPECT_EQ(position - GetTextBegin(text), 1);

  // Case mapping may change the length: one code point in the input becomes the two letters "SS".
  EXPECT_EQ(MakeUppercase(String("stra\xC3\x9F" "e")), String("STRASSE"));
  EXPECT_EQ(MakeLowercaseStdString("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
  // Only the first code point changes; the rest is copied as it was.
  EXPECT_EQ(CapitalizeFirstCodePoint(String("\xC3\x9F" "x")), String("SSx"));
  EXPECT_EQ(CapitalizeFirstCodePoint(String("\xC3\xA9t\xC3\xA9")), String("\xC3\x89t\xC3\xA9"));
  EXPECT_TRUE(CapitalizeFirstCodePoint(String()).IsEmpty());

  // The predicate gets the code point and an optional char. This one drops digits through the
  // char, and one code point by its value.
  auto const dropDigitsAndAcute = [](uint32_t codePoint, std::optional<char> c) {
    return codePoint == 0xE9 || (c && *c >= '0' && *c <= '9');
  };
  EXPECT_EQ(RemoveCodePointsIf(std::string("a1\xC3\xA9" "2b"), dropDigitsAndAcute), "ab");
}

TEST(StringOpsTest, ByteOrderMarksAndRounding) {
  // A byte order mark counts only when all three bytes are present; two of them give 0.
  EXPECT_EQ(Utf8BomLength(std::string("\xEF\xBB\xBF" "a")), 3);
  EXPECT_EQ(Utf8BomLength(std::string("\xEF\xBB")), 0);
  EXPECT_EQ(RemoveUtf8Bom("\xEF\xBB\xBF" "a"), "a");
  // The QString versions look for the single UTF-16 unit 0xFEFF rather than for bytes.
  EXPECT_TRUE(StartsWithBomCharacter(QString(QChar(0xFEFF)) + QStringLiteral("a")));
  EXPECT_FALSE(StartsWithBomCharacter(QString()));
  EXPECT_EQ(RemoveLeadingBomCharacter(QString(QChar(0xFEFF)) + QStringLiteral("a")), QStringLiteral("a"));

  // The second argument is a margin. RoundNearestOrUp keeps 10.2 at 10 because it is within 0.25
  // of 10, but raises 10.3. RoundNearestOrDown raises 10.8, which is within 0.25 of 11, and lowers
  // 10.7.
  EXPECT_EQ(RoundNearestOrUp(10.3, 0.25), 11.0);
  EXPECT_EQ(RoundNearestOrUp(10.2, 0.25), 10.0);
  EXPECT_EQ(RoundNearestOrDown(10.7, 0.25), 10.0);
  EXPECT_EQ(RoundNearestOrDown(10.8, 0.25), 11.0);
  // Expected values: 2.4 plus the offset 0.1 is 2.5, which gives 3, and -2.5 with no offset gives
  // -3, so halves move away from zero.
  EXPECT_EQ(RoundWithOffset(2.4, 0.1), 3.0);
  EXPECT_EQ(RoundWithOffset(-2.5, 0.0), -3.0);
}

// Each misuse runs in a child process through EXPECT_DEATH, and SCOPED_TRACE attaches its name.
// Starting a search at 5, one past the length, is refused, while 4 is allowed above.
TEST(StringOpsDeathTest, MisuseStopsTheProgram) {
  std::string const abcb = "abcb";
  std::vector<std::pair<char const*, std::function<void()>>> const cases = {
      {"find from beyond the end", [&] { FindQ(abcb, 5, "b"); }},
      {"range beyond the text", [&] { FindQ(abcb, "b", IndexRange(3, 2)); }},
      {"negative range start", [] { IndexRange(-1, 0); }},
      {"negative range length", [] { IndexRange(0, -1); }},
      {"substring too long", [] { GetSubstring(std::string("abc"), 1, 3); }},
      {"substring from beyond", [] { GetSubstringFrom(std::string("abc"), 4); }},
      {"negative prefix", [] { GetPrefix(std::string("abc"), -1); }},
      {"empty search", [] { ReplaceAll(std::string("abc"), "", "x"); }},
      {"negative maxBytes", [] { FitUtf8Length(std::string("abc"), -1); }},
      {"null position", [] { Utf8NextCodePoint(nullptr, nullptr); }},
      {"empty predicate", [] { RemoveCodePointsIf(std::string("a"), CodePointPredicate()); }},
      {"case of invalid UTF-8", [] { MakeUppercaseStdString("\xC3\x28"); }},
  };
  for (auto const& [name, run] : cases) {
    SCOPED_TRACE(name);
    EXPECT_DEATH(run(), "Check failed");
  }
  // Walks raise utfcpp's error on malformed input; nothing catches it.
  EXPECT_DEATH([]() noexcept { TrimStdString("a \xC3", true, true); }(), "");
  // The noexcept lambda turns the escaping exception into std::terminate, which is why these two
  // deaths accept any message.
  EXPECT_DEATH([]() noexcept { CountCodePoints(std::string("\xE2\x82")); }(), "");
}

}  // namespace
}  // namespace Main
