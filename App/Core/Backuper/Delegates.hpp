// The three interfaces around the backuper node: what it needs from its owner
// (CnodeDelegate), what its background work calls on it (InternalDelegate) and
// what its state machine calls on it (CnodeHsmDelegate).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Backuper/Records.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Places/SelectedPlacesCnode.hpp"

namespace Main::Core::Backuper {

// What the backuper node needs from its owner; CnodeImp keeps it only as a weak pointer, so each
// use must first lock it and may find the owner gone.
class CnodeDelegate : public virtual Main::Interface {
 public:
  // CnodeImp also inherits a GetKeyManagerCnode of the same signature from InternalDelegate, so
  // its single override answers both.
  virtual std::shared_ptr<KeyManager::Cnode> GetKeyManagerCnode() = 0;
  virtual std::shared_ptr<PlacesCnode> GetPlacesCnode() = 0;
  virtual std::shared_ptr<SelectedPlacesCnode> GetSelectedPlacesCnode() = 0;
};

// MeasureSource and ArchiveSource take the node as this interface; the report helpers run the
// progress calls on the main thread and also treat a call that never ran as stop.
class InternalDelegate : public virtual Main::Interface {
 public:
  // The only operation called on a background thread.
  virtual std::shared_ptr<KeyManager::Cnode> GetKeyManagerCnode() = 0;
  // Progress reports, called on the main thread while the worker waits; the
  // answer stop = true ends the work.
  virtual void HandleSourceMeasurementProgress(int64_t measuredBytes, bool& stop) = 0;
  // totalBytes is never below processedBytes, because the helpers pass the larger of the two; a
  // run opens with a report of 0 processed bytes, and an encrypted run ends with processed equal
  // to total.
  virtual void HandleArchivingProgress(int64_t processedBytes, int64_t totalBytes, bool& stop) = 0;
};

// The calls the node's state machine makes on the node. CnodeImp overrides these with PlaceId
// parameters, so PlaceId must be int64_t for those overrides to compile.
class CnodeHsmDelegate : public virtual Main::Interface {
 public:
  virtual void Hsm_Reset() = 0;
  virtual void Hsm_RetainKey() = 0;
  virtual void Hsm_ReleaseKey() = 0;
  virtual void Hsm_TakeSelectedPlaces() = 0;
  virtual void Hsm_QueueSelectedPlacesForMeasurement() = 0;
  virtual bool Hsm_HasPlacesToMeasure() = 0;
  virtual int64_t Hsm_PopPlaceToMeasure() = 0;
  // An empty optional clears the node's kept id of the item being measured; the archiving setter
  // below works the same way.
  virtual void Hsm_SetMeasuringPlaceId(std::optional<int64_t> id) = 0;
  virtual void Hsm_QueuePlaceForArchiving(int64_t id) = 0;
  virtual bool Hsm_HasPlacesToArchive() = 0;
  virtual int64_t Hsm_PopPlaceToArchive() = 0;
  virtual void Hsm_SetArchivingPlaceId(std::optional<int64_t> id) = 0;
  virtual void Hsm_SetPlaceError(int64_t id, Error const& error) = 0;
  virtual void Hsm_CopyPlace(int64_t id) = 0;
  virtual void Hsm_ResetMeasuredBytes(int64_t id) = 0;
  virtual void Hsm_SetMeasuredBytes(int64_t id, int64_t measuredBytes) = 0;
  virtual void Hsm_ResetArchivingProgress(int64_t id) = 0;
  virtual void Hsm_SetArchivingProgress(int64_t id, int64_t processedBytes, int64_t totalBytes) = 0;
  virtual void Hsm_AddDonePlace(int64_t id) = 0;
  virtual void Hsm_RequestCancel() = 0;
  virtual bool Hsm_IsCancelRequested() = 0;
  virtual void Hsm_ClearMeasuringDiscard() = 0;
  virtual void Hsm_ClearArchivingDiscard() = 0;
  virtual void Hsm_StartArchivingClock() = 0;
  virtual void Hsm_StopArchivingClock() = 0;
  virtual void Hsm_MeasurePlace(int64_t id) = 0;
  virtual void Hsm_PreparePlaceForArchiving(int64_t id) = 0;
  virtual void Hsm_ArchivePlace(int64_t id) = 0;
  virtual void Hsm_DropDiscardedPlace(int64_t id) = 0;
  virtual void Hsm_HandlePlacesTotallyChanged(Changeflow::Context& context) = 0;
  virtual void Hsm_HandleSelectedPlacesChanged(Changeflow::Context& context) = 0;
  virtual void Hsm_EmitDidBecomeIdle() = 0;
  virtual void Hsm_EmitBackingUpWillBegin(Changeflow::Context& context) = 0;
  // canceled tells listeners whether the run ended by a cancel rather than by finishing its items.
  virtual void Hsm_EmitBackingUpDidEnd(bool canceled) = 0;
  virtual void Hsm_EmitPlaceMeasurementWillBegin() = 0;
  virtual void Hsm_EmitPlaceMeasurementDidEnd() = 0;
  virtual void Hsm_EmitPlaceMeasurementProgress() = 0;
  virtual void Hsm_EmitPlaceArchivingWillBegin() = 0;
  virtual void Hsm_EmitPlaceArchivingDidEnd() = 0;
  virtual void Hsm_EmitPlaceArchivingOutputProgressDidBegin() = 0;
  virtual void Hsm_EmitPlaceArchivingProgress() = 0;
  virtual void Hsm_EmitBackingUpFinalized(Changeflow::Context& context) = 0;
};

}  // namespace Main::Core::Backuper
