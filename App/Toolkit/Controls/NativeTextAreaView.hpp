// The native text area: a multi-line plain-text editor on QPlainTextEdit,
// placed as the document view of a scroll view of its own
// (NativeTextAreaScrollView), which does the scrolling. The text view never
// scrolls its own text: it has no scroll bars, is as wide as the clip view and
// as tall as its text (at least as tall as the clip view), and follows the
// text as it is typed; while the user types or moves the cursor, the clip view
// scrolls to keep the cursor in sight.
//
// It reports the user's editing to its delegate; the program's own text
// changes are not reported. Typed, pasted and dropped text passes the
// replacement filter in multi-line mode (tabs become spaces, other control
// characters go). Tab moves the focus on while tabbing out is supported and
// does nothing otherwise. Taking the focus neither scrolls nor adds an undo
// step; losing it puts the cursor at the start and forgets the undo history.
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <optional>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/NativeScrollView.hpp"
#include "Toolkit/Controls/NativeTextFocus.hpp"
#include "Toolkit/Controls/TextReplacementFilter.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/NativeView.hpp"

class QMimeData;

namespace Main::Ui {

class NativeTextAreaView : public NativeViewOf<QPlainTextEdit> {
 public:
  using Base = NativeViewOf<QPlainTextEdit>;

  class Delegate : public virtual Interface {
   public:
    virtual void HandleTextAreaEditingBegan() = 0;
    virtual void HandleTextAreaTextChanged() = 0;
    virtual void HandleTextAreaEditingEnded() = 0;
  };

  // What the text area scroll view and its text view both report to.
  class TextAreaScrollViewDelegate : public virtual NativeScrollView::Delegate, public virtual Delegate {};

  // A null delegate stops the program.
  explicit NativeTextAreaView(Delegate* delegate);
  ~NativeTextAreaView() override;

  bool GetSupportsTabbingOut() const { return supportsTabbingOut_; }
  void SetSupportsTabbingOut(bool supports) { supportsTabbingOut_ = supports; }

  // Moves the text from where the text view would put it (the document margin
  // from its top left corner): the text, its cursor and where a click lands
  // all move by it. Qt places the text in whole device-independent pixels:
  // each coordinate counts rounded to them.
  Point GetTextContainerOriginAdjustmentPt() const { return textContainerOriginAdjustmentPt_; }
  void SetTextContainerOriginAdjustmentPt(Point adjustment);

  bool IsFocused() const;
  // As the text field's: not shown (own flag): (false, false); not in a
  // window: (false, true); otherwise the widget asks for the focus.
  void FocusIfPossible(bool* focusedQ, bool* temporaryFailureQ);
  void UnfocusIfNeeded();

  // The first line's baseline from the widget's top, in points: the text's
  // origin (the document margin plus the adjustment) and the font's ascent.
  double ComputeFirstBaselineYPt(double pixelsPerPoint) const;

  // The program's text: not reported, no undo step.
  void SetAreaText(QString const& text);
  void SetAreaFont(Font const& font);
  void SetTextColor(Color const& color);
  // Painted behind the text (the viewport's base colour).
  void SetBgColorQ(std::optional<Color> const& color) override;
  // The text area tracks its presses itself (selection, drags).
  bool TracksMousePresses() override;

  // Inside its scroll view: as wide as the clip view and as tall as the text,
  // at least as tall as the clip view; the clip view's offset stays in range.
  // Outside one, nothing.
  void SizeToFitText();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(QMimeData const* source) override;
  bool canInsertFromMimeData(QMimeData const* source) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TextRange GetSelectionRange() const;
  // Whether the widget is in a window, where it can take the focus.
  bool IsInWindow();
  void UpdatePalette();
  // The scroll view whose clip view holds this view, or null.
  NativeScrollView* EnclosingScrollViewQ() const;
  // The height the text takes, margins and adjustment included.
  double ComputeTextHeightPt() const;
  // Scrolls the clip view as little as it takes to show the cursor's line.
  void ScrollCursorIntoView();
  // Page Up and Page Down: the cursor and the clip view move by the clip
  // view's height (the selection grows with Shift).
  void MoveCursorByPage(bool down, bool select);
  // The empty edit of the start of editing, which must not move the clip view.
  void FakeEdit();

  Delegate* delegate_;
  Point textContainerOriginAdjustmentPt_{0, 0};
  bool supportsTabbingOut_ = true;
  NativeTextFocus focus_;
  bool settingText_ = false;
  bool fakeEditing_ = false;
  bool pressing_ = false;
  std::optional<Color> bgColorQ_;
  Color textColor_;
};

// The scroll view of a text area: its document view is the text view. It
// takes no keyboard input itself (the text view does), does not scroll while
// the text fits, and shows a vertical bar while the text overflows.
class NativeTextAreaScrollView final : public NativeScrollView {
 public:
  // The delegate must be a NativeTextAreaView::TextAreaScrollViewDelegate
  // (the text view reports to it too): any other, or none, stops the program.
  explicit NativeTextAreaScrollView(NativeScrollView::Delegate* delegate);

  NativeTextAreaView* GetTextAreaView() const { return textAreaView_; }

  // The scroll view's background and the text view's.
  void SetBgColorQ(std::optional<Color> const& color) override;
  void HandleClipViewResized() override;

 private:
  // The document view, made for the delegate.
  static NativeTextAreaView* CreateDocumentView(NativeScrollView::Delegate* delegate);

  NativeTextAreaView* textAreaView_;
};

}  // namespace Main::Ui
