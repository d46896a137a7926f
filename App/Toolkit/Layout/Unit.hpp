// The two units of layout lengths: points, the device-independent unit every
// layout computes in, and device pixels (points times the screen's pixels per
// point). Conversions between them and rounding onto the pixel grid.
#pragma once

#include <cstdint>
#include <utility>

#include "Toolkit/Geometry.hpp"

namespace Main::Ui {

enum class Unit : uint32_t {
  Points = 0,
  Pixels = 1,
};

// Pixels to points divide by pixelsPerPoint, points to pixels multiply; equal
// units return the input unchanged.
double ConvertLengthBetweenUnits(Unit from, Unit to, double value, double pixelsPerPoint);
std::pair<double, double> ConvertPointBetweenUnits(Unit from, Unit to, double x, double y, double pixelsPerPoint);
std::pair<double, double> ConvertSizeBetweenUnits(Unit from, Unit to, double width, double height,
                                                  double pixelsPerPoint);
Rect ConvertRectBetweenUnits(Unit from, Unit to, Rect const& rect, double pixelsPerPoint);

// Points: the nearest value on the pixel grid (RoundPtToPixels); pixels: a
// whole number of pixels. Both add the geometry tolerance first, so exact
// halves go towards positive infinity.
double RoundCoordinateForUnit(Unit unit, double value, double pixelsPerPoint);

}  // namespace Main::Ui
