// Reading rendered controls by lightness, for the rendering tests: whether a
// title stands out from the face it is drawn on in either appearance.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>

namespace Main::Ui::Testing {

inline int Lightness(QColor const& color) { return color.toHsl().lightness(); }

// The lightness of the pixel farthest from the face's lightness in the
// middle row of the rectangle: the title's strongest stroke.
inline int StrongestStrokeLightness(QImage const& image, QRect const& rect, int faceLightness) {
  int strongest = faceLightness;
  int const y = rect.center().y();
  for (int x = rect.left(); x <= rect.right(); ++x) {
    int const lightness = Lightness(image.pixelColor(x, y));
    if (std::abs(lightness - faceLightness) > std::abs(strongest - faceLightness)) {
      strongest = lightness;
    }
  }
  return strongest;
}

}  // namespace Main::Ui::Testing
