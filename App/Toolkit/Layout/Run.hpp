// Running a compiled layout for one root rectangle: every equation in the
// program's order, then one frame per named view, in points, on the pixel grid.
#pragma once

#include <memory>
#include <unordered_map>

#include "CommonCpp/String.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/Layout/Evaluation.hpp"
#include "Toolkit/Layout/Program.hpp"
#include "Toolkit/Layout/Unit.hpp"

namespace Main::Ui::Framer {

struct Result {
  // One frame for every view of the views map the run was given; a view that
  // the layout does not place gets (0, 0, 0, 0).
  std::unordered_map<Main::String, Rect> frames;
};

// The bounds are in the given unit and become points; pixelsPerPoint is the
// screen's scale (positive). A program that does not belong to the views map
// stops the program. No value that is not finite reaches a frame: such a
// value is stored as 0, and a frame field that still overflows becomes 0.
std::shared_ptr<Result> RunProgram(ViewsMap const& views, Program const& program, Rect const& bounds, Unit unit,
                                   double pixelsPerPoint);

}  // namespace Main::Ui::Framer
