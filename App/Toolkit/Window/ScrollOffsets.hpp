// The range of content offsets a scroll view may scroll to, the clamping of a
// requested offset into it, and the comparison of content sizes whose sides
// may not be fixed yet (an empty optional).
#pragma once

#include <optional>

#include "Toolkit/Geometry.hpp"

namespace Main::Ui {

// Both widths and both heights are equal: both empty, or both set and closer
// than the single-precision 0.001.
bool RectsEqualWithOptionalSides(std::optional<double> widthA, std::optional<double> heightA,
                                 std::optional<double> widthB, std::optional<double> heightB);

// The allowed offsets: x from -left over max(left + width + right - view
// width, 0) (0 without a content width), y likewise with top and bottom.
Rect ComputeOverhangInsets(Inset contentInsets, std::optional<double> contentWidth,
                           std::optional<double> contentHeight, double viewWidth, double viewHeight);

// The requested offset clamped into the allowed offsets for the view size.
Point FitRectWithOptionalExtents(Inset contentInsets, std::optional<double> contentWidth,
                                 std::optional<double> contentHeight, Point requestedOffset, Size viewSize);

}  // namespace Main::Ui
