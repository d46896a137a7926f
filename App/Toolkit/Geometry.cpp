#include "Toolkit/Geometry.hpp"

#include <cmath>

namespace Main::Ui {

bool IsNearlyEqual(Point const& a, Point const& b) { return IsNearlyEqual(a.x, b.x) && IsNearlyEqual(a.y, b.y); }

bool IsNearlyEqual(Size const& a, Size const& b) {
  return IsNearlyEqual(a.width, b.width) && IsNearlyEqual(a.height, b.height);
}

bool IsNearlyEqual(Rect const& a, Rect const& b) {
  return IsNearlyEqual(a.origin, b.origin) && IsNearlyEqual(a.size, b.size);
}

double RoundPtToPixels(double valuePt, double pixelsPerPoint) {
  // std::round rounds halves away from zero; infinities and NaN pass through.
  return std::round((valuePt + kNearlyEqualTolerance) * pixelsPerPoint) / pixelsPerPoint;
}

Rect CenterSizeInRectOnPixels(Rect const& container, double width, double height, double pixelsPerPoint) {
  double const x = container.origin.x + (container.size.width - width) * 0.5;
  double const y = container.origin.y + (container.size.height - height) * 0.5;
  return {{RoundPtToPixels(x, pixelsPerPoint), RoundPtToPixels(y, pixelsPerPoint)}, {width, height}};
}

}  // namespace Main::Ui
