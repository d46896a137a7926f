#include "Toolkit/TextInputFilter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Main::Ui {
namespace {

constexpr uint32_t kSingle = kSingleLineTextInput;
constexpr uint32_t kMulti = 0;

TEST(TextInputFilterTest, CleansTextAndCountsCodePoints) {
  struct Case {
    uint32_t mode;
    std::string text;
    int64_t limit;  // negative: no limit in force
    std::optional<std::string> replacement;
    int64_t count;
  } const cases[] = {
      {kSingle, "", -1, std::nullopt, 0},
      {kSingle, "abc", -1, std::nullopt, 3},
      {kMulti, "abc", -1, std::nullopt, 3},
      {kSingle, "a\tb", -1, "a b", 3},
      {kMulti, "a\tb", -1, "a b", 3},
      {kSingle, "a\r\nb", -1, "a b", 3},
      {kMulti, "a\r\nb", -1, "a\nb", 3},
      {kMulti, "a\nb", -1, std::nullopt, 3},  // nothing to change
      {kSingle, "a\nb", -1, "a b", 3},
      {kSingle, "abcdef", 4, "abcd", 4},
      {kSingle, "abcd", 4, std::nullopt, 4},
      {kSingle, "ab\tcdef", 4, "ab c", 4},
      {kSingle, "\x01\r\x7f", -1, "", 0},
      {kSingle, "\xc3\xa9\t", -1, "\xc3\xa9 ", 2},
      {kSingle, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 2, "\xe6\x97\xa5\xe6\x9c\xac", 2},
      {kSingle, "a\x01\x02\x03" "bcd", 2, "ab", 2},  // dropped characters do not count
  };
  for (Case const& c : cases) {
    TextInputFilterResult const result =
        FilterTextInputWithLimit(c.mode, Main::String(std::string(c.text)), c.limit, c.limit >= 0);
    std::optional<std::string> got;
    if (result.replacement) {
      got = result.replacement->GetStdString();
    }
    EXPECT_EQ(got, c.replacement) << "mode " << c.mode << " text \"" << c.text << "\"";
    EXPECT_EQ(result.count, c.count) << "mode " << c.mode << " text \"" << c.text << "\"";
  }
}

TEST(TextInputFilterTest, WithoutALimitOnlyTheReplacementIsGiven) {
  EXPECT_FALSE(FilterTextInputQ(kSingle, Main::String("plain")).has_value());
  EXPECT_EQ(FilterTextInputQ(kSingle, Main::String("two\nlines"))->GetStdString(), "two lines");
}

}  // namespace
}  // namespace Main::Ui
