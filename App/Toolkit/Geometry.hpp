// Plain geometry of the view toolkit, in points (device-independent pixels),
// with y growing downward; and the one rule by which lengths are snapped to
// the pixel grid.
#pragma once

#include <cstdint>

namespace Main::Ui {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(Point const&, Point const&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(Size const&, Size const&) = default;
};

struct Rect {
  Point origin;
  Size size;
  friend bool operator==(Rect const&, Rect const&) = default;
};

struct Inset {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  friend bool operator==(Inset const&, Inset const&) = default;
};

enum class Axis : uint32_t {
  Horizontal = 0,
  Vertical = 1,
};

// Bit values: 1 horizontal, 2 vertical, 3 both.
enum class AxisMask : uint32_t {
  None = 0,
  Horizontal = 1,
  Vertical = 2,
  Both = 3,
};

// The tolerance of geometry: the single-precision 0.001 widened to double.
// Values closer than this count as equal; it is also the tolerance of
// point-in-rectangle tests and the nudge of pixel rounding.
inline constexpr double kNearlyEqualTolerance = static_cast<double>(0.001f);

inline bool IsNearlyEqual(double a, double b) {
  double const difference = a - b;
  return difference < kNearlyEqualTolerance && -difference < kNearlyEqualTolerance;
}
bool IsNearlyEqual(Point const& a, Point const& b);
bool IsNearlyEqual(Size const& a, Size const& b);
bool IsNearlyEqual(Rect const& a, Rect const& b);

// The grid views are framed on, in pixels per point. Qt places every widget
// on whole device-independent pixels, which are points, whatever the ratio of
// the screen's device pixels to points: a frame snapped to a finer grid would
// lose its fractions when placed (a line half a point thick would vanish, a
// border half a point wider than its widget would be cut). Frames, measured
// sizes and lines one pixel thick snap to this grid, so such a line is one
// point thick at every scale; only painting inside a widget reaches the
// screen's own device pixels.
inline constexpr double kViewPixelsPerPoint = 1.0;

// round((valuePt + tolerance) × pixelsPerPoint) / pixelsPerPoint, halves away
// from zero; infinities and not-a-number pass through.
double RoundPtToPixels(double valuePt, double pixelsPerPoint);

// A rectangle of the given size centred in the container, its origin on the
// pixel grid.
Rect CenterSizeInRectOnPixels(Rect const& container, double width, double height, double pixelsPerPoint);

// A colour as four numbers from 0 to 1: red, green, blue, alpha. Kept with
// the geometry because animated values hold it the same way as rectangles.
struct RgbaColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  friend bool operator==(RgbaColor const&, RgbaColor const&) = default;
};

// Every component within the geometry tolerance, compared red, green, blue,
// alpha in that order.
inline bool RgbaColorsNearlyEqual(RgbaColor const& a, RgbaColor const& b) {
  return IsNearlyEqual(a.red, b.red) && IsNearlyEqual(a.green, b.green) && IsNearlyEqual(a.blue, b.blue) &&
         IsNearlyEqual(a.alpha, b.alpha);
}

// The axes along which an image with these cap insets stretches: horizontal
// when left or right is not within the tolerance of zero, vertical when top or
// bottom is not (not-a-number counts as not zero).
inline AxisMask AxisMaskFromInsets(double left, double right, double top, double bottom) {
  uint32_t mask = 0;
  if (!IsNearlyEqual(left, 0) || !IsNearlyEqual(right, 0)) {
    mask |= static_cast<uint32_t>(AxisMask::Horizontal);
  }
  if (!IsNearlyEqual(top, 0) || !IsNearlyEqual(bottom, 0)) {
    mask |= static_cast<uint32_t>(AxisMask::Vertical);
  }
  return static_cast<AxisMask>(mask);
}

// Pixel-grid helpers for measured sizes: round to the nearest pixel, but move
// to the next pixel up (or down) when plain rounding lost more than the
// tolerance in the unwanted direction, so 10.0004 stays 10 and 10.3 becomes 11
// at one pixel per point.
double RoundToPixelsNearestOrUp(double valuePt, double pixelsPerPoint);
double RoundToPixelsNearestOrDown(double valuePt, double pixelsPerPoint);

// x + t > minX, minX + width - t > x, and the same for y: the left and top
// edges count as inside, the right and bottom edges as outside, each within t.
bool RectContainsPointInset(Rect const& rect, Point point, double tolerance = kNearlyEqualTolerance);

// The rectangle grown by the inset on each side.
Rect OutsetRect(Rect const& rect, Inset const& inset);
// The rectangle shrunk by the inset on each side; a side never goes below zero.
Rect InsetRect(Rect const& rect, Inset const& inset);
// A rectangle of rect's size centred in the container, its origin on the pixel grid.
Rect CenterRectInRectOnPixels(Rect const& rect, Rect const& container, double pixelsPerPoint);

// Each side within the tolerance.
inline bool IsNearlyEqual(Inset const& a, Inset const& b) {
  return IsNearlyEqual(a.left, b.left) && IsNearlyEqual(a.right, b.right) && IsNearlyEqual(a.top, b.top) &&
         IsNearlyEqual(a.bottom, b.bottom);
}

}  // namespace Main::Ui
