// Main::Ui::SpinnerView: the indeterminate busy indicator, turning from the
// moment it is shown, in a small or a regular size. The facade passes each
// operation to the core, which keeps the size and pushes it into the native
// spinner (NativeSpinnerView). Its layout attributes are its natural size,
// which follows the size kind whatever the scale. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "Toolkit/Controls/NativeSpinnerView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::SpinnerView {

// Any other value is kept but shows nothing new.
enum class SizeKind : int32_t {
  Small = 0,
  Regular = 1,
};

class Instance : public virtual View {
 public:
  virtual SizeKind GetSizeKind() = 0;
  virtual void SetSizeKind(SizeKind sizeKind) = 0;
  // In points; the same at every scale.
  virtual Size GetNaturalSizePt() = 0;
};

class Core : public virtual ViewCore {
 public:
  virtual SizeKind GetSizeKind() = 0;
  virtual void SetSizeKind(SizeKind sizeKind) = 0;
  virtual Size GetNaturalSizePt() = 0;
};

class CoreImp : public ViewCoreImp, public virtual Core {
 public:
  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  NativeViewProtocol* MakeNativeView() override;
  void ApplyNativeViewState() override;

  SizeKind GetSizeKind() override;
  void SetSizeKind(SizeKind sizeKind) override;
  Size GetNaturalSizePt() override;

 private:
  NativeSpinnerView* NativeQ() const;
  void PushSizeKind();

  SizeKind sizeKind_ = SizeKind::Regular;
};

class InstanceImp : public ViewImp, public virtual Instance {
 public:
  // Declares actualNw and actualNh, given by the view.
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  // actualNw and actualNh of the natural size; any other name stops the program.
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  SizeKind GetSizeKind() override;
  void SetSizeKind(SizeKind sizeKind) override;
  Size GetNaturalSizePt() override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;
};

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate);
std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::SpinnerView
