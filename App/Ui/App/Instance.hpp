// The application as every screen sees it: the core instance, the alerts and
// commands that belong to the whole program, and whether work is running.
// One object plays this part; main sets the two process-wide pointers to it
// once and never clears them. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "Toolkit/App/AppBase.hpp"

namespace Main::Core {
class Instance;
}

namespace Main::Ui::App {

// A failed preparation of the secret key: {kind, code}. The code is a keyring
// status, or 1001 (no data) or 1002 (not a valid key); the kind is not shown.
using SecretKeyPreparationResult = std::pair<uint32_t, int64_t>;

class Instance : public virtual AppBase {
 public:
  // The core instance, not owned by the caller; none (before launching or
  // after termination) stops the program.
  virtual Core::Instance* GetCore() = 0;
  virtual void ShowSecretKeyPreparationErrorAlert(SecretKeyPreparationResult const& result) = 0;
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
