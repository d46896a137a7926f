#include "Toolkit/Controls/SegmentorView.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui::SegmentorView {

namespace {

using Name = StandardLayoutAttributeName;

}  // namespace

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate) {}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeSegmentorView(this); }

NativeSegmentorView* CoreImp::NativeQ() const { return dynamic_cast<NativeSegmentorView*>(GetNativeViewProtocol()); }

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  ApplyTitles();
  if (NativeSegmentorView* const native = NativeQ()) {
    native->setEnabled(enabled_);
  }
  ApplySelection();
}

void CoreImp::ApplyTitles() {
  NativeSegmentorView* const native = NativeQ();
  if (native == nullptr) {
    return;
  }
  auto const count = static_cast<int64_t>(titles_.size());
  native->SetSegmentCount(count);
  for (int64_t i = 0; i < count; ++i) {
    native->SetLabel(titles_[static_cast<size_t>(i)], i);
    auto const index = static_cast<size_t>(i);
    native->SetImageQ(index < images_.size() ? images_[index] : std::nullopt, i);
  }
}

void CoreImp::ApplySelection() {
  NativeSegmentorView* const native = NativeQ();
  if (native == nullptr) {
    return;
  }
  if (selectedItemIndexQ_) {
    CHECK(*selectedItemIndexQ_ >= 0);
    CHECK(*selectedItemIndexQ_ < native->GetSegmentCount());
    native->SetSelectedSegment(*selectedItemIndexQ_);
  } else {
    native->SetSelectedSegment(-1);
  }
  native->ResetOldSelectedItemIndexQmo();
}

std::shared_ptr<Delegate> CoreImp::GetDelegate() { return delegate_.GetQ(); }

void CoreImp::SetDelegate(std::shared_ptr<SegmentorView::Delegate> delegate) { delegate_.Set(delegate); }

bool CoreImp::IsEnabled() { return enabled_; }

void CoreImp::SetEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  if (NativeSegmentorView* const native = NativeQ()) {
    native->setEnabled(enabled);
  }
}

std::optional<int64_t> CoreImp::GetSelectedItemIndexQ() { return selectedItemIndexQ_; }

void CoreImp::SetSelectedItemIndexQ(std::optional<int64_t> indexQ) {
  if (indexQ) {
    CHECK(*indexQ >= 0);
    CHECK(*indexQ < static_cast<int64_t>(titles_.size()));
  }
  if (indexQ == selectedItemIndexQ_) {
    return;
  }
  selectedItemIndexQ_ = indexQ;
  ApplySelection();
}

std::vector<String> const& CoreImp::GetTitles() { return titles_; }

void CoreImp::SetTitles(std::vector<String> titles) {
  titles_ = std::move(titles);
  if (selectedItemIndexQ_ && *selectedItemIndexQ_ >= static_cast<int64_t>(titles_.size())) {
    selectedItemIndexQ_.reset();
  }
  ApplyTitles();
  ApplySelection();
  metricsQ_.reset();
}

std::vector<std::optional<Image>> const& CoreImp::GetImages() { return images_; }

void CoreImp::SetImages(std::vector<std::optional<Image>> images) {
  images_ = std::move(images);
  ApplyTitles();
  metricsQ_.reset();
}

CoreImp::Metrics const& CoreImp::RefreshMetrics(double pixelsPerPoint) {
  if (metricsQ_ && IsNearlyEqual(metricsQ_->pixelsPerPoint, pixelsPerPoint)) {
    return *metricsQ_;
  }
  NativeSegmentorView* const native = NativeQ();
  CHECK(native != nullptr);
  Metrics metrics;
  metrics.pixelsPerPoint = pixelsPerPoint;
  metrics.contentSize = native->ComputeIntrinsicContentSizePt(pixelsPerPoint);
  metrics.padding = Inset{kHpaddingPt, kHpaddingPt, kVpaddingPt, kVpaddingPt};
  metrics.naturalSize = Size{metrics.contentSize.width + 2 * kHpaddingPt, metrics.contentSize.height + 2 * kVpaddingPt};
  metricsQ_ = metrics;
  return *metricsQ_;
}

Size CoreImp::GetNaturalSizePt(double pixelsPerPoint) { return RefreshMetrics(pixelsPerPoint).naturalSize; }

double CoreImp::GetLayoutAttributeValue(LayoutAttributeName const& name, double pixelsPerPoint) {
  Metrics const& metrics = RefreshMetrics(pixelsPerPoint);
  switch (name.GetStandardOrDie()) {
    case Name::ActualNw:
      return metrics.naturalSize.width;
    case Name::ActualNh:
      return metrics.naturalSize.height;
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
    default:
      CHECK(false);
      return 0;
  }
}

void CoreImp::HandleSelection() {
  NativeSegmentorView* const native = NativeQ();
  CHECK(native != nullptr);
  int64_t const selected = native->GetSelectedSegment();
  if (selected < 0) {
    selectedItemIndexQ_.reset();
  } else {
    selectedItemIndexQ_ = selected;
  }
  if (std::shared_ptr<SegmentorView::Delegate> const delegate = CoreImp::GetDelegate()) {
    delegate->HandleSegmentorViewSelectionChange(FacadeOfCoreOrDie<Instance>(*this));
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
std::optional<int64_t> InstanceImp::GetSelectedItemIndexQ() { return CoreAs<Core>()->GetSelectedItemIndexQ(); }
void InstanceImp::SetSelectedItemIndexQ(std::optional<int64_t> indexQ) {
  CoreAs<Core>()->SetSelectedItemIndexQ(indexQ);
}
std::vector<String> const& InstanceImp::GetTitles() { return CoreAs<Core>()->GetTitles(); }
void InstanceImp::SetTitles(std::vector<String> titles) { CoreAs<Core>()->SetTitles(std::move(titles)); }
Size InstanceImp::GetNaturalSizePt(double pixelsPerPoint) { return CoreAs<Core>()->GetNaturalSizePt(pixelsPerPoint); }
std::vector<std::optional<Image>> const& InstanceImp::GetImages() { return CoreAs<Core>()->GetImages(); }
void InstanceImp::SetImages(std::vector<std::optional<Image>> images) { CoreAs<Core>()->SetImages(std::move(images)); }

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return SegmentorView::MakeCore(coreDelegate);
}

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::SegmentorView
