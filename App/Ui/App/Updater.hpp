// Checking for newer versions of the program: a check the user starts, and the
// user's choice whether the program checks by itself. Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Interface.hpp"

namespace Main::Ui::App {

class Updater : public virtual Interface {
 public:
  // Starts a check whose outcome (up to date, a newer version, or why it
  // failed) the user sees in an alert; returns at once.
  virtual void CheckForUpdates() = 0;
  // The stored choice, read anew on every call; off until the user turns it on.
  virtual bool AutomaticallyChecksForUpdates() = 0;
  virtual void ToggleAutomaticallyChecksForUpdates() = 0;

 protected:
  Updater() = default;
};

// The application instance; nothing is asked of it.
class UpdaterDelegate : public virtual Interface {
 protected:
  UpdaterDelegate() = default;
};

// The updater over the build's feed address. A null delegate stops the program.
std::unique_ptr<Updater> MakeUpdater(UpdaterDelegate* delegate);

}  // namespace Main::Ui::App
