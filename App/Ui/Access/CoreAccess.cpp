#include "Ui/Access/CoreAccess.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/Instance/Instance.hpp"
#include "Ui/KeySetup/KeySetup.hpp"

namespace Main::Ui {
namespace {

Shell* installedShell = nullptr;

Shell& RequireShell() {
  CHECK(installedShell != nullptr);
  return *installedShell;
}

class GetterCoreAccess final : public KeySetup::CoreAccess {
 public:
  explicit GetterCoreAccess(CoreGetter getCore) : getCore_(std::move(getCore)) {}

  std::shared_ptr<Core::KeyManager::Cnode> GetKeyManagerCnode() override {
    return RequireCore(getCore_)->GetKeyManagerCnode();
  }
  bool HasEncryptedBackups() override { return RequireCore(getCore_)->GetHistoryCnode()->HasEncryptedBackups(); }

 private:
  CoreGetter getCore_;
};

}  // namespace

void InstallShell(Shell* shell) { installedShell = shell; }

CoreGetter GetCoreOfTheApp() {
  return [] { return RequireShell().GetCore(); };
}

Core::Instance* RequireCore(CoreGetter const& getCore) {
  Core::Instance* const core = getCore();
  CHECK(core != nullptr);
  return core;
}

std::shared_ptr<KeySetup::CoreAccess> MakeKeySetupCoreAccess(CoreGetter getCore) {
  CHECK(getCore != nullptr);
  return std::make_shared<GetterCoreAccess>(std::move(getCore));
}

void ShowSecretKeyPreparationErrorAlert(SecretKeyPreparationResult const& result) {
  RequireShell().ShowSecretKeyPreparationErrorAlert(result);
}

}  // namespace Main::Ui
