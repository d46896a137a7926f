// The filter every text widget runs when text is about to be typed, pasted,
// dropped or committed by an input method: text that the input filter
// (Toolkit/TextInputFilter.hpp) would change is inserted in its cleaned form by
// the filter itself, and the widget's own insertion is refused.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace Main::Ui {

// A stretch of a widget's text in UTF-16 units, as Qt counts positions.
struct TextRange {
  int64_t location = 0;
  int64_t length = 0;

  friend bool operator==(TextRange const&, TextRange const&) = default;
};

// Where the filter puts the cleaned text: replaces the range with the text,
// leaving the cursor after it.
class TextInsertionTarget {
 public:
  virtual ~TextInsertionTarget() = default;
  virtual void InsertText(QString const& text, TextRange range) = 0;
};

// The target of a QLineEdit: the range is selected and the text inserted as
// an edit the user made (undoable, reported as edited).
class LineEditInsertionTarget final : public TextInsertionTarget {
 public:
  // A null widget stops the program.
  explicit LineEditInsertionTarget(QLineEdit* lineEdit);
  void InsertText(QString const& text, TextRange range) override;

 private:
  QLineEdit* lineEdit_;
};

// The target of a QPlainTextEdit: one edit through a text cursor.
class PlainTextEditInsertionTarget final : public TextInsertionTarget {
 public:
  // A null widget stops the program.
  explicit PlainTextEditInsertionTarget(QPlainTextEdit* textEdit);
  void InsertText(QString const& text, TextRange range) override;

 private:
  QPlainTextEdit* textEdit_;
};

// The target of a text being built (a validator's proposed text): the text
// and cursor are rewritten in place.
class StringInsertionTarget final : public TextInsertionTarget {
 public:
  // Null pointers stop the program.
  StringInsertionTarget(QString* text, int* cursor);
  void InsertText(QString const& text, TextRange range) override;

 private:
  QString* text_;
  int* cursor_;
};

// One replacement: true lets the widget insert the text itself; false means
// the filter dealt with it (the cleaned text went to the target, or the text
// was not valid Unicode and nothing is inserted). An empty optional stands
// for no text at all. A null target stops the program.
bool FilterReplacementText(uint32_t kind, TextInsertionTarget* target, TextRange range,
                           std::optional<QString> const& textQ);

// Several ranges replaced at once (null pointers stand for no array): with
// one entry as above; with several, when any text needs cleaning only the
// first, cleaned, is inserted at the first range. A null target or range
// array, an empty range array or arrays of different lengths stop the program.
bool FilterReplacementTexts(uint32_t kind, TextInsertionTarget* target, std::vector<TextRange> const* rangesQ,
                            std::vector<QString> const* textsQ);

}  // namespace Main::Ui
