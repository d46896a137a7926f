// What the tests of the Files screen's view nodes share: a core of real items
// and selection nodes (in a scratch data folder) and a backuper whose phase
// and answers the test sets, with helpers that change the items and the
// selection and emit the backuper's signals from outside the nodes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Places/SelectedPlacesCnode.hpp"
#include "Support/ScratchFolder.hpp"
#include "Ui/Places/BackupProgressViewsCnode.hpp"

namespace Main::Ui::PlacesTesting {

// Answers from its public fields; the operations that change a run are test
// faults.
class FakeBackuper final : public Core::Backuper::Cnode {
 public:
  Core::Backuper::Phase phase = Core::Backuper::Phase::Idle;
  // Measuring.
  bool measuring = false;
  int64_t placeCountDuringMeasurement = 0;
  Core::Place measuringPlace{Main::String("Measured"), std::nullopt, std::nullopt, Core::BackupKind::Zip};
  int64_t measuredBytes = 0;
  // Archiving.
  bool archiving = false;
  int64_t placeCountDuringArchiving = 0;
  int64_t archivedPlaceCount = 0;
  Core::Place archivingPlace{Main::String("Archived"), std::nullopt, std::nullopt, Core::BackupKind::Zip};
  int64_t archivedBytes = 0;
  int64_t bytesToArchive = 0;
  int64_t placeCountToMeasure = 0;
  std::optional<int64_t> remainingSeconds;
  // Results.
  int64_t placeCount = 0;
  int64_t succeededPlaceCount = 0;
  int64_t singlePlaceId = 0;

  void Attach() override { CHECK(false); }
  void Detach() override { CHECK(false); }
  Core::Backuper::Phase GetPhase() override { return phase; }
  void BackUp(Changeflow::Context&) override { CHECK(false); }
  void Cancel() override { CHECK(false); }
  void Finalize(Changeflow::Context&) override { CHECK(false); }
  int64_t GetPlaceCountToMeasure() override { return Archiving(placeCountToMeasure); }
  bool IsMeasuringPlace() override { return measuring; }
  Core::Place const& GetMeasuringPlace() override {
    CHECK(measuring);
    return measuringPlace;
  }
  int64_t GetMeasuredPlaceCount() override { return Unused(); }
  int64_t GetPlaceCountDuringMeasurement() override { return Measuring(placeCountDuringMeasurement); }
  int64_t GetMeasuredByteCount() override { return Measuring(measuredBytes); }
  bool IsArchivingPlace() override { return archiving; }
  int64_t GetArchivingPlaceId() override { return Unused(); }
  Core::Place const& GetArchivingPlace() override {
    CHECK(archiving);
    return archivingPlace;
  }
  std::optional<FileSystem::Path> const& GetArchivingPlaceBackupFilePath() override {
    Unused();
    static std::optional<FileSystem::Path> const none;
    return none;
  }
  int64_t GetArchivedPlaceCount() override { return Archiving(archivedPlaceCount); }
  int64_t GetPlaceCountDuringArchiving() override { return Archiving(placeCountDuringArchiving); }
  int64_t GetArchivedByteCount() override { return Archiving(archivedBytes); }
  int64_t GetByteCountToArchive() override { return Archiving(bytesToArchive); }
  std::optional<int64_t> GetRemainingSecondsQ() override {
    CHECK(archiving);
    return remainingSeconds;
  }
  Core::Backuper::PlaceStatus GetPlaceStatus(int64_t) override {
    return static_cast<Core::Backuper::PlaceStatus>(Unused());
  }
  int64_t GetPlaceCount() override { return Ended(placeCount); }
  int64_t GetSucceededPlaceCount() override { return Ended(succeededPlaceCount); }
  int64_t GetSinglePlaceId() override {
    CHECK(placeCount == 1);
    return Ended(singlePlaceId);
  }
  int64_t GetSingleFailedPlaceId() override { return Unused(); }
  void EnumerateErrors(std::function<void(long long, Core::Backuper::Error const&)> const&) override { Unused(); }
  void EnumeratePlaceIds(std::function<void(long long)> const&) override { Unused(); }

  // The signal in a context of no node of the screen's.
  void Emit(Main::String const& signal) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    EmitWithoutData(*context, signal);
  }
  void EmitDidEnd(bool canceled) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    Changeflow::SignalData data;
    data.emplace(DataKey_Canceled(), &canceled);
    Cnode::Emit(*context, Signal_BackingUpDidEnd(), data);
  }

 private:
  // The real node's queries check their phase; so do these.
  int64_t Measuring(int64_t value) const {
    CHECK(phase == Core::Backuper::Phase::BackingUp && measuring);
    return value;
  }
  int64_t Archiving(int64_t value) const {
    CHECK(phase == Core::Backuper::Phase::BackingUp && archiving);
    return value;
  }
  int64_t Ended(int64_t value) const {
    CHECK(phase == Core::Backuper::Phase::Finalizing);
    return value;
  }
  static int64_t Unused() {
    CHECK(false);
    return 0;
  }
};

// The items, the selection and the fake backuper; every other node is a test
// fault.
class TestCore final : public Core::Instance,
                       public Core::PlacesCnodeDelegate,
                       public Core::SelectedPlacesCnodeDelegate,
                       public std::enable_shared_from_this<TestCore> {
 public:
  static std::shared_ptr<TestCore> Make() {
    auto core = std::make_shared<TestCore>();
    core->places = Core::MakePlacesCnode(core);
    core->selection = Core::MakeSelectedPlacesCnode(core);
    core->selection->Attach();
    return core;
  }

  std::shared_ptr<Core::PlacesCnode> places;
  std::shared_ptr<Core::SelectedPlacesCnode> selection;
  std::shared_ptr<FakeBackuper> backuper = std::make_shared<FakeBackuper>();

  NodeCoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(this); };
  }

  // Changes made from outside the screen's nodes.
  int64_t AddPlace(std::string const& title) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    Core::Place place{Main::String(std::string(title)), FileSystem::MakePath(scratch_ / "source"),
                      FileSystem::MakePath(scratch_ / "destination"), Core::BackupKind::Zip};
    return places->Create(*context, std::move(place), places->GetPlaceCount());
  }
  void DeletePlace(int64_t id) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    places->Delete(*context, id);
  }
  void Select(int64_t id) {
    if (selection->GetSelectedPlaceIds().Contains(id)) {
      return;
    }
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    selection->Select(*context, id);
  }
  void DeselectAll() {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    selection->DeselectAll(*context);
  }

  // Core::PlacesCnodeDelegate
  FileSystem::Path const& GetDataFolderPath() override { return dataFolder_; }
  // Core::SelectedPlacesCnodeDelegate and Core::Instance
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return places; }
  std::shared_ptr<Core::SelectedPlacesCnode> GetSelectedPlacesCnode() override { return selection; }
  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return backuper; }
  bool HasBackuperCnode() override { return true; }

  std::optional<Core::Error> StartUp() override { return Fail<std::optional<Core::Error>>(); }
  void ShutDown() override { CHECK(false); }
  std::shared_ptr<Core::KeyManager::Cnode> GetKeyManagerCnode() override {
    return Fail<decltype(GetKeyManagerCnode())>();
  }
  bool HasExtractorCnode() override { return false; }
  std::shared_ptr<Core::Extractor::Cnode> GetExtractorCnode() override { return Fail<decltype(GetExtractorCnode())>(); }
  std::shared_ptr<Core::Monitor::Cnode> GetMonitorCnode() override { return Fail<decltype(GetMonitorCnode())>(); }
  std::shared_ptr<Core::ServiceDetector::Cnode> GetServiceDetectorCnode() override {
    return Fail<decltype(GetServiceDetectorCnode())>();
  }
  std::shared_ptr<Core::History::Cnode> GetHistoryCnode() override { return Fail<decltype(GetHistoryCnode())>(); }
  std::shared_ptr<Core::Settings::Cnode> GetSettingsCnode() override { return Fail<decltype(GetSettingsCnode())>(); }

 private:
  template <class T>
  static T Fail() {
    CHECK(false);
    return T{};
  }

  Main::Testing::ScratchFolder scratch_;
  FileSystem::Path dataFolder_ = FileSystem::MakePath(scratch_.Get());
};

// A node of the test's own, to make a context whose origin is not the tested
// node.
class OtherNode final : public Changeflow::NodeBase, public virtual Interface {};

}  // namespace Main::Ui::PlacesTesting
