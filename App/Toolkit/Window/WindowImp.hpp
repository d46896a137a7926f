// The window facade: what the program holds of every window, through shared
// pointers. It answers the window's questions about itself (initial size, root
// controller, how it closes) through hooks a concrete window overrides, and
// forwards every other operation to its core (WindowCoreImp), which it makes
// in PostInit and owns. Every window has a root controller. A bare window
// (WindowImp::Make) has an empty placeholder one, and a root view may be set
// on it directly in place of the placeholder's; the view toolkit's own tests
// and scenes use it.
#pragma once

#include <QMenuBar>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowCore.hpp"

namespace Main::Ui {

class WindowImp : public Initable,
                  public virtual Window,
                  public virtual WindowInternal,
                  public virtual WindowCoreDelegate,
                  public std::enable_shared_from_this<WindowImp> {
 public:
  // A bare ordinary window, whose root controller is an empty placeholder.
  static std::shared_ptr<WindowImp> Make();
  // The window's own side; a null window or one that is not ours stops the program.
  static WindowInternal* InternalFromWindow(Window* window);
  // The facade of one of the program's windows; a null window or one that is
  // not ours stops the program.
  static WindowImp* FromWindow(Window* window);

  WindowImp();
  ~WindowImp() override;
  WindowImp(WindowImp const&) = delete;
  WindowImp& operator=(WindowImp const&) = delete;

  // Makes the core (which builds the native window), then installs the first
  // root controller.
  void PostInit() override;
  // Takes the core down and deletes it.
  void Deinit() override;

  // The core; none (before PostInit or after Deinit) stops the program.
  WindowCore* GetCore() const;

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

  // WindowCoreDelegate
  Window* GetWindow() override;

  // Keyboard routing: the root controller's tree, then the registered owners
  // that can take input, until one handles it.
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState);
  // Offers the key to the registered owners that can take it, until one handles it.
  bool DeliverKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState);
  // Tells every registered frontness listener the current frontness.
  void NotifyFrontnessChanged();
  // Extra reasons to block hovering (a menu is up, say).
  void SetHoveringBlockedFlags(bool first, bool second);

  // A bare window's root view: installs, replaces or (null) drops it, the
  // placeholder's root view filling the window while there is none. A view
  // that already has a parent, or a window that is not bare, stops the
  // program.
  void SetRootViewQ(std::shared_ptr<View> view);
  View* GetRootViewQ() const;

  QWidget* GetNativeWindow() const;
  // The main menu's bar inside the window (Linux windows carry their own):
  // laid out along the top, with the root view below it, so the content
  // keeps its size: the window grows by the bar's height (unless its frame
  // came from its autosave name, saved with the bar). Once per window; the
  // window's native window must be the bar's parent.
  void SetMenuBar(QMenuBar* bar);
  QMenuBar* GetMenuBarQ() const;
  // Whether the user may close the window (its title bar has a close
  // button). The desktop may still ask to close one that has none: such a
  // close is refused, since only the program closes those windows.
  bool IsUserClosable();
  // The same for the minimise and maximise buttons.
  bool IsUserMinimizable();
  bool IsUserZoomable();
  // Resizes the content without moving the window.
  void SetContentSizePt(Size size);

 protected:
  // The core of this window; a concrete window makes its own kind. The base
  // makes a plain WindowCoreImp.
  virtual UniquePtr<WindowCore> MakeCore();

  // Hooks a concrete window answers (WindowCoreDelegate).
  std::optional<Rect> GetInitialFrameQ() override;
  std::optional<Size> GetInitialContentSizeQ() override;
  std::optional<Size> GetMinContentSizeQ() override;
  bool ShouldForceInitialContentSize() override;
  // Never null (null stops the program).
  std::shared_ptr<Controller> MakeRootController() override = 0;
  bool ShouldClose() override;
  WindowCloseBehaviour GetCloseBehaviour() override;
  void HandleUserClosed() override;
  // The base stops the program: a window that keeps close behaviour
  // ReportCloseRequest must answer it.
  void HandleUserCloseRequest() override;
  std::optional<bool> ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) override;
  bool HandleMainMenuItemSelected(long long itemId) override;

 private:
  UniquePtr<WindowCore> core_;
};

}  // namespace Main::Ui
