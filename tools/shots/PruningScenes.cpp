// Scenes of the "Prune Backups" sheet over a window, as the History screen
// shows it (for each item): with nothing to remove, and with two items whose
// older backups the saved choice would move to the Trash. The backups are
// sparse files of fixed names and sizes under the temporary folder, so the
// pictures read the same at every run. And the alert that ends a prune whose
// backups no Trash could take.
#include "Scenes.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/Settings/Cnode.hpp"
#include "SceneFixtures.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Ui/Pruning/PruningController.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

void ResetItems(Main::Core::InstanceImp* core);

class Holder final : public Pruning::ControllerDelegate {
 public:
  ~Holder() override {
    if (sheet && sheet->IsEngaged()) {
      host->HideModalSubcontroller();
      sheet->Disengage();
    }
    if (window) {
      window->Close();
    }
    // Other scenes share the core: they find it without items.
    ResetItems(SceneCore());
  }
  void PruningController_HandleFinished() override {}

  std::shared_ptr<SheetHostController> host;
  std::shared_ptr<SheetHostWindow> window;
  std::shared_ptr<Pruning::Controller> sheet;
};

// Six backups of "Photos" and four of "Documents" at distinct minutes.
std::string SceneFolder() {
  static std::string const path = [] {
    std::string const root = QDir::tempPath().toStdString() + "/qvshots-pruning";
    std::filesystem::remove_all(root);
    for (char const* folder : {"Photos", "Documents", "Backups"}) {
      std::filesystem::create_directories(root + "/" + folder);
    }
    struct Backup {
      char const* item;
      char const* time;
      char const* extension;
      int64_t size;
    };
    Backup const backups[] = {
        {"Photos", "0801", "zip", 1'181'116'006},    {"Photos", "0902", "zip", 1'190'000'128},
        {"Photos", "1003", "zip", 1'201'553'408},    {"Photos", "1104", "zip", 1'203'001'344},
        {"Photos", "1205", "zip", 1'210'000'000},    {"Photos", "1306", "zip", 1'214'432'256},
        {"Documents", "0801", "encrypted", 48'234'496}, {"Documents", "0902", "encrypted", 51'380'224},
        {"Documents", "1003", "encrypted", 52'428'800}, {"Documents", "1104", "encrypted", 52'531'200},
    };
    for (Backup const& backup : backups) {
      std::string const file =
          root + "/Backups/" + backup.item + "-20260611-" + backup.time + "." + backup.extension;
      MakeSparseFile(file, backup.size);
    }
    return root;
  }();
  return path;
}

void ResetItems(Main::Core::InstanceImp* core) {
  std::shared_ptr<Main::Core::PlacesCnode> const places = core->GetPlacesCnode();
  Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
  while (places->GetPlaceCount() > 0) {
    places->Delete(*context, places->GetPlaceIdAt(0));
  }
}

void AddItems(Main::Core::InstanceImp* core) {
  std::shared_ptr<Main::Core::PlacesCnode> const places = core->GetPlacesCnode();
  Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
  for (auto const& [title, kind] :
       {std::pair{"Documents", Main::Core::BackupKind::Encrypted}, std::pair{"Photos", Main::Core::BackupKind::Zip}}) {
    places->Create(*context,
                   Main::Core::Place{Main::String(title), Main::FileSystem::MakePath(SceneFolder() + "/" + title),
                                     Main::FileSystem::MakePath(SceneFolder() + "/Backups"), kind},
                   places->GetPlaceCount());
  }
  // The monitor scans in the background: wait until the history lists them.
  core->GetMonitorCnode()->RefreshAllPlaceStatuses();
  QElapsedTimer timer;
  timer.start();
  while (core->GetHistoryCnode()->GetBackupCount() < 10 && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

Built BuildSheet(bool withBackups) {
  InstallProgramResources();
  Main::Core::InstanceImp* const core = SceneCore();
  ResetItems(core);
  if (withBackups) {
    AddItems(core);
  }
  core->GetSettingsCnode()->SetPruningMode(*Main::Changeflow::MakeContext(nullptr),
                                           Main::Core::History::PruningMode::Keep3MostRecentBackups);
  auto holder = std::make_shared<Holder>();
  holder->host = Main::MakeShared<SheetHostController>();
  holder->host->Engage();
  holder->host->GetRootView()->SetBgColorQ(Theme::WindowBgColor());
  holder->window = Main::MakeShared<SheetHostWindow>(holder->host, Size{700, 420});
  holder->window->SetTitleQ(Main::String("Quorvane"));
  holder->window->Show();
  holder->sheet = Pruning::ControllerImp::Make(std::static_pointer_cast<Pruning::ControllerDelegate>(holder),
                                               [core] { return static_cast<Main::Core::Instance*>(core); });
  auto* sheet = dynamic_cast<Pruning::ControllerImp*>(holder->sheet.get());
  sheet->Engage(Pruning::Mode::AllPlaces, std::nullopt);
  double const pixelsPerPoint = holder->host->GetRootView()->GetPixelsPerPoint();
  Size const size = sheet->GetPreferredSize(pixelsPerPoint);
  sheet->GetRootView()->SetFramePt(Rect{{0, 0}, size});
  holder->host->ShowModalSubcontroller(sheet, kModalPresentationSheet);
  return Built{holder, NativeWindowFromWindow(sheet->GetRootView()->GetWindowQ())};
}

Built BuildNotMovedAlert() {
  Main::FileSystem::TrashFailure const failure{
      ENOTDIR, Main::FileSystem::MakePath(std::string("/home/user/.local/share/Trash"))};
  std::shared_ptr<QMessageBox> box(MakeAlertBox(kAlertStyleWarning, Pruning::MakeMovedToTrashText(1, 3),
                                                Pruning::MakeNotMovedToTrashText(2, failure),
                                                {{Main::String(std::string("OK")), {}}}, 0, std::nullopt));
  return Built{box, box.get()};
}

QVSHOTS_SCENE("pruning", false, [] { return BuildSheet(true); });
QVSHOTS_SCENE("pruning-not-moved", false, BuildNotMovedAlert);
QVSHOTS_SCENE("pruning-nothing", false, [] { return BuildSheet(false); });

}  // namespace
}  // namespace Qvshots
