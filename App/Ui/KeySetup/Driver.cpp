/*
 * Runs the key set-up flow. The driver owns the stack and its three pages, makes each on first use
 * and acts as the delegate of all of them, so every back, cancel, success and failure call from a
 * page comes back here. ShowKeySetupController engages the stack with the choice page, gives both
 * the same frame and presents the stack as a sheet. The pages reach the new-key and import pages
 * by asking the driver to push them. Every ending goes through Finish, which hides the sheet and
 * disengages the stack before it reports the result.
 */
#include "Ui/KeySetup/Driver.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"

namespace Main::Ui::KeySetup {

std::shared_ptr<Driver> Driver::Create(std::weak_ptr<DriverDelegate> delegate, std::shared_ptr<CoreAccess> core) {
  // Both arguments are checked at creation, so a bad caller stops here rather than at the first
  // callback.
  CHECK(!delegate.expired());
  CHECK(core != nullptr);
  return std::make_shared<DriverImp>(std::move(delegate), std::move(core));
}

DriverImp::DriverImp(std::weak_ptr<DriverDelegate> delegate, std::shared_ptr<CoreAccess> core)
    : delegate_(std::move(delegate)), core_(std::move(core)) {}

// Every delegate call goes through this lock, so the delegate must still be alive whenever a page
// calls back.
std::shared_ptr<DriverDelegate> DriverImp::LockDelegate() const { return LockWeakDelegateChecked(delegate_); }

Initial::Controller* DriverImp::GetInitialController() {
  if (!initial_) {
    // shared_from_this needs the driver to be owned by a shared_ptr, which Create provides; a
    // DriverImp built any other way would throw here.
    initial_ = Initial::Controller::Create(shared_from_this(), core_);
  }
  return initial_.get();
}

StackController* DriverImp::GetStack() {
  if (!stack_) {
    // The stack is built around the choice page, so asking for the stack also creates that page.
    stack_ = StackController::Make(GetInitialController());
    stack_->SetDelegate(shared_from_this());
    stack_->SetTitleQ(String("Secret Key"));
  }
  return stack_.get();
}

New::Controller* DriverImp::GetNewController() {
  if (!new_) {
    new_ = New::Controller::Create(shared_from_this(), core_);
  }
  return new_.get();
}

Import::Controller* DriverImp::GetImportController() {
  if (!import_) {
    import_ = Import::Controller::Create(shared_from_this(), core_);
  }
  return import_.get();
}

bool DriverImp::IsKeySetupControllerShown() { return GetStack()->IsEngaged(); }

void DriverImp::ShowKeySetupController() {
  Controller* presenting = LockDelegate()->KeySetupDriver_GetPresentingController();
  CHECK(presenting != nullptr);
  Initial::Controller* initial = GetInitialController();
  StackController* stack = GetStack();
  CHECK(!stack->IsEngaged());
  // The choice page is engaged through the stack's engage. Its preferred size is read only after
  // that.
  stack->Engage([initial] { initial->Engage(); });
  Size const size = initial->GetPreferredSize();
  // Stack and page get the same frame at the origin. For example, a page preferring 500 by 300
  // makes both 500 by 300 at (0, 0) before the sheet appears.
  Rect const frame{{0, 0}, size};
  initial->GetRootView()->SetFramePt(frame);
  stack->GetRootView()->SetFramePt(frame);
  presenting->ShowModalSubcontroller(stack, kModalPresentationSheet);
}

void DriverImp::Finish(Result result) {
  Controller* presenting = LockDelegate()->KeySetupDriver_GetPresentingController();
  StackController* stack = GetStack();
  // The presenting controller closes only a sheet that is still engaged.
  presenting->HideModalSubcontroller();
  // The stack is disengaged before the result goes out. A delegate that reopens the flow from
  // HandleResult therefore passes the not-engaged check in ShowKeySetupController.
  stack->Disengage();
  LockDelegate()->KeySetupDriver_HandleResult(result);
}

Purpose DriverImp::InitialController_GetPurpose() { return LockDelegate()->KeySetupDriver_GetPurpose(); }
StackController* DriverImp::InitialController_GetStackController() { return GetStack(); }
void DriverImp::InitialController_Cancel() { Finish(Result::Cancelled); }

void DriverImp::InitialController_ContinueToNew() {
  New::Controller* page = GetNewController();
  // The stack engages each pushed page through the lambda, and each page resets itself when
  // engaged.
  GetStack()->Push(page, [page] { page->Engage(); });
}

void DriverImp::InitialController_ContinueToImport(FileSystem::Path const& path) {
  Import::Controller* page = GetImportController();
  // The import page is engaged in key set-up mode, the mode in which it shows its Back button.
  GetStack()->Push(page, [page, &path] { page->Engage(Import::Mode::KeySetup, path); });
}

// Closing the sheet counts as a cancel.
void DriverImp::HandleStackCloseRequest(StackController* /*stack*/) { Finish(Result::Cancelled); }

StackController* DriverImp::NewController_GetStackController() { return GetStack(); }
void DriverImp::NewController_Cancel() { Finish(Result::Cancelled); }
// This is passed on without finishing, so the sheet stays up after a key is created.
void DriverImp::NewController_HandleKeyCreated() { LockDelegate()->KeySetupDriver_HandleKeyCreated(); }
void DriverImp::NewController_HandleSucceeded() { Finish(Result::Succeeded); }
void DriverImp::NewController_HandleFailed() { Finish(Result::Failed); }

StackController* DriverImp::KeyImport_GetStackController() { return GetStack(); }

void DriverImp::KeyImport_HandleBack() {
  // Back pops the import page, and the choice page it uncovers is laid out again.
  GetStack()->Pop();
  GetInitialController()->Relayout();
}

void DriverImp::KeyImport_HandleCancel() { Finish(Result::Cancelled); }
void DriverImp::KeyImport_HandleSucceeded() { Finish(Result::Succeeded); }
void DriverImp::KeyImport_HandleFailed() { Finish(Result::Failed); }

}  // namespace Main::Ui::KeySetup
