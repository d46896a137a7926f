// The window as the rest of the program sees it: the Window interface, the
// window's side for views, controllers, modal windows and panels
// (WindowInternal), and what a view needs of the native window it sits in. The
// windows themselves (the facade WindowImp, its core and the native window)
// live with the other windows in Toolkit/Window/.
//
// A window is a top-level QWidget (a window-modal QDialog for a sheet, an
// application-modal QDialog for an application-modal window) holding one root
// controller, whose root view fills the window's content and follows its size.
//
// Coordinates are Qt's: points, growing downward, frames in global screen
// coordinates including the window decoration.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/View.hpp"

class QWidget;

namespace Main::Ui {

class Controller;
class MainMenuChainLink;

// How a window is shown.
enum class WindowPresentation : uint32_t {
  Window = 0,    // an ordinary window
  Sheet = 1,     // a window-modal dialog over its owner window
  AppModal = 2,  // an application-modal window with its own event loop
};

// What the user's closing of an ordinary window does.
enum class WindowCloseBehaviour : uint32_t {
  ReportClosed = 0,        // HandleUserClosed
  ReportCloseRequest = 1,  // HandleUserCloseRequest
  Terminate = 2,           // closing the window quits the application
};

class Window : public virtual Interface {
 public:
  virtual std::shared_ptr<Window> GetSharedPtr() = 0;
  // Shows the window, raises it and makes it the active window.
  virtual void MakeKeyAndOrderFront() = 0;
  // The frame in global screen coordinates, the title bar included.
  virtual Rect GetFramePt() = 0;
  virtual void SetFramePt(Rect frame) = 0;
  // Resizes for the content size (or, when none is given, the initial
  // content size), then centres the window.
  virtual void SetContentSize(std::optional<Size> size) = 0;
  virtual Size FrameSizeForContentSize(Size size, std::optional<double> pixelsPerPoint) = 0;
  // Moves the window to the reference window's screen, sizes it for the
  // content size the function gives for that screen's scale, and centres it.
  virtual void PlaceOnScreen(Window* referenceWindow, std::function<Size(double)> const& contentSizeForScale) = 0;
  // Whether it is the application's main window: the active window, or the
  // owner of the active sheet.
  virtual bool IsMain() = 0;
  // Whether it is the active window (takes the keyboard).
  virtual bool IsKey() = 0;
  virtual WindowFrontness GetFrontness() = 0;
  // The listener's owner hears of every frontness change while it is registered.
  virtual void AddFrontnessChangeListener(WindowFrontnessChangeListener* listener) = 0;
  // 1 when it was registered here (and is no longer), else 0.
  virtual int RemoveFrontnessChangeListener(WindowFrontnessChangeListener* listener) = 0;
  // The part of the content covered by the title bar (always zero here: the
  // title bar is the desktop's).
  virtual Inset GetContentInsetsPt() = 0;
  // The root view's frame less the content insets.
  virtual Rect GetContentLayoutRectPt() = 0;
  // A window without a root controller stops the program.
  virtual Controller* GetRootController() = 0;
  virtual void ReplaceRootController(Controller* controller) = 0;
  // The root controller's root view (or the bare window's root view); none
  // stops the program.
  virtual View* GetRootView() = 0;
  virtual std::optional<Main::String> GetTitleQ() = 0;
  virtual void SetTitleQ(std::optional<Main::String> title) = 0;
  virtual bool IsVisible() = 0;
  // Shows the window in its presentation; an application-modal window
  // returns only when it has been closed.
  virtual void Show() = 0;
  virtual void Close() = 0;
  virtual double GetBackingScaleFactor() = 0;
  // Hover effects are suppressed unless the window is active, not being
  // resized and shows no sheet.
  virtual bool IsHoveringBlocked() = 0;
  virtual bool IsInteractionBlocked() = 0;
  // Whether the window may take input now, given the application's modal
  // windows and its own sheet.
  virtual bool IsInteractionAllowed() = 0;
};

// The window's side that views, controllers, modal windows and panels use.
class WindowInternal : public virtual Interface {
 public:
  // True while the user's close of an application-modal window is reported.
  virtual bool IsHandlingUserCloseRequest() = 0;
  virtual void AddKeyboardInputListener(WindowKeyboardInputListener* listener) = 0;
  virtual int RemoveKeyboardInputListener(WindowKeyboardInputListener* listener) = 0;
  virtual MainMenuChainLink* GetMainMenuChainLink() = 0;
  // Whatever is shown as a sheet on the window brackets its time on screen
  // with these; beginning twice or ending what was not begun stops the
  // program. The sheet may be null (a file panel).
  virtual void BeginAttachedSheet(Window* sheetQ) = 0;
  virtual void EndAttachedSheet(Window* sheetQ) = 0;
  // The sheet between the two calls (null when none, or when it was begun
  // without a window).
  virtual Window* GetAttachedSheetQ() = 0;
};

// The window's own side; a null window or one that is not ours stops the program.
WindowInternal* WindowInternalFromWindow(Window* window);

// What views and text controls ask of the program's native window they are
// in (the top-level widget).
class NativeWindowFirstResponderSupport {
 public:
  virtual ~NativeWindowFirstResponderSupport() = default;
  // The window's owner has begun taking it down.
  virtual bool IsOwnerBeingDestroyed() const = 0;
  // The window is being shown (an application-modal Show, or the first show
  // of the root view).
  virtual bool IsOwnerPerformingShow() const = 0;
  // A press in a native view of the window (ViewCoreImp::HandleAnyMouseDownInView).
  // The focus widget's native view (the widget or its nearest native ancestor
  // with a delegate) loses the focus when it is not the pressed view and its
  // core agrees (ShouldResignFirstResponderOnMouseDown); on a view that may
  // move the window, a left press only asks for a second report at the
  // release, and the focus stays when the mouse was dragged in between. The
  // window itself then holds the focus, so no control has it. A null retry
  // flag stops the program.
  virtual void HandleAnyMouseDownInView(View* pressedView, QWidget* nativeView, bool leftMouse, bool leftMouseUp,
                                        bool* retryOnLeftMouseUp) = 0;
  // The mouse was dragged (past Qt's start-drag distance) with the left
  // button held since the last left press.
  virtual void HandleMouseDragged() = 0;
};
// The program's native window that holds the widget, or null.
NativeWindowFirstResponderSupport* NativeWindowFirstResponderSupportOfWidgetQ(QWidget* widget);

// The program's window that owns a native window, or null for a widget of
// another kind; a null widget stops the program.
Window* WindowFromNativeWindowQ(QWidget* nativeWindow);
// The same, also null for a native window whose program window is gone.
Window* LiveWindowFromNativeWindowQ(QWidget* nativeWindow);
// The native window of one of the program's windows; a null window stops the program.
QWidget* NativeWindowFromWindow(Window* window);

}  // namespace Main::Ui
