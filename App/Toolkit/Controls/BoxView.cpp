#include "Toolkit/Controls/BoxView.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Animator/Animator.hpp"
#include "Toolkit/Appearance.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui::BoxView {

namespace {

bool HasRgbaNow(std::optional<Color> const& colorQ, Appearance appearance) {
  return colorQ && colorQ->HasRgbaComponents(appearance);
}

// Whether the components are the colour's in one of the appearances.
bool IsOneOfTheColorsComponents(std::optional<Color> const& colorQ, RgbaColor const& rgba) {
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    if (HasRgbaNow(colorQ, appearance) && RgbaColorsNearlyEqual(colorQ->GetRgbaComponents(appearance), rgba)) {
      return true;
    }
  }
  return false;
}

}  // namespace

String const& BgColorProperty() {
  static String const property = MakeStringFromLiteral("BgColor");
  return property;
}

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate) {}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeBoxView(this); }

NativeBoxView* CoreImp::NativeQ() const { return dynamic_cast<NativeBoxView*>(GetNativeViewProtocol()); }

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  if (NativeBoxView* native = NativeQ()) {
    native->SetWindowMovingEnabled(windowMovingEnabled_);
  }
}

void CoreImp::SetBgColorQ(std::optional<Color> const& colorQ) {
  std::optional<Color> const oldQ = GetBgColorQ();
  StoreBgColorQ(colorQ);
  Appearance const appearance = GetCurrentAppearance();
  Animator::Instance& animator = Animator::GetProcessInstance();
  if (HasRgbaNow(oldQ, appearance) && HasRgbaNow(colorQ, appearance)) {
    if (bgColorValue_ == nullptr) {
      ResetBgColorValue(oldQ);
    }
    // Animated inside an animation block, set at once outside one.
    animator.SetValue(GetAnimatorObject(), BgColorProperty(),
                      Animator::MakeRgbaColorValue(colorQ->GetRgbaComponents(appearance)));
    return;
  }
  animator.StopValueAnimation(GetAnimatorObject(), BgColorProperty());
  ApplyBgColor();
  if (bgColorValue_ != nullptr) {
    ResetBgColorValue(colorQ);
  }
}

void CoreImp::ResetBgColorValue(std::optional<Color> const& colorQ) {
  Appearance const appearance = GetCurrentAppearance();
  RgbaColor const rgba = HasRgbaNow(colorQ, appearance) ? colorQ->GetRgbaComponents(appearance) : RgbaColor{0, 0, 0, 1};
  if (bgColorValue_ != nullptr) {
    bgColorValue_->SetRgbaColor(rgba);
  } else {
    bgColorValue_ = Animator::MakeRgbaColorMutableValue(rgba);
  }
}

bool CoreImp::IsBgColorAnimating() {
  return Animator::GetProcessInstance().IsAnimating(GetAnimatorObject(), BgColorProperty());
}

void CoreImp::HandleBgColorAppearanceChange() {
  ApplyBgColor();
  if (bgColorValue_ != nullptr) {
    ResetBgColorValue(GetBgColorQ());
  }
}

std::shared_ptr<Animator::Layer> CoreImp::GetNativeLayer(String const& property) {
  if (property == BgColorProperty()) {
    NativeBoxView* const native = NativeQ();
    CHECK(native != nullptr);
    return native->GetBgColorLayer();
  }
  return ViewCoreImp::GetNativeLayer(property);
}

String CoreImp::GetCoreAnimationKeyPath(String const& property) {
  if (property == BgColorProperty()) {
    return NativeBoxView::BgColorKeyPath();
  }
  return ViewCoreImp::GetCoreAnimationKeyPath(property);
}

Animator::Value* CoreImp::GetModelValue(String const& property) {
  if (property == BgColorProperty()) {
    if (bgColorValue_ == nullptr) {
      ResetBgColorValue(GetBgColorQ());
    }
    return bgColorValue_.get();
  }
  return ViewCoreImp::GetModelValue(property);
}

void CoreImp::SetModelValue(String const& property, Animator::Value const& value) {
  if (property == BgColorProperty()) {
    RgbaColor const rgba = Animator::RgbaColorFromValue(&value);
    if (bgColorValue_ != nullptr) {
      bgColorValue_->SetRgbaColor(rgba);
    } else {
      bgColorValue_ = Animator::MakeRgbaColorMutableValue(rgba);
    }
    ApplyNativeValue(property, *bgColorValue_);
    return;
  }
  ViewCoreImp::SetModelValue(property, value);
}

void CoreImp::ApplyNativeValue(String const& property, Animator::Value const& value) {
  if (property == BgColorProperty()) {
    auto const* const rgbaValue = dynamic_cast<Animator::RgbaColorValue const*>(&value);
    CHECK(rgbaValue != nullptr);
    RgbaColor const rgba = rgbaValue->GetRgbaColor();
    NativeBoxView* const native = NativeQ();
    if (native == nullptr) {
      return;
    }
    // The value that ends an animation is the stored colour's, as the
    // appearance was when the change began: the native view gets the colour
    // itself, so that a colour of each appearance is right at the end even
    // when the appearance changed while it was animated.
    std::optional<Color> const& storedQ = GetBgColorQ();
    if (!IsBgColorAnimating() && IsOneOfTheColorsComponents(storedQ, rgba)) {
      native->SetBgColorQ(storedQ);
      ResetBgColorValue(storedQ);
      return;
    }
    native->SetBgColorQ(Color::MakeRgbaCached(rgba.red, rgba.green, rgba.blue, rgba.alpha));
    return;
  }
  ViewCoreImp::ApplyNativeValue(property, value);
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

bool InstanceImp::GetWindowMovingEnabled() { return CoreAs<Core>()->IsWindowMovingEnabled(); }
void InstanceImp::SetWindowMovingEnabled(bool enabled) { CoreAs<Core>()->SetWindowMovingEnabled(enabled); }

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return BoxView::MakeCore(coreDelegate);
}

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::BoxView
