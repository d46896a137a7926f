// The native half of a view on Qt: a QWidget that adopts NativeViewProtocol.
// Such a widget has no Qt layout of its own: the program's layout engine sets
// its geometry through the view core. It keeps its frame and bounds in points
// (coordinates grow downward); its Qt geometry is the frame moved by the
// superview's bounds origin, with each edge rounded to the pixel grid by
// NativeRectFromFramePt. It reports geometry changes and layout passes to its
// native view delegate (the view core), fills its background colour and
// applies the view's opacity and hit-testing mode.
//
// Every control's widget is a NativeViewOf<SomeQtWidget>; a plain view's is
// PlainNativeView.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>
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

  virtual void SetHitTestingMode(uint32_t mode) = 0;
  virtual uint32_t GetHitTestingMode() = 0;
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
};

// The native view of a widget; null when it adopts no protocol.
NativeViewProtocol* NativeViewOfWidgetQ(QWidget* widget);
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
  }
  uint32_t GetHitTestingMode() override { return hitTestingMode_; }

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
    if (event->type() == QEvent::LayoutRequest && delegate_ != nullptr) {
      delegate_->HandleNativeLayout(this);
    } else if (event->type() == QEvent::ScreenChangeInternal) {
      // Another screen may have another pixels per point: lay out again.
      InvalidateLayout();
    }
    return handled;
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

  NativeViewDelegate* delegate_ = nullptr;
  int changingGeometryCount_ = 0;
  Rect frame_{};
  Rect bounds_{};
  uint32_t hitTestingMode_ = 0;
  double alpha_ = 1.0;
  std::optional<Color> bgColor_;
};

// The widget of a plain view: a container that draws only its background.
class PlainNativeView : public NativeViewOf<QWidget> {
 public:
  PlainNativeView();
};

}  // namespace Main::Ui
