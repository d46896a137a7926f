// The native half of the push button: a QPushButton in the desktop style's
// bevel, with a title, an optional keyboard shortcut, an enabled state and a
// press report to its delegate (the push button core).
//
// The button acts when the left button is released over it (Qt's click), or,
// once SetSendsActionOnMouseDown(true), as soon as it goes down; a press from
// the keyboard (Space or Enter while it has the focus, or its shortcut) always
// acts. A shortcut of Return makes it the window's default button, drawn as
// such, which the keypad's Enter presses too. It takes the focus by Tab and by
// click; Qt's own accessibility of push buttons announces its title and state.
//
// The measurements (ComputeFittingSizePt and the rest) give the core what it
// needs for the button's layout attributes; they are virtual so that a test
// can stand in measurements of its own.
#pragma once

#include <QFocusEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/KeyboardFocusFrame.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/NativeView.hpp"

class QEvent;
class QShortcut;
class QKeyEvent;
class QMouseEvent;

namespace Main::Ui {

class NativeSystemButtonViewDelegate : public virtual Interface {
 public:
  // The button acted (a click, a press in mouse-down mode, a key).
  virtual void HandlePress() = 0;
};

class NativeSystemButtonView : public NativeViewOf<QPushButton> {
 public:
  using Base = NativeViewOf<QPushButton>;

  // A null delegate stops the program. Enabled, no title, no shortcut, acts on release.
  explicit NativeSystemButtonView(NativeSystemButtonViewDelegate* delegate);
  ~NativeSystemButtonView() override;
  NativeSystemButtonView(NativeSystemButtonView const&) = delete;
  NativeSystemButtonView& operator=(NativeSystemButtonView const&) = delete;

  std::optional<KeyboardInput> GetKeyboardInputQ() const { return keyboardInputQ_; }
  // Nothing when both are empty or both equal; otherwise stored and applied
  // as the button's shortcut (an empty input removes it).
  virtual void SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ);
  bool SendsActionOnMouseDown() const { return sendsActionOnMouseDown_; }
  virtual void SetSendsActionOnMouseDown(bool onMouseDown);
  virtual void SetTitle(String const& title);
  virtual void SetEnabled(bool enabled);
  // An enabled button tracks its presses itself.
  bool TracksMousePresses() override { return isEnabled(); }
  // Qt's hint with room on both sides of the title, as desktop buttons have.
  QSize sizeHint() const override;

  // Measurements in points for the button as it is now (title, font, style).
  // The size that shows the whole button with its bevel (Qt's size hint).
  virtual Size ComputeFittingSizePt();
  // The title's bounds plus the style's margins around a push button label,
  // at least the inside of the bevel.
  virtual Size ComputeIntrinsicContentSizePt();
  // The rectangle inside the bevel where the style draws the title, for a
  // button of these bounds.
  virtual Rect ComputeDrawingRectPt(Rect bounds);
  // How far above the bottom of a button of this size the title's baseline
  // lies, on the pixel grid of that scale.
  virtual double ComputeLastBaselineOffsetFromBottomPt(Size size, double pixelsPerPoint);

 protected:
  // The style's own focus frame is faint (in the dark appearance hardly seen),
  // and a ring on the bevel is lost on a default button's accent fill: a clear
  // ring goes round the bevel, outside it, while the keyboard put the focus
  // there (KeyboardFocusRing).
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void HandleClicked();
  void ApplyKeyboardInputQ();
  void UpdateFocusFrame();

  NativeSystemButtonViewDelegate* delegate_;
  std::optional<KeyboardInput> keyboardInputQ_;
  bool sendsActionOnMouseDown_ = false;
  // Set while a mouse press acted already: its click at release is not a second press.
  bool actedOnMouseDown_ = false;
  // Set while Qt tracks a left press on the button.
  bool trackingPress_ = false;
  // Set while a delayed click ends that no longer acts (see timerEvent).
  bool droppingClick_ = false;
  // The keypad's Enter of a default button (owned by the button).
  QShortcut* enterShortcut_ = nullptr;
  KeyboardFocusRing keyboardFocusRing_;
  // Beside the button while the ring shows (a child of the button's parent).
  QPointer<KeyboardFocusFrame> focusFrameQ_;
};

}  // namespace Main::Ui
