#include "Toolkit/Controls/TextReplacementFilter.hpp"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Toolkit/TextInputFilter.hpp"

namespace Main::Ui {

LineEditInsertionTarget::LineEditInsertionTarget(QLineEdit* lineEdit) : lineEdit_(lineEdit) {
  CHECK(lineEdit_ != nullptr);
}

void LineEditInsertionTarget::InsertText(QString const& text, TextRange range) {
  lineEdit_->setSelection(static_cast<int>(range.location), static_cast<int>(range.length));
  if (range.length == 0) {
    lineEdit_->setCursorPosition(static_cast<int>(range.location));
  }
  lineEdit_->insert(text);
}

PlainTextEditInsertionTarget::PlainTextEditInsertionTarget(QPlainTextEdit* textEdit) : textEdit_(textEdit) {
  CHECK(textEdit_ != nullptr);
}

void PlainTextEditInsertionTarget::InsertText(QString const& text, TextRange range) {
  QTextCursor cursor(textEdit_->document());
  cursor.setPosition(static_cast<int>(range.location));
  cursor.setPosition(static_cast<int>(range.location + range.length), QTextCursor::KeepAnchor);
  cursor.insertText(text);
  textEdit_->setTextCursor(cursor);
}

StringInsertionTarget::StringInsertionTarget(QString* text, int* cursor) : text_(text), cursor_(cursor) {
  CHECK(text_ != nullptr && cursor_ != nullptr);
}

void StringInsertionTarget::InsertText(QString const& text, TextRange range) {
  text_->replace(static_cast<qsizetype>(range.location), static_cast<qsizetype>(range.length), text);
  *cursor_ = static_cast<int>(range.location + text.size());
}

namespace {

// The cleaned text for a valid text (empty when it needs no change); false
// when the text is not valid Unicode.
bool CleanText(uint32_t kind, QString const& text, std::optional<QString>* cleanedQ) {
  std::optional<Main::String> const string = MakeStringQ(text);
  if (!string) {
    return false;
  }
  std::optional<Main::String> const filtered = FilterTextInputQ(kind, *string);
  *cleanedQ = filtered ? std::optional<QString>(MakeQString(*filtered)) : std::nullopt;
  return true;
}

}  // namespace

bool FilterReplacementText(uint32_t kind, TextInsertionTarget* target, TextRange range,
                           std::optional<QString> const& textQ) {
  CHECK(target != nullptr);
  if (!textQ || textQ->isEmpty()) {
    return true;
  }
  std::optional<QString> cleaned;
  if (!CleanText(kind, *textQ, &cleaned)) {
    return false;
  }
  if (!cleaned) {
    return true;
  }
  target->InsertText(*cleaned, range);
  return false;
}

bool FilterReplacementTexts(uint32_t kind, TextInsertionTarget* target, std::vector<TextRange> const* rangesQ,
                            std::vector<QString> const* textsQ) {
  CHECK(target != nullptr && rangesQ != nullptr);
  if (textsQ == nullptr) {
    return true;
  }
  CHECK(!rangesQ->empty());
  CHECK(textsQ->size() == rangesQ->size());
  if (rangesQ->size() == 1) {
    return FilterReplacementText(kind, target, rangesQ->front(), textsQ->front());
  }
  bool allEmpty = true;
  for (QString const& text : *textsQ) {
    allEmpty = allEmpty && text.isEmpty();
  }
  if (allEmpty) {
    return true;
  }
  bool anyChange = false;
  for (QString const& text : *textsQ) {
    std::optional<QString> cleaned;
    if (!CleanText(kind, text, &cleaned)) {
      return false;
    }
    anyChange = anyChange || cleaned.has_value();
  }
  if (!anyChange) {
    return true;
  }
  std::optional<QString> firstCleaned;
  if (!CleanText(kind, textsQ->front(), &firstCleaned)) {
    return false;
  }
  target->InsertText(firstCleaned ? *firstCleaned : textsQ->front(), rangesQ->front());
  return false;
}

}  // namespace Main::Ui
