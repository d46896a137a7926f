// The nodes the monitor and the history work with, for their tests: a real
// items node on a scratch data folder, a stand-in backuper that emits the
// archiving signals on demand, and the delegate that hands them out. Header
// only: used by the core tests alone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Backuper/Cnode.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/Monitor/Cnode.hpp"
#include "Core/Places/PlacesCnode.hpp"

namespace TestSupport {

// Answers only what the monitor asks; every other query is a harmless default.
class FakeBackuperCnode final : public Main::Core::Backuper::Cnode {
 public:
  // The constructor is private, so Make is the only way to get a fake, and each one comes already
  // owned by a shared_ptr; make_shared cannot reach the private constructor, hence the plain new.
  static std::shared_ptr<FakeBackuperCnode> Make() {
    return std::shared_ptr<FakeBackuperCnode>(new FakeBackuperCnode());
  }

  // The id and path are stored before the signal goes out, so a listener that reads
  // GetArchivingPlaceId or GetArchivingPlaceBackupFilePath in response sees this run's values. The
  // fake keeps no phase, so the test alone decides the order in which BeginArchiving, BeginOutput
  // and EndArchiving are called.
  void BeginArchiving(int64_t placeId, std::optional<Main::FileSystem::Path> backupFilePath) {
    archivingPlaceId = placeId;
    archivingBackupFilePath = std::move(backupFilePath);
    EmitNow(Signal_PlaceArchivingWillBegin());
  }
  void BeginOutput() { EmitNow(Signal_PlaceArchivingOutputProgressDidBegin()); }
  void EndArchiving() { EmitNow(Signal_PlaceArchivingDidEnd()); }

  // Public so a test can also set it by hand; it stays 0 until the first BeginArchiving.
  int64_t archivingPlaceId = 0;
  std::optional<Main::FileSystem::Path> archivingBackupFilePath;

  void Attach() override {}
  void Detach() override {}
  Main::Core::Backuper::Phase GetPhase() override { return Main::Core::Backuper::Phase::Idle; }
  void BackUp(Main::Changeflow::Context&) override {}
  void Cancel() override {}
  void Finalize(Main::Changeflow::Context&) override {}
  int64_t GetPlaceCountToMeasure() override { return 0; }
  bool IsMeasuringPlace() override { return false; }
  // Both place getters return the same default-constructed member, so the returned reference stays
  // valid as long as the fake lives.
  Main::Core::Place const& GetMeasuringPlace() override { return place_; }
  int64_t GetMeasuredPlaceCount() override { return 0; }
  int64_t GetPlaceCountDuringMeasurement() override { return 0; }
  int64_t GetMeasuredByteCount() override { return 0; }
  // Always true, even before any BeginArchiving, so a query made early gets id 0 and an empty
  // path.
  bool IsArchivingPlace() override { return true; }
  int64_t GetArchivingPlaceId() override { return archivingPlaceId; }
  Main::Core::Place const& GetArchivingPlace() override { return place_; }
  std::optional<Main::FileSystem::Path> const& GetArchivingPlaceBackupFilePath() override {
    return archivingBackupFilePath;
  }
  int64_t GetArchivedPlaceCount() override { return 0; }
  int64_t GetPlaceCountDuringArchiving() override { return 0; }
  int64_t GetArchivedByteCount() override { return 0; }
  int64_t GetByteCountToArchive() override { return 0; }
  std::optional<int64_t> GetRemainingSecondsQ() override { return std::nullopt; }
  Main::Core::Backuper::PlaceStatus GetPlaceStatus(int64_t) override {
    return Main::Core::Backuper::PlaceStatus::None;
  }
  int64_t GetPlaceCount() override { return 0; }
  int64_t GetSucceededPlaceCount() override { return 0; }
  int64_t GetSinglePlaceId() override { return 0; }
  int64_t GetSingleFailedPlaceId() override { return 0; }
  void EnumerateErrors(std::function<void(Main::Core::PlaceId, Main::Core::Backuper::Error const&)> const&) override {}
  void EnumeratePlaceIds(std::function<void(Main::Core::PlaceId)> const&) override {}

 private:
  FakeBackuperCnode() = default;
  // Each signal is sent without data on its own fresh context made from nullptr, so no two emits
  // share a context.
  void EmitNow(Main::String const& signal) {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    EmitWithoutData(*context, signal);
  }

  Main::Core::Place place_;
};

// The delegate of the items, monitor and history nodes, owning all three.
class MonitorTestWorld final : public Main::Core::PlacesCnodeDelegate,
                               public Main::Core::Monitor::CnodeDelegate,
                               public Main::Core::History::CnodeDelegate {
 public:
  // Makes the items node on the data folder, the stand-in backuper and the
  // monitor (attached); the history only when asked.
  static std::shared_ptr<MonitorTestWorld> Make(std::string const& dataFolder, bool withHistory) {
    // The places and backuper fields are filled before the monitor is made and attached, and the
    // monitor before the history, so each node can already reach the earlier ones through this
    // delegate when it starts.
    auto world = std::shared_ptr<MonitorTestWorld>(new MonitorTestWorld(dataFolder));
    world->places = Main::Core::MakePlacesCnode(world);
    world->backuper = FakeBackuperCnode::Make();
    world->monitor = Main::Core::Monitor::MakeCnode(world);
    world->monitor->Attach();
    // Without history the field stays null; ShutDown and the tests must allow for that.
    if (withHistory) {
      world->history = Main::Core::History::MakeCnode(world);
      world->history->Attach();
    }
    return world;
  }

  // Detaches and releases the history and the monitor.
  void ShutDown() {
    // Detaches in the reverse of the attach order in Make, history first. Places and backuper are
    // not released here; they live until the world itself goes.
    if (history) {
      history->Detach();
      history.reset();
    }
    if (monitor) {
      monitor->Detach();
      monitor.reset();
    }
  }

  int64_t AddPlace(std::string const& title, std::string const& source, std::string const& destination) {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    Main::Core::Place place{Main::String(title.c_str()), Main::FileSystem::MakePath(source),
                            Main::FileSystem::MakePath(destination), Main::Core::BackupKind::Zip};
    // The place is always of the Zip kind, with source and destination turned into paths by
    // MakePath. The current place count is passed as the last argument, and the id that Create
    // returns is handed back.
    return places->Create(*context, std::move(place), places->GetPlaceCount());
  }

  // The getters hand out the public fields as they stand, so GetMonitorCnode returns null after
  // ShutDown.
  Main::FileSystem::Path const& GetDataFolderPath() override { return dataFolder_; }
  std::shared_ptr<Main::Core::PlacesCnode> GetPlacesCnode() override { return places; }
  std::shared_ptr<Main::Core::Backuper::Cnode> GetBackuperCnode() override { return backuper; }
  std::shared_ptr<Main::Core::Monitor::Cnode> GetMonitorCnode() override { return monitor; }

  std::shared_ptr<Main::Core::PlacesCnode> places;
  std::shared_ptr<FakeBackuperCnode> backuper;
  std::shared_ptr<Main::Core::Monitor::Cnode> monitor;
  std::shared_ptr<Main::Core::History::Cnode> history;

 private:
  // The folder string is converted to a Path once here, so GetDataFolderPath can return it by
  // reference.
  explicit MonitorTestWorld(std::string const& dataFolder) : dataFolder_(Main::FileSystem::MakePath(dataFolder)) {}

  Main::FileSystem::Path dataFolder_;
};

}  // namespace TestSupport
