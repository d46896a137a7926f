// Scenes of the Settings screen inside the primary window, with the secret
// key missing, present, and unavailable (a keyring error, and a dismissed
// unlock). The window runs over a core started in a private data folder and
// the keyring item lives in memory: no scene touches the user's data or
// keyring.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "SceneFixtures.hpp"
#include "Scenes.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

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
  QWidget* const widget = NativeWindowFromWindow(scene->window.get());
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
