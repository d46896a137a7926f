#include "Toolkit/Controls/NativeTextAreaView.hpp"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/Window.hpp"


namespace Main::Ui {

namespace {

// Multi-line: line feeds stay, tabs become spaces.
constexpr uint32_t kMultiLineTextInput = 0;

// QPlainTextEdit keeps its first line at the top only while its viewport is
// taller than the text by at least this much (its own scroll range counts one
// pixel more than the text).
constexpr double kOwnScrollRangeSlackPt = 1;

}  // namespace

NativeTextAreaView::NativeTextAreaView(Delegate* delegate)
    : delegate_(delegate), focus_(this), textColor_(TextFieldView::GetDefaultTextColor()) {
  CHECK(delegate_ != nullptr);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setUndoRedoEnabled(true);
  // Tab never inserts a tab: it moves the focus or is swallowed (keyPressEvent).
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The enclosing scroll view scrolls: the view is as tall as its text.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFont(Font().GetNativeFont());
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!settingText_ && !fakeEditing_) {
      delegate_->HandleTextAreaTextChanged();
    }
  });
  connect(document(), &QTextDocument::contentsChanged, this, [this] { SizeToFitText(); });
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    if (hasFocus() && !settingText_ && !fakeEditing_) {
      ScrollCursorIntoView();
    }
  });
  UpdatePalette();
}

NativeTextAreaView::~NativeTextAreaView() {
  disconnect(this, nullptr, this, nullptr);
  disconnect(document(), nullptr, this, nullptr);
}

bool NativeTextAreaView::IsFocused() const { return focus_.IsFocused(); }

void NativeTextAreaView::FocusIfPossible(bool* focusedQ, bool* temporaryFailureQ) {
  bool const shown = !IsExplicitlyHidden(this);
  focus_.FocusIfPossible(shown, shown && IsInWindow(), focusedQ, temporaryFailureQ);
}

void NativeTextAreaView::UnfocusIfNeeded() { focus_.UnfocusIfNeeded(); }

bool NativeTextAreaView::IsInWindow() {
  // In a window when its view is (the scroll view's, or its own); among
  // widgets outside the toolkit's views, when the top-level widget is not one
  // of the toolkit's native views (the scroll view, say).
  if (NativeViewProtocol* native = NativeViewWithDelegateOfWidgetQ(this)) {
    View* view = native->GetNativeViewDelegateQ()->GetView();
    return view != nullptr && view->GetWindowQ() != nullptr;
  }
  return window() != this && NativeViewOfWidgetQ(window()) == nullptr;
}

void NativeTextAreaView::SetTextContainerOriginAdjustmentPt(Point adjustment) {
  textContainerOriginAdjustmentPt_ = adjustment;
  // The viewport, where the text is drawn and clicked, moves by the
  // adjustment and keeps its size: the text wraps at the same width.
  int const x = static_cast<int>(std::lround(adjustment.x));
  int const y = static_cast<int>(std::lround(adjustment.y));
  setViewportMargins(x, y, -x, -y);
  SizeToFitText();
}

double NativeTextAreaView::ComputeFirstBaselineYPt(double /*pixelsPerPoint*/) const {
  QFontMetricsF const metrics(font());
  double const originY = document()->documentMargin() + std::lround(textContainerOriginAdjustmentPt_.y);
  return originY + RoundWithOffset(metrics.ascent(), 0.001);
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
  bool const page = (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) &&
                    (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
  if (page && EnclosingScrollViewQ() != nullptr) {
    MoveCursorByPage(event->key() == Qt::Key_PageDown, (event->modifiers() & Qt::ShiftModifier) != 0);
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
}

void NativeTextAreaView::focusInEvent(QFocusEvent* event) {
  if (!focus_.AcceptFocusIn(*event)) {
    return;
  }
  Base::focusInEvent(event);
  if (focus_.BeginEditingIfNeeded()) {
    FakeEdit();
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
  if (!focus_.EndEditingIfNeeded(*event)) {
    return;
  }
  // Not focused any more: the clip view stays where it is.
  QTextCursor cursor = textCursor();
  cursor.setPosition(0);
  setTextCursor(cursor);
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

void NativeTextAreaView::wheelEvent(QWheelEvent* event) {
  // The enclosing scroll view scrolls.
  if (EnclosingScrollViewQ() != nullptr) {
    event->ignore();
    return;
  }
  Base::wheelEvent(event);
}

void NativeTextAreaView::resizeEvent(QResizeEvent* event) {
  Base::resizeEvent(event);
  // The text wraps at the new width: its height follows.
  if (event->size().width() != event->oldSize().width()) {
    SizeToFitText();
  }
}

void NativeTextAreaView::changeEvent(QEvent* event) {
  Base::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    SizeToFitText();
  }
}

NativeScrollView* NativeTextAreaView::EnclosingScrollViewQ() const {
  auto* clipView = dynamic_cast<NativeScrollClipView*>(parentWidget());
  if (clipView == nullptr) {
    return nullptr;
  }
  auto* scrollView = dynamic_cast<NativeScrollView*>(clipView->parentWidget());
  return scrollView != nullptr && scrollView->GetClipView() == clipView ? scrollView : nullptr;
}

double NativeTextAreaView::ComputeTextHeightPt() const {
  // The first block starts below the top margin; the last block's rectangle
  // takes in the bottom margin.
  QAbstractTextDocumentLayout* const layout = document()->documentLayout();
  double height = document()->documentMargin();
  for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
    height += layout->blockBoundingRect(block).height();
  }
  // Text moved down needs the room below it.
  height += std::max(0L, std::lround(textContainerOriginAdjustmentPt_.y));
  return std::ceil(height - kNearlyEqualTolerance) + kOwnScrollRangeSlackPt;
}

void NativeTextAreaView::SizeToFitText() {
  NativeScrollView* const scrollView = EnclosingScrollViewQ();
  if (scrollView == nullptr) {
    return;
  }
  NativeScrollClipView* const clipView = scrollView->GetClipView();
  Size const clipSize = clipView->GetBoundsPt().size;
  Rect const frame = GetFramePt();
  if (frame.size.width != clipSize.width) {
    // The text wraps at the new width (resizeEvent comes back here) before
    // its height counts.
    scrollView->SetDocumentFramePt({{0, 0}, {clipSize.width, std::max(frame.size.height, clipSize.height)}});
  }
  double const height = std::max(clipSize.height, ComputeTextHeightPt());
  scrollView->SetDocumentFramePt({{0, 0}, {clipSize.width, height}});
  Rect bounds = clipView->GetBoundsPt();
  double const y = std::clamp(bounds.origin.y, 0.0, std::max(0.0, height - bounds.size.height));
  if (!IsNearlyEqual(y, bounds.origin.y)) {
    bounds.origin.y = y;
    clipView->SetBoundsPt(bounds);
  }
}

void NativeTextAreaView::ScrollCursorIntoView() {
  NativeScrollView* const scrollView = EnclosingScrollViewQ();
  if (scrollView == nullptr) {
    return;
  }
  // The text may just have grown a line.
  SizeToFitText();
  NativeScrollClipView* const clipView = scrollView->GetClipView();
  QRect const cursor = cursorRect().translated(viewport()->pos());
  // With the margin around the line: on the first or the last line, the
  // text's edge shows too.
  double const margin = document()->documentMargin();
  Rect const frame = GetFramePt();
  double const top = frame.origin.y + cursor.top() - margin;
  double const bottom = frame.origin.y + cursor.top() + cursor.height() + margin;
  Rect bounds = clipView->GetBoundsPt();
  double y = bounds.origin.y;
  if (bottom > y + bounds.size.height) {
    y = bottom - bounds.size.height;
  }
  if (top < y) {
    y = top;
  }
  y = std::clamp(y, 0.0, std::max(0.0, frame.size.height - bounds.size.height));
  if (!IsNearlyEqual(y, bounds.origin.y)) {
    bounds.origin.y = y;
    clipView->SetBoundsPt(bounds);
  }
}

void NativeTextAreaView::MoveCursorByPage(bool down, bool select) {
  NativeScrollView* const scrollView = EnclosingScrollViewQ();
  CHECK(scrollView != nullptr);
  NativeScrollClipView* const clipView = scrollView->GetClipView();
  Rect bounds = clipView->GetBoundsPt();
  double const page = bounds.size.height;
  // The clip view moves a page (as far as it goes), then the cursor moves as
  // far down or up: it keeps its place in sight.
  double const y = std::clamp(bounds.origin.y + (down ? page : -page), 0.0,
                              std::max(0.0, GetFramePt().size.height - bounds.size.height));
  if (!IsNearlyEqual(y, bounds.origin.y)) {
    bounds.origin.y = y;
    clipView->SetBoundsPt(bounds);
  }
  QRect const cursorNow = cursorRect();
  QPoint const target(cursorNow.center().x(),
                      cursorNow.center().y() + static_cast<int>(std::lround(down ? page : -page)));
  QTextCursor cursor = textCursor();
  int position = cursorForPosition(target).position();
  // Above the first line or below the last, the start or the end.
  QPointF const offset = contentOffset();
  if (target.y() < blockBoundingGeometry(document()->firstBlock()).translated(offset).top()) {
    position = 0;
  } else if (target.y() >= blockBoundingGeometry(document()->lastBlock()).translated(offset).bottom()) {
    position = document()->characterCount() - 1;
  }
  cursor.setPosition(position, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
  setTextCursor(cursor);
}

void NativeTextAreaView::FakeEdit() {
  // The start of editing: an empty edit at the start of the text, with undo
  // off. Switching undo off also clears Qt's history, which holds nothing
  // here: it is forgotten when editing ends and when the program sets the text.
  NativeScrollView* const scrollView = EnclosingScrollViewQ();
  NativeScrollClipView* const clipView = scrollView != nullptr ? scrollView->GetClipView() : nullptr;
  double const y = clipView != nullptr ? clipView->GetBoundsPt().origin.y : 0;
  CHECK(!fakeEditing_);
  fakeEditing_ = true;
  document()->setUndoRedoEnabled(false);
  QTextCursor(document()).insertText(QString());
  document()->setUndoRedoEnabled(true);
  if (clipView != nullptr) {
    Rect bounds = clipView->GetBoundsPt();
    if (std::abs(bounds.origin.y - y) >= kNearlyEqualTolerance) {
      bounds.origin.y = y;
      clipView->SetBoundsPt(bounds);
    }
  }
  fakeEditing_ = false;
}

// Text area scroll view

NativeTextAreaScrollView::NativeTextAreaScrollView(NativeScrollView::Delegate* delegate)
    : NativeScrollView(delegate, CreateDocumentView(delegate)),
      textAreaView_(dynamic_cast<NativeTextAreaView*>(GetDocumentView())) {
  CHECK(textAreaView_ != nullptr);
  SetHandlesKeyboardInput(false);
  SetScrollingDisabledIfContentFitsViewport(true);
  SetHasVerticalScroller(true);
  SetUsesPredominantAxisScrolling(true);
  textAreaView_->SizeToFitText();
}

NativeTextAreaView* NativeTextAreaScrollView::CreateDocumentView(NativeScrollView::Delegate* delegate) {
  auto* const textAreaDelegate = dynamic_cast<NativeTextAreaView::TextAreaScrollViewDelegate*>(delegate);
  CHECK(textAreaDelegate != nullptr);
  return new NativeTextAreaView(textAreaDelegate);
}

void NativeTextAreaScrollView::SetBgColorQ(std::optional<Color> const& color) {
  NativeScrollView::SetBgColorQ(color);
  textAreaView_->SetBgColorQ(color);
}

void NativeTextAreaScrollView::HandleClipViewResized() {
  textAreaView_->SizeToFitText();
  NativeScrollView::HandleClipViewResized();
}

}  // namespace Main::Ui
