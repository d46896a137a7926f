// The native half of a view on Qt: a QWidget that adopts NativeViewProtocol.
// Such a widget has no Qt layout of its own: the program's layout engine sets
// its geometry through the view core. It keeps its frame and bounds in points
// (coordinates grow downward); its Qt geometry is the frame moved by the
// superview's bounds origin, with each edge rounded to the pixel grid by
// NativeRectFromFramePt. It reports geometry changes and layout passes to its
// native view delegate (the view core), fills its background colour and
// applies the view's opacity and hit-testing mode.
//
// It also reports every mouse press to the view's window before Qt handles it
// (HandleNativeViewAnyMouseDown), so that the window can end the editing of a
// focused text control when the user clicks elsewhere, and hands drags to the
// owning view's drop target. A view that answers true to
// IsWindowMovingPossibleAndEnabled moves its window when the user drags it.
//
// A kind that overrides one of Qt's mouse, drag or event handlers calls the
// NativeViewOf handler (not the Qt class's), so that this behaviour runs.
//
// Hit testing follows the mode: 0 Qt's own; 1 the widget and its subtree are
// transparent to the mouse (Qt::WA_TransparentForMouseEvents); 2 only the
// visible subviews take the mouse: a mask of the subviews' areas, so a click on
// the widget's own background goes to whatever lies below, as with mode 1 (the
// mask also clips the widget's own painting there). With the lock, presses on
// the widget's area stay with it unless they land on a native view that tracks
// presses itself or on a widget that is not a native view: a native view that
// does not track presses, inside a locked ancestor, lets its mouse events go
// on up to that ancestor. In mode 1 the lock has no effect.
//
// Every control's widget is a NativeViewOf<SomeQtWidget>; a plain view's is
// PlainNativeView.
#pragma once

#include <QChildEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <optional>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Geometry.hpp"

namespace Main::Ui {

class View;

// What a native widget tells the view core that owns it.
class NativeViewDelegate : public virtual Interface {
 public:
  virtual View* GetView() = 0;
  // After its bounds or frame changed, once per outermost change.
  virtual void HandleBfGeometryChange(QWidget* sender, Rect bounds, Rect frame) = 0;
  // At the end of each of its layout passes.
  virtual void HandleNativeLayout(QWidget* sender) = 0;
};

// The contract of every native view widget.
class NativeViewProtocol {
 public:
  virtual ~NativeViewProtocol() = default;

  virtual QWidget* GetWidget() = 0;

  virtual void SetNativeViewDelegateQ(NativeViewDelegate* delegate) = 0;
  virtual NativeViewDelegate* GetNativeViewDelegateQ() = 0;

  // Frame in the superview's coordinates and bounds (origin: what the
  // top-left corner shows), in points.
  virtual Rect GetFramePt() = 0;
  virtual Rect GetBoundsPt() = 0;
  virtual void SetFramePt(Rect frame) = 0;
  virtual void SetBoundsPt(Rect bounds) = 0;

  // 0 standard, 1 transparent, 2 subviews only (see the top of this file).
  virtual void SetHitTestingMode(uint32_t mode) = 0;
  virtual uint32_t GetHitTestingMode() = 0;
  // Presses inside the widget stay with it unless a native view that tracks
  // presses (or a foreign widget) takes them.
  virtual void SetLocksHitTesting(bool locks) = 0;
  virtual bool GetLocksHitTesting() = 0;
  // Whether the widget handles mouse presses itself (an enabled button or text
  // control); a locked ancestor leaves such presses to it.
  virtual bool TracksMousePresses() = 0;
  // Whether a left press on the widget may move the window (a drag moves it):
  // the window then keeps the keyboard focus until the release, and keeps it
  // for good when the mouse was dragged in between.
  virtual bool IsWindowMovingPossibleAndEnabled() = 0;
  // A descendant finished tracking a mouse press (NotifyNativeAncestorsOfMousePressEnd).
  virtual void HandleSubviewMousePressEnded() = 0;
  // Recomputes the mouse mask of a subviews-only widget; a subview whose
  // hit-testing mode changed asks its superview.
  virtual void UpdateHitTestingMask() = 0;

  virtual void SetAlphaValue(double alpha) = 0;
  virtual double GetAlphaValue() = 0;
  // Drawn under the widget's own content, resolved for the appearance in
  // force at each paint.
  virtual void SetBgColorQ(std::optional<Color> const& color) = 0;

  // Asks for a layout pass (coalesced, from the event loop).
  virtual void InvalidateLayout() = 0;
  // Runs the pending layout passes of the widget and its subtree now.
  virtual void LayoutSubtreeIfNeeded() = 0;
  virtual void HandleWindowHoveringBlockedFlagChanged() {}

  // The superview's bounds origin changed: the Qt position moves.
  virtual void ApplyNativeGeometry() = 0;

  // What assistive technology announces of the control, given by the program
  // (Toolkit/View/Accessibility.hpp); empty gives back the control's own (its
  // title, caption or placeholder). A widget that stands in front of another
  // (a captioned choice's container) passes them on to it.
  virtual void SetAccessibleNameQ(std::optional<QString> const& name) {
    GetWidget()->setAccessibleName(name.value_or(QString()));
  }
  virtual void SetAccessibleDescriptionQ(std::optional<QString> const& description) {
    GetWidget()->setAccessibleDescription(description.value_or(QString()));
  }
};

// The native view of a widget; null when it adopts no protocol.
NativeViewProtocol* NativeViewOfWidgetQ(QWidget* widget);
// The widget's nearest native view ancestor with a delegate, starting with the
// widget itself; null when there is none below the top-level widget.
NativeViewProtocol* NativeViewWithDelegateOfWidgetQ(QWidget* widget);

// Reports a mouse press in a native view to its window (through the view core,
// ViewCoreImp::HandleAnyMouseDownInView): left or another button, whether it is
// the left button's release, and the flag in which the window asks for a
// second report at the left release. A null widget stops the program.
void HandleNativeViewAnyMouseDown(QWidget* nativeView, bool leftMouse, bool leftMouseUp,
                                  bool* retryOnLeftMouseUp);
// The press report of a native view's press event: once per press however far
// Qt propagates the event up the native views; a non-left press is reported
// with a flag that is then dropped.
void ReportNativeViewMousePress(QWidget* nativeView, QMouseEvent* event, bool* retryOnLeftMouseUp);
// At a release: when the window asked for it at the left press, clears the
// flag and reports the press again as the left button's release.
void ReportNativeViewMouseRelease(QWidget* nativeView, QMouseEvent* event, bool* retryOnLeftMouseUp);
// Tells the view's window that the mouse was dragged with the left button held.
void HandleNativeViewMouseDragged(QWidget* nativeView);
// Whether the mouse went at least Qt's start-drag distance from where it was pressed.
bool IsBeyondStartDragDistance(QPointF pressGlobalPosition, QPointF globalPosition);
// Hands the move of the widget's window to the window system (which follows
// the held mouse button); false when it cannot (no window, or a platform
// without it).
bool StartNativeWindowMove(QWidget* widget);
// True when the widget does not track presses and a native ancestor locks hit
// testing: its mouse events go on up to that ancestor.
bool NativeViewPassesMouseToLockingAncestor(QWidget* nativeView);
// Every native view ancestor of the widget hears HandleSubviewMousePressEnded,
// nearest first. Controls that track a press inside Qt's own press and release
// handlers call it once that tracking ends. A null widget stops the program.
void NotifyNativeAncestorsOfMousePressEnd(QWidget* widget);

// Whether a button's delayed click (Return or a key equivalent, which shows the
// press first and clicks on a timer) must end without acting: the button has
// left the screen (its sheet closed meanwhile, say by a click on another
// button) or was disabled since the key, as a click on a hidden or disabled
// button would not act, or a sheet or alert came up in front of its window.
bool IsDelayedClickStale(QWidget* button);

// Drag and drop through the owning view's drop target: each answers false,
// doing nothing, when the view has none.
bool HandleNativeViewDragEntered(QWidget* nativeView, QDragEnterEvent* event);
bool HandleNativeViewDrop(QWidget* nativeView, QDropEvent* event);
bool NativeViewHasDropTarget(QWidget* nativeView);

// The region of a subviews-only widget that takes the mouse: its visible child
// widgets that are not transparent (with their own masks). Never empty: an
// empty mask would mean no mask at all.
QRegion SubviewsOnlyHitRegion(QWidget* widget);

// The native view of the widget's parent, or null.
NativeViewProtocol* NativeSuperviewOfWidgetQ(QWidget* widget);

// The one rule that places a frame on Qt's grid of device-independent pixels:
// each edge is rounded with RoundPtToPixels, so neighbours that share an edge
// in points share it on screen.
QRect NativeRectFromFramePt(Rect frame, Point superviewBoundsOrigin);

// The Qt positions of every native subview of the widget (after its bounds origin moved).
void ApplyNativeGeometryToSubviews(QWidget* widget);

template <class W>
class NativeViewOf : public W, public NativeViewProtocol {
 public:
  template <class... Args>
  explicit NativeViewOf(Args&&... args) : W(std::forward<Args>(args)...) {
    // The program lays out: a widget shows where the view core puts it, and
    // starts as an empty frame at the origin.
    W::setGeometry(0, 0, 0, 0);
  }

  QWidget* GetWidget() override { return this; }

  void SetNativeViewDelegateQ(NativeViewDelegate* delegate) override { delegate_ = delegate; }
  NativeViewDelegate* GetNativeViewDelegateQ() override { return delegate_; }

  Rect GetFramePt() override { return frame_; }
  Rect GetBoundsPt() override { return bounds_; }

  void SetFramePt(Rect frame) override {
    BeginChangingGeometry();
    bool const resized = frame.size.width != frame_.size.width || frame.size.height != frame_.size.height;
    frame_ = frame;
    // The bounds follow the frame's size.
    bounds_.size = frame.size;
    ApplyNativeGeometry();
    if (resized) {
      InvalidateLayout();
    }
    EndChangingGeometry();
  }

  void SetBoundsPt(Rect bounds) override {
    BeginChangingGeometry();
    bool const moved = bounds.origin.x != bounds_.origin.x || bounds.origin.y != bounds_.origin.y;
    bounds_ = bounds;
    if (moved) {
      ApplyNativeGeometryToSubviews(this);
      W::update();
    }
    EndChangingGeometry();
  }

  void ApplyNativeGeometry() override {
    Point origin{0, 0};
    if (NativeViewProtocol* superview = NativeSuperviewOfWidgetQ(this)) {
      origin = superview->GetBoundsPt().origin;
    }
    QRect const rect = NativeRectFromFramePt(frame_, origin);
    if (W::geometry() != rect) {
      W::setGeometry(rect);
    }
  }

  void SetHitTestingMode(uint32_t mode) override {
    hitTestingMode_ = mode;
    W::setAttribute(Qt::WA_TransparentForMouseEvents, mode == 1);
    UpdateHitTestingMask();
    if (NativeViewProtocol* superview = NativeSuperviewOfWidgetQ(this)) {
      superview->UpdateHitTestingMask();
    }
  }
  uint32_t GetHitTestingMode() override { return hitTestingMode_; }
  void SetLocksHitTesting(bool locks) override {
    locksHitTesting_ = locks;
    UpdateHitTestingMask();
  }
  bool GetLocksHitTesting() override { return locksHitTesting_; }

  void UpdateHitTestingMask() override {
    bool const hadMask = maskInstalled_;
    if (IsMaskedForSubviewsOnly()) {
      if (!maskInstalled_) {
        for (QObject* child : W::children()) {
          child->installEventFilter(this);
        }
      }
      maskInstalled_ = true;
      W::setMask(SubviewsOnlyHitRegion(this));
    } else if (maskInstalled_) {
      maskInstalled_ = false;
      for (QObject* child : W::children()) {
        child->removeEventFilter(this);
      }
      W::clearMask();
    }
    // A subviews-only superview counts this widget by its mask.
    if (hadMask || maskInstalled_) {
      if (NativeViewProtocol* superview = NativeSuperviewOfWidgetQ(this)) {
        superview->UpdateHitTestingMask();
      }
    }
  }

  bool TracksMousePresses() override { return false; }
  bool IsWindowMovingPossibleAndEnabled() override { return false; }
  void HandleSubviewMousePressEnded() override {}

  void SetAlphaValue(double alpha) override {
    alpha_ = alpha;
    // An effect costs an offscreen pass: an opaque view has none.
    if (alpha >= 1.0) {
      if (W::graphicsEffect() != nullptr) {
        W::setGraphicsEffect(nullptr);
      }
      return;
    }
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(W::graphicsEffect());
    if (effect == nullptr) {
      effect = new QGraphicsOpacityEffect(this);
      W::setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha < 0 ? 0 : alpha);
  }
  double GetAlphaValue() override { return alpha_; }

  void SetBgColorQ(std::optional<Color> const& color) override {
    bgColor_ = color;
    W::update();
  }

  // The kind's own work on every layout pass (placing inner widgets, say),
  // before the delegate hears of the pass.
  virtual void LayOutSubviews() {}

  void InvalidateLayout() override {
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  }

  void LayoutSubtreeIfNeeded() override {
    QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
    for (QObject* child : W::children()) {
      if (auto* widget = qobject_cast<QWidget*>(child)) {
        if (NativeViewProtocol* native = NativeViewOfWidgetQ(widget)) {
          native->LayoutSubtreeIfNeeded();
        }
      }
    }
  }

 protected:
  bool event(QEvent* event) override {
    bool const handled = W::event(event);
    switch (event->type()) {
      case QEvent::LayoutRequest:
        LayOutSubviews();
        if (delegate_ != nullptr) {
          delegate_->HandleNativeLayout(this);
        }
        break;
      case QEvent::ScreenChangeInternal:
        // Another screen may have another pixels per point: lay out again.
        InvalidateLayout();
        break;
      case QEvent::ChildAdded:
      case QEvent::ChildRemoved:
        if (maskInstalled_ || IsMaskedForSubviewsOnly()) {
          // The subviews' moves and visibility reach the mask through the filter.
          QObject* child = static_cast<QChildEvent*>(event)->child();
          if (event->type() == QEvent::ChildAdded) {
            child->installEventFilter(this);
          } else {
            child->removeEventFilter(this);
          }
          UpdateHitTestingMask();
        }
        break;
      default:
        break;
    }
    return handled;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::ShowToParent:
      case QEvent::HideToParent:
        if (watched->parent() == this && (maskInstalled_ || IsMaskedForSubviewsOnly())) {
          UpdateHitTestingMask();
        }
        break;
      default:
        break;
    }
    return W::eventFilter(watched, event);
  }

  void mousePressEvent(QMouseEvent* event) override {
    NoteLeftPress(event);
    passingMouseToLockingAncestor_ = NativeViewPassesMouseToLockingAncestor(this);
    if (passingMouseToLockingAncestor_) {
      event->ignore();
      return;
    }
    ReportNativeViewMousePress(this, event, &retryOnLeftMouseUp_);
    W::mousePressEvent(event);
    // A view that moves the window keeps the press, so that the drag reaches it.
    if (event->button() == Qt::LeftButton && IsWindowMovingPossibleAndEnabled()) {
      event->accept();
    }
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // A double click is a press too (Qt's own handler may run the press handler
    // with the same event: it is reported once).
    NoteLeftPress(event);
    passingMouseToLockingAncestor_ = NativeViewPassesMouseToLockingAncestor(this);
    if (passingMouseToLockingAncestor_) {
      event->ignore();
      return;
    }
    ReportNativeViewMousePress(this, event, &retryOnLeftMouseUp_);
    W::mouseDoubleClickEvent(event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    // A drag starts once the mouse went Qt's start-drag distance from the left
    // press: the window hears of it, and a view that moves the window starts
    // moving it.
    if ((event->buttons() & Qt::LeftButton) != 0 && leftPressGlobalPosition_ && !draggedSinceLeftPress_ &&
        IsBeyondStartDragDistance(*leftPressGlobalPosition_, event->globalPosition())) {
      draggedSinceLeftPress_ = true;
      HandleNativeViewMouseDragged(this);
      if (IsWindowMovingPossibleAndEnabled()) {
        StartNativeWindowMove(this);
      }
    }
    if (passingMouseToLockingAncestor_) {
      event->ignore();
      return;
    }
    W::mouseMoveEvent(event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (passingMouseToLockingAncestor_) {
      passingMouseToLockingAncestor_ = event->buttons() != Qt::NoButton;
      event->ignore();
      return;
    }
    ReportNativeViewMouseRelease(this, event, &retryOnLeftMouseUp_);
    W::mouseReleaseEvent(event);
  }

  void dragEnterEvent(QDragEnterEvent* event) override {
    if (HandleNativeViewDragEntered(this, event)) {
      dragEnteredAction_ = event->isAccepted() ? event->dropAction() : Qt::IgnoreAction;
      return;
    }
    W::dragEnterEvent(event);
  }

  void dragMoveEvent(QDragMoveEvent* event) override {
    if (NativeViewHasDropTarget(this)) {
      // The answer to the entry holds for the whole drag over the widget.
      if (dragEnteredAction_ == Qt::IgnoreAction) {
        event->ignore();
      } else {
        event->setDropAction(dragEnteredAction_);
        event->accept();
      }
      return;
    }
    W::dragMoveEvent(event);
  }

  void dropEvent(QDropEvent* event) override {
    // The drop does what the drag's entry was answered (a copy, say), not
    // what the keys held at the release would pick: a move would let the
    // source delete what it sent.
    if (NativeViewHasDropTarget(this) && dragEnteredAction_ != Qt::IgnoreAction) {
      event->setDropAction(dragEnteredAction_);
    }
    if (HandleNativeViewDrop(this, event)) {
      return;
    }
    W::dropEvent(event);
  }

  void dragLeaveEvent(QDragLeaveEvent* event) override {
    // With a drop target a drag that leaves needs nothing; without one Qt's
    // own handler runs (a text field takes away its drop caret there).
    if (NativeViewHasDropTarget(this)) {
      return;
    }
    W::dragLeaveEvent(event);
  }

  void paintEvent(QPaintEvent* event) override {
    if (bgColor_) {
      QColor const color = bgColor_->GetNativeColor();
      if (color.isValid() && color.alpha() > 0) {
        QPainter painter(this);
        painter.fillRect(W::rect(), color);
      }
    }
    W::paintEvent(event);
  }

 private:
  void BeginChangingGeometry() { ++changingGeometryCount_; }
  void EndChangingGeometry() {
    CHECK(changingGeometryCount_ > 0);
    --changingGeometryCount_;
    if (changingGeometryCount_ == 0 && delegate_ != nullptr) {
      delegate_->HandleBfGeometryChange(this, bounds_, frame_);
    }
  }

  bool IsMaskedForSubviewsOnly() const { return hitTestingMode_ == 2 && !locksHitTesting_; }

  void NoteLeftPress(QMouseEvent const* event) {
    if (event->button() == Qt::LeftButton) {
      leftPressGlobalPosition_ = event->globalPosition();
      draggedSinceLeftPress_ = false;
    }
  }

  NativeViewDelegate* delegate_ = nullptr;
  int changingGeometryCount_ = 0;
  Rect frame_{};
  Rect bounds_{};
  uint32_t hitTestingMode_ = 0;
  bool locksHitTesting_ = false;
  bool maskInstalled_ = false;
  // Set by the window during a left press: report the press again at the release.
  bool retryOnLeftMouseUp_ = false;
  // From a press to the release of every button, the mouse goes on up to a locked ancestor.
  bool passingMouseToLockingAncestor_ = false;
  std::optional<QPointF> leftPressGlobalPosition_;
  bool draggedSinceLeftPress_ = false;
  Qt::DropAction dragEnteredAction_ = Qt::IgnoreAction;
  double alpha_ = 1.0;
  std::optional<Color> bgColor_;
};

// The widget of a plain view: a container that draws only its background.
class PlainNativeView : public NativeViewOf<QWidget> {
 public:
  PlainNativeView();
};

}  // namespace Main::Ui
