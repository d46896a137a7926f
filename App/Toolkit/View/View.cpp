/*
 * Builds and reads the parent references that views keep, and supplies helpers used across the
 * view code: inset conversions, optional-string equality, a depth-first walk of a view tree, and a
 * test of whether a view is really on screen. A ViewParentRef holds its parent weakly and stops
 * the program when read for the wrong kind or after the parent is gone. Whether the parent counts
 * at all is decided by asking the parent delegate for its stage.
 */
#include "Toolkit/View/View.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui {

// Only a weak pointer to the superview is kept, so a child never keeps its parent alive; the
// delegate pointer is stored raw and must outlive the reference.
ViewParentRef ViewParentRef::MakeForSuperview(View* superview, ChildDelegate* parentDelegate) {
  CHECK(superview != nullptr);
  ViewParentRef ref;
  ref.kind_ = Kind::Superview;
  std::shared_ptr<View> shared = superview->GetSharedPtr();
  CHECK(shared);
  ref.superviewSet_ = true;
  ref.superview_ = shared;
  ref.parentDelegate_ = parentDelegate;
  return ref;
}

ViewParentRef ViewParentRef::MakeForWindow(Window* window, ChildDelegate* parentDelegate) {
  CHECK(window != nullptr);
  ViewParentRef ref;
  ref.kind_ = Kind::Window;
  std::shared_ptr<Window> shared = window->GetSharedPtr();
  CHECK(shared);
  ref.windowSet_ = true;
  ref.window_ = shared;
  ref.parentDelegate_ = parentDelegate;
  return ref;
}

// The locked shared pointer is released on return, so the raw pointer stays valid only while some
// other owner keeps the superview alive.
View* ViewParentRef::GetSuperview() const {
  CHECK(kind_ == Kind::Superview);
  CHECK(superviewSet_);
  std::shared_ptr<View> superview = superview_.lock();
  CHECK(superview);
  return superview.get();
}

Window* ViewParentRef::GetWindow() const {
  CHECK(kind_ == Kind::Window);
  CHECK(windowSet_);
  std::shared_ptr<Window> window = window_.lock();
  CHECK(window);
  return window.get();
}

bool ViewParentRef::IsParentAtStage(uint32_t stage) const {
  CHECK(parentDelegate_ != nullptr);
  return parentDelegate_->GetStage() == stage;
}

WindowFrontnessChangeListener::WindowFrontnessChangeListener(WindowFrontnessChangeListenerOwner* owner)
    : owner_(owner) {
  CHECK(owner_ != nullptr);
}

WindowKeyboardInputListener::WindowKeyboardInputListener(WindowKeyboardInputListenerOwner* owner) : owner_(owner) {
  CHECK(owner_ != nullptr);
}

bool RectsNearlyEqual(Rect const& a, Rect const& b) { return IsNearlyEqual(a, b); }

QMarginsF NativeEdgeInsetsFromInset(Inset const& inset) {
  return QMarginsF(inset.left, inset.top, inset.right, inset.bottom);
}

Inset InsetFromNativeEdgeInsets(QMarginsF const& margins) {
  Inset inset;
  inset.left = margins.left();
  inset.right = margins.right();
  inset.top = margins.top();
  inset.bottom = margins.bottom();
  return inset;
}

// Two empty values compare equal and exactly one empty value compares unequal; otherwise the
// std::string contents decide.
bool OptionalStringEquals(std::optional<String> const& a, std::optional<String> const& b) {
  if (!a || !b) {
    return !a && !b;
  }
  return a->GetStdString() == b->GetStdString();
}

namespace {

// One stop flag is shared by the whole recursion, so setting it at any depth unwinds every level;
// skipChildren starts false for each view.
void WalkViews(View* view, std::function<void(View*, bool*, bool*)> const& function, bool* stop) {
  // A copy: the callback may add or remove subviews.
  std::vector<std::shared_ptr<View>> const subviews = view->GetSubviews();
  for (std::shared_ptr<View> const& subview : subviews) {
    bool skipChildren = false;
    function(subview.get(), &skipChildren, stop);
    if (*stop) {
      return;
    }
    if (!skipChildren) {
      WalkViews(subview.get(), function, stop);
      if (*stop) {
        return;
      }
    }
  }
}

}  // namespace

void ForEachViewInTree(bool includeRoot, View* root,
                       std::function<void(View* view, bool* skipChildren, bool* stop)> const& function) {
  CHECK(root != nullptr);
  CHECK(function);
  bool stop = false;
  if (includeRoot) {
    bool skipChildren = false;
    function(root, &skipChildren, &stop);
    // On the root, skipChildren ends the walk at once, because everything else in the tree lies
    // below the root.
    if (stop || skipChildren) {
      return;
    }
  }
  WalkViews(root, function, &stop);
}

bool IsViewShownInWindow(View* view) {
  CHECK(view != nullptr);
  if (view->GetWindowQ() == nullptr) {
    return false;
  }
  // GetSuperviewQ yields null at the view held by the window, so the loop tests each ancestor up
  // to the window.
  for (View* current = view; current != nullptr; current = current->GetSuperviewQ()) {
    if (!current->IsVisible()) {
      return false;
    }
  }
  return true;
}

}  // namespace Main::Ui
