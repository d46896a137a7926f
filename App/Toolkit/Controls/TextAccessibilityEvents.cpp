#include "Toolkit/Controls/TextAccessibilityEvents.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui::TextAccessibilityEvents {

namespace {

constexpr QChar kBullet = QChar(0x2022);

// A selection or caret event held back: what it said, made anew when it goes.
struct HeldEvent {
  QAccessible::Event type;
  int selectionStart;
  int selectionEnd;
  int cursor;
};

struct FilterState {
  bool installed = false;
  QAccessible::UpdateHandler previousQ = nullptr;
  Sink sinkQ = nullptr;
  // The widget inside its focusInEvent, and the one whose held events wait
  // for its focus event.
  QPointer<QObject> takingFocus;
  QPointer<QObject> awaitingFocus;
  std::vector<HeldEvent> held;
  bool flushPosted = false;
  // The widget inside its focusOutEvent.
  QPointer<QObject> leavingFocus;
};

FilterState& State() {
  static FilterState state;
  return state;
}

// Passes an event on: to the test's sink, else to the handler installed
// before the filter, else to the platform's bridge.
void Deliver(QAccessibleEvent* event) {
  FilterState const& state = State();
  if (state.sinkQ != nullptr) {
    state.sinkQ(event);
    return;
  }
  if (state.previousQ != nullptr) {
    state.previousQ(event);
    return;
  }
  // Qt itself hands an event to the bridge when no handler is installed. It
  // applied a table's model change to the table's interface before calling
  // the handler, and the bridge ignores that event: sending it through again
  // would apply the change twice.
  if (event->type() == QAccessible::TableModelChanged) {
    return;
  }
  // The bridge would send a new name without the name.
  if (event->type() == QAccessible::NameChanged && SendNameChangeWithTheName(event->accessibleInterface())) {
    return;
  }
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&Filter);
}

bool IsTextChange(QAccessible::Event type) {
  return type == QAccessible::TextInserted || type == QAccessible::TextRemoved || type == QAccessible::TextUpdated;
}

// Whether a menu is open and the object is a control outside the menus: the
// keyboard is the menu's while it is open, but Qt hands the window's control
// its focus back between two menus of the bar (and tells of it), with the next
// menu already open.
bool IsKeptFromOpenMenu(QObject* object) {
  if (object == nullptr || !object->isWidgetType() ||
      qobject_cast<QMenu*>(QApplication::activePopupWidget()) == nullptr) {
    return false;
  }
  auto* const widget = static_cast<QWidget*>(object);
  return qobject_cast<QMenuBar*>(widget) == nullptr && qobject_cast<QMenu*>(widget->window()) == nullptr;
}

// Whether the object is a widget that does not have the keyboard focus.
bool IsWidgetWithoutFocus(QObject* object) {
  return object != nullptr && object->isWidgetType() && !static_cast<QWidget*>(object)->hasFocus();
}

bool HidesItsText(QObject* object) {
  auto const* edit = qobject_cast<QLineEdit const*>(object);
  return edit != nullptr && edit->echoMode() != QLineEdit::Normal;
}

QString Mask(QString const& text) { return QString(text.size(), kBullet); }

void DeliverMasked(QAccessibleEvent* event) {
  QObject* const object = event->object();
  switch (event->type()) {
    case QAccessible::TextInserted: {
      auto const* change = static_cast<QAccessibleTextInsertEvent const*>(event);
      QAccessibleTextInsertEvent masked(object, change->changePosition(), Mask(change->textInserted()));
      masked.setCursorPosition(change->cursorPosition());
      Deliver(&masked);
      break;
    }
    case QAccessible::TextRemoved: {
      auto const* change = static_cast<QAccessibleTextRemoveEvent const*>(event);
      QAccessibleTextRemoveEvent masked(object, change->changePosition(), Mask(change->textRemoved()));
      masked.setCursorPosition(change->cursorPosition());
      Deliver(&masked);
      break;
    }
    default: {
      auto const* change = static_cast<QAccessibleTextUpdateEvent const*>(event);
      QAccessibleTextUpdateEvent masked(object, change->changePosition(), Mask(change->textRemoved()),
                                        Mask(change->textInserted()));
      masked.setCursorPosition(change->cursorPosition());
      Deliver(&masked);
      break;
    }
  }
}

void Hold(QAccessibleEvent* event) {
  auto const* cursorEvent = static_cast<QAccessibleTextCursorEvent const*>(event);
  HeldEvent held{event->type(), 0, 0, cursorEvent->cursorPosition()};
  if (event->type() == QAccessible::TextSelectionChanged) {
    auto const* selection = static_cast<QAccessibleTextSelectionEvent const*>(event);
    held.selectionStart = selection->selectionStart();
    held.selectionEnd = selection->selectionEnd();
  }
  State().held.push_back(held);
}

// Sends what was held, in order, unless its widget is gone.
void Flush() {
  FilterState& state = State();
  QPointer<QObject> const widget = std::exchange(state.awaitingFocus, nullptr);
  std::vector<HeldEvent> const held = std::exchange(state.held, {});
  if (widget.isNull()) {
    return;
  }
  for (HeldEvent const& event : held) {
    if (event.type == QAccessible::TextSelectionChanged) {
      QAccessibleTextSelectionEvent selection(widget.data(), event.selectionStart, event.selectionEnd);
      selection.setCursorPosition(event.cursor);
      Deliver(&selection);
    } else {
      QAccessibleTextCursorEvent caret(widget.data(), event.cursor);
      Deliver(&caret);
    }
  }
}

// Follows the application's focus: every widget is taking the focus from its
// focus-in event until the application has told of the change (the accessible
// focus event comes right after), and giving it up from its focus-out event
// until then. Focus that a pop-up takes and gives back is no change: the
// widget keeps its selection and no focus event is announced.
class FocusWatcher final : public QObject {
 public:
  static void InstallOnce() {
    static QPointer<FocusWatcher> watcher;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (watcher.isNull() && application != nullptr) {
      watcher = new FocusWatcher(application);
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    bool const focusIn = event->type() == QEvent::FocusIn;
    if ((focusIn || event->type() == QEvent::FocusOut) && watched->isWidgetType() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      if (focusIn) {
        taking_.reset();
        taking_.emplace(watched);
      } else {
        leaving_.reset();
        leaving_.emplace(watched);
      }
      EndOnTheNextTurn();
    }
    return false;
  }

 private:
  explicit FocusWatcher(QApplication* application) : QObject(application) {
    application->installEventFilter(this);
    connect(application, &QApplication::focusChanged, this, [this] { End(); });
  }

  void End() {
    taking_.reset();
    leaving_.reset();
  }

  // A change that the application never tells of ends on the event loop's
  // next turn.
  void EndOnTheNextTurn() {
    if (endPosted_) {
      return;
    }
    endPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          endPosted_ = false;
          End();
        },
        Qt::QueuedConnection);
  }

  std::optional<FocusInScope> taking_;
  std::optional<FocusOutScope> leaving_;
  bool endPosted_ = false;
};

}  // namespace

void InstallOnce() {
  FilterState& state = State();
  if (!state.installed) {
    state.installed = true;
    state.previousQ = QAccessible::installUpdateHandler(&Filter);
  }
  FocusWatcher::InstallOnce();
}

void Filter(QAccessibleEvent* event) {
  FilterState& state = State();
  QObject* const object = event->object();
  QAccessible::Event const type = event->type();
  if (type == QAccessible::Focus && IsKeptFromOpenMenu(object)) {
    return;
  }
  bool const selectionOrCaret = type == QAccessible::TextSelectionChanged || type == QAccessible::TextCaretMoved;
  if (selectionOrCaret && object != nullptr && object == state.takingFocus) {
    Hold(event);
    return;
  }
  if (type == QAccessible::TextCaretMoved && IsWidgetWithoutFocus(object)) {
    return;
  }
  if (!state.awaitingFocus.isNull()) {
    if (type == QAccessible::Focus && object == state.awaitingFocus) {
      Deliver(event);
      Flush();
      return;
    }
    // Anything more from the widget, or the focus going elsewhere, comes after
    // what the widget said before.
    if (type == QAccessible::Focus || object == state.awaitingFocus) {
      Flush();
    }
  }
  if (type == QAccessible::TextSelectionChanged && object != nullptr && object == state.leavingFocus) {
    return;
  }
  if (IsTextChange(type) && HidesItsText(object)) {
    DeliverMasked(event);
    return;
  }
  Deliver(event);
}

void SetSinkForTesting(Sink sinkQ) { State().sinkQ = sinkQ; }

FocusInScope::FocusInScope(QObject* widget) {
  FilterState& state = State();
  if (!state.awaitingFocus.isNull()) {
    Flush();
  }
  state.takingFocus = widget;
}

FocusInScope::~FocusInScope() {
  FilterState& state = State();
  QObject* const widget = state.takingFocus.data();
  state.takingFocus = nullptr;
  if (state.held.empty() || widget == nullptr) {
    state.held.clear();
    return;
  }
  state.awaitingFocus = widget;
  // Should no focus event come (the focus given by a path that announces
  // none), what was held goes out on the event loop's next turn.
  if (!state.flushPosted && QCoreApplication::instance() != nullptr) {
    state.flushPosted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
          State().flushPosted = false;
          Flush();
        },
        Qt::QueuedConnection);
  }
}

FocusOutScope::FocusOutScope(QObject* widget) { State().leavingFocus = widget; }

FocusOutScope::~FocusOutScope() { State().leavingFocus = nullptr; }

}  // namespace Main::Ui::TextAccessibilityEvents
