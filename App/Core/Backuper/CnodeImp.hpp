// The backuper node's implementation; see Cnode.hpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Core/Backuper/Cnode.hpp"
#include "Core/Backuper/CnodeHsm.hpp"
#include "Core/Backuper/Delegates.hpp"
#include "Core/Model/OrderedIdSet.hpp"

namespace Main::Core::Backuper {

class JobLink;

// What the node keeps for one item of the run.
struct PlaceRecord {
  std::optional<Error> error;
  Place place;
  int64_t measuredBytes = 0;
  int64_t measuredTotalBytes = 0;
  PreparedPlace prepared;
  bool archivingStarted = false;
  int64_t processedBytes = 0;
  int64_t totalBytesToArchive = 0;
};

class CnodeImp final : public Main::Initable,
                       public virtual Cnode,
                       public virtual CnodeHsmDelegate,
                       public virtual InternalDelegate {
 public:
  explicit CnodeImp(std::shared_ptr<CnodeDelegate> const& delegate);
  ~CnodeImp() override;

  void PostInit() override;
  void Deinit() override;

  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // Cnode
  void Attach() override;
  void Detach() override;
  Phase GetPhase() override;
  void BackUp(Changeflow::Context& context) override;
  void Cancel() override;
  void Finalize(Changeflow::Context& context) override;
  int64_t GetPlaceCountToMeasure() override;
  bool IsMeasuringPlace() override;
  Place const& GetMeasuringPlace() override;
  int64_t GetMeasuredPlaceCount() override;
  int64_t GetPlaceCountDuringMeasurement() override;
  int64_t GetMeasuredByteCount() override;
  bool IsArchivingPlace() override;
  PlaceId GetArchivingPlaceId() override;
  Place const& GetArchivingPlace() override;
  std::optional<FileSystem::Path> const& GetArchivingPlaceBackupFilePath() override;
  int64_t GetArchivedPlaceCount() override;
  int64_t GetPlaceCountDuringArchiving() override;
  int64_t GetArchivedByteCount() override;
  int64_t GetByteCountToArchive() override;
  std::optional<int64_t> GetRemainingSecondsQ() override;
  PlaceStatus GetPlaceStatus(PlaceId placeId) override;
  int64_t GetPlaceCount() override;
  int64_t GetSucceededPlaceCount() override;
  PlaceId GetSinglePlaceId() override;
  PlaceId GetSingleFailedPlaceId() override;
  void EnumerateErrors(std::function<void(PlaceId, Error const&)> const& function) override;
  void EnumeratePlaceIds(std::function<void(PlaceId)> const& function) override;

  // InternalDelegate
  std::shared_ptr<KeyManager::Cnode> GetKeyManagerCnode() override;
  void HandleSourceMeasurementProgress(int64_t measuredBytes, bool& stop) override;
  void HandleArchivingProgress(int64_t processedBytes, int64_t totalBytes, bool& stop) override;

  // CnodeHsmDelegate
  void Hsm_Reset() override;
  void Hsm_RetainKey() override;
  void Hsm_ReleaseKey() override;
  void Hsm_TakeSelectedPlaces() override;
  void Hsm_QueueSelectedPlacesForMeasurement() override;
  bool Hsm_HasPlacesToMeasure() override;
  int64_t Hsm_PopPlaceToMeasure() override;
  void Hsm_SetMeasuringPlaceId(std::optional<int64_t> id) override;
  void Hsm_QueuePlaceForArchiving(PlaceId id) override;
  bool Hsm_HasPlacesToArchive() override;
  int64_t Hsm_PopPlaceToArchive() override;
  void Hsm_SetArchivingPlaceId(std::optional<int64_t> id) override;
  void Hsm_SetPlaceError(PlaceId id, Error const& error) override;
  void Hsm_CopyPlace(PlaceId id) override;
  void Hsm_ResetMeasuredBytes(PlaceId id) override;
  void Hsm_SetMeasuredBytes(PlaceId id, int64_t measuredBytes) override;
  void Hsm_ResetArchivingProgress(PlaceId id) override;
  void Hsm_SetArchivingProgress(PlaceId id, int64_t processedBytes, int64_t totalBytes) override;
  void Hsm_AddDonePlace(PlaceId id) override;
  void Hsm_RequestCancel() override;
  bool Hsm_IsCancelRequested() override;
  void Hsm_ClearMeasuringDiscard() override;
  void Hsm_ClearArchivingDiscard() override;
  void Hsm_StartArchivingClock() override;
  void Hsm_StopArchivingClock() override;
  void Hsm_MeasurePlace(PlaceId id) override;
  void Hsm_PreparePlaceForArchiving(PlaceId id) override;
  void Hsm_ArchivePlace(PlaceId id) override;
  void Hsm_DropDiscardedPlace(PlaceId id) override;
  void Hsm_HandlePlacesTotallyChanged(Changeflow::Context& context) override;
  void Hsm_HandleSelectedPlacesChanged(Changeflow::Context& context) override;
  void Hsm_EmitDidBecomeIdle() override;
  void Hsm_EmitBackingUpWillBegin(Changeflow::Context& context) override;
  void Hsm_EmitBackingUpDidEnd(bool canceled) override;
  void Hsm_EmitPlaceMeasurementWillBegin() override;
  void Hsm_EmitPlaceMeasurementDidEnd() override;
  void Hsm_EmitPlaceMeasurementProgress() override;
  void Hsm_EmitPlaceArchivingWillBegin() override;
  void Hsm_EmitPlaceArchivingDidEnd() override;
  void Hsm_EmitPlaceArchivingOutputProgressDidBegin() override;
  void Hsm_EmitPlaceArchivingProgress() override;
  void Hsm_EmitBackingUpFinalized(Changeflow::Context& context) override;

  // Set once by Create, before PostInit.
  void SetSelf(std::weak_ptr<CnodeImp> self) { self_ = std::move(self); }

 private:
  friend class JobLink;

  std::shared_ptr<CnodeDelegate> LockDelegate() const;
  std::shared_ptr<PlacesCnode> GetPlaces() const;
  PlaceRecord& RecordOf(PlaceId id);
  PlaceRecord const* FindRecord(PlaceId id) const;
  void EmitInNewContext(Main::String const& signal);
  Changeflow::ContextPtr MakeOwnContext();
  // Runs a call that posts into the machine.
  template <class F>
  void Drive(F&& function);
  // The context a post may carry: the given one, or a kept one of the node's
  // own when the post is only queued.
  Changeflow::Context& ContextForPost(Changeflow::Context& given);
  // Tells the running job, if any, to stop, and forgets it.
  void AbandonJob();
  // Waiting ids the items node no longer lists leave the run.
  void DropVanishedPlaces(Main::OrderedIdSet& queue);
  void HandleMeasureDone(JobLink const* link, PlaceId id, SourceMeasurement const& result);
  void HandleArchiveDone(JobLink const* link, PlaceId id, PreparedPlace const& prepared,
                         ArchivingOutcome const& outcome);

  std::weak_ptr<CnodeDelegate> delegate_;
  std::weak_ptr<CnodeImp> self_;
  std::unique_ptr<CnodeHsm> hsm_;
  Main::OrderedIdSet selectedPlaceIds_;
  std::unordered_map<int64_t, PlaceRecord> records_;
  Main::OrderedIdSet placeIdsToMeasure_;
  std::optional<int64_t> measuringPlaceId_;
  Main::OrderedIdSet placeIdsToArchive_;
  std::optional<int64_t> archivingPlaceId_;
  Main::OrderedIdSet donePlaceIds_;
  bool cancelRequested_ = false;
  bool discardMeasuring_ = false;
  bool discardArchiving_ = false;
  std::optional<double> archivingSeconds_;
  std::optional<double> archivingSince_;
  // The background job of the current step; its reports and result count only
  // while it is this one.
  std::shared_ptr<JobLink> job_;
  bool attached_ = false;
  // How deep the node is in calls that drive the machine. A call made while
  // the machine is already running (by a listener of one of the node's own
  // signals) is only queued and handled after the caller has returned, so
  // the caller's context is replaced by one the node keeps until the queue
  // has run.
  int64_t driveDepth_ = 0;
  std::vector<Changeflow::ContextPtr> keptContexts_;
};

}  // namespace Main::Core::Backuper
