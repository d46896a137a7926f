// The least of a window that the view toolkit needs until the windows are
// built in full: a top-level QWidget holding one root view, the registries in
// which view cores register for frontness changes and keyboard input, and the
// parent record of its root view. The root view fills the window's content
// area and follows its size.
//
// The window also owns the keyboard focus rules: a press anywhere in it ends
// the editing of the focused control unless that control's core keeps it
// (Qt alone leaves the focus in a text field when a click lands on something
// that takes no focus), and Tab and Backtab follow the controls' places on
// screen, not the order in which their widgets were made.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui {

class Window : public virtual Interface {
 public:
  virtual std::shared_ptr<Window> GetSharedPtr() = 0;
  // Whether it is the application's main (active) window.
  virtual bool IsMain() = 0;
  virtual WindowFrontness GetFrontness() = 0;
  // The listener's owner hears of every frontness change while it is registered.
  virtual void AddFrontnessChangeListener(WindowFrontnessChangeListener* listener) = 0;
};

class WindowImp : public Initable,
                  public virtual Window,
                  public virtual ViewParentRef::ChildDelegate,
                  public std::enable_shared_from_this<WindowImp> {
 public:
  static std::shared_ptr<WindowImp> Make();
  // The window's own side; a window that is not one of ours stops the program.
  static WindowImp* InternalFromWindow(Window* window);

  WindowImp();
  ~WindowImp() override;
  WindowImp(WindowImp const&) = delete;
  WindowImp& operator=(WindowImp const&) = delete;

  void PostInit() override;
  void Deinit() override;

  std::shared_ptr<Window> GetSharedPtr() override;
  bool IsMain() override;
  WindowFrontness GetFrontness() override;
  void AddFrontnessChangeListener(WindowFrontnessChangeListener* listener) override;
  uint32_t GetStage() override { return stage_; }

  void AddKeyboardInputListener(WindowKeyboardInputListener* listener);
  // Offers the key to the registered owners that can take it, until one handles it.
  bool DeliverKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState);
  // Tells every registered frontness listener the current frontness.
  void NotifyFrontnessChanged();

  // Whether the top-level widget is shown.
  bool IsVisible();
  // Blocked when the window is not the active one or the first flag is set
  // (a menu is up, say); otherwise the second flag decides.
  bool IsHoveringBlocked();
  // Each visible view of the tree hears of the change.
  void SetHoveringBlockedFlags(bool first, bool second);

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

  // Installs, replaces or (null) drops the root view. A view that already has
  // a parent stops the program.
  void SetRootViewQ(std::shared_ptr<View> view);
  View* GetRootViewQ() const { return rootView_.get(); }

  QWidget* GetNativeWindow() const { return nativeWindow_.get(); }
  void SetContentSizePt(Size size);
  // The root view takes the whole content area.
  void HandleNativeResize();

 private:
  class NativeWindow;

  uint32_t stage_ = 0;
  std::unique_ptr<QWidget> nativeWindow_;
  std::shared_ptr<View> rootView_;
  SimpleListenerRegistry frontnessListeners_;
  SimpleListenerRegistry keyboardInputListeners_;
  bool hoveringBlockedFirst_ = false;
  bool hoveringBlockedSecond_ = false;
  bool draggedSinceLeftPress_ = false;
};

// How far apart (in points) the tops of two widgets may lie and still count as
// one row of the tab order.
inline constexpr double kTabOrderRowTolerancePt = 6;

// The widgets that Tab visits in a top-level widget: its visible, enabled
// descendants that take focus by Tab (and stand for themselves, not through a
// focus proxy), in reading order of their places: rows from top to bottom,
// each from left to right. Null stops the program.
std::vector<QWidget*> TabOrderInReadingOrder(QWidget* window);

}  // namespace Main::Ui
