#include "Toolkit/Window/ScrollOffsets.hpp"

#include <algorithm>

namespace Main::Ui {

namespace {

bool OptionalsNearlyEqual(std::optional<double> a, std::optional<double> b) {
  if (a.has_value() != b.has_value()) {
    return false;
  }
  return !a.has_value() || IsNearlyEqual(*a, *b);
}

}  // namespace

bool RectsEqualWithOptionalSides(std::optional<double> widthA, std::optional<double> heightA,
                                 std::optional<double> widthB, std::optional<double> heightB) {
  return OptionalsNearlyEqual(widthA, widthB) && OptionalsNearlyEqual(heightA, heightB);
}

Rect ComputeOverhangInsets(Inset contentInsets, std::optional<double> contentWidth,
                           std::optional<double> contentHeight, double viewWidth, double viewHeight) {
  double const width =
      contentWidth ? std::max(contentInsets.left + *contentWidth + contentInsets.right - viewWidth, 0.0) : 0.0;
  double const height =
      contentHeight ? std::max(contentInsets.top + *contentHeight + contentInsets.bottom - viewHeight, 0.0) : 0.0;
  return Rect{{-contentInsets.left, -contentInsets.top}, {width, height}};
}

Point FitRectWithOptionalExtents(Inset contentInsets, std::optional<double> contentWidth,
                                 std::optional<double> contentHeight, Point requestedOffset, Size viewSize) {
  Rect const range = ComputeOverhangInsets(contentInsets, contentWidth, contentHeight, viewSize.width, viewSize.height);
  // The range's sizes are never negative, as std::clamp needs.
  return Point{std::clamp(requestedOffset.x, range.origin.x, range.origin.x + range.size.width),
               std::clamp(requestedOffset.y, range.origin.y, range.origin.y + range.size.height)};
}

}  // namespace Main::Ui
