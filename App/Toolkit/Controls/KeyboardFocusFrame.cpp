#include "Toolkit/Controls/KeyboardFocusFrame.hpp"

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QPainter>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui {

KeyboardFocusFrame::KeyboardFocusFrame(QObject* owner, double radius, double gapPt) : radius_(radius), gapPt_(gapPt) {
  CHECK(owner != nullptr);
  // QFocusFrame already lets the mouse through and takes no focus; a drop on
  // the ring goes to what lies under it.
  setAttribute(Qt::WA_AcceptDrops, false);
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setFocusPolicy(Qt::NoFocus);
  hide();
  QObject::connect(owner, &QObject::destroyed, this, [this] { delete this; });
}

KeyboardFocusFrame::~KeyboardFocusFrame() { Unwatch(); }

void KeyboardFocusFrame::Ring(QWidget* controlQ, QRectF const& rectInControl) {
  if (controlQ_.data() != controlQ) {
    Unwatch();
    controlQ_ = controlQ;
  }
  rectInControl_ = rectInControl;
  Follow();
  update();
}

QRectF KeyboardFocusFrame::GetRingedRectInParent() const {
  QWidget* const host = parentWidget();
  if (controlQ_.isNull() || host == nullptr || !host->isAncestorOf(controlQ_.data())) {
    return {};
  }
  return rectInControl_.translated(QPointF(controlQ_->mapTo(host, QPoint(0, 0))));
}

QWidget* KeyboardFocusFrame::HostFor(QWidget* control) {
  QWidget* below = control;
  for (QWidget* ancestor = control->parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
    if (ancestor->isWindow()) {
      return ancestor;
    }
    if (qobject_cast<QAbstractScrollArea*>(ancestor) != nullptr) {
      return below != control ? below : ancestor;
    }
    below = ancestor;
  }
  return nullptr;
}

void KeyboardFocusFrame::Watch(QWidget* host) {
  for (QWidget* widget = controlQ_.data(); widget != nullptr; widget = widget->parentWidget()) {
    widget->installEventFilter(this);
    watched_.emplace_back(widget);
    if (widget == host) {
      break;
    }
  }
}

void KeyboardFocusFrame::Unwatch() {
  for (QPointer<QWidget> const& widget : watched_) {
    if (!widget.isNull()) {
      widget->removeEventFilter(this);
    }
  }
  watched_.clear();
}

void KeyboardFocusFrame::Follow() {
  QWidget* const control = controlQ_.data();
  QWidget* const host = control != nullptr ? HostFor(control) : nullptr;
  if (host == nullptr) {
    Unwatch();
    hide();
    return;
  }
  if (watched_.empty() || watched_.back().data() != host) {
    Unwatch();
    Watch(host);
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
  if (!watched_.empty() && watched == watched_.back().data()) {
    // The host: a widget added there later would be stacked above the ring.
    if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child() != this &&
        isVisibleTo(parentWidget())) {
      raise();
    }
    return false;
  }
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
      if (watched == controlQ_.data()) {
        hide();
      }
      break;
    default:
      break;
  }
  return false;
}

void KeyboardFocusFrame::paintEvent(QPaintEvent* /*event*/) {
  QRectF const ringed = GetRingedRectInParent();
  if (ringed.isNull()) {
    return;
  }
  QPainter painter(this);
  PaintKeyboardFocusRing(&painter, ringed.translated(-QPointF(pos())), radius_, gapPt_);
}

void RingWithKeyboardFocusFrame(QPointer<KeyboardFocusFrame>& frameQ, QObject* owner, QWidget* controlQ,
                                QRectF const& rectInControl, double radius, double gapPt) {
  CHECK(owner != nullptr);
  if (controlQ == nullptr) {
    if (!frameQ.isNull()) {
      frameQ->Ring(nullptr, {});
    }
    return;
  }
  if (frameQ.isNull()) {
    frameQ = new KeyboardFocusFrame(owner, radius, gapPt);
  }
  frameQ->Ring(controlQ, rectInControl);
}

}  // namespace Main::Ui
