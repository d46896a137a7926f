#include "Toolkit/Controls/BoxView.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui::BoxView {

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate) {}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeBoxView(); }

NativeBoxView* CoreImp::NativeQ() const { return dynamic_cast<NativeBoxView*>(GetNativeViewProtocol()); }

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  if (NativeBoxView* native = NativeQ()) {
    native->SetWindowMovingEnabled(windowMovingEnabled_);
  }
}

bool CoreImp::IsWindowMovingEnabled() { return windowMovingEnabled_; }

void CoreImp::SetWindowMovingEnabled(bool enabled) {
  if (enabled == windowMovingEnabled_) {
    return;
  }
  windowMovingEnabled_ = enabled;
  if (NativeBoxView* native = NativeQ()) {
    native->SetWindowMovingEnabled(enabled);
  }
}

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() { return EmptyLayoutAttributes(); }

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const&,
                                            std::unordered_map<LayoutAttributeName, double> const&, double) {
  return EmptyLayoutAttributeValue();
}

Core* InstanceImp::CoreOf() {
  auto* const core = dynamic_cast<Core*>(CoreOrDie());
  CHECK(core != nullptr);
  return core;
}

bool InstanceImp::GetWindowMovingEnabled() { return CoreOf()->IsWindowMovingEnabled(); }
void InstanceImp::SetWindowMovingEnabled(bool enabled) { CoreOf()->SetWindowMovingEnabled(enabled); }

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return BoxView::MakeCore(coreDelegate);
}

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::BoxView
