#include "Ui/App/FirstPaintLog.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Log.hpp"

namespace Main::Ui::App {

namespace {

// Watches the application's events (a window covered by its views may get no
// paint event of its own) until the first paint inside the window; it belongs
// to the window, so it goes with it.
class FirstPaintWatcher final : public QObject {
 public:
  FirstPaintWatcher(QWidget* window, std::string text) : QObject(window), window_(window), text_(std::move(text)) {
    QCoreApplication::instance()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_ || event->type() != QEvent::Paint) {
      return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_) {
      return false;
    }
    done_ = true;
    QCoreApplication::instance()->removeEventFilter(this);
    // After the whole window is painted and handed to the screen.
    QTimer::singleShot(0, this, [this] {
      LogStdString(text_);
      deleteLater();
    });
    return false;
  }

 private:
  QWidget* const window_;
  std::string const text_;
  bool done_ = false;
};

}  // namespace

void LogWhenFirstPainted(QWidget* window, std::string text) {
  CHECK(window != nullptr && window->isWindow());
  new FirstPaintWatcher(window, std::move(text));
}

}  // namespace Main::Ui::App
