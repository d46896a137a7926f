// Main::Ui::SegmentorView: the segmented control, a row of mutually exclusive,
// equally wide segments (titles, optionally with images) of which at most one
// is selected. The facade forwards to the core, which keeps the values,
// drives a NativeSegmentorView and measures it for the layout engine (its
// natural size with 2 points of padding left and right and 4 above and
// below). The delegate hears of the user's selections only, never of the
// program's. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/NativeSegmentorView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::SegmentorView {

class Instance;

class Delegate : public virtual Interface {
 public:
  // The user selected another segment (GetSelectedItemIndexQ tells which).
  virtual void HandleSegmentorViewSelectionChange(Instance* segmentor) = 0;
};

class Instance : public virtual View {
 public:
  // Null when none was given; a given one that has gone stops the program.
  virtual std::shared_ptr<Delegate> GetDelegate() = 0;
  virtual void SetDelegate(std::shared_ptr<Delegate> delegate) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual std::optional<int64_t> GetSelectedItemIndexQ() = 0;
  // An index outside the titles stops the program.
  virtual void SetSelectedItemIndexQ(std::optional<int64_t> indexQ) = 0;
  virtual std::vector<String> const& GetTitles() = 0;
  // One segment per title; a selection beyond the new titles is cleared.
  virtual void SetTitles(std::vector<String> titles) = 0;
  // Width and height including the paddings.
  virtual Size GetNaturalSizePt(double pixelsPerPoint) = 0;
  // Optional images, by segment (drawn before the title in the text colour);
  // entries beyond the titles are kept but not shown.
  virtual std::vector<std::optional<Image>> const& GetImages() = 0;
  virtual void SetImages(std::vector<std::optional<Image>> images) = 0;
};

class Core : public virtual ViewCore {
 public:
  virtual std::shared_ptr<Delegate> GetDelegate() = 0;
  virtual void SetDelegate(std::shared_ptr<Delegate> delegate) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual std::optional<int64_t> GetSelectedItemIndexQ() = 0;
  virtual void SetSelectedItemIndexQ(std::optional<int64_t> indexQ) = 0;
  virtual std::vector<String> const& GetTitles() = 0;
  virtual void SetTitles(std::vector<String> titles) = 0;
  virtual Size GetNaturalSizePt(double pixelsPerPoint) = 0;
  virtual std::vector<std::optional<Image>> const& GetImages() = 0;
  virtual void SetImages(std::vector<std::optional<Image>> images) = 0;
  // actualNw, actualNh, the four paddings, nw and nh; any other name stops the program.
  virtual double GetLayoutAttributeValue(LayoutAttributeName const& name, double pixelsPerPoint) = 0;
};

class CoreImp : public ViewCoreImp, public virtual Core, public virtual NativeSegmentorView::Delegate {
 public:
  static constexpr double kHpaddingPt = NativeSegmentorView::kHpaddingPt;
  static constexpr double kVpaddingPt = NativeSegmentorView::kVpaddingPt;

  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  NativeViewProtocol* MakeNativeView() override;
  void ApplyNativeViewState() override;

  // Core
  std::shared_ptr<SegmentorView::Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<SegmentorView::Delegate> delegate) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  std::optional<int64_t> GetSelectedItemIndexQ() override;
  void SetSelectedItemIndexQ(std::optional<int64_t> indexQ) override;
  std::vector<String> const& GetTitles() override;
  void SetTitles(std::vector<String> titles) override;
  Size GetNaturalSizePt(double pixelsPerPoint) override;
  std::vector<std::optional<Image>> const& GetImages() override;
  void SetImages(std::vector<std::optional<Image>> images) override;
  double GetLayoutAttributeValue(LayoutAttributeName const& name, double pixelsPerPoint) override;

  // NativeSegmentorView::Delegate
  void HandleSelection() override;

  using ViewCoreImp::SetDelegate;

 protected:
  NativeSegmentorView* NativeQ() const;

 private:
  struct Metrics {
    double pixelsPerPoint = 0;
    Size contentSize;
    Inset padding;
    Size naturalSize;
  };

  void ApplyTitles();
  void ApplySelection();
  Metrics const& RefreshMetrics(double pixelsPerPoint);

  OptionalWeakDelegate<SegmentorView::Delegate> delegate_;
  bool enabled_ = true;
  std::optional<int64_t> selectedItemIndexQ_;
  std::vector<String> titles_;
  std::vector<std::optional<Image>> images_;
  std::optional<Metrics> metricsQ_;
};

class InstanceImp : public ViewImp, public virtual Instance {
 public:
  using ViewImp::SetDelegate;

  // The one attribute set of every segmented control.
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  std::shared_ptr<Delegate> GetDelegate() override;
  void SetDelegate(std::shared_ptr<Delegate> delegate) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  std::optional<int64_t> GetSelectedItemIndexQ() override;
  void SetSelectedItemIndexQ(std::optional<int64_t> indexQ) override;
  std::vector<String> const& GetTitles() override;
  void SetTitles(std::vector<String> titles) override;
  Size GetNaturalSizePt(double pixelsPerPoint) override;
  std::vector<std::optional<Image>> const& GetImages() override;
  void SetImages(std::vector<std::optional<Image>> images) override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;
};

// Makes the core for a facade (its core delegate), with PostInit run.
UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate);
std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::SegmentorView
