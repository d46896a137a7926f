// The replacement filter of the text widgets: what it lets through, what it
// inserts cleaned, and what it refuses.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Toolkit/Controls/TextReplacementFilter.hpp"

namespace Main::Ui {
namespace {

// Kind values passed as the filter's first argument: with 1 a line feed turns into a space, as for
// a one-line field, while with 0 line feeds are kept, as the multi-line test below shows.
constexpr uint32_t kSingle = 1;
constexpr uint32_t kMulti = 0;

// A lone high surrogate with no low surrogate after it is not valid UTF-16, so any text holding it
// is refused and the field is left as it was.
QString const kUnpairedSurrogate = QString(QChar(0xD800));

TEST(TextReplacementFilterTest, SingleReplacementOnALineEdit) {
  // A true answer leaves the insertion to the widget, so the field still reads "hello". A false
  // answer means the filter either wrote the cleaned text itself or refused it.
  struct Case {
    char const* name;
    uint32_t kind;
    // Start and length. For example, {1, 3} covers "ell" in "hello", so inserting "E" there gives
    // "hEo".
    TextRange range;
    std::optional<QString> text;
    bool answer;
    QString after;  // the field's text afterwards (it starts as "hello")
  };
  // The literal "\r\x1b" "E" is split so that E is not read as another hex digit of the \x1b
  // escape.
  std::vector<Case> const cases = {
      {"no text", kSingle, {5, 0}, std::nullopt, true, "hello"},
      {"empty text", kSingle, {0, 5}, QString(), true, "hello"},
      {"clean text is the widget's to insert", kSingle, {5, 0}, QString(" you"), true, "hello"},
      {"tab becomes a space", kSingle, {5, 0}, QString("\tyou"), false, "hello you"},
      {"line feed becomes a space in one line", kSingle, {0, 5}, QString("a\nb"), false, "a b"},
      {"carriage return and escape vanish", kSingle, {1, 3}, QString("\r\x1b" "E"), false, "hEo"},
      {"not valid text is refused", kSingle, {5, 0}, kUnpairedSurrogate + "x", false, "hello"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    QLineEdit edit("hello");
    LineEditInsertionTarget target(&edit);
    // The answer and the field's text are checked together. A false answer alone cannot tell a
    // cleaned insertion from a refused one.
    EXPECT_EQ(FilterReplacementText(c.kind, &target, c.range, c.text), c.answer);
    EXPECT_EQ(edit.text(), c.after);
  }
}

// Multi-line kind on a plain-text edit, which inserts through its text cursor.
TEST(TextReplacementFilterTest, MultiLineKeepsLineFeedsAndInsertsThroughTheCursor) {
  QPlainTextEdit edit;
  edit.setPlainText("one two");
  PlainTextEditInsertionTarget target(&edit);
  // A lone line feed needs no cleaning when lines are allowed, so the widget is left to insert it
  // and nothing changes yet.
  EXPECT_TRUE(FilterReplacementText(kMulti, &target, {3, 1}, QString("\n")));
  // The text replaces the space at 3: the tab becomes a space and \x7f vanishes, so "\n " goes in,
  // giving "one\n two" with the cursor at 3 + 2 = 5.
  EXPECT_FALSE(FilterReplacementText(kMulti, &target, {3, 1}, QString("\n\t\x7f")));
  EXPECT_EQ(edit.toPlainText(), "one\n two");
  EXPECT_EQ(edit.textCursor().position(), 5);
  // One edit: a single undo puts the old text back.
  edit.undo();
  EXPECT_EQ(edit.toPlainText(), "one two");
}

// Texts pair with ranges by index, and each case starts from "abcdef".
TEST(TextReplacementFilterTest, SeveralReplacements) {
  struct Case {
    char const* name;
    std::vector<TextRange> ranges;
    std::optional<std::vector<QString>> texts;
    bool answer;
    QString after;  // from "abcdef"
  };
  std::vector<Case> const cases = {
      {"no texts", {{0, 1}, {2, 1}}, std::nullopt, true, "abcdef"},
      {"all empty", {{0, 1}, {2, 1}}, std::vector<QString>{"", ""}, true, "abcdef"},
      {"nothing to clean", {{0, 1}, {2, 1}}, std::vector<QString>{"x", "y"}, true, "abcdef"},
      {"one entry goes the single way", {{1, 1}}, std::vector<QString>{"\tX"}, false, "a Xcdef"},
      {"a later text needs cleaning: only the first goes in",
       {{0, 1}, {2, 1}}, std::vector<QString>{"X", "\x01Y"}, false, "Xbcdef"},
      {"the first cleaned at the first range", {{4, 2}, {0, 1}}, std::vector<QString>{"\t!", "Z"}, false,
       "abcd !"},
      {"a text that is not valid refuses all", {{0, 1}, {2, 1}},
       std::vector<QString>{"\x01", kUnpairedSurrogate}, false, "abcdef"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    QLineEdit edit("abcdef");
    LineEditInsertionTarget target(&edit);
    // An empty optional is passed as a null texts pointer.
    EXPECT_EQ(FilterReplacementTexts(kSingle, &target, &c.ranges, c.texts ? &*c.texts : nullptr), c.answer);
    EXPECT_EQ(edit.text(), c.after);
  }
}

// The two tabs become two spaces and replace "b", giving "a  c". The cursor ends after the
// insertion, at 1 + 2 = 3.
TEST(TextReplacementFilterTest, StringTargetRewritesTextAndCursor) {
  QString text = "abc";
  int cursor = 0;
  StringInsertionTarget target(&text, &cursor);
  EXPECT_FALSE(FilterReplacementText(kSingle, &target, {1, 1}, QString("\t\t")));
  EXPECT_EQ(text, "a  c");
  EXPECT_EQ(cursor, 3);
}

// Each misuse must stop the process on a failed check rather than return an answer.
TEST(TextReplacementFilterDeathTest, ProgrammingErrorsStop) {
  QString text;
  int cursor = 0;
  StringInsertionTarget target(&text, &cursor);
  std::vector<TextRange> const none;
  std::vector<TextRange> const two = {{0, 0}, {0, 0}};
  std::vector<QString> const one = {"x"};
  struct Case {
    char const* name;
    std::function<void()> run;
  };
  std::vector<Case> const cases = {
      {"null target", [] { FilterReplacementText(kSingle, nullptr, {}, QString("x")); }},
      {"null ranges", [&] { FilterReplacementTexts(kSingle, &target, nullptr, &one); }},
      {"no ranges", [&] { FilterReplacementTexts(kSingle, &target, &none, &one); }},
      {"arrays of different lengths", [&] { FilterReplacementTexts(kSingle, &target, &two, &one); }},
      {"null line edit", [] { LineEditInsertionTarget target(nullptr); }},
  };
  // EXPECT_DEATH runs each case in a child process, so the shared target and vectors are not
  // disturbed.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.run(), "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui
