// What assistive technologies see of a line edit: of every one the program
// shows, its own text fields (Toolkit/Controls/NativeTextFieldView.hpp, which
// adds its placeholder as a name) and the ones Qt makes in its dialogs (the
// file panels' "File name:" field, a list's rename editor).
//
// An editable text named as Qt names a widget (its accessible name, else the
// label it is the buddy of), with the text interface Qt gives a line edit,
// save that a line edit has no text attributes at all: one run, empty, spans
// its whole text (a run of no length at each offset makes screen readers that
// join the runs read a selection one character short). A line edit that hides
// its text (any echo mode but Normal) is a password text whose text reads as
// one bullet (U+2022) per character, never the characters themselves: no
// value, bullets wherever text is asked for (so a copy made through
// accessibility copies bullets), character boxes those of the drawn mask.
// Dictation and voice control can replace, insert and delete: the line edit
// takes the new text as its program would set it.
//
// What the line edits say as they change (their events) passes the filter of
// Toolkit/Controls/TextAccessibilityEvents.hpp.
#pragma once

#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QRect>
#include <QString>

class QLineEdit;

namespace Main::Ui {

class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit LineEditAccessible(QLineEdit* edit);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text t, QString const& text) override;
  QAccessible::State state() const override;

  // QAccessibleTextInterface: offsets are those of the real text.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(QPoint const& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // QAccessibleEditableTextInterface
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, QString const& text) override;
  void replaceText(int startOffset, int endOffset, QString const& text) override;

 protected:
  QLineEdit* LineEdit() const;
  bool HidesText() const;
};

// Installs, on the first call, the accessibility factory that gives every
// QLineEdit a LineEditAccessible (save a spin box's editor, for which the spin
// box stands, as in Qt). It answers for the class QLineEdit only, so that a
// subclass whose own factory answers for the subclass keeps that interface.
void InstallLineEditAccessibilityOnce();

// Overwrites a text buffer that nothing else shares (a copy of a hidden
// text), then drops it.
void WipeString(QString& text);

// The box of the character at the offset as the line edit draws it (for a
// hidden text, of its mask character), in the widget's coordinates; null
// outside the text.
QRect ComputeLineEditCharacterRect(QLineEdit const& edit, int offset);

}  // namespace Main::Ui
