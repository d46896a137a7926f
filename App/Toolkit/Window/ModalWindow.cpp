#include "Toolkit/Window/ModalWindow.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controller/Controller.hpp"

namespace Main::Ui {

std::shared_ptr<ModalWindow> ModalWindow::Make(Controller* presentingController, Controller* subcontroller,
                                               uint32_t presentation) {
  CHECK(presentingController != nullptr);
  Window* window = presentingController->GetRootView()->GetWindowQ();
  CHECK(window != nullptr);
  CHECK(subcontroller != nullptr);
  return MakeShared<ModalWindowImp>(window->GetSharedPtr(), presentingController->GetSharedPtr(),
                                    subcontroller->GetSharedPtr(), presentation);
}

ModalWindowImp::ModalWindowImp(std::shared_ptr<Window> ownerWindow, std::shared_ptr<Controller> presentingController,
                               std::shared_ptr<Controller> subcontroller, uint32_t presentation)
    : ownerWindow_(ownerWindow), subcontroller_(std::move(subcontroller)), presentation_(presentation) {
  CHECK(ownerWindow != nullptr);
  CHECK(presentingController != nullptr);
  CHECK(subcontroller_ != nullptr && subcontroller_->IsEngaged());
}

Controller& ModalWindowImp::HeldSubcontroller() {
  CHECK(subcontroller_ != nullptr);
  return *subcontroller_;
}

void ModalWindowImp::ReplaceRootController(Controller* controller) {
  subcontroller_.reset();
  WindowImp::ReplaceRootController(controller);
}

void ModalWindowImp::Show() {
  if (GetPresentation() == WindowPresentation::Sheet) {
    InternalFromWindow(GetSheetOwnerWindow())->BeginAttachedSheet(this);
  }
  WindowImp::Show();
}

void ModalWindowImp::Close() {
  WindowImp::Close();
  if (GetPresentation() == WindowPresentation::Sheet) {
    InternalFromWindow(GetSheetOwnerWindow())->EndAttachedSheet(this);
  }
}

std::optional<Size> ModalWindowImp::GetInitialContentSizeQ() {
  if (!subcontroller_) {
    return std::nullopt;
  }
  return subcontroller_->GetRootView()->GetFramePt().size;
}

std::shared_ptr<Controller> ModalWindowImp::MakeRootController() { return HeldSubcontroller().GetSharedPtr(); }

void ModalWindowImp::HandleUserCloseRequest() { HeldSubcontroller().HandleCloseRequest(); }

WindowPresentation ModalWindowImp::GetPresentation() {
  return presentation_ != 0 ? WindowPresentation::AppModal : WindowPresentation::Sheet;
}

Window* ModalWindowImp::GetSheetOwnerWindow() {
  std::shared_ptr<Window> owner = ownerWindow_.lock();
  CHECK(owner != nullptr);
  return owner.get();
}

// A sheet has a title bar but no close button; an application-modal window
// gets one when its subcontroller is closable.
void ModalWindowImp::AdjustWindowFlags(Qt::WindowFlags* flags) {
  Qt::WindowFlags result = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (GetPresentation() == WindowPresentation::AppModal && HeldSubcontroller().IsClosable()) {
    result |= Qt::WindowCloseButtonHint;
  }
  *flags = result;
}

bool ModalWindowImp::IsUserResizable() { return HeldSubcontroller().IsResizable(); }

}  // namespace Main::Ui
