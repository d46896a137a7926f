#include "Toolkit/Controls/StatusAnnouncement.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <iterator>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/View/ViewCore.hpp"

namespace Main::Ui {

namespace {

// Announcements kept in a window: enough for a screen reader to read the
// newest ones a moment after they appeared.
constexpr size_t kKeptAnnouncements = 4;

// One announcement: a widget of no size that shows nothing and takes neither
// the focus nor the mouse.
class AnnouncementWidget final : public QWidget {
 public:
  AnnouncementWidget(QWidget* parent, QString const& message) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    setAccessibleName(message);
  }
};

// A window's status area for assistive technology, of no size.
class AnnouncerWidget final : public QWidget {
 public:
  explicit AnnouncerWidget(QWidget* window) : QWidget(window) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    show();
  }

  // The newest announcement shows; the one before is hidden, the oldest beyond
  // the kept ones go.
  void Say(QString const& message) {
    if (!kept_.empty() && kept_.back() != nullptr) {
      kept_.back()->hide();
    }
    auto* const announcement = new AnnouncementWidget(this, message);
    kept_.emplace_back(announcement);
    announcement->show();
    while (kept_.size() > kKeptAnnouncements) {
      delete kept_.front().data();
      kept_.pop_front();
    }
  }

 private:
  std::deque<QPointer<AnnouncementWidget>> kept_;
};

class AnnouncerAccessible final : public QAccessibleWidget {
 public:
  explicit AnnouncerAccessible(AnnouncerWidget* widget) : QAccessibleWidget(widget, QAccessible::StatusBar) {}
};

class AnnouncementAccessible final : public QAccessibleWidget {
 public:
  explicit AnnouncementAccessible(AnnouncementWidget* widget) : QAccessibleWidget(widget, QAccessible::Notification) {}
};

AnnouncerWidget* AnnouncerOf(QWidget* window) {
  for (QObject* const child : window->children()) {
    if (auto* const found = dynamic_cast<AnnouncerWidget*>(child)) {
      return found;
    }
  }
  InstallAccessibleFactoryOnce<AnnouncerWidget, AnnouncerAccessible>();
  InstallAccessibleFactoryOnce<AnnouncementWidget, AnnouncementAccessible>();
  return new AnnouncerWidget(window);
}

bool Shows(QWidget const* widget) { return widget->isVisible() && !ShowsNothing(widget); }

// A screen reader tells a notification inside a dialog together with the
// whole dialog (its title and every text in it) before the message.
bool IsDialog(QWidget* window) {
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(window);
  return accessible != nullptr && accessible->role() == QAccessible::Dialog;
}

// The shown window that says what a window says: the window itself, or the
// one it was shown over when it is a dialog (a sheet) or no longer shown (a
// sheet that ended); none when no window on the way is shown.
QWidget* SayingWindowQ(QWidget* window) {
  while ((!window->isVisible() || IsDialog(window)) && window->parentWidget() != nullptr) {
    window = window->parentWidget()->window();
  }
  return window->isVisible() ? window : nullptr;
}

// Each message a sentence of its own: a full stop joins one that has no
// closing mark of its own to the next.
void AppendSentence(QString& text, QString const& message) {
  if (!text.isEmpty()) {
    QChar const last = text.back();
    text += (last == u'.' || last == u'!' || last == u'?' || last == u':') ? QStringLiteral(" ")
                                                                           : QStringLiteral(". ");
  }
  text += message;
}

struct Pending {
  QPointer<QWidget> widget;
  // A sheet takes its views with it as it closes (and goes): the window that
  // said what the sheet says when the message was given is kept.
  QPointer<QWidget> sayingWindowWhenGiven;
  bool shownWhenGiven = false;
  QString message;
};

std::vector<Pending>& PendingAnnouncements() {
  static std::vector<Pending> pending;
  return pending;
}

void SayPending() {
  std::vector<Pending> pending;
  pending.swap(PendingAnnouncements());
  // Views shown or moved in this pass are framed before their showing is judged.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Per window, in the order of the first message for it.
  std::vector<std::pair<QPointer<QWidget>, std::vector<QString>>> batches;
  for (Pending const& item : pending) {
    if (item.widget == nullptr || !(item.shownWhenGiven || Shows(item.widget))) {
      continue;
    }
    QWidget* const own = item.widget->window();
    QWidget* const window = own->isVisible() ? SayingWindowQ(own) : item.sayingWindowWhenGiven.data();
    if (window == nullptr || !window->isVisible()) {
      continue;
    }
    auto batch = batches.begin();
    while (batch != batches.end() && batch->first != window) {
      ++batch;
    }
    if (batch == batches.end()) {
      batches.emplace_back(window, std::vector<QString>{});
      batch = std::prev(batches.end());
    }
    std::vector<QString>& messages = batch->second;
    if (std::find(messages.begin(), messages.end(), item.message) == messages.end()) {
      messages.push_back(item.message);
    }
  }
  for (auto const& [window, messages] : batches) {
    if (window == nullptr) {
      continue;
    }
    QString text;
    for (QString const& message : messages) {
      AppendSentence(text, message);
    }
    AnnouncerOf(window)->Say(text);
  }
}

}  // namespace

void AnnounceStatus(View* view, String const& message) {
  CHECK(view != nullptr);
  QWidget* const widget = ViewCoreImp::FromView(view)->GetNativeView();
  if (message.GetStdString().empty() || widget == nullptr) {
    return;
  }
  std::vector<Pending>& pending = PendingAnnouncements();
  if (pending.empty()) {
    // Past the pass that made the change and past what that pass left for
    // the next one (its layout, the focus given to a new page's first control).
    QTimer::singleShot(0, [] { QTimer::singleShot(0, [] { SayPending(); }); });
  }
  pending.push_back(Pending{widget, SayingWindowQ(widget->window()), Shows(widget), MakeQString(message)});
}

}  // namespace Main::Ui
