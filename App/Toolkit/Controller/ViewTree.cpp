#include "Toolkit/Controller/ViewTree.hpp"

#include <memory>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controller/PlainController.hpp"

namespace Main::Ui {

View* NearestCommonAncestorQ(View* a, View* b) {
  CHECK(a != nullptr);
  CHECK(b != nullptr);
  for (View* x = a; x != nullptr; x = x->GetSuperviewQ()) {
    for (View* y = b; y != nullptr; y = y->GetSuperviewQ()) {
      if (x == y) {
        return x;
      }
    }
  }
  return nullptr;
}

bool IsDescendantOf(View* ancestor, View* view) {
  CHECK(ancestor != nullptr);
  CHECK(view != nullptr);
  for (View* x = view->GetSuperviewQ(); x != nullptr; x = x->GetSuperviewQ()) {
    if (x == ancestor) {
      return true;
    }
  }
  return false;
}

bool IsSelfOrDescendantOf(View* ancestor, View* view) {
  CHECK(ancestor != nullptr);
  CHECK(view != nullptr);
  return ancestor == view || IsDescendantOf(ancestor, view);
}

namespace {
// The point in `from`'s coordinates, in the coordinates of its ancestor `ancestor`.
Point LiftPointToAncestor(View* from, View* ancestor, Point point) {
  for (View* v = from; v != ancestor; v = v->GetSuperviewQ()) {
    CHECK(v != nullptr);
    Point const position = v->GetFramePt().origin;
    Point const boundsOrigin = v->GetBoundsPt().origin;
    point.x += position.x - boundsOrigin.x;
    point.y += position.y - boundsOrigin.y;
  }
  return point;
}
}  // namespace

std::optional<Point> ConvertPointQ(View* from, View* to, Point point) {
  View* ancestor = NearestCommonAncestorQ(from, to);
  if (ancestor == nullptr) {
    return std::nullopt;
  }
  Point const p = LiftPointToAncestor(from, ancestor, point);
  Point const q = LiftPointToAncestor(to, ancestor, Point{0, 0});
  return Point{p.x - q.x, p.y - q.y};
}

bool IsEffectivelyVisibleQ(View* view) { return IsViewShownInWindow(view); }

namespace {
using ControllerVisitor = std::function<void(Controller*, bool*, bool*)>;

void WalkSubcontrollers(Controller* controller, ControllerVisitor const& function, bool* stop) {
  auto* plain = dynamic_cast<PlainController*>(controller);
  if (plain == nullptr) {
    return;
  }
  // A copy: the callback may change the tree.
  std::vector<std::shared_ptr<Controller>> const children = plain->GetSubcontrollers();
  for (std::shared_ptr<Controller> const& child : children) {
    bool skipChildren = false;
    function(child.get(), &skipChildren, stop);
    if (*stop) {
      return;
    }
    if (!skipChildren) {
      WalkSubcontrollers(child.get(), function, stop);
      if (*stop) {
        return;
      }
    }
  }
}
}  // namespace

void ForEachControllerInTree(bool includeRoot, Controller* root, ControllerVisitor const& function) {
  CHECK(root != nullptr);
  CHECK(function);
  bool stop = false;
  if (includeRoot) {
    bool skipChildren = false;
    function(root, &skipChildren, &stop);
    if (stop || skipChildren) {
      return;
    }
  }
  WalkSubcontrollers(root, function, &stop);
}

Controller* FindControllerOfRootViewQ(Controller* root, View* view) {
  CHECK(view != nullptr);
  Controller* found = nullptr;
  ForEachControllerInTree(true, root, [view, &found](Controller* controller, bool*, bool* stop) {
    if (controller->GetRootView() == view) {
      found = controller;
      *stop = true;
    }
  });
  return found;
}

}  // namespace Main::Ui
