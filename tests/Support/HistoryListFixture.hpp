// The History list outside the program, for its benchmark and its scenes: real
// items and history nodes in a private data folder over destination statuses
// that are fixed answers, and the screen's part, which puts the node's views in
// a root view.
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
#include "Core/History/Cnode.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Monitor/Cnode.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Support/FaultingCore.hpp"
#include "Support/ListFixtureParts.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Ui/History/HistoryListCnode.hpp"

namespace HistoryListFixture {

namespace Core = Main::Core;
namespace Ui = Main::Ui;

using Main::Testing::FixedMonitor;
using Main::Testing::NoButton;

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
                          public Main::Testing::ItemsFolder,
                          public Core::PlacesCnodeDelegate,
                          public Core::History::CnodeDelegate,
                          public std::enable_shared_from_this<HistoryCore> {
 public:
  void Start() {
    places = Core::MakePlacesCnode(shared_from_this());
    history = Core::History::MakeCnode(shared_from_this());
    history->Attach();
  }

  void SetBackups(int64_t id, std::vector<Core::Monitor::BackupItem> items,
                  std::optional<long long> inProgressIndex = {}) {
    Core::Monitor::PlaceStatus status;
    status.scan.items = std::move(items);
    status.scan.inProgressIndex = inProgressIndex;
    monitor->statuses[id] = std::move(status);
  }

  Ui::CoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(this); };
  }

  std::shared_ptr<FixedMonitor> monitor = std::make_shared<FixedMonitor>();
  std::shared_ptr<Core::History::Cnode> history;

  Main::FileSystem::Path const& GetDataFolderPath() override { return DataFolder(); }
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return places; }
  std::shared_ptr<Core::Monitor::Cnode> GetMonitorCnode() override { return monitor; }
  std::shared_ptr<Core::History::Cnode> GetHistoryCnode() override { return history; }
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
  void ListCnode_ExtractBackup(Core::PlaceId, Core::Monitor::BackupItem const&) override {}
  std::shared_ptr<Ui::ToolbarButtonView::Holder> ListCnode_GetPruneButtonHolder() override { return button_; }
  std::shared_ptr<Ui::ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() override { return button_; }

 private:
  std::shared_ptr<NoButton> button_ = std::make_shared<NoButton>();
};

}  // namespace HistoryListFixture
