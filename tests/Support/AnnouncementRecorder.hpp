// What a screen reader is told in this process: every notification that
// appears in a window's status bar, as assistive technology sees it (role and
// name through Qt's accessibility interfaces), in the order they appear.
// Qt reports a widget's appearance to assistive technology as it shows it;
// the recorder sees the same moment through the application's show events.
#pragma once

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <string>
#include <vector>

namespace TestSupport {

class AnnouncementRecorder final : public QObject {
 public:
  AnnouncementRecorder() { qApp->installEventFilter(this); }
  ~AnnouncementRecorder() override { qApp->removeEventFilter(this); }
  AnnouncementRecorder(AnnouncementRecorder const&) = delete;
  AnnouncementRecorder& operator=(AnnouncementRecorder const&) = delete;

  std::vector<std::string> said;
  // The window of each message, in the same order.
  std::vector<QWidget*> windows;

  // The notifications of the window's status bar that show now.
  static std::vector<std::string> ShownInStatusBar(QWidget* window) {
    std::vector<std::string> shown;
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(window);
    for (int i = 0; accessible != nullptr && i < accessible->childCount(); ++i) {
      QAccessibleInterface* const bar = accessible->child(i);
      for (int j = 0; bar != nullptr && bar->role() == QAccessible::StatusBar && j < bar->childCount(); ++j) {
        QAccessibleInterface* const item = bar->child(j);
        if (item != nullptr && item->role() == QAccessible::Notification && !item->state().invisible) {
          shown.push_back(item->text(QAccessible::Name).toStdString());
        }
      }
    }
    return shown;
  }

  // Whether a message that appeared contains the text.
  bool Heard(std::string const& text) const {
    for (std::string const& message : said) {
      if (message.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show && object->isWidgetType()) {
      QAccessibleInterface* const shown = QAccessible::queryAccessibleInterface(object);
      QAccessibleInterface* const parent = shown != nullptr ? shown->parent() : nullptr;
      if (shown != nullptr && shown->role() == QAccessible::Notification && parent != nullptr &&
          parent->role() == QAccessible::StatusBar) {
        said.push_back(shown->text(QAccessible::Name).toStdString());
        windows.push_back(static_cast<QWidget*>(object)->window());
      }
    }
    return false;
  }
};

}  // namespace TestSupport
