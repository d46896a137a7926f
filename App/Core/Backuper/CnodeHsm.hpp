// The backuper's state machine: decides the order of the steps of a backup run
// (measure every item, then archive every item, then hold the results until
// they are finalized) and asks its delegate, the backuper node, to carry out
// each step. It keeps only a few flags; the node keeps the run's data. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Backuper/Delegates.hpp"
#include "Core/Backuper/Records.hpp"

namespace Main::Core::Backuper {

class CnodeHsm : public virtual Main::Interface {
 public:
  virtual void Start() = 0;
  virtual void Stop() = 0;

  virtual void PostReset() = 0;
  virtual void PostBackUp(Changeflow::Context& context) = 0;
  virtual void PostCancel() = 0;
  virtual void PostFinalizeBackingUp(Changeflow::Context& context) = 0;
  virtual void PostMeasurePlaceProgress(int64_t placeId, int64_t measuredBytes) = 0;
  virtual void PostMeasurePlaceSucceeded(int64_t placeId) = 0;
  virtual void PostMeasurePlaceFailed(int64_t placeId, Error const& error) = 0;
  virtual void PostMeasurementCanceled() = 0;
  virtual void PostMeasurePlaceDiscarded(int64_t placeId) = 0;
  virtual void PostArchivePlaceProgress(int64_t placeId, int64_t processedBytes, int64_t totalBytes) = 0;
  virtual void PostArchivePlaceSucceeded(int64_t placeId) = 0;
  virtual void PostArchivePlaceFailed(int64_t placeId, Error const& error) = 0;
  virtual void PostArchivingCanceled() = 0;
  virtual void PostArchivePlaceDiscarded(int64_t placeId) = 0;
  virtual void PostPlacesTotallyChanged(Changeflow::Context& context) = 0;
  virtual void PostSelectedPlacesChanged(Changeflow::Context& context) = 0;

  virtual bool IsIdle() = 0;
  virtual bool IsBackingUp() = 0;
  virtual bool IsMeasuring() = 0;
  virtual bool IsArchiving() = 0;
  virtual bool IsFinalizing() = 0;
};

// A machine that is not started yet. A null delegate stops the program.
std::unique_ptr<CnodeHsm> CreateCnodeHsm(CnodeHsmDelegate* delegate);

}  // namespace Main::Core::Backuper
