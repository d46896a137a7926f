#include "Toolkit/View/NativeView.hpp"

#include <QApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "Toolkit/View/DropTarget.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui {

NativeViewProtocol* NativeViewOfWidgetQ(QWidget* widget) { return dynamic_cast<NativeViewProtocol*>(widget); }

NativeViewProtocol* NativeViewWithDelegateOfWidgetQ(QWidget* widget) {
  for (QWidget* current = widget; current != nullptr && !current->isWindow(); current = current->parentWidget()) {
    NativeViewProtocol* native = NativeViewOfWidgetQ(current);
    if (native != nullptr && native->GetNativeViewDelegateQ() != nullptr) {
      return native;
    }
  }
  return nullptr;
}

namespace {

// The press last reported. Qt hands an ignored press to each parent in turn
// (as a copy with the same data): the copies that reach the reporter's
// ancestors are the same press and are not reported again.
struct ReportedPress {
  QPointer<QWidget> reporter;
  QEvent::Type type = QEvent::None;
  Qt::MouseButton button = Qt::NoButton;
  QPointF globalPosition;
  quint64 timestamp = 0;
};

ReportedPress& LastReportedPress() {
  static ReportedPress press;
  return press;
}

bool IsReportedPress(QWidget* widget, QMouseEvent const* event) {
  ReportedPress const& last = LastReportedPress();
  QWidget* reporter = last.reporter.data();
  return reporter != nullptr && last.type == event->type() && last.button == event->button() &&
         last.globalPosition == event->globalPosition() && last.timestamp == event->timestamp() &&
         (reporter == widget || widget->isAncestorOf(reporter));
}

DropTarget* DropTargetOfNativeViewQ(QWidget* nativeView) {
  NativeViewProtocol* native = NativeViewOfWidgetQ(nativeView);
  NativeViewDelegate* delegate = native != nullptr ? native->GetNativeViewDelegateQ() : nullptr;
  return delegate != nullptr ? delegate->GetView()->GetDropTargetQ() : nullptr;
}

}  // namespace

void ReportNativeViewMousePress(QWidget* nativeView, QMouseEvent* event, bool* retryOnLeftMouseUp) {
  CHECK(nativeView != nullptr);
  CHECK(event != nullptr);
  if (IsReportedPress(nativeView, event)) {
    return;
  }
  LastReportedPress() = {nativeView, event->type(), event->button(), event->globalPosition(), event->timestamp()};
  if (event->button() == Qt::LeftButton) {
    HandleNativeViewAnyMouseDown(nativeView, true, false, retryOnLeftMouseUp);
  } else {
    bool dropped = false;
    HandleNativeViewAnyMouseDown(nativeView, false, false, &dropped);
  }
}

void ReportNativeViewMouseRelease(QWidget* nativeView, QMouseEvent* event, bool* retryOnLeftMouseUp) {
  CHECK(nativeView != nullptr);
  CHECK(event != nullptr);
  CHECK(retryOnLeftMouseUp != nullptr);
  // The next press is a new one, whatever its data.
  LastReportedPress() = {};
  if (event->button() == Qt::LeftButton && *retryOnLeftMouseUp) {
    *retryOnLeftMouseUp = false;
    bool dropped = false;
    HandleNativeViewAnyMouseDown(nativeView, true, true, &dropped);
  }
}

bool IsBeyondStartDragDistance(QPointF pressGlobalPosition, QPointF globalPosition) {
  return (globalPosition - pressGlobalPosition).manhattanLength() >= QApplication::startDragDistance();
}

bool StartNativeWindowMove(QWidget* widget) {
  CHECK(widget != nullptr);
  QWindow* window = widget->window()->windowHandle();
  return window != nullptr && window->startSystemMove();
}

bool IsDelayedClickStale(QWidget* button) {
  QWidget* const modal = QApplication::activeModalWidget();
  return !button->isVisible() || !button->isEnabled() || (modal != nullptr && modal != button->window());
}

bool NativeViewPassesMouseToLockingAncestor(QWidget* nativeView) {
  NativeViewProtocol* native = NativeViewOfWidgetQ(nativeView);
  if (native == nullptr || native->TracksMousePresses()) {
    return false;
  }
  for (QWidget* ancestor = nativeView->parentWidget(); ancestor != nullptr && !ancestor->isWindow();
       ancestor = ancestor->parentWidget()) {
    NativeViewProtocol* locking = NativeViewOfWidgetQ(ancestor);
    if (locking != nullptr && locking->GetLocksHitTesting() && locking->GetHitTestingMode() != 1) {
      return true;
    }
  }
  return false;
}

void NotifyNativeAncestorsOfMousePressEnd(QWidget* widget) {
  CHECK(widget != nullptr);
  // A handler may change the tree: each step holds its widget weakly.
  QPointer<QWidget> ancestor = widget->parentWidget();
  while (ancestor != nullptr) {
    QPointer<QWidget> const next = ancestor->parentWidget();
    if (NativeViewProtocol* native = NativeViewOfWidgetQ(ancestor.data())) {
      native->HandleSubviewMousePressEnded();
    }
    ancestor = next;
  }
}

bool NativeViewHasDropTarget(QWidget* nativeView) { return DropTargetOfNativeViewQ(nativeView) != nullptr; }

bool HandleNativeViewDragEntered(QWidget* nativeView, QDragEnterEvent* event) {
  DropTarget* target = DropTargetOfNativeViewQ(nativeView);
  if (target == nullptr) {
    return false;
  }
  Qt::DropAction const action = DropTargetImpOf(target)->DraggingEntered(*event);
  if (action == Qt::IgnoreAction) {
    event->ignore();
  } else {
    event->setDropAction(action);
    event->accept();
  }
  return true;
}

bool HandleNativeViewDrop(QWidget* nativeView, QDropEvent* event) {
  DropTarget* target = DropTargetOfNativeViewQ(nativeView);
  if (target == nullptr) {
    return false;
  }
  if (DropTargetImpOf(target)->PerformDragOperation(*event)) {
    event->accept();
  } else {
    event->ignore();
  }
  return true;
}

void DropTargetImp::RegisterNativeViewForDraggedTypes(QWidget* widget) {
  CHECK(widget != nullptr);
  widget->setAcceptDrops(true);
}

DropTargetImp* DropTargetImpOf(DropTarget* target) {
  auto* imp = dynamic_cast<DropTargetImp*>(target);
  CHECK(imp != nullptr);
  return imp;
}

QRegion SubviewsOnlyHitRegion(QWidget* widget) {
  QRegion region;
  for (QObject* child : widget->children()) {
    auto* childWidget = qobject_cast<QWidget*>(child);
    if (childWidget == nullptr || childWidget->isWindow() || childWidget->isHidden() ||
        childWidget->testAttribute(Qt::WA_TransparentForMouseEvents)) {
      continue;
    }
    QRegion const mask = childWidget->mask();
    region += mask.isEmpty() ? childWidget->geometry() : (mask & childWidget->rect()).translated(childWidget->pos());
  }
  region &= widget->rect();
  if (region.isEmpty()) {
    // A mask that takes no point: one pixel outside the widget.
    region = QRegion(-1, -1, 1, 1);
  }
  return region;
}

NativeViewProtocol* NativeSuperviewOfWidgetQ(QWidget* widget) {
  return widget != nullptr ? NativeViewOfWidgetQ(widget->parentWidget()) : nullptr;
}

QRect NativeRectFromFramePt(Rect frame, Point superviewBoundsOrigin) {
  // Widgets sit on Qt's grid of device-independent pixels: one pixel per point.
  auto edge = [](double valuePt) {
    return static_cast<int>(std::lround(RoundPtToPixels(valuePt, kViewPixelsPerPoint)));
  };
  double const x = frame.origin.x - superviewBoundsOrigin.x;
  double const y = frame.origin.y - superviewBoundsOrigin.y;
  int const left = edge(x);
  int const top = edge(y);
  int const right = edge(x + frame.size.width);
  int const bottom = edge(y + frame.size.height);
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void ApplyNativeGeometryToSubviews(QWidget* widget) {
  for (QObject* child : widget->children()) {
    if (auto* childWidget = qobject_cast<QWidget*>(child)) {
      if (NativeViewProtocol* native = NativeViewOfWidgetQ(childWidget)) {
        native->ApplyNativeGeometry();
      }
    }
  }
}

PlainNativeView::PlainNativeView() = default;

}  // namespace Main::Ui
