// The History list outside the program, for its benchmark and its scenes: real
// items and history nodes in a private data folder over destination statuses
// that are fixed answers, and the screen's part, which puts the node's views in
// a root view.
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

#include "../tests/Support/FaultingCore.hpp"
#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Monitor/Cnode.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Ui/History/HistoryListCnode.hpp"

namespace HistoryListFixture {

namespace Core = Main::Core;
namespace Ui = Main::Ui;

// Statuses set by hand; an item without one stays without. "Statuses" goes
// out only when asked.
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

  void EmitStatuses() {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    EmitWithoutData(*context, Signal_Statuses());
  }
};

inline Core::Monitor::BackupItem Backup(Core::BackupKind kind, long long year, long long month, long long day,
                                        long long hour, long long minute, long long size, std::string const& path,
                                        std::optional<std::string> suffix = {}) {
  Core::Monitor::BackupItem item;
  item.path = Main::FileSystem::MakePath(path);
  item.kind = kind;
  item.year = year;
  item.month = month;
  item.day = day;
  item.hour = hour;
  item.minute = minute;
  if (suffix) {
    item.suffix = Main::String(std::string(*suffix));
  }
  item.size = size;
  return item;
}

// Real items and history; the monitor above; every other node stops the
// program.
class HistoryCore final : public Main::Testing::FaultingInstance,
                          public Core::PlacesCnodeDelegate,
                          public Core::History::CnodeDelegate,
                          public std::enable_shared_from_this<HistoryCore> {
 public:

  void Start() {
    places = Core::MakePlacesCnode(shared_from_this());
    history = Core::History::MakeCnode(shared_from_this());
    history->Attach();
  }

  // Items titled out of id order, written as one file and loaded at once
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

  int64_t Add(char const* title, Core::BackupKind kind) {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    std::string const home = folder_.path().toStdString();
    Core::Place place{Main::String(title), Main::FileSystem::MakePath(home + "/" + title),
                      Main::FileSystem::MakePath(home + "/Backups"), kind};
    return places->Create(*context, std::move(place), places->GetPlaceCount());
  }

  void SetBackups(int64_t id, std::vector<Core::Monitor::BackupItem> items,
                  std::optional<long long> inProgressIndex = {}) {
    Core::Monitor::PlaceStatus status;
    status.scan.items = std::move(items);
    status.scan.inProgressIndex = inProgressIndex;
    monitor->statuses[id] = std::move(status);
  }

  Ui::NodeCoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(this); };
  }

  std::shared_ptr<Core::PlacesCnode> places;
  std::shared_ptr<FixedMonitor> monitor = std::make_shared<FixedMonitor>();
  std::shared_ptr<Core::History::Cnode> history;

  Main::FileSystem::Path const& GetDataFolderPath() override { return dataFolder_; }
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return places; }
  std::shared_ptr<Core::Monitor::Cnode> GetMonitorCnode() override { return monitor; }
  std::shared_ptr<Core::History::Cnode> GetHistoryCnode() override { return history; }

 private:
  QTemporaryDir folder_;
  Main::FileSystem::Path dataFolder_ = Main::FileSystem::MakePath(folder_.path().toStdString());
};

// A toolbar button's place, with no button in it.
class NoButton final : public Ui::ToolbarButtonView::Holder {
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
// gives it (by default the whole root); the rows' buttons do nothing.
class ListScreen final : public Ui::History::ListCnodeDelegate {
 public:
  using FrameOf = std::function<Ui::Rect(Ui::View& view, Main::String const& name)>;

  explicit ListScreen(Ui::Size size)
      : frameOf([size](Ui::View&, Main::String const&) { return Ui::Rect{{0, 0}, size}; }) {}

  FrameOf frameOf;
  std::shared_ptr<Ui::BoxView::Instance> root = Ui::BoxView::Make();

  void ListCnode_AddView(std::shared_ptr<Ui::View> const& view, Main::String const& name) override {
    view->SetFramePt(frameOf(*view, name));
    root->AddSubviewPtr(view.get());
  }
  void ListCnode_HandleHistoryChanged() override {}
  void ListCnode_HandleScanningFlagChanged() override {}
  void ListCnode_ExtractBackup(long long, Core::Monitor::BackupItem const&) override {}
  std::shared_ptr<Ui::ToolbarButtonView::Holder> ListCnode_GetPruneButtonHolder() override { return button_; }
  std::shared_ptr<Ui::ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() override { return button_; }

 private:
  std::shared_ptr<NoButton> button_ = std::make_shared<NoButton>();
};

}  // namespace HistoryListFixture
