// The key set-up flow: a stack titled "Secret Key" shown as a sheet on the
// window of the screen that needs the key, starting at the choice page and
// going on to the new-key or the import page. The result reaches the opener
// once the sheet has closed and every page is disengaged. The pages are made
// on first use and kept for later runs; each resets itself when engaged.
// Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controller/Controller.hpp"
#include "Toolkit/Controller/StackController.hpp"
#include "Ui/KeySetup/ImportController.hpp"
#include "Ui/KeySetup/InitialController.hpp"
#include "Ui/KeySetup/KeySetup.hpp"
#include "Ui/KeySetup/NewController.hpp"

namespace Main::Ui::KeySetup {

// The screen that opens the flow; it must outlive the driver's use of it.
class DriverDelegate : public virtual Interface {
 public:
  // Asked each time the choice page is engaged.
  virtual Purpose KeySetupDriver_GetPurpose() = 0;
  // The engaged controller on whose window the sheet shows; the same one from
  // showing to finishing.
  virtual Controller* KeySetupDriver_GetPresentingController() = 0;
  // After every attempt of the new-key page to create a key, while it shows.
  virtual void KeySetupDriver_HandleKeyCreated() {}
  // The flow has ended and the sheet is closed.
  virtual void KeySetupDriver_HandleResult(Result /*result*/) {}
};

class Driver : public virtual Interface {
 public:
  // An empty delegate or a null core stops the program.
  static std::shared_ptr<Driver> Create(std::weak_ptr<DriverDelegate> delegate, std::shared_ptr<CoreAccess> core);

  virtual bool IsKeySetupControllerShown() = 0;
  // Shows the flow; showing it while it shows stops the program.
  virtual void ShowKeySetupController() = 0;
};

class DriverImp : public std::enable_shared_from_this<DriverImp>,
                  public virtual Driver,
                  public virtual Initial::ControllerDelegate,
                  public virtual StackControllerDelegate,
                  public virtual New::ControllerDelegate,
                  public virtual Import::ControllerDelegate {
 public:
  DriverImp(std::weak_ptr<DriverDelegate> delegate, std::shared_ptr<CoreAccess> core);

  bool IsKeySetupControllerShown() override;
  void ShowKeySetupController() override;

  Purpose InitialController_GetPurpose() override;
  StackController* InitialController_GetStackController() override;
  void InitialController_Cancel() override;
  void InitialController_ContinueToNew() override;
  void InitialController_ContinueToImport(FileSystem::Path const& path) override;

  void HandleStackCloseRequest(StackController* stack) override;

  StackController* NewController_GetStackController() override;
  void NewController_Cancel() override;
  void NewController_HandleKeyCreated() override;
  void NewController_HandleSucceeded() override;
  void NewController_HandleFailed() override;

  StackController* KeyImport_GetStackController() override;
  void KeyImport_HandleBack() override;
  void KeyImport_HandleCancel() override;
  void KeyImport_HandleSucceeded() override;
  void KeyImport_HandleFailed() override;

  // For tests and pictures: each made on first use.
  Initial::Controller* GetInitialController();
  StackController* GetStack();
  New::Controller* GetNewController();
  Import::Controller* GetImportController();

 private:
  std::shared_ptr<DriverDelegate> LockDelegate() const;
  void Finish(Result result);

  std::weak_ptr<DriverDelegate> delegate_;
  std::shared_ptr<CoreAccess> core_;
  std::shared_ptr<Initial::Controller> initial_;
  std::shared_ptr<StackController> stack_;
  std::shared_ptr<New::Controller> new_;
  std::shared_ptr<Import::Controller> import_;
};

}  // namespace Main::Ui::KeySetup
