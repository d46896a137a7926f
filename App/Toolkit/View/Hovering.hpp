// Hovering: the small state machine a native view embeds to decide when the
// pointer starts resting over it, moves over it and leaves it. Qt's enter and
// leave events are only hints: every decision is re-checked against the
// pointer's real position, the view's visibility, its window (shown, in front,
// hovering not blocked) and what the view allows right now.
#pragma once

#include <QPointF>
#include <QWidget>

#include <optional>
#include <utility>

#include "Toolkit/Geometry.hpp"

namespace Main::Ui {

class Window;

// The view that owns a handler.
class HoveringHandlerDelegate {
 public:
  virtual ~HoveringHandlerDelegate() = default;
  virtual QWidget* HoveringHandler_GetNativeView() = 0;
  virtual Window* HoveringHandler_GetWindowQ() = 0;
  // Whether the view wants hovering at all.
  virtual bool HoveringHandler_IsHoveringEnabled() = 0;
  // Whether it allows hovering right now (not while pressed, for instance).
  virtual bool HoveringHandler_DoesViewAllowHovering() = 0;
  // Positions are in the view's coordinates (its bounds), in points.
  virtual void HoveringHandler_HandleHoveringStarted(Point positionInViewPt) = 0;
  virtual void HoveringHandler_HandleHoveringFinished() = 0;
  virtual void HoveringHandler_HandleHoveringUpdated(Point positionInViewPt) = 0;
};

class HoveringHandler {
 public:
  // A value and an optional pair, as the list layout compares them between passes.
  struct Record {
    double value = 0;
    std::optional<std::pair<double, double>> pair;
  };
  // False only when every number is within the tolerance and both have or lack the pair.
  static bool IsNotEqual(Record const& a, Record const& b);

  // Once, when the view is made; null or a second installation stops the program.
  void Install(HoveringHandlerDelegate* delegate);
  // Follows the enabled setting: the widget reports pointer moves only while enabled.
  void UpdateTrackingArea();
  void HandleHoveringEnabledChanged();
  void HandleMouseEntered();
  void HandleMouseMoved(QPointF pointInWindow);
  void HandleMouseExited();
  void Reevaluate(QPointF pointInWindow);
  // After anything that may have changed the answer: a window change, a
  // frontness or hovering-blocked change, a press ended, a scroll.
  void ReevaluateAtCurrentPointer();
  bool IsHoveringInProgress() const { return hoveringInProgress_; }

  // Maps the widget's enter, leave and pointer-move events; call from its event().
  void HandleNativeEvent(QEvent* event);

 private:
  HoveringHandlerDelegate* Delegate() const;
  // The pointer in the top-level widget's coordinates; (0, 0) without a shown window.
  QPointF CurrentPointerInWindow() const;
  Point PointInView(QPointF pointInWindow) const;
  Rect ViewBounds() const;
  bool WindowAllowsHovering() const;

  HoveringHandlerDelegate* delegate_ = nullptr;
  bool trackingInstalled_ = false;
  bool unreliableMouseInside_ = false;
  bool hoveringInProgress_ = false;
};

}  // namespace Main::Ui
