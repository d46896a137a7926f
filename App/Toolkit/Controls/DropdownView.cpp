#include "Toolkit/Controls/DropdownView.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui::DropdownView {

namespace {

using Name = StandardLayoutAttributeName;

}  // namespace

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate) {}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeDropdownView(this); }

NativeDropdownView* CoreImp::NativeQ() const { return dynamic_cast<NativeDropdownView*>(GetNativeViewProtocol()); }

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  if (NativeDropdownView* native = NativeQ()) {
    native->ApplyTitles(titles_);
    native->SetEnabled(enabled_);
    ApplySelection();
  }
  metricsQ_.reset();
}

void CoreImp::ApplySelection() {
  NativeDropdownView* const native = NativeQ();
  if (native == nullptr) {
    return;
  }
  if (selectedIndexQ_) {
    CHECK(*selectedIndexQ_ >= 0 && *selectedIndexQ_ < native->GetNumberOfItems());
    native->SelectItemAtIndex(*selectedIndexQ_);
  } else {
    native->SelectItemAtIndex(-1);
  }
  // The program's selection is no choice of the user's.
  native->ResetOldSelectedItemIndexQmo();
}

std::shared_ptr<Delegate> CoreImp::GetDelegate() { return delegate_.GetQ(); }

void CoreImp::SetDelegate(std::shared_ptr<DropdownView::Delegate> const& delegate) { delegate_.Set(delegate); }

bool CoreImp::IsEnabled() { return enabled_; }

void CoreImp::SetEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  if (NativeDropdownView* native = NativeQ()) {
    native->SetEnabled(enabled);
  }
}

std::optional<int64_t> CoreImp::GetSelectedIndexQ() { return selectedIndexQ_; }

void CoreImp::SetSelectedIndexQ(std::optional<int64_t> indexQ) {
  CHECK(!indexQ || (*indexQ >= 0 && *indexQ < static_cast<int64_t>(titles_.size())));
  if (indexQ == selectedIndexQ_) {
    return;
  }
  selectedIndexQ_ = indexQ;
  ApplySelection();
}

std::vector<String> CoreImp::GetTitles() { return titles_; }

void CoreImp::SetTitles(std::vector<String> titles) {
  titles_ = std::move(titles);
  if (selectedIndexQ_ && *selectedIndexQ_ >= static_cast<int64_t>(titles_.size())) {
    selectedIndexQ_.reset();
  }
  if (NativeDropdownView* native = NativeQ()) {
    native->ApplyTitles(titles_);
    ApplySelection();
  }
}

Metrics const& CoreImp::RefreshMetrics(double pixelsPerPoint) {
  if (metricsQ_ && IsNearlyEqual(metricsQ_->pixelsPerPoint, pixelsPerPoint)) {
    return *metricsQ_;
  }
  NativeDropdownView* const native = NativeQ();
  CHECK(native != nullptr);
  Metrics metrics;
  metrics.pixelsPerPoint = pixelsPerPoint;
  metrics.intrinsicHeight = native->ComputeIntrinsicHeightPt();
  // Qt's styles draw the frame to the widget's edges: no internal paddings.
  metrics.padding = Inset{0, 0, 0, 0};
  metrics.baseline = native->ComputeBaselineYPt(metrics.intrinsicHeight, pixelsPerPoint) - metrics.padding.top;
  metricsQ_ = metrics;
  return *metricsQ_;
}

double CoreImp::ComputeNaturalHeightPt(double pixelsPerPoint) { return RefreshMetrics(pixelsPerPoint).NaturalHeight(); }

double CoreImp::GetLayoutAttributeValue(LayoutAttributeName const& name, double pixelsPerPoint) {
  Metrics const& metrics = RefreshMetrics(pixelsPerPoint);
  switch (name.GetStandardOrDie()) {
    case Name::ActualNh:
      return metrics.NaturalHeight();
    case Name::NPaddingLeftInt:
      return metrics.padding.left;
    case Name::NPaddingRightInt:
      return metrics.padding.right;
    case Name::NPaddingTopInt:
      return metrics.padding.top;
    case Name::NPaddingBottomInt:
      return metrics.padding.bottom;
    case Name::Nh:
      return metrics.intrinsicHeight;
    case Name::NBaselineInt:
      return metrics.baseline;
    default:
      CHECK(false);
      return 0;
  }
}

void CoreImp::HandleNativeSelection() {
  NativeDropdownView* const native = NativeQ();
  CHECK(native != nullptr);
  int64_t const index = native->GetIndexOfSelectedItem();
  if (index < 0) {
    selectedIndexQ_.reset();
  } else {
    selectedIndexQ_ = index;
  }
  if (std::shared_ptr<DropdownView::Delegate> const delegate = CoreImp::GetDelegate()) {
    delegate->HandleDropdownSelectionChanged(FacadeOfCoreOrDie<Instance>(*this));
  }
}

std::shared_ptr<LayoutAttributes> InstanceImp::MakeLayoutAttributes() {
  return LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualVisible, [](LayoutAttributes& set) {
    set.AddProvidedAttribute(Name::ActualNh);
    set.AddPaddingAttributes();
    set.AddComputedAttribute(Name::Nh, {set.MakeName(Name::ActualNh), set.MakeName(Name::NPaddingTopInt),
                                        set.MakeName(Name::NPaddingBottomInt)});
    set.AddBaselineAttributes();
  });
}

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() {
  static std::shared_ptr<LayoutAttributes> const attributes = MakeLayoutAttributes();
  return attributes;
}

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const& name,
                                            std::unordered_map<LayoutAttributeName, double> const&,
                                            double pixelsPerPoint) {
  return CoreAs<Core>()->GetLayoutAttributeValue(name, pixelsPerPoint);
}

std::shared_ptr<Delegate> InstanceImp::GetDelegate() { return CoreAs<Core>()->GetDelegate(); }
void InstanceImp::SetDelegate(std::shared_ptr<Delegate> const& delegate) { CoreAs<Core>()->SetDelegate(delegate); }
bool InstanceImp::IsEnabled() { return CoreAs<Core>()->IsEnabled(); }
void InstanceImp::SetEnabled(bool enabled) { CoreAs<Core>()->SetEnabled(enabled); }
std::optional<int64_t> InstanceImp::GetSelectedIndexQ() { return CoreAs<Core>()->GetSelectedIndexQ(); }
void InstanceImp::SetSelectedIndexQ(std::optional<int64_t> indexQ) { CoreAs<Core>()->SetSelectedIndexQ(indexQ); }
std::vector<String> InstanceImp::GetTitles() { return CoreAs<Core>()->GetTitles(); }
void InstanceImp::SetTitles(std::vector<String> titles) { CoreAs<Core>()->SetTitles(std::move(titles)); }
double InstanceImp::ComputeNaturalHeightPt(double pixelsPerPoint) {
  return CoreAs<Core>()->ComputeNaturalHeightPt(pixelsPerPoint);
}

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return DropdownView::MakeCore(coreDelegate);
}

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::DropdownView
