// Scenes of the Files screen's list on its own (the screen places it the same
// way): the empty state, rows with a selection, backups, a warning and a
// destination that could not be read, the same list filtered to the
// selection, and a run in progress. The items, selection and settings are real
// nodes in a private data folder; the run and the destinations' statuses are
// fixed answers, so the pictures never change.

#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Places/SelectedPlacesCnode.hpp"
#include "Core/Settings/Cnode.hpp"
#include "Scenes.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/Places/ListCnode.hpp"
#include "Ui/Places/SettingsCnode.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;
namespace Core = Main::Core;
using RunState = Core::Backuper::PlaceStatus;

// A run whose items and states are fixed.
class FixedBackuper final : public Core::Backuper::Cnode {
 public:
  Core::Backuper::Phase phase = Core::Backuper::Phase::Idle;
  std::vector<std::pair<long long, RunState>> run;

  void Attach() override {}
  void Detach() override {}
  Core::Backuper::Phase GetPhase() override { return phase; }
  void BackUp(Main::Changeflow::Context&) override { CHECK(false); }
  void Cancel() override { CHECK(false); }
  void Finalize(Main::Changeflow::Context&) override { CHECK(false); }
  int64_t GetPlaceCountToMeasure() override { return Unused(); }
  bool IsMeasuringPlace() override { return false; }
  Core::Place const& GetMeasuringPlace() override { return UnusedPlace(); }
  int64_t GetMeasuredPlaceCount() override { return Unused(); }
  int64_t GetPlaceCountDuringMeasurement() override { return Unused(); }
  int64_t GetMeasuredByteCount() override { return Unused(); }
  bool IsArchivingPlace() override { return false; }
  int64_t GetArchivingPlaceId() override { return Unused(); }
  Core::Place const& GetArchivingPlace() override { return UnusedPlace(); }
  std::optional<Main::FileSystem::Path> const& GetArchivingPlaceBackupFilePath() override {
    static std::optional<Main::FileSystem::Path> const none;
    return none;
  }
  int64_t GetArchivedPlaceCount() override { return Unused(); }
  int64_t GetPlaceCountDuringArchiving() override { return Unused(); }
  int64_t GetArchivedByteCount() override { return Unused(); }
  int64_t GetByteCountToArchive() override { return Unused(); }
  std::optional<int64_t> GetRemainingSecondsQ() override { return std::nullopt; }
  RunState GetPlaceStatus(int64_t placeId) override {
    for (auto const& [id, state] : run) {
      if (id == placeId) {
        return state;
      }
    }
    return RunState::None;
  }
  int64_t GetPlaceCount() override { return static_cast<int64_t>(run.size()); }
  int64_t GetSucceededPlaceCount() override { return Unused(); }
  int64_t GetSinglePlaceId() override { return Unused(); }
  int64_t GetSingleFailedPlaceId() override { return Unused(); }
  void EnumerateErrors(std::function<void(long long, Core::Backuper::Error const&)> const&) override {}
  void EnumeratePlaceIds(std::function<void(long long)> const& function) override {
    for (auto const& entry : run) {
      function(entry.first);
    }
  }

 private:
  static int64_t Unused() {
    CHECK(false);
    return 0;
  }
  static Core::Place const& UnusedPlace() {
    CHECK(false);
    static Core::Place const place;
    return place;
  }
};

// Statuses that never change; an item without one stays without.
class FixedMonitor final : public Core::Monitor::Cnode {
 public:
  std::map<int64_t, Core::Monitor::PlaceStatus> statuses;

  void Attach() override {}
  void Detach() override {}
  bool HasPlaceStatus(int64_t placeId) override { return statuses.contains(placeId); }
  void RequestPlaceStatus(int64_t) override {}
  Core::Monitor::PlaceStatus const& GetPlaceStatus(int64_t placeId) override { return statuses.at(placeId); }
  void RefreshAllPlaceStatuses() override {}
  void RefreshPlaceStatus(int64_t) override {}
  void HandleApplicationDidBecomeActive() override {}
  void HandleApplicationDidResignActive() override {}
};

class ListSceneCore final : public Core::Instance,
                            public Core::PlacesCnodeDelegate,
                            public Core::SelectedPlacesCnodeDelegate,
                            public Core::Settings::CnodeDelegate,
                            public std::enable_shared_from_this<ListSceneCore> {
 public:
  void Start() {
    places = Core::MakePlacesCnode(shared_from_this());
    selection = Core::MakeSelectedPlacesCnode(shared_from_this());
    selection->Attach();
    settings = Core::Settings::Create(shared_from_this());
    settings->Load();
  }

  int64_t Add(char const* title, Core::BackupKind kind, std::optional<Core::Monitor::PlaceStatus> status) {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    std::string const home = folder_.path().toStdString();
    Core::Place place{Main::String(title), Main::FileSystem::MakePath(home + "/" + title),
                      Main::FileSystem::MakePath(home + "/Backups"), kind};
    int64_t const id = places->Create(*context, std::move(place), places->GetPlaceCount());
    if (status) {
      monitor->statuses[id] = *status;
    }
    return id;
  }
  void Select(int64_t id) {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    selection->Select(*context, id);
  }

  std::shared_ptr<Core::PlacesCnode> places;
  std::shared_ptr<Core::SelectedPlacesCnode> selection;
  std::shared_ptr<Core::Settings::Cnode> settings;
  std::shared_ptr<FixedBackuper> backuper = std::make_shared<FixedBackuper>();
  std::shared_ptr<FixedMonitor> monitor = std::make_shared<FixedMonitor>();

  Main::FileSystem::Path const& GetDataFolderPath() override { return dataFolder_; }
  std::optional<Core::Error> StartUp() override { return std::nullopt; }
  void ShutDown() override {}
  std::shared_ptr<Core::KeyManager::Cnode> GetKeyManagerCnode() override { return Missing<Core::KeyManager::Cnode>(); }
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return places; }
  std::shared_ptr<Core::SelectedPlacesCnode> GetSelectedPlacesCnode() override { return selection; }
  bool HasBackuperCnode() override { return true; }
  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return backuper; }
  bool HasExtractorCnode() override { return false; }
  std::shared_ptr<Core::Extractor::Cnode> GetExtractorCnode() override { return Missing<Core::Extractor::Cnode>(); }
  std::shared_ptr<Core::Monitor::Cnode> GetMonitorCnode() override { return monitor; }
  std::shared_ptr<Core::ServiceDetector::Cnode> GetServiceDetectorCnode() override {
    return Missing<Core::ServiceDetector::Cnode>();
  }
  std::shared_ptr<Core::History::Cnode> GetHistoryCnode() override { return Missing<Core::History::Cnode>(); }
  std::shared_ptr<Core::Settings::Cnode> GetSettingsCnode() override { return settings; }

 private:
  template <class T>
  static std::shared_ptr<T> Missing() {
    CHECK(false);
    return nullptr;
  }

  QTemporaryDir folder_;
  Main::FileSystem::Path dataFolder_ = Main::FileSystem::MakePath(folder_.path().toStdString());
};

class NoRefresh final : public ToolbarButtonView::Holder {
 public:
  CustomButtonView::Instance* GetButtonView() override { return nullptr; }
  std::shared_ptr<LabelView::Instance> GetLabelView() override { return nullptr; }
  void Configure(Main::Ui::FileResource::ImageName, Main::String const&,
                 std::shared_ptr<CustomButtonView::Delegate> const&,
                 ToolbarButtonView::ButtonConfigurer const&) override {}
  bool IsEnabled() override { return true; }
  void SetEnabled(bool) override {}
  bool IsVisible() override { return true; }
  void SetVisible(bool) override {}
};

constexpr double kWidthPt = 640;
constexpr double kHeightPt = 300;

// The screen's part: the views in a root view, placed as "Places.layout" does.
class SceneScreen final : public Places::ListCnodeDelegate {
 public:
  std::shared_ptr<Places::SettingsCnode> settings = Places::SettingsCnodeImp::Make();
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();

  std::shared_ptr<Places::SettingsCnode> ListCnode_GetSettingsCnode() override { return settings; }
  void ListCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    Rect frame{{0, 0}, {kWidthPt, kHeightPt}};
    if (name == Main::String("EmptyImage")) {
      frame = Rect{{kWidthPt / 2 - 40, 60}, {80, 80}};
    } else if (name == Main::String("EmptyTitle")) {
      // As wide as its text, centred.
      Size size;
      dynamic_cast<LabelView::Instance*>(view.get())->ComputeUnboundedGeometry(1, &size, nullptr);
      frame = Rect{{(kWidthPt - size.width) / 2, 152}, size};
    } else if (name == Main::String("EmptySubtitle")) {
      frame = Rect{{120, 192}, {kWidthPt - 240, 40}};
    }
    view->SetFramePt(frame);
    root->AddSubviewPtr(view.get());
  }
  void ListCnode_FinalizeBackingUp(Main::Changeflow::Context&) override {}
  void ListCnode_ShowPlaceDetails(long long) override {}
  void ListCnode_AddNewPlace(Main::FileSystem::Path const&) override {}
  std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() override { return refresh_; }

 private:
  std::shared_ptr<NoRefresh> refresh_ = std::make_shared<NoRefresh>();
};

Core::Monitor::PlaceStatus Backups(long long day, long long hour, long long size) {
  Core::Monitor::PlaceStatus status;
  Core::Monitor::BackupItem item;
  item.kind = Core::BackupKind::Zip;
  item.year = 2025;
  item.month = 12;
  item.day = day;
  item.hour = hour;
  item.minute = 30;
  item.size = size;
  status.scan.items.push_back(item);
  return status;
}

enum class ListScene { Empty, Selection, Filtered, Run };

Built BuildPlacesList(ListScene kind) {
  InstallProgramResources();
  struct Owner {
    ~Owner() {
      window->GetNativeWindow()->hide();
      window->SetRootViewQ(nullptr);
      node->Disengage();
      screen->settings->Disengage();
    }
    std::shared_ptr<ListSceneCore> core = std::make_shared<ListSceneCore>();
    std::shared_ptr<SceneScreen> screen = std::make_shared<SceneScreen>();
    std::shared_ptr<Places::ListCnode> node;
    std::shared_ptr<WindowImp> window = WindowImp::Make();
  };
  auto owner = std::make_shared<Owner>();
  ListSceneCore* const core = owner->core.get();
  core->Start();

  if (kind != ListScene::Empty) {
    Core::Monitor::PlaceStatus missingSource = Backups(12, 18, 52'400'000);
    missingSource.sourceState = Core::Monitor::SourceState::Missing;
    Core::Monitor::PlaceStatus unreadable;
    unreadable.scan.error = Core::Monitor::ScanError{3, Main::FileSystem::MakePath(std::string("/media/backup"))};
    int64_t const documents = core->Add("Documents", Core::BackupKind::Encrypted, Backups(13, 9, 1'234'567));
    int64_t const photos = core->Add("Photos", Core::BackupKind::Zip, missingSource);
    int64_t const projects = core->Add("Projects", Core::BackupKind::Encrypted, unreadable);
    int64_t const mail = core->Add("Mail", Core::BackupKind::Zip, Core::Monitor::PlaceStatus{});
    int64_t const music = core->Add("Music and a title long enough to be cut short at the row's end",
                                    Core::BackupKind::Zip, Backups(10, 22, 8'900'000'000));
    core->Select(documents);
    core->Select(projects);
    core->Select(music);
    if (kind == ListScene::Run) {
      core->Select(mail);
      core->backuper->phase = Core::Backuper::Phase::BackingUp;
      core->backuper->run = {{documents, RunState::Succeeded},
                             {projects, RunState::Failed},
                             {music, RunState::Archiving},
                             {mail, RunState::WaitingForArchiving}};
    }
    (void)photos;
  }

  owner->screen->settings->Engage();
  owner->node = Places::ListCnodeImp::Make(owner->screen, [core] { return static_cast<Core::Instance*>(core); });
  owner->screen->root->SetFramePt({{0, 0}, {kWidthPt, kHeightPt}});
  owner->window->SetContentSizePt({kWidthPt, kHeightPt});
  owner->window->SetRootViewQ(owner->screen->root);
  owner->node->Engage();
  if (kind == ListScene::Filtered) {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    owner->screen->settings->SetFilterMode(*context, Places::kFilterModeSelected);
  }
  owner->window->GetNativeWindow()->show();
  owner->screen->root->LayoutSubtreeIfNeeded();
  return Built{owner, owner->window->GetNativeWindow()};
}

}  // namespace

QVSHOTS_SCENE("places-list-empty", false, [] { return BuildPlacesList(ListScene::Empty); });
QVSHOTS_SCENE("places-list-selection", false, [] { return BuildPlacesList(ListScene::Selection); });
QVSHOTS_SCENE("places-list-filtered", false, [] { return BuildPlacesList(ListScene::Filtered); });
QVSHOTS_SCENE("places-list-run", false, [] { return BuildPlacesList(ListScene::Run); });

}  // namespace Qvshots
