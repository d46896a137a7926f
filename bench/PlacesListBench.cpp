// The Files screen's list against the number of items: the list node over 50
// items and over 5,000 is opened in an offscreen window, every item is
// selected, the rows are reloaded after one selection change at a time (as a
// click does) and the list is scrolled from top to bottom in equal steps. A
// selection change reloads only the visible rows and a scroll step makes
// views only for the rows that come in, so both must cost about the same at
// both sizes. Prints the best of a few rounds of each figure and exits with 1
// when a 5,000-item figure is more than twice the 50-item one.
//
// usage: places-list-bench [ROUNDS]        (QT_QPA_PLATFORM defaults to offscreen)
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Places/SelectedPlacesCnode.hpp"
#include "Core/Settings/Cnode.hpp"
#include "Toolkit/Animator/Animator.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/Places/ListCnode.hpp"

namespace {

using namespace Main::Ui;
namespace Core = Main::Core;
using Clock = std::chrono::steady_clock;

constexpr double kWidthPt = 640;
constexpr double kHeightPt = 600;
// Not a multiple of the row pitch, so that most steps change the range.
constexpr double kScrollStepPt = 157;
constexpr int kReloads = 200;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Always idle.
class IdleBackuper final : public Core::Backuper::Cnode {
 public:
  void Attach() override {}
  void Detach() override {}
  Core::Backuper::Phase GetPhase() override { return Core::Backuper::Phase::Idle; }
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
  Core::Backuper::PlaceStatus GetPlaceStatus(int64_t) override { return Core::Backuper::PlaceStatus::None; }
  int64_t GetPlaceCount() override { return Unused(); }
  int64_t GetSucceededPlaceCount() override { return Unused(); }
  int64_t GetSinglePlaceId() override { return Unused(); }
  int64_t GetSingleFailedPlaceId() override { return Unused(); }
  void EnumerateErrors(std::function<void(long long, Core::Backuper::Error const&)> const&) override {}
  void EnumeratePlaceIds(std::function<void(long long)> const&) override { Unused(); }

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

// One backup for every item, as after a scan.
class ScannedMonitor final : public Core::Monitor::Cnode {
 public:
  ScannedMonitor() {
    Core::Monitor::BackupItem item;
    item.kind = Core::BackupKind::Zip;
    item.year = 2025;
    item.month = 6;
    item.day = 1;
    item.hour = 9;
    item.minute = 30;
    item.size = 123456789;
    status_.scan.items.push_back(item);
  }
  void Attach() override {}
  void Detach() override {}
  bool HasPlaceStatus(int64_t) override { return true; }
  void RequestPlaceStatus(int64_t) override {}
  Core::Monitor::PlaceStatus const& GetPlaceStatus(int64_t) override { return status_; }
  void RefreshAllPlaceStatuses() override {}
  void RefreshPlaceStatus(int64_t) override {}
  void HandleApplicationDidBecomeActive() override {}
  void HandleApplicationDidResignActive() override {}

 private:
  Core::Monitor::PlaceStatus status_;
};

class BenchCore final : public Core::Instance,
                        public Core::PlacesCnodeDelegate,
                        public Core::SelectedPlacesCnodeDelegate,
                        public Core::Settings::CnodeDelegate,
                        public std::enable_shared_from_this<BenchCore> {
 public:
  // Items named out of title order, written as one file and loaded at once
  // (creating them one by one would write the file each time).
  void Start(int64_t itemCount) {
    std::string const folder = folder_.path().toStdString();
    {
      std::ofstream file(folder + "/Places.json");
      file << "{\"Version\": 1, \"Places\": [";
      for (int64_t i = 0; i < itemCount; ++i) {
        int64_t const key = (i * 7919) % itemCount;
        file << (i == 0 ? "" : ",") << "{\"Title\": \"Item " << key << "\", \"SourcePath\": \"" << folder << "/s" << i
             << "\", \"DestinationPath\": \"" << folder << "/d\", \"BackupKind\": \"Zip\"}";
      }
      file << "]}";
    }
    places = Core::MakePlacesCnode(shared_from_this());
    selection = Core::MakeSelectedPlacesCnode(shared_from_this());
    selection->Attach();
    settings = Core::Settings::Create(shared_from_this());
    settings->Load();
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    CHECK(!places->Load(*context).has_value());
    CHECK(places->GetPlaceCount() == itemCount);
  }

  std::shared_ptr<Core::PlacesCnode> places;
  std::shared_ptr<Core::SelectedPlacesCnode> selection;
  std::shared_ptr<Core::Settings::Cnode> settings;
  std::shared_ptr<IdleBackuper> backuper = std::make_shared<IdleBackuper>();
  std::shared_ptr<ScannedMonitor> monitor = std::make_shared<ScannedMonitor>();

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
  void Configure(FileResource::ImageName, Main::String const&, std::shared_ptr<CustomButtonView::Delegate> const&,
                 ToolbarButtonView::ButtonConfigurer const&) override {}
  bool IsEnabled() override { return true; }
  void SetEnabled(bool) override {}
  bool IsVisible() override { return true; }
  void SetVisible(bool) override {}
};

class BenchScreen final : public Places::ListCnodeDelegate {
 public:
  std::shared_ptr<Places::SettingsCnode> settings = Places::SettingsCnodeImp::Make();
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();

  std::shared_ptr<Places::SettingsCnode> ListCnode_GetSettingsCnode() override { return settings; }
  void ListCnode_AddView(std::shared_ptr<View> const& view, Main::String const&) override {
    view->SetFramePt({{0, 0}, {kWidthPt, kHeightPt}});
    root->AddSubviewPtr(view.get());
  }
  void ListCnode_FinalizeBackingUp(Main::Changeflow::Context&) override { CHECK(false); }
  void ListCnode_ShowPlaceDetails(long long) override {}
  void ListCnode_AddNewPlace(Main::FileSystem::Path const&) override {}
  std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() override { return refresh_; }

 private:
  std::shared_ptr<NoRefresh> refresh_ = std::make_shared<NoRefresh>();
};

struct Figures {
  double openS = 0;
  double selectAllS = 0;
  double reloadS = 0;
  double stepS = 0;
  int64_t steps = 0;
};

Figures MeasureOnce(int64_t itemCount) {
  auto core = std::make_shared<BenchCore>();
  core->Start(itemCount);
  auto screen = std::make_shared<BenchScreen>();
  screen->settings->Engage();
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  screen->root->SetFramePt({{0, 0}, {kWidthPt, kHeightPt}});
  window->SetContentSizePt({kWidthPt, kHeightPt});
  window->SetRootViewQ(screen->root);
  window->GetNativeWindow()->show();
  QApplication::processEvents();

  Figures figures;
  Clock::time_point start = Clock::now();
  BenchCore* const raw = core.get();
  std::shared_ptr<Places::ListCnode> const node =
      Places::ListCnodeImp::Make(screen, [raw] { return static_cast<Core::Instance*>(raw); });
  auto* const imp = dynamic_cast<Places::ListCnodeImp*>(node.get());
  node->Engage();
  screen->root->LayoutSubtreeIfNeeded();
  figures.openS = SecondsSince(start);
  QApplication::processEvents();

  start = Clock::now();
  {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    core->selection->SelectAll(*context);
  }
  imp->GetListView()->LayoutSubtreeIfNeeded();
  figures.selectAllS = SecondsSince(start);

  // A click on the top row, again and again: one selection change and one
  // reload each.
  double reloadedS = 0;
  for (int i = 0; i < kReloads; ++i) {
    start = Clock::now();
    imp->GetSource()->HandleRowClicked(false, List::RowPosition{0, 0});
    imp->GetListView()->LayoutSubtreeIfNeeded();
    reloadedS += SecondsSince(start);
    if (i % 64 == 0) {
      QApplication::processEvents();
    }
  }
  figures.reloadS = reloadedS / kReloads;

  auto* const scroll = dynamic_cast<ScrollView::Core*>(ViewCoreImp::FromView(imp->GetListView()));
  CHECK(scroll != nullptr);
  double const end = std::max(0.0, *scroll->GetDocumentHeightQ() - kHeightPt);
  double scrolledS = 0;
  for (double y = kScrollStepPt; y < end + kScrollStepPt; y += kScrollStepPt) {
    start = Clock::now();
    scroll->SetContentOffsetPt(0, std::min(y, end));
    imp->GetListView()->LayoutSubtreeIfNeeded();
    scrolledS += SecondsSince(start);
    ++figures.steps;
    if (figures.steps % 64 == 0) {
      QApplication::processEvents();
    }
  }
  figures.stepS = figures.steps > 0 ? scrolledS / static_cast<double>(figures.steps) : 0;

  node->Disengage();
  screen->settings->Disengage();
  window->GetNativeWindow()->hide();
  window->SetRootViewQ(nullptr);
  return figures;
}

Figures MeasureBest(int64_t itemCount, int rounds) {
  Figures best = MeasureOnce(itemCount);
  for (int i = 1; i < rounds; ++i) {
    Figures const next = MeasureOnce(itemCount);
    best.openS = std::min(best.openS, next.openS);
    best.selectAllS = std::min(best.selectAllS, next.selectAllS);
    best.reloadS = std::min(best.reloadS, next.reloadS);
    best.stepS = std::min(best.stepS, next.stepS);
  }
  return best;
}

void Print(char const* name, Figures const& f) {
  std::printf("  %-11s open %9.1f us   select all %9.1f us   reload %7.1f us   scroll step %7.1f us (%lld steps)\n",
              name, f.openS * 1e6, f.selectAllS * 1e6, f.reloadS * 1e6, f.stepS * 1e6, static_cast<long long>(f.steps));
}

}  // namespace

int main(int argc, char** argv) {
  int const rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  std::unique_ptr<Animator::Instance> animator = Animator::MakeInstance();
  Animator::SetProcessInstance(animator.get());
  // The program's images and the row's layout, from the Resources folder beside the benchmark.
  std::string const resources = QCoreApplication::applicationDirPath().toStdString() + "/Resources";
  auto const bundle = std::make_shared<Main::FileSystem::Bundle const>(Main::FileSystem::MakePath(resources));
  FileResource::BundleRegistryDelegate registryDelegate(bundle);
  Main::UniquePtr<FileResource::Registry> registry = FileResource::Registry::Make(&registryDelegate);
  registry->LoadImageCatalogue();
  FileResource::SetApplicationRegistry(registry.get());

  std::printf("Files list, %g x %g points, rows of 40, best of %d rounds:\n", kWidthPt, kHeightPt, rounds);
  Figures const small = MeasureBest(50, rounds);
  Print("50 items", small);
  Figures const large = MeasureBest(5000, rounds);
  Print("5,000 items", large);
  double const reloadRatio = large.reloadS / small.reloadS;
  double const stepRatio = small.stepS > 0 ? large.stepS / small.stepS : 1;
  std::printf("  5,000 / 50: reload %.2fx, scroll step %.2fx (limit 2x)\n", reloadRatio, stepRatio);

  FileResource::SetApplicationRegistry(nullptr);
  Animator::SetProcessInstance(nullptr);
  if (reloadRatio > 2 || stepRatio > 2) {
    std::printf("FAILED: the cost grows with the number of items\n");
    return 1;
  }
  return 0;
}
