// Main::Ui::VisualEffectView: the background of a sidebar or a selection,
// which can move the window when the user drags it. The facade passes each
// operation to the core, which keeps the material and the window-moving flag
// and pushes them into the native view (NativeVisualEffectView, a flat fill of
// the matching system colour). It has no background colour and declares no
// layout attribute of its own. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "Toolkit/Controls/NativeVisualEffectView.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::VisualEffectView {

// Any other value is kept but shows nothing new.
enum class Material : uint32_t {
  Sidebar = 0,
  Selection = 1,
};

class Instance : public virtual View {
 public:
  virtual Material GetMaterial() = 0;
  virtual void SetMaterial(Material material) = 0;
  virtual bool IsWindowMovingEnabled() = 0;
  virtual void SetWindowMovingEnabled(bool enabled) = 0;
};

class Core : public virtual ViewCore {
 public:
  virtual Material GetMaterial() = 0;
  virtual void SetMaterial(Material material) = 0;
  virtual bool IsWindowMovingEnabled() = 0;
  virtual void SetWindowMovingEnabled(bool enabled) = 0;
};

class CoreImp : public ViewCoreImp, public virtual Core {
 public:
  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  NativeViewProtocol* MakeNativeView() override;
  // The view has no background colour: nothing to show.
  void ApplyNativeBgColor(std::optional<Color> const& colorQ) override;
  void ApplyNativeViewState() override;

  Material GetMaterial() override;
  void SetMaterial(Material material) override;
  bool IsWindowMovingEnabled() override;
  void SetWindowMovingEnabled(bool enabled) override;

 private:
  NativeVisualEffectView* NativeQ() const;
  void PushMaterial();

  Material material_ = Material::Sidebar;
  bool windowMovingEnabled_ = false;
};

class InstanceImp : public ViewImp, public virtual Instance {
 public:
  // No attribute of its own.
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  // The view computes no attribute: asking stops the program.
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  Material GetMaterial() override;
  void SetMaterial(Material material) override;
  bool IsWindowMovingEnabled() override;
  void SetWindowMovingEnabled(bool enabled) override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;
};

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate);
std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::VisualEffectView
