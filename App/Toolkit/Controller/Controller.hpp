// Main::Ui::Controller: the owner of one root view and of everything a screen
// needs around it: its engaged state, the subcontroller it presents modally,
// its answers to main-menu commands and keyboard input and its interactivity.
//
// Two halves, as with views: the facade ControllerImp keeps the logic that
// concrete controllers override and forwards the state-holding operations to
// its core, ControllerCoreImp, which holds the root view, the engaged flag,
// the modal subcontroller with its modal window, and the native controller
// (the node that nests controllers the way their root views nest).
//
// Controllers are made with Main::MakeShared: PostInit makes the core (and so
// the root view), Deinit releases it. A screen derives from one of the bases
// in PlainController.hpp / FramerController.hpp, overrides PostInit, Layout
// and Disengage (calling the base first), and offers its own non-virtual
// Engage that passes a function to EngageBase. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Menu/MainMenuChain.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui {

class KeyboardInput;
struct KeyboardInputExtraState;
class Menu;
class Window;
class Controller;

namespace BoxView {
class Instance;
}

// Ordered: a controller's value is the minimum over it and its subcontrollers.
enum class Interactivity : uint32_t {
  None = 0,
  Partial = 1,
  Full = 2,
};

// How ShowModalSubcontroller presents: a sheet on the presenting controller's
// window, or an application-modal window of its own that takes the
// subcontroller's title (1) or not (2).
inline constexpr uint32_t kModalPresentationSheet = 0;
inline constexpr uint32_t kModalPresentationAppModalTitled = 1;
inline constexpr uint32_t kModalPresentationAppModal = 2;

class Controller : public virtual Interface {
 public:
  // Throws std::bad_weak_ptr unless a shared pointer owns the controller.
  virtual std::shared_ptr<Controller> GetSharedPtr() = 0;
  // Never null once made.
  virtual View* GetRootView() = 0;
  virtual bool IsEngaged() = 0;
  // Sets the engaged flag, runs the function, then invalidates the root
  // view's layout. Engaging twice or with an empty function stops the program.
  virtual void EngageBase(std::function<void()> const& function) = 0;
  // Not engaged stops the program.
  virtual void Disengage() = 0;
  virtual Controller* GetModalSubcontrollerQ() = 0;
  // The subcontroller must be engaged first; one at a time. With an
  // application-modal presentation the call returns when its window's modal
  // loop has ended.
  virtual void ShowModalSubcontroller(Controller* subcontroller, uint32_t presentation) = 0;
  // The subcontroller must still be engaged: disengage it after hiding.
  virtual void HideModalSubcontroller() = 0;
  virtual bool HasVisibleTitle() = 0;
  // The base has no title: asking stops the program.
  virtual String GetTitle() = 0;
  // The name assistive technology gives the window while the controller is
  // shown as a sheet; empty (the base) leaves the sheet unnamed.
  virtual std::optional<String> GetSheetNameQ() { return std::nullopt; }
  virtual bool IsClosable() = 0;
  virtual bool IsResizable() = 0;
  // Resizes the window whose root controller this is to the root view's
  // size, keeping its top edge and horizontal centre.
  virtual void FitWindowToRootView() = 0;
  // The user asked to close the modal window that presents this controller.
  // The base stops the program: controllers presented modally override it.
  virtual void HandleCloseRequest() = 0;
  virtual Interactivity ResolveInteractivity() = 0;
  // The above, None while the root view's window takes no input.
  virtual Interactivity ResolveEffectiveInteractivity() = 0;
  virtual bool IsFullyInteractive() = 0;
};

// Reached by the window core on its root controller.
class ControllerInternal : public virtual Interface {
 public:
  // Offered to the controller, then to its subcontrollers in order; true when handled.
  virtual bool HandleKeyboardInputInTree(KeyboardInput const& input, KeyboardInputExtraState const& extraState) = 0;
};

// What the window core (or a window's owner) learns about the root
// controller's native controller being shown.
class NativeWindowRootControllerDelegate : public virtual Interface {
 public:
  virtual void NativeWindowRootController_HandleViewWillAppear() = 0;
  virtual void NativeWindowRootController_HandleViewDidAppear() = 0;
};

class NativeControllerDelegate : public virtual Interface {
 public:
  virtual View* GetRootView() = 0;
};

// The controller's native half. Qt has no view controllers, so this is the
// plain node that mirrors the controller tree (child controllers in order,
// the parent) and reports to the window core when its view appears.
class NativeController {
 public:
  // A null delegate stops the program.
  explicit NativeController(NativeControllerDelegate* delegate);
  ~NativeController();
  NativeController(NativeController const&) = delete;
  NativeController& operator=(NativeController const&) = delete;

  // Stops the program once cleared.
  NativeControllerDelegate* GetNativeControllerDelegate() const;
  // Clearing twice stops the program.
  void ClearNativeControllerDelegate();
  // The view it shows: its delegate's root view.
  View* GetView() const;

  NativeWindowRootControllerDelegate* GetNativeWindowRootControllerDelegateQ() const { return rootDelegate_; }
  void SetNativeWindowRootControllerDelegateQ(NativeWindowRootControllerDelegate* delegate) { rootDelegate_ = delegate; }
  // The window calls these around showing its content; each reaches the
  // window-root delegate when one is set.
  void ViewWillAppear();
  void ViewDidAppear();

  std::vector<NativeController*> const& GetChildControllers() const { return children_; }
  bool ContainsChildController(NativeController* child) const;
  // A null child or one that has a parent stops the program.
  void AddChildController(NativeController* child);
  // Nothing without a parent.
  void RemoveFromParentController();
  NativeController* GetParentControllerQ() const { return parent_; }

 private:
  NativeControllerDelegate* delegate_;
  NativeWindowRootControllerDelegate* rootDelegate_ = nullptr;
  NativeController* parent_ = nullptr;
  std::vector<NativeController*> children_;
};

// The state-holding half, reached through the facade's forwarding operations.
class ControllerCore : public virtual Interface {
 public:
  virtual View* GetRootView() = 0;
  virtual bool IsEngaged() = 0;
  virtual void EngageBase(std::function<void()> const& function) = 0;
  virtual void Disengage() = 0;
  virtual Controller* GetModalSubcontrollerQ() = 0;
  virtual void ShowModalSubcontroller(Controller* subcontroller, uint32_t presentation) = 0;
  virtual void HideModalSubcontroller() = 0;
  virtual bool HasVisibleTitle() = 0;
  virtual String GetTitle() = 0;
  virtual bool IsClosable() = 0;
  virtual bool IsResizable() = 0;
  virtual void FitWindowToRootView() = 0;
};

// How the core reaches its facade.
class ControllerCoreDelegate : public virtual Interface {
 public:
  virtual Controller* GetController() = 0;
  virtual std::shared_ptr<View> MakeRootView() = 0;
  virtual std::shared_ptr<ViewDelegate> GetViewDelegate() = 0;
};

class ControllerCoreImp : public Initable, public virtual ControllerCore, public virtual NativeControllerDelegate {
 public:
  // A null delegate stops the program.
  explicit ControllerCoreImp(ControllerCoreDelegate* delegate);
  ~ControllerCoreImp() override;
  ControllerCoreImp(ControllerCoreImp const&) = delete;
  ControllerCoreImp& operator=(ControllerCoreImp const&) = delete;

  // Makes the root view (the facade's), becomes its delegate's way in (the
  // facade as the view's delegate) and makes the native controller.
  void PostInit() override;
  void Deinit() override;

  virtual std::unique_ptr<NativeController> MakeNativeController();
  // Stops the program when there is none.
  NativeController* GetNativeController() const;
  // Tells one engagement from another: a new number each time the controller
  // is engaged (0 before the first).
  uint64_t GetEngagementNumber() const { return engagementNumber_; }

  // ControllerCore (and NativeControllerDelegate::GetRootView)
  View* GetRootView() override;
  bool IsEngaged() override;
  void EngageBase(std::function<void()> const& function) override;
  void Disengage() override;
  Controller* GetModalSubcontrollerQ() override;
  void ShowModalSubcontroller(Controller* subcontroller, uint32_t presentation) override;
  void HideModalSubcontroller() override;
  bool HasVisibleTitle() override;
  String GetTitle() override;
  bool IsClosable() override;
  bool IsResizable() override;
  void FitWindowToRootView() override;

 protected:
  ControllerCoreDelegate* GetDelegate() const;

 private:
  ControllerCoreDelegate* delegate_;
  std::shared_ptr<View> rootView_;
  bool engaged_ = false;
  uint64_t engagementNumber_ = 0;
  std::shared_ptr<Controller> modalSubcontroller_;
  std::shared_ptr<Window> modalWindow_;
  std::unique_ptr<NativeController> nativeController_;
  uint32_t presentation_ = 0;
};

class ControllerImp : public std::enable_shared_from_this<ControllerImp>,
                      public Initable,
                      public virtual Controller,
                      public virtual ControllerInternal,
                      public virtual ControllerCoreDelegate,
                      public virtual ViewDelegate,
                      public virtual MainMenuChainLink {
 public:
  ControllerImp() = default;
  ControllerImp(ControllerImp const&) = delete;
  ControllerImp& operator=(ControllerImp const&) = delete;

  // Makes the core (which makes the root view at once). An override calls the base first.
  void PostInit() override;
  // Releases the core. An override calls the base last.
  void Deinit() override;

  // A new box view; the scroll controller makes a scroll view.
  std::shared_ptr<View> MakeRootView() override;
  // Run after each layout pass of the root view, with its pixels per point. Empty here.
  virtual void Layout(double pixelsPerPoint);
  // The root view moved to another window (or none), and that window's frontness changed. Empty here.
  virtual void HandleWindowChanged(Window* newWindowOrNull);
  virtual void HandleWindowFrontnessChanged(WindowFrontness frontness);
  // False (not handled) here.
  virtual bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState);
  // Full here.
  virtual Interactivity GetOwnInteractivity();
  // The main-menu links behind this controller's own answer, in chain order:
  // null stands for the controller itself. Here only the controller itself.
  virtual void ForEachMainMenuChainLink(MainMenuChainLinkVisitor const& visitor);
  // The controller's own answers: none here. Screens answer false for their
  // items while they are not fully interactive.
  virtual std::optional<bool> ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu);
  virtual bool HandleMainMenuItemSelected(long long itemId);

  // Controller
  std::shared_ptr<Controller> GetSharedPtr() override;
  View* GetRootView() override;
  bool IsEngaged() override;
  void EngageBase(std::function<void()> const& function) override;
  void Disengage() override;
  Controller* GetModalSubcontrollerQ() override;
  void ShowModalSubcontroller(Controller* subcontroller, uint32_t presentation) override;
  void HideModalSubcontroller() override;
  bool HasVisibleTitle() override;
  String GetTitle() override;
  bool IsClosable() override;
  bool IsResizable() override;
  void FitWindowToRootView() override;
  void HandleCloseRequest() override;
  Interactivity ResolveInteractivity() override;
  Interactivity ResolveEffectiveInteractivity() override;
  bool IsFullyInteractive() override;

  // ControllerCoreDelegate
  Controller* GetController() override;
  std::shared_ptr<ViewDelegate> GetViewDelegate() override;

  // ViewDelegate: each for the root view only (another view stops the program).
  void HandleLayout(View* view, double pixelsPerPoint) override;
  void HandleWindowChanged(View* view, Window* newWindowOrNull) override;
  void HandleWindowFrontnessChanged(View* view, WindowFrontness frontness) override;

  // MainMenuChainLink
  std::optional<bool> RemainingChainResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) override;
  bool RemainingChainHandleMainMenuItemSelected(long long itemId) override;

  // The root view as the box view it is by default; another kind stops the program.
  BoxView::Instance* GetRootBoxView();
  // The core; stops the program before PostInit and after Deinit.
  ControllerCore* CoreOrDie() const;

 protected:
  // A new core for this controller, already initialised; never null.
  virtual UniquePtr<ControllerCore> MakeCore() = 0;

 private:
  UniquePtr<ControllerCore> core_;
};

// Conversions of a controller made by this toolkit; a null pointer or a
// controller of another kind stops the program.
MainMenuChainLink* MainMenuChainLinkFromController(Controller* controller);
ControllerInternal* ControllerInternalFromController(Controller* controller);
ControllerCore* ControllerCoreFromController(Controller* controller);
ControllerCoreImp* ControllerCoreImpOf(Controller* controller);

}  // namespace Main::Ui
