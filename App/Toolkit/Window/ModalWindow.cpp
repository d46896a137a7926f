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

ModalWindowImp::ModalWindowImp(std::shared_ptr<Window> const& ownerWindow,
                               std::shared_ptr<Controller> const& presentingController,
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

UniquePtr<WindowCore> ModalWindowImp::MakeCore() { return ModalWindowCoreImp::Make(this); }

void ModalWindowImp::ReplaceRootController(Controller* controller) {
  subcontroller_.reset();
  WindowImp::ReplaceRootController(controller);
}

std::optional<Size> ModalWindowImp::GetInitialContentSizeQ() {
  if (!subcontroller_) {
    return std::nullopt;
  }
  return subcontroller_->GetRootView()->GetFramePt().size;
}

std::shared_ptr<Controller> ModalWindowImp::MakeRootController() { return HeldSubcontroller().GetSharedPtr(); }

void ModalWindowImp::HandleUserCloseRequest() { HeldSubcontroller().HandleCloseRequest(); }

Window* ModalWindowImp::GetSheetOwnerWindow() {
  std::shared_ptr<Window> owner = ownerWindow_.lock();
  CHECK(owner != nullptr);
  return owner.get();
}

uint32_t ModalWindowImp::GetModalPresentation() { return presentation_; }

bool ModalWindowImp::HasVisibleTitle() { return HeldSubcontroller().HasVisibleTitle(); }

bool ModalWindowImp::IsClosable() { return HeldSubcontroller().IsClosable(); }

bool ModalWindowImp::IsResizable() { return HeldSubcontroller().IsResizable(); }

// --- core ----------------------------------------------------------------------

UniquePtr<WindowCore> ModalWindowCoreImp::Make(ModalWindowCoreDelegate* delegate) {
  UniquePtr<ModalWindowCoreImp> core = MakeUnique<ModalWindowCoreImp>(delegate);
  return UniquePtr<WindowCore>(core.release());
}

ModalWindowCoreImp::ModalWindowCoreImp(ModalWindowCoreDelegate* delegate)
    : WindowCoreImp(delegate), modalDelegate_(delegate) {
  CHECK(modalDelegate_ != nullptr);
}

WindowPresentation ModalWindowCoreImp::GetPresentation() {
  return modalDelegate_->GetModalPresentation() != 0 ? WindowPresentation::AppModal : WindowPresentation::Sheet;
}

Window* ModalWindowCoreImp::GetSheetOwnerWindow() { return modalDelegate_->GetSheetOwnerWindow(); }

// A sheet has a title bar but no close button; an application-modal window
// gets one when its subcontroller is closable.
void ModalWindowCoreImp::AdjustWindowFlags(Qt::WindowFlags* flags) {
  Qt::WindowFlags result = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (GetPresentation() == WindowPresentation::AppModal && modalDelegate_->IsClosable()) {
    result |= Qt::WindowCloseButtonHint;
  }
  *flags = result;
}

// The desktop's title bar has no transparent, titleless form: a modal window
// keeps it whatever its subcontroller's title visibility.
void ModalWindowCoreImp::HandleNativeWindowMade(QWidget* /*nativeWindow*/) {}

bool ModalWindowCoreImp::IsUserResizable() { return modalDelegate_->IsResizable(); }

void ModalWindowCoreImp::Show() {
  if (GetPresentation() == WindowPresentation::Sheet) {
    WindowInternalFromWindow(GetSheetOwnerWindow())->BeginAttachedSheet(GetDelegate()->GetWindow());
  }
  WindowCoreImp::Show();
}

void ModalWindowCoreImp::Close() {
  WindowCoreImp::Close();
  if (GetPresentation() == WindowPresentation::Sheet) {
    WindowInternalFromWindow(GetSheetOwnerWindow())->EndAttachedSheet(GetDelegate()->GetWindow());
  }
}

}  // namespace Main::Ui
