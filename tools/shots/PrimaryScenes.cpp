// Scenes of the primary window: the navigator on each entry with its detail,
// without the progress strip, with a backup's strip (History, over a
// backuper that answers a run half archived) and with both a backup's and an
// extraction's (Settings). Each has an "-inactive" variant. The window runs over a core
// started in a private data folder, and keeps its frame in a private
// settings file, so the pictures never touch the user's own.

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "SceneFixtures.hpp"
#include "SceneRun.hpp"
#include "Scenes.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

struct PrimaryScene {
  ~PrimaryScene() { Main::Core::Keychain::SetItemStore(nullptr); }
  std::shared_ptr<SceneInstance> core;
  std::shared_ptr<Primary::Window> window;
};

// Two items, the first of them being archived.
Run HalfArchived() {
  Run run;
  run.phase = Backuper::Phase::BackingUp;
  run.archiving = true;
  run.places = 2;
  run.archivedBytes = 1'288'490'189;
  run.bytesToArchive = 3'758'096'384;
  run.remainingSeconds = 250;
  return run;
}

Built BuildPrimary(Navigator::DetailSelection selection, bool backingUp, bool extracting) {
  InstallProgramResources();
  auto scene = std::make_shared<PrimaryScene>();
  Main::Core::Place const place{Main::String("Documents"), std::nullopt, std::nullopt, Main::Core::BackupKind::Zip};
  scene->core = std::make_shared<SceneInstance>(SceneCore(),
                                                std::make_shared<SceneBackuper>(backingUp ? HalfArchived() : Run{}, place));
  // No key anywhere: the Settings screen looks at the key, never in the user's keyring.
  Main::Core::Keychain::SetItemStore(std::make_shared<FixedItemStore>(std::nullopt, false));
  Main::Core::Instance* const core = scene->core.get();
  scene->window = Primary::WindowImp::Make([core] { return core; });
  auto* controller = dynamic_cast<Primary::ControllerImp*>(scene->window->GetPrimaryController().get());
  controller->GetNavigator()->SelectDetail(selection);
  auto* navigator = dynamic_cast<Navigator::ControllerImp*>(controller->GetNavigator());
  // As the navigator's node hears it when a run begins.
  if (backingUp) {
    navigator->ExtraListenerCnode_HandleBackingUpWillBegin();
  }
  if (extracting) {
    navigator->ExtraListenerCnode_HandleExtractionWillBegin();
  }
  QWidget* const widget = NativeWindowFromWindow(scene->window.get());
  return Built{std::move(scene), widget};
}

QVSHOTS_SCENE("primary-files", true, [] { return BuildPrimary(Navigator::DetailSelection::Files, false, false); });
QVSHOTS_SCENE("primary-history", true, [] { return BuildPrimary(Navigator::DetailSelection::History, false, false); });
QVSHOTS_SCENE("primary-settings", true,
              [] { return BuildPrimary(Navigator::DetailSelection::Settings, false, false); });
QVSHOTS_SCENE("primary-history-backing-up", true,
              [] { return BuildPrimary(Navigator::DetailSelection::History, true, false); });
QVSHOTS_SCENE("primary-settings-both", true,
              [] { return BuildPrimary(Navigator::DetailSelection::Settings, true, true); });

}  // namespace
}  // namespace Qvshots
