/*
 * Provides byte-position text helpers for std::string and Main::String. Most Main::String forms
 * unwrap with GetStdString, call the std::string form, and rewrap the result through Wrap; several
 * return the input itself when nothing changes. Optional ranges pass through ResolveIndexRange,
 * which CHECKs that they fit before ViewOf cuts a std::string_view. Code-point walks (trimming,
 * fitting, removal, capitalization) step through utfcpp via Utf8NextCodePoint and
 * Utf8PriorCodePoint, while case mapping goes through QString. Parsing reports failure as an empty
 * optional, and the remaining helpers cover hex, byte-order marks and tolerance-based rounding.
 */
#include "CommonCpp/StringOps.hpp"

#include <utf8.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string_view>

namespace Main {

namespace {

// Casts to the signed 64-bit type used for all positions, so comparisons against IndexRange fields
// never mix signed and unsigned values.
int64_t SizeOf(std::string const& text) {
  return static_cast<int64_t>(text.size());
}

// Does no bounds check of its own; callers pass a range already checked by ResolveIndexRange, so
// the substr never throws or clips.
std::string_view ViewOf(std::string const& text, IndexRange const& range) {
  return std::string_view(text).substr(static_cast<size_t>(range.start), static_cast<size_t>(range.length));
}

// Takes a decoded code point, so a multi-byte character never matches; only these four ASCII
// values count as trim whitespace.
bool IsTrimWhitespace(uint32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Wraps a text result; an empty result is the shared empty string.
String Wrap(std::string&& text) {
  return String(std::move(text));
}

}  // namespace

// ---------------------------------------------------------------------------
// IndexRange

IndexRange::IndexRange(int64_t start, int64_t length) : start(start), length(length) {
  // Both checks stop on negative values, so every IndexRange can be cast to size_t in ViewOf
  // without wrapping.
  CHECK(start >= 0);
  CHECK(length >= 0);
}

IndexRange ResolveIndexRange(std::string const& text, std::optional<IndexRange> const& range) {
  if (!range) {
    return IndexRange(0, SizeOf(text));
  }
  // Only the end is checked here because the constructor already rules out negatives; e.g. start 3
  // and length 4 on a 6-byte text fails, since 7 > 6.
  CHECK(range->start + range->length <= SizeOf(text));
  return *range;
}

IndexRange ResolveIndexRange(String const& text, std::optional<IndexRange> const& range) {
  return ResolveIndexRange(text.GetStdString(), range);
}

// ---------------------------------------------------------------------------
// Search and comparison

std::optional<int64_t> FindQ(std::string const& text, std::string const& needle,
                             std::optional<IndexRange> const& range) {
  IndexRange const r = ResolveIndexRange(text, range);
  // An empty needle gives no match rather than position 0, unlike std::string_view::find, so
  // Contains with an empty needle is false.
  if (needle.empty()) {
    return std::nullopt;
  }
  size_t const at = ViewOf(text, r).find(needle);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  // find reports an offset within the view, so the range start is added back to give a position in
  // the whole text; e.g. range (4, 6) with a match at view offset 2 returns 6.
  return r.start + static_cast<int64_t>(at);
}

std::optional<int64_t> FindQ(std::string const& text, int64_t start, std::string const& needle) {
  // A start past the text end gives a negative length, which the IndexRange constructor rejects.
  return FindQ(text, needle, IndexRange(start, SizeOf(text) - start));
}

std::optional<int64_t> FindQ(std::string const& text, std::string const& needle) {
  return FindQ(text, needle, std::nullopt);
}

std::optional<int64_t> FindQ(String const& text, String const& needle, std::optional<IndexRange> const& range) {
  return FindQ(text.GetStdString(), needle.GetStdString(), range);
}

std::optional<int64_t> FindQ(String const& text, int64_t start, String const& needle) {
  return FindQ(text.GetStdString(), start, needle.GetStdString());
}

std::optional<int64_t> FindQ(String const& text, String const& needle) {
  return FindQ(text.GetStdString(), needle.GetStdString(), std::nullopt);
}

std::optional<int64_t> FindLastQ(std::string const& text, std::string const& needle,
                                 std::optional<IndexRange> const& range) {
  IndexRange const r = ResolveIndexRange(text, range);
  // The length test short-cuts the search; e.g. a 3-byte needle in a 2-byte range returns nothing.
  if (needle.empty() || SizeOf(needle) > r.length) {
    return std::nullopt;
  }
  size_t const at = ViewOf(text, r).rfind(needle);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  // As in FindQ the offset is rebased; with text "abcabc", needle "bc" and end 4, the view is
  // "abca" and the result is 1, because the second "bc" does not fit inside the range.
  return r.start + static_cast<int64_t>(at);
}

std::optional<int64_t> FindLastQ(std::string const& text, int64_t end, std::string const& needle) {
  // The end is exclusive: only occurrences that finish at or before it count.
  return FindLastQ(text, needle, IndexRange(0, end));
}

std::optional<int64_t> FindLastQ(std::string const& text, std::string const& needle) {
  return FindLastQ(text, needle, std::nullopt);
}

std::optional<int64_t> FindLastQ(String const& text, String const& needle,
                                 std::optional<IndexRange> const& range) {
  return FindLastQ(text.GetStdString(), needle.GetStdString(), range);
}

std::optional<int64_t> FindLastQ(String const& text, int64_t end, String const& needle) {
  return FindLastQ(text.GetStdString(), end, needle.GetStdString());
}

std::optional<int64_t> FindLastQ(String const& text, String const& needle) {
  return FindLastQ(text.GetStdString(), needle.GetStdString(), std::nullopt);
}

bool Contains(std::string const& text, std::string const& needle) {
  return FindQ(text, needle, std::nullopt).has_value();
}

bool Contains(String const& text, String const& needle) {
  return Contains(text.GetStdString(), needle.GetStdString());
}

bool ContainsInRange(std::string const& text, std::string const& needle,
                     std::optional<IndexRange> const& range) {
  return FindQ(text, needle, range).has_value();
}

bool ContainsInRange(String const& text, String const& needle, std::optional<IndexRange> const& range) {
  return ContainsInRange(text.GetStdString(), needle.GetStdString(), range);
}

bool SubstringEquals(std::string const& a, std::string const& b, std::optional<IndexRange> const& rangeA,
                     std::optional<IndexRange> const& rangeB) {
  IndexRange const ra = ResolveIndexRange(a, rangeA);
  IndexRange const rb = ResolveIndexRange(b, rangeB);
  // Compares bytes only; ranges of different lengths never compare equal, and two empty ranges do.
  return ViewOf(a, ra) == ViewOf(b, rb);
}

bool SubstringEquals(std::string const& a, std::string const& b, std::optional<IndexRange> const& rangeA) {
  return SubstringEquals(a, b, rangeA, std::nullopt);
}

bool SubstringEquals(String const& a, String const& b, std::optional<IndexRange> const& rangeA,
                     std::optional<IndexRange> const& rangeB) {
  return SubstringEquals(a.GetStdString(), b.GetStdString(), rangeA, rangeB);
}

bool SubstringEquals(String const& a, String const& b, std::optional<IndexRange> const& rangeA) {
  return SubstringEquals(a.GetStdString(), b.GetStdString(), rangeA, std::nullopt);
}

bool StartsWith(std::string const& text, std::string const& prefix, std::optional<IndexRange> const& range) {
  IndexRange const r = ResolveIndexRange(text, range);
  // An empty prefix counts as no match, unlike std::string_view::starts_with, so StartsWith(text,
  // "") is false and RemovePrefix leaves the text unchanged.
  if (prefix.empty() || SizeOf(prefix) > r.length) {
    return false;
  }
  return ViewOf(text, r).starts_with(prefix);
}

bool StartsWith(std::string const& text, std::optional<int64_t> const& start, std::string const& prefix) {
  if (!start) {
    return StartsWith(text, prefix, std::nullopt);
  }
  // The range runs from start to the text end, so the prefix is tested exactly at that position.
  return StartsWith(text, prefix, IndexRange(*start, SizeOf(text) - *start));
}

bool StartsWith(std::string const& text, std::string const& prefix) {
  return StartsWith(text, prefix, std::nullopt);
}

bool StartsWith(String const& text, String const& prefix, std::optional<IndexRange> const& range) {
  return StartsWith(text.GetStdString(), prefix.GetStdString(), range);
}

bool StartsWith(String const& text, std::optional<int64_t> const& start, String const& prefix) {
  return StartsWith(text.GetStdString(), start, prefix.GetStdString());
}

bool StartsWith(String const& text, String const& prefix) {
  return StartsWith(text.GetStdString(), prefix.GetStdString(), std::nullopt);
}

bool EndsWith(std::string const& text, std::string const& suffix, std::optional<IndexRange> const& range) {
  IndexRange const r = ResolveIndexRange(text, range);
  // Same rule as StartsWith: an empty suffix yields false.
  if (suffix.empty() || SizeOf(suffix) > r.length) {
    return false;
  }
  return ViewOf(text, r).ends_with(suffix);
}

bool EndsWith(std::string const& text, std::optional<int64_t> const& end, std::string const& suffix) {
  if (!end) {
    return EndsWith(text, suffix, std::nullopt);
  }
  // The range is [0, end), so the suffix must end exactly at end.
  return EndsWith(text, suffix, IndexRange(0, *end));
}

bool EndsWith(std::string const& text, std::string const& suffix) {
  return EndsWith(text, suffix, std::nullopt);
}

bool EndsWith(String const& text, String const& suffix, std::optional<IndexRange> const& range) {
  return EndsWith(text.GetStdString(), suffix.GetStdString(), range);
}

bool EndsWith(String const& text, std::optional<int64_t> const& end, String const& suffix) {
  return EndsWith(text.GetStdString(), end, suffix.GetStdString());
}

bool EndsWith(String const& text, String const& suffix) {
  return EndsWith(text.GetStdString(), suffix.GetStdString(), std::nullopt);
}

std::string RemovePrefix(std::string const& text, std::string const& prefix) {
  if (!StartsWith(text, prefix)) {
    return text;
  }
  // StartsWith has already confirmed that the text begins with the prefix, so the cut lands right
  // after it.
  return text.substr(prefix.size());
}

String RemovePrefix(String const& text, String const& prefix) {
  if (!StartsWith(text, prefix)) {
    // When there is no prefix the given String itself is returned rather than a new one.
    return text;
  }
  return Wrap(text.GetStdString().substr(prefix.GetStdString().size()));
}

std::string RemoveSuffix(std::string const& text, std::string const& suffix) {
  if (!EndsWith(text, suffix)) {
    return text;
  }
  // EndsWith guarantees suffix.size() <= text.size(), so the subtraction cannot wrap.
  return text.substr(0, text.size() - suffix.size());
}

String RemoveSuffix(String const& text, String const& suffix) {
  if (!EndsWith(text, suffix)) {
    return text;
  }
  std::string const& bytes = text.GetStdString();
  return Wrap(bytes.substr(0, bytes.size() - suffix.GetStdString().size()));
}

// ---------------------------------------------------------------------------
// Slicing, joining, replacing, splitting, trimming

std::string GetSubstring(std::string const& text, int64_t start, int64_t length) {
  CHECK(start >= 0);
  CHECK(length >= 0);
  // Out-of-range arguments stop at a CHECK instead of reaching substr; start plus length equal to
  // the size is allowed and gives the tail.
  CHECK(start + length <= SizeOf(text));
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

String GetSubstring(String const& text, int64_t start, int64_t length) {
  // The whole-text case returns the input String itself; any other range is cut out and rewrapped.
  if (start == 0 && length == text.GetSize()) {
    return text;
  }
  return Wrap(GetSubstring(text.GetStdString(), start, length));
}

std::string GetSubstringFrom(std::string const& text, int64_t start) {
  CHECK(start >= 0);
  // start may equal the size, which yields an empty result.
  CHECK(start <= SizeOf(text));
  return text.substr(static_cast<size_t>(start));
}

String GetSubstringFrom(String const& text, int64_t start) {
  if (start == 0) {
    return text;
  }
  return Wrap(GetSubstringFrom(text.GetStdString(), start));
}

std::string GetPrefix(std::string const& text, int64_t n) {
  CHECK(n >= 0);
  CHECK(n <= SizeOf(text));
  return text.substr(0, static_cast<size_t>(n));
}

String GetPrefix(String const& text, int64_t n) {
  // Only the full-length case returns the input; n is range-checked by the std::string form.
  if (n == text.GetSize()) {
    return text;
  }
  return Wrap(GetPrefix(text.GetStdString(), n));
}

std::string JoinSubstrings(std::string const& a, IndexRange const& rangeA, std::string const& b,
                           IndexRange const& rangeB) {
  // Each range is checked by GetSubstring, so either one lying outside its text stops at a CHECK.
  std::string joined = GetSubstring(a, rangeA.start, rangeA.length);
  joined += GetSubstring(b, rangeB.start, rangeB.length);
  return joined;
}

String JoinSubstrings(String const& a, IndexRange const& rangeA, String const& b, IndexRange const& rangeB) {
  return Wrap(JoinSubstrings(a.GetStdString(), rangeA, b.GetStdString(), rangeB));
}

std::string ReplaceAll(std::string const& text, std::string const& search, std::string const& replacement) {
  // An empty search would match at every position without advancing p, so it is rejected up front.
  CHECK(!search.empty());
  std::string result;
  // Empty text returns empty whatever the search and replacement.
  if (text.empty()) {
    return result;
  }
  size_t p = 0;
  while (true) {
    // Searching from p, just past the previous match, keeps matches non-overlapping; e.g. "aaa"
    // with "aa" replaced by "b": match at 0, p becomes 2, no further match, so the result is "ba".
    size_t const match = text.find(search, p);
    if (match == std::string::npos) {
      result.append(text, p, std::string::npos);
      break;
    }
    result.append(text, p, match - p);
    result += replacement;
    p = match + search.size();
    // When the last match ends at the text end there is nothing left to copy, so the loop stops
    // without the trailing append.
    if (p >= text.size()) {
      break;
    }
  }
  return result;
}

String ReplaceAll(String const& text, String const& search, String const& replacement) {
  return Wrap(ReplaceAll(text.GetStdString(), search.GetStdString(), replacement.GetStdString()));
}

std::vector<std::string> SplitStdString(std::string const& text, std::string const& separator) {
  // Both cases return the text as its only part; an empty text gives one empty part, not none.
  if (text.empty() || separator.empty()) {
    return {text};
  }
  std::vector<std::string> parts;
  size_t p = 0;
  while (true) {
    size_t const match = text.find(separator, p);
    if (match == std::string::npos) {
      parts.push_back(text.substr(p));
      break;
    }
    parts.push_back(text.substr(p, match - p));
    p = match + separator.size();
    // A separator at the very end yields a trailing empty part; e.g. "a,b," with "," gives "a",
    // "b", "". Consecutive separators likewise give empty parts between them.
    if (p == text.size()) {
      parts.emplace_back();
      break;
    }
  }
  return parts;
}

std::vector<String> Split(String const& text, String const& separator) {
  std::vector<std::string> parts = SplitStdString(text.GetStdString(), separator.GetStdString());
  std::vector<String> result;
  result.reserve(parts.size());
  for (std::string& part : parts) {
    result.push_back(Wrap(std::move(part)));
  }
  return result;
}

std::vector<std::string> SplitStdStringLines(std::string const& text) {
  // Only "\n" separates, so a line ending in "\r\n" keeps its trailing "\r".
  return SplitStdString(text, "\n");
}

std::vector<std::string_view> SplitAtBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t position = 0;
  while (position < line.size()) {
    // Runs of spaces and tabs are skipped as one gap, so no empty fields appear; e.g. "  a\tbc "
    // gives "a" and "bc".
    size_t const start = line.find_first_not_of(" \t", position);
    if (start == std::string_view::npos) {
      break;
    }
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) {
      end = line.size();
    }
    // The fields are views into line and stay valid only as long as the characters line refers to.
    fields.push_back(line.substr(start, end - start));
    position = end;
  }
  return fields;
}

std::vector<String> SplitLines(String const& text) {
  // Built once on the first call and reused afterwards.
  static String const kLineFeed = MakeStringFromLiteral("\n");
  return Split(text, kLineFeed);
}

std::string TrimStdString(std::string const& text, bool leading, bool trailing) {
  if (text.empty()) {
    return std::string();
  }
  char const* start = text.data();
  char const* end = text.data() + text.size();
  if (leading) {
    // Testing the raw first byte works because every trim character is a single ASCII byte and a
    // multi-byte sequence never starts with one; the step itself goes through the UTF-8 decoder.
    while (start < end && IsTrimWhitespace(static_cast<unsigned char>(*start))) {
      Utf8NextCodePoint(&start, end);
    }
    // All-whitespace text ends here, so the trailing pass never runs on an empty span.
    if (start == end) {
      return std::string();
    }
  }
  if (trailing) {
    while (start < end) {
      char const* prior = end;
      // Walking back decodes whole code points, so a multi-byte last character is recognised and
      // stops the trim; prior is committed to end only after the check passes.
      uint32_t const c = Utf8PriorCodePoint(&prior, start);
      if (!IsTrimWhitespace(c)) {
        break;
      }
      end = prior;
    }
  }
  return std::string(start, end);
}

String Trim(String const& text, bool leading, bool trailing) {
  std::string trimmed = TrimStdString(text.GetStdString(), leading, trailing);
  // Trimming only removes bytes, so an unchanged size means nothing was removed and the input is
  // returned as is.
  if (SizeOf(trimmed) == text.GetSize()) {
    return text;
  }
  return Wrap(std::move(trimmed));
}

String TrimLeading(String const& text) {
  return Trim(text, true, false);
}

String TrimTrailing(String const& text) {
  return Trim(text, false, true);
}

// ---------------------------------------------------------------------------
// Parsing and composing

std::optional<int64_t> ParseInt64Q(std::string const& text) {
  char const* start = text.c_str();
  char* end = nullptr;
  // errno is cleared first because strtoll sets it only on overflow; a leftover ERANGE from
  // earlier code would otherwise reject valid input.
  errno = 0;
  long long const value = std::strtoll(start, &end, 10);
  // No digits consumed leaves end at start; text after the number is ignored, so "12ab" gives 12
  // while "ab" and overflowing values give nothing.
  if (end == start || errno == ERANGE) {
    return std::nullopt;
  }
  return static_cast<int64_t>(value);
}

std::optional<int64_t> ParseInt64Q(String const& text) {
  return ParseInt64Q(text.GetStdString());
}

std::optional<double> ParseDoubleQ(std::string const& text) {
  // The C locale, so that the decimal point never depends on the user's settings.
  static locale_t const cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char const* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  // Parsing through the C-locale handle, created once on the first call, makes "1.5" parse the
  // same under any process locale.
  double const value = ::strtod_l(start, &end, cLocale);
  // As with integers, an empty parse or an out-of-range value gives no result, and trailing text
  // is ignored.
  if (end == start || errno == ERANGE) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> ParseDoubleQ(String const& text) {
  return ParseDoubleQ(text.GetStdString());
}

String AppendEllipsis(String const& text) {
  static String const kEllipsis = MakeStringFromLiteral("\xE2\x80\xA6");
  return Wrap(text.GetStdString() + kEllipsis.GetStdString());
}

String AppendColon(String const& text) {
  static String const kColon = MakeStringFromLiteral(":");
  return Wrap(text.GetStdString() + kColon.GetStdString());
}

String GetBoolString(bool value) {
  static String const kTrue = MakeStringFromLiteral("true");
  static String const kFalse = MakeStringFromLiteral("false");
  // Both strings are built once, and each call returns one of the two statics.
  return value ? kTrue : kFalse;
}

namespace {

int HexDigitValue(char c) {
  // Only lowercase letters are accepted; 'A' to 'F' fall through to -1 and make ParseHexQ fail.
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> ParseHexQ(std::string const& text) {
  // An odd length leaves an unpaired digit, so it fails before any byte is parsed; the empty text
  // gives an empty vector.
  if (text.size() % 2 != 0) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int const high = HexDigitValue(text[i]);
    int const low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    // The first digit is the high nibble; e.g. "0aff" gives 0 << 4 | 10 = 10, then 15 << 4 | 15 =
    // 255.
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return bytes;
}

std::optional<std::vector<uint8_t>> ParseHexQ(String const& text) {
  return ParseHexQ(text.GetStdString());
}

String MakeHexString(std::vector<uint8_t> const& bytes) {
  static char const kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    // The high nibble comes first, matching ParseHexQ, so the output parses back to the same
    // bytes; e.g. byte 60 gives "3c".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return Wrap(std::move(text));
}

// ---------------------------------------------------------------------------
// UTF-8 code points and case

char const* GetTextBegin(std::string const& text) {
  return text.data();
}

char const* GetTextEnd(std::string const& text) {
  return text.data() + text.size();
}

char const* GetTextBegin(String const& text) {
  return GetTextBegin(text.GetStdString());
}

char const* GetTextEnd(String const& text) {
  return GetTextEnd(text.GetStdString());
}

uint32_t Utf8NextCodePoint(char const** position, char const* end) {
  CHECK(position != nullptr);
  // utf8::next reads the sequence at *position and moves the pointer past it, bounded by end.
  return utf8::next(*position, end);
}

uint32_t Utf8PriorCodePoint(char const** position, char const* start) {
  CHECK(position != nullptr);
  // utf8::prior moves back from *position, not below start, and decodes the code point it lands
  // on.
  return utf8::prior(*position, start);
}

char const* FindCodePoint(uint32_t codePoint, char const* start, char const* end, char const** afterMatch) {
  char const* p = start;
  while (p < end) {
    char const* next = p;
    // Decoding into a copy keeps p at the match start so it can be returned, while next gives the
    // position after it.
    uint32_t const c = utf8::next(next, end);
    if (c == codePoint) {
      // afterMatch is written only on a match; when none is found it keeps whatever the caller put
      // there.
      if (afterMatch != nullptr) {
        *afterMatch = next;
      }
      return p;
    }
    p = next;
  }
  // end rather than nullptr signals no match, so callers compare the result against end.
  return end;
}

int64_t CountCodePoints(std::string const& text) {
  // Counts code points, not bytes; e.g. a 2-byte character counts as one.
  return static_cast<int64_t>(utf8::distance(text.begin(), text.end()));
}

int64_t CountCodePoints(String const& text) {
  return CountCodePoints(text.GetStdString());
}

int64_t FitUtf8Length(std::string const& text, int64_t maxBytes) {
  CHECK(maxBytes >= 0);
  char const* const begin = GetTextBegin(text);
  char const* const end = GetTextEnd(text);
  char const* p = begin;
  int64_t fitting = 0;
  while (p < end) {
    Utf8NextCodePoint(&p, end);
    int64_t const consumed = p - begin;
    // A code point is kept only when all its bytes fit; e.g. for "a" followed by a 2-byte
    // character and maxBytes 2, consumed goes 1 then 3, so the result is 1.
    if (consumed > maxBytes) {
      break;
    }
    fitting = consumed;
  }
  return fitting;
}

int64_t FitUtf8Length(String const& text, int64_t maxBytes) {
  return FitUtf8Length(text.GetStdString(), maxBytes);
}

String MakeUppercase(String const& text) {
  // Empty text returns at once without a round trip through QString.
  if (text.IsEmpty()) {
    return text;
  }
  // Converting to QString and back lets Qt's case mapping handle non-ASCII characters.
  return MakeString(MakeQString(text).toUpper());
}

std::string MakeUppercaseStdString(std::string const& text) {
  // Wraps a copy of the text in a String to reuse the Qt-based path.
  return MakeUppercase(String(std::string(text))).GetStdString();
}

String MakeLowercase(String const& text) {
  if (text.IsEmpty()) {
    return text;
  }
  return MakeString(MakeQString(text).toLower());
}

std::string MakeLowercaseStdString(std::string const& text) {
  return MakeLowercase(String(std::string(text))).GetStdString();
}

String CapitalizeFirstCodePoint(String const& text) {
  if (text.IsEmpty()) {
    return text;
  }
  std::string const& bytes = text.GetStdString();
  char const* p = GetTextBegin(bytes);
  Utf8NextCodePoint(&p, GetTextEnd(bytes));
  // firstLength is the byte length of the first code point, e.g. 2 for a two-byte letter.
  size_t const firstLength = static_cast<size_t>(p - GetTextBegin(bytes));
  std::string result = MakeUppercaseStdString(bytes.substr(0, firstLength));
  // The rest is copied from the original bytes at firstLength, because the uppercased first code
  // point may have a different byte length.
  result.append(bytes, firstLength, std::string::npos);
  return Wrap(std::move(result));
}

std::string RemoveCodePointsIf(std::string const& text, CodePointPredicate const& predicate) {
  CHECK(static_cast<bool>(predicate));
  std::string result;
  char const* p = GetTextBegin(text);
  char const* const end = GetTextEnd(text);
  while (p < end) {
    char const* const start = p;
    uint32_t const c = Utf8NextCodePoint(&p, end);
    std::optional<char> character;
    // Only ASCII code points get a char, so predicates can test plain characters without handling
    // multi-byte values.
    if (c < 128) {
      character = static_cast<char>(c);
    }
    // A true predicate drops the code point; otherwise its original bytes are copied whole and
    // unchanged.
    if (!predicate(c, character)) {
      result.append(start, p);
    }
  }
  return result;
}

String RemoveCodePointsIf(String const& text, CodePointPredicate const& predicate) {
  return Wrap(RemoveCodePointsIf(text.GetStdString(), predicate));
}

// ---------------------------------------------------------------------------
// Byte-order marks

int64_t Utf8BomLength(void const* bytes, int64_t count) {
  // Short input returns 0 before the null check, so a null pointer with a count under 3 is
  // accepted.
  if (count < 3) {
    return 0;
  }
  CHECK(bytes != nullptr);
  auto const* b = static_cast<uint8_t const*>(bytes);
  return (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ? 3 : 0;
}

int64_t Utf8BomLength(std::string const& text) {
  return Utf8BomLength(text.data(), SizeOf(text));
}

std::string RemoveUtf8Bom(std::string const& text) {
  // Strips the 3 mark bytes only when present; otherwise the substring from 0 is the whole text.
  return text.substr(static_cast<size_t>(Utf8BomLength(text)));
}

bool StartsWithBomCharacter(QString const& native) {
  // Works on the decoded QString, where the mark is a single UTF-16 unit at index 0.
  return !native.isEmpty() && native.at(0).unicode() == 0xFEFF;
}

QString RemoveLeadingBomCharacter(QString const& native) {
  if (!StartsWithBomCharacter(native)) {
    return native;
  }
  // mid(1) drops exactly that one unit.
  return native.mid(1);
}

// ---------------------------------------------------------------------------
// Rounding

double RoundNearestOrUp(double x, double tolerance) {
  double const rounded = std::round(x);
  // round is kept unless it lies more than tolerance below x; e.g. with tolerance 0.1, 2.3 rounds
  // to 2, which is below 2.2, so the result is 3, while 2.05 stays 2.
  return rounded < x - tolerance ? std::ceil(x) : rounded;
}

double RoundNearestOrDown(double x, double tolerance) {
  double const rounded = std::round(x);
  // The mirror case: with tolerance 0.1, 2.7 rounds to 3 and 2.7 is below 2.9, so the result is 2,
  // while 2.95 stays 3.
  return x < rounded - tolerance ? std::floor(x) : rounded;
}

double RoundWithOffset(double x, double offset) {
  // e.g. 2.4 with offset 0.1 gives round(2.5) = 3.
  return std::round(x + offset);
}

}  // namespace Main
