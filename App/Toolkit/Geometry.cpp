/*
 * Implements the tolerance comparisons, the pixel-grid rounding and the rectangle arithmetic
 * declared with the geometry types. Every function is pure, works in points and takes
 * pixelsPerPoint from the caller.
 */
#include "Toolkit/Geometry.hpp"

#include <algorithm>
#include <cmath>

namespace Main::Ui {

bool IsNearlyEqual(Point const& a, Point const& b) { return IsNearlyEqual(a.x, b.x) && IsNearlyEqual(a.y, b.y); }

bool IsNearlyEqual(Size const& a, Size const& b) {
  return IsNearlyEqual(a.width, b.width) && IsNearlyEqual(a.height, b.height);
}

bool IsNearlyEqual(Rect const& a, Rect const& b) {
  // Compares component by component, so each coordinate and each length may differ by just under
  // the tolerance.
  return IsNearlyEqual(a.origin, b.origin) && IsNearlyEqual(a.size, b.size);
}

// The nudge lifts values just under a half: at 2 pixels per point, 3.2499 gives (3.2499 + 0.001) ×
// 2 = 6.5018, which rounds to 7, giving 3.5.
double RoundPtToPixels(double valuePt, double pixelsPerPoint) {
  // std::round rounds halves away from zero; infinities and NaN pass through.
  return std::round((valuePt + kNearlyEqualTolerance) * pixelsPerPoint) / pixelsPerPoint;
}

Rect CenterSizeInRectOnPixels(Rect const& container, double width, double height, double pixelsPerPoint) {
  // Only the origin snaps; the size passes through unrounded. A 33-wide size in a 100-wide
  // container at x 0 gives 33.5, which becomes 34 at one pixel per point.
  double const x = container.origin.x + (container.size.width - width) * 0.5;
  double const y = container.origin.y + (container.size.height - height) * 0.5;
  return {{RoundPtToPixels(x, pixelsPerPoint), RoundPtToPixels(y, pixelsPerPoint)}, {width, height}};
}

double RoundToPixelsNearestOrUp(double valuePt, double pixelsPerPoint) {
  double const nearest = std::round(valuePt * pixelsPerPoint) / pixelsPerPoint;
  // At 2 pixels per point, 10.3 rounds to 10.5, which is above the value, so it stays; 10.2 rounds
  // to 10.0, which lost 0.2, so ceil gives 10.5.
  if (nearest < valuePt - kNearlyEqualTolerance) {
    return std::ceil(valuePt * pixelsPerPoint) / pixelsPerPoint;
  }
  return nearest;
}

double RoundToPixelsNearestOrDown(double valuePt, double pixelsPerPoint) {
  double const nearest = std::round(valuePt * pixelsPerPoint) / pixelsPerPoint;
  // At one pixel per point, 10.7 rounds to 11, more than the tolerance above the value, so floor
  // gives 10.
  if (nearest - kNearlyEqualTolerance > valuePt) {
    return std::floor(valuePt * pixelsPerPoint) / pixelsPerPoint;
  }
  return nearest;
}

bool RectContainsPointInset(Rect const& rect, Point point, double tolerance) {
  // The comparisons are strict, so a rectangle of zero width or zero height contains no point.
  return point.x + tolerance > rect.origin.x && rect.origin.x + rect.size.width - tolerance > point.x &&
         point.y + tolerance > rect.origin.y && rect.origin.y + rect.size.height - tolerance > point.y;
}

Rect OutsetRect(Rect const& rect, Inset const& inset) {
  return {{rect.origin.x - inset.left, rect.origin.y - inset.top},
          {rect.size.width + inset.left + inset.right, rect.size.height + inset.top + inset.bottom}};
}

Rect InsetRect(Rect const& rect, Inset const& inset) {
  // The origin still moves by left and top when the clamp applies: width 10 with left and right
  // insets of 8 gives width 0 at x + 8.
  return {{rect.origin.x + inset.left, rect.origin.y + inset.top},
          {std::max(rect.size.width - inset.left - inset.right, 0.0),
           std::max(rect.size.height - inset.top - inset.bottom, 0.0)}};
}

Rect CenterRectInRectOnPixels(Rect const& rect, Rect const& container, double pixelsPerPoint) {
  return CenterSizeInRectOnPixels(container, rect.size.width, rect.size.height, pixelsPerPoint);
}

}  // namespace Main::Ui
