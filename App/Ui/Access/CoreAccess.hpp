// How the screens reach the core and the little they need of the application
// shell. The screens never see the application object itself: the shell
// implements Shell and installs it once; everything here reads the installed
// shell at each call. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "CommonCpp/Interface.hpp"

namespace Main::Core {
class Instance;
}

namespace Main::Ui::KeySetup {
class CoreAccess;
}

namespace Main::Ui {

// A failed preparation of the secret key: {kind, code}. The code is a keyring
// status, or 1001 (no data) or 1002 (not a valid key); the kind is not shown.
using SecretKeyPreparationResult = std::pair<uint32_t, int64_t>;

// What the screens ask of the application shell.
class Shell : public virtual Interface {
 public:
  // The core instance, not owned by the caller; none (before launching or
  // after termination) stops the program.
  virtual Core::Instance* GetCore() = 0;
  // The application-wide alert for a key that could not be prepared.
  virtual void ShowSecretKeyPreparationErrorAlert(SecretKeyPreparationResult const& result) = 0;
};

// Set by the shell when it makes the application object; a test may install
// its own and clear it (nullptr) afterwards.
void InstallShell(Shell* shell);

// How a screen's node reaches the core: the application's core unless a test
// gives its own.
using CoreGetter = std::function<Core::Instance*()>;
// The installed shell's core, looked up at each call (no shell stops the
// program).
CoreGetter GetCoreOfTheApp();
// The getter's core; none stops the program.
Core::Instance* RequireCore(CoreGetter const& getCore);

// The key screens' access to the core the getter returns, asked on each call.
// An empty getter stops the program.
std::shared_ptr<KeySetup::CoreAccess> MakeKeySetupCoreAccess(CoreGetter getCore);

// The installed shell's alert for a key that could not be prepared (no shell
// stops the program).
void ShowSecretKeyPreparationErrorAlert(SecretKeyPreparationResult const& result);

}  // namespace Main::Ui
