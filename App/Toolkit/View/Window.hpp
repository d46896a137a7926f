// The least of a window that the view toolkit needs until the windows are
// built in full: a top-level QWidget holding one root view, the registries in
// which view cores register for frontness changes and keyboard input, and the
// parent record of its root view. The root view fills the window's content
// area and follows its size.
#pragma once

#include <QWidget>

#include <memory>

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
};

}  // namespace Main::Ui
