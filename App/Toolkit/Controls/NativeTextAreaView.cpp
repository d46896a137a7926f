#include "Toolkit/Controls/NativeTextAreaView.hpp"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTextCursor>

#include <cmath>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/Window.hpp"


namespace Main::Ui {

namespace {

// Multi-line: line feeds stay, tabs become spaces.
constexpr uint32_t kMultiLineTextInput = 0;

// Keeps the vertical scroll position over a change that would move it.
class ScrollPositionKeeper {
 public:
  explicit ScrollPositionKeeper(QPlainTextEdit* edit)
      : bar_(edit->verticalScrollBar()), value_(bar_->value()) {}
  ~ScrollPositionKeeper() {
    if (bar_->value() != value_) {
      bar_->setValue(value_);
    }
  }
  ScrollPositionKeeper(ScrollPositionKeeper const&) = delete;
  ScrollPositionKeeper& operator=(ScrollPositionKeeper const&) = delete;

 private:
  QScrollBar* bar_;
  int value_;
};

}  // namespace

NativeTextAreaView::NativeTextAreaView(Delegate* delegate)
    : delegate_(delegate), textColor_(TextFieldView::GetDefaultTextColor()) {
  CHECK(delegate_ != nullptr);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setUndoRedoEnabled(true);
  // Tab never inserts a tab: it moves the focus or is swallowed (keyPressEvent).
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFont(Font().GetNativeFont());
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!settingText_) {
      delegate_->HandleTextAreaTextChanged();
    }
  });
  UpdatePalette();
}

NativeTextAreaView::~NativeTextAreaView() { disconnect(this, nullptr, this, nullptr); }

bool NativeTextAreaView::IsFocused() const {
  QWidget* top = window();
  return top != nullptr && top->focusWidget() == this;
}

void NativeTextAreaView::FocusIfPossible(bool* focusedQ, bool* temporaryFailureQ) {
  bool focused = false;
  bool temporaryFailure = false;
  if (!IsExplicitlyHidden(this)) {
    bool inWindow = window() != this;
    if (NativeViewDelegate* nativeDelegate = GetNativeViewDelegateQ()) {
      View* view = nativeDelegate->GetView();
      inWindow = view != nullptr && view->GetWindowQ() != nullptr;
    }
    if (!inWindow) {
      temporaryFailure = true;
    } else {
      CHECK(!focusing_);
      focusing_ = true;
      // In a window that is not active the focus arrives when it is.
      focusRequested_ = true;
      setFocus(Qt::OtherFocusReason);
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

void NativeTextAreaView::UnfocusIfNeeded() {
  focusRequested_ = false;
  if (IsFocused()) {
    clearFocus();
  }
}

double NativeTextAreaView::ComputeFirstBaselineYPt(double /*pixelsPerPoint*/) const {
  QFontMetricsF const metrics(font());
  return document()->documentMargin() + std::round(metrics.ascent() + 0.001);
}

void NativeTextAreaView::SetAreaText(QString const& text) {
  settingText_ = true;
  setPlainText(text);
  settingText_ = false;
}

void NativeTextAreaView::SetAreaFont(Font const& font) { setFont(font.GetNativeFont()); }

void NativeTextAreaView::SetTextColor(Color const& color) {
  textColor_ = color;
  UpdatePalette();
}

void NativeTextAreaView::SetBgColorQ(std::optional<Color> const& color) {
  // Painted by the viewport, not by the scroll area beneath it.
  bgColorQ_ = color;
  UpdatePalette();
  viewport()->update();
}

bool NativeTextAreaView::TracksMousePresses() { return true; }

void NativeTextAreaView::UpdatePalette() {
  QPalette palette = this->palette();
  QColor const text = textColor_.GetNativeColor();
  QColor const base = bgColorQ_ ? bgColorQ_->GetNativeColor() : QColor(Qt::transparent);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::Base, base);
  }
  QColor disabled = text;
  disabled.setAlphaF(text.alphaF() * 0.4f);
  palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
  if (palette != this->palette()) {
    setPalette(palette);
  }
}

void NativeTextAreaView::paintEvent(QPaintEvent* event) {
  UpdatePalette();
  Base::paintEvent(event);
}

TextRange NativeTextAreaView::GetSelectionRange() const {
  QTextCursor const cursor = textCursor();
  return TextRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void NativeTextAreaView::keyPressEvent(QKeyEvent* event) {
  bool const tab = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
                   (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
  if (tab) {
    // Reached only when the focus did not move on.
    event->accept();
    return;
  }
  Base::keyPressEvent(event);
}

bool NativeTextAreaView::focusNextPrevChild(bool next) {
  if (!supportsTabbingOut_) {
    return false;
  }
  return Base::focusNextPrevChild(next);
}

void NativeTextAreaView::inputMethodEvent(QInputMethodEvent* event) {
  QString const commit = event->commitString();
  PlainTextEditInsertionTarget target(this);
  if (!commit.isEmpty() && !FilterReplacementText(kMultiLineTextInput, &target, GetSelectionRange(), commit)) {
    // The cleaned text is in; what is left of the event is its pre-edit.
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    Base::inputMethodEvent(&rest);
    event->accept();
    return;
  }
  Base::inputMethodEvent(event);
}

bool NativeTextAreaView::canInsertFromMimeData(QMimeData const* source) const { return source->hasText(); }

void NativeTextAreaView::insertFromMimeData(QMimeData const* source) {
  // Plain text only.
  if (!source->hasText()) {
    return;
  }
  QString const text = source->text();
  PlainTextEditInsertionTarget target(this);
  if (FilterReplacementText(kMultiLineTextInput, &target, GetSelectionRange(), text)) {
    QMimeData plain;
    plain.setText(text);
    Base::insertFromMimeData(&plain);
  }
  ensureCursorVisible();
}

void NativeTextAreaView::focusInEvent(QFocusEvent* event) {
  bool const requested = focusRequested_;
  focusRequested_ = false;
  // While its window is being shown only the program's own request focuses
  // the control. Qt also hands a window that is shown or activated without a
  // focus widget to its first text control, after the show itself is over:
  // the focus is the user's or the program's to give.
  NativeWindowFirstResponderSupport const* const support = NativeWindowFirstResponderSupportOfWidgetQ(this);
  bool const showing = support != nullptr && support->IsOwnerPerformingShow();
  if (!reportedFocused_ && !requested && (showing || event->reason() == Qt::ActiveWindowFocusReason)) {
    clearFocus();
    return;
  }
  ScrollPositionKeeper const keeper(this);
  Base::focusInEvent(event);
  if (!reportedFocused_) {
    reportedFocused_ = true;
    delegate_->HandleTextAreaEditingBegan();
  }
}

void NativeTextAreaView::focusOutEvent(QFocusEvent* event) {
  Base::focusOutEvent(event);
  // A window being taken down ends no editing: its text is not the user's to
  // see again, and the delegate may be going away with it.
  NativeWindowFirstResponderSupport const* const support = NativeWindowFirstResponderSupportOfWidgetQ(this);
  if (support != nullptr && support->IsOwnerBeingDestroyed()) {
    return;
  }
  Qt::FocusReason const reason = event->reason();
  if ((reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) && IsFocused()) {
    return;
  }
  if (!reportedFocused_) {
    return;
  }
  reportedFocused_ = false;
  {
    ScrollPositionKeeper const keeper(this);
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    setTextCursor(cursor);
  }
  document()->clearUndoRedoStacks();
  delegate_->HandleTextAreaEditingEnded();
}

void NativeTextAreaView::mousePressEvent(QMouseEvent* event) {
  pressing_ = true;
  Base::mousePressEvent(event);
}

void NativeTextAreaView::mouseReleaseEvent(QMouseEvent* event) {
  Base::mouseReleaseEvent(event);
  if (pressing_ && event->buttons() == Qt::NoButton) {
    pressing_ = false;
    NotifyNativeAncestorsOfMousePressEnd(this);
  }
}

}  // namespace Main::Ui
