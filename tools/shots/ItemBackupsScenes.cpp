// Scenes of an item's "Backups" segment in a small window of its own (the
// size it has below the item screen's top bar), over the scene core's items
// and monitor and an extractor that answers a fixed phase: several backups,
// none, and one of them being extracted. The backups are sparse files named as
// the backuper names them, dated today, yesterday and earlier days, so the
// sizes read as real ones.

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Extractor/Cnode.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "SceneFixtures.hpp"
#include "SceneRun.hpp"
#include "Scenes.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Ui/ExistingPlace/BackupsController.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;
namespace Extractor = Main::Core::Extractor;

// An extraction of the item's backup, as the strip reads it; nothing runs.
class SceneExtractor final : public Extractor::Cnode {
 public:
  SceneExtractor(bool running, int64_t placeId) : running_(running), placeId_(placeId) {}

  void Attach() override { CHECK(false); }
  void Detach() override { CHECK(false); }
  bool IsExtracting() const override { return running_; }
  std::optional<int64_t> GetPlaceIdQ() const override {
    return running_ ? std::optional<int64_t>(placeId_) : std::nullopt;
  }
  Main::FileSystem::Path const& GetBackupName() const override { return name_; }
  Extractor::Phase GetPhase() const override { return Extractor::Phase::Unarchiving; }
  int64_t GetMeasuredByteCount() const override { return 0; }
  int64_t GetUnarchivedByteCount() const override { return 322'122'547; }
  int64_t GetTotalByteCount() const override { return 1'288'490'189; }
  std::optional<int64_t> GetRemainingSecondsQ() const override { return 250; }
  void Extract(std::optional<int64_t>, Main::Core::BackupKind, Main::FileSystem::Path const&,
               Main::FileSystem::Path const&) override {
    CHECK(false);
  }
  void Cancel() override { CHECK(false); }
  bool IsErrorReported() const override { return false; }
  void MarkErrorReported() override {}

 private:
  bool running_;
  int64_t placeId_;
  Main::FileSystem::Path const name_ = Main::FileSystem::MakePath(std::string("Photos-20250611-0941.zip"));
};

// The item screen's part: the "Prune" button, which the scene does not show.
class SceneOwner final : public ExistingPlace::BackupsControllerDelegate,
                         public ToolbarButtonView::HolderDelegate {
 public:
  std::shared_ptr<ToolbarButtonView::Holder> BackupsController_GetPruneButtonHolder() override { return prune; }
  void ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const&) override {
    views.push_back(view);
  }

  std::shared_ptr<ToolbarButtonView::Holder> prune;
  std::vector<std::shared_ptr<View>> views;
};

struct ItemBackupsScene {
  ~ItemBackupsScene() {
    if (window) {
      window->Close();
    }
    if (segment && segment->IsEngaged()) {
      segment->Disengage();
    }
  }
  std::shared_ptr<SceneInstance> core;
  std::shared_ptr<SceneOwner> owner = std::make_shared<SceneOwner>();
  std::shared_ptr<ExistingPlace::BackupsController> segment;
  std::shared_ptr<SheetHostWindow> window;
};

// The item's folders and its backups, made once for the run; "Empty" has a
// destination of its own without backups.
std::string const& SceneFolder() {
  static QTemporaryDir const folder;
  static std::string const path = [] {
    std::string const root = folder.path().toStdString();
    for (char const* name : {"Photos", "Backups", "Empty"}) {
      QDir().mkpath(QString::fromStdString(root + "/" + name));
    }
    QDate const today = QDate::currentDate();
    struct Backup {
      QDate day;
      char const* time;
      char const* rest;
      int64_t size;
    };
    Backup const backups[] = {
        {today, "0941", ".zip", 1'288'490'189},
        {today.addDays(-1), "1805", ".encrypted", 1'275'068'416},
        {today.addDays(-1), "1805", "-2.zip", 1'274'019'840},
        {QDate(2025, 6, 11), "0941", ".zip", 1'181'116'006},
        {QDate(2025, 3, 2), "2210", ".encrypted", 934'281'216},
    };
    for (Backup const& backup : backups) {
      std::string const name =
          "Photos-" + backup.day.toString("yyyyMMdd").toStdString() + "-" + backup.time + backup.rest;
      std::string const file = root + "/Backups/" + name;
      MakeSparseFile(file, backup.size);
    }
    return root;
  }();
  return path;
}

// One item, "Photos", over the backups or over an empty folder; its id.
int64_t ResetItem(Main::Core::InstanceImp* core, bool withBackups) {
  std::shared_ptr<Main::Core::PlacesCnode> const places = core->GetPlacesCnode();
  Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
  RemoveAllItems(core);
  std::string const destination = SceneFolder() + (withBackups ? "/Backups" : "/Empty");
  return places->Create(*context,
                        Main::Core::Place{Main::String("Photos"), Main::FileSystem::MakePath(SceneFolder() + "/Photos"),
                                          Main::FileSystem::MakePath(destination), Main::Core::BackupKind::Zip},
                        0);
}

// The monitor scans in the background: waits until the item has its status.
void WaitForStatus(Main::Core::InstanceImp* core, int64_t placeId) {
  core->GetMonitorCnode()->RefreshPlaceStatus(placeId);
  QElapsedTimer timer;
  timer.start();
  while (!core->GetMonitorCnode()->HasPlaceStatus(placeId) && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

Built BuildItemBackups(bool withBackups, bool extracting) {
  InstallProgramResources();
  Main::Core::InstanceImp* const core = SceneCore();
  int64_t const placeId = ResetItem(core, withBackups);
  WaitForStatus(core, placeId);
  auto scene = std::make_shared<ItemBackupsScene>();
  scene->core = std::make_shared<SceneInstance>(core, nullptr, std::make_shared<SceneExtractor>(extracting, placeId));
  scene->owner->prune = ToolbarButtonView::HolderImp::Make(scene->owner, Main::String("PruneButton"),
                                                           Main::String("PruneButtonLabel"));
  std::shared_ptr<SceneInstance> const sceneCore = scene->core;
  scene->segment = ExistingPlace::BackupsController::Create(
      scene->owner, [sceneCore] { return static_cast<Main::Core::Instance*>(sceneCore.get()); });
  scene->segment->Engage(placeId);
  scene->window = MakeShared<SheetHostWindow>(scene->segment, Size{620, 420});
  scene->window->SetTitleQ(Main::String("Quorvane"));
  QWidget* const widget = NativeWindowFromWindow(scene->window.get());
  return Built{std::move(scene), widget};
}

QVSHOTS_SCENE("item-backups", true, [] { return BuildItemBackups(true, false); });
QVSHOTS_SCENE("item-backups-empty", true, [] { return BuildItemBackups(false, false); });
QVSHOTS_SCENE("item-backups-extracting", false, [] { return BuildItemBackups(true, true); });

}  // namespace
}  // namespace Qvshots
