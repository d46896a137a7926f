// Main::Ui::BoxView: the plain container view. It holds subviews, can show a
// background colour and can move its window when the user drags it. Its
// facade is also the base of every composite view built from other views
// (list rows, toolbars, the layout placeholder...). The core keeps the
// window-moving flag and pushes it into the native box (NativeBoxView); the
// background colour is the view core's own. Main thread only.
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

class CoreImp : public ViewCoreImp, public virtual Core {
 public:
  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  NativeViewProtocol* MakeNativeView() override;
  void ApplyNativeViewState() override;

  bool IsWindowMovingEnabled() override;
  // Pushed only when it changes.
  void SetWindowMovingEnabled(bool enabled) override;

 private:
  NativeBoxView* NativeQ() const;

  bool windowMovingEnabled_ = false;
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
  Core* CoreOf();
};

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate);
std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::BoxView
