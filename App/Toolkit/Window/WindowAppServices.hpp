// What the windows need of the application object: its stack of
// application-modal windows and its termination.
#pragma once

#include "CommonCpp/Interface.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui {

// What the windows need of the application object. The application frame
// installs its implementation while it runs (SetWindowAppServicesQ); without
// one, the windows keep a modal-window stack of their own, nothing is
// terminating, and terminating quits the Qt event loop.
class WindowAppServices : public virtual Interface {
 public:
  virtual void PushModalWindow(Window* window) = 0;
  virtual void RemoveModalWindow(Window* window) = 0;
  virtual bool HasModalWindows() = 0;
  virtual Window* GetTopModalWindowQ() = 0;
  virtual bool IsTerminating() = 0;
  virtual void Terminate() = 0;
  virtual void HandleTerminatingWindowClosureConfirmed() = 0;
};
// Null goes back to the built-in services.
void SetWindowAppServicesQ(WindowAppServices* services);
WindowAppServices* GetWindowAppServices();

}  // namespace Main::Ui
