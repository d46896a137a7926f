// The Files screen's list outside the program, for its scenes and its
// benchmark: real items, selection and settings nodes in a private data
// folder, a run and destination statuses that are fixed answers, and the
// screen's part, which puts the node's views in a root view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Places/SelectedPlacesCnode.hpp"
#include "Core/Settings/Cnode.hpp"
#include "Support/FaultingCore.hpp"
#include "Support/ListFixtureParts.hpp"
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
  void EnumeratePlaceIds(std::function<void(Main::Core::PlaceId)> const& function) override {
    for (auto const& entry : run) {
      function(entry.first);
    }
  }
};

using Main::Testing::FixedMonitor;
using Main::Testing::NoButton;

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
                       public Main::Testing::ItemsFolder,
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

  int64_t Add(char const* title, Core::BackupKind kind, std::optional<Core::Monitor::PlaceStatus> status) {
    int64_t const id = ItemsFolder::Add(title, kind);
    if (status) {
      monitor->statuses[id] = *status;
    }
    return id;
  }
  void Select(int64_t id) {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    selection->Select(*context, id);
  }

  Ui::CoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(this); };
  }

  std::shared_ptr<Core::SelectedPlacesCnode> selection;
  std::shared_ptr<Core::Settings::Cnode> settings;
  std::shared_ptr<FixedBackuper> backuper = std::make_shared<FixedBackuper>();
  std::shared_ptr<FixedMonitor> monitor = std::make_shared<FixedMonitor>();

  Main::FileSystem::Path const& GetDataFolderPath() override { return DataFolder(); }
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return places; }
  std::shared_ptr<Core::SelectedPlacesCnode> GetSelectedPlacesCnode() override { return selection; }
  bool HasBackuperCnode() override { return true; }
  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return backuper; }
  std::shared_ptr<Core::Monitor::Cnode> GetMonitorCnode() override { return monitor; }
  std::shared_ptr<Core::Settings::Cnode> GetSettingsCnode() override { return settings; }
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
  void ListCnode_ShowPlaceDetails(Core::PlaceId) override {}
  void ListCnode_AddNewPlace(Main::FileSystem::Path const&) override {}
  std::shared_ptr<Ui::ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() override { return refresh_; }

 private:
  std::shared_ptr<NoButton> refresh_ = std::make_shared<NoButton>();
};

}  // namespace PlacesListFixture
