/*
 * Implements the helpers shared by the key set-up screens. A CoreAccess forwards to the running
 * core's key manager and history, and two functions build the texts shown when creating a key
 * fails.
 */
#include "Ui/KeySetup/KeySetup.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Format.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/Instance/Instance.hpp"

namespace Main::Ui::KeySetup {
namespace {

// Holds a shared reference to the core, so the core lives at least as long as this access.
class CoreAccessImp final : public CoreAccess {
 public:
  explicit CoreAccessImp(std::shared_ptr<Core::Instance> core) : core_(std::move(core)) {}

  std::shared_ptr<Core::KeyManager::Cnode> GetKeyManagerCnode() override { return core_->GetKeyManagerCnode(); }
  // The history node is asked on every call, so the answer reflects backups added after the access
  // was made.
  bool HasEncryptedBackups() override { return core_->GetHistoryCnode()->HasEncryptedBackups(); }

 private:
  std::shared_ptr<Core::Instance> core_;
};

}  // namespace

std::shared_ptr<CoreAccess> MakeCoreAccess(std::shared_ptr<Core::Instance> core) {
  CHECK(core != nullptr);
  return std::make_shared<CoreAccessImp>(std::move(core));
}

// Success and any code other than these three count as no failure.
bool IsKeychainFailure(Core::Keychain::Result const& result) {
  return result.code == Core::Keychain::Error || result.code == Core::Keychain::NotFound ||
         result.code == Core::Keychain::Canceled;
}

String MakeCouldNotCreateKeyText(Core::Keychain::Result const& result) {
  String reason;
  switch (result.code) {
    case Core::Keychain::Error:
      // For example, an Error with detail 5 gives "Could not create secret key (error code: 5).".
      reason = Format("error code: %*%", result.detail);
      break;
    case Core::Keychain::NotFound:
      // The keyring answered as if the item it was given were already there.
      reason = "already exists";
      break;
    case Core::Keychain::Canceled:
      reason = "canceled";
      break;
    default:
      // Only the three failure kinds are valid here, so callers test IsKeychainFailure before
      // asking for this text.
      CHECK(false);
  }
  return Format("Could not create secret key (%*%).", reason);
}

String MakeCheckKeyringAccessText() { return "Please check that Quorvane can access the keyring and try again."; }

}  // namespace Main::Ui::KeySetup
