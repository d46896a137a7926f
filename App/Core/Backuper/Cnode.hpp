// The backuper node: backs up the selected items. A run snapshots the
// selection, measures every item on the background queue, then archives every
// measured item into a Zip or encrypted backup file in the item's destination
// folder, keeps each item's outcome, and holds the results until Finalize.
// Every step is announced with a signal; the rest is read through the
// queries. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Backuper/Delegates.hpp"
#include "Core/Backuper/Records.hpp"
#include "Core/Model/Place.hpp"

namespace Main::Core::Backuper {

class Cnode : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  // Signals, all without data except "BackingUpDidEnd", which carries a bool
  // under "Canceled".
  static Main::String const& Signal_DidBecomeIdle();
  static Main::String const& Signal_BackingUpWillBegin();
  static Main::String const& Signal_BackingUpDidEnd();
  static Main::String const& Signal_PlaceMeasurementWillBegin();
  static Main::String const& Signal_PlaceMeasurementDidEnd();
  static Main::String const& Signal_PlaceMeasurementProgress();
  static Main::String const& Signal_PlaceArchivingWillBegin();
  static Main::String const& Signal_PlaceArchivingDidEnd();
  static Main::String const& Signal_PlaceArchivingOutputProgressDidBegin();
  static Main::String const& Signal_PlaceArchivingProgress();
  static Main::String const& Signal_IrregularPlacesChange();
  static Main::String const& Signal_BackingUpFinalized();
  static Main::String const& DataKey_Canceled();

  // Follows the items node ("Total") and the selection (".Generic").
  virtual void Attach() = 0;
  // Stops following them and ends a run without results (shut-down).
  virtual void Detach() = 0;
  virtual Phase GetPhase() = 0;
  // Requires idle and a loaded secret key (the run retains it).
  virtual void BackUp(Changeflow::Context& context) = 0;
  // Requires backing up; takes effect at the running job's next report.
  virtual void Cancel() = 0;
  // Requires finalizing.
  virtual void Finalize(Changeflow::Context& context) = 0;

  virtual int64_t GetPlaceCountToMeasure() = 0;
  virtual bool IsMeasuringPlace() = 0;
  virtual Place const& GetMeasuringPlace() = 0;
  virtual int64_t GetMeasuredPlaceCount() = 0;
  virtual int64_t GetPlaceCountDuringMeasurement() = 0;
  virtual int64_t GetMeasuredByteCount() = 0;
  virtual bool IsArchivingPlace() = 0;
  virtual PlaceId GetArchivingPlaceId() = 0;
  virtual Place const& GetArchivingPlace() = 0;
  // The dated file the item's backup gets; none when the item's preparation
  // failed (it then fails with that error).
  virtual std::optional<FileSystem::Path> const& GetArchivingPlaceBackupFilePath() = 0;
  virtual int64_t GetArchivedPlaceCount() = 0;
  virtual int64_t GetPlaceCountDuringArchiving() = 0;
  virtual int64_t GetArchivedByteCount() = 0;
  virtual int64_t GetByteCountToArchive() = 0;
  virtual std::optional<int64_t> GetRemainingSecondsQ() = 0;
  virtual PlaceStatus GetPlaceStatus(PlaceId placeId) = 0;
  virtual int64_t GetPlaceCount() = 0;
  virtual int64_t GetSucceededPlaceCount() = 0;
  virtual PlaceId GetSinglePlaceId() = 0;
  virtual PlaceId GetSingleFailedPlaceId() = 0;
  virtual void EnumerateErrors(std::function<void(PlaceId, Error const&)> const& function) = 0;
  virtual void EnumeratePlaceIds(std::function<void(PlaceId)> const& function) = 0;

 protected:
  Cnode() = default;
};

// Makes the node, idle. An empty delegate stops the program.
std::shared_ptr<Cnode> Create(std::shared_ptr<CnodeDelegate> const& delegate);

}  // namespace Main::Core::Backuper
