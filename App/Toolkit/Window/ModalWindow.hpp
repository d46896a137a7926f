// The window a controller presents a modal subcontroller in: a sheet over
// the presenting controller's window, or an application-modal window. The
// subcontroller is the window's root controller; the window's size, title
// bar, close button and resizability follow it.
#pragma once

#include <cstdint>
#include <memory>

#include "Toolkit/View/Window.hpp"

namespace Main::Ui {

class ModalWindow : public virtual Window {
 public:
  // Presentation 0 shows a sheet on the presenting controller's window, any
  // other value an application-modal window. A null controller or
  // subcontroller, a presenting controller whose root view is in no window,
  // or a subcontroller that is not engaged stops the program.
  static std::shared_ptr<ModalWindow> Make(Controller* presentingController, Controller* subcontroller,
                                           uint32_t presentation);
};

class ModalWindowImp : public WindowImp, public virtual ModalWindow {
 public:
  ModalWindowImp(std::shared_ptr<Window> ownerWindow, std::shared_ptr<Controller> presentingController,
                 std::shared_ptr<Controller> subcontroller, uint32_t presentation);

  // Drops the subcontroller first.
  void ReplaceRootController(Controller* controller) override;
  void Show() override;
  void Close() override;

 protected:
  std::optional<Size> GetInitialContentSizeQ() override;
  std::shared_ptr<Controller> MakeRootController() override;
  void HandleUserCloseRequest() override;
  WindowPresentation GetPresentation() override;
  Window* GetSheetOwnerWindow() override;
  void AdjustWindowFlags(Qt::WindowFlags* flags) override;
  bool IsUserResizable() override;

 private:
  Controller& HeldSubcontroller();

  std::weak_ptr<Window> ownerWindow_;
  std::shared_ptr<Controller> subcontroller_;
  uint32_t presentation_;
};

}  // namespace Main::Ui
