#include "Toolkit/Controls/NativeTextFocus.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui {

NativeTextFocus::NativeTextFocus(QWidget* widget) : widget_(widget) { CHECK(widget_ != nullptr); }

bool NativeTextFocus::IsFocused() const {
  QWidget* top = widget_->window();
  return top != nullptr && top->focusWidget() == widget_;
}

void NativeTextFocus::FocusIfPossible(bool shown, bool inWindow, bool* focusedQ, bool* temporaryFailureQ) {
  bool focused = false;
  bool temporaryFailure = false;
  if (shown) {
    if (!inWindow) {
      temporaryFailure = true;
    } else {
      CHECK(!focusing_);
      focusing_ = true;
      // In a window that is not active the focus arrives when it is.
      focusRequested_ = true;
      widget_->setFocus(Qt::OtherFocusReason);
      focusing_ = false;
      focused = IsFocused();
    }
  }
  if (focusedQ != nullptr) {
    *focusedQ = focused;
  }
  if (temporaryFailureQ != nullptr) {
    *temporaryFailureQ = temporaryFailure;
  }
}

void NativeTextFocus::UnfocusIfNeeded() {
  focusRequested_ = false;
  if (IsFocused()) {
    widget_->clearFocus();
  }
}

bool NativeTextFocus::AcceptFocusIn(QFocusEvent const& event) {
  bool const requested = focusRequested_;
  focusRequested_ = false;
  // Qt hands a window that is shown or activated without a focus widget to
  // its first text control, after the show itself is over: the focus is the
  // user's or the program's to give.
  NativeWindowFirstResponderSupport const* const support = NativeWindowFirstResponderSupportOfWidgetQ(widget_);
  bool const showing = support != nullptr && support->IsOwnerPerformingShow();
  if (!reportedFocused_ && !requested && (showing || event.reason() == Qt::ActiveWindowFocusReason)) {
    widget_->clearFocus();
    return false;
  }
  return true;
}

bool NativeTextFocus::BeginEditingIfNeeded() {
  if (reportedFocused_) {
    return false;
  }
  reportedFocused_ = true;
  return true;
}

bool NativeTextFocus::EndEditingIfNeeded(QFocusEvent const& event) {
  Qt::FocusReason const reason = event.reason();
  if ((reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) && IsFocused()) {
    return false;
  }
  if (!reportedFocused_) {
    return false;
  }
  reportedFocused_ = false;
  return true;
}

}  // namespace Main::Ui
