// Scenes of the Settings screen inside the primary window, with the secret
// key missing, present, and unavailable (a keyring error, and a dismissed
// unlock). The window runs over a core started in a private data folder and
// the keyring item lives in memory: no scene touches the user's data or
// keyring.
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "Scenes.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;
namespace Keychain = Main::Core::Keychain;

// Reads back a fixed outcome: a key (as its text), nothing, or a failure.
class FixedItemStore final : public Keychain::ItemStore {
 public:
  FixedItemStore(std::optional<Keychain::Result> failure, bool present) : failure_(failure), present_(present) {}
  Keychain::Result Read(Reader const& reader) override {
    if (failure_) {
      return *failure_;
    }
    if (!present_) {
      return {Keychain::NotFound, 0};
    }
    std::string const text(64, 'a');
    reader(true, reinterpret_cast<unsigned char const*>(text.data()), text.size());
    return {};
  }
  Keychain::Result Write(void const* /*bytes*/, size_t /*length*/) override {
    return failure_.value_or(Keychain::Result{});
  }
  Keychain::Result Remove() override { return failure_.value_or(Keychain::Result{}); }

 private:
  std::optional<Keychain::Result> failure_;
  bool present_;
};

// One core for these scenes, started in a folder of its own and shut down at exit.
Main::Core::InstanceImp* SceneCore() {
  struct StartedCore {
    StartedCore() {
      QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
      setenv("XDG_DATA_HOME", folder.path().toLocal8Bit().constData(), 1);
      core->StartUp();
    }
    ~StartedCore() { core->ShutDown(); }
    QTemporaryDir folder;
    std::shared_ptr<Main::Core::InstanceImp> core = Main::Core::MakeInstance();
  };
  static StartedCore started;
  return started.core.get();
}

struct SettingsScene {
  ~SettingsScene() {
    if (window) {
      window->Close();
    }
    Keychain::SetItemStore(nullptr);
  }
  std::shared_ptr<Primary::Window> window;
};

Built BuildSettings(std::optional<Keychain::Result> failure, bool present) {
  InstallProgramResources();
  Main::Core::InstanceImp* core = SceneCore();
  // Each scene looks at the key afresh.
  if (core->GetKeyManagerCnode()->IsKeyLoaded()) {
    core->GetKeyManagerCnode()->UnloadKey();
  }
  auto scene = std::make_shared<SettingsScene>();
  Keychain::SetItemStore(std::make_shared<FixedItemStore>(failure, present));
  scene->window = Primary::WindowImp::Make([core] { return static_cast<Main::Core::Instance*>(core); });
  auto* controller = dynamic_cast<Primary::ControllerImp*>(scene->window->GetPrimaryController().get());
  controller->GetNavigator()->SelectDetail(Navigator::DetailSelection::Settings);
  QWidget* const widget = WindowImp::InternalFromWindow(scene->window.get())->GetNativeWindow();
  return Built{std::move(scene), widget};
}

QVSHOTS_SCENE("settings-missing", false, [] { return BuildSettings(std::nullopt, false); });
QVSHOTS_SCENE("settings-present", false, [] { return BuildSettings(std::nullopt, true); });
QVSHOTS_SCENE("settings-unavailable-error", false,
              [] { return BuildSettings(Keychain::Result{Keychain::Error, -25293}, false); });
QVSHOTS_SCENE("settings-unavailable-cancelled", false,
              [] { return BuildSettings(Keychain::Result{Keychain::Canceled, 0}, false); });

}  // namespace
}  // namespace Qvshots
