// Shows a scene's focus ring: the ring is drawn only for a focus the keyboard moved.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QObject>
#include <QWidget>

namespace Qvshots {

// Marks the window's focus as moved by the keyboard whenever the watched
// widget gets it (activating the window clears the mark), so that the focus
// ring shows: a focus that arrives for another reason (the window coming to
// the front with the focus set before it was shown) arrives as from Tab.
class KeyboardFocusMark : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      static_cast<QWidget*>(watched)->window()->setAttribute(Qt::WA_KeyboardFocusChange);
      if (static_cast<QFocusEvent*>(event)->reason() != Qt::TabFocusReason) {
        QFocusEvent fromTab(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(watched, &fromTab);
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace Qvshots
