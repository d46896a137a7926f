// Main::Ui::ImageView: shows one optional Image, as drawn or as a template
// (the image's shape filled with one colour), with an optional tooltip. It
// lets clicks fall through to the views behind it, may offer itself as a
// place from which the window can be dragged, and animates changes of its
// template colour (the animatable property "TemplateColor").
//
// The facade forwards every operation to the core; the core keeps the values
// and drives a NativeImageView, which resolves the image and colours for the
// appearance at each paint. The layout engine gets the image's natural size.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/NativeImageView.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui {

// 0 as drawn (a tinted image still shows as a template), 1 template.
using ImageRenderingMode = int32_t;

namespace ImageView {

// The animatable property of the template colour.
String const& TemplateColorProperty();  // "TemplateColor"

class Instance : public virtual View {
 public:
  virtual std::optional<Image> GetImageQ() = 0;
  virtual void SetImageQ(std::optional<Image> const& imageQ) = 0;
  virtual ImageRenderingMode GetImageRenderingMode() = 0;
  virtual void SetImageRenderingMode(ImageRenderingMode mode) = 0;
  virtual std::optional<Color> GetTemplateColorQ() = 0;
  virtual void SetTemplateColorQ(std::optional<Color> const& colorQ) = 0;
  virtual std::optional<String> GetToolTipQ() = 0;
  virtual void SetToolTipQ(std::optional<String> const& toolTipQ) = 0;
  virtual bool IsWindowMovingEnabled() = 0;
  virtual void SetWindowMovingEnabled(bool enabled) = 0;
};

class Core : public virtual ViewCore {
 public:
  virtual std::optional<Image> GetImageQ() = 0;
  // Pushed every time (the image's contents may have changed).
  virtual void SetImageQ(std::optional<Image> const& imageQ) = 0;
  virtual ImageRenderingMode GetImageRenderingMode() = 0;
  virtual void SetImageRenderingMode(ImageRenderingMode mode) = 0;
  virtual std::optional<Color> GetTemplateColorQ() = 0;
  // Animated (inside an animation block) from one colour with components to
  // another while a template image shows; applied at once otherwise.
  virtual void SetTemplateColorQ(std::optional<Color> const& colorQ) = 0;
  virtual std::optional<String> GetToolTipQ() = 0;
  virtual void SetToolTipQ(std::optional<String> const& toolTipQ) = 0;
  virtual bool IsWindowMovingEnabled() = 0;
  virtual void SetWindowMovingEnabled(bool enabled) = 0;
};

class CoreImp : public ViewCoreImp, public virtual Core {
 public:
  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  // The view core's, then hit-testing mode 1: an image never takes clicks.
  void PostInit() override;
  NativeViewProtocol* MakeNativeView() override;
  void ApplyNativeBgColor(std::optional<Color> const& colorQ) override;
  void ApplyNativeViewState() override;

  // "TemplateColor": the native view's template colour layer and key path,
  // the RGBA value; any other property goes to the view core.
  std::shared_ptr<Animator::Layer> GetNativeLayer(String const& property) override;
  String GetCoreAnimationKeyPath(String const& property) override;
  Animator::Value* GetModelValue(String const& property) override;
  void SetModelValue(String const& property, Animator::Value const& value) override;
  // A "TemplateColor" value that is not an RGBA colour stops the program.
  void ApplyNativeValue(String const& property, Animator::Value const& value) override;

  // Core
  std::optional<Image> GetImageQ() override;
  void SetImageQ(std::optional<Image> const& imageQ) override;
  ImageRenderingMode GetImageRenderingMode() override;
  void SetImageRenderingMode(ImageRenderingMode mode) override;
  std::optional<Color> GetTemplateColorQ() override;
  void SetTemplateColorQ(std::optional<Color> const& colorQ) override;
  std::optional<String> GetToolTipQ() override;
  void SetToolTipQ(std::optional<String> const& toolTipQ) override;
  bool IsWindowMovingEnabled() override;
  void SetWindowMovingEnabled(bool enabled) override;

 protected:
  NativeImageView* NativeQ() const;

 private:
  void PushToolTip();
  void EnsureTemplateColorValue(std::optional<Color> const& fromQ);

  std::optional<Image> imageQ_;
  ImageRenderingMode renderingMode_ = NativeImageView::kRenderingAsDrawn;
  std::optional<Color> templateColorQ_;
  std::shared_ptr<Animator::RgbaColorValue> templateColorValue_;
  std::optional<String> toolTipQ_;
  bool windowMovingEnabled_ = false;
};

class InstanceImp : public ViewImp, public virtual Instance {
 public:
  // Declares the natural width and height (actualNw, actualNh).
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  // The image's size in points at the scale in the appearance in force, 0 for
  // no image; any other name stops the program.
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  std::optional<Image> GetImageQ() override;
  void SetImageQ(std::optional<Image> const& imageQ) override;
  ImageRenderingMode GetImageRenderingMode() override;
  void SetImageRenderingMode(ImageRenderingMode mode) override;
  std::optional<Color> GetTemplateColorQ() override;
  void SetTemplateColorQ(std::optional<Color> const& colorQ) override;
  std::optional<String> GetToolTipQ() override;
  void SetToolTipQ(std::optional<String> const& toolTipQ) override;
  bool IsWindowMovingEnabled() override;
  void SetWindowMovingEnabled(bool enabled) override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;
};

// Makes the core for a facade (its core delegate), with PostInit run.
UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate);
std::shared_ptr<Instance> Make();

}  // namespace ImageView
}  // namespace Main::Ui
