/*
 * Implements three layers of a controller. NativeController is a parent/child node whose delegate
 * supplies the root view. ControllerCoreImp builds the root view and the native controller after
 * construction, tracks engagement and owns at most one modal subcontroller together with its
 * window. ControllerImp, the controller base, makes a core in PostInit, forwards most calls to it
 * and serves as its root view's delegate. The conversion functions at the end reach these
 * interfaces through dynamic_cast and stop the program on a mismatch. Setup happens in PostInit
 * and teardown in Deinit, which drops delegate pointers before releasing what they point to.
 */
#include "Toolkit/Controller/Controller.hpp"

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controller/PlainController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/ModalWindow.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {

// NativeController

NativeController::NativeController(NativeControllerDelegate* delegate) : delegate_(delegate) {
  CHECK(delegate_ != nullptr);
}

// The destructor unlinks this node from its parent's list and nulls each child's parent pointer,
// so no raw pointer to it is left behind. The children themselves are not deleted.
NativeController::~NativeController() {
  RemoveFromParentController();
  for (NativeController* child : children_) {
    child->parent_ = nullptr;
  }
}

NativeControllerDelegate* NativeController::GetNativeControllerDelegate() const {
  // This stops the program once ClearNativeControllerDelegate has run, which
  // ControllerCoreImp::Deinit does before releasing the native controller.
  CHECK(delegate_ != nullptr);
  return delegate_;
}

void NativeController::ClearNativeControllerDelegate() {
  CHECK(delegate_ != nullptr);
  delegate_ = nullptr;
}

View* NativeController::GetView() const { return GetNativeControllerDelegate()->GetRootView(); }

void NativeController::ViewWillAppear() {
  // With no root delegate, the appear events go nowhere.
  if (rootDelegate_ != nullptr) {
    rootDelegate_->NativeWindowRootController_HandleViewWillAppear();
  }
}

void NativeController::ViewDidAppear() {
  if (rootDelegate_ != nullptr) {
    rootDelegate_->NativeWindowRootController_HandleViewDidAppear();
  }
}

bool NativeController::ContainsChildController(NativeController* child) const {
  return std::find(children_.begin(), children_.end(), child) != children_.end();
}

void NativeController::AddChildController(NativeController* child) {
  CHECK(child != nullptr);
  // A child may have only one parent, so adding a child that is already attached stops the
  // program. This also rules out adding the same child twice.
  CHECK(child->parent_ == nullptr);
  children_.push_back(child);
  child->parent_ = this;
}

void NativeController::RemoveFromParentController() {
  // A controller with no parent has nothing to unlink, so this call is a no-op.
  if (parent_ == nullptr) {
    return;
  }
  std::vector<NativeController*>& siblings = parent_->children_;
  // The erase-remove idiom drops every entry equal to this from the parent's list.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

// ControllerCoreImp

ControllerCoreImp::ControllerCoreImp(ControllerCoreDelegate* delegate) : delegate_(delegate) {
  CHECK(delegate_ != nullptr);
}

ControllerCoreImp::~ControllerCoreImp() = default;

// The root view must exist before the native controller, because NativeController::GetView reaches
// it through this core's GetRootView, which checks rootView_.
void ControllerCoreImp::PostInit() {
  Initable::PostInit();
  rootView_ = GetDelegate()->MakeRootView();
  CHECK(rootView_ != nullptr);
  std::shared_ptr<ViewDelegate> viewDelegate = GetDelegate()->GetViewDelegate();
  CHECK(viewDelegate != nullptr);
  rootView_->SetDelegate(viewDelegate);
  nativeController_ = MakeNativeController();
  CHECK(nativeController_ != nullptr);
}

void ControllerCoreImp::Deinit() {
  // The delegate is cleared first, so any later GetDelegate call during teardown stops the
  // program. Clearing the native controller's delegate first means it can no longer reach this
  // core.
  delegate_ = nullptr;
  if (nativeController_ != nullptr) {
    nativeController_->ClearNativeControllerDelegate();
    nativeController_.reset();
  }
  if (rootView_ != nullptr) {
    // The view's delegate is emptied before the view is released, so a view that outlives this
    // reference no longer calls into the controller.
    rootView_->SetDelegate(std::weak_ptr<ViewDelegate>());
    rootView_.reset();
  }
  Initable::Deinit();
}

std::unique_ptr<NativeController> ControllerCoreImp::MakeNativeController() {
  // This core serves as the new native controller's delegate.
  return std::make_unique<NativeController>(static_cast<NativeControllerDelegate*>(this));
}

NativeController* ControllerCoreImp::GetNativeController() const {
  CHECK(nativeController_ != nullptr);
  return nativeController_.get();
}

ControllerCoreDelegate* ControllerCoreImp::GetDelegate() const {
  CHECK(delegate_ != nullptr);
  return delegate_;
}

View* ControllerCoreImp::GetRootView() {
  CHECK(rootView_ != nullptr);
  return rootView_.get();
}

bool ControllerCoreImp::IsEngaged() { return engaged_; }

void ControllerCoreImp::EngageBase(std::function<void()> const& function) {
  // Engagements cannot nest: Disengage must be called between two EngageBase calls.
  // engagementNumber_ counts every engagement, and the function runs with engaged_ already true.
  CHECK(function);
  CHECK(!engaged_);
  engaged_ = true;
  ++engagementNumber_;
  function();
  // The next layout pass brings the views in line with what the function set.
  GetRootView()->InvalidateLayout();
}

void ControllerCoreImp::Disengage() {
  CHECK(engaged_);
  engaged_ = false;
}

Controller* ControllerCoreImp::GetModalSubcontrollerQ() { return modalSubcontroller_.get(); }

void ControllerCoreImp::ShowModalSubcontroller(Controller* subcontroller, uint32_t presentation) {
  // Only one modal subcontroller and window may exist at a time, and the subcontroller must
  // already be engaged.
  CHECK(subcontroller != nullptr);
  CHECK(subcontroller->IsEngaged());
  CHECK(modalSubcontroller_ == nullptr);
  CHECK(modalWindow_ == nullptr);
  Controller* presenting = GetDelegate()->GetController();
  // Holding a shared pointer keeps the subcontroller alive while it is shown.
  modalSubcontroller_ = subcontroller->GetSharedPtr();
  presentation_ = presentation;
  std::shared_ptr<ModalWindow> window = ModalWindow::Make(presenting, subcontroller, presentation);
  modalWindow_ = window;
  // A titled application-modal window whose controller shows a title gets that title, and a sheet
  // gets its sheet name. Every other presentation is given no title here.
  if (presentation == kModalPresentationAppModalTitled && subcontroller->HasVisibleTitle()) {
    window->SetTitleQ(subcontroller->GetTitle());
  } else if (presentation == kModalPresentationSheet) {
    window->SetTitleQ(subcontroller->GetSheetNameQ());
  }
  // A sheet returns at once; an application-modal window returns when its loop ends.
  window->Show();
}

void ControllerCoreImp::HideModalSubcontroller() {
  CHECK(modalSubcontroller_ != nullptr);
  CHECK(modalSubcontroller_->IsEngaged());
  CHECK(modalWindow_ != nullptr);
  // An engaged, empty PlainController takes the subcontroller's place as the window's root. It is
  // engaged just as the subcontroller had to be when shown.
  std::shared_ptr<PlainController> placeholder = PlainController::Make();
  placeholder->EngageBase([] {});
  if (presentation_ == kModalPresentationSheet) {
    modalWindow_->Close();
  } else if (!WindowImp::InternalFromWindow(modalWindow_.get())->IsHandlingUserCloseRequest()) {
    // While the window reports the user's close it is closing already. An
    // application-modal window without a title (2) is closed here too: a hide
    // the program starts would otherwise leave its modal loop running.
    modalWindow_->Close();
  }
  // Detach the subcontroller from the window before it is released.
  modalWindow_->ReplaceRootController(placeholder.get());
  // The window is released first, then the subcontroller, and then the placeholder.
  modalWindow_.reset();
  modalSubcontroller_.reset();
  placeholder.reset();
}

bool ControllerCoreImp::HasVisibleTitle() { return true; }

String ControllerCoreImp::GetTitle() {
  // Calling this default stops the program, so a title has to come from an override.
  CHECK(false);
  return String();
}

bool ControllerCoreImp::IsClosable() { return false; }

bool ControllerCoreImp::IsResizable() { return false; }

void ControllerCoreImp::FitWindowToRootView() {
  View* rootView = GetRootView();
  Window* window = rootView->GetWindowQ();
  if (window == nullptr) {
    return;
  }
  // Only the window's root controller resizes the window; a child controller's view leaves the
  // frame alone.
  if (window->GetRootController() != GetDelegate()->GetController()) {
    return;
  }
  double const pixelsPerPoint = kViewPixelsPerPoint;
  Rect const frame = window->GetFramePt();
  Rect const rootFrame = rootView->GetFramePt();
  // FrameSizeForContentSize turns the root view's size into the size of the whole window frame.
  Size const size = window->FrameSizeForContentSize(rootFrame.size, pixelsPerPoint);
  // The new size is centred on the old frame, aligned to pixels, and only the x of the result is
  // kept.
  Rect const centred = CenterRectInRectOnPixels(Rect{{0, 0}, size}, frame, pixelsPerPoint);
  // Window frames grow downward here: keeping y keeps the top edge in place.
  Rect const fitted{{centred.origin.x, frame.origin.y}, size};
  // A frame that would not change beyond the tolerance is left alone, so SetFramePt is not called
  // for it.
  if (IsNearlyEqual(fitted, frame)) {
    return;
  }
  window->SetFramePt(fitted);
}

// ControllerImp

void ControllerImp::PostInit() {
  Initable::PostInit();
  // MakeCore is a virtual hook, so it is called in PostInit, where overrides are reached; in the
  // constructor they would not be.
  UniquePtr<ControllerCore> core = MakeCore();
  CHECK(core != nullptr);
  core_ = std::move(core);
}

void ControllerImp::Deinit() {
  // The core is released before the base Deinit runs.
  core_.reset();
  Initable::Deinit();
}

ControllerCore* ControllerImp::CoreOrDie() const {
  // Before PostInit or after Deinit, every forwarding call below stops the program here.
  CHECK(core_ != nullptr);
  return core_.get();
}

// The default root view is a BoxView, which GetRootBoxView relies on.
std::shared_ptr<View> ControllerImp::MakeRootView() { return BoxView::Make(); }

void ControllerImp::Layout(double) {}

void ControllerImp::HandleWindowChanged(Window*) {}

void ControllerImp::HandleWindowFrontnessChanged(WindowFrontness) {}

bool ControllerImp::HandleKeyboardInput(KeyboardInput const&, KeyboardInputExtraState const&) { return false; }

Interactivity ControllerImp::GetOwnInteractivity() { return Interactivity::Full; }

void ControllerImp::ForEachMainMenuChainLink(MainMenuChainLinkVisitor const& visitor) {
  // The default chain visits a single null link, and the stop flag is not read afterwards.
  bool stop = false;
  visitor(nullptr, &stop);
}

std::optional<bool> ControllerImp::ResolveMainMenuItemEnabledFlagQ(long long, Menu*) { return std::nullopt; }

bool ControllerImp::HandleMainMenuItemSelected(long long) { return false; }

// shared_from_this requires the controller to be owned by a std::shared_ptr.
std::shared_ptr<Controller> ControllerImp::GetSharedPtr() { return shared_from_this(); }

View* ControllerImp::GetRootView() { return CoreOrDie()->GetRootView(); }

bool ControllerImp::IsEngaged() { return CoreOrDie()->IsEngaged(); }

void ControllerImp::EngageBase(std::function<void()> const& function) { CoreOrDie()->EngageBase(function); }

void ControllerImp::Disengage() { CoreOrDie()->Disengage(); }

Controller* ControllerImp::GetModalSubcontrollerQ() { return CoreOrDie()->GetModalSubcontrollerQ(); }

void ControllerImp::ShowModalSubcontroller(Controller* subcontroller, uint32_t presentation) {
  CoreOrDie()->ShowModalSubcontroller(subcontroller, presentation);
}

void ControllerImp::HideModalSubcontroller() { CoreOrDie()->HideModalSubcontroller(); }

bool ControllerImp::HasVisibleTitle() { return CoreOrDie()->HasVisibleTitle(); }

String ControllerImp::GetTitle() { return CoreOrDie()->GetTitle(); }

bool ControllerImp::IsClosable() { return CoreOrDie()->IsClosable(); }

bool ControllerImp::IsResizable() { return CoreOrDie()->IsResizable(); }

void ControllerImp::FitWindowToRootView() { CoreOrDie()->FitWindowToRootView(); }

// The default stops the program, so any controller that gets close requests must override this.
void ControllerImp::HandleCloseRequest() { CHECK(false); }

Interactivity ControllerImp::ResolveInteractivity() { return GetOwnInteractivity(); }

Interactivity ControllerImp::ResolveEffectiveInteractivity() {
  Window* window = GetRootView()->GetWindowQ();
  // A window that disallows interaction forces None. With no window, the resolved interactivity
  // stands.
  if (window != nullptr && !window->IsInteractionAllowed()) {
    return Interactivity::None;
  }
  return ResolveInteractivity();
}

bool ControllerImp::IsFullyInteractive() { return ResolveEffectiveInteractivity() == Interactivity::Full; }

Controller* ControllerImp::GetController() { return this; }

std::shared_ptr<ViewDelegate> ControllerImp::GetViewDelegate() {
  // This uses the shared_ptr aliasing constructor. The result shares ownership of the whole
  // controller but points at its ViewDelegate base, so holding it keeps the controller alive.
  return std::shared_ptr<ViewDelegate>(shared_from_this(), static_cast<ViewDelegate*>(this));
}

void ControllerImp::HandleLayout(View* view, double pixelsPerPoint) {
  // Each view callback accepts only this controller's root view and stops the program for any
  // other.
  CHECK(view != nullptr && view == GetRootView());
  Layout(pixelsPerPoint);
}

void ControllerImp::HandleWindowChanged(View* view, Window* newWindowOrNull) {
  CHECK(view != nullptr && view == GetRootView());
  HandleWindowChanged(newWindowOrNull);
}

void ControllerImp::HandleWindowFrontnessChanged(View* view, WindowFrontness frontness) {
  CHECK(view != nullptr && view == GetRootView());
  HandleWindowFrontnessChanged(frontness);
}

std::optional<bool> ControllerImp::RemainingChainResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) {
  // This controller's link walk and its own resolution are passed to the shared chain helper as
  // callbacks.
  return ResolveMainMenuItemEnabledFlagAlongLinksQ(
      [this](MainMenuChainLinkVisitor const& visitor) { ForEachMainMenuChainLink(visitor); },
      [this, itemId, menu] { return ResolveMainMenuItemEnabledFlagQ(itemId, menu); }, itemId, menu);
}

bool ControllerImp::RemainingChainHandleMainMenuItemSelected(long long itemId) {
  // Item selection goes through the same link walk, with this controller's own handler as the
  // callback.
  return HandleMainMenuItemSelectedAlongLinks(
      [this](MainMenuChainLinkVisitor const& visitor) { ForEachMainMenuChainLink(visitor); },
      [this, itemId] { return HandleMainMenuItemSelected(itemId); }, itemId);
}

BoxView::Instance* ControllerImp::GetRootBoxView() {
  // This stops the program when a MakeRootView override returned a view that is not a BoxView.
  auto* box = dynamic_cast<BoxView::Instance*>(GetRootView());
  CHECK(box != nullptr);
  return box;
}

// Conversions

namespace {
ControllerImp* ControllerImpOf(Controller* controller) {
  CHECK(controller != nullptr);
  // Every Controller passed to these conversions must be a ControllerImp.
  auto* imp = dynamic_cast<ControllerImp*>(controller);
  CHECK(imp != nullptr);
  return imp;
}
}  // namespace

MainMenuChainLink* MainMenuChainLinkFromController(Controller* controller) {
  return ControllerImpOf(controller);
}

ControllerInternal* ControllerInternalFromController(Controller* controller) {
  return ControllerImpOf(controller);
}

ControllerCore* ControllerCoreFromController(Controller* controller) {
  return ControllerImpOf(controller)->CoreOrDie();
}

ControllerCoreImp* ControllerCoreImpOf(Controller* controller) {
  // Only cores derived from ControllerCoreImp pass this check.
  auto* core = dynamic_cast<ControllerCoreImp*>(ControllerCoreFromController(controller));
  CHECK(core != nullptr);
  return core;
}

}  // namespace Main::Ui
