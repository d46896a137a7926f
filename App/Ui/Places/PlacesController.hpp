// The Files screen (the list of items) as the primary window uses it: the root
// of the Files stack, engaged once inside the stack's engagement and then kept
// engaged while hidden. The screen calls back through its delegate.
//
// Until the items screens land, ControllerImp::Make gives a stand-in with the
// same interface: a top bar and "Files", no item screen ever on its stack, no
// "New Item" sheet (OpenInNewPlace answers false) and no open panel.
// Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controller/StackController.hpp"
#include "Ui/Places/ExistingPlaceController.hpp"

namespace Main::Ui::Places {

class ControllerDelegate : public virtual Interface {
 public:
  // The stack the screen pushes its item and "New Item" screens onto.
  virtual StackController* PlacesController_GetFilesStackController() = 0;
  virtual void PlacesController_ShowBackingUpFinishedWithErrorsAlert(Main::String const& message,
                                                                     Main::String const& informativeText) = 0;
  virtual void PlacesController_ShowAlert(Main::String const& message, Main::String const& informativeText) = 0;
  // The item screen on top switched between "Settings" and "Backups".
  virtual void PlacesController_UpdateNavigator() = 0;
};

class Controller : public virtual Framer::PlainController {
 public:
  virtual void Engage() = 0;
  // Reloads the list, as the "Refresh" command does.
  virtual void Refresh() = 0;
  // The Files detail was taken down.
  virtual void HandleHidden() = 0;
  // Both stop the program unless the screen is engaged.
  virtual bool IsExistingPlaceController(Ui::Controller* controller) = 0;
  virtual ExistingPlace::Controller* GetExistingPlaceController() = 0;
  // Opens the "New Item" sheet with the path as its source; false while the
  // screen cannot take it (a sheet is up).
  virtual bool OpenInNewPlace(FileSystem::Path const& path) = 0;
  // The open panel "Select a file or folder to back up".
  virtual void AddNewPlace() = 0;
  // "Backing up failed." with the errors of the last run.
  virtual void ShowErrors() = 0;
};

namespace ControllerImp {
// A null delegate stops the program.
std::shared_ptr<Controller> Make(std::shared_ptr<ControllerDelegate> const& delegate);
}  // namespace ControllerImp

}  // namespace Main::Ui::Places
