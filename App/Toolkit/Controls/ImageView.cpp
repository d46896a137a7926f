#include "Toolkit/Controls/ImageView.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Appearance.hpp"

namespace Main::Ui::ImageView {

namespace {

using Name = StandardLayoutAttributeName;

// The template colour as the animator holds it: its components in the
// appearance in force, opaque black when there are none.
RgbaColor RgbaOfColorQ(std::optional<Color> const& colorQ) {
  Appearance const appearance = GetCurrentAppearance();
  if (colorQ && colorQ->HasRgbaComponents(appearance)) {
    return colorQ->GetRgbaComponents(appearance);
  }
  return RgbaColor{0, 0, 0, 1};
}

bool HasRgbaNow(std::optional<Color> const& colorQ) {
  return colorQ && colorQ->HasRgbaComponents(GetCurrentAppearance());
}

}  // namespace

String const& TemplateColorProperty() {
  static String const property = MakeStringFromLiteral("TemplateColor");
  return property;
}

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate) {}

void CoreImp::PostInit() {
  ViewCoreImp::PostInit();
  SetHitTestingMode(1);
}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeImageView(); }

NativeImageView* CoreImp::NativeQ() const { return dynamic_cast<NativeImageView*>(GetNativeViewProtocol()); }

void CoreImp::ApplyNativeBgColor(std::optional<Color> const& colorQ) {
  if (NativeImageView* const native = NativeQ()) {
    native->SetBgNativeColorQ(colorQ);
  }
}

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  NativeImageView* const native = NativeQ();
  CHECK(native != nullptr);
  native->SetImageQ(imageQ_);
  native->SetImageRenderingMode(renderingMode_);
  native->SetTemplateNativeColorQ(templateColorQ_);
  PushToolTip();
  native->SetWindowMovingEnabled(windowMovingEnabled_);
}

void CoreImp::PushToolTip() {
  if (NativeImageView* const native = NativeQ()) {
    native->setToolTip(toolTipQ_ ? MakeQString(*toolTipQ_) : QString());
  }
}

std::shared_ptr<Animator::Layer> CoreImp::GetNativeLayer(String const& property) {
  if (property == TemplateColorProperty()) {
    NativeImageView* const native = NativeQ();
    CHECK(native != nullptr);
    // The template layer exists only while a template shows. An animation
    // started then may be stopped after the image or mode changed: it is
    // looked for on the view's own layer, where there is none to stop, and
    // its last frames are not painted under rendering 0.
    if (native->ComputeEffectiveRenderingMode(GetCurrentAppearance()) == NativeImageView::kRenderingTemplate) {
      return native->GetTemplateColorQLayer();
    }
  }
  return ViewCoreImp::GetNativeLayer(property);
}

String CoreImp::GetCoreAnimationKeyPath(String const& property) {
  if (property == TemplateColorProperty()) {
    return NativeImageView::TemplateColorKeyPath();
  }
  return ViewCoreImp::GetCoreAnimationKeyPath(property);
}

void CoreImp::EnsureTemplateColorValue(std::optional<Color> const& fromQ) {
  if (templateColorValue_ == nullptr) {
    templateColorValue_ = Animator::MakeRgbaColorValue(RgbaOfColorQ(fromQ));
  }
}

Animator::Value* CoreImp::GetModelValue(String const& property) {
  if (property == TemplateColorProperty()) {
    EnsureTemplateColorValue(templateColorQ_);
    return templateColorValue_.get();
  }
  return ViewCoreImp::GetModelValue(property);
}

void CoreImp::SetModelValue(String const& property, Animator::Value const& value) {
  if (property == TemplateColorProperty()) {
    templateColorValue_ = Animator::MakeImmutableRgbaColorValue(&value);
    ApplyNativeValue(property, *templateColorValue_);
    return;
  }
  ViewCoreImp::SetModelValue(property, value);
}

void CoreImp::ApplyNativeValue(String const& property, Animator::Value const& value) {
  if (property == TemplateColorProperty()) {
    auto const* const rgbaValue = dynamic_cast<Animator::RgbaColorValue const*>(&value);
    CHECK(rgbaValue != nullptr);
    RgbaColor const rgba = rgbaValue->GetRgbaColor();
    if (NativeImageView* const native = NativeQ()) {
      // The value that ends an animation is the stored colour's: the native
      // view gets the colour itself, so that an appearance-dependent colour
      // still follows the appearance afterwards.
      if (HasRgbaNow(templateColorQ_) &&
          RgbaColorsNearlyEqual(templateColorQ_->GetRgbaComponents(GetCurrentAppearance()), rgba)) {
        native->SetTemplateNativeColorQ(templateColorQ_);
      } else {
        native->SetTemplateNativeColorQ(Color::MakeRgbaCached(rgba.red, rgba.green, rgba.blue, rgba.alpha));
      }
    }
    return;
  }
  ViewCoreImp::ApplyNativeValue(property, value);
}

std::optional<Image> CoreImp::GetImageQ() { return imageQ_; }

void CoreImp::SetImageQ(std::optional<Image> const& imageQ) {
  imageQ_ = imageQ;
  if (NativeImageView* const native = NativeQ()) {
    native->SetImageQ(imageQ_);
  }
}

ImageRenderingMode CoreImp::GetImageRenderingMode() { return renderingMode_; }

void CoreImp::SetImageRenderingMode(ImageRenderingMode mode) {
  if (mode == renderingMode_) {
    return;
  }
  renderingMode_ = mode;
  if (NativeImageView* const native = NativeQ()) {
    native->SetImageRenderingMode(renderingMode_);
  }
}

std::optional<Color> CoreImp::GetTemplateColorQ() { return templateColorQ_; }

void CoreImp::SetTemplateColorQ(std::optional<Color> const& colorQ) {
  std::optional<Color> const oldQ = std::move(templateColorQ_);
  templateColorQ_ = colorQ;
  Animator::Instance& animator = Animator::GetProcessInstance();
  Animator::Object* const object = GetAnimatorObject();
  bool const animatable = HasRgbaNow(oldQ) && HasRgbaNow(colorQ) && imageQ_.has_value() &&
                          renderingMode_ != NativeImageView::kRenderingAsDrawn;
  if (animatable) {
    EnsureTemplateColorValue(oldQ);
    animator.SetValue(object, TemplateColorProperty(), Animator::MakeRgbaColorValue(RgbaOfColorQ(colorQ)));
    return;
  }
  if (animator.IsAnimating(object, TemplateColorProperty())) {
    animator.StopValueAnimation(object, TemplateColorProperty());
  }
  if (NativeImageView* const native = NativeQ()) {
    native->SetTemplateNativeColorQ(templateColorQ_);
  }
  if (templateColorValue_ != nullptr) {
    templateColorValue_ = Animator::MakeRgbaColorValue(RgbaOfColorQ(templateColorQ_));
  }
}

std::optional<String> CoreImp::GetToolTipQ() { return toolTipQ_; }

void CoreImp::SetToolTipQ(std::optional<String> const& toolTipQ) {
  if (OptionalStringEquals(toolTipQ, toolTipQ_)) {
    return;
  }
  toolTipQ_ = toolTipQ;
  PushToolTip();
}

bool CoreImp::IsWindowMovingEnabled() { return windowMovingEnabled_; }

void CoreImp::SetWindowMovingEnabled(bool enabled) {
  if (enabled == windowMovingEnabled_) {
    return;
  }
  windowMovingEnabled_ = enabled;
  if (NativeImageView* const native = NativeQ()) {
    native->SetWindowMovingEnabled(enabled);
  }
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
                                            std::unordered_map<LayoutAttributeName, double> const&,
                                            double pixelsPerPoint) {
  Name const standard = name.GetStandardOrDie();
  CHECK(standard == Name::ActualNw || standard == Name::ActualNh);
  std::optional<Image> const imageQ = CoreAs<Core>()->GetImageQ();
  if (!imageQ) {
    return 0;
  }
  Size const size = ImageNs::SizePtForPixelsPerPoint(*imageQ, GetCurrentAppearance(), pixelsPerPoint);
  return standard == Name::ActualNw ? size.width : size.height;
}

std::optional<Image> InstanceImp::GetImageQ() { return CoreAs<Core>()->GetImageQ(); }
void InstanceImp::SetImageQ(std::optional<Image> const& imageQ) { CoreAs<Core>()->SetImageQ(imageQ); }
ImageRenderingMode InstanceImp::GetImageRenderingMode() { return CoreAs<Core>()->GetImageRenderingMode(); }
void InstanceImp::SetImageRenderingMode(ImageRenderingMode mode) { CoreAs<Core>()->SetImageRenderingMode(mode); }
std::optional<Color> InstanceImp::GetTemplateColorQ() { return CoreAs<Core>()->GetTemplateColorQ(); }
void InstanceImp::SetTemplateColorQ(std::optional<Color> const& colorQ) { CoreAs<Core>()->SetTemplateColorQ(colorQ); }
std::optional<String> InstanceImp::GetToolTipQ() { return CoreAs<Core>()->GetToolTipQ(); }
void InstanceImp::SetToolTipQ(std::optional<String> const& toolTipQ) { CoreAs<Core>()->SetToolTipQ(toolTipQ); }
bool InstanceImp::IsWindowMovingEnabled() { return CoreAs<Core>()->IsWindowMovingEnabled(); }
void InstanceImp::SetWindowMovingEnabled(bool enabled) { CoreAs<Core>()->SetWindowMovingEnabled(enabled); }

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return ImageView::MakeCore(coreDelegate);
}

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::ImageView
