// Main::Ui::CustomButtonView: the program's own image-and-title button as
// screens hold it (Instance, made by Make), its client delegate, and its two
// halves: the facade (InstanceImp, which measures the button for the layout
// engine) and the core (CoreImp, which keeps every property and drives the
// native button, Toolkit/Controls/NativeCustomButtonView.hpp). The pure state
// choice and content layout are in Toolkit/CustomButtonLayout.hpp.
//
// Properties: a background image, an image and a title colour, each with
// pressed, hovering and disabled variants; a font and an optional title; a
// keyboard shortcut; a tool tip; link-like (underlined title, pointing hand);
// whether the press is reported on mouse down; whether the press opens a menu
// (assistive technology hears of a menu button); the layout kind (0: image and
// title centred as one group; any other: the background image only), the
// image-to-title space, the content's horizontal margin and the padding.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/NativeCustomButtonView.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::CustomButtonView {

class Instance;

// Hears the user's presses only, never the program's own changes.
class Delegate : public virtual Interface {
 public:
  virtual void HandleCustomButtonViewPress(Instance* button) = 0;
};

class Instance : public virtual View {
 public:
  using View::SetDelegate;

  virtual std::optional<Image> GetBgImageQ() = 0;
  virtual void SetBgImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetPressedBgImageQ() = 0;
  virtual void SetPressedBgImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetHoveringBgImageQ() = 0;
  virtual void SetHoveringBgImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetDisabledBgImageQ() = 0;
  virtual void SetDisabledBgImageQ(std::optional<Image> const& imageQ) = 0;
  // Empty when none was given; a given delegate that has gone stops the program.
  virtual std::shared_ptr<Delegate> GetDelegate() = 0;
  // Held weakly; null clears it.
  virtual void SetDelegate(std::shared_ptr<Delegate> const& delegate) = 0;
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual Font GetFont() = 0;
  virtual void SetFont(Font const& font) = 0;
  virtual std::optional<Image> GetImageQ() = 0;
  virtual void SetImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetPressedImageQ() = 0;
  virtual void SetPressedImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetHoveringImageQ() = 0;
  virtual void SetHoveringImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetDisabledImageQ() = 0;
  virtual void SetDisabledImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<KeyboardInput> GetKeyboardInputQ() = 0;
  virtual void SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) = 0;
  virtual bool GetLinkLike() = 0;
  virtual void SetLinkLike(bool linkLike) = 0;
  virtual bool GetPressReportedOnStart() = 0;
  virtual void SetPressReportedOnStart(bool reportedOnStart) = 0;
  virtual bool GetOpensMenu() = 0;
  virtual void SetOpensMenu(bool opensMenu) = 0;
  virtual std::optional<String> GetTextQ() = 0;
  virtual void SetTextQ(std::optional<String> const& textQ) = 0;
  virtual Color GetTextColor() = 0;
  virtual void SetTextColor(Color const& color) = 0;
  virtual std::optional<Color> GetPressedTextColorQ() = 0;
  virtual void SetPressedTextColorQ(std::optional<Color> const& colorQ) = 0;
  virtual std::optional<Color> GetHoveringTextColorQ() = 0;
  virtual void SetHoveringTextColorQ(std::optional<Color> const& colorQ) = 0;
  virtual std::optional<Color> GetDisabledTextColorQ() = 0;
  virtual void SetDisabledTextColorQ(std::optional<Color> const& colorQ) = 0;
  virtual std::optional<String> GetToolTipQ() = 0;
  virtual void SetToolTipQ(std::optional<String> const& toolTipQ) = 0;
  virtual int32_t GetLayoutKind() = 0;
  virtual void SetLayoutKind(int32_t layoutKind) = 0;
  virtual double GetImageTextSpaceRoughPt() = 0;
  virtual void SetImageTextSpaceRoughPt(double space) = 0;
  virtual double GetContentHmarginRoughPt() = 0;
  virtual void SetContentHmarginRoughPt(double margin) = 0;
  virtual Inset GetPaddingRoughPt() = 0;
  virtual void SetPaddingRoughPt(Inset padding) = 0;
};

// The core's operations, in the facade's order (the boolean getters are named
// Is...), then the title's measurement.
class Core : public virtual ViewCore {
 public:
  using ViewCore::SetDelegate;

  virtual std::optional<Image> GetBgImageQ() = 0;
  virtual void SetBgImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetPressedBgImageQ() = 0;
  virtual void SetPressedBgImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetHoveringBgImageQ() = 0;
  virtual void SetHoveringBgImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetDisabledBgImageQ() = 0;
  virtual void SetDisabledBgImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::shared_ptr<Delegate> GetDelegate() = 0;
  virtual void SetDelegate(std::shared_ptr<Delegate> const& delegate) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual Font GetFont() = 0;
  virtual void SetFont(Font const& font) = 0;
  virtual std::optional<Image> GetImageQ() = 0;
  virtual void SetImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetPressedImageQ() = 0;
  virtual void SetPressedImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetHoveringImageQ() = 0;
  virtual void SetHoveringImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<Image> GetDisabledImageQ() = 0;
  virtual void SetDisabledImageQ(std::optional<Image> const& imageQ) = 0;
  virtual std::optional<KeyboardInput> GetKeyboardInputQ() = 0;
  virtual void SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) = 0;
  virtual bool IsLinkLike() = 0;
  virtual void SetLinkLike(bool linkLike) = 0;
  virtual bool IsPressReportedOnStart() = 0;
  virtual void SetPressReportedOnStart(bool reportedOnStart) = 0;
  virtual bool IsOpeningMenu() = 0;
  virtual void SetOpensMenu(bool opensMenu) = 0;
  virtual std::optional<String> GetTextQ() = 0;
  virtual void SetTextQ(std::optional<String> const& textQ) = 0;
  virtual Color GetTextColor() = 0;
  virtual void SetTextColor(Color const& color) = 0;
  virtual std::optional<Color> GetPressedTextColorQ() = 0;
  virtual void SetPressedTextColorQ(std::optional<Color> const& colorQ) = 0;
  virtual std::optional<Color> GetHoveringTextColorQ() = 0;
  virtual void SetHoveringTextColorQ(std::optional<Color> const& colorQ) = 0;
  virtual std::optional<Color> GetDisabledTextColorQ() = 0;
  virtual void SetDisabledTextColorQ(std::optional<Color> const& colorQ) = 0;
  virtual std::optional<String> GetToolTipQ() = 0;
  virtual void SetToolTipQ(std::optional<String> const& toolTipQ) = 0;
  virtual int32_t GetLayoutKind() = 0;
  virtual void SetLayoutKind(int32_t layoutKind) = 0;
  virtual double GetImageTextSpaceRoughPt() = 0;
  virtual void SetImageTextSpaceRoughPt(double space) = 0;
  virtual double GetContentHmarginRoughPt() = 0;
  virtual void SetContentHmarginRoughPt(double margin) = 0;
  virtual Inset GetPaddingRoughPt() = 0;
  virtual void SetPaddingRoughPt(Inset padding) = 0;
  // The title's one-line size at that scale; no title stops the program.
  virtual Size ComputeTextSizePt(double pixelsPerPoint) = 0;
};

class CoreImp : public ViewCoreImp, public virtual Core, public virtual NativeCustomButtonViewDelegate {
 public:
  using Core::SetDelegate;

  // The core of a new facade, initialised (its native button made and given
  // every value).
  static UniquePtr<ViewCoreImp> Make(ViewCoreDelegate* coreDelegate);

  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  // ViewCoreImp
  NativeViewProtocol* MakeNativeView() override;
  void ApplyNativeBgColor(std::optional<Color> const& colorQ) override;
  void ApplyNativeViewState() override;
  void HandleWindowChanged(Window* newWindowOrNull) override;
  void HandleFrontnessChanged(WindowFrontness frontness) override;

  // Core: setters of images, font and colours push every value; the others
  // push only a change (numbers: by 0.001 or more).
  std::optional<Image> GetBgImageQ() override;
  void SetBgImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetPressedBgImageQ() override;
  void SetPressedBgImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetHoveringBgImageQ() override;
  void SetHoveringBgImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetDisabledBgImageQ() override;
  void SetDisabledBgImageQ(std::optional<Image> const& imageQ) override;
  std::shared_ptr<Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<Delegate> const& delegate) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  Font GetFont() override;
  void SetFont(Font const& font) override;
  std::optional<Image> GetImageQ() override;
  void SetImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetPressedImageQ() override;
  void SetPressedImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetHoveringImageQ() override;
  void SetHoveringImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetDisabledImageQ() override;
  void SetDisabledImageQ(std::optional<Image> const& imageQ) override;
  std::optional<KeyboardInput> GetKeyboardInputQ() override;
  void SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) override;
  bool IsLinkLike() override;
  void SetLinkLike(bool linkLike) override;
  bool IsPressReportedOnStart() override;
  void SetPressReportedOnStart(bool reportedOnStart) override;
  bool IsOpeningMenu() override;
  void SetOpensMenu(bool opensMenu) override;
  std::optional<String> GetTextQ() override;
  void SetTextQ(std::optional<String> const& textQ) override;
  Color GetTextColor() override;
  void SetTextColor(Color const& color) override;
  std::optional<Color> GetPressedTextColorQ() override;
  void SetPressedTextColorQ(std::optional<Color> const& colorQ) override;
  std::optional<Color> GetHoveringTextColorQ() override;
  void SetHoveringTextColorQ(std::optional<Color> const& colorQ) override;
  std::optional<Color> GetDisabledTextColorQ() override;
  void SetDisabledTextColorQ(std::optional<Color> const& colorQ) override;
  std::optional<String> GetToolTipQ() override;
  void SetToolTipQ(std::optional<String> const& toolTipQ) override;
  int32_t GetLayoutKind() override;
  void SetLayoutKind(int32_t layoutKind) override;
  double GetImageTextSpaceRoughPt() override;
  void SetImageTextSpaceRoughPt(double space) override;
  double GetContentHmarginRoughPt() override;
  void SetContentHmarginRoughPt(double margin) override;
  Inset GetPaddingRoughPt() override;
  void SetPaddingRoughPt(Inset padding) override;
  Size ComputeTextSizePt(double pixelsPerPoint) override;

  // NativeCustomButtonViewDelegate
  Window* GetWindowQ() override;
  void HandlePress() override;
  void HandleHandlesHoveringFlagChanged(bool handlesHovering) override;

  // The native button (null before PostInit and after Deinit).
  NativeCustomButtonView* GetNativeButtonQ() const;

 private:
  std::optional<Image> bgImageQ_;
  std::optional<Image> pressedBgImageQ_;
  std::optional<Image> hoveringBgImageQ_;
  std::optional<Image> disabledBgImageQ_;
  OptionalWeakDelegate<Delegate> delegate_;
  bool enabled_ = true;
  Font font_;
  std::optional<Image> imageQ_;
  std::optional<Image> pressedImageQ_;
  std::optional<Image> hoveringImageQ_;
  std::optional<Image> disabledImageQ_;
  std::optional<KeyboardInput> keyboardInputQ_;
  bool linkLike_ = false;
  bool pressReportedOnStart_ = false;
  bool opensMenu_ = false;
  std::optional<String> textQ_;
  Color textColor_;
  std::optional<Color> pressedTextColorQ_;
  std::optional<Color> hoveringTextColorQ_;
  std::optional<Color> disabledTextColorQ_;
  std::optional<String> toolTipQ_;
  int32_t layoutKind_ = 0;
  double imageTextSpaceRoughPt_ = 0;
  double contentHmarginRoughPt_ = 0;
  Inset paddingRoughPt_;
  bool observingWindowFrontness_ = false;
};

// The facade: forwards every operation to the core, and measures the button
// for the layout engine (natural width and height with and without padding,
// the four paddings), caching the measurement per pixels per point.
class InstanceImp : public ViewImp, public virtual Instance {
 public:
  using ViewImp::SetDelegate;

  InstanceImp() = default;

  // Both axes, whatever the layout kind.
  static AxisMask GetLayoutAxisMask();
  static std::shared_ptr<LayoutAttributes> MakeLayoutAttributes(AxisMask mask);

  // View
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  // "actualNw", "actualNh", the four paddings, "nw", "nh"; any other name,
  // and a natural extent that nothing fixes, stop the program.
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  // Instance
  std::optional<Image> GetBgImageQ() override;
  void SetBgImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetPressedBgImageQ() override;
  void SetPressedBgImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetHoveringBgImageQ() override;
  void SetHoveringBgImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetDisabledBgImageQ() override;
  void SetDisabledBgImageQ(std::optional<Image> const& imageQ) override;
  std::shared_ptr<Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<Delegate> const& delegate) override;
  bool GetEnabled() override;
  void SetEnabled(bool enabled) override;
  Font GetFont() override;
  void SetFont(Font const& font) override;
  std::optional<Image> GetImageQ() override;
  void SetImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetPressedImageQ() override;
  void SetPressedImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetHoveringImageQ() override;
  void SetHoveringImageQ(std::optional<Image> const& imageQ) override;
  std::optional<Image> GetDisabledImageQ() override;
  void SetDisabledImageQ(std::optional<Image> const& imageQ) override;
  std::optional<KeyboardInput> GetKeyboardInputQ() override;
  void SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) override;
  bool GetLinkLike() override;
  void SetLinkLike(bool linkLike) override;
  bool GetPressReportedOnStart() override;
  void SetPressReportedOnStart(bool reportedOnStart) override;
  bool GetOpensMenu() override;
  void SetOpensMenu(bool opensMenu) override;
  std::optional<String> GetTextQ() override;
  void SetTextQ(std::optional<String> const& textQ) override;
  Color GetTextColor() override;
  void SetTextColor(Color const& color) override;
  std::optional<Color> GetPressedTextColorQ() override;
  void SetPressedTextColorQ(std::optional<Color> const& colorQ) override;
  std::optional<Color> GetHoveringTextColorQ() override;
  void SetHoveringTextColorQ(std::optional<Color> const& colorQ) override;
  std::optional<Color> GetDisabledTextColorQ() override;
  void SetDisabledTextColorQ(std::optional<Color> const& colorQ) override;
  std::optional<String> GetToolTipQ() override;
  void SetToolTipQ(std::optional<String> const& toolTipQ) override;
  int32_t GetLayoutKind() override;
  void SetLayoutKind(int32_t layoutKind) override;
  double GetImageTextSpaceRoughPt() override;
  void SetImageTextSpaceRoughPt(double space) override;
  double GetContentHmarginRoughPt() override;
  void SetContentHmarginRoughPt(double margin) override;
  Inset GetPaddingRoughPt() override;
  void SetPaddingRoughPt(Inset padding) override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;

  struct Measurement {
    double pixelsPerPoint = 0;
    std::optional<double> naturalWidthQ;   // content width without padding
    std::optional<double> naturalHeightQ;  // content height without padding
  };
  // Measures for the scale unless a measurement within 0.001 of it is kept.
  Measurement const& EnsureMeasurement(double pixelsPerPoint);
  void InvalidateMeasurement() { measurementQ_.reset(); }

 private:
  std::optional<Measurement> measurementQ_;
};

// A new, initialised custom button.
std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::CustomButtonView
