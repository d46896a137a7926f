// The application object: the core instance, the alerts and commands that
// belong to the whole program, and whether work is running. The screens see
// only its Shell part, through Ui/Access/CoreAccess.hpp. One object plays this
// part; main sets the two process-wide pointers to it and installs it as the
// shell once and never clears them. Main thread only.
#pragma once

#include <memory>

#include "Toolkit/App/AppBase.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Core {
class Instance;
}

namespace Main::Ui::App {

class Instance : public virtual AppBase, public virtual Shell {
 public:
  virtual void ShowLicenseAgreement() = 0;
  virtual void ShowAcknowledgements() = 0;
  virtual void CheckForUpdates() = 0;
  virtual bool AutomaticallyChecksForUpdates() = 0;
  virtual void ToggleAutomaticallyChecksForUpdates() = 0;
  virtual void OpenWebsite() = 0;
  // The one About window of the run, over the primary window: shown, or
  // brought to the front. Nothing without a primary window.
  virtual void ShowAboutWindow() = 0;
  // Neither a backup nor an extraction runs.
  virtual bool IsIdle() = 0;

 protected:
  Instance() = default;
};

// The application object, in one shared allocation (its weak self reference set).
std::shared_ptr<Instance> MakeInstance();

// Set once by main.
inline Instance* TheInstance = nullptr;

}  // namespace Main::Ui::App

namespace Main::Ui {

// The same object seen by the windows, alerts and panels. Set once by main.
inline AppBase* TheApp = nullptr;

}  // namespace Main::Ui
