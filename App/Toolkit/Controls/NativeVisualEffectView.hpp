// The native half of the visual-effect view: the background of a sidebar or
// of a selection. The desktop offers no blur of what lies behind a window, so
// the material is drawn as a flat fill of the system colour it stands for: the
// sidebar as the window colour shaded a little (darker in the light
// appearance, lighter in the dark one), the selection as the highlight colour.
// Both are resolved at each paint and so follow light and dark. It has no
// background colour of its own; with window moving on, a left press on it
// drags the window. It never takes the focus.
#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>

#include "Toolkit/Appearance.hpp"
#include "Toolkit/View/NativeView.hpp"


namespace Main::Ui {

class NativeVisualEffectView : public NativeViewOf<QWidget> {
 public:
  using Base = NativeViewOf<QWidget>;

  enum class Material : uint32_t {
    Selection = 4,
    Sidebar = 7,
  };

  // Sidebar material, window moving off.
  NativeVisualEffectView();
  ~NativeVisualEffectView() override;
  NativeVisualEffectView(NativeVisualEffectView const&) = delete;
  NativeVisualEffectView& operator=(NativeVisualEffectView const&) = delete;

  Material GetMaterial() const { return material_; }
  virtual void SetMaterial(Material material);
  bool IsWindowMovingEnabled() const { return windowMovingEnabled_; }
  virtual void SetWindowMovingEnabled(bool enabled);
  bool IsWindowMovingPossibleAndEnabled() override { return windowMovingEnabled_; }

  // The fill of a material in an appearance.
  static QColor ComputeMaterialColor(Material material, Appearance appearance);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Material material_ = Material::Sidebar;
  bool windowMovingEnabled_ = false;
};

}  // namespace Main::Ui
