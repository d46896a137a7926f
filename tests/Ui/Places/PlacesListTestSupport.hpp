// What the tests of the Files screen's list share: a core of real items,
// selection and settings nodes (in a scratch data folder) with a backuper and
// a monitor whose answers the test sets, and a list-node delegate that records
// its calls and places the node's views in a root view.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Places/SelectedPlacesCnode.hpp"
#include "Core/Settings/Cnode.hpp"
#include "Support/FaultingCore.hpp"
#include "Support/ListFixtureParts.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/Places/ListCnode.hpp"
#include "Ui/Places/PlacesTestSupport.hpp"
#include "Ui/Places/SettingsCnode.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::PlacesListTesting {

using RunState = Core::Backuper::PlaceStatus;

// The phase, the run's items (in the backuper's order) and their states come
// from the public fields; anything else, and the operations that change a
// run, are test faults.
class FakeBackuper final : public Main::Testing::FaultingBackuper {
 public:
  Core::Backuper::Phase phase = Core::Backuper::Phase::Idle;
  std::vector<long long> runPlaceIds;
  std::map<long long, RunState> runStates;

  Core::Backuper::Phase GetPhase() override { return phase; }
  // Like the real node: 0 while idle, else the item's state (0 outside the run).
  RunState GetPlaceStatus(int64_t placeId) override {
    if (phase == Core::Backuper::Phase::Idle) {
      return RunState::None;
    }
    auto const found = runStates.find(placeId);
    return found == runStates.end() ? RunState::None : found->second;
  }
  int64_t GetPlaceCount() override {
    CHECK(phase != Core::Backuper::Phase::Idle);
    return static_cast<int64_t>(runPlaceIds.size());
  }
  void EnumeratePlaceIds(std::function<void(Main::Core::PlaceId)> const& function) override {
    CHECK(phase != Core::Backuper::Phase::Idle);
    for (long long const id : runPlaceIds) {
      function(id);
    }
  }

  // A run over the items, each in its state, in this order.
  void StartRun(std::vector<std::pair<long long, RunState>> const& items) {
    phase = Core::Backuper::Phase::BackingUp;
    runPlaceIds.clear();
    runStates.clear();
    for (auto const& [id, state] : items) {
      runPlaceIds.push_back(id);
      runStates[id] = state;
    }
  }
  void Emit(Main::String const& signal) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    EmitWithoutData(*context, signal);
  }
};

// Statuses set by the test; records the items it was asked to scan.
class FakeMonitor final : public Core::Monitor::Cnode {
 public:
  std::map<int64_t, Core::Monitor::PlaceStatus> statuses;
  std::vector<int64_t> requested;

  void Attach() override { CHECK(false); }
  void Detach() override { CHECK(false); }
  bool HasPlaceStatus(int64_t placeId) override { return statuses.contains(placeId); }
  void RequestPlaceStatus(int64_t placeId) override { requested.push_back(placeId); }
  Core::Monitor::PlaceStatus const& GetPlaceStatus(int64_t placeId) override { return statuses.at(placeId); }
  void RefreshAllPlaceStatuses() override { CHECK(false); }
  void RefreshPlaceStatus(int64_t) override { CHECK(false); }
  void HandleApplicationDidBecomeActive() override { CHECK(false); }
  void HandleApplicationDidResignActive() override { CHECK(false); }

  void EmitStatuses() {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    EmitWithoutData(*context, Signal_Statuses());
  }
};

// Real items, selection and settings (PlacesTestSupport.hpp); the fakes above;
// every other node is a test fault.
class TestCore final : public PlacesTesting::ItemsCore, public Core::Settings::CnodeDelegate {
 public:
  static std::shared_ptr<TestCore> Make() {
    auto core = std::make_shared<TestCore>();
    MakeItems(core);
    core->settings = Core::Settings::Create(core);
    core->settings->Load();
    return core;
  }

  std::shared_ptr<Core::Settings::Cnode> settings;
  std::shared_ptr<FakeBackuper> backuper = std::make_shared<FakeBackuper>();
  std::shared_ptr<FakeMonitor> monitor = std::make_shared<FakeMonitor>();

  // Core::PlacesCnodeDelegate and Core::Settings::CnodeDelegate
  FileSystem::Path const& GetDataFolderPath() override { return ItemsCore::GetDataFolderPath(); }
  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return backuper; }
  bool HasBackuperCnode() override { return true; }
  std::shared_ptr<Core::Monitor::Cnode> GetMonitorCnode() override { return monitor; }
  std::shared_ptr<Core::Settings::Cnode> GetSettingsCnode() override { return settings; }
};

using FakeRefreshHolder = Main::Testing::FlagOnlyButton;

// The screen as the list node sees it: the views go into a root view in the
// order given, every other call is recorded. A finalising leaves the fake
// backuper idle, as the screen's machine does.
class RecordingDelegate final : public Places::ListCnodeDelegate {
 public:
  explicit RecordingDelegate(std::shared_ptr<TestCore> core) : core_(std::move(core)) {}

  std::shared_ptr<Places::SettingsCnode> settings = Places::SettingsCnodeImp::Make();
  std::shared_ptr<FakeRefreshHolder> refresh = std::make_shared<FakeRefreshHolder>();
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();
  std::vector<std::string> addedViews;
  std::map<std::string, std::shared_ptr<View>> views;
  int64_t finalizeCount = 0;
  std::vector<std::string> calls;

  std::shared_ptr<Places::SettingsCnode> ListCnode_GetSettingsCnode() override { return settings; }
  void ListCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    addedViews.push_back(name.GetStdString());
    views[name.GetStdString()] = view;
    root->AddSubviewPtr(view.get());
  }
  void ListCnode_FinalizeBackingUp(Changeflow::Context&) override {
    ++finalizeCount;
    calls.push_back("finalize");
    core_->backuper->phase = Core::Backuper::Phase::Idle;
  }
  void ListCnode_ShowPlaceDetails(Core::PlaceId placeId) override { calls.push_back("details " + std::to_string(placeId)); }
  void ListCnode_AddNewPlace(FileSystem::Path const& path) override { calls.push_back("add " + path.GetStdString()); }
  std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() override { return refresh; }

  void SetFilter(Places::FilterMode mode) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    settings->SetFilterMode(*context, mode);
  }

 private:
  std::shared_ptr<TestCore> core_;
};

// A list node over the test core, engaged.
struct EngagedList {
  EngagedList() {
    delegate->settings->Engage();
    node = Places::ListCnodeImp::Make(delegate, core->Getter());
    imp = dynamic_cast<Places::ListCnodeImp*>(node.get());
    node->Engage();
  }
  ~EngagedList() {
    node->Disengage();
    delegate->settings->Disengage();
  }
  EngagedList(EngagedList const&) = delete;
  EngagedList& operator=(EngagedList const&) = delete;

  std::vector<Core::PlaceId> Rows() const { return imp->GetSource()->GetPlaceIds(); }
  int64_t Rebuilds() const { return dynamic_cast<Places::ListSourceImp*>(imp->GetSource())->GetRebuildCount(); }

  ToolbarTesting::BuiltResourcesScope resources;
  Testing::AnimatorScope animator;
  std::shared_ptr<TestCore> core = TestCore::Make();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(core);
  std::shared_ptr<Places::ListCnode> node;
  Places::ListCnodeImp* imp = nullptr;
};

}  // namespace Main::Ui::PlacesListTesting
