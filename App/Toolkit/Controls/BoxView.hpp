// Main::Ui::BoxView: the plain container view. It holds subviews, can show a
// background colour and can move its window when the user drags it. Its
// facade is also the base of every composite view built from other views
// (list rows, toolbars, the layout placeholder...). The core keeps the
// window-moving flag and pushes it into the native box (NativeBoxView). A
// change of the background colour from one colour to another is animated
// inside an animation block (the property "BgColor"), as long as both have
// components in the appearance in force; any other change is applied at once
// and ends a running animation of it. Main thread only.
#pragma once

#include <memory>
#include <unordered_map>

#include "Toolkit/Controls/NativeBoxView.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::BoxView {

class Instance : public virtual View {
 public:
  virtual bool GetWindowMovingEnabled() = 0;
  virtual void SetWindowMovingEnabled(bool enabled) = 0;
};

class Core : public virtual ViewCore {
 public:
  virtual bool IsWindowMovingEnabled() = 0;
  virtual void SetWindowMovingEnabled(bool enabled) = 0;
};

// The animatable property of the background colour.
String const& BgColorProperty();  // "BgColor"

class CoreImp : public ViewCoreImp, public virtual Core, public NativeBoxViewDelegate {
 public:
  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  NativeViewProtocol* MakeNativeView() override;
  void ApplyNativeViewState() override;
  void SetBgColorQ(std::optional<Color> const& colorQ) override;

  // "BgColor" goes to the native box's background layer; other properties
  // are the view core's. Applying a value that is not an RGBA colour stops
  // the program.
  std::shared_ptr<Animator::Layer> GetNativeLayer(String const& property) override;
  String GetCoreAnimationKeyPath(String const& property) override;
  Animator::Value* GetModelValue(String const& property) override;
  void SetModelValue(String const& property, Animator::Value const& value) override;
  void ApplyNativeValue(String const& property, Animator::Value const& value) override;

  bool IsWindowMovingEnabled() override;
  // Pushed only when it changes.
  void SetWindowMovingEnabled(bool enabled) override;

  // NativeBoxViewDelegate
  bool IsBgColorAnimating() override;
  void HandleBgColorAppearanceChange() override;

 private:

  NativeBoxView* NativeQ() const;
  // Gives the animated value the colour's components in the appearance in
  // force (opaque black without), making it first when there is none.
  void ResetBgColorValue(std::optional<Color> const& colorQ);

  bool windowMovingEnabled_ = false;
  // Made by the first animated change or the animator's first read.
  std::shared_ptr<Animator::RgbaColorMutableValue> bgColorValue_;
};

class InstanceImp : public ViewImp, public virtual Instance {
 public:
  // One set for every plain box, with no attribute of its own.
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  // A plain box computes no attribute: asking stops the program.
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  bool GetWindowMovingEnabled() override;
  void SetWindowMovingEnabled(bool enabled) override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;
};

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate);
std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::BoxView
