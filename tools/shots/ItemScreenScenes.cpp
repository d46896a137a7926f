// Scenes of an item's screen in the primary window, opened from the item's
// row of the Files screen: on "Settings", on "Backups" with a few backups,
// and the question "Remove" asks. The items' folders and backups are made
// once for the run; the backups are sparse files named as the backuper names
// them, so their sizes read as real ones.

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThread>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "SceneFixtures.hpp"
#include "SceneRun.hpp"
#include "Scenes.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/ExistingPlace/ExistingPlaceController.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Places/PlacesController.hpp"
#include "Ui/Primary/PrimaryController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

struct ItemScreenScene {
  ~ItemScreenScene() { Main::Core::Keychain::SetItemStore(nullptr); }
  std::shared_ptr<SceneInstance> core;
  std::shared_ptr<Primary::Window> window;
};

std::string const& SceneFolder() {
  static QTemporaryDir const folder;
  static std::string const path = [] {
    std::string const root = folder.path().toStdString();
    for (char const* name : {"Photos", "Documents", "Backups"}) {
      QDir().mkpath(QString::fromStdString(root + "/" + name));
    }
    QDate const today = QDate::currentDate();
    struct Backup {
      QDate day;
      char const* time;
      int64_t size;
    };
    Backup const backups[] = {
        {today, "0941", 1'288'490'189},
        {today.addDays(-1), "1805", 1'275'068'416},
        {today.addDays(-8), "0712", 1'181'116'006},
    };
    for (Backup const& backup : backups) {
      std::string const file = root + "/Backups/Photos-" + backup.day.toString("yyyyMMdd").toStdString() + "-" +
                               backup.time + ".zip";
      MakeSparseFile(file, backup.size);
    }
    return root;
  }();
  return path;
}

// "Photos" with its backups, then "Documents"; the first id is returned.
int64_t ResetItems(Main::Core::InstanceImp* core) {
  std::shared_ptr<Main::Core::PlacesCnode> const places = core->GetPlacesCnode();
  Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
  RemoveAllItems(core);
  std::vector<int64_t> ids;
  for (char const* title : {"Photos", "Documents"}) {
    ids.push_back(places->Create(
        *context,
        Main::Core::Place{Main::String(title), Main::FileSystem::MakePath(SceneFolder() + "/" + title),
                          Main::FileSystem::MakePath(SceneFolder() + "/Backups"), Main::Core::BackupKind::Zip},
        places->GetPlaceCount()));
  }
  return ids.front();
}

// The monitor scans in the background: waits until the history lists them.
void WaitForBackups(Main::Core::InstanceImp* core, int64_t count) {
  core->GetMonitorCnode()->RefreshAllPlaceStatuses();
  QElapsedTimer timer;
  timer.start();
  while (core->GetHistoryCnode()->GetBackupCount() < count && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

Built BuildItemScreen(ExistingPlace::Segment segment) {
  InstallProgramResources();
  Main::Core::InstanceImp* const sceneCore = SceneCore();
  int64_t const photosId = ResetItems(sceneCore);
  WaitForBackups(sceneCore, 3);
  auto scene = std::make_shared<ItemScreenScene>();
  Main::Core::Place const place{Main::String("Photos"), std::nullopt, std::nullopt, Main::Core::BackupKind::Zip};
  scene->core = std::make_shared<SceneInstance>(sceneCore, std::make_shared<SceneBackuper>(Run{}, place));
  Main::Core::Keychain::SetItemStore(std::make_shared<FixedItemStore>(std::nullopt, false));
  Main::Core::Instance* const core = scene->core.get();
  scene->window = Primary::WindowImp::Make([core] { return core; });
  auto* primary = dynamic_cast<Primary::ControllerImp*>(scene->window->GetPrimaryController().get());
  primary->GetNavigator()->SelectDetail(Navigator::DetailSelection::Files);
  auto* places = dynamic_cast<Places::ControllerImp*>(primary->GetPlacesQ());
  CHECK(places != nullptr);
  // The row's details button.
  places->ListCnode_ShowPlaceDetails(photosId);
  if (segment == ExistingPlace::Segment::Backups) {
    auto* item = dynamic_cast<ExistingPlace::ControllerImp*>(places->GetExistingPlaceControllerQ());
    CHECK(item != nullptr);
    // As a click on the segment does.
    item->GetSegmentor()->SetSelectedItemIndexQ(static_cast<int64_t>(segment));
    item->HandleSegmentorViewSelectionChange(item->GetSegmentor());
  }
  QWidget* const widget = NativeWindowFromWindow(scene->window.get());
  return Built{std::move(scene), widget};
}

QVSHOTS_SCENE("item-screen-settings", true, [] { return BuildItemScreen(ExistingPlace::Segment::Settings); });
QVSHOTS_SCENE("item-screen-backups", true, [] { return BuildItemScreen(ExistingPlace::Segment::Backups); });

// The question "Remove" asks, "Cancel" the default.
Built BuildRemoveAlert() {
  InstallProgramResources();
  std::vector<AlertButton> buttons{{Main::String("Remove"), {}}, {Main::String("Cancel"), {}}};
  std::shared_ptr<QMessageBox> box(MakeAlertBox(kAlertStyleWarning, Main::String("Remove item?"),
                                                Main::String("No files or backups will be removed."), buttons, 1, 1));
  return Built{box, box.get()};
}

QVSHOTS_SCENE("item-remove-alert", false, BuildRemoveAlert);

}  // namespace
}  // namespace Qvshots
