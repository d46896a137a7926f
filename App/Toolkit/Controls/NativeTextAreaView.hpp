// The native text area: a multi-line plain-text editor on QPlainTextEdit,
// which scrolls its own text (vertical scroll bar while the text does not
// fit). It reports the user's editing to its delegate; the program's own text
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
#include "Toolkit/Controls/TextReplacementFilter.hpp"
#include "Toolkit/Font.hpp"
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

  // A null delegate stops the program.
  explicit NativeTextAreaView(Delegate* delegate);
  ~NativeTextAreaView() override;

  bool GetSupportsTabbingOut() const { return supportsTabbingOut_; }
  void SetSupportsTabbingOut(bool supports) { supportsTabbingOut_ = supports; }

  bool IsFocused() const;
  // As the text field's: not shown (own flag): (false, false); not in a
  // window: (false, true); otherwise the widget asks for the focus.
  void FocusIfPossible(bool* focusedQ, bool* temporaryFailureQ);
  void UnfocusIfNeeded();

  // The first line's baseline from the widget's top, in points.
  double ComputeFirstBaselineYPt(double pixelsPerPoint) const;

  // The program's text: not reported, no undo step.
  void SetAreaText(QString const& text);
  void SetAreaFont(Font const& font);
  void SetTextColor(Color const& color);
  // Painted behind the text (the viewport's base colour).
  void SetBgColorQ(std::optional<Color> const& color) override;
  // The text area tracks its presses itself (selection, drags).
  bool TracksMousePresses() override;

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
  void paintEvent(QPaintEvent* event) override;

 private:
  TextRange GetSelectionRange() const;
  void UpdatePalette();

  Delegate* delegate_;
  bool supportsTabbingOut_ = true;
  bool reportedFocused_ = false;
  bool focusing_ = false;
  bool focusRequested_ = false;
  bool settingText_ = false;
  bool pressing_ = false;
  std::optional<Color> bgColorQ_;
  Color textColor_;
};

}  // namespace Main::Ui
