#include "Toolkit/Controls/SystemButtonView.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui::SystemButtonView {

namespace {

using Name = StandardLayoutAttributeName;

double PositiveOrZero(double value) { return value > 0 ? value : 0; }

}  // namespace

Metrics ComputeMetrics(Size fittingSize, Size contentSize, Rect drawingRect, double lastBaselineOffsetFromBottom,
                       double pixelsPerPoint) {
  Metrics metrics;
  metrics.pixelsPerPoint = pixelsPerPoint;
  metrics.fittingSize = fittingSize;
  metrics.contentSize = contentSize;
  double const extraWidth = fittingSize.width - contentSize.width;
  metrics.padding.left = PositiveOrZero(RoundPtToPixels(extraWidth * 0.5, pixelsPerPoint));
  metrics.padding.right = PositiveOrZero(extraWidth - metrics.padding.left);
  // y grows downward: the drawing rectangle's origin is the bevel above the content.
  metrics.padding.top = PositiveOrZero(drawingRect.origin.y);
  metrics.padding.bottom = PositiveOrZero(fittingSize.height - contentSize.height - metrics.padding.top);
  metrics.baseline = fittingSize.height - metrics.padding.top - lastBaselineOffsetFromBottom;
  return metrics;
}

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate) {}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeSystemButtonView(this); }

NativeSystemButtonView* CoreImp::NativeQ() const {
  return dynamic_cast<NativeSystemButtonView*>(GetNativeViewProtocol());
}

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  if (NativeSystemButtonView* native = NativeQ()) {
    native->SetEnabled(enabled_);
    native->SetKeyboardInputQ(keyboardInputQ_);
    native->SetSendsActionOnMouseDown(sendsActionOnMouseDown_);
    native->SetTitle(title_);
  }
  metricsQ_.reset();
}

std::shared_ptr<Delegate> CoreImp::GetDelegate() { return delegate_.GetQ(); }

void CoreImp::SetDelegate(std::shared_ptr<Delegate> delegate) { delegate_.Set(delegate); }

bool CoreImp::IsEnabled() { return enabled_; }

void CoreImp::SetEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  if (NativeSystemButtonView* native = NativeQ()) {
    native->SetEnabled(enabled);
  }
}

std::optional<KeyboardInput> CoreImp::GetKeyboardInputQ() { return keyboardInputQ_; }

void CoreImp::SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) {
  if (inputQ == keyboardInputQ_) {
    return;
  }
  keyboardInputQ_ = inputQ;
  if (NativeSystemButtonView* native = NativeQ()) {
    native->SetKeyboardInputQ(inputQ);
  }
  // The default button's bevel may measure differently.
  metricsQ_.reset();
}

bool CoreImp::SendsActionOnMouseDown() { return sendsActionOnMouseDown_; }

void CoreImp::SetSendsActionOnMouseDown(bool onMouseDown) {
  if (onMouseDown == sendsActionOnMouseDown_) {
    return;
  }
  sendsActionOnMouseDown_ = onMouseDown;
  if (NativeSystemButtonView* native = NativeQ()) {
    native->SetSendsActionOnMouseDown(onMouseDown);
  }
}

String CoreImp::GetTitle() { return title_; }

void CoreImp::SetTitle(String const& title) {
  if (title == title_) {
    return;
  }
  title_ = title;
  if (NativeSystemButtonView* native = NativeQ()) {
    native->SetTitle(title);
  }
  metricsQ_.reset();
}

Metrics const& CoreImp::RefreshMetrics(double pixelsPerPoint) {
  if (metricsQ_ && IsNearlyEqual(metricsQ_->pixelsPerPoint, pixelsPerPoint)) {
    return *metricsQ_;
  }
  NativeSystemButtonView* const native = NativeQ();
  CHECK(native != nullptr);
  Size const fitting = native->ComputeFittingSizePt();
  metricsQ_ = ComputeMetrics(fitting, native->ComputeIntrinsicContentSizePt(),
                             native->ComputeDrawingRectPt(Rect{{0, 0}, fitting}),
                             native->ComputeLastBaselineOffsetFromBottomPt(fitting, pixelsPerPoint), pixelsPerPoint);
  return *metricsQ_;
}

Size CoreImp::GetNaturalSizePt(double pixelsPerPoint) { return RefreshMetrics(pixelsPerPoint).fittingSize; }

double CoreImp::GetLayoutAttributeValue(LayoutAttributeName const& name, double pixelsPerPoint) {
  Metrics const& metrics = RefreshMetrics(pixelsPerPoint);
  switch (name.GetStandardOrDie()) {
    case Name::ActualNw:
      return metrics.fittingSize.width;
    case Name::ActualNh:
      return metrics.fittingSize.height;
    case Name::NPaddingLeftInt:
      return metrics.padding.left;
    case Name::NPaddingRightInt:
      return metrics.padding.right;
    case Name::NPaddingTopInt:
      return metrics.padding.top;
    case Name::NPaddingBottomInt:
      return metrics.padding.bottom;
    case Name::Nw:
      return metrics.contentSize.width;
    case Name::Nh:
      return metrics.contentSize.height;
    case Name::NBaselineInt:
      return metrics.baseline;
    default:
      CHECK(false);
      return 0;
  }
}

void CoreImp::HandlePress() {
  if (std::shared_ptr<Delegate> const delegate = CoreImp::GetDelegate()) {
    delegate->SystemButtonView_HandlePressed(FacadeOfCoreOrDie<Instance>(*this));
  }
}

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() {
  static std::shared_ptr<LayoutAttributes> const attributes =
      LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualVisible, [](LayoutAttributes& set) {
        set.AddProvidedAttribute(Name::ActualNw);
        set.AddProvidedAttribute(Name::ActualNh);
        set.AddPaddingAttributes();
        set.AddComputedAttribute(Name::Nw, {set.MakeName(Name::ActualNw), set.MakeName(Name::NPaddingLeftInt),
                                            set.MakeName(Name::NPaddingRightInt)});
        set.AddComputedAttribute(Name::Nh, {set.MakeName(Name::ActualNh), set.MakeName(Name::NPaddingTopInt),
                                            set.MakeName(Name::NPaddingBottomInt)});
        set.AddBaselineAttributes();
      });
  return attributes;
}

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const& name,
                                            std::unordered_map<LayoutAttributeName, double> const&,
                                            double pixelsPerPoint) {
  return CoreAs<Core>()->GetLayoutAttributeValue(name, pixelsPerPoint);
}

std::shared_ptr<Delegate> InstanceImp::GetDelegate() { return CoreAs<Core>()->GetDelegate(); }
void InstanceImp::SetDelegate(std::shared_ptr<Delegate> delegate) { CoreAs<Core>()->SetDelegate(std::move(delegate)); }
bool InstanceImp::IsEnabled() { return CoreAs<Core>()->IsEnabled(); }
void InstanceImp::SetEnabled(bool enabled) { CoreAs<Core>()->SetEnabled(enabled); }
std::optional<KeyboardInput> InstanceImp::GetKeyboardInputQ() { return CoreAs<Core>()->GetKeyboardInputQ(); }
void InstanceImp::SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) {
  CoreAs<Core>()->SetKeyboardInputQ(inputQ);
}
bool InstanceImp::SendsActionOnMouseDown() { return CoreAs<Core>()->SendsActionOnMouseDown(); }
void InstanceImp::SetSendsActionOnMouseDown(bool onMouseDown) {
  CoreAs<Core>()->SetSendsActionOnMouseDown(onMouseDown);
}
String InstanceImp::GetTitle() { return CoreAs<Core>()->GetTitle(); }
void InstanceImp::SetTitle(String const& title) { CoreAs<Core>()->SetTitle(title); }
Size InstanceImp::GetNaturalSizePt(double pixelsPerPoint) { return CoreAs<Core>()->GetNaturalSizePt(pixelsPerPoint); }

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return SystemButtonView::MakeCore(coreDelegate);
}

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::SystemButtonView
