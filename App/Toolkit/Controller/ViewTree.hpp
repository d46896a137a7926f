// Questions about the tree of views, and walks over the tree of controllers.
// The depth-first visit of a view subtree is ForEachViewInTree
// (Toolkit/View/View.hpp). Views in different trees are a normal answer (null
// or empty); null views and empty callbacks stop the program. Main thread only.
#pragma once

#include <functional>
#include <optional>

#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui {

class Controller;

// The first of a and its superviews (a view counts as its own ancestor) that
// is also b or one of b's superviews; null when they share no tree.
View* NearestCommonAncestorQ(View* a, View* b);
// The ancestor is one of the view's superviews, at any depth (not the view itself).
bool IsDescendantOf(View* ancestor, View* view);
bool IsSelfOrDescendantOf(View* ancestor, View* view);
// The point in `from`'s coordinates, in `to`'s; empty when they share no tree.
std::optional<Point> ConvertPointQ(View* from, View* to, Point point);
// In a window, and the view and every superview visible.
bool IsEffectivelyVisibleQ(View* view);

// Depth first, a controller before its subcontrollers (in list order). Setting
// *skipChildren skips the controller's subcontrollers, *stop ends the walk;
// with includeRoot, either set for the root ends it. Only plain controllers
// have subcontrollers; a modal subcontroller lives in a window of its own and
// is not part of the tree.
void ForEachControllerInTree(bool includeRoot, Controller* root,
                             std::function<void(Controller* controller, bool* skipChildren, bool* stop)> const& function);
// The controller of the tree (root included) whose root view is the view; null when none.
Controller* FindControllerOfRootViewQ(Controller* root, View* view);

}  // namespace Main::Ui
