#include "Toolkit/View/Hovering.hpp"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>

#include <cmath>

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/NativeView.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui {

bool HoveringHandler::IsNotEqual(Record const& a, Record const& b) {
  if (!IsNearlyEqual(a.value, b.value) || a.pair.has_value() != b.pair.has_value()) {
    return true;
  }
  if (a.pair) {
    return !IsNearlyEqual(a.pair->first, b.pair->first) || !IsNearlyEqual(a.pair->second, b.pair->second);
  }
  return false;
}

void HoveringHandler::Install(HoveringHandlerDelegate* delegate) {
  CHECK(delegate != nullptr);
  CHECK(delegate_ == nullptr);
  delegate_ = delegate;
}

HoveringHandlerDelegate* HoveringHandler::Delegate() const {
  CHECK(delegate_ != nullptr);
  return delegate_;
}

void HoveringHandler::UpdateTrackingArea() {
  QWidget* widget = Delegate()->HoveringHandler_GetNativeView();
  trackingInstalled_ = Delegate()->HoveringHandler_IsHoveringEnabled();
  widget->setMouseTracking(trackingInstalled_);
}

void HoveringHandler::HandleHoveringEnabledChanged() {
  UpdateTrackingArea();
  ReevaluateAtCurrentPointer();
}

void HoveringHandler::HandleMouseEntered() {
  // Entering with the button held (a drag from elsewhere) is no hover.
  if ((QGuiApplication::mouseButtons() & Qt::LeftButton) != 0) {
    return;
  }
  unreliableMouseInside_ = true;
  ReevaluateAtCurrentPointer();
}

void HoveringHandler::HandleMouseMoved(QPointF pointInWindow) {
  unreliableMouseInside_ = true;
  Reevaluate(pointInWindow);
}

void HoveringHandler::HandleMouseExited() {
  QWidget* widget = Delegate()->HoveringHandler_GetNativeView();
  if (Delegate()->HoveringHandler_GetWindowQ() != nullptr && !widget->isHidden()) {
    if (RectContainsPointInset(ViewBounds(), PointInView(CurrentPointerInWindow()))) {
      return;  // a spurious exit: the pointer is still over the view
    }
  }
  unreliableMouseInside_ = false;
  if (hoveringInProgress_) {
    hoveringInProgress_ = false;
    Delegate()->HoveringHandler_HandleHoveringFinished();
  }
}

void HoveringHandler::Reevaluate(QPointF pointInWindow) {
  HoveringHandlerDelegate* delegate = Delegate();
  if (!delegate->HoveringHandler_IsHoveringEnabled()) {
    hoveringInProgress_ = false;
    return;
  }
  Point const point = PointInView(pointInWindow);
  bool const inside = unreliableMouseInside_ && WindowAllowsHovering() &&
                      delegate->HoveringHandler_GetNativeView()->isVisible() &&
                      delegate->HoveringHandler_DoesViewAllowHovering() && RectContainsPointInset(ViewBounds(), point);
  if (!hoveringInProgress_) {
    if (inside) {
      hoveringInProgress_ = true;
      delegate->HoveringHandler_HandleHoveringStarted(point);
    }
  } else if (inside) {
    delegate->HoveringHandler_HandleHoveringUpdated(point);
  } else {
    hoveringInProgress_ = false;
    delegate->HoveringHandler_HandleHoveringFinished();
  }
}

void HoveringHandler::ReevaluateAtCurrentPointer() { Reevaluate(CurrentPointerInWindow()); }

void HoveringHandler::HandleNativeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      HandleMouseEntered();
      break;
    case QEvent::Leave:
      HandleMouseExited();
      break;
    case QEvent::MouseMove: {
      QWidget* widget = Delegate()->HoveringHandler_GetNativeView();
      auto* mouse = static_cast<QMouseEvent*>(event);
      HandleMouseMoved(widget->window()->mapFromGlobal(mouse->globalPosition()));
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Show:
    case QEvent::Hide:
      ReevaluateAtCurrentPointer();
      break;
    default:
      break;
  }
}

QPointF HoveringHandler::CurrentPointerInWindow() const {
  Window* window = Delegate()->HoveringHandler_GetWindowQ();
  if (window == nullptr || !window->IsVisible()) {
    return QPointF(0, 0);
  }
  return NativeWindowFromWindow(window)->mapFromGlobal(QPointF(QCursor::pos()));
}

Point HoveringHandler::PointInView(QPointF pointInWindow) const {
  QWidget* widget = Delegate()->HoveringHandler_GetNativeView();
  QPointF const local = widget->mapFrom(widget->window(), pointInWindow);
  Point const origin = ViewBounds().origin;
  return Point{local.x() + origin.x, local.y() + origin.y};
}

Rect HoveringHandler::ViewBounds() const {
  QWidget* widget = Delegate()->HoveringHandler_GetNativeView();
  if (NativeViewProtocol* native = NativeViewOfWidgetQ(widget)) {
    return native->GetBoundsPt();
  }
  return Rect{{0, 0}, {static_cast<double>(widget->width()), static_cast<double>(widget->height())}};
}

bool HoveringHandler::WindowAllowsHovering() const {
  Window* window = Delegate()->HoveringHandler_GetWindowQ();
  if (window == nullptr) {
    return false;
  }
  return window->IsVisible() && window->GetFrontness() == WindowFrontness::Main && !window->IsHoveringBlocked();
}

}  // namespace Main::Ui
