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
  QColor const window = Color::MakeSystemWindowBackground(1).GetNativeColorForAppearance(appearance);
  bool const dark = appearance == Appearance::Dark;
  // A sidebar sets itself a shade apart from the content beside it; the
  // selection in it is a further neutral shade, as a current desktop's
  // sidebars mark theirs, so the row's own text and tinted icon stay readable.
  if (material == Material::Selection) {
    return dark ? window.lighter(175) : window.darker(118);
  }
  return dark ? window.lighter(133) : window.darker(106);
}

void NativeVisualEffectView::paintEvent(QPaintEvent*) {
  // Not NativeViewOf's handler: the material covers the whole view, and the
  // view has no background colour of its own to paint under it.
  QPainter painter(this);
  painter.fillRect(rect(), ComputeMaterialColor(material_, GetCurrentAppearance()));
}

}  // namespace Main::Ui
