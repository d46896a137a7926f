// A backup run for scenes: a backuper that answers a fixed run, and the scene
// core with that backuper (or a scene's extractor) in place of its own. Scenes
// of the Files screen and of the navigator's strip show runs without running
// one, the History screen's extractions without extracting. Also what a
// screen's scene holds: its core, its owner, the screen and its window.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Backuper/Cnode.hpp"
#include "Core/Extractor/Cnode.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"

namespace Qvshots {

namespace Backuper = Main::Core::Backuper;

// A run as the screen reads it: the phase and what the run reports.
struct Run {
  Backuper::Phase phase = Backuper::Phase::Idle;
  bool measuring = false;
  bool archiving = false;
  int64_t places = 0;
  int64_t archivedPlaces = 0;
  int64_t measuredBytes = 0;
  int64_t archivedBytes = 0;
  int64_t bytesToArchive = 0;
  int64_t unmeasured = 0;
  std::optional<int64_t> remainingSeconds;
  int64_t succeeded = 0;
  // The run's one item, or its one failed item.
  int64_t singleId = 0;
  std::vector<std::pair<int64_t, Backuper::Error>> errors;
  // Each item's state in the run, as the rows show it.
  std::map<int64_t, Backuper::PlaceStatus> statuses;
};

// Answers the run; any operation that would change it is a fault.
class SceneBackuper final : public Backuper::Cnode {
 public:
  SceneBackuper(Run run, Main::Core::Place place) : run_(std::move(run)), place_(std::move(place)) {}

  void Attach() override { CHECK(false); }
  void Detach() override { CHECK(false); }
  Backuper::Phase GetPhase() override { return run_.phase; }
  void BackUp(Main::Changeflow::Context&) override { CHECK(false); }
  void Cancel() override { CHECK(false); }
  void Finalize(Main::Changeflow::Context&) override { CHECK(false); }
  int64_t GetPlaceCountToMeasure() override { return run_.unmeasured; }
  bool IsMeasuringPlace() override { return run_.measuring; }
  Main::Core::Place const& GetMeasuringPlace() override { return place_; }
  int64_t GetMeasuredPlaceCount() override { return 0; }
  int64_t GetPlaceCountDuringMeasurement() override { return run_.places; }
  int64_t GetMeasuredByteCount() override { return run_.measuredBytes; }
  bool IsArchivingPlace() override { return run_.archiving; }
  int64_t GetArchivingPlaceId() override { return run_.singleId; }
  Main::Core::Place const& GetArchivingPlace() override { return place_; }
  std::optional<Main::FileSystem::Path> const& GetArchivingPlaceBackupFilePath() override {
    static std::optional<Main::FileSystem::Path> const none;
    return none;
  }
  int64_t GetArchivedPlaceCount() override { return run_.archivedPlaces; }
  int64_t GetPlaceCountDuringArchiving() override { return run_.places; }
  int64_t GetArchivedByteCount() override { return run_.archivedBytes; }
  int64_t GetByteCountToArchive() override { return run_.bytesToArchive; }
  std::optional<int64_t> GetRemainingSecondsQ() override { return run_.remainingSeconds; }
  Backuper::PlaceStatus GetPlaceStatus(int64_t placeId) override {
    auto const found = run_.statuses.find(placeId);
    return found == run_.statuses.end() ? Backuper::PlaceStatus::None : found->second;
  }
  int64_t GetPlaceCount() override { return run_.places; }
  int64_t GetSucceededPlaceCount() override { return run_.succeeded; }
  int64_t GetSinglePlaceId() override { return run_.singleId; }
  int64_t GetSingleFailedPlaceId() override { return run_.singleId; }
  void EnumerateErrors(std::function<void(Main::Core::PlaceId, Backuper::Error const&)> const& function) override {
    for (auto const& [id, error] : run_.errors) {
      function(id, error);
    }
  }
  void EnumeratePlaceIds(std::function<void(Main::Core::PlaceId)> const&) override {}

 private:
  Run run_;
  Main::Core::Place place_;
};

// The scene core with the scene's backuper and extractor in place of its own;
// a null one leaves the core's.
class SceneInstance final : public Main::Core::Instance {
 public:
  SceneInstance(Main::Core::InstanceImp* core, std::shared_ptr<Backuper::Cnode> backuper,
                std::shared_ptr<Main::Core::Extractor::Cnode> extractor = nullptr)
      : core_(core), backuper_(std::move(backuper)), extractor_(std::move(extractor)) {}

  std::optional<Main::Core::Error> StartUp() override {
    CHECK(false);
    return std::nullopt;
  }
  void ShutDown() override { CHECK(false); }
  Main::FileSystem::Path const& GetDataFolderPath() override { return core_->GetDataFolderPath(); }
  std::shared_ptr<Main::Core::KeyManager::Cnode> GetKeyManagerCnode() override { return core_->GetKeyManagerCnode(); }
  std::shared_ptr<Main::Core::PlacesCnode> GetPlacesCnode() override { return core_->GetPlacesCnode(); }
  std::shared_ptr<Main::Core::SelectedPlacesCnode> GetSelectedPlacesCnode() override {
    return core_->GetSelectedPlacesCnode();
  }
  bool HasBackuperCnode() override { return backuper_ != nullptr || core_->HasBackuperCnode(); }
  std::shared_ptr<Backuper::Cnode> GetBackuperCnode() override {
    return backuper_ != nullptr ? backuper_ : core_->GetBackuperCnode();
  }
  bool HasExtractorCnode() override { return extractor_ != nullptr || core_->HasExtractorCnode(); }
  std::shared_ptr<Main::Core::Extractor::Cnode> GetExtractorCnode() override {
    return extractor_ != nullptr ? extractor_ : core_->GetExtractorCnode();
  }
  std::shared_ptr<Main::Core::Monitor::Cnode> GetMonitorCnode() override { return core_->GetMonitorCnode(); }
  std::shared_ptr<Main::Core::ServiceDetector::Cnode> GetServiceDetectorCnode() override {
    return core_->GetServiceDetectorCnode();
  }
  std::shared_ptr<Main::Core::History::Cnode> GetHistoryCnode() override { return core_->GetHistoryCnode(); }
  std::shared_ptr<Main::Core::Settings::Cnode> GetSettingsCnode() override { return core_->GetSettingsCnode(); }

 private:
  Main::Core::InstanceImp* core_;
  std::shared_ptr<Backuper::Cnode> backuper_;
  std::shared_ptr<Main::Core::Extractor::Cnode> extractor_;
};

// The window of a screen's scene: the detail area of the primary window at its
// first size.
class ScreenSceneWindow final : public Main::Ui::SimpleWindowImp {
 public:
  explicit ScreenSceneWindow(std::shared_ptr<Main::Ui::Controller> screen) : screen_(std::move(screen)) {}

 protected:
  std::optional<Main::Ui::Size> GetInitialContentSizeQ() override { return Main::Ui::Size{750, 550}; }
  std::shared_ptr<Main::Ui::Controller> MakeRootController() override { return screen_; }

 private:
  std::shared_ptr<Main::Ui::Controller> screen_;
};

// A screen's scene; the window closes and the screen disengages when it goes.
template <class Screen, class Owner>
struct ScreenScene {
  ~ScreenScene() {
    if (window) {
      window->Close();
    }
    if (screen && screen->IsEngaged()) {
      screen->Disengage();
    }
  }
  std::shared_ptr<SceneInstance> core;
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
  std::shared_ptr<Screen> screen;
  std::shared_ptr<ScreenSceneWindow> window;
};

}  // namespace Qvshots
