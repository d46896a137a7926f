#include "Toolkit/Controls/VisualEffectView.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui::VisualEffectView {

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate) {}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeVisualEffectView(); }

NativeVisualEffectView* CoreImp::NativeQ() const {
  return dynamic_cast<NativeVisualEffectView*>(GetNativeViewProtocol());
}

void CoreImp::ApplyNativeBgColor(std::optional<Color> const&) {}

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  PushMaterial();
  if (NativeVisualEffectView* native = NativeQ()) {
    native->SetWindowMovingEnabled(windowMovingEnabled_);
  }
}

void CoreImp::PushMaterial() {
  NativeVisualEffectView* const native = NativeQ();
  if (native == nullptr) {
    return;
  }
  switch (material_) {
    case Material::Sidebar:
      native->SetMaterial(NativeVisualEffectView::Material::Sidebar);
      break;
    case Material::Selection:
      native->SetMaterial(NativeVisualEffectView::Material::Selection);
      break;
  }
}

Material CoreImp::GetMaterial() { return material_; }

void CoreImp::SetMaterial(Material material) {
  if (material == material_) {
    return;
  }
  material_ = material;
  PushMaterial();
}

bool CoreImp::IsWindowMovingEnabled() { return windowMovingEnabled_; }

void CoreImp::SetWindowMovingEnabled(bool enabled) {
  if (enabled == windowMovingEnabled_) {
    return;
  }
  windowMovingEnabled_ = enabled;
  if (NativeVisualEffectView* native = NativeQ()) {
    native->SetWindowMovingEnabled(enabled);
  }
}

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() { return EmptyLayoutAttributes(); }

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const&,
                                            std::unordered_map<LayoutAttributeName, double> const&, double) {
  return EmptyLayoutAttributeValue();
}

Material InstanceImp::GetMaterial() { return CoreAs<Core>()->GetMaterial(); }
void InstanceImp::SetMaterial(Material material) { CoreAs<Core>()->SetMaterial(material); }
bool InstanceImp::IsWindowMovingEnabled() { return CoreAs<Core>()->IsWindowMovingEnabled(); }
void InstanceImp::SetWindowMovingEnabled(bool enabled) { CoreAs<Core>()->SetWindowMovingEnabled(enabled); }

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return VisualEffectView::MakeCore(coreDelegate);
}

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::VisualEffectView
