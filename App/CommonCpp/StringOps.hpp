// Operations on texts, on UTF-8 bytes. Positions, lengths and counts are byte
// counts (signed 64-bit). Most operations come in two forms with one name: on
// std::string and on Main::String. Search and comparison are byte-exact.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/String.hpp"

namespace Main {

// A byte range of a text; neither field is negative. An empty optional range
// means the whole text.
struct IndexRange {
  IndexRange(int64_t start, int64_t length);

  int64_t start;
  int64_t length;

  friend bool operator==(IndexRange const&, IndexRange const&) = default;
};

// The range to work on: the given one (which must lie inside the text) or the whole text.
IndexRange ResolveIndexRange(std::string const& text, std::optional<IndexRange> const& range);
IndexRange ResolveIndexRange(String const& text, std::optional<IndexRange> const& range);

// ---------------------------------------------------------------------------
// Search and comparison

// Position (in the whole text) of the first occurrence lying wholly inside the range.
std::optional<int64_t> FindQ(std::string const& text, std::string const& needle,
                             std::optional<IndexRange> const& range);
std::optional<int64_t> FindQ(std::string const& text, int64_t start, std::string const& needle);
std::optional<int64_t> FindQ(std::string const& text, std::string const& needle);
std::optional<int64_t> FindQ(String const& text, String const& needle,
                             std::optional<IndexRange> const& range);
std::optional<int64_t> FindQ(String const& text, int64_t start, String const& needle);
std::optional<int64_t> FindQ(String const& text, String const& needle);

std::optional<int64_t> FindLastQ(std::string const& text, std::string const& needle,
                                 std::optional<IndexRange> const& range);
std::optional<int64_t> FindLastQ(std::string const& text, int64_t end, std::string const& needle);
std::optional<int64_t> FindLastQ(std::string const& text, std::string const& needle);
std::optional<int64_t> FindLastQ(String const& text, String const& needle,
                                 std::optional<IndexRange> const& range);
std::optional<int64_t> FindLastQ(String const& text, int64_t end, String const& needle);
std::optional<int64_t> FindLastQ(String const& text, String const& needle);

bool Contains(std::string const& text, std::string const& needle);
bool Contains(String const& text, String const& needle);
bool ContainsInRange(std::string const& text, std::string const& needle,
                     std::optional<IndexRange> const& range);
bool ContainsInRange(String const& text, String const& needle, std::optional<IndexRange> const& range);

bool SubstringEquals(std::string const& a, std::string const& b, std::optional<IndexRange> const& rangeA,
                     std::optional<IndexRange> const& rangeB);
bool SubstringEquals(std::string const& a, std::string const& b, std::optional<IndexRange> const& rangeA);
bool SubstringEquals(String const& a, String const& b, std::optional<IndexRange> const& rangeA,
                     std::optional<IndexRange> const& rangeB);
bool SubstringEquals(String const& a, String const& b, std::optional<IndexRange> const& rangeA);

bool StartsWith(std::string const& text, std::string const& prefix, std::optional<IndexRange> const& range);
bool StartsWith(std::string const& text, std::optional<int64_t> const& start, std::string const& prefix);
bool StartsWith(std::string const& text, std::string const& prefix);
bool StartsWith(String const& text, String const& prefix, std::optional<IndexRange> const& range);
bool StartsWith(String const& text, std::optional<int64_t> const& start, String const& prefix);
bool StartsWith(String const& text, String const& prefix);

bool EndsWith(std::string const& text, std::string const& suffix, std::optional<IndexRange> const& range);
bool EndsWith(std::string const& text, std::optional<int64_t> const& end, std::string const& suffix);
bool EndsWith(std::string const& text, std::string const& suffix);
bool EndsWith(String const& text, String const& suffix, std::optional<IndexRange> const& range);
bool EndsWith(String const& text, std::optional<int64_t> const& end, String const& suffix);
bool EndsWith(String const& text, String const& suffix);

// The text without the prefix (suffix) when it has one, else the text unchanged
// (the Main::String form then returns the same core).
std::string RemovePrefix(std::string const& text, std::string const& prefix);
String RemovePrefix(String const& text, String const& prefix);
std::string RemoveSuffix(std::string const& text, std::string const& suffix);
String RemoveSuffix(String const& text, String const& suffix);

// ---------------------------------------------------------------------------
// Slicing, joining, replacing, splitting, trimming

std::string GetSubstring(std::string const& text, int64_t start, int64_t length);
String GetSubstring(String const& text, int64_t start, int64_t length);
std::string GetSubstringFrom(std::string const& text, int64_t start);
String GetSubstringFrom(String const& text, int64_t start);
std::string GetPrefix(std::string const& text, int64_t n);
String GetPrefix(String const& text, int64_t n);

std::string JoinSubstrings(std::string const& a, IndexRange const& rangeA, std::string const& b,
                           IndexRange const& rangeB);
String JoinSubstrings(String const& a, IndexRange const& rangeA, String const& b, IndexRange const& rangeB);

// Every non-overlapping occurrence replaced; the search text must not be empty.
std::string ReplaceAll(std::string const& text, std::string const& search, std::string const& replacement);
String ReplaceAll(String const& text, String const& search, String const& replacement);

// The parts between separators; an empty text or separator gives one element.
std::vector<std::string> SplitStdString(std::string const& text, std::string const& separator);
std::vector<String> Split(String const& text, String const& separator);
std::vector<std::string> SplitStdStringLines(std::string const& text);
std::vector<String> SplitLines(String const& text);
// The fields of a line separated by runs of spaces and tabs; none for a blank line.
std::vector<std::string_view> SplitAtBlanks(std::string_view line);

// Whitespace is space, tab, line feed and carriage return only.
std::string TrimStdString(std::string const& text, bool leading, bool trailing);
String Trim(String const& text, bool leading, bool trailing);
String TrimLeading(String const& text);
String TrimTrailing(String const& text);

// ---------------------------------------------------------------------------
// Parsing and composing

// Decimal, as strtoll: leading white space, optional sign, digits up to the first non-digit.
std::optional<int64_t> ParseInt64Q(std::string const& text);
std::optional<int64_t> ParseInt64Q(String const& text);
// As strtod in the C locale: the longest valid prefix after leading white space.
std::optional<double> ParseDoubleQ(std::string const& text);
std::optional<double> ParseDoubleQ(String const& text);

String AppendEllipsis(String const& text);  // text + "…"
String AppendColon(String const& text);     // text + ":"
String GetBoolString(bool value);           // "true" or "false"

// Pairs of the digits 0-9 and a-f (lowercase only); an odd count gives no value.
std::optional<std::vector<uint8_t>> ParseHexQ(std::string const& text);
std::optional<std::vector<uint8_t>> ParseHexQ(String const& text);
String MakeHexString(std::vector<uint8_t> const& bytes);

// ---------------------------------------------------------------------------
// UTF-8 code points and case. The walks require valid UTF-8: a malformed
// sequence raises utfcpp's error, which nothing catches.

char const* GetTextBegin(std::string const& text);
char const* GetTextEnd(std::string const& text);
char const* GetTextBegin(String const& text);
char const* GetTextEnd(String const& text);

// Decodes the code point at *position and advances *position past it.
uint32_t Utf8NextCodePoint(char const** position, char const* end);
// Steps *position back to the previous code point and decodes it.
uint32_t Utf8PriorCodePoint(char const** position, char const* start);
// The first occurrence of the code point in [start, end), or end when there is none;
// *afterMatch (when given) receives the position after the match.
char const* FindCodePoint(uint32_t codePoint, char const* start, char const* end,
                          char const** afterMatch = nullptr);
int64_t CountCodePoints(std::string const& text);
int64_t CountCodePoints(String const& text);
// The largest byte count not above maxBytes that ends on a code point boundary.
int64_t FitUtf8Length(std::string const& text, int64_t maxBytes);
int64_t FitUtf8Length(String const& text, int64_t maxBytes);

// Full, locale-independent case mapping.
std::string MakeUppercaseStdString(std::string const& text);
String MakeUppercase(String const& text);
std::string MakeLowercaseStdString(std::string const& text);
String MakeLowercase(String const& text);
String CapitalizeFirstCodePoint(String const& text);

// The predicate gets the code point and, below 128, its character.
using CodePointPredicate = std::function<bool(uint32_t codePoint, std::optional<char> character)>;
std::string RemoveCodePointsIf(std::string const& text, CodePointPredicate const& predicate);
String RemoveCodePointsIf(String const& text, CodePointPredicate const& predicate);

// ---------------------------------------------------------------------------
// Byte-order marks

int64_t Utf8BomLength(void const* bytes, int64_t count);  // 3 for EF BB BF, else 0
int64_t Utf8BomLength(std::string const& text);
std::string RemoveUtf8Bom(std::string const& text);
bool StartsWithBomCharacter(QString const& native);
QString RemoveLeadingBomCharacter(QString const& native);

// ---------------------------------------------------------------------------
// Rounding (round: halfway cases away from zero)

double RoundNearestOrUp(double x, double tolerance);    // ceil(x) when round(x) < x - tolerance
double RoundNearestOrDown(double x, double tolerance);  // floor(x) when x < round(x) - tolerance
double RoundWithOffset(double x, double offset);        // round(x + offset)

}  // namespace Main
