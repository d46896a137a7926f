// The window core: it owns the native window, makes it for the window's
// presentation, installs the root controller's root view as its content, and
// carries out placement, showing and closing. It keeps the views informed of
// the window's state (frontness, whether hovering must be suppressed), routes
// typed keys (first to the root controller's tree, then to the views registered
// for keyboard input), and is the window's link in the main-menu chain.
// Concrete windows derive their cores from it (ModalWindowCoreImp,
// SimpleWindowCoreImp).
#pragma once

#include <QEventLoop>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controller/Controller.hpp"
#include "Toolkit/Menu/MainMenuChain.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/NativeWindow.hpp"
#include "Toolkit/Window/WindowCore.hpp"

namespace Main::Ui {

class WindowCoreImp : public Initable,
                      public virtual WindowCore,
                      public virtual NativeWindowDelegate,
                      public virtual NativeWindowRootControllerDelegate,
                      public virtual ViewParentRef::ChildDelegate,
                      public virtual MainMenuChainLink {
 public:
  // A plain core for the facade, initialised (its native window made); a null
  // delegate stops the program.
  static UniquePtr<WindowCore> Make(WindowCoreDelegate* delegate);
  // The core of one of the program's windows; a null window, or one whose
  // core is not a WindowCoreImp, stops the program.
  static WindowCoreImp* FromWindow(Window* window);

  explicit WindowCoreImp(WindowCoreDelegate* delegate);
  ~WindowCoreImp() override;
  WindowCoreImp(WindowCoreImp const&) = delete;
  WindowCoreImp& operator=(WindowCoreImp const&) = delete;

  // Builds the native window.
  void PostInit() override;
  // Lets go of the facade first, then detaches listeners, the root view and
  // the root controller (disengaging it); does not close the native window.
  void Deinit() override;

  // WindowCore
  // A null first root controller stops the program.
  void InstallFirstRootController() override;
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
  bool IsHandlingUserCloseRequest() override;
  void AddKeyboardInputListener(WindowKeyboardInputListener* listener) override;
  int RemoveKeyboardInputListener(WindowKeyboardInputListener* listener) override;
  MainMenuChainLink* GetMainMenuChainLink() override;
  void BeginAttachedSheet(Window* sheetQ) override;
  void EndAttachedSheet(Window* sheetQ) override;
  Window* GetAttachedSheetQ() override;
  QWidget* GetNativeWindow() override { return nativeWindow_.data(); }
  void SetRootViewQ(std::shared_ptr<View> view) override;
  View* GetRootViewQ() override { return rootView_.get(); }
  void SetMenuBar(QMenuBar* bar) override;
  QMenuBar* GetMenuBarQ() override { return menuBar_.data(); }
  bool IsUserClosable() override;
  bool IsUserMinimizable() override;
  bool IsUserZoomable() override;
  void SetContentSizePt(Size size) override;
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) override;
  bool DeliverKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) override;
  void NotifyFrontnessChanged() override;
  void SetHoveringBlockedFlags(bool first, bool second) override;

  // NativeWindowDelegate
  Window* NativeWindow_GetWindow() override;
  // The user's close goes through ShouldClose and the close behaviour; a
  // close from Close() is let through.
  bool NativeWindow_HandleShouldClose() override;
  void NativeWindow_HandleWillClose() override;
  void NativeWindow_HandleActivationChanged() override;
  void NativeWindow_HandleWillAppear() override;
  void NativeWindow_HandleDidAppear() override;
  void NativeWindow_HandleResized() override;
  void NativeWindow_HandleMoved() override;
  bool NativeWindow_HandleKeyboardInput(KeyboardInput const& input,
                                        KeyboardInputExtraState const& extraState) override;

  // NativeWindowRootControllerDelegate: the root controller's native
  // controller reports the show bracket.
  void NativeWindowRootController_HandleViewWillAppear() override;
  void NativeWindowRootController_HandleViewDidAppear() override;

  // ViewParentRef::ChildDelegate
  uint32_t GetStage() override { return stage_; }

  // MainMenuChainLink: an attached sheet alone, or else the window's own
  // answer and then its root controller's.
  std::optional<bool> RemainingChainResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) override;
  bool RemainingChainHandleMainMenuItemSelected(long long itemId) override;

  // Recomputes the hovering-blocked state; when it changed, every visible
  // view of the tree hears of it.
  void UpdateHoveringBlocked();
  // The start and end of a live resize by the user.
  void SetLiveResize(bool inProgress);
  // The root view takes the whole content area.
  void HandleNativeResize();
  WindowCoreDelegate* GetDelegate() const;

 protected:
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
  std::unique_ptr<QWidget> MakeNativeWindow(WindowPresentation presentation);
  // The view that fills the window: a bare window's own view, else the root
  // controller's root view; none before the root controller is installed.
  View* GetShownRootViewQ() const;
  // Moves the window to the middle of its screen, keeping its size.
  void Center();
  void SetNativePerformingShow(bool flag);
  void StopModalLoop();
  void ResizeNative(int width, int height);
  void InstallRootView(View* view);
  void UninstallRootView(View* view);
  void SaveFrameIfNamed();
  bool RestoreFrameIfNamed();
  int MenuBarHeight() const;
  bool HasTitleBarButton(Qt::WindowType button) const;

  WindowCoreDelegate* delegate_;
  uint32_t stage_ = 0;
  QPointer<QWidget> nativeWindow_;
  NativeWindowControl* nativeControl_ = nullptr;
  std::shared_ptr<Controller> rootController_;
  // A bare window's view, shown in place of its root controller's root view.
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
  // The nested event loop of an application-modal Show.
  QPointer<QEventLoop> modalLoop_;
  QPointer<QMenuBar> menuBar_;
  bool frameFromAutosave_ = false;
};

}  // namespace Main::Ui
