#include "Toolkit/Controls/LineEditAccessible.hpp"

#include <QAccessible>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace Main::Ui {

namespace {

constexpr QChar kBullet = QChar(0x2022);

}  // namespace

void WipeString(QString& text) {
  if (text.isDetached() && !text.isEmpty()) {
    std::fill(text.data(), text.data() + text.size(), QChar(u'\0'));
  }
  text = QString();
}

LineEditAccessible::LineEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {
  addControllingSignal(QStringLiteral("textChanged(const QString&)"));
  addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit* LineEditAccessible::LineEdit() const { return static_cast<QLineEdit*>(widget()); }

bool LineEditAccessible::HidesText() const { return LineEdit()->echoMode() != QLineEdit::Normal; }

void* LineEditAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) {
    return static_cast<QAccessibleTextInterface*>(this);
  }
  if (type == QAccessible::EditableTextInterface) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QString LineEditAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) {
    return HidesText() ? QString() : LineEdit()->text();
  }
  QString const text = QAccessibleWidget::text(t);
  if (text.isEmpty() && t == QAccessible::Description) {
    return LineEdit()->placeholderText();
  }
  return text;
}

void LineEditAccessible::setText(QAccessible::Text t, QString const& text) {
  if (t != QAccessible::Value) {
    QAccessibleWidget::setText(t, text);
    return;
  }
  replaceText(0, characterCount(), text);
}

QAccessible::State LineEditAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.editable = true;
  s.readOnly = LineEdit()->isReadOnly();
  s.passwordEdit = HidesText();
  s.selectableText = !HidesText();
  return s;
}

void LineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex == 0 && LineEdit()->hasSelectedText()) {
    // selectionLength, not the selected text's: a hidden text has none.
    *startOffset = LineEdit()->selectionStart();
    *endOffset = *startOffset + LineEdit()->selectionLength();
  }
}

int LineEditAccessible::selectionCount() const { return LineEdit()->hasSelectedText() ? 1 : 0; }

void LineEditAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void LineEditAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) {
    LineEdit()->deselect();
  }
}

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex == 0) {
    LineEdit()->setSelection(startOffset, endOffset - startOffset);
  }
}

int LineEditAccessible::cursorPosition() const { return LineEdit()->cursorPosition(); }

void LineEditAccessible::setCursorPosition(int position) { LineEdit()->setCursorPosition(position); }

QString LineEditAccessible::text(int startOffset, int endOffset) const {
  int const count = characterCount();
  startOffset = std::clamp(startOffset, 0, count);
  endOffset = std::clamp(endOffset < 0 ? count : endOffset, startOffset, count);
  if (HidesText()) {
    return QString(endOffset - startOffset, kBullet);
  }
  return LineEdit()->text().mid(startOffset, endOffset - startOffset);
}

// The boundaries come from the text above (bullets for a hidden text); -2 asks
// at the cursor.
QString LineEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const {
  return QAccessibleTextInterface::textBeforeOffset(offset == -2 ? cursorPosition() : offset, boundaryType,
                                                    startOffset, endOffset);
}

QString LineEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const {
  return QAccessibleTextInterface::textAfterOffset(offset == -2 ? cursorPosition() : offset, boundaryType,
                                                   startOffset, endOffset);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const {
  return QAccessibleTextInterface::textAtOffset(offset == -2 ? cursorPosition() : offset, boundaryType, startOffset,
                                                endOffset);
}

int LineEditAccessible::characterCount() const { return static_cast<int>(LineEdit()->text().size()); }

QRect LineEditAccessible::characterRect(int offset) const {
  QRect rect = ComputeLineEditCharacterRect(*LineEdit(), offset);
  if (!rect.isNull()) {
    rect.moveTo(LineEdit()->mapToGlobal(rect.topLeft()));
  }
  return rect;
}

int LineEditAccessible::offsetAtPoint(QPoint const& point) const {
  return LineEdit()->cursorPositionAt(LineEdit()->mapFromGlobal(point));
}

void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
  LineEdit()->setCursorPosition(endIndex);
  LineEdit()->setCursorPosition(startIndex);
}

QString LineEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  int const count = characterCount();
  if (offset < 0 || offset > count) {
    *startOffset = *endOffset = offset;
  } else {
    *startOffset = 0;
    *endOffset = count;
  }
  return QString();
}

void LineEditAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, QString()); }

void LineEditAccessible::insertText(int offset, QString const& text) { replaceText(offset, offset, text); }

void LineEditAccessible::replaceText(int startOffset, int endOffset, QString const& text) {
  QString current = LineEdit()->text();
  int const count = static_cast<int>(current.size());
  startOffset = std::clamp(startOffset, 0, count);
  endOffset = std::clamp(endOffset, startOffset, count);
  current.replace(startOffset, endOffset - startOffset, text);
  LineEdit()->setText(current);
  if (HidesText()) {
    WipeString(current);
  }
}

void InstallLineEditAccessibilityOnce() {
  static bool const installed = [] {
    // Qt asks for each class from the object's own up to QObject: answering
    // at QLineEdit's leaves a subclass with an interface of its own to it.
    QAccessible::installFactory([](QString const& className, QObject* object) -> QAccessibleInterface* {
      auto* edit = qobject_cast<QLineEdit*>(object);
      if (className != QLatin1String("QLineEdit") || edit == nullptr ||
          edit->objectName() == QLatin1String("qt_spinbox_lineedit")) {
        return nullptr;
      }
      return new LineEditAccessible(edit);
    });
    return true;
  }();
  (void)installed;
}

QRect ComputeLineEditCharacterRect(QLineEdit const& edit, int offset) {
  // The text as drawn: the mask characters of a hidden text, none without echo.
  QString const shown = edit.displayText();
  if (offset < 0 || offset >= shown.size()) {
    return QRect();
  }
  // The line as QLineEdit lays it out: one line, trailing spaces included.
  QTextLayout layout(shown, edit.font());
  QTextOption textOption;
  textOption.setTextDirection(edit.layoutDirection());
  textOption.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(textOption);
  layout.beginLayout();
  QTextLine const line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) {
    return QRect();
  }
  // QLineEdit's cursor rectangle (what it tells input methods) is centred on
  // the cursor, which places the line in the widget (margins, alignment and
  // scrolling included).
  QRect const cursor = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
  qreal const originX = QRectF(cursor).center().x() - line.cursorToX(edit.cursorPosition());
  qreal const left = line.cursorToX(offset);
  qreal const right = line.cursorToX(offset + 1);
  return QRect(static_cast<int>(std::lround(originX + std::min(left, right))), cursor.top(),
               static_cast<int>(std::lround(std::abs(right - left))), QFontMetrics(edit.font()).height());
}

}  // namespace Main::Ui
