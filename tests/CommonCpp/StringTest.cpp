/*
 * Tests Main::String, a text type whose copies share a core that SharesCoreWith can compare. It
 * also tests conversions between that type, std::string, UTF-8 or UTF-16LE byte vectors and
 * QString. The tests pin down which constructions reuse a core: literals per thread and address,
 * every empty text, and a QString made from or for a String. One table of byte sequences checks
 * that every validating entry point agrees on what counts as UTF-8. Death tests cover null
 * pointers and bridging invalid text to QString.
 */
#include "CommonCpp/String.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace Main {
namespace {

// Builds a std::string from byte values so that sequences can be written as numbers; each int is
// narrowed to char.
std::string Bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) {
    text.push_back(static_cast<char>(value));
  }
  return text;
}

// The same array twice gives one core. A second array with equal text is equal but has its own
// core, so the cache keys on the address. A core made on another thread is not shared.
TEST(StringTest, LiteralsAreInternedPerThreadAndAddress) {
  static char const kFirst[] = "xyz";
  static char const kSecond[] = "xyz";
  String a = MakeStringFromLiteral(kFirst);
  String b = MakeStringFromLiteral(kFirst);
  EXPECT_TRUE(a.SharesCoreWith(b));
  EXPECT_EQ(a.GetStdString(), "xyz");

  String c = MakeStringFromLiteral(kSecond);
  EXPECT_EQ(a, c);
  EXPECT_FALSE(a.SharesCoreWith(c));

  String other;
  // The thread writes other before join returns, so reading it afterwards needs no lock.
  std::thread([&] { other = MakeStringFromLiteral(kFirst); }).join();
  EXPECT_EQ(other, a);
  EXPECT_FALSE(other.SharesCoreWith(a));
}

// Lists every path that can yield an empty text, including the stream and UTF-16 paths, and
// expects each to return SharedEmptyString's core.
TEST(StringTest, EveryEmptyTextSharesOneCore) {
  static char const kEmpty[] = "";
  char const byte = 'x';
  std::vector<String> empties = {
      String(),
      MakeStringFromLiteral(kEmpty),
      String(""),
      String::FromBytes(&byte, 0),
      String(std::string()),
      *MakeStringQ(std::string()),
      *MakeStringQFromBytes({}, false),
      *MakeStringQFromBytes({}, true),
      *MakeStringQ(QString()),
      MakeStringFromStream(std::ostringstream()),
  };
  for (String const& empty : empties) {
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.SharesCoreWith(SharedEmptyString()));
  }
}

TEST(StringDeathTest, MisuseStopsTheProgram) {
  static char const kText[] = "abcd";
  // The second call reuses the address with a different length, and the test expects that mismatch
  // to be caught.
  EXPECT_DEATH(
      {
        MakeStringFromLiteral(kText, 3);
        MakeStringFromLiteral(kText, 4);
      },
      "Check failed");
  EXPECT_DEATH(String(static_cast<char const*>(nullptr)), "Check failed");
  EXPECT_DEATH(String::FromBytes(nullptr, 0), "Check failed");
  // A String can hold invalid UTF-8, but converting it to QString is refused.
  EXPECT_DEATH(MakeQString(String::FromBytes("\xC3\x28", 2)), "Check failed");
  // A lone high surrogate in a QString has no UTF-8 form, so MakeString refuses it.
  EXPECT_DEATH(MakeString(QString(QChar(0xD800))), "Check failed");
}

TEST(StringTest, Utf8Validation) {
  struct Case {
    char const* name;
    std::string bytes;
    bool valid;
  };
  // Valid rows sit at the edges of the allowed ranges. Invalid rows cover bad or missing
  // continuation bytes, overlong forms, surrogates, values past the last code point and lead bytes
  // that can never start a sequence.
  std::vector<Case> const cases = {
      {"empty", "", true},
      {"ascii", "abc", true},
      {"two-byte", Bytes({0xC3, 0xA9}), true},
      {"last before surrogates", Bytes({0xED, 0x9F, 0xBF}), true},
      {"first after surrogates", Bytes({0xEE, 0x80, 0x80}), true},
      {"U+FFFF", Bytes({0xEF, 0xBF, 0xBF}), true},
      {"U+10FFFF", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), true},
      {"bad continuation", Bytes({0xC3, 0x28}), false},
      {"lone continuation", Bytes({0x80}), false},
      {"overlong slash, 2 bytes", Bytes({0xC0, 0xAF}), false},
      {"overlong slash, 3 bytes", Bytes({0xE0, 0x80, 0xAF}), false},
      {"overlong slash, 4 bytes", Bytes({0xF0, 0x80, 0x80, 0xAF}), false},
      {"overlong NUL", Bytes({0xC0, 0x80}), false},
      {"high surrogate", Bytes({0xED, 0xA0, 0x80}), false},
      {"low surrogate", Bytes({0xED, 0xBF, 0xBF}), false},
      {"truncated 2-byte", Bytes({0x61, 0xC3}), false},
      {"truncated 3-byte", Bytes({0xE2, 0x82}), false},
      {"truncated 4-byte", Bytes({0xF0, 0x9F, 0x98}), false},
      {"U+110000", Bytes({0xF4, 0x90, 0x80, 0x80}), false},
      {"lead F5", Bytes({0xF5, 0x80, 0x80, 0x80}), false},
      {"byte FF", Bytes({0xFF}), false},
  };
  // Every validating entry point must agree with IsValidUtf8 on every row.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(MakeStringQ(std::string(c.bytes)).has_value(), c.valid);
    EXPECT_EQ(MakeQStringFromStdString(c.bytes).has_value(), c.valid);
    // String::FromBytes stores bytes without checking them, so the check falls to MakeBytesQ.
    EXPECT_EQ(MakeBytesQ(String::FromBytes(c.bytes.data(), static_cast<int64_t>(c.bytes.size())), false)
                  .has_value(),
              c.valid);
    std::vector<uint8_t> raw(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(MakeStringQFromBytes(raw, false).has_value(), c.valid);
  }
}

TEST(StringTest, ValidatedMakerTakesBytesOnlyWhenValid) {
  std::string bad = Bytes({0xC3, 0x28});
  // On failure the argument is not consumed: bad still holds its bytes afterwards.
  EXPECT_FALSE(MakeStringQ(std::move(bad)).has_value());
  EXPECT_EQ(bad, Bytes({0xC3, 0x28}));

  std::string good(100, 'g');
  // On success the bytes are taken over, which leaves good empty.
  std::optional<String> made = MakeStringQ(std::move(good));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetSize(), 100);
  EXPECT_TRUE(good.empty());  // NOLINT: checking the moved-from input
}

TEST(StringTest, Utf16LittleEndian) {
  // An odd byte count cannot be UTF-16 and is refused.
  EXPECT_FALSE(MakeStringQFromBytes({0x61, 0x00, 0x62}, true));
  EXPECT_FALSE(MakeStringQFromBytes({0x00, 0xD8}, true));  // unpaired surrogate
  // Bytes come in little-endian pairs. The last four form one surrogate pair, which turns into one
  // four-byte UTF-8 sequence.
  std::optional<String> text = MakeStringQFromBytes({0x61, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}, true);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->GetStdString(), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(MakeBytes(*text, true), (std::vector<uint8_t>{0x61, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
  // The std::string overload encodes the same way as the String one.
  EXPECT_EQ(MakeBytes(text->GetStdString(), true), MakeBytes(*text, true));
  EXPECT_FALSE(MakeBytesQ(Bytes({0xC3, 0x28}), true));
}

TEST(StringTest, ByteOrderMarkSurvivesTheNativeString) {
  std::string const withBom = Bytes({0xEF, 0xBB, 0xBF, 'a'});
  // The byte order mark is kept as a character rather than stripped, so the round trip returns the
  // same bytes.
  std::optional<QString> native = MakeQStringFromStdString(withBom);
  ASSERT_TRUE(native);
  ASSERT_EQ(native->size(), 2);
  EXPECT_EQ(native->at(0).unicode(), 0xFEFF);
  EXPECT_EQ(MakeStdStringFromQString(*native), withBom);

  String const s(std::string{withBom});
  EXPECT_EQ(MakeString(MakeQString(s)), s);
  // A valid byte order mark does not excuse invalid bytes after it.
  EXPECT_FALSE(MakeQStringFromStdString(Bytes({0xEF, 0xBB, 0xBF, 0xC3, 0x28})));
}

TEST(StringTest, NativeStringIsMadeOnceAndKept) {
  QString const native = QStringLiteral("h\u00e9llo");
  String const s = MakeString(native);
  EXPECT_EQ(s.GetStdString(), "h\xC3\xA9llo");
  // A String made from a QString keeps that QString as its native form, and MakeQString hands back
  // the same data pointer instead of converting again.
  ASSERT_TRUE(s.GetCore()->native);
  EXPECT_EQ(MakeQString(s).constData(), native.constData());

  String const t("plain");
  // A String made from bytes starts without a native form. The first MakeQString call creates one
  // and later calls reuse it.
  EXPECT_FALSE(t.GetCore()->native);
  QString const first = MakeQString(t);
  EXPECT_EQ(MakeQString(t).constData(), first.constData());

  // Invalid bytes can be held and compared but never bridged.
  String const invalid = String::FromBytes("\xC3\x28", 2);
  EXPECT_FALSE(MakeBytesQ(invalid, false));
  EXPECT_FALSE(MakeBytesQ(invalid, true));
}

// The thread_local's destructor calls MakeStringFromLiteral after the thread's cache is gone. It
// reports through a static atomic because by then no test scope is left to write into.
TEST(StringTest, LiteralsMadeDuringThreadTeardownAreStillCorrect) {
  static std::atomic<int> lateResult{0};
  struct LateUser {
    ~LateUser() {
      static char const kLate[] = "late";
      String a = MakeStringFromLiteral(kLate);
      String b = MakeStringFromLiteral(kLate);
      lateResult = (a.GetStdString() == "late" && b == a) ? 1 : -1;
    }
    void Touch() {}
  };
  std::thread([] {
    thread_local LateUser user;  // destroyed after the literal cache below
    // Touch constructs the thread_local before the cache is first used, and thread_locals are
    // destroyed in reverse order of construction.
    user.Touch();
    static char const kEarly[] = "early";
    EXPECT_EQ(MakeStringFromLiteral(kEarly).GetStdString(), "early");
  }).join();
  EXPECT_EQ(lateResult.load(), 1);
}

TEST(StringTest, EqualityAndHashFollowTheBytes) {
  String const a("abc");
  String const b(std::string("abc"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<String>{}(a), std::hash<String>{}(b));
  EXPECT_NE(a, String("abd"));
  // Ordering follows the bytes as well: "abc" sorts before "abd".
  EXPECT_LT(a, String("abd"));
}

}  // namespace
}  // namespace Main
