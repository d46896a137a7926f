// Main::Ui::View: the interface of every view (each control, each screen's
// content view, each list row). Controllers, screens and the layout engine hold
// views only through it. Every concrete view derives from the facade
// (Toolkit/View/ViewImp.hpp), which forwards to the view's native core
// (Toolkit/View/ViewCore.hpp), the owner of the view's QWidget.
//
// Coordinates are in points and grow downward; index 0 of the subviews is the
// back-most view. Main thread only.
#pragma once

#include <QMarginsF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"

namespace Main::Ui {

class View;
class Window;
class DropTarget;
class KeyboardInput;
struct KeyboardInputExtraState;

// Whether a view's window is the front (main) window of the application.
enum class WindowFrontness : uint32_t {
  Main = 0,
  NotMain = 1,
};

// Whoever holds a view (a controller, a holder object) and hears about it.
// A view holds its delegate weakly; a delegate must outlive its view.
class ViewDelegate : public virtual Interface {
 public:
  // After each layout pass of the view's widget, with its current pixels per point.
  virtual void HandleLayout(View* view, double pixelsPerPoint) = 0;
  // The view (or an ancestor) moved into a window, out of one, or to another.
  virtual void HandleWindowChanged(View* view, Window* newWindowOrNull) = 0;
  virtual void HandleWindowFrontnessChanged(View* view, WindowFrontness frontness) = 0;
};

class View : public virtual Interface {
 public:
  // The view itself; throws std::bad_weak_ptr when no shared pointer owns it.
  virtual std::shared_ptr<View> GetSharedPtr() = 0;
  // Empty when none was set; a set delegate that has gone stops the program.
  virtual std::shared_ptr<ViewDelegate> GetDelegateQ() = 0;
  virtual void SetDelegate(std::weak_ptr<ViewDelegate> delegate) = 0;
  virtual std::optional<Color> const& GetBgColorQ() = 0;
  virtual void SetBgColorQ(std::optional<Color> const& color) = 0;
  virtual Rect GetBoundsPt() = 0;
  virtual Rect GetBoundsPtAlt() = 0;
  // Changes within 0.001 of the current value do nothing (unless animating).
  virtual void SetBoundsOriginPt(double x, double y) = 0;
  virtual Rect GetFramePt() = 0;
  virtual Rect GetFramePtAlt() = 0;
  virtual void SetFramePt(Rect frame) = 0;
  // 0: the widget takes the mouse as usual; 1: the mouse passes through the
  // view and its subviews to what lies below; 2: only the view's visible
  // subviews take the mouse, its own area passes it through.
  virtual uint32_t GetHitTestingMode() = 0;
  virtual void SetHitTestingMode(uint32_t mode) = 0;
  virtual bool IsObservingWindowFrontness() = 0;
  // Nested: the view hears of frontness changes between the first begin and the last end.
  virtual void BeginObservingWindowFrontness() = 0;
  virtual void EndObservingWindowFrontness() = 0;
  virtual double GetOpacity() = 0;
  virtual void SetOpacity(double opacity) = 0;
  virtual bool IsVisible() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool HasParent() = 0;
  // Null when detached, when the parent is a window, or while the parent is taken down.
  virtual View* GetSuperviewQ() = 0;
  virtual Window* GetWindowQ() = 0;
  virtual std::vector<std::shared_ptr<View>> const& GetSubviews() = 0;
  virtual void SetSubviews(std::vector<std::shared_ptr<View>> subviews) = 0;
  virtual void InsertSubviewPtrAtIndex(View* view, int64_t index) = 0;
  virtual void AddSubviewPtr(View* view) = 0;
  // An index outside the list throws std::out_of_range.
  virtual void RemoveSubviewAtIndex(int64_t index) = 0;
  virtual void RemoveAllSubviews() = 0;
  virtual void RemoveSubviewPtr(View* view) = 0;
  virtual void ExchangeSubviewsAtIndices(int64_t a, int64_t b) = 0;
  virtual void MoveSubviewPtrToIndex(View* view, int64_t index) = 0;
  virtual void MoveSubviewPtrToBack(View* view) = 0;
  virtual void MoveSubviewPtrToFront(View* view) = 0;
  // Implemented by each concrete view class.
  virtual std::shared_ptr<LayoutAttributes> GetLayoutAttributes() = 0;
  virtual double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                         std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                         double pixelsPerPoint) = 0;
  virtual void SetNeedsDisplay() = 0;
  virtual void InvalidateLayout() = 0;
  virtual void LayoutSubtreeIfNeeded() = 0;
  // Empty unless the view is shown in a window.
  virtual std::optional<Point> GetMousePositionPtQ() = 0;
  virtual std::optional<Point> GetMouseLocalPositionPtQ() = 0;
  virtual DropTarget* GetDropTargetQ() = 0;
  virtual std::optional<String> GetPropertyQ(String const& key) = 0;
  virtual void SetProperty(String const& key, String const& value) = 0;
  virtual double GetPixelsPerPoint() = 0;
  virtual bool IsInMainWindow() = 0;
};

// What holds a view: a superview or a window. The parent's core (or the
// window) is the child delegate; the parent counts as the view's parent only
// while its stage is 1.
class ViewParentRef {
 public:
  class ChildDelegate : public virtual Interface {
   public:
    virtual uint32_t GetStage() = 0;
  };

  enum class Kind : uint32_t {
    Superview = 0,
    Window = 1,
  };

  // The parent must be owned by a shared pointer (std::bad_weak_ptr otherwise).
  static ViewParentRef MakeForSuperview(View* superview, ChildDelegate* parentDelegate);
  static ViewParentRef MakeForWindow(Window* window, ChildDelegate* parentDelegate);

  Kind GetKind() const { return kind_; }
  // Stop the program for the other kind or a parent that no longer exists.
  View* GetSuperview() const;
  Window* GetWindow() const;
  ChildDelegate* GetParentDelegate() const { return parentDelegate_; }
  bool IsParentAtStage(uint32_t stage) const;

 private:
  ViewParentRef() = default;

  Kind kind_ = Kind::Superview;
  bool superviewSet_ = false;
  std::weak_ptr<View> superview_;
  bool windowSet_ = false;
  std::weak_ptr<Window> window_;
  ChildDelegate* parentDelegate_ = nullptr;
};

class WindowFrontnessChangeListenerOwner : public virtual Interface {
 public:
  virtual void HandleWindowFrontnessChanged(WindowFrontness frontness) = 0;
};

// A view core's registration for frontness changes with its window.
class WindowFrontnessChangeListener : public SimpleListener {
 public:
  // A null owner stops the program.
  explicit WindowFrontnessChangeListener(WindowFrontnessChangeListenerOwner* owner);
  WindowFrontnessChangeListenerOwner* GetOwner() const { return owner_; }

 private:
  WindowFrontnessChangeListenerOwner* owner_;
};

class WindowKeyboardInputListenerOwner : public virtual Interface {
 public:
  virtual bool CanHandleKeyboardInput() = 0;
  // True when handled: the window then offers the key to nobody else.
  virtual bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) = 0;
};

// A view core's registration for keyboard input with its window.
class WindowKeyboardInputListener : public SimpleListener {
 public:
  // A null owner stops the program.
  explicit WindowKeyboardInputListener(WindowKeyboardInputListenerOwner* owner);
  WindowKeyboardInputListenerOwner* GetOwner() const { return owner_; }

 private:
  WindowKeyboardInputListenerOwner* owner_;
};

// Each coordinate differs by less than the single-precision 0.001.
bool RectsNearlyEqual(Rect const& a, Rect const& b);
// Content margins of Qt widgets (scroll areas) from and to insets.
QMarginsF NativeEdgeInsetsFromInset(Inset const& inset);
Inset InsetFromNativeEdgeInsets(QMarginsF const& margins);
bool OptionalStringEquals(std::optional<String> const& a, std::optional<String> const& b);

// Depth first, a view before its subviews (in order). Setting *skipChildren
// skips the view's subviews, *stop ends the walk. A null root or an empty
// function stops the program.
void ForEachViewInTree(bool includeRoot, View* root,
                       std::function<void(View* view, bool* skipChildren, bool* stop)> const& function);

// The view is in a window and it and every superview are visible. Null stops the program.
bool IsViewShownInWindow(View* view);

}  // namespace Main::Ui
