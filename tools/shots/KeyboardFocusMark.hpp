// Shows a scene's focus ring: the ring is drawn only for a focus the keyboard moved.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace Qvshots {

// Marks the window's focus as moved by the keyboard whenever the watched
// widget gets it (activating the window clears the mark), so that the focus
// ring shows.
class KeyboardFocusMark : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      static_cast<QWidget*>(watched)->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace Qvshots
