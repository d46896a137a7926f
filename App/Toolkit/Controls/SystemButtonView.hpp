// Main::Ui::SystemButtonView: the desktop's standard push button with a
// title, an optional keyboard shortcut, an enabled state and a press report to
// a delegate. The facade (InstanceImp) holds nothing of its own and passes each
// operation to the core (CoreImp), which keeps the values, pushes them into the
// native button (NativeSystemButtonView) and measures it for the layout.
//
// Layout attributes: actualNw/actualNh are the whole button with its bevel;
// nw/nh are its content; the paddings between them place the content where
// the nominal frame is, and nbaselineInt is the title's baseline from the
// nominal top. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/NativeSystemButtonView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::SystemButtonView {

class Instance;

// Hears the user's presses (never the program's own changes).
class Delegate : public virtual Interface {
 public:
  virtual void SystemButtonView_HandlePressed(Instance* sender) = 0;
};

class Instance : public virtual View {
 public:
  using View::SetDelegate;

  // Null when none was set; a set delegate that has gone stops the program.
  virtual std::shared_ptr<Delegate> GetDelegate() = 0;
  // Held weakly; a null pointer clears it.
  virtual void SetDelegate(std::shared_ptr<Delegate> delegate) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual std::optional<KeyboardInput> GetKeyboardInputQ() = 0;
  virtual void SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) = 0;
  virtual bool SendsActionOnMouseDown() = 0;
  virtual void SetSendsActionOnMouseDown(bool onMouseDown) = 0;
  virtual String GetTitle() = 0;
  virtual void SetTitle(String const& title) = 0;
  // The whole button with its bevel, in points.
  virtual Size GetNaturalSizePt(double pixelsPerPoint) = 0;
};

// The core's operations, in the facade's order, and the attribute values.
class Core : public virtual ViewCore {
 public:
  virtual std::shared_ptr<Delegate> GetDelegate() = 0;
  virtual void SetDelegate(std::shared_ptr<Delegate> delegate) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual std::optional<KeyboardInput> GetKeyboardInputQ() = 0;
  virtual void SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) = 0;
  virtual bool SendsActionOnMouseDown() = 0;
  virtual void SetSendsActionOnMouseDown(bool onMouseDown) = 0;
  virtual String GetTitle() = 0;
  virtual void SetTitle(String const& title) = 0;
  virtual Size GetNaturalSizePt(double pixelsPerPoint) = 0;
  // One of actualNw, actualNh, the four paddings, nw, nh, nbaselineInt; any
  // other name stops the program.
  virtual double GetLayoutAttributeValue(LayoutAttributeName const& name, double pixelsPerPoint) = 0;
};

// The button's geometry at one scale.
struct Metrics {
  double pixelsPerPoint = 0;
  Size fittingSize;   // the whole button
  Size contentSize;   // its content
  Inset padding;      // from the content to the button's edges
  double baseline = 0;  // the title's baseline below the content's top
};

// The metrics from what the native button measures: the horizontal
// difference split in two halves (the left one on the pixel grid), the top
// padding where the drawing rectangle starts and the bottom one the rest;
// a difference that is not positive gives paddings of 0.
Metrics ComputeMetrics(Size fittingSize, Size contentSize, Rect drawingRect, double lastBaselineOffsetFromBottom,
                       double pixelsPerPoint);

class CoreImp : public ViewCoreImp, public virtual Core, public virtual NativeSystemButtonViewDelegate {
 public:
  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  NativeViewProtocol* MakeNativeView() override;
  void ApplyNativeViewState() override;

  // Core
  std::shared_ptr<Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<Delegate> delegate) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  std::optional<KeyboardInput> GetKeyboardInputQ() override;
  void SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) override;
  bool SendsActionOnMouseDown() override;
  void SetSendsActionOnMouseDown(bool onMouseDown) override;
  String GetTitle() override;
  void SetTitle(String const& title) override;
  Size GetNaturalSizePt(double pixelsPerPoint) override;
  double GetLayoutAttributeValue(LayoutAttributeName const& name, double pixelsPerPoint) override;

  // NativeSystemButtonViewDelegate
  void HandlePress() override;

  using ViewCoreImp::SetDelegate;

 private:
  NativeSystemButtonView* NativeQ() const;
  Metrics const& RefreshMetrics(double pixelsPerPoint);

  OptionalWeakDelegate<Delegate> delegate_;
  bool enabled_ = true;
  std::optional<KeyboardInput> keyboardInputQ_;
  bool sendsActionOnMouseDown_ = false;
  String title_;
  std::optional<Metrics> metricsQ_;
};

class InstanceImp : public ViewImp, public virtual Instance {
 public:
  using ViewImp::SetDelegate;

  // The one attribute set of every push button.
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  std::shared_ptr<Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<Delegate> delegate) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  std::optional<KeyboardInput> GetKeyboardInputQ() override;
  void SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) override;
  bool SendsActionOnMouseDown() override;
  void SetSendsActionOnMouseDown(bool onMouseDown) override;
  String GetTitle() override;
  void SetTitle(String const& title) override;
  Size GetNaturalSizePt(double pixelsPerPoint) override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;
};

// Makes the core for a facade (its core delegate), with PostInit run.
UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate);
std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::SystemButtonView
