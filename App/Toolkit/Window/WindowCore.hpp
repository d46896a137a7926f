// The two halves of a window, the same way views and controllers have them:
// the facade (WindowImp), which the program holds and which answers the
// window's questions about itself, and the core (WindowCoreImp), which owns the
// native window and carries out creation, placement, showing and closing. The
// core asks its facade through WindowCoreDelegate.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/Window.hpp"

class QMenuBar;
class QWidget;

namespace Main::Ui {

class Controller;
class MainMenuChainLink;
class Menu;

// What the core asks of its facade.
class WindowCoreDelegate : public virtual Interface {
 public:
  // The facade as a Window.
  virtual Window* GetWindow() = 0;
  // Initial frame in global screen coordinates.
  virtual std::optional<Rect> GetInitialFrameQ() = 0;
  virtual std::optional<Size> GetInitialContentSizeQ() = 0;
  virtual std::optional<Size> GetMinContentSizeQ() = 0;
  // Apply the initial content size even after a frame was restored.
  virtual bool ShouldForceInitialContentSize() = 0;
  // The window's own answer and handling in the main-menu chain.
  virtual std::optional<bool> ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) = 0;
  virtual bool HandleMainMenuItemSelected(long long itemId) = 0;
  // The first root controller; null stops the program.
  virtual std::shared_ptr<Controller> MakeRootController() = 0;
  // Whether a user's close may proceed.
  virtual bool ShouldClose() = 0;
  virtual WindowCloseBehaviour GetCloseBehaviour() = 0;
  // The user closed the window (close behaviour ReportClosed).
  virtual void HandleUserClosed() = 0;
  // The user closed the window (close behaviour ReportCloseRequest, and every
  // application-modal window).
  virtual void HandleUserCloseRequest() = 0;
};

// The core: one operation for each Window and each WindowInternal operation,
// which the facade forwards, and what the toolkit asks of a window beyond them.
class WindowCore : public virtual Interface {
 public:
  // Installs the first root controller (the delegate's MakeRootController);
  // the facade calls it once, right after making the core.
  virtual void InstallFirstRootController() = 0;

  // Window
  virtual void MakeKeyAndOrderFront() = 0;
  virtual Rect GetFramePt() = 0;
  virtual void SetFramePt(Rect frame) = 0;
  virtual void SetContentSize(std::optional<Size> size) = 0;
  virtual Size FrameSizeForContentSize(Size size, std::optional<double> pixelsPerPoint) = 0;
  virtual void PlaceOnScreen(Window* referenceWindow, std::function<Size(double)> const& contentSizeForScale) = 0;
  virtual bool IsMain() = 0;
  virtual bool IsKey() = 0;
  virtual WindowFrontness GetFrontness() = 0;
  virtual void AddFrontnessChangeListener(WindowFrontnessChangeListener* listener) = 0;
  virtual int RemoveFrontnessChangeListener(WindowFrontnessChangeListener* listener) = 0;
  virtual Inset GetContentInsetsPt() = 0;
  virtual Rect GetContentLayoutRectPt() = 0;
  virtual Controller* GetRootController() = 0;
  virtual void ReplaceRootController(Controller* controller) = 0;
  virtual View* GetRootView() = 0;
  virtual std::optional<Main::String> GetTitleQ() = 0;
  virtual void SetTitleQ(std::optional<Main::String> title) = 0;
  virtual bool IsVisible() = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;
  virtual double GetBackingScaleFactor() = 0;
  virtual bool IsHoveringBlocked() = 0;
  virtual bool IsInteractionBlocked() = 0;
  virtual bool IsInteractionAllowed() = 0;

  // WindowInternal
  virtual bool IsHandlingUserCloseRequest() = 0;
  virtual void AddKeyboardInputListener(WindowKeyboardInputListener* listener) = 0;
  virtual int RemoveKeyboardInputListener(WindowKeyboardInputListener* listener) = 0;
  virtual MainMenuChainLink* GetMainMenuChainLink() = 0;
  virtual void BeginAttachedSheet(Window* sheetQ) = 0;
  virtual void EndAttachedSheet(Window* sheetQ) = 0;
  virtual Window* GetAttachedSheetQ() = 0;

  // Beyond the window's interfaces (WindowImp describes them).
  virtual QWidget* GetNativeWindow() = 0;
  virtual void SetRootViewQ(std::shared_ptr<View> view) = 0;
  virtual View* GetRootViewQ() = 0;
  virtual void SetMenuBar(QMenuBar* bar) = 0;
  virtual QMenuBar* GetMenuBarQ() = 0;
  virtual bool IsUserClosable() = 0;
  virtual bool IsUserMinimizable() = 0;
  virtual bool IsUserZoomable() = 0;
  virtual void SetContentSizePt(Size size) = 0;
  virtual bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) = 0;
  virtual bool DeliverKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) = 0;
  virtual void NotifyFrontnessChanged() = 0;
  virtual void SetHoveringBlockedFlags(bool first, bool second) = 0;
};

}  // namespace Main::Ui
