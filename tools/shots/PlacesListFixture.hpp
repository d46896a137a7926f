// The Files screen's list outside the program, for its scenes and its
// benchmark: real items, selection and settings nodes in a private data
// folder, a run and destination statuses that are fixed answers, and the
// screen's part, which puts the node's views in a root view.
#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../tests/Support/FaultingCore.hpp"
#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Places/SelectedPlacesCnode.hpp"
#include "Core/Settings/Cnode.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Ui/Places/ListCnode.hpp"
#include "Ui/Places/SettingsCnode.hpp"

namespace PlacesListFixture {

namespace Core = Main::Core;
namespace Ui = Main::Ui;
using RunState = Core::Backuper::PlaceStatus;

// A run whose items and states are fixed; idle with no items unless told.
// The list asks nothing else of it.
class FixedBackuper final : public Main::Testing::FaultingBackuper {
 public:
  Core::Backuper::Phase phase = Core::Backuper::Phase::Idle;
  std::vector<std::pair<long long, RunState>> run;

  Core::Backuper::Phase GetPhase() override { return phase; }
  RunState GetPlaceStatus(int64_t placeId) override {
    for (auto const& [id, state] : run) {
      if (id == placeId) {
        return state;
      }
    }
    return RunState::None;
  }
  int64_t GetPlaceCount() override { return static_cast<int64_t>(run.size()); }
  void EnumeratePlaceIds(std::function<void(long long)> const& function) override {
    for (auto const& entry : run) {
      function(entry.first);
    }
  }
};

// Statuses that never change: an item's own, else everyItem's; an item with
// neither stays without.
class FixedMonitor final : public Core::Monitor::Cnode {
 public:
  std::map<int64_t, Core::Monitor::PlaceStatus> statuses;
  std::optional<Core::Monitor::PlaceStatus> everyItem;

  void Attach() override {}
  void Detach() override {}
  bool HasPlaceStatus(int64_t placeId) override { return everyItem.has_value() || statuses.contains(placeId); }
  void RequestPlaceStatus(int64_t) override {}
  Core::Monitor::PlaceStatus const& GetPlaceStatus(int64_t placeId) override {
    auto const found = statuses.find(placeId);
    return found != statuses.end() ? found->second : everyItem.value();
  }
  void RefreshAllPlaceStatuses() override {}
  void RefreshPlaceStatus(int64_t) override {}
  void HandleApplicationDidBecomeActive() override {}
  void HandleApplicationDidResignActive() override {}
};

// One backup of the given day, time and size.
inline Core::Monitor::PlaceStatus Backups(long long month, long long day, long long hour, long long size) {
  Core::Monitor::PlaceStatus status;
  Core::Monitor::BackupItem item;
  item.kind = Core::BackupKind::Zip;
  item.year = 2025;
  item.month = month;
  item.day = day;
  item.hour = hour;
  item.minute = 30;
  item.size = size;
  status.scan.items.push_back(item);
  return status;
}

// Real items, selection and settings; the fakes above; every other node
// stops the program.
class ListCore final : public Main::Testing::FaultingInstance,
                       public Core::PlacesCnodeDelegate,
                       public Core::SelectedPlacesCnodeDelegate,
                       public Core::Settings::CnodeDelegate,
                       public std::enable_shared_from_this<ListCore> {
 public:
  void Start() {
    places = Core::MakePlacesCnode(shared_from_this());
    selection = Core::MakeSelectedPlacesCnode(shared_from_this());
    selection->Attach();
    settings = Core::Settings::Create(shared_from_this());
    settings->Load();
  }

  // Items named out of title order, written as one file and loaded at once
  // (creating them one by one would write the file each time).
  void LoadItems(int64_t itemCount) {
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
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    CHECK(!places->Load(*context).has_value());
    CHECK(places->GetPlaceCount() == itemCount);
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

  Ui::NodeCoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(this); };
  }

  std::shared_ptr<Core::PlacesCnode> places;
  std::shared_ptr<Core::SelectedPlacesCnode> selection;
  std::shared_ptr<Core::Settings::Cnode> settings;
  std::shared_ptr<FixedBackuper> backuper = std::make_shared<FixedBackuper>();
  std::shared_ptr<FixedMonitor> monitor = std::make_shared<FixedMonitor>();

  Main::FileSystem::Path const& GetDataFolderPath() override { return dataFolder_; }
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return places; }
  std::shared_ptr<Core::SelectedPlacesCnode> GetSelectedPlacesCnode() override { return selection; }
  bool HasBackuperCnode() override { return true; }
  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return backuper; }
  std::shared_ptr<Core::Monitor::Cnode> GetMonitorCnode() override { return monitor; }
  std::shared_ptr<Core::Settings::Cnode> GetSettingsCnode() override { return settings; }

 private:
  QTemporaryDir folder_;
  Main::FileSystem::Path dataFolder_ = Main::FileSystem::MakePath(folder_.path().toStdString());
};

// The Refresh button's place, with no button in it.
class NoRefresh final : public Ui::ToolbarButtonView::Holder {
 public:
  Ui::CustomButtonView::Instance* GetButtonView() override { return nullptr; }
  std::shared_ptr<Ui::LabelView::Instance> GetLabelView() override { return nullptr; }
  void Configure(Ui::FileResource::ImageName, Main::String const&,
                 std::shared_ptr<Ui::CustomButtonView::Delegate> const&,
                 Ui::ToolbarButtonView::ButtonConfigurer const&) override {}
  bool IsEnabled() override { return true; }
  void SetEnabled(bool) override {}
  bool IsVisible() override { return true; }
  void SetVisible(bool) override {}
};

// The screen's part: each view goes into the root view at the frame frameOf
// gives it (by default the whole root). No run ends while it is shown, so
// finalising one stops the program.
class ListScreen final : public Ui::Places::ListCnodeDelegate {
 public:
  using FrameOf = std::function<Ui::Rect(Ui::View& view, Main::String const& name)>;

  explicit ListScreen(Ui::Size size)
      : frameOf([size](Ui::View&, Main::String const&) { return Ui::Rect{{0, 0}, size}; }) {}

  FrameOf frameOf;
  std::shared_ptr<Ui::Places::SettingsCnode> settings = Ui::Places::SettingsCnodeImp::Make();
  std::shared_ptr<Ui::BoxView::Instance> root = Ui::BoxView::Make();

  std::shared_ptr<Ui::Places::SettingsCnode> ListCnode_GetSettingsCnode() override { return settings; }
  void ListCnode_AddView(std::shared_ptr<Ui::View> const& view, Main::String const& name) override {
    view->SetFramePt(frameOf(*view, name));
    root->AddSubviewPtr(view.get());
  }
  void ListCnode_FinalizeBackingUp(Main::Changeflow::Context&) override { CHECK(false); }
  void ListCnode_ShowPlaceDetails(long long) override {}
  void ListCnode_AddNewPlace(Main::FileSystem::Path const&) override {}
  std::shared_ptr<Ui::ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() override { return refresh_; }

 private:
  std::shared_ptr<NoRefresh> refresh_ = std::make_shared<NoRefresh>();
};

}  // namespace PlacesListFixture
