// What the secret-key screens share: why the flow was opened, how it ended,
// the part of the core they reach, and the texts of a key manager outcome.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/KeyManager/Cnode.hpp"

namespace Main::Ui::KeySetup {

// What the screen that opens the flow was about to do.
enum class Purpose : uint32_t {
  BeforeBackup = 0,
  BeforeExtraction = 1,
  FromSettings = 2,
};

// How the flow ended.
enum class Result : uint32_t {
  Succeeded = 0,
  Failed = 1,  // the screen has already told the user why
  Cancelled = 2,
};

// The pieces of the core the screens use. The program passes the core's own
// nodes (MakeCoreAccess); tests can pass a key manager of their own.
class CoreAccess : public virtual Interface {
 public:
  virtual std::shared_ptr<Core::KeyManager::Cnode> GetKeyManagerCnode() = 0;
  // Whether the history lists at least one encrypted backup.
  virtual bool HasEncryptedBackups() = 0;
};

}  // namespace Main::Ui::KeySetup

namespace Main::Core {
class Instance;
}

namespace Main::Ui::KeySetup {

// The running core's key manager and history. A null core stops the program.
std::shared_ptr<CoreAccess> MakeCoreAccess(std::shared_ptr<Core::Instance> core);

// Whether the kind is one of the three failures (1, 2, 3).
bool IsKeychainFailure(Core::Keychain::Result const& result);
// "Could not create secret key (...)." with the reason of a failed kind:
// "error code: N", "already exists" or "canceled".
String MakeCouldNotCreateKeyText(Core::Keychain::Result const& result);
// "Please check that Quorvane can access the keyring and try again."
String MakeCheckKeyringAccessText();

// The screens that need the key before they act (backing up, extracting)
// check it the same way and tell their machines alike; `machine` takes
// HandleSecretKeyReady, HandleSecretKeyPreparationFailed(kind, code),
// HandleSecretKeyMissing and HandleSecretKeyLoadCanceled.
//
// A loaded key is ready at once; otherwise the key is loaded and exactly one
// outcome goes to the machine, or none for a load result not known here.
template <class Machine>
void PrepareSecretKey(Core::KeyManager::Cnode& keyManager, Machine& machine) {
  if (keyManager.IsKeyLoaded()) {
    machine.HandleSecretKeyReady();
    return;
  }
  Core::Keychain::Result const result = keyManager.LoadKey();
  switch (result.code) {
    case Core::Keychain::Success:
      machine.HandleSecretKeyReady();
      break;
    case Core::Keychain::Error:
      machine.HandleSecretKeyPreparationFailed(1, result.detail);
      break;
    case Core::Keychain::NotFound:
      machine.HandleSecretKeyMissing();
      break;
    case Core::Keychain::Canceled:
      // A dismissed unlock prompt: back to idle without a word.
      machine.HandleSecretKeyLoadCanceled();
      break;
    default:
      break;
  }
}

// The flow's end as the machine's event (HandleKeySetupSucceeded,
// HandleKeySetupFailed, HandleKeySetupCanceled).
template <class Machine>
void PassKeySetupResult(Result result, Machine& machine) {
  switch (result) {
    case Result::Succeeded:
      machine.HandleKeySetupSucceeded();
      break;
    case Result::Failed:
      machine.HandleKeySetupFailed();
      break;
    case Result::Cancelled:
      machine.HandleKeySetupCanceled();
      break;
    default:
      break;
  }
}

// Pages of the flow and the export sheet are this wide, rounded to pixels.
inline constexpr double kPageWidthPt = 500;

}  // namespace Main::Ui::KeySetup
