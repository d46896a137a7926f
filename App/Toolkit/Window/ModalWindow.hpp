// The window a controller presents a modal subcontroller in: a sheet over
// the presenting controller's window, or an application-modal window. The
// subcontroller is the window's root controller; the window's size, title
// bar, close button and resizability follow it.
#pragma once

#include <cstdint>
#include <memory>

#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowCore.hpp"
#include "Toolkit/Window/WindowCoreImp.hpp"
#include "Toolkit/Window/WindowImp.hpp"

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

// What the modal core asks of its facade beyond the base delegate.
class ModalWindowCoreDelegate : public virtual WindowCoreDelegate {
 public:
  // The window the sheet is attached to; one that no longer exists stops the program.
  virtual Window* GetSheetOwnerWindow() = 0;
  // As the controller gave it: 0 a sheet, any other value application-modal.
  virtual uint32_t GetModalPresentation() = 0;
  // The subcontroller's wishes; none held stops the program.
  virtual bool HasVisibleTitle() = 0;
  virtual bool IsClosable() = 0;
  virtual bool IsResizable() = 0;
};

class ModalWindowImp : public WindowImp, public virtual ModalWindow, public virtual ModalWindowCoreDelegate {
 public:
  ModalWindowImp(std::shared_ptr<Window> const& ownerWindow, std::shared_ptr<Controller> const& presentingController,
                 std::shared_ptr<Controller> subcontroller, uint32_t presentation);

  // Drops the subcontroller first.
  void ReplaceRootController(Controller* controller) override;

  // ModalWindowCoreDelegate
  Window* GetSheetOwnerWindow() override;
  uint32_t GetModalPresentation() override;
  bool HasVisibleTitle() override;
  bool IsClosable() override;
  bool IsResizable() override;

 protected:
  UniquePtr<WindowCore> MakeCore() override;
  std::optional<Size> GetInitialContentSizeQ() override;
  std::shared_ptr<Controller> MakeRootController() override;
  void HandleUserCloseRequest() override;

 private:
  Controller& HeldSubcontroller();

  std::weak_ptr<Window> ownerWindow_;
  std::shared_ptr<Controller> subcontroller_;
  uint32_t presentation_;
};

// The core of a modal window: a sheet has a title bar but no close button and
// is closed only by its controller; an application-modal window gets a close
// button when its subcontroller is closable. A sheet marks its owner window
// as having an attached sheet while it is shown.
class ModalWindowCoreImp : public WindowCoreImp {
 public:
  // Initialised (its native window made); a null delegate stops the program.
  static UniquePtr<WindowCore> Make(ModalWindowCoreDelegate* delegate);

  explicit ModalWindowCoreImp(ModalWindowCoreDelegate* delegate);

  void Show() override;
  void Close() override;

 protected:
  WindowPresentation GetPresentation() override;
  Window* GetSheetOwnerWindow() override;
  void AdjustWindowFlags(Qt::WindowFlags* flags) override;
  void HandleNativeWindowMade(QWidget* nativeWindow) override;
  bool IsUserResizable() override;

 private:
  ModalWindowCoreDelegate* modalDelegate_;
};

}  // namespace Main::Ui
