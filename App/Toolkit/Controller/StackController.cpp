#include "Toolkit/Controller/StackController.hpp"

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/NativeWindow.hpp"

namespace Main::Ui {

void StackControllerDelegate::HandleStackChanged(StackController*) {}

void StackControllerDelegate::HandleStackCloseRequest(StackController*) { CHECK(false); }

std::shared_ptr<StackController> StackController::Make(Controller* rootChild) {
  return MakeShared<StackControllerImp>(rootChild);
}

StackControllerImp::StackControllerImp(Controller* rootChild) {
  CHECK(rootChild != nullptr);
  stack_.push_back(rootChild->GetSharedPtr());
}

void StackControllerImp::PostInit() {
  PlainControllerImp::PostInit();
  AddSubcontroller(stack_.front().get());
}

void StackControllerImp::Deinit() {
  CHECK(stack_.size() == 1);
  RemoveSubcontroller(stack_.front().get());
  PlainControllerImp::Deinit();
}

void StackControllerImp::Layout(double pixelsPerPoint) {
  PlainControllerImp::Layout(pixelsPerPoint);
  // The top of the stack, engaged or not: Qt runs posted layout passes
  // whenever the event loop does, also before Engage and after Disengage.
  stack_.back()->GetRootView()->SetFramePt(GetRootView()->GetBoundsPt());
}

void StackControllerImp::ForEachMainMenuChainLink(MainMenuChainLinkVisitor const& visitor) {
  bool stop = false;
  visitor(MainMenuChainLinkFromController(stack_.back().get()), &stop);
}

bool StackControllerImp::DropChildrenAboveRoot() {
  bool dropped = false;
  while (stack_.size() > 1) {
    std::shared_ptr<Controller> const top = stack_.back();
    if (!dropped) {
      // Only the top child is a subcontroller.
      RemoveSubcontroller(top.get());
      dropped = true;
    }
    top->Disengage();
    stack_.pop_back();
  }
  return dropped;
}

void StackControllerImp::Disengage() {
  bool const dropped = DropChildrenAboveRoot();
  stack_.front()->Disengage();
  if (dropped) {
    AddSubcontroller(stack_.front().get());
  }
  PlainControllerImp::Disengage();
}

String StackControllerImp::GetTitle() {
  CHECK(title_.has_value());
  return *title_;
}

void StackControllerImp::HandleCloseRequest() {
  std::shared_ptr<StackControllerDelegate> delegate = GetDelegate();
  CHECK(delegate != nullptr);
  delegate->HandleStackCloseRequest(this);
}

Interactivity StackControllerImp::ResolveSubcontrollersInteractivity() {
  return stack_.back()->ResolveInteractivity();
}

Controller* StackControllerImp::GetRootController() { return stack_.front().get(); }

std::shared_ptr<StackControllerDelegate> StackControllerImp::GetDelegate() { return delegate_.GetQ(); }

void StackControllerImp::SetDelegate(std::shared_ptr<StackControllerDelegate> const& delegate) {
  delegate_.Set(delegate);
}

void StackControllerImp::Engage(std::function<void()> const& function) {
  CHECK(function);
  EngageBase(function);
}

Controller* StackControllerImp::GetTopController() {
  CHECK(IsEngaged());
  return stack_.back().get();
}

void StackControllerImp::Push(Controller* child, std::function<void()> const& function) {
  CHECK(IsEngaged());
  CHECK(child != nullptr);
  CHECK(std::none_of(stack_.begin(), stack_.end(),
                     [child](std::shared_ptr<Controller> const& c) { return c.get() == child; }));
  CHECK(function);
  RemoveSubcontroller(stack_.back().get());
  stack_.push_back(child->GetSharedPtr());
  function();
  AddSubcontroller(child);
  NotifyStackChanged();
  FocusFirstControlSoon(GetRootView());
}

void StackControllerImp::Pop() {
  CHECK(IsEngaged());
  CHECK(stack_.size() > 1);
  std::shared_ptr<Controller> const top = stack_.back();
  RemoveSubcontroller(top.get());
  top->Disengage();
  stack_.pop_back();
  AddSubcontroller(stack_.back().get());
  NotifyStackChanged();
  FocusFirstControlSoon(GetRootView());
}

void StackControllerImp::PopToRoot() {
  CHECK(IsEngaged());
  CHECK(stack_.size() > 1);
  DropChildrenAboveRoot();
  AddSubcontroller(stack_.front().get());
  NotifyStackChanged();
  FocusFirstControlSoon(GetRootView());
}

void StackControllerImp::PopToRootIfNeeded() {
  CHECK(IsEngaged());
  if (stack_.size() > 1) {
    PopToRoot();
  }
}

std::optional<String> StackControllerImp::GetTitleQ() { return title_; }

void StackControllerImp::SetTitleQ(std::optional<String> const& title) {
  if (OptionalStringEquals(title_, title)) {
    return;
  }
  title_ = title;
}

void StackControllerImp::NotifyStackChanged() {
  if (std::shared_ptr<StackControllerDelegate> delegate = GetDelegate()) {
    delegate->HandleStackChanged(this);
  }
}

}  // namespace Main::Ui
