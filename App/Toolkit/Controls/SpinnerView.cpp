#include "Toolkit/Controls/SpinnerView.hpp"

#include "CommonCpp/Check.hpp"

namespace Main::Ui::SpinnerView {

namespace {

using Name = StandardLayoutAttributeName;

}  // namespace

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate) {}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeSpinnerView(); }

NativeSpinnerView* CoreImp::NativeQ() const { return dynamic_cast<NativeSpinnerView*>(GetNativeViewProtocol()); }

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  PushSizeKind();
}

void CoreImp::PushSizeKind() {
  NativeSpinnerView* const native = NativeQ();
  if (native == nullptr) {
    return;
  }
  switch (sizeKind_) {
    case SizeKind::Small:
      native->SetControlSize(NativeSpinnerView::ControlSize::Small);
      break;
    case SizeKind::Regular:
      native->SetControlSize(NativeSpinnerView::ControlSize::Regular);
      break;
  }
}

SizeKind CoreImp::GetSizeKind() { return sizeKind_; }

void CoreImp::SetSizeKind(SizeKind sizeKind) {
  if (sizeKind == sizeKind_) {
    return;
  }
  sizeKind_ = sizeKind;
  PushSizeKind();
}

Size CoreImp::GetNaturalSizePt() {
  NativeSpinnerView* const native = NativeQ();
  CHECK(native != nullptr);
  return native->GetIntrinsicContentSizePt();
}

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() {
  static std::shared_ptr<LayoutAttributes> const attributes =
      LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualHidden, [](LayoutAttributes& set) {
        set.AddProvidedAttribute(Name::ActualNw);
        set.AddProvidedAttribute(Name::ActualNh);
      });
  return attributes;
}

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const& name,
                                            std::unordered_map<LayoutAttributeName, double> const&, double) {
  Size const size = CoreAs<Core>()->GetNaturalSizePt();
  switch (name.GetStandardOrDie()) {
    case Name::ActualNw:
      return size.width;
    case Name::ActualNh:
      return size.height;
    default:
      CHECK(false);
      return 0;
  }
}

SizeKind InstanceImp::GetSizeKind() { return CoreAs<Core>()->GetSizeKind(); }
void InstanceImp::SetSizeKind(SizeKind sizeKind) { CoreAs<Core>()->SetSizeKind(sizeKind); }
Size InstanceImp::GetNaturalSizePt() { return CoreAs<Core>()->GetNaturalSizePt(); }

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return SpinnerView::MakeCore(coreDelegate);
}

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::SpinnerView
