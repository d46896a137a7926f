// The keyboard focus of a native text control (the text field's line edit,
// the text area's text view): the program's requests to take and give up the
// focus, and the start and end of the user's editing as the widget gains and
// loses it. The widget owns one, forwards its focus events to it and reports
// the editing to its own delegate.
#pragma once

#include <QFocusEvent>
#include <QWidget>

namespace Main::Ui {

class NativeTextFocus {
 public:
  // The widget outlives this object (it is a member of the widget).
  explicit NativeTextFocus(QWidget* widget);

  // The widget is its window's focus widget.
  bool IsFocused() const;
  // Not shown (the widget's own rule): not focused, no temporary failure;
  // not in a window yet: not focused, temporary failure; otherwise the widget
  // asks for the focus, which in a window that is not active arrives when it
  // is. Null pointers are skipped.
  void FocusIfPossible(bool shown, bool inWindow, bool* focusedQ, bool* temporaryFailureQ);
  void UnfocusIfNeeded();

  // The start of the widget's focusInEvent, before the base class's. While
  // its window is being shown only the program's own request focuses the
  // control, and a focus Qt hands to a window's first control when the window
  // is shown or activated is refused too: false, with the focus cleared.
  bool AcceptFocusIn(QFocusEvent const& event);
  // After the base class's focusInEvent: true when the editing begins now
  // (not when a window back from the background gives the focus back).
  bool BeginEditingIfNeeded();
  // After the base class's focusOutEvent: true when the editing ends now. Its
  // window going to the back, or a popup such as its context menu, leaves the
  // widget its window's focus widget: the editing goes on.
  bool EndEditingIfNeeded(QFocusEvent const& event);

 private:
  QWidget* widget_;
  bool reportedFocused_ = false;
  bool focusing_ = false;
  bool focusRequested_ = false;
};

}  // namespace Main::Ui
