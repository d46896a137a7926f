#include "Toolkit/Layout/Unit.hpp"

#include "CommonCpp/StringOps.hpp"

namespace Main::Ui {

double ConvertLengthBetweenUnits(Unit from, Unit to, double value, double pixelsPerPoint) {
  if (from == to) {
    return value;
  }
  return from == Unit::Pixels ? value / pixelsPerPoint : value * pixelsPerPoint;
}

std::pair<double, double> ConvertPointBetweenUnits(Unit from, Unit to, double x, double y, double pixelsPerPoint) {
  return {ConvertLengthBetweenUnits(from, to, x, pixelsPerPoint), ConvertLengthBetweenUnits(from, to, y, pixelsPerPoint)};
}

std::pair<double, double> ConvertSizeBetweenUnits(Unit from, Unit to, double width, double height,
                                                  double pixelsPerPoint) {
  return ConvertPointBetweenUnits(from, to, width, height, pixelsPerPoint);
}

Rect ConvertRectBetweenUnits(Unit from, Unit to, Rect const& rect, double pixelsPerPoint) {
  Rect converted;
  converted.origin.x = ConvertLengthBetweenUnits(from, to, rect.origin.x, pixelsPerPoint);
  converted.origin.y = ConvertLengthBetweenUnits(from, to, rect.origin.y, pixelsPerPoint);
  converted.size.width = ConvertLengthBetweenUnits(from, to, rect.size.width, pixelsPerPoint);
  converted.size.height = ConvertLengthBetweenUnits(from, to, rect.size.height, pixelsPerPoint);
  return converted;
}

double RoundCoordinateForUnit(Unit unit, double value, double pixelsPerPoint) {
  if (unit == Unit::Pixels) {
    return Main::RoundWithOffset(value, kNearlyEqualTolerance);
  }
  return RoundPtToPixels(value, pixelsPerPoint);
}

}  // namespace Main::Ui
