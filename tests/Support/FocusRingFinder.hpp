// Finding a keyboard focus ring in rendered pixels, for the tests that render
// a control focused and its unfocused twin: the ring is the band of pixels
// outside the control that change between the two by a contrast of 3:1 or
// more (the relative luminances of the two colours, as focus indicators are
// measured), at least so wide on every side.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace TestSupport {

// The relative luminance of an opaque colour (sRGB, 0 for black, 1 for white).
inline double RelativeLuminance(QColor const& color) {
  auto const linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// From 1 (the same luminance) to 21 (black against white).
inline double ContrastRatio(QColor const& a, QColor const& b) {
  double const la = RelativeLuminance(a);
  double const lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct FocusRingFinding {
  // The narrowest band found, over the four sides (0: some side has none).
  int widthPx = 0;
  // The lowest contrast inside the bands (their pixels all reach the minimum).
  double weakestContrast = 0;
  // Where the narrowest band is, for the failure message.
  std::string narrowestSide;
};

// Scans outward from each side of the control's rectangle (image pixels),
// from the first pixel outside it up to reachPx away, along three lines
// through the middle of the side, for the first run of pixels that change
// between the two images by at least minContrast. The finding is the
// narrowest run over all lines: a ring goes round the control only when every
// side has one.
inline FocusRingFinding FindFocusRing(QImage const& focused, QImage const& unfocused, QRect const& controlPx,
                                      int reachPx, double minContrast = 3.0) {
  FocusRingFinding finding;
  finding.widthPx = std::numeric_limits<int>::max();
  finding.weakestContrast = std::numeric_limits<double>::max();
  QImage const a = focused.convertToFormat(QImage::Format_RGB32);
  QImage const b = unfocused.convertToFormat(QImage::Format_RGB32);
  struct Side {
    char const* name;
    QPoint start;  // the first pixel outside, on the middle line
    QPoint step;   // outward
    QPoint along;  // along the side
    int length;
  };
  QRect const r = controlPx;
  Side const sides[] = {
      {"left", {r.left() - 1, r.center().y()}, {-1, 0}, {0, 1}, r.height()},
      {"right", {r.right() + 1, r.center().y()}, {1, 0}, {0, 1}, r.height()},
      {"top", {r.center().x(), r.top() - 1}, {0, -1}, {1, 0}, r.width()},
      {"bottom", {r.center().x(), r.bottom() + 1}, {0, 1}, {1, 0}, r.width()},
  };
  for (Side const& side : sides) {
    for (int const tenth : {-1, 0, 1}) {
      QPoint const origin = side.start + side.along * (side.length * tenth / 10);
      int run = 0;
      double weakest = std::numeric_limits<double>::max();
      for (int i = 0; i < reachPx; ++i) {
        QPoint const p = origin + side.step * i;
        if (!a.rect().contains(p)) {
          break;
        }
        double const contrast = ContrastRatio(a.pixelColor(p), b.pixelColor(p));
        if (contrast >= minContrast) {
          ++run;
          weakest = std::min(weakest, contrast);
        } else if (run > 0) {
          break;
        }
      }
      if (run < finding.widthPx) {
        finding.widthPx = run;
        finding.narrowestSide = side.name;
      }
      if (run > 0) {
        finding.weakestContrast = std::min(finding.weakestContrast, weakest);
      }
    }
  }
  if (finding.widthPx == 0) {
    finding.weakestContrast = 0;
  }
  return finding;
}

// A widget and its children rendered at a scale, as a screen of that many
// pixels per point shows them.
inline QImage RenderAtScale(QWidget* widget, double pixelsPerPoint) {
  QImage image((QSizeF(widget->size()) * pixelsPerPoint).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelsPerPoint);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  widget->render(&painter);
  return image;
}

// A rectangle in points as the image pixels it covers at the scale.
inline QRect PixelsOfRect(QRectF const& rectPt, double pixelsPerPoint) {
  return QRectF(rectPt.topLeft() * pixelsPerPoint, rectPt.size() * pixelsPerPoint).toAlignedRect();
}

}  // namespace TestSupport
