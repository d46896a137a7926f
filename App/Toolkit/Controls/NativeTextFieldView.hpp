// The native halves of the single-line text field: NativeTextFieldView (a
// QLineEdit) and NativeSecureTextFieldView (the same in password echo mode).
// The text field core (Toolkit/Controls/TextFieldView.hpp) makes one, passing
// itself as the delegate, and drives it; the widget reports the user's
// editing (focus gained and lost, text changed, Enter, Tab with nowhere to go)
// and never the program's own changes.
//
// The widget paints its background and a one-point border (the border colour,
// else the background colour, else none) and draws the text 4 points from its
// left and right edges, at the top. Typed, pasted, dropped and input-method
// text passes the replacement filter in single-line mode and an optional
// length limit. The secure field keeps its text to itself: no copy, cut or
// drag, and no text through accessibility (its interface and its events, see
// Toolkit/Controls/TextAccessibilityEvents.hpp) or to input methods.
#pragma once

#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/NativeTextFocus.hpp"
#include "Toolkit/Controls/TextReplacementFilter.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/View/NativeView.hpp"

class QValidator;

namespace Main::Ui {

class NativeTextFieldView : public NativeViewOf<QLineEdit> {
 public:
  using Base = NativeViewOf<QLineEdit>;

  // What the widget tells its core; the user's actions only.
  class Delegate : public virtual Interface {
   public:
    // The field took the keyboard focus.
    virtual void NativeTextFieldView_HandleEditingBegan() = 0;
    // The user changed the text (once per change).
    virtual void NativeTextFieldView_HandleTextChanged() = 0;
    // Return or Enter; true when handled (the widget then does nothing more).
    virtual bool NativeTextFieldView_HandleEnter() = 0;
    // The field lost the keyboard focus (not when its window merely went to
    // the back, nor for a popup such as its context menu).
    virtual void NativeTextFieldView_HandleEditingEnded() = 0;
    // Tab or Back-tab with no other widget to go to; the text was selected.
    virtual void NativeTextFieldView_HandleTabOut() = 0;
  };

  // The horizontal padding between the widget's edges and its text.
  static constexpr double kHpaddingPt = 4.0;

  // A null delegate stops the program.
  explicit NativeTextFieldView(Delegate* delegate);
  ~NativeTextFieldView() override;

  bool IsSecure() const { return secure_; }

  // Focus. IsFocused: the widget is its window's focus widget.
  bool IsFocused() const;
  // Not enabled or hidden: not focused, no temporary failure; not in a
  // toolkit window yet: not focused, temporary failure; otherwise the widget
  // asks for the focus. Null pointers are skipped.
  void FocusIfPossible(bool* focusedQ, bool* temporaryFailureQ);
  void UnfocusIfNeeded();
  // The selection (or the cursor as an empty range) while focused, else {0, 0}.
  TextRange GetFocusedSelectedRange() const;
  void SetFocusedSelectedRangeIfPossible(TextRange range);

  // Measurements in points.
  double ComputeNaturalHeightPt() const;
  // The baseline of the text from the widget's top.
  double ComputeBaselineYPt(double pixelsPerPoint) const;
  double ComputeHpaddingPt(double pixelsPerPoint) const;
  // The box of the character at the offset as it is drawn (for the secure
  // field, of its mask character), in the widget's coordinates; null outside
  // the text.
  QRect ComputeCharacterRect(int offset) const;

  std::optional<Color> const& GetBgColorQ() const { return bgColorQ_; }
  void SetBgColorQ(std::optional<Color> const& color) override;
  // An enabled field tracks its presses itself (selection, drags).
  bool TracksMousePresses() override;
  std::optional<Color> const& GetBorderColorQ() const { return borderColorQ_; }
  void SetBorderColorQ(std::optional<Color> const& color);
  void SetTextColor(Color const& color);
  void SetFieldFont(Font const& font);
  void SetPlaceholder(QString const& placeholder);
  void SetHalignment(Halignment halignment);
  // The program's text: shown as given, never reported, no undo step. The
  // previous text is dropped with the undo history.
  void SetFieldText(QString const& text);
  // The most code points the user can bring the text to; empty for no limit.
  std::optional<int64_t> GetMaxLengthQ() const { return maxLengthQ_; }
  void SetMaxLengthQ(std::optional<int64_t> maxLength);

 protected:
  // Made by NativeSecureTextFieldView.
  NativeTextFieldView(Delegate* delegate, bool secure);

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  // The secure field answers input methods' questions about its text with
  // nothing (QLineEdit answers with the real text even in password mode).
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  class InsertionValidator;
  friend class InsertionValidator;

  // The validator's step: the proposed text compared with the accepted one;
  // the inserted stretch goes through the filter and the limit.
  void FilterProposedText(QString& text, int& cursor) const;
  void HandleTextEdited(QString const& text);
  void HandleTextChangedByAnyone(QString const& text);
  // Puts the resolved colours into the palette when the appearance changed them.
  void UpdatePalette();
  bool HasOtherTabStop() const;
  // Whether the widget is in a window, where it can take the focus.
  bool IsInWindow();

  Delegate* delegate_;
  bool secure_;
  std::optional<Color> bgColorQ_;
  std::optional<Color> borderColorQ_;
  Color textColor_;
  std::optional<int64_t> maxLengthQ_;
  // The text as last accepted, for finding what an edit inserted, and as
  // last reported, so that an edit that changed nothing reports nothing.
  QString acceptedText_;
  QString reportedText_;
  QString placeholderName_;
  NativeTextFocus focus_;
  bool settingText_ = false;
  bool pressing_ = false;
};

class NativeSecureTextFieldView final : public NativeTextFieldView {
 public:
  // A null delegate stops the program.
  explicit NativeSecureTextFieldView(Delegate* delegate);
};

}  // namespace Main::Ui
