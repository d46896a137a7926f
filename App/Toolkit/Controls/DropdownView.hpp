// Main::Ui::DropdownView: the drop-down (pop-up button) for short fixed
// choices: a list of titles, the selected one (or none), an enabled state and
// a delegate that hears the user's choices (never the program's own changes).
// The facade (InstanceImp) holds nothing of its own and passes each operation
// to the core (CoreImp), which keeps the values, pushes them into the native
// drop-down (NativeDropdownView) and measures it for the layout.
//
// Layout attributes: the drop-down has no natural width (the layout gives
// it); actualNh is the style's height for it, nh the same less the internal
// paddings (where the drawn frame lies inside the widget: none with Qt's
// styles), nbaselineInt the shown title's baseline. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/NativeDropdownView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::DropdownView {

class Instance;

// Hears the user's choices, once the drop-down answers the new selection.
class Delegate : public virtual Interface {
 public:
  virtual void HandleDropdownSelectionChanged(Instance* sender) = 0;
};

class Instance : public virtual View {
 public:
  using View::SetDelegate;

  // Null when none was set; a set delegate that has gone stops the program.
  virtual std::shared_ptr<Delegate> GetDelegate() = 0;
  // Held weakly; a null pointer clears it.
  virtual void SetDelegate(std::shared_ptr<Delegate> const& delegate) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // Empty when nothing is selected.
  virtual std::optional<int64_t> GetSelectedIndexQ() = 0;
  // An index outside the titles stops the program.
  virtual void SetSelectedIndexQ(std::optional<int64_t> indexQ) = 0;
  virtual std::vector<String> GetTitles() = 0;
  // Always shown anew; a selection beyond the new titles is cleared.
  virtual void SetTitles(std::vector<String> titles) = 0;
  virtual double ComputeNaturalHeightPt(double pixelsPerPoint) = 0;
};

// The core's operations, in the facade's order, and the attribute values.
class Core : public virtual ViewCore {
 public:
  virtual std::shared_ptr<Delegate> GetDelegate() = 0;
  virtual void SetDelegate(std::shared_ptr<Delegate> const& delegate) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual std::optional<int64_t> GetSelectedIndexQ() = 0;
  virtual void SetSelectedIndexQ(std::optional<int64_t> indexQ) = 0;
  virtual std::vector<String> GetTitles() = 0;
  virtual void SetTitles(std::vector<String> titles) = 0;
  virtual double ComputeNaturalHeightPt(double pixelsPerPoint) = 0;
  // One of actualNh, the four paddings, nh, nbaselineInt; any other name
  // stops the program.
  virtual double GetLayoutAttributeValue(LayoutAttributeName const& name, double pixelsPerPoint) = 0;
};

// The drop-down's geometry at one scale.
struct Metrics {
  double pixelsPerPoint = 0;
  double intrinsicHeight = 0;  // the style's height
  Inset padding;               // from the drawn frame to the widget's edges
  double baseline = 0;         // the title's baseline below the drawn frame's top
  double NaturalHeight() const { return intrinsicHeight + padding.top + padding.bottom; }
};

class CoreImp : public ViewCoreImp, public virtual Core, public virtual NativeDropdownView::Delegate {
 public:
  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  NativeViewProtocol* MakeNativeView() override;
  void ApplyNativeViewState() override;

  // Core
  std::shared_ptr<DropdownView::Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<DropdownView::Delegate> const& delegate) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  std::optional<int64_t> GetSelectedIndexQ() override;
  void SetSelectedIndexQ(std::optional<int64_t> indexQ) override;
  std::vector<String> GetTitles() override;
  void SetTitles(std::vector<String> titles) override;
  double ComputeNaturalHeightPt(double pixelsPerPoint) override;
  double GetLayoutAttributeValue(LayoutAttributeName const& name, double pixelsPerPoint) override;

  // NativeDropdownView::Delegate
  void HandleNativeSelection() override;

  using ViewCoreImp::SetDelegate;

 private:
  NativeDropdownView* NativeQ() const;
  void ApplySelection();
  Metrics const& RefreshMetrics(double pixelsPerPoint);

  OptionalWeakDelegate<DropdownView::Delegate> delegate_;
  bool enabled_ = true;
  std::optional<int64_t> selectedIndexQ_;
  std::vector<String> titles_;
  std::optional<Metrics> metricsQ_;
};

class InstanceImp : public ViewImp, public virtual Instance {
 public:
  using ViewImp::SetDelegate;

  // The one attribute set of every drop-down.
  static std::shared_ptr<LayoutAttributes> MakeLayoutAttributes();
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  std::shared_ptr<Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<Delegate> const& delegate) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  std::optional<int64_t> GetSelectedIndexQ() override;
  void SetSelectedIndexQ(std::optional<int64_t> indexQ) override;
  std::vector<String> GetTitles() override;
  void SetTitles(std::vector<String> titles) override;
  double ComputeNaturalHeightPt(double pixelsPerPoint) override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;
};

// Makes the core for a facade (its core delegate), with PostInit run.
UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate);
std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::DropdownView
