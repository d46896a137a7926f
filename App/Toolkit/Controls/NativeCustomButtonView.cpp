#include "Toolkit/Controls/NativeCustomButtonView.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/NativeImageView.hpp"
#include "Toolkit/Controls/NativeLabelView.hpp"
#include "Toolkit/CustomButtonLayout.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui {

namespace {

QPointF PointInWindow(QWidget* widget, QMouseEvent const* event) {
  return widget->window()->mapFromGlobal(event->globalPosition());
}

// The bezel's corners, and the room between the bezel and the focus ring.
constexpr double kBezelRadiusPt = 4;
constexpr double kFocusRingGapPt = 1;

// A custom button as assistive technology sees it: a push button, or a menu
// button with a pop-up when its press opens a menu.
class CustomButtonAccessible final : public PushButtonAccessible {
 public:
  using PushButtonAccessible::PushButtonAccessible;
  QAccessible::Role role() const override {
    return Button()->GetOpensMenu() ? QAccessible::ButtonMenu : QAccessible::Button;
  }
  QAccessible::State state() const override {
    QAccessible::State state = PushButtonAccessible::state();
    state.hasPopup = Button()->GetOpensMenu();
    return state;
  }

 private:
  NativeCustomButtonView* Button() const { return static_cast<NativeCustomButtonView*>(widget()); }
};

}  // namespace

NativeCustomButtonView::NativeCustomButtonView(NativeCustomButtonViewDelegate* delegate) : delegate_(delegate) {
  CHECK(delegate_ != nullptr);
  InstallAccessibleFactoryOnce<NativeCustomButtonView, CustomButtonAccessible>();
  setFocusPolicy(Qt::StrongFocus);
  setCheckable(false);
  setAutoRepeat(false);
  // The press goes to the core once: on the way down when it acts on mouse
  // down (pressed() also comes from Space and the shortcut), else when a
  // press ends inside the button.
  QObject::connect(this, &QAbstractButton::pressed, this, [this] {
    SyncPressed();
    if (pressReportedOnStart_) {
      delegate_->HandlePress();
    }
  });
  QObject::connect(this, &QAbstractButton::clicked, this, [this] {
    if (!pressReportedOnStart_ && !droppingClick_) {
      delegate_->HandlePress();
    }
  });
  QObject::connect(this, &QAbstractButton::released, this, [this] { SyncPressed(); });
  hoveringHandler_.Install(this);
  UpdateAccessibleName();
}

NativeCustomButtonView::~NativeCustomButtonView() { delete focusFrameQ_.data(); }

// Setters ---------------------------------------------------------------------

void NativeCustomButtonView::SetBgImageQ(std::optional<Image> const& imageQ) {
  bgImageQ_ = imageQ;
  UpdateBgImageViewQ();
}

void NativeCustomButtonView::SetPressedBgImageQ(std::optional<Image> const& imageQ) {
  pressedBgImageQ_ = imageQ;
  UpdateBgImageViewQ();
}

void NativeCustomButtonView::SetHoveringBgImageQ(std::optional<Image> const& imageQ) {
  bool const old = ComputeHandlesHovering();
  hoveringBgImageQ_ = imageQ;
  UpdateBgImageViewQ();
  HandleHandlesHoveringFlagPotentiallyChanged(old);
}

void NativeCustomButtonView::SetDisabledBgImageQ(std::optional<Image> const& imageQ) {
  disabledBgImageQ_ = imageQ;
  UpdateBgImageViewQ();
}

void NativeCustomButtonView::SetFont(Font const& font) {
  font_ = font;
  UpdateTextLabelViewQ();
}

void NativeCustomButtonView::SetImageQ(std::optional<Image> const& imageQ) {
  imageQ_ = imageQ;
  UpdateImageViewQ();
}

void NativeCustomButtonView::SetPressedImageQ(std::optional<Image> const& imageQ) {
  pressedImageQ_ = imageQ;
  UpdateImageViewQ();
}

void NativeCustomButtonView::SetHoveringImageQ(std::optional<Image> const& imageQ) {
  bool const old = ComputeHandlesHovering();
  hoveringImageQ_ = imageQ;
  UpdateImageViewQ();
  HandleHandlesHoveringFlagPotentiallyChanged(old);
}

void NativeCustomButtonView::SetDisabledImageQ(std::optional<Image> const& imageQ) {
  disabledImageQ_ = imageQ;
  UpdateImageViewQ();
}

void NativeCustomButtonView::SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) {
  keyboardInputQ_ = inputQ;
  KeyboardShortcut::ApplyToButton(keyboardInputQ_, this);
}

void NativeCustomButtonView::SetLinkLike(bool linkLike) {
  linkLike_ = linkLike;
  UpdateTextLabelViewQ();
  if (linkLike_) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

void NativeCustomButtonView::SetPressReportedOnStart(bool reportedOnStart) { pressReportedOnStart_ = reportedOnStart; }

void NativeCustomButtonView::SetOpensMenu(bool opensMenu) { opensMenu_ = opensMenu; }

void NativeCustomButtonView::SetTextQ(std::optional<String> const& textQ) {
  textQ_ = textQ;
  UpdateTextLabelViewQ();
  UpdateAccessibleName();
}

void NativeCustomButtonView::SetTextColor(Color const& color) {
  textColor_ = color;
  UpdateTextLabelViewQ();
}

void NativeCustomButtonView::SetPressedTextColorQ(std::optional<Color> const& colorQ) {
  pressedTextColorQ_ = colorQ;
  UpdateTextLabelViewQ();
}

void NativeCustomButtonView::SetHoveringTextColorQ(std::optional<Color> const& colorQ) {
  bool const old = ComputeHandlesHovering();
  hoveringTextColorQ_ = colorQ;
  UpdateTextLabelViewQ();
  HandleHandlesHoveringFlagPotentiallyChanged(old);
}

void NativeCustomButtonView::SetDisabledTextColorQ(std::optional<Color> const& colorQ) {
  disabledTextColorQ_ = colorQ;
  UpdateTextLabelViewQ();
}

void NativeCustomButtonView::SetLayoutKind(int32_t layoutKind) {
  layoutKind_ = layoutKind;
  InvalidateLayout();
}

void NativeCustomButtonView::SetImageTextSpaceRoughPt(double space) {
  imageTextSpaceRoughPt_ = space;
  InvalidateLayout();
}

void NativeCustomButtonView::SetContentHmarginRoughPt(double margin) {
  contentHmarginRoughPt_ = margin;
  InvalidateLayout();
}

void NativeCustomButtonView::SetPaddingRoughPt(Inset padding) {
  paddingRoughPt_ = padding;
  InvalidateLayout();
}

void NativeCustomButtonView::SetEnabled(bool enabled) {
  bool const old = ComputeHandlesHovering();
  setEnabled(enabled);
  HandleHandlesHoveringFlagPotentiallyChanged(old);
}

void NativeCustomButtonView::SetToolTipQ(std::optional<String> const& toolTipQ) {
  toolTipQ_ = toolTipQ;
  setToolTip(toolTipQ_ ? MakeQString(*toolTipQ_) : QString());
  UpdateAccessibleName();
}

Size NativeCustomButtonView::ComputeTextSizePt(double pixelsPerPoint) {
  CHECK(textQ_.has_value() && textLabelViewQ_ != nullptr);
  Size size;
  textLabelViewQ_->ComputeUnboundedGeometry(pixelsPerPoint, &size, nullptr);
  return size;
}

// State -----------------------------------------------------------------------

bool NativeCustomButtonView::ComputeHandlesHovering() const {
  return CustomButtonView::MakeHandlesHoveringFlag(isEnabled(), hoveringBgImageQ_.has_value(),
                                                   hoveringImageQ_.has_value(), hoveringTextColorQ_.has_value());
}

void NativeCustomButtonView::HandleHandlesHoveringFlagPotentiallyChanged(bool oldHandlesHovering) {
  bool const handlesHovering = ComputeHandlesHovering();
  if (handlesHovering != oldHandlesHovering) {
    hoveringHandler_.HandleHoveringEnabledChanged();
  }
  delegate_->HandleHandlesHoveringFlagChanged(handlesHovering);
}

void NativeCustomButtonView::SyncPressed() {
  if (isDown() != pressed_) {
    SetShownPressed(isDown());
  }
}

void NativeCustomButtonView::SetShownPressed(bool pressed) {
  pressed_ = pressed;
  UpdateAllViews();
}

std::optional<Image> NativeCustomButtonView::CurrentBgImageQ() const {
  return CustomButtonView::ChooseStateValueQ(bgImageQ_, pressedBgImageQ_, hoveringBgImageQ_, disabledBgImageQ_,
                                             enabled_, pressed_, IsHoveringInProgress());
}

std::optional<Image> NativeCustomButtonView::CurrentImageQ() const {
  return CustomButtonView::ChooseStateValueQ(imageQ_, pressedImageQ_, hoveringImageQ_, disabledImageQ_, enabled_,
                                             pressed_, IsHoveringInProgress());
}

Color NativeCustomButtonView::CurrentTextColor() const {
  return *CustomButtonView::ChooseStateValueQ(std::optional<Color>(textColor_), pressedTextColorQ_, hoveringTextColorQ_,
                                              disabledTextColorQ_, enabled_, pressed_, IsHoveringInProgress());
}

// Subviews ----------------------------------------------------------------------

void NativeCustomButtonView::UpdateSubviewOrder() {
  // Back to front: background image, image, title.
  for (QWidget* subview : {static_cast<QWidget*>(bgImageViewQ_), static_cast<QWidget*>(imageViewQ_),
                           static_cast<QWidget*>(textLabelViewQ_)}) {
    if (subview != nullptr) {
      subview->raise();
    }
  }
}

void NativeCustomButtonView::UpdateBgImageViewQ() {
  if (!bgImageQ_) {
    if (bgImageViewQ_ != nullptr) {
      bgImageViewQ_->setVisible(false);
    }
    return;
  }
  if (bgImageViewQ_ == nullptr) {
    bgImageViewQ_ = new NativeImageView();
    bgImageViewQ_->setParent(this);
    UpdateSubviewOrder();
    InvalidateLayout();
  }
  std::optional<Image> const current = CurrentBgImageQ();
  bgImageViewQ_->setVisible(current.has_value());
  bgImageViewQ_->SetImageQ(current);
}

void NativeCustomButtonView::UpdateImageViewQ() {
  if (!imageQ_) {
    if (imageViewQ_ != nullptr) {
      imageViewQ_->setVisible(false);
    }
    return;
  }
  if (imageViewQ_ == nullptr) {
    imageViewQ_ = new NativeImageView();
    imageViewQ_->setParent(this);
    UpdateSubviewOrder();
  }
  std::optional<Image> const current = CurrentImageQ();
  imageViewQ_->setVisible(current.has_value());
  imageViewQ_->SetImageQ(current);
  // The image's size may have changed with the variant.
  InvalidateLayout();
}

void NativeCustomButtonView::UpdateTextLabelViewQ() {
  if (!textQ_) {
    if (textLabelViewQ_ != nullptr) {
      textLabelViewQ_->setVisible(false);
    }
    return;
  }
  if (textLabelViewQ_ == nullptr) {
    textLabelViewQ_ = new NativeLabelView();
    // A title cut by a narrow button ends in "…" rather than mid-letter.
    textLabelViewQ_->SetEllipsisize(true);
    textLabelViewQ_->setParent(this);
    UpdateSubviewOrder();
  }
  textLabelViewQ_->SetFont(font_);
  textLabelViewQ_->setVisible(true);
  textLabelViewQ_->SetText(*textQ_);
  textLabelViewQ_->SetTextColor(CurrentTextColor());
  textLabelViewQ_->SetUnderline(linkLike_);
  InvalidateLayout();
}

void NativeCustomButtonView::UpdateAllViews() {
  UpdateBgImageViewQ();
  UpdateImageViewQ();
  UpdateTextLabelViewQ();
  InvalidateLayout();
}

void NativeCustomButtonView::UpdateAccessibleName() {
  // The title is drawn by a subview, so Qt's button text stays empty: the
  // name comes from here.
  if (givenAccessibleNameQ_) {
    setAccessibleName(*givenAccessibleNameQ_);
    return;
  }
  std::optional<String> const& name = textQ_ ? textQ_ : toolTipQ_;
  setAccessibleName(name ? MakeQString(*name) : QString());
}

void NativeCustomButtonView::SetAccessibleNameQ(std::optional<QString> const& name) {
  givenAccessibleNameQ_ = name;
  UpdateAccessibleName();
}

void NativeCustomButtonView::LayOutSubviews() {
  Rect const bounds = GetBoundsPt();
  double const pixelsPerPoint = GetNativeViewPixelsPerPoint(this);
  bool const hasBgImage = bgImageQ_.has_value();
  bool const hasImage = imageQ_.has_value();
  bool const hasText = textQ_.has_value() && textLabelViewQ_ != nullptr;
  Size imageSize;
  if (hasImage) {
    imageSize = ImageNs::SizePtForPixelsPerPoint(*imageQ_, GetCurrentAppearance(), pixelsPerPoint);
  }
  Size textSize;
  Inset visibleTextInset;
  double textCenterlineY = 0;
  if (hasText) {
    textLabelViewQ_->ComputeUnboundedGeometry(pixelsPerPoint, &textSize, &visibleTextInset);
    textLabelViewQ_->SetFramePt({{0, 0}, textSize});
    textCenterlineY = textLabelViewQ_->ComputeFirstCenterlineYPt(pixelsPerPoint);
  }
  Rect bgImageFrame;
  Rect imageFrame;
  Rect textFrame;
  CustomButtonView::ComputeContentLayout(hasBgImage, hasImage, hasText, layoutKind_, &bgImageFrame, &imageFrame, bounds,
                                         visibleTextInset, paddingRoughPt_, &textFrame, pixelsPerPoint, imageSize.width,
                                         imageSize.height, textSize.width, textSize.height, textCenterlineY,
                                         imageTextSpaceRoughPt_, contentHmarginRoughPt_);
  if (hasBgImage && bgImageViewQ_ != nullptr) {
    bgImageViewQ_->SetFramePt(bgImageFrame);
  }
  if (hasImage && imageViewQ_ != nullptr) {
    imageViewQ_->SetFramePt(imageFrame);
  }
  if (hasText) {
    textLabelViewQ_->SetFramePt(textFrame);
  }
  UpdateFocusRing();
}

// Reports ---------------------------------------------------------------------

void NativeCustomButtonView::HandleWindowChanged(Window* newWindowOrNull) {
  if (newWindowOrNull == nullptr) {
    // A button taken out of its window mid-press never comes back pressed.
    handlingMouseDown_ = false;
    if (isDown()) {
      setDown(false);
    }
    if (pressed_) {
      SetShownPressed(false);
    }
  } else {
    KeyboardShortcut::ApplyToButton(keyboardInputQ_, this);
  }
  hoveringHandler_.ReevaluateAtCurrentPointer();
}

void NativeCustomButtonView::HandleWindowFrontnessChanged(WindowFrontness) {
  hoveringHandler_.ReevaluateAtCurrentPointer();
}

void NativeCustomButtonView::HandleWindowHoveringBlockedFlagChanged() { hoveringHandler_.ReevaluateAtCurrentPointer(); }

void NativeCustomButtonView::HandleSubviewMousePressEnded() { hoveringHandler_.ReevaluateAtCurrentPointer(); }

bool NativeCustomButtonView::TracksMousePresses() { return isEnabled(); }

// Hovering ----------------------------------------------------------------------

QWidget* NativeCustomButtonView::HoveringHandler_GetNativeView() { return this; }
Window* NativeCustomButtonView::HoveringHandler_GetWindowQ() { return delegate_->GetWindowQ(); }
bool NativeCustomButtonView::HoveringHandler_IsHoveringEnabled() { return ComputeHandlesHovering(); }
bool NativeCustomButtonView::HoveringHandler_DoesViewAllowHovering() { return !handlingMouseDown_; }
void NativeCustomButtonView::HoveringHandler_HandleHoveringStarted(Point) { UpdateAllViews(); }
void NativeCustomButtonView::HoveringHandler_HandleHoveringFinished() { UpdateAllViews(); }
void NativeCustomButtonView::HoveringHandler_HandleHoveringUpdated(Point) {}

// Qt events ---------------------------------------------------------------------

bool NativeCustomButtonView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseMove:
    case QEvent::Show:
    case QEvent::Hide:
      hoveringHandler_.HandleNativeEvent(event);
      break;
    default:
      break;
  }
  QPointer<NativeCustomButtonView> const self(this);
  bool const handled = Base::event(event);
  // Qt changes the down state in many places (mouse, Space, shortcut
  // animation, focus loss): follow it after each event.
  if (self != nullptr) {
    SyncPressed();
  }
  return handled;
}

void NativeCustomButtonView::changeEvent(QEvent* event) {
  Base::changeEvent(event);
  if (event->type() == QEvent::EnabledChange && enabled_ != isEnabled()) {
    enabled_ = isEnabled();
    UpdateAllViews();
  }
}

void NativeCustomButtonView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // No hovering while the press is tracked: the pressed variants show.
    handlingMouseDown_ = true;
    hoveringHandler_.Reevaluate(PointInWindow(this, event));
  }
  QPointer<NativeCustomButtonView> const self(this);
  Base::mousePressEvent(event);
  if (self == nullptr) {
    return;
  }
  if (handlingMouseDown_ && !event->isAccepted()) {
    // Not ours after all (a disabled button under a locking ancestor, say):
    // no release will end it here.
    handlingMouseDown_ = false;
    hoveringHandler_.ReevaluateAtCurrentPointer();
  }
  SyncPressed();
}

void NativeCustomButtonView::mouseReleaseEvent(QMouseEvent* event) {
  // The press report may take the button down with its screen.
  QPointer<NativeCustomButtonView> const self(this);
  Base::mouseReleaseEvent(event);
  if (self != nullptr && event->button() == Qt::LeftButton && handlingMouseDown_) {
    EndMousePress();
  }
}

void NativeCustomButtonView::EndMousePress() {
  handlingMouseDown_ = false;
  SyncPressed();
  hoveringHandler_.ReevaluateAtCurrentPointer();
  NotifyNativeAncestorsOfMousePressEnd(this);
}

void NativeCustomButtonView::keyPressEvent(QKeyEvent* event) {
  bool const enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !event->isAutoRepeat() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    animateClick();
    event->accept();
    return;
  }
  Base::keyPressEvent(event);
}

void NativeCustomButtonView::timerEvent(QTimerEvent* event) {
  // The button's one timer is the delayed click of Return or its key
  // equivalent (animateClick).
  droppingClick_ = IsDelayedClickStale(this);
  Base::timerEvent(event);
  droppingClick_ = false;
}

void NativeCustomButtonView::focusInEvent(QFocusEvent* event) {
  keyboardFocusRing_.HandleFocusIn(event->reason());
  UpdateFocusRing();
  Base::focusInEvent(event);
}

void NativeCustomButtonView::focusOutEvent(QFocusEvent* event) {
  keyboardFocusRing_.HandleFocusOut(event->reason());
  UpdateFocusRing();
  Base::focusOutEvent(event);
}

QRectF NativeCustomButtonView::FocusRingRect() const {
  // Round the button's background (a toolbar button's bezel, without the
  // room under it where its caption lies), else round the whole button.
  if (bgImageViewQ_ != nullptr && bgImageViewQ_->isVisibleTo(this) && !bgImageViewQ_->geometry().isEmpty()) {
    return QRectF(bgImageViewQ_->geometry());
  }
  return QRectF(rect());
}

void NativeCustomButtonView::UpdateFocusRing() {
  RingWithKeyboardFocusFrame(focusFrameQ_, this, keyboardFocusRing_.IsShown() ? this : nullptr, FocusRingRect(),
                             kBezelRadiusPt, kFocusRingGapPt);
}

}  // namespace Main::Ui
