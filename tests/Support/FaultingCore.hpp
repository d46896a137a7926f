// Stand-ins for the core's backuper and for the core itself that answer
// nothing: every call stops the program. A fake derives from one and answers
// only what the code under test may ask, so that any other call shows up as a
// fault. Free of the test framework, so that benchmarks and scenes can use it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Backuper/Cnode.hpp"
#include "Core/Instance/Instance.hpp"

namespace Main::Testing {

class FaultingBackuper : public Core::Backuper::Cnode {
 public:
  void Attach() override { CHECK(false); }
  void Detach() override { CHECK(false); }
  Core::Backuper::Phase GetPhase() override {
    Fault();
    return Core::Backuper::Phase::Idle;
  }
  void BackUp(Changeflow::Context&) override { CHECK(false); }
  void Cancel() override { CHECK(false); }
  void Finalize(Changeflow::Context&) override { CHECK(false); }
  int64_t GetPlaceCountToMeasure() override { return Fault(); }
  bool IsMeasuringPlace() override { return Fault() != 0; }
  Core::Place const& GetMeasuringPlace() override { return FaultPlace(); }
  int64_t GetMeasuredPlaceCount() override { return Fault(); }
  int64_t GetPlaceCountDuringMeasurement() override { return Fault(); }
  int64_t GetMeasuredByteCount() override { return Fault(); }
  bool IsArchivingPlace() override { return Fault() != 0; }
  int64_t GetArchivingPlaceId() override { return Fault(); }
  Core::Place const& GetArchivingPlace() override { return FaultPlace(); }
  std::optional<FileSystem::Path> const& GetArchivingPlaceBackupFilePath() override {
    Fault();
    static std::optional<FileSystem::Path> const none;
    return none;
  }
  int64_t GetArchivedPlaceCount() override { return Fault(); }
  int64_t GetPlaceCountDuringArchiving() override { return Fault(); }
  int64_t GetArchivedByteCount() override { return Fault(); }
  int64_t GetByteCountToArchive() override { return Fault(); }
  std::optional<int64_t> GetRemainingSecondsQ() override { return Fault(); }
  Core::Backuper::PlaceStatus GetPlaceStatus(int64_t) override {
    return static_cast<Core::Backuper::PlaceStatus>(Fault());
  }
  int64_t GetPlaceCount() override { return Fault(); }
  int64_t GetSucceededPlaceCount() override { return Fault(); }
  int64_t GetSinglePlaceId() override { return Fault(); }
  int64_t GetSingleFailedPlaceId() override { return Fault(); }
  void EnumerateErrors(std::function<void(Main::Core::PlaceId, Core::Backuper::Error const&)> const&) override { Fault(); }
  void EnumeratePlaceIds(std::function<void(Main::Core::PlaceId)> const&) override { Fault(); }

 protected:
  static int64_t Fault() {
    CHECK(false);
    return 0;
  }
  static Core::Place const& FaultPlace() {
    Fault();
    static Core::Place const place{};
    return place;
  }
};

// HasExtractorCnode answers false; every other call stops the program.
class FaultingInstance : public Core::Instance {
 public:
  std::optional<Core::Error> StartUp() override { return Fault<std::optional<Core::Error>>(); }
  void ShutDown() override { CHECK(false); }
  FileSystem::Path const& GetDataFolderPath() override {
    CHECK(false);
    static FileSystem::Path const path = FileSystem::MakePath(std::string("/"));
    return path;
  }
  std::shared_ptr<Core::KeyManager::Cnode> GetKeyManagerCnode() override {
    return Fault<decltype(GetKeyManagerCnode())>();
  }
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return Fault<decltype(GetPlacesCnode())>(); }
  std::shared_ptr<Core::SelectedPlacesCnode> GetSelectedPlacesCnode() override {
    return Fault<decltype(GetSelectedPlacesCnode())>();
  }
  bool HasBackuperCnode() override { return Fault<bool>(); }
  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return Fault<decltype(GetBackuperCnode())>(); }
  bool HasExtractorCnode() override { return false; }
  std::shared_ptr<Core::Extractor::Cnode> GetExtractorCnode() override {
    return Fault<decltype(GetExtractorCnode())>();
  }
  std::shared_ptr<Core::Monitor::Cnode> GetMonitorCnode() override { return Fault<decltype(GetMonitorCnode())>(); }
  std::shared_ptr<Core::ServiceDetector::Cnode> GetServiceDetectorCnode() override {
    return Fault<decltype(GetServiceDetectorCnode())>();
  }
  std::shared_ptr<Core::History::Cnode> GetHistoryCnode() override { return Fault<decltype(GetHistoryCnode())>(); }
  std::shared_ptr<Core::Settings::Cnode> GetSettingsCnode() override { return Fault<decltype(GetSettingsCnode())>(); }

 protected:
  template <class T>
  static T Fault() {
    CHECK(false);
    return T{};
  }
};

}  // namespace Main::Testing
