// Scenes of the key export sheet (empty, and with a difference found) and of
// the secret-key section in each state. The keyring item lives in memory: no
// scene touches the user's keyring.
#include "SceneFixtures.hpp"
#include "Scenes.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Cryptor/Sodium.hpp"
#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Ui/KeySetup/ExportController.hpp"
#include "Ui/KeySetup/SettingsSection.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;
using namespace Main::Ui::KeySetup;

class SceneCore final : public CoreAccess {
 public:
  std::shared_ptr<Main::Core::KeyManager::Cnode> GetKeyManagerCnode() override { return keyManager_; }
  bool HasEncryptedBackups() override { return false; }

 private:
  std::shared_ptr<Main::Core::KeyManager::Cnode> keyManager_ = Main::Core::KeyManager::MakeCnode();
};

class HostController : public Framer::PlainControllerImp {
 public:
  void Engage() {
    EngageBase([] {});
  }
};

class SceneWindow : public SimpleWindowImp {
 public:
  SceneWindow(std::shared_ptr<Controller> controller, Size size) : controller_(std::move(controller)), size_(size) {}

 protected:
  std::optional<Size> GetInitialContentSizeQ() override { return size_; }
  std::shared_ptr<Controller> MakeRootController() override { return controller_; }

 private:
  std::shared_ptr<Controller> controller_;
  Size size_;
};

struct NoDelegate : Export::ControllerDelegate, Settings::ControllerDelegate {
  void KeyExport_HandleDone() override {}
};

struct Holder {
  ~Holder() {
    if (host && host->GetModalSubcontrollerQ() != nullptr) {
      host->HideModalSubcontroller();
    }
    if (exporter && exporter->IsEngaged()) {
      exporter->Disengage();
    }
    if (section && section->IsEngaged()) {
      section->Disengage();
    }
    if (window) {
      window->Close();
    }
    Keychain::SetItemStore(nullptr);
  }
  std::shared_ptr<SceneCore> core = std::make_shared<SceneCore>();
  std::shared_ptr<NoDelegate> delegate = std::make_shared<NoDelegate>();
  std::shared_ptr<HostController> host;
  std::shared_ptr<Export::Controller> exporter;
  std::shared_ptr<Settings::Controller> section;
  std::shared_ptr<SceneWindow> window;
};

Built BuildExport(bool mismatch) {
  InstallProgramResources();
  Main::Core::IsSodiumInitialized();
  Keychain::SetItemStore(std::make_shared<FixedItemStore>(std::nullopt, true));
  auto holder = std::make_shared<Holder>();
  holder->host = Main::MakeShared<HostController>();
  holder->host->Engage();
  holder->host->GetRootView()->SetBgColorQ(Theme::WindowBgColor());
  holder->window = Main::MakeShared<SceneWindow>(holder->host, Size{700, 420});
  holder->window->SetTitleQ(Main::String("Quorvane"));
  holder->window->Show();
  holder->exporter = Export::Controller::Create(holder->delegate, holder->core);
  holder->exporter->Engage(Main::FileSystem::MakePath(std::string("/tmp/Secret Key.encrypted-key")));
  holder->host->ShowModalSubcontroller(holder->exporter.get(), Main::Ui::kModalPresentationSheet);
  if (mismatch) {
    auto* page = dynamic_cast<Export::ControllerImp*>(holder->exporter.get());
    page->GetPassphraseField()->SetText(Main::String("correct horse"));
    page->GetConfirmationField()->SetText(Main::String("correct hose"));
    page->TextFieldView_HandleUnfocused(page->GetConfirmationField());
  }
  QWidget* widget = NativeWindowFromWindow(holder->exporter->GetRootView()->GetWindowQ());
  return Built{holder, widget};
}

Built BuildSection(std::optional<Keychain::Result> failure, bool present) {
  InstallProgramResources();
  Main::Core::IsSodiumInitialized();
  Keychain::SetItemStore(std::make_shared<FixedItemStore>(failure, present));
  auto holder = std::make_shared<Holder>();
  holder->section = Settings::Controller::Create(holder->delegate, holder->core);
  holder->window = Main::MakeShared<SceneWindow>(holder->section, Size{620, 360});
  holder->window->SetTitleQ(Main::String("Settings"));
  holder->window->Show();
  holder->section->Engage();
  QWidget* widget = NativeWindowFromWindow(holder->window.get());
  return Built{holder, widget};
}

QVSHOTS_SCENE("keyexport-empty", false, [] { return BuildExport(false); });
QVSHOTS_SCENE("keyexport-mismatch", false, [] { return BuildExport(true); });
QVSHOTS_SCENE("keysettings-missing", false, [] { return BuildSection(std::nullopt, false); });
QVSHOTS_SCENE("keysettings-present", false, [] { return BuildSection(std::nullopt, true); });
QVSHOTS_SCENE("keysettings-unavailable-error", false,
              [] { return BuildSection(Keychain::Result{Keychain::Error, -25293}, false); });
QVSHOTS_SCENE("keysettings-unavailable-cancelled", false,
              [] { return BuildSection(Keychain::Result{Keychain::Canceled, 0}, false); });

}  // namespace
}  // namespace Qvshots
