// Scenes of the Files screen in a window of its own, over the scene core's
// items and selection and a backuper that answers a fixed phase: no items,
// idle with a selection, measuring, archiving, a run that succeeded and one
// with a failure, and the failure's summary alert. Each has an "-inactive"
// variant but the alert.

#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Backuper/Cnode.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "SceneFixtures.hpp"
#include "SceneRun.hpp"
#include "Scenes.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Ui/Places/PlacesController.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;
// The primary window's part: the alerts are kept, not shown.
class SceneOwner final : public Places::ControllerDelegate {
 public:
  StackController* PlacesController_GetFilesStackController() override { return nullptr; }
  void PlacesController_ShowBackingUpFinishedWithErrorsAlert(Main::String const&, Main::String const&) override {}
  void PlacesController_ShowAlert(Main::String const&, Main::String const&) override {}
  void PlacesController_UpdateNavigator() override {}
};

using PlacesScene = ScreenScene<Places::Controller, SceneOwner>;

// The folders the scenes' items back up, made once for the run: items over
// folders that exist show no warning.
std::string const& SceneFolder() {
  static QTemporaryDir const folder;
  static std::string const path = [] {
    std::string const root = folder.path().toStdString();
    for (char const* name : {"Documents", "Photos", "Projects", "Backups"}) {
      QDir().mkpath(QString::fromStdString(root + "/" + name));
    }
    return root;
  }();
  return path;
}

// Three items, the first two selected (none without `withItems`); their ids.
std::vector<int64_t> ResetItems(Main::Core::InstanceImp* core, bool withItems = true) {
  std::shared_ptr<Main::Core::PlacesCnode> const places = core->GetPlacesCnode();
  Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
  RemoveAllItems(core);
  std::vector<int64_t> ids;
  if (!withItems) {
    return ids;
  }
  for (char const* title : {"Documents", "Photos", "Projects"}) {
    std::string const source = SceneFolder() + "/" + title;
    ids.push_back(places->Create(
        *context,
        Main::Core::Place{Main::String(title), Main::FileSystem::MakePath(source),
                          Main::FileSystem::MakePath(SceneFolder() + "/Backups"), Main::Core::BackupKind::Encrypted},
        places->GetPlaceCount()));
  }
  core->GetSelectedPlacesCnode()->Select(*context, ids[0]);
  core->GetSelectedPlacesCnode()->Select(*context, ids[1]);
  return ids;
}

// The run each scene shows, over the items' ids.
using RunOf = std::function<Run(std::vector<int64_t> const& ids)>;

std::shared_ptr<PlacesScene> MakePlacesScene(RunOf const& runOf, bool withItems = true) {
  InstallProgramResources();
  Main::Core::InstanceImp* const core = SceneCore();
  std::vector<int64_t> const ids = ResetItems(core, withItems);
  Run const run = runOf(ids);
  Main::Core::Place const place =
      withItems ? core->GetPlacesCnode()->GetPlace(ids[0])
                : Main::Core::Place{Main::String("None"), std::nullopt, std::nullopt, Main::Core::BackupKind::Zip};
  auto scene = std::make_shared<PlacesScene>();
  scene->core = std::make_shared<SceneInstance>(core, std::make_shared<SceneBackuper>(run, place));
  std::shared_ptr<SceneInstance> const sceneCore = scene->core;
  scene->screen = Places::ControllerImp::Make(
      scene->owner, [sceneCore] { return static_cast<Main::Core::Instance*>(sceneCore.get()); });
  scene->screen->Engage();
  scene->window = MakeShared<ScreenSceneWindow>(scene->screen);
  scene->window->SetTitleQ(Main::String("Quorvane"));
  return scene;
}

Built BuildPlaces(RunOf const& runOf, bool withItems = true) {
  std::shared_ptr<PlacesScene> scene = MakePlacesScene(runOf, withItems);
  QWidget* const widget = NativeWindowFromWindow(scene->window.get());
  return Built{std::move(scene), widget};
}

Run Idle(std::vector<int64_t> const&) { return Run{}; }

Run Measuring(std::vector<int64_t> const& ids) {
  Run run;
  run.phase = Backuper::Phase::BackingUp;
  run.measuring = true;
  run.places = 2;
  run.measuredBytes = 734'003'200;
  run.singleId = ids[0];
  run.statuses = {{ids[0], Backuper::PlaceStatus::Measuring}, {ids[1], Backuper::PlaceStatus::WaitingForMeasurement}};
  return run;
}

Run Archiving(std::vector<int64_t> const& ids) {
  Run run;
  run.phase = Backuper::Phase::BackingUp;
  run.archiving = true;
  run.places = 2;
  run.archivedBytes = 1'288'490'189;
  run.bytesToArchive = 3'758'096'384;
  run.remainingSeconds = 250;
  run.singleId = ids[0];
  run.statuses = {{ids[0], Backuper::PlaceStatus::Archiving}, {ids[1], Backuper::PlaceStatus::WaitingForArchiving}};
  return run;
}

Run Succeeded(std::vector<int64_t> const& ids) {
  Run run;
  run.phase = Backuper::Phase::Finalizing;
  run.places = 2;
  run.succeeded = 2;
  run.singleId = ids[0];
  run.statuses = {{ids[0], Backuper::PlaceStatus::Succeeded}, {ids[1], Backuper::PlaceStatus::Succeeded}};
  return run;
}

Run Failed(std::vector<int64_t> const& ids) {
  Run run;
  run.phase = Backuper::Phase::Finalizing;
  run.places = 2;
  run.succeeded = 1;
  run.singleId = ids[1];
  run.statuses = {{ids[0], Backuper::PlaceStatus::Succeeded}, {ids[1], Backuper::PlaceStatus::Failed}};
  run.errors = {{ids[1], Backuper::Error{Backuper::ErrorKind::SourceNotReadable,
                                                   Main::FileSystem::MakePath(std::string("/home/user/Photos"))}}};
  return run;
}

QVSHOTS_SCENE("places-empty", true, [] { return BuildPlaces(Idle, false); });
QVSHOTS_SCENE("places-idle", true, [] { return BuildPlaces(Idle); });
QVSHOTS_SCENE("places-measuring", true, [] { return BuildPlaces(Measuring); });
QVSHOTS_SCENE("places-archiving", true, [] { return BuildPlaces(Archiving); });
QVSHOTS_SCENE("places-success", true, [] { return BuildPlaces(Succeeded); });
QVSHOTS_SCENE("places-failure", true, [] { return BuildPlaces(Failed); });

// The summary the failed run asks for, as the primary window shows it.
Built BuildFailureAlert() {
  InstallProgramResources();
  Main::Core::InstanceImp* const core = SceneCore();
  std::vector<int64_t> const ids = ResetItems(core);
  SceneInstance failed(core, std::make_shared<SceneBackuper>(Failed(ids), core->GetPlacesCnode()->GetPlace(ids[0])));
  std::optional<Main::String> const text = Places::FormatBackupFailureSummaryQ(failed);
  CHECK(text.has_value());
  std::vector<AlertButton> buttons{{Main::String("OK"), {}}, {Main::String("Show Details"), {}}};
  std::shared_ptr<QMessageBox> box(
      MakeAlertBox(kAlertStyleCritical, Main::String("Backing up failed."), *text, buttons, 0, std::nullopt));
  return Built{box, box.get()};
}

QVSHOTS_SCENE("places-failure-alert", false, BuildFailureAlert);

}  // namespace
}  // namespace Qvshots
