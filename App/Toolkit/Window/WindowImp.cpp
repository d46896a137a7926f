/*
 * Implements the window facade: a bare variant whose root controller is a fresh PlainController,
 * lookups from a Window pointer, and the start-up and take-down order of the core. PostInit makes
 * the core through the overridable MakeCore, passing this facade as the core's delegate, and then
 * has the core install the first root controller. The hooks defined here are the defaults the core
 * asks for when a concrete window does not override them. Nearly every other method forwards
 * unchanged to the core fetched through GetCore, so those calls are only valid between PostInit
 * and Deinit. SetRootViewQ is the one forwarder with a check of its own.
 */
#include "Toolkit/Window/WindowImp.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controller/PlainController.hpp"
#include "Toolkit/Window/WindowCoreImp.hpp"

namespace Main::Ui {

namespace {

// The only concrete facade defined here, and the type SetRootViewQ tests for to tell a bare window
// from any other.
class BareWindowImp final : public WindowImp {
 protected:
  std::shared_ptr<Controller> MakeRootController() override { return PlainController::Make(); }
};

}  // namespace

// Returned as a WindowImp rather than a Window so callers can reach SetRootViewQ and the other
// members beyond the Window interface.
std::shared_ptr<WindowImp> WindowImp::Make() { return MakeShared<BareWindowImp>(); }

WindowInternal* WindowImp::InternalFromWindow(Window* window) { return WindowInternalFromWindow(window); }

WindowImp* WindowImp::FromWindow(Window* window) {
  CHECK(window != nullptr);
  // The cast crosses the virtual Window base, so a Window implemented by some other class gives
  // null and the check below stops the program.
  auto* imp = dynamic_cast<WindowImp*>(window);
  CHECK(imp != nullptr);
  return imp;
}

WindowImp::WindowImp() = default;

WindowImp::~WindowImp() = default;

void WindowImp::PostInit() {
  // The base runs first; the core is made only after it, and the virtual MakeCore lets a derived
  // window choose the kind of core.
  Initable::PostInit();
  UniquePtr<WindowCore> core = MakeCore();
  CHECK(core != nullptr);
  // The core is stored before the first root controller is installed, so anything that asks this
  // window for its core during installation finds it instead of failing the check in GetCore.
  core_ = std::move(core);
  core_->InstallFirstRootController();
}

void WindowImp::Deinit() {
  // The core stays this window's core while it takes itself down: what the
  // root controller does as it is disengaged may still ask the window.
  if (core_ != nullptr) {
    // The deleter takes the core down and frees it; the release that follows only clears the
    // pointer, so the core is not freed a second time. Afterwards GetCore stops the program.
    InitableDeleter{}(core_.get());
    static_cast<void>(core_.release());
  }
  // The base is taken down last, once the core and its root controller are gone.
  Initable::Deinit();
}

WindowCore* WindowImp::GetCore() const {
  CHECK(core_ != nullptr);
  return core_.get();
}

// Passing this as the delegate routes the core's questions (initial size, close behaviour, root
// controller) back to the hooks below or their overrides.
UniquePtr<WindowCore> WindowImp::MakeCore() { return WindowCoreImp::Make(this); }

// --- hooks -----------------------------------------------------------------

std::optional<Rect> WindowImp::GetInitialFrameQ() { return std::nullopt; }
// No initial content size and no minimum: the core is left to its own sizing.
std::optional<Size> WindowImp::GetInitialContentSizeQ() { return std::nullopt; }
std::optional<Size> WindowImp::GetMinContentSizeQ() { return std::nullopt; }
bool WindowImp::ShouldForceInitialContentSize() { return false; }
// By default a close asked for by the user is allowed.
bool WindowImp::ShouldClose() { return true; }
WindowCloseBehaviour WindowImp::GetCloseBehaviour() { return WindowCloseBehaviour::ReportCloseRequest; }
void WindowImp::HandleUserClosed() {}
void WindowImp::HandleUserCloseRequest() { CHECK(false); }
// No answer here, so the main-menu chain goes on to the root controller.
std::optional<bool> WindowImp::ResolveMainMenuItemEnabledFlagQ(long long, Menu*) { return std::nullopt; }
// False means the item was not handled by the window itself, leaving it to the rest of the chain.
bool WindowImp::HandleMainMenuItemSelected(long long) { return false; }

// The core finds out which window it serves through this delegate method.
Window* WindowImp::GetWindow() { return this; }

// --- Window ------------------------------------------------------------------

std::shared_ptr<Window> WindowImp::GetSharedPtr() { return std::shared_ptr<Window>(shared_from_this(), this); }
// Every forwarder from here on goes through GetCore, so calling one before PostInit or after
// Deinit stops the program.
void WindowImp::MakeKeyAndOrderFront() { GetCore()->MakeKeyAndOrderFront(); }
Rect WindowImp::GetFramePt() { return GetCore()->GetFramePt(); }
void WindowImp::SetFramePt(Rect frame) { GetCore()->SetFramePt(frame); }
void WindowImp::SetContentSize(std::optional<Size> size) { GetCore()->SetContentSize(size); }
Size WindowImp::FrameSizeForContentSize(Size size, std::optional<double> pixelsPerPoint) {
  return GetCore()->FrameSizeForContentSize(size, pixelsPerPoint);
}
void WindowImp::PlaceOnScreen(Window* referenceWindow, std::function<Size(double)> const& contentSizeForScale) {
  GetCore()->PlaceOnScreen(referenceWindow, contentSizeForScale);
}
bool WindowImp::IsMain() { return GetCore()->IsMain(); }
bool WindowImp::IsKey() { return GetCore()->IsKey(); }
WindowFrontness WindowImp::GetFrontness() { return GetCore()->GetFrontness(); }
void WindowImp::AddFrontnessChangeListener(WindowFrontnessChangeListener* listener) {
  GetCore()->AddFrontnessChangeListener(listener);
}
int WindowImp::RemoveFrontnessChangeListener(WindowFrontnessChangeListener* listener) {
  return GetCore()->RemoveFrontnessChangeListener(listener);
}
Inset WindowImp::GetContentInsetsPt() { return GetCore()->GetContentInsetsPt(); }
Rect WindowImp::GetContentLayoutRectPt() { return GetCore()->GetContentLayoutRectPt(); }
Controller* WindowImp::GetRootController() { return GetCore()->GetRootController(); }
void WindowImp::ReplaceRootController(Controller* controller) { GetCore()->ReplaceRootController(controller); }
View* WindowImp::GetRootView() { return GetCore()->GetRootView(); }
std::optional<Main::String> WindowImp::GetTitleQ() { return GetCore()->GetTitleQ(); }
// The optional title is moved into the core; a null optional is passed on as it is.
void WindowImp::SetTitleQ(std::optional<Main::String> title) { GetCore()->SetTitleQ(std::move(title)); }
bool WindowImp::IsVisible() { return GetCore()->IsVisible(); }
void WindowImp::Show() { GetCore()->Show(); }
void WindowImp::Close() { GetCore()->Close(); }
double WindowImp::GetBackingScaleFactor() { return GetCore()->GetBackingScaleFactor(); }
bool WindowImp::IsHoveringBlocked() { return GetCore()->IsHoveringBlocked(); }
bool WindowImp::IsInteractionBlocked() { return GetCore()->IsInteractionBlocked(); }
bool WindowImp::IsInteractionAllowed() { return GetCore()->IsInteractionAllowed(); }

// --- WindowInternal ----------------------------------------------------------

bool WindowImp::IsHandlingUserCloseRequest() { return GetCore()->IsHandlingUserCloseRequest(); }
void WindowImp::AddKeyboardInputListener(WindowKeyboardInputListener* listener) {
  GetCore()->AddKeyboardInputListener(listener);
}
int WindowImp::RemoveKeyboardInputListener(WindowKeyboardInputListener* listener) {
  return GetCore()->RemoveKeyboardInputListener(listener);
}
MainMenuChainLink* WindowImp::GetMainMenuChainLink() { return GetCore()->GetMainMenuChainLink(); }
void WindowImp::BeginAttachedSheet(Window* sheetQ) { GetCore()->BeginAttachedSheet(sheetQ); }
void WindowImp::EndAttachedSheet(Window* sheetQ) { GetCore()->EndAttachedSheet(sheetQ); }
Window* WindowImp::GetAttachedSheetQ() { return GetCore()->GetAttachedSheetQ(); }

// --- beyond the interfaces -----------------------------------------------------

bool WindowImp::HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) {
  return GetCore()->HandleKeyboardInput(input, extraState);
}
bool WindowImp::DeliverKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) {
  return GetCore()->DeliverKeyboardInput(input, extraState);
}
void WindowImp::NotifyFrontnessChanged() { GetCore()->NotifyFrontnessChanged(); }
void WindowImp::SetHoveringBlockedFlags(bool first, bool second) { GetCore()->SetHoveringBlockedFlags(first, second); }
void WindowImp::SetRootViewQ(std::shared_ptr<View> view) {
  // Only a bare window may have its root view set directly; a concrete window with its own root
  // controller stops the program here.
  CHECK(dynamic_cast<BareWindowImp*>(this) != nullptr);
  GetCore()->SetRootViewQ(std::move(view));
}
View* WindowImp::GetRootViewQ() const { return GetCore()->GetRootViewQ(); }
QWidget* WindowImp::GetNativeWindow() const { return GetCore()->GetNativeWindow(); }
void WindowImp::SetMenuBar(QMenuBar* bar) { GetCore()->SetMenuBar(bar); }
QMenuBar* WindowImp::GetMenuBarQ() const { return GetCore()->GetMenuBarQ(); }
bool WindowImp::IsUserClosable() { return GetCore()->IsUserClosable(); }
bool WindowImp::IsUserMinimizable() { return GetCore()->IsUserMinimizable(); }
bool WindowImp::IsUserZoomable() { return GetCore()->IsUserZoomable(); }
void WindowImp::SetContentSizePt(Size size) { GetCore()->SetContentSizePt(size); }

}  // namespace Main::Ui
