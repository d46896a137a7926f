#include "Toolkit/Controls/TextAccessibilityEvents.hpp"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

#include <utility>
#include <vector>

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
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&Filter);
}

bool IsTextChange(QAccessible::Event type) {
  return type == QAccessible::TextInserted || type == QAccessible::TextRemoved || type == QAccessible::TextUpdated;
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

}  // namespace

void InstallOnce() {
  FilterState& state = State();
  if (state.installed) {
    return;
  }
  state.installed = true;
  state.previousQ = QAccessible::installUpdateHandler(&Filter);
}

void Filter(QAccessibleEvent* event) {
  FilterState& state = State();
  QObject* const object = event->object();
  QAccessible::Event const type = event->type();
  bool const selectionOrCaret = type == QAccessible::TextSelectionChanged || type == QAccessible::TextCaretMoved;
  if (selectionOrCaret && object != nullptr && object == state.takingFocus) {
    Hold(event);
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
