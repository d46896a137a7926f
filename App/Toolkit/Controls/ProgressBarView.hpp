// Main::Ui::ProgressBarView: a horizontal progress bar, determinate with a
// fraction from 0 to 1 or indeterminate. The facade forwards to the core,
// which keeps the values, pushes them into the native bar (inside its native
// container) and measures the bar for the layout engine: the layout gives the
// width; the height is the bar's natural height, of which 6 points above and
// below are padding. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "Toolkit/Controls/NativeProgressBarView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::ProgressBarView {

// Any other value is kept but shows nothing new.
enum class Style : int32_t {
  Determinate = 0,
  Indeterminate = 1,
};

using KnownValues = std::unordered_map<LayoutAttributeName, double>;

class Instance : public virtual View {
 public:
  virtual double GetProgress() = 0;
  virtual void SetProgress(double progress) = 0;
  virtual Style GetStyle() = 0;
  virtual void SetStyle(Style style) = 0;
  virtual double ComputeNaturalHeightPt(double pixelsPerPoint) = 0;
};

class Core : public virtual ViewCore {
 public:
  virtual double GetProgress() = 0;
  // A value within 0.001 of the stored one is ignored; otherwise it is
  // clamped to [0, 1], stored and pushed.
  virtual void SetProgress(double progress) = 0;
  virtual Style GetStyle() = 0;
  // An unchanged style is ignored; a change drops the measurement.
  virtual void SetStyle(Style style) = 0;
  virtual double ComputeNaturalHeightPt(double pixelsPerPoint) = 0;
  // actualNh, the four paddings and nh (from the known actualNh and vertical
  // paddings); any other name stops the program.
  virtual double ComputeLayoutAttributeValue(LayoutAttributes const& attributes, LayoutAttributeName const& name,
                                             KnownValues const& knownValues, double pixelsPerPoint) = 0;
};

class CoreImp : public ViewCoreImp, public virtual Core {
 public:
  static constexpr double kHpaddingPt = 1;
  static constexpr double kVpaddingPt = 6;

  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  NativeViewProtocol* MakeNativeView() override;
  void ApplyNativeViewState() override;

  double GetProgress() override;
  void SetProgress(double progress) override;
  Style GetStyle() override;
  void SetStyle(Style style) override;
  double ComputeNaturalHeightPt(double pixelsPerPoint) override;
  double ComputeLayoutAttributeValue(LayoutAttributes const& attributes, LayoutAttributeName const& name,
                                     KnownValues const& knownValues, double pixelsPerPoint) override;

 protected:
  NativeProgressBarContainerView* NativeQ() const;

 private:
  struct Measurement {
    double pixelsPerPoint = 0;
    double naturalHeight = 0;
    Inset padding;
  };

  void PushStyle();
  void PushProgress();
  Measurement const& Measure(double pixelsPerPoint);

  double progress_ = 0;
  Style style_ = Style::Determinate;
  std::optional<Measurement> measurementQ_;
};

class InstanceImp : public ViewImp, public virtual Instance {
 public:
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  double GetLayoutAttributeValue(LayoutAttributeName const& name, KnownValues const& knownValues,
                                 double pixelsPerPoint) override;

  double GetProgress() override;
  void SetProgress(double progress) override;
  Style GetStyle() override;
  void SetStyle(Style style) override;
  double ComputeNaturalHeightPt(double pixelsPerPoint) override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;
};

// Makes the core for a facade (its core delegate), with PostInit run.
UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate);
std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::ProgressBarView
