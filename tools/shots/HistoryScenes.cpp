// Scenes of the History screen in a window of its own, over the scene core's
// items, history and monitor and an extractor that answers a fixed phase:
// no backups, backups on three days, and an extraction measuring and
// unarchiving. The backups are sparse files named as the backuper names them,
// dated today, yesterday and an earlier day, so the sizes read as real ones.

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
#include "CommonCpp/Interface.hpp"
#include "Core/Extractor/Cnode.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "SceneFixtures.hpp"
#include "SceneRun.hpp"
#include "Scenes.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Ui/History/HistoryController.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;
namespace Extractor = Main::Core::Extractor;

// An extraction as the strip reads it; nothing runs.
struct Extraction {
  bool running = false;
  Extractor::Phase phase = Extractor::Phase::Measuring;
  int64_t measuredBytes = 0;
  int64_t doneBytes = 0;
  int64_t totalBytes = 0;
  std::optional<int64_t> remainingSeconds;
};

class SceneExtractor final : public Extractor::Cnode {
 public:
  explicit SceneExtractor(Extraction extraction) : extraction_(extraction) {}

  void Attach() override { CHECK(false); }
  void Detach() override { CHECK(false); }
  bool IsExtracting() const override { return extraction_.running; }
  std::optional<int64_t> GetPlaceIdQ() const override { return std::nullopt; }
  Main::FileSystem::Path const& GetBackupName() const override { return name_; }
  Extractor::Phase GetPhase() const override { return extraction_.phase; }
  int64_t GetMeasuredByteCount() const override { return extraction_.measuredBytes; }
  int64_t GetUnarchivedByteCount() const override { return extraction_.doneBytes; }
  int64_t GetTotalByteCount() const override { return extraction_.totalBytes; }
  std::optional<int64_t> GetRemainingSecondsQ() const override { return extraction_.remainingSeconds; }
  void Extract(std::optional<int64_t>, Main::Core::BackupKind, Main::FileSystem::Path const&,
               Main::FileSystem::Path const&) override {
    CHECK(false);
  }
  void Cancel() override { CHECK(false); }
  bool IsErrorReported() const override { return false; }
  void MarkErrorReported() override {}

 private:
  Extraction extraction_;
  Main::FileSystem::Path const name_ = Main::FileSystem::MakePath(std::string("Photos-20250611-0941.zip"));
};

class SceneOwner final : public History::ControllerDelegate {};

using HistoryScene = ScreenScene<History::Controller, SceneOwner>;

// The items' folders and their backups, made once for the run.
std::string const& SceneFolder() {
  static QTemporaryDir const folder;
  static std::string const path = [] {
    std::string const root = folder.path().toStdString();
    for (char const* name : {"Documents", "Photos", "Backups"}) {
      QDir().mkpath(QString::fromStdString(root + "/" + name));
    }
    QDate const today = QDate::currentDate();
    struct Backup {
      char const* item;
      QDate day;
      char const* time;
      char const* extension;
      int64_t size;
    };
    Backup const backups[] = {
        {"Photos", today, "0941", "zip", 1'288'490'189},
        {"Documents", today, "0941", "encrypted", 52'428'800},
        {"Documents", today.addDays(-1), "1805", "encrypted", 51'380'224},
        {"Photos", QDate(2025, 6, 11), "0941", "zip", 1'181'116'006},
        {"Documents", QDate(2025, 6, 11), "0712", "encrypted", 48'234'496},
    };
    for (Backup const& backup : backups) {
      std::string const name = std::string(backup.item) + "-" + backup.day.toString("yyyyMMdd").toStdString() + "-" +
                               backup.time + "." + backup.extension;
      std::string const file = root + "/Backups/" + name;
      MakeSparseFile(file, backup.size);
    }
    return root;
  }();
  return path;
}

// Two items over the backups, or none.
void ResetItems(Main::Core::InstanceImp* core, bool withItems) {
  std::shared_ptr<Main::Core::PlacesCnode> const places = core->GetPlacesCnode();
  Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
  RemoveAllItems(core);
  if (!withItems) {
    return;
  }
  for (auto const& [title, kind] :
       {std::pair{"Documents", Main::Core::BackupKind::Encrypted}, std::pair{"Photos", Main::Core::BackupKind::Zip}}) {
    places->Create(*context,
                   Main::Core::Place{Main::String(title), Main::FileSystem::MakePath(SceneFolder() + "/" + title),
                                     Main::FileSystem::MakePath(SceneFolder() + "/Backups"), kind},
                   places->GetPlaceCount());
  }
}

// The monitor scans in the background: waits until the history lists them.
// New items are scanned when a screen asks; the Files rows ask in the program.
void WaitForBackups(Main::Core::InstanceImp* core, int64_t count) {
  core->GetMonitorCnode()->RefreshAllPlaceStatuses();
  QElapsedTimer timer;
  timer.start();
  while (core->GetHistoryCnode()->GetBackupCount() < count && timer.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

Built BuildHistory(bool withItems, Extraction extraction) {
  InstallProgramResources();
  Main::Core::InstanceImp* const core = SceneCore();
  ResetItems(core, withItems);
  if (withItems) {
    WaitForBackups(core, 5);
  }
  auto scene = std::make_shared<HistoryScene>();
  scene->core = std::make_shared<SceneInstance>(core, nullptr, std::make_shared<SceneExtractor>(extraction));
  std::shared_ptr<SceneInstance> const sceneCore = scene->core;
  scene->screen = History::ControllerImp::Make(
      scene->owner, [sceneCore] { return static_cast<Main::Core::Instance*>(sceneCore.get()); });
  scene->screen->Engage();
  scene->window = MakeShared<ScreenSceneWindow>(scene->screen);
  scene->window->SetTitleQ(Main::String("Quorvane"));
  QWidget* const widget = NativeWindowFromWindow(scene->window.get());
  return Built{std::move(scene), widget};
}

Extraction Measuring() {
  Extraction extraction;
  extraction.running = true;
  extraction.phase = Extractor::Phase::Measuring;
  extraction.measuredBytes = 734'003'200;
  return extraction;
}

Extraction Unarchiving() {
  Extraction extraction;
  extraction.running = true;
  extraction.phase = Extractor::Phase::Unarchiving;
  extraction.doneBytes = 322'122'547;
  extraction.totalBytes = 1'288'490'189;
  extraction.remainingSeconds = 250;
  return extraction;
}

QVSHOTS_SCENE("history-empty", true, [] { return BuildHistory(false, Extraction{}); });
QVSHOTS_SCENE("history-days", true, [] { return BuildHistory(true, Extraction{}); });
QVSHOTS_SCENE("history-measuring", false, [] { return BuildHistory(true, Measuring()); });
QVSHOTS_SCENE("history-extracting", false, [] { return BuildHistory(true, Unarchiving()); });

}  // namespace
}  // namespace Qvshots
