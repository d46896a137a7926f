// What the tests of the Files screen's view nodes share: a core of real items
// and selection nodes (PlacesTestSupport.hpp) and a backuper whose phase and
// answers the test sets, with helpers that emit the backuper's signals from
// outside the nodes.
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
#include "Support/FaultingCore.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Places/PlacesTestSupport.hpp"

namespace Main::Ui::PlacesTesting {

// Answers from its public fields; anything else, and the operations that
// change a run, are test faults.
class FakeBackuper final : public Main::Testing::FaultingBackuper {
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

  Core::Backuper::Phase GetPhase() override { return phase; }
  int64_t GetPlaceCountToMeasure() override { return Archiving(placeCountToMeasure); }
  bool IsMeasuringPlace() override { return measuring; }
  Core::Place const& GetMeasuringPlace() override {
    CHECK(measuring);
    return measuringPlace;
  }
  int64_t GetPlaceCountDuringMeasurement() override { return Measuring(placeCountDuringMeasurement); }
  int64_t GetMeasuredByteCount() override { return Measuring(measuredBytes); }
  bool IsArchivingPlace() override { return archiving; }
  Core::Place const& GetArchivingPlace() override {
    CHECK(archiving);
    return archivingPlace;
  }
  int64_t GetArchivedPlaceCount() override { return Archiving(archivedPlaceCount); }
  int64_t GetPlaceCountDuringArchiving() override { return Archiving(placeCountDuringArchiving); }
  int64_t GetArchivedByteCount() override { return Archiving(archivedBytes); }
  int64_t GetByteCountToArchive() override { return Archiving(bytesToArchive); }
  std::optional<int64_t> GetRemainingSecondsQ() override {
    CHECK(archiving);
    return remainingSeconds;
  }
  int64_t GetPlaceCount() override { return Ended(placeCount); }
  int64_t GetSucceededPlaceCount() override { return Ended(succeededPlaceCount); }
  int64_t GetSinglePlaceId() override {
    CHECK(placeCount == 1);
    return Ended(singlePlaceId);
  }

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
};

// The items, the selection and the fake backuper; every other node is a test
// fault.
class TestCore final : public ItemsCore {
 public:
  static std::shared_ptr<TestCore> Make() {
    auto core = std::make_shared<TestCore>();
    MakeItems(core);
    return core;
  }

  std::shared_ptr<FakeBackuper> backuper = std::make_shared<FakeBackuper>();

  // Selecting a selected item changes nothing, so it emits nothing either.
  void Select(int64_t id) {
    if (!IsSelected(id)) {
      ItemsCore::Select(id);
    }
  }

  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return backuper; }
  bool HasBackuperCnode() override { return true; }
};

}  // namespace Main::Ui::PlacesTesting
