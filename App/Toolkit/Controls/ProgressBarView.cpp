#include "Toolkit/Controls/ProgressBarView.hpp"

#include <algorithm>
#include <cmath>

#include "CommonCpp/Check.hpp"

namespace Main::Ui::ProgressBarView {

namespace {

using Name = StandardLayoutAttributeName;

}  // namespace

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate) {}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeProgressBarContainerView(); }

NativeProgressBarContainerView* CoreImp::NativeQ() const {
  return dynamic_cast<NativeProgressBarContainerView*>(GetNativeViewProtocol());
}

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  PushStyle();
  PushProgress();
}

void CoreImp::PushStyle() {
  NativeProgressBarContainerView* const native = NativeQ();
  if (native == nullptr) {
    return;
  }
  switch (style_) {
    case Style::Determinate:
      native->GetProgressBarView()->SetIndeterminate(false);
      break;
    case Style::Indeterminate:
      native->GetProgressBarView()->SetIndeterminate(true);
      break;
  }
}

void CoreImp::PushProgress() {
  if (NativeProgressBarContainerView* const native = NativeQ()) {
    native->GetProgressBarView()->SetDoubleValue(progress_);
  }
}

double CoreImp::GetProgress() { return progress_; }

void CoreImp::SetProgress(double progress) {
  if (IsNearlyEqual(progress, progress_)) {
    return;
  }
  // NaN is no progress at all.
  progress_ = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
  PushProgress();
}

Style CoreImp::GetStyle() { return style_; }

void CoreImp::SetStyle(Style style) {
  if (style == style_) {
    return;
  }
  style_ = style;
  PushStyle();
  measurementQ_.reset();
}

CoreImp::Measurement const& CoreImp::Measure(double pixelsPerPoint) {
  if (measurementQ_ && IsNearlyEqual(measurementQ_->pixelsPerPoint, pixelsPerPoint)) {
    return *measurementQ_;
  }
  NativeProgressBarContainerView* const native = NativeQ();
  CHECK(native != nullptr);
  Measurement measurement;
  measurement.pixelsPerPoint = pixelsPerPoint;
  measurement.naturalHeight = native->GetProgressBarView()->GetIntrinsicContentSizePt().height;
  measurement.padding = Inset{kHpaddingPt, kHpaddingPt, kVpaddingPt, kVpaddingPt};
  measurementQ_ = measurement;
  return *measurementQ_;
}

double CoreImp::ComputeNaturalHeightPt(double pixelsPerPoint) { return Measure(pixelsPerPoint).naturalHeight; }

double CoreImp::ComputeLayoutAttributeValue(LayoutAttributes const& attributes, LayoutAttributeName const& name,
                                            KnownValues const& knownValues, double pixelsPerPoint) {
  Measurement const& measurement = Measure(pixelsPerPoint);
  switch (name.GetStandardOrDie()) {
    case Name::ActualNh:
      return measurement.naturalHeight;
    case Name::NPaddingLeftInt:
      return measurement.padding.left;
    case Name::NPaddingRightInt:
      return measurement.padding.right;
    case Name::NPaddingTopInt:
      return measurement.padding.top;
    case Name::NPaddingBottomInt:
      return measurement.padding.bottom;
    case Name::Nh:
      return std::max(knownValues.at(attributes.MakeName(Name::ActualNh)) -
                          knownValues.at(attributes.MakeName(Name::NPaddingTopInt)) -
                          knownValues.at(attributes.MakeName(Name::NPaddingBottomInt)),
                      0.0);
    default:
      CHECK(false);
      return 0;
  }
}

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() {
  static std::shared_ptr<LayoutAttributes> const attributes =
      LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualVisible, [](LayoutAttributes& set) {
        set.AddProvidedAttribute(Name::ActualNh);
        set.AddPaddingAttributes();
        set.AddComputedAttribute(Name::Nh, {set.MakeName(Name::ActualNh), set.MakeName(Name::NPaddingTopInt),
                                            set.MakeName(Name::NPaddingBottomInt)});
      });
  return attributes;
}

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const& name, KnownValues const& knownValues,
                                            double pixelsPerPoint) {
  return CoreAs<Core>()->ComputeLayoutAttributeValue(*GetLayoutAttributes(), name, knownValues, pixelsPerPoint);
}

double InstanceImp::GetProgress() { return CoreAs<Core>()->GetProgress(); }
void InstanceImp::SetProgress(double progress) { CoreAs<Core>()->SetProgress(progress); }
Style InstanceImp::GetStyle() { return CoreAs<Core>()->GetStyle(); }
void InstanceImp::SetStyle(Style style) { CoreAs<Core>()->SetStyle(style); }
double InstanceImp::ComputeNaturalHeightPt(double pixelsPerPoint) {
  return CoreAs<Core>()->ComputeNaturalHeightPt(pixelsPerPoint);
}

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return ProgressBarView::MakeCore(coreDelegate);
}

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::ProgressBarView
