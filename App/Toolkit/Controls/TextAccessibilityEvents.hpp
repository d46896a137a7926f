// What assistive technologies hear of the text controls, beyond what their
// accessible interfaces answer: Qt's line edit raises its accessibility events
// with its plain text in them, and in an order that a screen reader reads as
// two things happening. One filter, installed as Qt's accessibility update
// handler, sits between the widgets and the platform's bridge and mends that:
//
// - A line edit that hides its text (any echo mode but Normal) never sends a
//   character of it: each text inserted, removed or replaced reaches the bridge
//   as one bullet (U+2022) per character, at the same offsets, as its text
//   interface shows it.
// - A text control that takes the focus is announced before what it does on
//   taking it (Tab into a field selects its text): what it says of its
//   selection and caret meanwhile waits until its focus event has gone out.
// - A text control that gives up the focus says nothing of the selection it
//   drops on leaving (it is not the user's doing and nobody reads it then).
// - A text control without the focus says nothing of its caret: it moves then
//   only by the program's doing (the text emptied while the focus is
//   elsewhere, or before the control shows), and a screen reader that reads
//   such a move late, once the control shows and has taken the focus, takes
//   the control in silently and then says nothing when its focus comes.
// - While a menu is open the keyboard is the menu's: a control outside the
//   menus that Qt gives the focus meanwhile (the window's focused control, as
//   the keyboard moves from one menu of the bar to the next) is not announced.
//
// All but the first follow the application's focus, so they hold for every
// widget of the program, the program's own text fields and the line edits of
// Qt's dialogs alike.
//
// Being the one way from the widgets to the bridge, the filter mends one more
// thing, for every control: a new name reaches the bus with the name in it
// (SendNameChangeWithTheName, ControlHelpers.hpp), where Qt's bridge would send
// the object in its place and a screen reader would say nothing of a control
// renamed under the focus.
//
// Qt calls the handler only while assistive technology listens (not on the
// offscreen platform): everything else goes on to the bridge as it came, on the
// main thread, in order.
#pragma once

#include <QAccessible>
#include <QObject>

namespace Main::Ui::TextAccessibilityEvents {

// Installs the filter on the first call, in front of whatever handler was
// installed before (which then gets what the filter passes on), and, once
// there is a QApplication, what follows its focus: a widget's focus-in event
// opens a FocusInScope, its focus-out event a FocusOutScope, and either ends
// when the application tells of the focus change (QApplication::focusChanged,
// right before the accessible focus event) or on the event loop's next turn.
// Focus events for a pop-up are no change and open none.
void InstallOnce();

// While one lives, the widget is taking the focus: its text selection and caret
// events wait for its focus event, and go out right after it (or before
// anything else the widget says, before another focus event, or on the next
// turn of the event loop when no focus event comes).
class FocusInScope {
 public:
  explicit FocusInScope(QObject* widget);
  ~FocusInScope();
  FocusInScope(FocusInScope const&) = delete;
  FocusInScope& operator=(FocusInScope const&) = delete;
};

// While one lives, the widget is giving up the focus: its text selection events
// are dropped.
class FocusOutScope {
 public:
  explicit FocusOutScope(QObject* widget);
  ~FocusOutScope();
  FocusOutScope(FocusOutScope const&) = delete;
  FocusOutScope& operator=(FocusOutScope const&) = delete;
};

// Tests: the filter as Qt calls it, and where it sends what it passes on
// instead of the previous handler or the bridge (null: back to those).
void Filter(QAccessibleEvent* event);
using Sink = void (*)(QAccessibleEvent* event);
void SetSinkForTesting(Sink sinkQ);

}  // namespace Main::Ui::TextAccessibilityEvents
