#include "Toolkit/Controller/EngagementGuard.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controller/Controller.hpp"

namespace Main::Ui {

EngagementGuard::EngagementGuard(Controller* controller) {
  CHECK(controller != nullptr);
  CHECK(controller->IsEngaged());
  controller_ = controller->GetSharedPtr();
  engagement_ = ControllerCoreImpOf(controller)->GetEngagementNumber();
}

bool EngagementGuard::Holds() const {
  std::shared_ptr<Controller> const controller = controller_.lock();
  if (controller == nullptr || !controller->IsEngaged()) {
    return false;
  }
  ControllerCoreImp* const core = ControllerCoreImpOf(controller.get());
  if (core->GetEngagementNumber() != engagement_ || controller->GetRootView()->GetWindowQ() == nullptr) {
    return false;
  }
  // Up the nesting to the window's root controller: a page pushed over this
  // one has taken it out of the nesting (and its view out of the window), a
  // sheet in front is a modal subcontroller of one of these.
  for (NativeController* node = core->GetNativeController(); node != nullptr; node = node->GetParentControllerQ()) {
    auto* const nodeCore = dynamic_cast<ControllerCoreImp*>(node->GetNativeControllerDelegate());
    CHECK(nodeCore != nullptr);
    if (nodeCore->GetModalSubcontrollerQ() != nullptr) {
      return false;
    }
  }
  return true;
}

}  // namespace Main::Ui
