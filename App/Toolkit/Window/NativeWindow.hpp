// The native window: the top-level widget of every window of the program (a
// QWidget for an ordinary window, a QDialog for a sheet or an
// application-modal window). It sizes the root view through its delegate (the
// window core), reports activation, closing, showing, moves and resizes to it,
// and offers it every typed key before the focused widget or any menu shortcut
// sees it.
//
// The native window also owns the keyboard focus rules: a press anywhere in it
// ends the editing of the focused control unless that control's core keeps it
// (Qt alone leaves the focus in a text field when a click lands on something
// that takes no focus), and Tab and Backtab follow the controls' places on
// screen, not the order in which their widgets were made.
#pragma once

#include <memory>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/View/Window.hpp"

class QKeyEvent;
class QObject;
class QWidget;

namespace Main::Ui {

// What the native window reports to its owner (the window core).
class NativeWindowDelegate : public virtual Interface {
 public:
  // The program's window, kept alive while a close or a key is handled.
  virtual Window* NativeWindow_GetWindow() = 0;
  // The close button, a key or the desktop asks to close the window.
  virtual bool NativeWindow_HandleShouldClose() = 0;
  // The window closes (after NativeWindow_HandleShouldClose allowed it).
  virtual void NativeWindow_HandleWillClose() = 0;
  // The window became or stopped being the active window.
  virtual void NativeWindow_HandleActivationChanged() = 0;
  // The show bracket: from before the window's first paint until it is up.
  virtual void NativeWindow_HandleWillAppear() = 0;
  virtual void NativeWindow_HandleDidAppear() = 0;
  virtual void NativeWindow_HandleResized() = 0;
  virtual void NativeWindow_HandleMoved() = 0;
  // A typed key; true when handled.
  virtual bool NativeWindow_HandleKeyboardInput(KeyboardInput const& input,
                                                KeyboardInputExtraState const& extraState) = 0;
};

// What the window core asks of its native window beyond QWidget.
class NativeWindowControl : public NativeWindowFirstResponderSupport {
 public:
  virtual QWidget* GetWidget() = 0;
  // Whether the delegate is still there (ClearDelegate has not run).
  virtual bool HasDelegate() const = 0;
  // None stored (once cleared) stops the program.
  virtual NativeWindowDelegate* GetDelegate() const = 0;
  // From here the native window reports nothing more: the events Qt still
  // delivers to it (its hiding, a pending deletion, keys passing through)
  // reach nobody. None stored (cleared already) stops the program.
  virtual void ClearDelegate() = 0;
  // Whether one of the native window's handlers is running (a close or a key).
  virtual bool IsInHandler() const = 0;
  // Once only; a second time stops the program.
  virtual void SetOwnerBeingDestroyed() = 0;
  virtual void SetOwnerPerformingShow(bool flag) = 0;
  // Routes a key press (or the shortcut override that comes before it).
  virtual bool RouteKey(QKeyEvent const* event) = 0;
};

// A new native window reporting to the delegate: a dialog (for a sheet, over
// its parent, or for an application-modal window, without one) whose Escape
// reaches the window's keyboard routing rather than the dialog's reject, or
// else a plain top-level widget. A null delegate stops the program.
std::unique_ptr<QWidget> MakeNativeWindow(NativeWindowDelegate* delegate, bool dialog, QWidget* parentQ);
// The native window control of a widget that is one of the program's native
// windows, else null; a null widget stops the program.
NativeWindowControl* NativeWindowControlOfWidgetQ(QWidget* widget);

// Key equivalents follow one order in the whole application: the program
// window a key is typed in routes it first (its root controller tree, then
// its keyboard listeners); what the window leaves goes to the focused widget
// and then to the main menu's shortcuts. The main menu's shortcut filter sees
// a key before it is delivered (at its shortcut override) and asks the window
// here first; the key press that follows is then not routed a second time.
// Answers whether the window handled the key; false, without routing, when
// the receiver is not the first receiver of keys in a program window.
bool RouteKeyToProgramWindow(QObject* receiver, QKeyEvent const* event);
// The key press that would follow the last key routed ahead will not come
// (the shortcut it was carried out as used it up).
void ForgetKeyRoutedAhead();

// How far apart (in points) the tops of two widgets may lie and still count as
// one row of the tab order.
inline constexpr double kTabOrderRowTolerancePt = 6;

// The widgets that Tab visits in a top-level widget: its visible, enabled
// descendants that take focus by Tab (and stand for themselves, not through a
// focus proxy), in reading order: among the children of each widget, rows from
// top to bottom, each from left to right, every child followed by the tab stops
// inside it (a list's rows come together, before the bar under the list). A
// row gathers the widgets whose tops lie within the tolerance of its highest
// one's top or whose middles lie beside that one. A control whose face carries
// its siblings' controls (inside its rectangle, stacked above it) comes right
// after the last of them. Null stops the program.
std::vector<QWidget*> TabOrderInReadingOrder(QWidget* window);

// The first control of the window's tab order that lies inside the scope (the
// scope itself when it is one), once the layout passes still pending inside
// the scope have run; none when it holds none. Null stops the program.
QWidget* FirstControlInQ(QWidget* scope);
// Gives the keyboard focus to the first control of the tab order that lies
// inside the scope (the scope itself when it is one), when no shown, enabled
// control of the scope's window has it (it went with a screen or page taken
// away, or the window just came up); answers whether it did. Nothing happens
// outside a program window. Null stops the program.
//
// When Qt takes the focus from a control it hides or disables, no control
// holds it rather than the next control taking it, so that
// the screen that took the control away places it with these calls; what no
// screen placed goes, on the second turn of the event loop, to the first
// control of the closest shown ancestor of the lost control that holds one.
bool FocusFirstControlIfUnfocused(QWidget* scope);
// The same for the view's widget, from the event loop once the current event
// is handled; dropped when the widget is gone by then. Null stops the program.
void FocusFirstControlSoon(View* view);

}  // namespace Main::Ui
