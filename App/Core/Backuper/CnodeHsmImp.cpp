/*
 * Implements the backuper's state machine on the Hsm machine. Each Post method wraps its arguments
 * in a data record and dispatches one event, and DefineMachine turns those events into calls on
 * the delegate. A run goes from S_Idle to S_BackingUp, whose entry takes the selection and queues
 * it for measurement. Control then passes through two choice states: S_MeasuringPlace is chosen
 * while items wait to be measured, then S_ArchivingPlace while items wait to be archived, and
 * otherwise S_Finalizing. Each item's outcome returns to S_ChooseMeasuring. The context pointers
 * and flags below carry data from one event's handler to the entry or exit actions that the
 * following transition runs.
 */
#include <memory>
#include <optional>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Hsm/Machine.hpp"
#include "CommonCpp/Hsm/Record.hpp"
#include "Core/Backuper/CnodeHsm.hpp"

namespace Main::Core::Backuper {

namespace {

// S_ChooseMeasuring through S_ArchivingPlace are nested in S_BackingUp, so its cancel and change
// handlers and its exit action cover all of them. The two choice states never stay active; they
// transit at once.
enum State : Hsm::StateId {
  S_Idle = 0,
  S_BackingUp = 1,
  S_ChooseMeasuring = 2,
  S_ChooseArchiving = 3,
  S_MeasuringPlace = 4,
  S_ArchivingPlace = 5,
  S_Finalizing = 6,
};

enum Event : Hsm::EventId {
  E_Reset = 0,
  E_BackUp = 1,
  E_Cancel = 2,
  E_FinalizeBackingUp = 3,
  E_MeasurePlaceProgress = 4,
  E_MeasurePlaceSucceeded = 5,
  E_MeasurePlaceFailed = 6,
  E_MeasurementCanceled = 7,
  E_MeasurePlaceDiscarded = 8,
  E_ArchivePlaceProgress = 9,
  E_ArchivePlaceSucceeded = 10,
  E_ArchivePlaceFailed = 11,
  E_ArchivingCanceled = 12,
  E_ArchivePlaceDiscarded = 13,
  E_PlacesTotallyChanged = 14,
  E_SelectedPlacesChanged = 15,
};

using D_BackUp = Hsm::ContextRecord<E_BackUp>;
using D_FinalizeBackingUp = Hsm::ContextRecord<E_FinalizeBackingUp>;
// Records for events that carry values. The context events use Hsm::ContextRecord, which holds
// only the context's address.
struct D_MeasurePlaceProgress final : Hsm::Data {
  D_MeasurePlaceProgress(int64_t id, int64_t bytes) : placeId(id), measuredBytes(bytes) {}
  int64_t placeId;
  int64_t measuredBytes;
};
struct D_MeasurePlaceSucceeded final : Hsm::Data {
  explicit D_MeasurePlaceSucceeded(int64_t id) : placeId(id) {}
  int64_t placeId;
};
struct D_MeasurePlaceFailed final : Hsm::Data {
  D_MeasurePlaceFailed(int64_t id, Error e) : placeId(id), error(std::move(e)) {}
  int64_t placeId;
  Error error;
};
struct D_MeasurePlaceDiscarded final : Hsm::Data {
  explicit D_MeasurePlaceDiscarded(int64_t id) : placeId(id) {}
  int64_t placeId;
};
struct D_ArchivePlaceProgress final : Hsm::Data {
  D_ArchivePlaceProgress(int64_t id, int64_t processed, int64_t total)
      : placeId(id), processedBytes(processed), totalBytes(total) {}
  int64_t placeId;
  int64_t processedBytes;
  int64_t totalBytes;
};
struct D_ArchivePlaceSucceeded final : Hsm::Data {
  explicit D_ArchivePlaceSucceeded(int64_t id) : placeId(id) {}
  int64_t placeId;
};
struct D_ArchivePlaceFailed final : Hsm::Data {
  D_ArchivePlaceFailed(int64_t id, Error e) : placeId(id), error(std::move(e)) {}
  int64_t placeId;
  Error error;
};
struct D_ArchivePlaceDiscarded final : Hsm::Data {
  explicit D_ArchivePlaceDiscarded(int64_t id) : placeId(id) {}
  int64_t placeId;
};
using D_PlacesTotallyChanged = Hsm::ContextRecord<E_PlacesTotallyChanged>;
using D_SelectedPlacesChanged = Hsm::ContextRecord<E_SelectedPlacesChanged>;

using Hsm::Read;

class CnodeHsmImp final : public Hsm::Machine, public CnodeHsm {
 public:
  explicit CnodeHsmImp(CnodeHsmDelegate* delegate) : delegate_(delegate) { CHECK(delegate_ != nullptr); }

  void Start() override { Machine::Start(); }
  void Stop() override { Machine::Stop(); }

  void PostReset() override { Dispatch(E_Reset); }
  // The record holds the context's address. S_Idle's handler passes it to S_BackingUp's entry
  // through backUpContext_, and the entry uses it to emit BackingUpWillBegin.
  void PostBackUp(Changeflow::Context& context) override {
    Dispatch(E_BackUp, std::make_shared<D_BackUp const>(&context));
  }
  void PostCancel() override { Dispatch(E_Cancel); }
  void PostFinalizeBackingUp(Changeflow::Context& context) override {
    Dispatch(E_FinalizeBackingUp, std::make_shared<D_FinalizeBackingUp const>(&context));
  }
  void PostMeasurePlaceProgress(int64_t placeId, int64_t measuredBytes) override {
    Dispatch(E_MeasurePlaceProgress, std::make_shared<D_MeasurePlaceProgress const>(placeId, measuredBytes));
  }
  void PostMeasurePlaceSucceeded(int64_t placeId) override {
    Dispatch(E_MeasurePlaceSucceeded, std::make_shared<D_MeasurePlaceSucceeded const>(placeId));
  }
  void PostMeasurePlaceFailed(int64_t placeId, Error const& error) override {
    Dispatch(E_MeasurePlaceFailed, std::make_shared<D_MeasurePlaceFailed const>(placeId, error));
  }
  void PostMeasurementCanceled() override { Dispatch(E_MeasurementCanceled); }
  void PostMeasurePlaceDiscarded(int64_t placeId) override {
    Dispatch(E_MeasurePlaceDiscarded, std::make_shared<D_MeasurePlaceDiscarded const>(placeId));
  }
  void PostArchivePlaceProgress(int64_t placeId, int64_t processedBytes, int64_t totalBytes) override {
    Dispatch(E_ArchivePlaceProgress,
             std::make_shared<D_ArchivePlaceProgress const>(placeId, processedBytes, totalBytes));
  }
  void PostArchivePlaceSucceeded(int64_t placeId) override {
    Dispatch(E_ArchivePlaceSucceeded, std::make_shared<D_ArchivePlaceSucceeded const>(placeId));
  }
  void PostArchivePlaceFailed(int64_t placeId, Error const& error) override {
    Dispatch(E_ArchivePlaceFailed, std::make_shared<D_ArchivePlaceFailed const>(placeId, error));
  }
  void PostArchivingCanceled() override { Dispatch(E_ArchivingCanceled); }
  void PostArchivePlaceDiscarded(int64_t placeId) override {
    Dispatch(E_ArchivePlaceDiscarded, std::make_shared<D_ArchivePlaceDiscarded const>(placeId));
  }
  void PostPlacesTotallyChanged(Changeflow::Context& context) override {
    Dispatch(E_PlacesTotallyChanged, std::make_shared<D_PlacesTotallyChanged const>(&context));
  }
  void PostSelectedPlacesChanged(Changeflow::Context& context) override {
    Dispatch(E_SelectedPlacesChanged, std::make_shared<D_SelectedPlacesChanged const>(&context));
  }

  bool IsIdle() override { return IsIn(S_Idle); }
  bool IsBackingUp() override { return IsIn(S_BackingUp); }
  bool IsMeasuring() override { return IsIn(S_MeasuringPlace); }
  bool IsArchiving() override { return IsIn(S_ArchivingPlace); }
  bool IsFinalizing() override { return IsIn(S_Finalizing); }

 protected:
  void DefineMachine() override {
    auto* const d = delegate_;

    // Top state.
    DefineEntry([d] { d->Hsm_Reset(); });
    DefineInit([this] { Transit(S_Idle); });
    // Handled at the top state, so a reset leaves any active state through its exit actions
    // (S_BackingUp's exit, for example, still releases the key and emits BackingUpDidEnd) and then
    // lands in S_Idle.
    DefineHandler(E_Reset, [this, d](Hsm::DataPtr const&) {
      d->Hsm_Reset();
      TransitLocal(S_Idle);
    });

    DefineState(S_Idle, [this, d] {
      // finalizeRequested_ is set only by S_Finalizing's finalize handler. BackingUpFinalized is
      // therefore emitted only on that path, and always before DidBecomeIdle. Arrivals after a
      // cancel or a reset emit DidBecomeIdle alone.
      DefineEntry([this, d] {
        if (finalizeRequested_) {
          finalizeRequested_ = false;
          Changeflow::Context* const context = finalizeContext_;
          finalizeContext_ = nullptr;
          CHECK(context != nullptr);
          d->Hsm_EmitBackingUpFinalized(*context);
        }
        d->Hsm_EmitDidBecomeIdle();
      });
      // Only S_Idle handles E_BackUp, so this machine defines no response to a backup request made
      // while a run is in progress.
      DefineHandler(E_BackUp, [this](Hsm::DataPtr const& data) {
        backUpContext_ = Read<D_BackUp>(data).context;
        Transit(S_BackingUp);
      });
    });

    DefineState(S_BackingUp, [this, d] {
      // The key is retained and the selection taken before anything is queued. canceled_ is
      // cleared for each run. backUpContext_ is cleared after use so that a later entry cannot
      // reuse a stale context.
      DefineEntry([this, d] {
        d->Hsm_RetainKey();
        d->Hsm_TakeSelectedPlaces();
        d->Hsm_QueueSelectedPlacesForMeasurement();
        canceled_ = false;
        Changeflow::Context* const context = backUpContext_;
        CHECK(context != nullptr);
        d->Hsm_EmitBackingUpWillBegin(*context);
        backUpContext_ = nullptr;
      });
      // The key is released however the run ends. Only a cancelled run resets the delegate here; a
      // finished run keeps its results through S_Finalizing, whose exit resets them.
      DefineExit([this, d] {
        d->Hsm_ReleaseKey();
        if (canceled_) {
          d->Hsm_Reset();
        }
        d->Hsm_EmitBackingUpDidEnd(canceled_);
      });
      DefineInit([this] { Transit(S_ChooseMeasuring); });
      // This only asks the running job to stop. The run ends when the job answers with
      // E_MeasurementCanceled or E_ArchivingCanceled.
      DefineHandler(E_Cancel, [this, d](Hsm::DataPtr const&) {
        d->Hsm_RequestCancel();
        Consume();
      });
      DefineHandler(E_PlacesTotallyChanged, [this, d](Hsm::DataPtr const& data) {
        Changeflow::Context* const context = Read<D_PlacesTotallyChanged>(data).context;
        // Once a cancel has been requested the run is ending, so later changes to the items or the
        // selection are consumed without being handed to the delegate.
        if (!d->Hsm_IsCancelRequested()) {
          d->Hsm_HandlePlacesTotallyChanged(*context);
        }
        Consume();
      });
      DefineHandler(E_SelectedPlacesChanged, [this, d](Hsm::DataPtr const& data) {
        Changeflow::Context* const context = Read<D_SelectedPlacesChanged>(data).context;
        if (!d->Hsm_IsCancelRequested()) {
          d->Hsm_HandleSelectedPlacesChanged(*context);
        }
        Consume();
      });

      DefineChoiceState(S_ChooseMeasuring, [this, d] {
        Transit(d->Hsm_HasPlacesToMeasure() ? S_MeasuringPlace : S_ChooseArchiving);
      });
      DefineChoiceState(S_ChooseArchiving, [this, d] {
        Transit(d->Hsm_HasPlacesToArchive() ? S_ArchivingPlace : S_Finalizing);
      });

      DefineState(S_MeasuringPlace, [this, d] {
        DefineEntry([this, d] {
          // The place is popped, copied and reset before WillBegin is emitted, so listeners can
          // already query it. The measurement is started last.
          int64_t const id = d->Hsm_PopPlaceToMeasure();
          d->Hsm_SetMeasuringPlaceId(id);
          d->Hsm_CopyPlace(id);
          d->Hsm_ResetMeasuredBytes(id);
          d->Hsm_ClearMeasuringDiscard();
          discardedPlaceId_.reset();
          d->Hsm_EmitPlaceMeasurementWillBegin();
          d->Hsm_MeasurePlace(id);
        });
        // DidEnd is emitted while the place id is still set. A discarded place is dropped only
        // after the id and the discard flag have been cleared.
        DefineExit([this, d] {
          d->Hsm_EmitPlaceMeasurementDidEnd();
          d->Hsm_SetMeasuringPlaceId(std::nullopt);
          d->Hsm_ClearMeasuringDiscard();
          if (discardedPlaceId_) {
            int64_t const id = *discardedPlaceId_;
            discardedPlaceId_.reset();
            d->Hsm_DropDiscardedPlace(id);
          }
        });
        DefineHandler(E_MeasurePlaceProgress, [this, d](Hsm::DataPtr const& data) {
          auto const& record = Read<D_MeasurePlaceProgress>(data);
          d->Hsm_SetMeasuredBytes(record.placeId, record.measuredBytes);
          d->Hsm_EmitPlaceMeasurementProgress();
          Consume();
        });
        // Returning to the measuring choice keeps measuring until the queue is empty. Only then is
        // archiving chosen.
        DefineHandler(E_MeasurePlaceSucceeded, [this, d](Hsm::DataPtr const& data) {
          d->Hsm_QueuePlaceForArchiving(Read<D_MeasurePlaceSucceeded>(data).placeId);
          Transit(S_ChooseMeasuring);
        });
        // A failed measurement records the error and counts the place as done. The place is never
        // queued for archiving.
        DefineHandler(E_MeasurePlaceFailed, [this, d](Hsm::DataPtr const& data) {
          auto const& record = Read<D_MeasurePlaceFailed>(data);
          d->Hsm_SetPlaceError(record.placeId, record.error);
          d->Hsm_AddDonePlace(record.placeId);
          Transit(S_ChooseMeasuring);
        });
        // Transiting to S_Idle runs this state's exit, then S_BackingUp's exit with canceled_
        // true: the delegate is reset and BackingUpDidEnd carries true.
        DefineHandler(E_MeasurementCanceled, [this](Hsm::DataPtr const&) {
          canceled_ = true;
          Transit(S_Idle);
        });
        DefineHandler(E_MeasurePlaceDiscarded, [this](Hsm::DataPtr const& data) {
          // The id is only remembered here. The exit action drops the place after
          // PlaceMeasurementDidEnd has been emitted.
          discardedPlaceId_ = Read<D_MeasurePlaceDiscarded>(data).placeId;
          Transit(S_ChooseMeasuring);
        });
      });

      DefineState(S_ArchivingPlace, [this, d] {
        DefineEntry([this, d] {
          int64_t const id = d->Hsm_PopPlaceToArchive();
          d->Hsm_SetArchivingPlaceId(id);
          d->Hsm_CopyPlace(id);
          d->Hsm_ResetArchivingProgress(id);
          d->Hsm_ClearArchivingDiscard();
          d->Hsm_StartArchivingClock();
          // Preparation runs before PlaceArchivingWillBegin, so the backup file path, or its
          // absence after a failed preparation, is already set when the signal is emitted.
          d->Hsm_PreparePlaceForArchiving(id);
          discardedPlaceId_.reset();
          d->Hsm_EmitPlaceArchivingWillBegin();
          firstArchivingProgress_ = true;
          d->Hsm_ArchivePlace(id);
        });
        DefineExit([this, d] {
          d->Hsm_StopArchivingClock();
          d->Hsm_EmitPlaceArchivingDidEnd();
          d->Hsm_SetArchivingPlaceId(std::nullopt);
          d->Hsm_ClearArchivingDiscard();
          if (discardedPlaceId_) {
            int64_t const id = *discardedPlaceId_;
            discardedPlaceId_.reset();
            d->Hsm_DropDiscardedPlace(id);
          }
        });
        DefineHandler(E_ArchivePlaceProgress, [this, d](Hsm::DataPtr const& data) {
          auto const& record = Read<D_ArchivePlaceProgress>(data);
          // OutputProgressDidBegin is emitted once per item, at the first report with at least one
          // processed byte. For example, reports of 0, 0, 512 and 1024 bytes emit it at 512 only.
          if (firstArchivingProgress_ && record.processedBytes >= 1) {
            firstArchivingProgress_ = false;
            d->Hsm_EmitPlaceArchivingOutputProgressDidBegin();
          }
          d->Hsm_SetArchivingProgress(record.placeId, record.processedBytes, record.totalBytes);
          d->Hsm_EmitPlaceArchivingProgress();
          Consume();
        });
        // Control returns to the measuring choice, not the archiving one. Any item queued for
        // measurement during this archive is therefore measured before the next item is archived.
        DefineHandler(E_ArchivePlaceSucceeded, [this, d](Hsm::DataPtr const& data) {
          d->Hsm_AddDonePlace(Read<D_ArchivePlaceSucceeded>(data).placeId);
          Transit(S_ChooseMeasuring);
        });
        // Like a measurement failure, this records the error and counts the place as done, then
        // the run moves on to the next item.
        DefineHandler(E_ArchivePlaceFailed, [this, d](Hsm::DataPtr const& data) {
          auto const& record = Read<D_ArchivePlaceFailed>(data);
          d->Hsm_SetPlaceError(record.placeId, record.error);
          d->Hsm_AddDonePlace(record.placeId);
          Transit(S_ChooseMeasuring);
        });
        // Same path as a measurement cancel: BackingUp's exit resets the delegate and reports the
        // cancel.
        DefineHandler(E_ArchivingCanceled, [this](Hsm::DataPtr const&) {
          canceled_ = true;
          Transit(S_Idle);
        });
        DefineHandler(E_ArchivePlaceDiscarded, [this](Hsm::DataPtr const& data) {
          discardedPlaceId_ = Read<D_ArchivePlaceDiscarded>(data).placeId;
          Transit(S_ChooseMeasuring);
        });
      });
    });

    // S_Finalizing is reached only when nothing is left to measure or archive. The results stay
    // until this state is left, and its exit resets the delegate.
    DefineState(S_Finalizing, [this, d] {
      DefineExit([d] { d->Hsm_Reset(); });
      DefineHandler(E_FinalizeBackingUp, [this](Hsm::DataPtr const& data) {
        finalizeRequested_ = true;
        finalizeContext_ = Read<D_FinalizeBackingUp>(data).context;
        Transit(S_Idle);
      });
      // A change of the items or of the selection releases the results within
      // that change.
      DefineHandler(E_PlacesTotallyChanged, [this](Hsm::DataPtr const& data) {
        Changeflow::Context* const context = Read<D_PlacesTotallyChanged>(data).context;
        // The change's context becomes the finalize context, so S_Idle's entry emits
        // BackingUpFinalized with it.
        DispatchFirst(E_FinalizeBackingUp, std::make_shared<D_FinalizeBackingUp const>(context));
        Consume();
      });
      DefineHandler(E_SelectedPlacesChanged, [this](Hsm::DataPtr const& data) {
        Changeflow::Context* const context = Read<D_SelectedPlacesChanged>(data).context;
        DispatchFirst(E_FinalizeBackingUp, std::make_shared<D_FinalizeBackingUp const>(context));
        Consume();
      });
    });
  }

 private:
  CnodeHsmDelegate* const delegate_;
  // Set only by the two cancel events, and read by S_BackingUp's exit.
  bool canceled_ = false;
  // Non-null only between S_Idle's E_BackUp handler and S_BackingUp's entry.
  Changeflow::Context* backUpContext_ = nullptr;
  // Set by a discard event and consumed by the exit of the state that received it. Each entry
  // clears it.
  std::optional<int64_t> discardedPlaceId_;
  // Armed at each archiving entry, and disarmed by the first progress report that has processed
  // bytes.
  bool firstArchivingProgress_ = false;
  // Set together with finalizeContext_ in S_Finalizing. S_Idle's entry consumes both and checks
  // that the context is present.
  bool finalizeRequested_ = false;
  Changeflow::Context* finalizeContext_ = nullptr;
};

}  // namespace

std::unique_ptr<CnodeHsm> CreateCnodeHsm(CnodeHsmDelegate* delegate) {
  CHECK(delegate != nullptr);
  return std::make_unique<CnodeHsmImp>(delegate);
}

}  // namespace Main::Core::Backuper
