#include "Toolkit/Controls/NativeCheckboxView.hpp"

#include <QAccessibleWidget>
#include <QRegion>

#include <algorithm>

#include "CommonCpp/StringOps.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Image.hpp"

namespace Main::Ui {

namespace {

// Half the padded indicator's height on whole points, so that the indicator's
// middle and the caption's centre line meet on the grid.
double HalfImageHeightPt(double paddedHeightPt) { return RoundNearestOrUp(paddedHeightPt * 0.5, kNearlyEqualTolerance); }

// The smallest whole-point rectangle that covers the rectangle.
QRect CoveringQRect(Rect const& rect) {
  int const left = static_cast<int>(std::floor(rect.origin.x));
  int const top = static_cast<int>(std::floor(rect.origin.y));
  int const right = static_cast<int>(std::ceil(rect.origin.x + rect.size.width));
  int const bottom = static_cast<int>(std::ceil(rect.origin.y + rect.size.height));
  return QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

// A checkbox as assistive technology sees it: its state, and pressing or
// toggling it through accessibility goes down the road of a click (Qt's own
// toggle would flip the tick without telling anyone).
class NativeCheckboxAccessible final : public QAccessibleWidget {
 public:
  explicit NativeCheckboxAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::CheckBox) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    auto const* const box = static_cast<QCheckBox const*>(widget());
    state.checkable = true;
    state.checked = box->checkState() == Qt::Checked;
    state.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
    state.pressed = box->isDown();
    return state;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(QString const& actionName) override {
    auto* const box = static_cast<QCheckBox*>(widget());
    if (actionName == pressAction() || actionName == toggleAction()) {
      if (box->isEnabled()) {
        box->click();
      }
      return;
    }
    QAccessibleWidget::doAction(actionName);
  }
};

}  // namespace

// NativeChoiceButton

Size NativeChoiceButton::ComputePaddedImageSizePt() {
  Size const indicator = ComputeIndicatorSizePt();
  Inset const padding = GetImagePaddingPt();
  return Size{indicator.width + padding.left + padding.right, indicator.height + padding.top + padding.bottom};
}

Rect NativeChoiceButton::ComputePaddedImageRectPt() {
  Size const size = ComputePaddedImageSizePt();
  Inset const extra = imageExtraPaddingPt_;
  double y = extra.top;
  if (labelCenterlineYPtQ_) {
    double const half = HalfImageHeightPt(size.height);
    y = std::max(*labelCenterlineYPtQ_, extra.top + half) - half;
  }
  return Rect{{extra.left, y}, size};
}

bool NativeChoiceButton::HitsAt(Point point) const {
  if (hitAreaTest_) {
    return hitAreaTest_(point);
  }
  auto* const self = const_cast<NativeChoiceButton*>(this);
  return RectContainsPointInset(OutsetRect(self->ComputePaddedImageRectPt(), imageExtraPaddingPt_), point);
}

// NativeChoiceContainerView

NativeChoiceContainerView::NativeChoiceContainerView(NativeChoiceButton* button, double gapPt)
    : button_(button), gapPt_(gapPt) {
  CHECK(button != nullptr);
  button->GetButtonWidget()->setParent(this);
  button->SetHitAreaTest([this](Point point) { return HitsButtonAt(point); });
  InvalidateLayout();
}

NativeChoiceContainerView::~NativeChoiceContainerView() {
  // The button may still be asked during its own destruction.
  button_->SetHitAreaTest({});
}

bool NativeChoiceContainerView::IsEnabled() const { return button_->GetButtonWidget()->isEnabled(); }

void NativeChoiceContainerView::SetEnabled(bool enabled) {
  button_->GetButtonWidget()->setEnabled(enabled);
  ApplyCaptionColor();
}

void NativeChoiceContainerView::ApplyCaptionColor() {
  if (labelQ_ == nullptr) {
    return;
  }
  if (!IsEnabled()) {
    static Color const disabled = Color::MakeSystemTertiaryLabel(1);
    labelQ_->SetTextColor(disabled);
  } else if (captionColorQ_) {
    labelQ_->SetTextColor(*captionColorQ_);
  }
}

bool NativeChoiceContainerView::IsLabelUsed() const { return labelQ_ != nullptr && !labelQ_->isHidden(); }

void NativeChoiceContainerView::SetLabelUsed(bool used) {
  if (!used) {
    if (IsLabelUsed()) {
      labelQ_->setHidden(true);
    }
  } else if (labelQ_ == nullptr) {
    labelQ_ = new NativeLabelView();
    labelQ_->SetEllipsisize(true);
    labelQ_->setParent(this);
    labelQ_->setHidden(false);
    ApplyCaptionColor();
  } else if (labelQ_->isHidden()) {
    labelQ_->setHidden(false);
  }
  UpdateLabelCenterline();
}

NativeLabelView* NativeChoiceContainerView::UsedLabelOrDie() const {
  CHECK(IsLabelUsed());
  return labelQ_;
}

void NativeChoiceContainerView::SetFont(Font const& font) {
  UsedLabelOrDie()->SetFont(font);
  UpdateLabelCenterline();
}

void NativeChoiceContainerView::SetText(String const& text) {
  UsedLabelOrDie()->SetText(text);
  ApplyAccessibleName();
  UpdateLabelCenterline();
}

void NativeChoiceContainerView::SetAccessibleNameQ(std::optional<QString> const& name) {
  givenAccessibleNameQ_ = name;
  ApplyAccessibleName();
}

void NativeChoiceContainerView::SetAccessibleDescriptionQ(std::optional<QString> const& description) {
  button_->GetButtonWidget()->setAccessibleDescription(description.value_or(QString()));
}

void NativeChoiceContainerView::ApplyAccessibleName() {
  // The caption is a separate widget: the button carries its name.
  if (givenAccessibleNameQ_) {
    button_->GetButtonWidget()->setAccessibleName(*givenAccessibleNameQ_);
  } else {
    button_->GetButtonWidget()->setAccessibleName(labelQ_ != nullptr ? MakeQString(labelQ_->GetText()) : QString());
  }
}

void NativeChoiceContainerView::SetTextColor(Color const& color) {
  UsedLabelOrDie();
  captionColorQ_ = color;
  ApplyCaptionColor();
}

void NativeChoiceContainerView::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) {
  UsedLabelOrDie()->SetMaxLineCountQ(maxLineCountQ);
  InvalidateLayout();
}

void NativeChoiceContainerView::SetClickableOutsetPt(Inset outset) {
  if (IsNearlyEqual(outset, clickableOutsetPt_)) {
    return;
  }
  clickableOutsetPt_ = outset;
  button_->SetImageExtraPaddingPt(outset);
  UpdateLabelCenterline();
}

void NativeChoiceContainerView::UpdateLabelCenterline() {
  if (IsLabelUsed()) {
    double const pixelsPerPoint = GetNativeViewPixelsPerPoint(this);
    button_->SetLabelCenterlineYPtQ(labelQ_->ComputeFirstCenterlineYPt(pixelsPerPoint) + clickableOutsetPt_.top);
  } else {
    button_->SetLabelCenterlineYPtQ(std::nullopt);
  }
  InvalidateLayout();
}

double NativeChoiceContainerView::ComputeLabelXPt(double pixelsPerPoint) const {
  return button_->GetImageExtraPaddingPt().left + button_->ComputePaddedImageSizePt().width -
         button_->GetImagePaddingPt().right + RoundPtToPixels(gapPt_, pixelsPerPoint);
}

Size NativeChoiceContainerView::ComputeNaturalSizePt(double pixelsPerPoint) {
  Size const padded = button_->ComputePaddedImageSizePt();
  Inset const extra = button_->GetImageExtraPaddingPt();
  double const imageBoxHeight = extra.top + padded.height + extra.bottom;
  if (!IsLabelUsed()) {
    return Size{extra.left + padded.width + extra.right, imageBoxHeight};
  }
  Inset const outset = clickableOutsetPt_;
  double const half = HalfImageHeightPt(padded.height);
  double const centerline = labelQ_->ComputeFirstCenterlineYPt(pixelsPerPoint);
  Size label{0, 0};
  labelQ_->ComputeUnboundedGeometry(pixelsPerPoint, &label, nullptr);
  double const labelX = ComputeLabelXPt(pixelsPerPoint);
  double const labelTop = std::max(outset.top + centerline, half + extra.top) - centerline;
  return Size{labelX + label.width + outset.right, std::max(labelTop + label.height + outset.bottom, imageBoxHeight)};
}

double NativeChoiceContainerView::ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) {
  Size const padded = button_->ComputePaddedImageSizePt();
  Inset const extra = button_->GetImageExtraPaddingPt();
  double const imageBoxHeight = extra.top + padded.height + extra.bottom;
  if (!IsLabelUsed()) {
    return imageBoxHeight;
  }
  Inset const outset = clickableOutsetPt_;
  double const half = HalfImageHeightPt(padded.height);
  double const centerline = labelQ_->ComputeFirstCenterlineYPt(pixelsPerPoint);
  double const labelX = ComputeLabelXPt(pixelsPerPoint);
  double const labelWidth = std::max(widthPt - outset.right - labelX, 0.0);
  double labelHeight = 0;
  labelQ_->ComputeWidthBoundedGeometry(labelWidth, pixelsPerPoint, &labelHeight, nullptr);
  double const labelTop = std::max(outset.top + centerline, half + extra.top) - centerline;
  return std::max(labelTop + labelHeight + outset.bottom, imageBoxHeight);
}

void NativeChoiceContainerView::LayOutSubviews() {
  Rect const bounds = GetBoundsPt();
  button_->GetButtonNativeView()->SetFramePt(Rect{{0, 0}, bounds.size});
  if (IsLabelUsed()) {
    double const pixelsPerPoint = GetNativeViewPixelsPerPoint(this);
    Inset const outset = clickableOutsetPt_;
    double const centerline = labelQ_->ComputeFirstCenterlineYPt(pixelsPerPoint);
    // Kept in step with the scale the view is shown at now.
    button_->SetLabelCenterlineYPtQ(centerline + outset.top);
    Rect const padded = button_->ComputePaddedImageRectPt();
    double const centerY = padded.origin.y + HalfImageHeightPt(padded.size.height);
    double const labelX = ComputeLabelXPt(pixelsPerPoint);
    double const labelY = centerY - centerline;
    Size unbounded{0, 0};
    labelQ_->ComputeUnboundedGeometry(pixelsPerPoint, &unbounded, nullptr);
    double const labelWidth = std::min(std::max(bounds.size.width - outset.right - labelX, 0.0), unbounded.width);
    double height = 0;
    labelQ_->ComputeWidthBoundedGeometry(labelWidth, pixelsPerPoint, &height, nullptr);
    double const labelHeight = std::min(std::max(bounds.size.height - outset.bottom - labelY, 0.0), height);
    labelQ_->SetFramePt(Rect{{labelX, labelY}, {labelWidth, labelHeight}});
  }
  button_->GetButtonWidget()->update();
  ApplyClickAreaMask();
}

Rect NativeChoiceContainerView::ComputeIndicatorClickAreaPt() const {
  Rect area = OutsetRect(button_->ComputePaddedImageRectPt(), button_->GetImageExtraPaddingPt());
  if (IsLabelUsed()) {
    // The gap between the indicator and the caption takes clicks too.
    area.size.width = std::max(area.size.width, labelQ_->GetFramePt().origin.x - area.origin.x);
  }
  return area;
}

bool NativeChoiceContainerView::HitsButtonAt(Point point) const {
  if (RectContainsPointInset(ComputeIndicatorClickAreaPt(), point)) {
    return true;
  }
  return IsLabelUsed() && RectContainsPointInset(OutsetRect(labelQ_->GetFramePt(), clickableOutsetPt_), point);
}

QWidget* NativeChoiceContainerView::HitTest(Point pointInSuperviewPt) {
  Rect const frame = GetFramePt();
  Point const point{pointInSuperviewPt.x - frame.origin.x, pointInSuperviewPt.y - frame.origin.y};
  return HitsButtonAt(point) ? button_->GetButtonWidget() : nullptr;
}

void NativeChoiceContainerView::UpdateHitTestingMask() {
  Base::UpdateHitTestingMask();
  ApplyClickAreaMask();
}

void NativeChoiceContainerView::ApplyClickAreaMask() {
  if (GetHitTestingMode() == 1) {
    return;
  }
  // Qt routes a click by the widgets' masks: outside the click area the
  // container is not there, and the click reaches the views behind it.
  QRegion region(CoveringQRect(ComputeIndicatorClickAreaPt()));
  if (IsLabelUsed()) {
    region += CoveringQRect(OutsetRect(labelQ_->GetFramePt(), clickableOutsetPt_));
  }
  region &= rect();
  if (region.isEmpty()) {
    // An empty mask would be no mask at all: keep one pixel that nothing shows in.
    region = QRegion(0, 0, 1, 1);
  }
  if (mask() != region) {
    setMask(region);
  }
}

// The checkbox

NativeCheckboxView::NativeCheckboxView(NativeCheckboxViewDelegate* delegate) : delegate_(delegate) {
  CHECK(delegate != nullptr);
  setTristate(true);
  InstallAccessibleFactoryOnce<NativeCheckboxView, NativeCheckboxAccessible>();
  // Qt's clicked is the user's alone (a click or Space), never setCheckState.
  QObject::connect(this, &QAbstractButton::clicked, this, [this] { delegate_->HandleStateChanged(); });
}

void NativeCheckboxView::nextCheckState() {
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

NativeCheckboxContainerView::NativeCheckboxContainerView(NativeCheckboxViewDelegate* delegate)
    : NativeChoiceContainerView(new NativeCheckboxView(delegate), 4.0) {
  checkboxView_ = static_cast<NativeCheckboxView*>(GetChoiceButton());
}

Qt::CheckState NativeCheckboxContainerView::GetState() const { return checkboxView_->checkState(); }

void NativeCheckboxContainerView::SetState(Qt::CheckState state) { checkboxView_->setCheckState(state); }

}  // namespace Main::Ui
