// Evaluating the right side of a layout equation during a run: numbers,
// references, "auto", the functions and the operators, with pixel numbers
// converted to points and every computed intermediate snapped to the pixel
// grid of the screen.
#pragma once

#include <unordered_map>

#include "CommonCpp/String.hpp"
#include "Toolkit/Layout/ComputedValues.hpp"
#include "Toolkit/Layout/Definition.hpp"
#include "Toolkit/Layout/ObjectAttributeRef.hpp"
#include "Toolkit/Layout/Program.hpp"
#include "Toolkit/LayoutAttributes.hpp"

namespace Main::Ui {
class View;
}

namespace Main::Ui::Framer {

// The named views of a screen; the screen owns them.
using ViewsMap = std::unordered_map<Main::String, View*>;

// The attribute set of a layout object: a view's own (the name must be in the
// map, the view not null and its set present, else the program stops; view
// classes share one set for their lifetime, which keeps the reference valid),
// the static set of "Bounds", or the static set of a local area's axes.
LayoutAttributes const& GetObjectLayoutAttributesFromViews(ViewsMap const& views, ObjectId const& object);

// "x" (or "y" for axis 1) in the naming of the object's attribute set.
LayoutAttributeName MakeOriginAttributeName(ViewsMap const& views, ObjectId const& object,
                                            PairRelation const& relation);

// The value in points of one equation's expression for its target (auto flag
// clear). Reads the values stored so far and, for references, the program's
// pair relations. A missing value, relation or function throws
// std::out_of_range; a malformed postfix list stops the program. Division by
// zero is no failure: the infinity or not-a-number comes back as the result.
double EvaluateExpression(double pixelsPerPoint, ViewsMap const& views, Program const& program,
                          ComputedValues const& values, ObjectAttributeRef const& target,
                          Definition::EquationExpression::Instance const& expression);

}  // namespace Main::Ui::Framer
