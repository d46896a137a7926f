// The native half of the program's own image-and-title button: a real Qt
// button (focus, Space and Enter, keyboard shortcut, accessibility) that draws
// nothing itself and composes up to three subviews it makes on first need, in
// this order: a background image view, an image view and a title label. Each
// of the background image, image and title colour has a normal, pressed,
// hovering and disabled variant; the button shows the variant of its state
// (a variant only ever replaces a normal value that exists). It tracks
// hovering only while something changes on hover, shows a pointing hand when
// link-like, and lays out its content by the custom button's content layout.
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QRectF>
#include <cstdint>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/KeyboardFocusFrame.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/Hovering.hpp"
#include "Toolkit/View/NativeView.hpp"

namespace Main::Ui {

class NativeImageView;
class NativeLabelView;
class Window;
enum class WindowFrontness : uint32_t;

// What the button tells its core.
class NativeCustomButtonViewDelegate : public virtual Interface {
 public:
  virtual Window* GetWindowQ() = 0;
  // The user pressed the button (mouse, Space, Enter or its shortcut).
  virtual void HandlePress() = 0;
  // After every change that may change whether the button tracks hovering,
  // with the current answer (which may be unchanged).
  virtual void HandleHandlesHoveringFlagChanged(bool handlesHovering) = 0;
};

// QAbstractButton leaves painting to its subclasses; this button paints only
// its background colour (through NativeViewOf) and lets its subviews draw.
class CustomButtonWidgetBase : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;

 protected:
  void paintEvent(QPaintEvent*) override {}
};

class NativeCustomButtonView : public NativeViewOf<CustomButtonWidgetBase>, public HoveringHandlerDelegate {
 public:
  using Base = NativeViewOf<CustomButtonWidgetBase>;

  // A null delegate stops the program. Enabled, no content, the system font,
  // black title colour, layout kind 0, hit-testing mode 0, Qt::StrongFocus.
  explicit NativeCustomButtonView(NativeCustomButtonViewDelegate* delegate);
  ~NativeCustomButtonView() override;
  NativeCustomButtonView(NativeCustomButtonView const&) = delete;
  NativeCustomButtonView& operator=(NativeCustomButtonView const&) = delete;

  std::optional<Image> const& GetBgImageQ() const { return bgImageQ_; }
  virtual void SetBgImageQ(std::optional<Image> const& imageQ);
  std::optional<Image> const& GetPressedBgImageQ() const { return pressedBgImageQ_; }
  virtual void SetPressedBgImageQ(std::optional<Image> const& imageQ);
  std::optional<Image> const& GetHoveringBgImageQ() const { return hoveringBgImageQ_; }
  virtual void SetHoveringBgImageQ(std::optional<Image> const& imageQ);
  std::optional<Image> const& GetDisabledBgImageQ() const { return disabledBgImageQ_; }
  virtual void SetDisabledBgImageQ(std::optional<Image> const& imageQ);
  Font const& GetFont() const { return font_; }
  virtual void SetFont(Font const& font);
  std::optional<Image> const& GetImageQ() const { return imageQ_; }
  virtual void SetImageQ(std::optional<Image> const& imageQ);
  std::optional<Image> const& GetPressedImageQ() const { return pressedImageQ_; }
  virtual void SetPressedImageQ(std::optional<Image> const& imageQ);
  std::optional<Image> const& GetHoveringImageQ() const { return hoveringImageQ_; }
  virtual void SetHoveringImageQ(std::optional<Image> const& imageQ);
  std::optional<Image> const& GetDisabledImageQ() const { return disabledImageQ_; }
  virtual void SetDisabledImageQ(std::optional<Image> const& imageQ);
  std::optional<KeyboardInput> const& GetKeyboardInputQ() const { return keyboardInputQ_; }
  // Becomes the button's Qt shortcut (none for an empty input).
  virtual void SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ);
  // Underlined title and a pointing-hand cursor.
  bool GetLinkLike() const { return linkLike_; }
  virtual void SetLinkLike(bool linkLike);
  // Report the press when the mouse goes down instead of on release inside.
  bool GetPressReportedOnStart() const { return pressReportedOnStart_; }
  virtual void SetPressReportedOnStart(bool reportedOnStart);
  // The press opens a menu: assistive technology hears of a menu button that
  // has a pop-up.
  bool GetOpensMenu() const { return opensMenu_; }
  virtual void SetOpensMenu(bool opensMenu);
  std::optional<String> const& GetTextQ() const { return textQ_; }
  virtual void SetTextQ(std::optional<String> const& textQ);
  Color const& GetTextColor() const { return textColor_; }
  virtual void SetTextColor(Color const& color);
  std::optional<Color> const& GetPressedTextColorQ() const { return pressedTextColorQ_; }
  virtual void SetPressedTextColorQ(std::optional<Color> const& colorQ);
  std::optional<Color> const& GetHoveringTextColorQ() const { return hoveringTextColorQ_; }
  virtual void SetHoveringTextColorQ(std::optional<Color> const& colorQ);
  std::optional<Color> const& GetDisabledTextColorQ() const { return disabledTextColorQ_; }
  virtual void SetDisabledTextColorQ(std::optional<Color> const& colorQ);
  // The layout setters ask for a layout pass (no comparison).
  int32_t GetLayoutKind() const { return layoutKind_; }
  virtual void SetLayoutKind(int32_t layoutKind);
  double GetImageTextSpaceRoughPt() const { return imageTextSpaceRoughPt_; }
  virtual void SetImageTextSpaceRoughPt(double space);
  double GetContentHmarginRoughPt() const { return contentHmarginRoughPt_; }
  virtual void SetContentHmarginRoughPt(double margin);
  Inset GetPaddingRoughPt() const { return paddingRoughPt_; }
  virtual void SetPaddingRoughPt(Inset padding);
  // Enables or disables the button and reports the hover need.
  virtual void SetEnabled(bool enabled);
  // The tool tip; it also names the button for accessibility when it has no title.
  virtual void SetToolTipQ(std::optional<String> const& toolTipQ);

  // The title's size on one line at that scale; no title stops the program.
  virtual Size ComputeTextSizePt(double pixelsPerPoint);

  // The state shown: enabled, pressed (held down), hovered.
  bool IsShownEnabled() const { return enabled_; }
  bool IsShownPressed() const { return pressed_; }
  bool IsHoveringInProgress() const { return hoveringHandler_.IsHoveringInProgress(); }
  bool IsKeyboardFocusRingShown() const { return keyboardFocusRing_.IsShown(); }
  // Whether the button tracks hovering: enabled, with a hovering variant set.
  bool ComputeHandlesHovering() const;

  // The subviews, null until first needed.
  NativeImageView* GetBgImageViewQ() const { return bgImageViewQ_; }
  NativeImageView* GetImageViewQ() const { return imageViewQ_; }
  NativeLabelView* GetTextLabelViewQ() const { return textLabelViewQ_; }

  // Reports from the core: the view's window changed (null: it left its
  // window), the window's frontness changed.
  virtual void HandleWindowChanged(Window* newWindowOrNull);
  virtual void HandleWindowFrontnessChanged(WindowFrontness frontness);
  void HandleWindowHoveringBlockedFlagChanged() override;
  // A subview ended a mouse press it tracked.
  void HandleSubviewMousePressEnded() override;
  // A name given by the program wins over the title and the tool tip.
  void SetAccessibleNameQ(std::optional<QString> const& name) override;
  // Presses are its own while it is enabled.
  bool TracksMousePresses() override;

  // Lays the subviews out by the content layout (run on every layout pass).
  void LayOutSubviews() override;

  // HoveringHandlerDelegate
  QWidget* HoveringHandler_GetNativeView() override;
  Window* HoveringHandler_GetWindowQ() override;
  bool HoveringHandler_IsHoveringEnabled() override;
  bool HoveringHandler_DoesViewAllowHovering() override;
  void HoveringHandler_HandleHoveringStarted(Point positionInViewPt) override;
  void HoveringHandler_HandleHoveringFinished() override;
  void HoveringHandler_HandleHoveringUpdated(Point positionInViewPt) override;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void SyncPressed();
  void SetShownPressed(bool pressed);
  void HandleHandlesHoveringFlagPotentiallyChanged(bool oldHandlesHovering);
  void UpdateBgImageViewQ();
  void UpdateImageViewQ();
  void UpdateTextLabelViewQ();
  void UpdateAllViews();
  void UpdateSubviewOrder();
  void UpdateAccessibleName();
  void UpdateFocusRing();
  QRectF FocusRingRect() const;
  void EndMousePress();
  std::optional<Image> CurrentBgImageQ() const;
  std::optional<Image> CurrentImageQ() const;
  Color CurrentTextColor() const;

  NativeCustomButtonViewDelegate* delegate_;
  std::optional<Image> bgImageQ_;
  std::optional<Image> pressedBgImageQ_;
  std::optional<Image> hoveringBgImageQ_;
  std::optional<Image> disabledBgImageQ_;
  Font font_;
  std::optional<Image> imageQ_;
  std::optional<Image> pressedImageQ_;
  std::optional<Image> hoveringImageQ_;
  std::optional<Image> disabledImageQ_;
  std::optional<KeyboardInput> keyboardInputQ_;
  bool linkLike_ = false;
  std::optional<String> textQ_;
  Color textColor_;
  std::optional<Color> pressedTextColorQ_;
  std::optional<Color> hoveringTextColorQ_;
  std::optional<Color> disabledTextColorQ_;
  std::optional<String> toolTipQ_;
  std::optional<QString> givenAccessibleNameQ_;
  bool pressReportedOnStart_ = false;
  bool opensMenu_ = false;
  int32_t layoutKind_ = 0;
  double imageTextSpaceRoughPt_ = 0;
  double contentHmarginRoughPt_ = 0;
  Inset paddingRoughPt_;
  bool enabled_ = true;
  bool pressed_ = false;
  NativeImageView* bgImageViewQ_ = nullptr;
  NativeImageView* imageViewQ_ = nullptr;
  NativeLabelView* textLabelViewQ_ = nullptr;
  HoveringHandler hoveringHandler_;
  bool handlingMouseDown_ = false;
  // Set while a delayed click ends that no longer acts (see timerEvent).
  bool droppingClick_ = false;
  KeyboardFocusRing keyboardFocusRing_;
  // Beside the button (a child of its parent) while keyboard focus is shown.
  QPointer<KeyboardFocusFrame> focusFrameQ_;
};

}  // namespace Main::Ui
