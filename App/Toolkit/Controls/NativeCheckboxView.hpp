// The native half of the checkbox, and what it shares with the radio button.
//
// A captioned choice is a container widget (NativeChoiceContainerView) holding
// the button proper, a QCheckBox or QRadioButton that draws only the style's
// indicator (NativeChoiceButtonOf), and, when there is a caption, a
// NativeLabelView beside it. The container lays them out so that the caption's
// first line and the indicator share one centre line, measures the pair for
// the layout engine, and decides which clicks reach the button: the indicator,
// the caption, the gap between them and the clickable outset around both. The
// rest of the container lets clicks through to the views behind (a mask).
//
// The button takes the keyboard focus (Space toggles or selects it) and is
// what accessibility announces, named by the caption. Qt's own state cycling
// and exclusivity are replaced: a checkbox goes off → on, mixed → on, on → off;
// a radio button only turns on; groups are the program's business. The
// program's own state changes never reach the delegate: only a user's click
// (or Space) does. Main thread only.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/NativeLabelView.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/NativeView.hpp"

namespace Main::Ui {

// What the container needs of the button it holds.
class NativeChoiceButton {
 public:
  virtual ~NativeChoiceButton() = default;

  virtual QAbstractButton* GetButtonWidget() = 0;
  virtual NativeViewProtocol* GetButtonNativeView() = 0;

  // The y of the caption's first centre line, on which the indicator is
  // centred; empty without a caption. Stored only: the container lays out.
  std::optional<double> GetLabelCenterlineYPtQ() const { return labelCenterlineYPtQ_; }
  void SetLabelCenterlineYPtQ(std::optional<double> yPtQ) { labelCenterlineYPtQ_ = yPtQ; }
  // Room left around the padded indicator (the container keeps it equal to
  // its clickable outset). Stored only.
  Inset GetImageExtraPaddingPt() const { return imageExtraPaddingPt_; }
  void SetImageExtraPaddingPt(Inset padding) { imageExtraPaddingPt_ = padding; }
  // The space around the visible indicator inside the padded rectangle.
  Inset GetImagePaddingPt() const { return Inset{kImagePaddingPt, kImagePaddingPt, kImagePaddingPt, kImagePaddingPt}; }
  // The style's indicator with its padding.
  Size ComputePaddedImageSizePt();
  // The padded indicator in the button's coordinates: at the extra padding's
  // left; at its top, or, with a centre line c, at max(c, top + h) − h where h
  // is half the padded height rounded to a whole point (up when rounding to
  // nearest would lose more than the tolerance): the middle on the centre
  // line, never above the extra padding.
  Rect ComputePaddedImageRectPt();

  // The test that decides whether a press at a point of the button (its
  // coordinates) is on it; set by the container. Without one, the padded
  // indicator grown by the extra padding.
  void SetHitAreaTest(std::function<bool(Point)> test) { hitAreaTest_ = std::move(test); }
  bool HitsAt(Point point) const;

 protected:
  // Room for the keyboard focus ring round the indicator.
  static constexpr double kImagePaddingPt = kKeyboardFocusRingWidthPt;

  // The style's bare indicator, in points.
  virtual Size ComputeIndicatorSizePt() = 0;

 private:
  std::optional<double> labelCenterlineYPtQ_;
  Inset imageExtraPaddingPt_{};
  std::function<bool(Point)> hitAreaTest_;
};

// The button proper on a Qt button class: draws the style's indicator where
// ComputePaddedImageRectPt puts it (with the keyboard focus ring round it, in
// its padding, while the keyboard put the focus there), takes the focus by
// click and by Tab, and tracks its own presses while enabled.
template <class B>
class NativeChoiceButtonOf : public NativeViewOf<B>, public NativeChoiceButton {
 public:
  using Base = NativeViewOf<B>;
  static constexpr bool kRadio = std::is_base_of_v<QRadioButton, B>;

  NativeChoiceButtonOf() {
    B::setFocusPolicy(Qt::StrongFocus);
    B::setText(QString());
  }

  QAbstractButton* GetButtonWidget() override { return this; }
  NativeViewProtocol* GetButtonNativeView() override { return this; }
  bool TracksMousePresses() override { return B::isEnabled(); }

 protected:
  Size ComputeIndicatorSizePt() override {
    QStyle* const style = B::style();
    int const width = style->pixelMetric(kRadio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth,
                                         nullptr, this);
    int const height = style->pixelMetric(
        kRadio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, nullptr, this);
    return Size{static_cast<double>(width), static_cast<double>(height)};
  }

  // On a dark window the style's outline (a shade darker than the window)
  // and its fill (the field colour) would leave the box almost invisible:
  // there the box gets the button face and an outline between window and text.
  static void AdjustIndicatorPalette(QPalette* palette) {
    QColor const window = palette->color(QPalette::Window);
    if (window.lightness() >= 128) {
      return;
    }
    QColor const text = palette->color(QPalette::WindowText);
    auto const mix = [&](double t) {
      return QColor::fromRgbF(static_cast<float>(window.redF() + (text.redF() - window.redF()) * t),
                              static_cast<float>(window.greenF() + (text.greenF() - window.greenF()) * t),
                              static_cast<float>(window.blueF() + (text.blueF() - window.blueF()) * t));
    };
    palette->setColor(QPalette::Base, palette->color(QPalette::Button));
    // The style's outline is the window colour darkened by 1.4 and lightened by 1.1.
    QColor const outline = mix(0.4);
    palette->setColor(QPalette::Window, outline.lighter(127));
  }

  bool hitButton(QPoint const& position) const override {
    return HitsAt(Point{static_cast<double>(position.x()), static_cast<double>(position.y())});
  }

  void paintEvent(QPaintEvent* /*event*/) override {
    Rect const padded = ComputePaddedImageRectPt();
    Inset const padding = GetImagePaddingPt();
    Rect const indicator = InsetRect(padded, padding);
    // The style draws on whole points: the fraction of the position (half a
    // point at 2 pixels per point) goes into the painter's translation.
    double const x = std::floor(indicator.origin.x);
    double const y = std::floor(indicator.origin.y);
    QStylePainter painter(this);
    painter.translate(indicator.origin.x - x, indicator.origin.y - y);
    QStyleOptionButton option;
    B::initStyleOption(&option);
    option.rect = QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(std::lround(indicator.size.width)),
                        static_cast<int>(std::lround(indicator.size.height)));
    AdjustIndicatorPalette(&option.palette);
    bool const mixed = (option.state & QStyle::State_NoChange) != 0;
    if (mixed) {
      // Drawn as an empty box with a dash, which reads as "some" better than
      // the style's filled square.
      option.state &= ~QStyle::State_NoChange;
      option.state |= QStyle::State_Off;
    }
    painter.drawPrimitive(kRadio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, option);
    if (mixed) {
      QColor const mark = option.palette.color(B::isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
      QRectF const box(option.rect);
      double const dashWidth = std::round(box.width() * 0.5);
      painter.fillRect(QRectF(box.center().x() - dashWidth / 2, box.center().y() - 1, dashWidth, 2), mark);
    }
    // With the focus from the keyboard the style only tints the indicator's
    // outline: the ring goes round the indicator, in its padding.
    if (B::hasFocus() && keyboardFocusRing_.IsShown()) {
      QRectF const box(option.rect);
      PaintKeyboardFocusRing(&painter, box, kRadio ? box.width() / 2 : kIndicatorRadiusPt, 0);
    }
  }

  void focusInEvent(QFocusEvent* event) override {
    keyboardFocusRing_.HandleFocusIn(event->reason());
    Base::focusInEvent(event);
  }

  void focusOutEvent(QFocusEvent* event) override {
    keyboardFocusRing_.HandleFocusOut(event->reason());
    Base::focusOutEvent(event);
  }

  void mousePressEvent(QMouseEvent* event) override {
    QPointer<QWidget> const alive(this);
    Base::mousePressEvent(event);
    if (!alive.isNull() && event->button() == Qt::LeftButton) {
      trackingPress_ = event->isAccepted() && B::isDown();
    }
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    bool const ended = trackingPress_ && event->button() == Qt::LeftButton;
    if (ended) {
      trackingPress_ = false;
    }
    QPointer<QWidget> const alive(this);
    Base::mouseReleaseEvent(event);
    if (ended && !alive.isNull()) {
      NotifyNativeAncestorsOfMousePressEnd(this);
    }
  }

 private:
  // The style's check box corners.
  static constexpr double kIndicatorRadiusPt = 2;

  bool trackingPress_ = false;
  KeyboardFocusRing keyboardFocusRing_;
};

// The container of a button and its optional caption (see the top of this
// file). The caption is made the first time it is switched on, then only
// hidden and shown; gapPt is the room between the visible indicator and it.
class NativeChoiceContainerView : public NativeViewOf<QWidget> {
 public:
  using Base = NativeViewOf<QWidget>;

  // The button becomes the container's child; a null button stops the program.
  NativeChoiceContainerView(NativeChoiceButton* button, double gapPt);
  ~NativeChoiceContainerView() override;
  NativeChoiceContainerView(NativeChoiceContainerView const&) = delete;
  NativeChoiceContainerView& operator=(NativeChoiceContainerView const&) = delete;

  NativeChoiceButton* GetChoiceButton() const { return button_; }
  // The caption, or null before it was first switched on.
  NativeLabelView* GetLabelQ() const { return labelQ_; }

  bool IsEnabled() const;
  // A disabled button's caption shows in the disabled text colour.
  virtual void SetEnabled(bool enabled);

  // Whether the caption exists and is shown.
  bool IsLabelUsed() const;
  virtual void SetLabelUsed(bool used);
  // The caption's properties; each stops the program while it is not used.
  virtual void SetFont(Font const& font);
  virtual void SetText(String const& text);
  virtual void SetTextColor(Color const& color);
  virtual void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ);

  // The margin around the indicator and the caption that still takes clicks;
  // a value within the tolerance of the stored one on every side does nothing.
  Inset GetClickableOutsetPt() const { return clickableOutsetPt_; }
  virtual void SetClickableOutsetPt(Inset outset);

  // The indicator with its caption and outsets, at a scale.
  virtual Size ComputeNaturalSizePt(double pixelsPerPoint);
  // The height they need at a width (the caption wraps within it).
  virtual double ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint);

  // The button when a point (in the superview's coordinates, points) lies in
  // the click area, else null.
  QWidget* HitTest(Point pointInSuperviewPt);
  // The same test for a point in the container's own coordinates.
  bool HitsButtonAt(Point point) const;

  // The button fills the bounds; the caption goes beside the indicator.
  void LayOutSubviews() override;
  // Mode 1 passes every click through; otherwise only the click area takes them.
  void UpdateHitTestingMask() override;

  // The button is what assistive technology announces: a name given by the
  // program goes to it and wins over the caption.
  void SetAccessibleNameQ(std::optional<QString> const& name) override;
  void SetAccessibleDescriptionQ(std::optional<QString> const& description) override;

 private:
  void ApplyAccessibleName();
  void UpdateLabelCenterline();
  // The caption's left edge: the gap away from the visible indicator.
  double ComputeLabelXPt(double pixelsPerPoint) const;
  // The padded indicator with the extra padding around it, stretched to the
  // caption when there is one.
  Rect ComputeIndicatorClickAreaPt() const;
  void ApplyClickAreaMask();
  // The caption's colour, or the disabled text colour while the button is disabled.
  void ApplyCaptionColor();
  NativeLabelView* UsedLabelOrDie() const;

  NativeChoiceButton* button_;
  double gapPt_;
  Inset clickableOutsetPt_{};
  NativeLabelView* labelQ_ = nullptr;  // a child widget
  std::optional<Color> captionColorQ_;
  std::optional<QString> givenAccessibleNameQ_;
};

class NativeCheckboxViewDelegate : public virtual Interface {
 public:
  // The user changed the state (a click or Space); read it from the button.
  virtual void HandleStateChanged() = 0;
};

// The check box proper: a tri-state QCheckBox whose click goes off → on,
// mixed → on, on → off, reported to the delegate after the change.
class NativeCheckboxView : public NativeChoiceButtonOf<QCheckBox> {
 public:
  // A null delegate stops the program. Unchecked, enabled.
  explicit NativeCheckboxView(NativeCheckboxViewDelegate* delegate);

 protected:
  void nextCheckState() override;

 private:
  NativeCheckboxViewDelegate* delegate_;
};

// The checkbox's container: the check box with its caption 4 points away.
class NativeCheckboxContainerView : public NativeChoiceContainerView {
 public:
  // A null delegate stops the program.
  explicit NativeCheckboxContainerView(NativeCheckboxViewDelegate* delegate);

  NativeCheckboxView* GetCheckboxView() const { return checkboxView_; }
  Qt::CheckState GetState() const;
  // Shows the state; the delegate hears nothing.
  virtual void SetState(Qt::CheckState state);

 private:
  NativeCheckboxView* checkboxView_;
};

}  // namespace Main::Ui
