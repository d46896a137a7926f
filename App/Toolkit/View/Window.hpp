// The program's windows. A window is a top-level QWidget (a window-modal
// QDialog for a sheet, an application-modal QDialog for an application-modal
// window) holding one root controller, whose root view fills the window's
// content and follows its size. A bare window (WindowImp::Make) has no root
// controller: a root view is set on it directly; the view toolkit's own tests
// and scenes use it.
//
// The window keeps the views informed of its state (frontness, whether
// hovering must be suppressed) and routes typed keys: first to the root
// controller's tree, then to the views registered for keyboard input, before
// the focused widget or any menu shortcut sees them.
//
// The window also owns the keyboard focus rules: a press anywhere in it ends
// the editing of the focused control unless that control's core keeps it
// (Qt alone leaves the focus in a text field when a click lands on something
// that takes no focus), and Tab and Backtab follow the controls' places on
// screen, not the order in which their widgets were made.
//
// Coordinates are Qt's: points, growing downward, frames in global screen
// coordinates including the window decoration.
#pragma once

#include <QEventLoop>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

class QKeyEvent;

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controller/Controller.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui {

class Controller;
class MainMenuChainLink;
class Menu;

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

// What the windows need of the application object. The application frame
// installs its implementation while it runs (SetWindowAppServicesQ); without
// one, the windows keep a modal-window stack of their own, nothing is
// terminating, and terminating quits the Qt event loop.
class WindowAppServices : public virtual Interface {
 public:
  virtual void PushModalWindow(Window* window) = 0;
  virtual void RemoveModalWindow(Window* window) = 0;
  virtual bool HasModalWindows() = 0;
  virtual Window* GetTopModalWindowQ() = 0;
  virtual bool IsTerminating() = 0;
  virtual void Terminate() = 0;
  virtual void HandleTerminatingWindowClosureConfirmed() = 0;
};
// Null goes back to the built-in services.
void SetWindowAppServicesQ(WindowAppServices* services);
WindowAppServices* GetWindowAppServices();

// The flags that text controls ask of the top-level widget they are in.
class NativeWindowFirstResponderSupport {
 public:
  virtual ~NativeWindowFirstResponderSupport() = default;
  // The window's owner has begun taking it down.
  virtual bool IsOwnerBeingDestroyed() const = 0;
  // The window is being shown (an application-modal Show, or the first show
  // of the root view).
  virtual bool IsOwnerPerformingShow() const = 0;
};
// The program's native window that holds the widget, or null.
NativeWindowFirstResponderSupport* NativeWindowFirstResponderSupportOfWidgetQ(QWidget* widget);

class WindowImp : public Initable,
                  public virtual Window,
                  public virtual WindowInternal,
                  public virtual NativeWindowRootControllerDelegate,
                  public virtual ViewParentRef::ChildDelegate,
                  public std::enable_shared_from_this<WindowImp> {
 public:
  // A bare ordinary window without a root controller.
  static std::shared_ptr<WindowImp> Make();
  // The window's own side; a null window or one that is not ours stops the program.
  static WindowImp* InternalFromWindow(Window* window);

  WindowImp();
  ~WindowImp() override;
  WindowImp(WindowImp const&) = delete;
  WindowImp& operator=(WindowImp const&) = delete;

  // Builds the native window, then installs the first root controller.
  void PostInit() override;
  // Detaches listeners, the root view and the root controller (disengaging
  // it); does not close the native window.
  void Deinit() override;

  // Window
  std::shared_ptr<Window> GetSharedPtr() override;
  void MakeKeyAndOrderFront() override;
  Rect GetFramePt() override;
  void SetFramePt(Rect frame) override;
  void SetContentSize(std::optional<Size> size) override;
  Size FrameSizeForContentSize(Size size, std::optional<double> pixelsPerPoint) override;
  void PlaceOnScreen(Window* referenceWindow, std::function<Size(double)> const& contentSizeForScale) override;
  bool IsMain() override;
  bool IsKey() override;
  WindowFrontness GetFrontness() override;
  void AddFrontnessChangeListener(WindowFrontnessChangeListener* listener) override;
  int RemoveFrontnessChangeListener(WindowFrontnessChangeListener* listener) override;
  Inset GetContentInsetsPt() override;
  Rect GetContentLayoutRectPt() override;
  Controller* GetRootController() override;
  void ReplaceRootController(Controller* controller) override;
  View* GetRootView() override;
  std::optional<Main::String> GetTitleQ() override;
  void SetTitleQ(std::optional<Main::String> title) override;
  bool IsVisible() override;
  void Show() override;
  void Close() override;
  double GetBackingScaleFactor() override;
  bool IsHoveringBlocked() override;
  bool IsInteractionBlocked() override;
  bool IsInteractionAllowed() override;

  // WindowInternal
  bool IsHandlingUserCloseRequest() override;
  void AddKeyboardInputListener(WindowKeyboardInputListener* listener) override;
  int RemoveKeyboardInputListener(WindowKeyboardInputListener* listener) override;
  MainMenuChainLink* GetMainMenuChainLink() override;
  void BeginAttachedSheet(Window* sheetQ) override;
  void EndAttachedSheet(Window* sheetQ) override;
  Window* GetAttachedSheetQ() override;

  uint32_t GetStage() override { return stage_; }

  // The root controller's native controller reports the show bracket.
  void NativeWindowRootController_HandleViewWillAppear() override;
  void NativeWindowRootController_HandleViewDidAppear() override;

  // Keyboard routing: the root controller's tree, then the registered owners
  // that can take input, until one handles it.
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState);
  // Offers the key to the registered owners that can take it, until one handles it.
  bool DeliverKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState);
  // Tells every registered frontness listener the current frontness.
  void NotifyFrontnessChanged();
  // Recomputes the hovering-blocked state; when it changed, every visible
  // view of the tree hears of it.
  void UpdateHoveringBlocked();
  // Extra reasons to block hovering (a menu is up, say).
  void SetHoveringBlockedFlags(bool first, bool second);
  // The start and end of a live resize by the user.
  void SetLiveResize(bool inProgress);

  // A press in a native view of the window (ViewCoreImp::HandleAnyMouseDownInView).
  // The focus widget's native view (the widget or its nearest native ancestor
  // with a delegate) loses the focus when it is not the pressed view and its
  // core agrees (ShouldResignFirstResponderOnMouseDown); on a view that may
  // move the window, a left press only asks for a second report at the
  // release, and the focus stays when the mouse was dragged in between. The
  // window itself then holds the focus, so no control has it. A null retry
  // flag stops the program.
  void HandleAnyMouseDownInView(View* pressedView, QWidget* nativeView, bool leftMouse, bool leftMouseUp,
                                bool* retryOnLeftMouseUp);
  // The mouse was dragged (past Qt's start-drag distance) with the left
  // button held since the last left press.
  void HandleMouseDragged();

  // A bare window's root view: installs, replaces or (null) drops it. A view
  // that already has a parent, or a window with a root controller, stops the
  // program.
  void SetRootViewQ(std::shared_ptr<View> view);
  View* GetRootViewQ() const { return rootView_.get(); }

  QWidget* GetNativeWindow() const { return nativeWindow_.get(); }
  // The main menu's bar inside the window (Linux windows carry their own):
  // laid out along the top, with the root view below it, so the content
  // keeps its size: the window grows by the bar's height (unless its frame
  // came from its autosave name, saved with the bar). Once per window; the
  // window's native window must be the bar's parent.
  void SetMenuBar(QMenuBar* bar);
  QMenuBar* GetMenuBarQ() const { return menuBar_.data(); }
  // Whether the user may close the window (its title bar has a close
  // button). The desktop may still ask to close one that has none: such a
  // close is refused, since only the program closes those windows.
  bool IsUserClosable();
  // The same for the minimise and maximise buttons.
  bool IsUserMinimizable();
  bool IsUserZoomable();
  // Resizes the content without moving the window.
  void SetContentSizePt(Size size);
  // The root view takes the whole content area.
  void HandleNativeResize();
  WindowPresentation GetPresentationNow() { return GetPresentation(); }

  // The native window's close: the user's close goes through ShouldClose
  // and the close behaviour; a close from Close() is let through.
  bool NativeWindow_HandleShouldClose();
  void NativeWindow_HandleWillClose();
  void NativeWindow_HandleActivationChanged();
  void NativeWindow_HandleFirstShow();

 protected:
  // Hooks a concrete window answers (the facade's questions).
  virtual std::optional<Rect> GetInitialFrameQ();
  virtual std::optional<Size> GetInitialContentSizeQ();
  virtual std::optional<Size> GetMinContentSizeQ();
  // Apply the initial content size even after a frame was restored.
  virtual bool ShouldForceInitialContentSize();
  // The first root controller; a bare window answers null (and then has none).
  virtual std::shared_ptr<Controller> MakeRootController();
  virtual bool ShouldClose();
  virtual WindowCloseBehaviour GetCloseBehaviour();
  virtual void HandleUserClosed();
  // The base stops the program: a window that keeps close behaviour 1 must answer it.
  virtual void HandleUserCloseRequest();
  virtual std::optional<bool> ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu);
  virtual bool HandleMainMenuItemSelected(long long itemId);

  // Hooks of the native side.
  virtual WindowPresentation GetPresentation();
  // The window a sheet is shown on; the base stops the program.
  virtual Window* GetSheetOwnerWindow();
  // Window flags (Qt::WindowFlags) of the native window; the base keeps them.
  virtual void AdjustWindowFlags(Qt::WindowFlags* flags);
  virtual void HandleNativeWindowMade(QWidget* nativeWindow);
  // Whether the user may resize the window (the program always may); asked once.
  virtual bool IsUserResizable();
  // The settings name under which the frame is saved and restored.
  virtual std::optional<Main::String> GetFrameAutosaveNameQ();

 private:
  friend Window* WindowFromNativeWindowQ(QWidget* nativeWindow);
  friend Window* LiveWindowFromNativeWindowQ(QWidget* nativeWindow);
  friend bool RouteKeyToProgramWindow(QObject* receiver, QKeyEvent const* event);
  class MainMenuLink;
  // What the window asks of its native window beyond QWidget.
  class NativeWindowControl : public NativeWindowFirstResponderSupport {
   public:
    virtual void ClearOwner() = 0;
    virtual WindowImp* GetOwnerQ() const = 0;
    virtual bool IsInHandler() const = 0;
    virtual void SetOwnerBeingDestroyed() = 0;
    virtual void SetOwnerPerformingShow(bool flag) = 0;
    // Routes a key press (or the shortcut override that comes before it).
    virtual bool RouteKey(QKeyEvent const* event) = 0;
  };
  template <class Base>
  class NativeWindowOf;

  std::unique_ptr<QWidget> MakeNativeWindow(WindowPresentation presentation);
  void HandleNativeWillAppear();
  void HandleNativeDidAppear();
  void SetNativePerformingShow(bool flag);
  void StopModalLoop();
  void ResizeNative(int width, int height);
  void InstallRootView(View* view);
  void UninstallRootView(View* view);
  void SaveFrameIfNamed();
  bool RestoreFrameIfNamed();
  int MenuBarHeight() const;
  bool HasTitleBarButton(Qt::WindowType button) const;

  uint32_t stage_ = 0;
  QPointer<QWidget> nativeWindow_;
  NativeWindowControl* nativeControl_ = nullptr;
  std::unique_ptr<MainMenuLink> mainMenuLink_;
  std::shared_ptr<Controller> rootController_;
  std::shared_ptr<View> rootView_;
  std::optional<Main::String> title_;
  std::optional<Main::String> frameAutosaveName_;
  SimpleListenerRegistry frontnessListeners_;
  SimpleListenerRegistry keyboardInputListeners_;
  bool userResizable_ = true;
  bool closing_ = false;
  bool handlingUserCloseRequest_ = false;
  std::optional<bool> hoveringBlockedCache_;
  bool liveResize_ = false;
  bool attachedSheetShown_ = false;
  Window* attachedSheet_ = nullptr;
  bool hoveringBlockedFirst_ = false;
  bool hoveringBlockedSecond_ = false;
  bool draggedSinceLeftPress_ = false;
  // The nested event loop of an application-modal Show.
  QPointer<QEventLoop> modalLoop_;
  QPointer<QMenuBar> menuBar_;
  bool frameFromAutosave_ = false;
};

// The program's window that owns a native window, or null for a widget of
// another kind; a null widget stops the program.
Window* WindowFromNativeWindowQ(QWidget* nativeWindow);
// The same, also null for a native window whose program window is gone.
Window* LiveWindowFromNativeWindowQ(QWidget* nativeWindow);
// The native window of one of the program's windows; a null window stops the program.
QWidget* NativeWindowFromWindow(Window* window);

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
// one's top or whose middles lie beside that one. Null stops the program.
std::vector<QWidget*> TabOrderInReadingOrder(QWidget* window);

// Gives the keyboard focus to the first control of the tab order that lies
// inside the scope, when no shown, enabled control of the scope's window has
// it (it went with a screen or page taken away, or the window just came up).
// Nothing happens outside a program window. Null stops the program.
void FocusFirstControlIfUnfocused(QWidget* scope);
// The same for the view's widget, from the event loop once the current event
// is handled; dropped when the widget is gone by then. Null stops the program.
void FocusFirstControlSoon(View* view);

}  // namespace Main::Ui
