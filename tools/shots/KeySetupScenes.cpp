// Scenes of the key set-up sheet: the choice page for each purpose (with the
// warning about existing backups), the new-key page after a created key and
// after a refused one, and the import page as a page of the flow and as a
// sheet of its own. The keyring item lives in memory: no scene touches the
// user's keyring.
#include "SceneFixtures.hpp"
#include "Scenes.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Cryptor/Sodium.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Ui/KeySetup/Driver.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;
using namespace Main::Ui::KeySetup;

class MemoryItemStore final : public Main::Core::Keychain::ItemStore {
 public:
  explicit MemoryItemStore(std::optional<Main::Core::Keychain::Result> failure) : failure_(failure) {}
  Main::Core::Keychain::Result Read(Reader const& /*reader*/) override {
    return failure_.value_or(Main::Core::Keychain::Result{Main::Core::Keychain::NotFound, 0});
  }
  Main::Core::Keychain::Result Write(void const* /*bytes*/, size_t /*length*/) override { return failure_.value_or(Main::Core::Keychain::Result{}); }
  Main::Core::Keychain::Result Remove() override { return failure_.value_or(Main::Core::Keychain::Result{}); }

 private:
  std::optional<Main::Core::Keychain::Result> failure_;
};

class SceneCore final : public CoreAccess {
 public:
  explicit SceneCore(bool encryptedBackups) : encryptedBackups_(encryptedBackups) {}
  std::shared_ptr<Main::Core::KeyManager::Cnode> GetKeyManagerCnode() override { return keyManager_; }
  bool HasEncryptedBackups() override { return encryptedBackups_; }

 private:
  std::shared_ptr<Main::Core::KeyManager::Cnode> keyManager_ = Main::Core::KeyManager::MakeCnode();
  bool encryptedBackups_;
};

class Opener : public DriverDelegate {
 public:
  Opener(Controller* presenting, Purpose purpose) : presenting_(presenting), purpose_(purpose) {}
  Purpose KeySetupDriver_GetPurpose() override { return purpose_; }
  Controller* KeySetupDriver_GetPresentingController() override { return presenting_; }

 private:
  Controller* presenting_;
  Purpose purpose_;
};

struct Holder {
  ~Holder() {
    if (driver && driver->IsKeySetupControllerShown()) {
      dynamic_cast<DriverImp*>(driver.get())->InitialController_Cancel();
    }
    if (window) {
      window->Close();
    }
    Main::Core::Keychain::SetItemStore(nullptr);
  }
  std::shared_ptr<SceneCore> core;
  std::shared_ptr<SheetHostController> host;
  std::shared_ptr<SheetHostWindow> window;
  std::shared_ptr<Opener> opener;
  std::shared_ptr<Driver> driver;
};

enum class Step { Choice, ChoiceNewSelected, NewKey, Import };

Built BuildFlow(Purpose purpose, bool encryptedBackups, Step step,
                std::optional<Main::Core::Keychain::Result> failure = std::nullopt) {
  InstallProgramResources();
  Main::Core::IsSodiumInitialized();
  Main::Core::Keychain::SetItemStore(std::make_shared<MemoryItemStore>(failure));
  auto holder = std::make_shared<Holder>();
  holder->core = std::make_shared<SceneCore>(encryptedBackups);
  holder->host = Main::MakeShared<SheetHostController>();
  holder->host->Engage();
  holder->host->GetRootView()->SetBgColorQ(Theme::WindowBgColor());
  holder->window = Main::MakeShared<SheetHostWindow>(holder->host, Size{700, 520});
  holder->window->SetTitleQ(Main::String("Quorvane"));
  holder->window->Show();
  holder->opener = std::make_shared<Opener>(holder->host.get(), purpose);
  holder->driver = Driver::Create(holder->opener, holder->core);
  holder->driver->ShowKeySetupController();
  auto* driver = dynamic_cast<DriverImp*>(holder->driver.get());
  auto* choice = dynamic_cast<Initial::ControllerImp*>(driver->GetInitialController());
  switch (step) {
    case Step::Choice:
      break;
    case Step::ChoiceNewSelected:
      // As a click leaves it: the button shows itself selected, then the group hears.
      choice->GetRadioGroup()->SelectRadioView(choice->GetNewUserRadioButton());
      RadioView::GroupInternalOf(choice->GetRadioGroup())->HandleRadioViewClicked(choice->GetNewUserRadioButton());
      break;
    case Step::NewKey:
      driver->InitialController_ContinueToNew();
      break;
    case Step::Import:
      driver->InitialController_ContinueToImport(Main::FileSystem::MakePath(std::string("/tmp/Key.encrypted-key")));
      break;
  }
  QWidget* widget = NativeWindowFromWindow(driver->GetStack()->GetRootView()->GetWindowQ());
  return Built{holder, widget};
}

QVSHOTS_SCENE("keysetup-choice", false, [] { return BuildFlow(Purpose::FromSettings, false, Step::Choice); });
QVSHOTS_SCENE("keysetup-choice-warning", false,
              [] { return BuildFlow(Purpose::BeforeBackup, true, Step::ChoiceNewSelected); });
QVSHOTS_SCENE("keysetup-choice-extraction", false,
              [] { return BuildFlow(Purpose::BeforeExtraction, true, Step::Choice); });
QVSHOTS_SCENE("keysetup-new-created", false, [] { return BuildFlow(Purpose::FromSettings, false, Step::NewKey); });
QVSHOTS_SCENE("keysetup-new-failed", false, [] {
  return BuildFlow(Purpose::FromSettings, false, Step::NewKey,
                   Main::Core::Keychain::Result{Main::Core::Keychain::Error, -25308});
});
QVSHOTS_SCENE("keysetup-import", false, [] { return BuildFlow(Purpose::FromSettings, false, Step::Import); });

}  // namespace
}  // namespace Qvshots
