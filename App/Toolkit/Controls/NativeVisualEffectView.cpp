#include "Toolkit/Controls/NativeVisualEffectView.hpp"

#include <QPainter>

#include "Toolkit/Color.hpp"

namespace Main::Ui {

NativeVisualEffectView::NativeVisualEffectView() { setFocusPolicy(Qt::NoFocus); }

NativeVisualEffectView::~NativeVisualEffectView() = default;

void NativeVisualEffectView::SetMaterial(Material material) {
  material_ = material;
  update();
}

void NativeVisualEffectView::SetWindowMovingEnabled(bool enabled) { windowMovingEnabled_ = enabled; }

QColor NativeVisualEffectView::ComputeMaterialColor(Material material, Appearance appearance) {
  if (material == Material::Selection) {
    return Color::MakeSystemControlAccent(1).GetNativeColorForAppearance(appearance);
  }
  QColor const window = Color::MakeSystemWindowBackground(1).GetNativeColorForAppearance(appearance);
  // A sidebar sets itself a shade apart from the content beside it.
  return appearance == Appearance::Dark ? window.lighter(133) : window.darker(106);
}

void NativeVisualEffectView::paintEvent(QPaintEvent*) {
  // Not NativeViewOf's handler: the material covers the whole view, and the
  // view has no background colour of its own to paint under it.
  QPainter painter(this);
  painter.fillRect(rect(), ComputeMaterialColor(material_, GetCurrentAppearance()));
}

}  // namespace Main::Ui
