#include "Toolkit/Controls/KeyboardFocusFrame.hpp"

#include <QPainter>

#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui {

KeyboardFocusFrame::KeyboardFocusFrame(double radius, double gapPt) : radius_(radius), gapPt_(gapPt) {
  // QFocusFrame already lets the mouse through and takes no focus; a drop on
  // the ring goes to what lies under it.
  setAttribute(Qt::WA_AcceptDrops, false);
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

KeyboardFocusFrame::~KeyboardFocusFrame() {
  if (!controlQ_.isNull()) {
    controlQ_->removeEventFilter(this);
  }
}

void KeyboardFocusFrame::Ring(QWidget* controlQ, QRectF const& rectInControl) {
  if (controlQ_.data() != controlQ) {
    if (!controlQ_.isNull()) {
      controlQ_->removeEventFilter(this);
    }
    controlQ_ = controlQ;
    if (controlQ != nullptr) {
      controlQ->installEventFilter(this);
    }
  }
  rectInControl_ = rectInControl;
  Follow();
  update();
}

QRectF KeyboardFocusFrame::GetRingedRectInParent() const {
  if (controlQ_.isNull()) {
    return {};
  }
  return rectInControl_.translated(controlQ_->pos());
}

void KeyboardFocusFrame::Follow() {
  QWidget* const control = controlQ_.data();
  QWidget* const host = control != nullptr ? control->parentWidget() : nullptr;
  if (host == nullptr) {
    hide();
    return;
  }
  if (parentWidget() != host) {
    setParent(host);  // hides the frame
  }
  setGeometry(KeyboardFocusRingOuterRect(GetRingedRectInParent(), gapPt_).toAlignedRect());
  if (control->isVisibleTo(host)) {
    raise();
    show();
  } else {
    hide();
  }
}

bool KeyboardFocusFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == controlQ_.data()) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ParentChange:
      case QEvent::ZOrderChange:
        Follow();
        break;
      case QEvent::Destroy:
        hide();
        break;
      default:
        break;
    }
  }
  return false;
}

void KeyboardFocusFrame::paintEvent(QPaintEvent* /*event*/) {
  if (controlQ_.isNull()) {
    return;
  }
  QPainter painter(this);
  PaintKeyboardFocusRing(&painter, GetRingedRectInParent().translated(-QPointF(pos())), radius_, gapPt_);
}

void RingWithKeyboardFocusFrame(QPointer<KeyboardFocusFrame>& frameQ, QWidget* controlQ,
                                QRectF const& rectInControl, double radius, double gapPt) {
  if (controlQ == nullptr) {
    if (!frameQ.isNull()) {
      frameQ->Ring(nullptr, {});
    }
    return;
  }
  if (frameQ.isNull()) {
    frameQ = new KeyboardFocusFrame(radius, gapPt);
  }
  frameQ->Ring(controlQ, rectInControl);
}

}  // namespace Main::Ui
