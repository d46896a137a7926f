// Main::Ui::CheckboxView: a tri-state check box (off, on, mixed) with an
// optional caption to its right, as in the rows of the items list and the
// toolbar's select-all box. The facade forwards every operation to the core,
// which keeps the values, drives the native container (NativeCheckboxView.hpp),
// caches the measured sizes per scale and tells the client's delegate when the
// user changed the state (never when the program did).
//
// Layout attributes: with at most one caption line, actualNw/actualNh are the
// whole area (outsets included) and nw/nh the visible content; with more
// lines only the height, for the width. The internal paddings are the
// clickable outset on the pixel grid plus the indicator's own padding on the
// left (and on every side without a caption): ChoiceLayout, shared with the
// radio button (ChoiceCaption.hpp). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ChoiceCaption.hpp"
#include "Toolkit/Controls/NativeCheckboxView.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::CheckboxView {

// 32-bit; other values are kept but never shown.
enum class State : int32_t {
  Off = 0,
  On = 1,
  Mixed = 2,
};

class Instance;

// Hears the user's state changes (never the program's own).
class Delegate : public virtual Interface {
 public:
  virtual void HandleCheckboxViewStateChange(Instance* sender) = 0;
};

// The checkbox operations, shared by the facade and the core in this order.
class Operations {
 public:
  virtual ~Operations() = default;

  // A change within the tolerance on every side does nothing.
  virtual Inset GetClickableOutsetPt() = 0;
  virtual void SetClickableOutsetPt(Inset outset) = 0;
  // Null when none was given; a given delegate that has gone stops the program.
  virtual std::shared_ptr<Delegate> GetDelegate() = 0;
  // Held weakly; null clears it.
  virtual void SetDelegate(std::shared_ptr<Delegate> delegate) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual Font GetFont() = 0;
  virtual void SetFont(Font const& font) = 0;
  // Absent: no limit. A present value below 1 stops the program.
  virtual std::optional<int64_t> GetMaxLineCountQ() = 0;
  virtual void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) = 0;
  virtual State GetState() = 0;
  virtual void SetState(State state) = 0;
  // Stops the program while the state is mixed.
  virtual bool IsOn() = 0;
  virtual void SetOn(bool on) = 0;
  // Absent: no caption.
  virtual std::optional<String> GetTextQ() = 0;
  virtual void SetTextQ(std::optional<String> const& textQ) = 0;
  virtual Color GetTextColor() = 0;
  virtual void SetTextColor(Color const& color) = 0;
  // Cached per scale (and width) until a property that changes them is set.
  virtual Size ComputeNaturalSizePt(double pixelsPerPoint) = 0;
  virtual double ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) = 0;
};

class Instance : public virtual View, public virtual Operations {
 public:
  using View::SetDelegate;
  using Operations::SetDelegate;
};

class Core : public virtual ViewCore, public virtual Operations {
 public:
  using ViewCore::SetDelegate;
  using Operations::SetDelegate;

  // The check box's padding around its visible indicator (zero without one).
  virtual Inset GetImagePaddingPt() = 0;
  virtual bool IsTextSet() = 0;
};

class CoreImp : public ViewCoreImp, public virtual Core, public virtual NativeCheckboxViewDelegate {
 public:
  using Core::SetDelegate;

  // A null delegate stops the program.
  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  NativeViewProtocol* MakeNativeView() override;
  // The check box reports to this core too.
  NativeViewProtocol* GetAuxiliaryNativeViewQ() override;
  // The base's state, then clickable outset, enabled, state and caption.
  void ApplyNativeViewState() override;

  // The container, or null before PostInit and after Deinit.
  NativeCheckboxContainerView* GetNativeContainerQ() const;

  Inset GetClickableOutsetPt() override;
  void SetClickableOutsetPt(Inset outset) override;
  std::shared_ptr<Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<Delegate> delegate) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  Font GetFont() override;
  void SetFont(Font const& font) override;
  std::optional<int64_t> GetMaxLineCountQ() override;
  void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) override;
  State GetState() override;
  void SetState(State state) override;
  bool IsOn() override;
  void SetOn(bool on) override;
  std::optional<String> GetTextQ() override;
  void SetTextQ(std::optional<String> const& textQ) override;
  Color GetTextColor() override;
  void SetTextColor(Color const& color) override;
  Size ComputeNaturalSizePt(double pixelsPerPoint) override;
  double ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) override;
  Inset GetImagePaddingPt() override;
  bool IsTextSet() override;

  // NativeCheckboxViewDelegate
  void HandleStateChanged() override;

 private:
  NativeCheckboxContainerView* ContainerOrDie() const;
  void PushState();

  ChoiceCaption caption_;
  OptionalWeakDelegate<Delegate> delegate_;
  State state_ = State::Off;
};

class InstanceImp : public ViewImp, public virtual Instance {
 public:
  using Instance::SetDelegate;

  // Made once each, shared by every checkbox.
  static std::shared_ptr<LayoutAttributes> MakeUnilineLayoutAttributes();
  static std::shared_ptr<LayoutAttributes> MakeMultilineLayoutAttributes();

  // The uniline set when the maximum line count is present and 1, else the multiline set.
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  Inset GetClickableOutsetPt() override;
  void SetClickableOutsetPt(Inset outset) override;
  std::shared_ptr<Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<Delegate> delegate) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  Font GetFont() override;
  void SetFont(Font const& font) override;
  std::optional<int64_t> GetMaxLineCountQ() override;
  void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) override;
  State GetState() override;
  void SetState(State state) override;
  bool IsOn() override;
  void SetOn(bool on) override;
  std::optional<String> GetTextQ() override;
  void SetTextQ(std::optional<String> const& textQ) override;
  Color GetTextColor() override;
  void SetTextColor(Color const& color) override;
  Size ComputeNaturalSizePt(double pixelsPerPoint) override;
  double ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;
};

// Makes the core for a facade (its core delegate), with PostInit run.
UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate);
std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::CheckboxView
