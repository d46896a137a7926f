// Reading rendered controls by lightness, for the rendering tests: whether a
// title stands out from the face it is drawn on in either appearance.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <cstdlib>

#include "Toolkit/Appearance.hpp"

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

// A title rendered on a control's face in either appearance: the window and
// the face light with dark text in the light appearance, dark with light text
// in the dark one, and the disabled title nearer the face than the enabled.
inline void ExpectReadableTitle(Appearance appearance, int windowLightness, int faceLightness, int enabledStroke,
                                int disabledStroke) {
  if (appearance == Appearance::Default) {
    EXPECT_GT(windowLightness, 200);
    EXPECT_GT(faceLightness, 200);
    EXPECT_LT(enabledStroke, 80) << "dark text on a light face";
  } else {
    EXPECT_LT(windowLightness, 80);
    EXPECT_LT(faceLightness, 100);
    EXPECT_GT(enabledStroke, 180) << "light text on a dark face";
  }
  EXPECT_LT(std::abs(disabledStroke - faceLightness), std::abs(enabledStroke - faceLightness));
}

}  // namespace Main::Ui::Testing
