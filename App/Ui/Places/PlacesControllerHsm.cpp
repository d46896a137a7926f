/*
 * Turns each Handle call into an event, some carrying a small data record, and runs it through a
 * nested tree of states under Engaged. Start runs the top entry once and rests in Disengaged; each
 * engagement hides the bottom views, engages the nodes and uses two choice states to ask the
 * delegate where the backuper is, so the screen rejoins a run already under way. From Idle, a
 * press leads through key preparation (and key setup when the key is missing) to BackingUp.
 * BackingUp either ends in Finalizing, whose "Done" returns to Idle, or is cancelled back to Idle.
 * The delegate carries out every effect.
 */
#include "Ui/Places/PlacesControllerHsm.hpp"

#include <memory>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Hsm/Machine.hpp"
#include "CommonCpp/Hsm/Record.hpp"

namespace Main::Ui::Places {
namespace {

// S_Engaged and S_BackingUp hold sub-states; the two Choose states only route and are never rested
// in; the rest are the leaves GetStateName reports.
enum State : Hsm::StateId {
  S_Disengaged = 0,
  S_Engaged = 1,
  S_ChooseBackingUp = 2,
  S_ChooseFinalizing = 3,
  S_Idle = 4,
  S_PreparingSecretKey = 5,
  S_SettingUpSecretKey = 6,
  S_BackingUp = 7,
  S_Running = 8,
  S_Canceling = 9,
  S_Finalizing = 10,
};

// Each event is posted by exactly one of the Handle methods below (or by FinalizeBackingUp).
enum Event : Hsm::EventId {
  E_Engaged = 0,
  E_Disengaged = 1,
  E_BigButtonPressed = 2,
  E_SecretKeyReady = 3,
  E_SecretKeyPreparationFailed = 4,
  E_SecretKeyMissing = 5,
  E_SecretKeyLoadCanceled = 6,
  E_KeySetupSucceeded = 7,
  E_KeySetupFailed = 8,
  E_KeySetupCanceled = 9,
  E_BackingUpDidEnd = 10,
  E_BackingUpCanceled = 11,
  E_FinalizeBackingUp = 12,
};

// The contexts are the posters'; each lives until its posting call returns,
// and the machine handles the event before that.
using D_BigButtonPressed = Hsm::ContextRecord<E_BigButtonPressed>;
// Carries the failed key check's kind and code to the Preparing handler, which passes them on
// unchanged to ShowSecretKeyError.
struct D_SecretKeyPreparationFailedLIFO final : Hsm::Data {
  D_SecretKeyPreparationFailedLIFO(uint32_t k, int64_t c) : kind(k), code(c) {}
  uint32_t kind;
  int64_t code;
};
using D_FinalizeBackingUp = Hsm::ContextRecord<E_FinalizeBackingUp>;

using Hsm::Read;

class ControllerHsmImp final : public Hsm::Machine, public ControllerHsm {
 public:
  // The delegate is not owned; it owns this machine and must outlive it.
  explicit ControllerHsmImp(ControllerHsmDelegate* delegate) : delegate_(delegate) { CHECK(delegate_ != nullptr); }

  void Start() override { Machine::Start(); }
  void Stop() override { Machine::Stop(); }

  void HandleEngaged() override { Dispatch(E_Engaged); }
  void HandleDisengaged() override { Dispatch(E_Disengaged); }
  void HandleBigButtonPressed(Changeflow::Context& context) override {
    Dispatch(E_BigButtonPressed, std::make_shared<D_BigButtonPressed const>(&context));
  }
  // DispatchFirst puts the key results ahead of anything already queued, so the answer
  // PrepareSecretKey posts from inside the Preparing entry is handled before any other event
  // waiting in the queue.
  void HandleSecretKeyReady() override { DispatchFirst(E_SecretKeyReady); }
  void HandleSecretKeyPreparationFailed(uint32_t kind, int64_t code) override {
    DispatchFirst(E_SecretKeyPreparationFailed, std::make_shared<D_SecretKeyPreparationFailedLIFO const>(kind, code));
  }
  void HandleSecretKeyMissing() override { DispatchFirst(E_SecretKeyMissing); }
  void HandleSecretKeyLoadCanceled() override { DispatchFirst(E_SecretKeyLoadCanceled); }
  void HandleKeySetupSucceeded() override { Dispatch(E_KeySetupSucceeded); }
  void HandleKeySetupFailed() override { Dispatch(E_KeySetupFailed); }
  void HandleKeySetupCanceled() override { Dispatch(E_KeySetupCanceled); }
  void HandleBackingUpDidEnd() override { Dispatch(E_BackingUpDidEnd); }
  void HandleBackingUpCanceled() override { Dispatch(E_BackingUpCanceled); }
  // Only S_Finalizing handles E_FinalizeBackingUp, so in every other state the request has no
  // effect.
  void FinalizeBackingUp(Changeflow::Context& context) override {
    Dispatch(E_FinalizeBackingUp, std::make_shared<D_FinalizeBackingUp const>(&context));
  }

  // Only leaves are listed: IsIn is also true for a parent of the current state, so listing
  // S_Engaged would hide the real leaf. "None" covers times when no leaf is active, such as before
  // Start.
  char const* GetStateName() override {
    static constexpr struct {
      State state;
      char const* name;
    } kLeaves[] = {
        {S_Disengaged, "Disengaged"},
        {S_Idle, "Idle"},
        {S_PreparingSecretKey, "PreparingSecretKey"},
        {S_SettingUpSecretKey, "SettingUpSecretKey"},
        {S_Running, "Running"},
        {S_Canceling, "Canceling"},
        {S_Finalizing, "Finalizing"},
    };
    for (auto const& leaf : kLeaves) {
      if (IsIn(leaf.state)) {
        return leaf.name;
      }
    }
    return "None";
  }

 protected:
  void DefineMachine() override {
    ControllerHsmDelegate* const d = delegate_;

    // Top: the screen's views and nodes exist from the start on.
    DefineEntry([d] {
      // The top entry runs once at Start, so the toolbars and nodes exist before any engagement.
      d->ControllerHsm_MakeToolbarViews();
      d->ControllerHsm_HideShowErrorsButton();
      d->ControllerHsm_MakeNodes();
    });
    DefineInit([this] { Transit(S_Disengaged); });

    DefineState(S_Disengaged,
                [this] { DefineHandler(E_Engaged, [this](Hsm::DataPtr const&) { Transit(S_Engaged); }); });

    // Each engagement begins with all three bottom views hidden; the leaf that is entered next
    // shows only its own.
    DefineState(S_Engaged, [this, d] {
      DefineEntry([d] {
        d->ControllerHsm_HideShowErrorsButton();
        d->ControllerHsm_EngageNodes();
        d->ControllerHsm_SetIdleSelectionLabelVisible(false);
        d->ControllerHsm_SetBackupProgressViewsVisible(false);
        d->ControllerHsm_SetResultViewsVisible(false);
      });
      // Runs on every exit from Engaged, from whichever leaf is active, after that leaf's and
      // BackingUp's exits have run.
      DefineExit([d] { d->ControllerHsm_DisengageNodes(); });
      DefineInit([this] { Transit(S_ChooseBackingUp); });
      // Handled at the Engaged level, so disengaging works from every sub-state.
      DefineHandler(E_Disengaged, [this](Hsm::DataPtr const&) { Transit(S_Disengaged); });

      // Engaging again picks up a run where the backuper is.
      DefineChoiceState(S_ChooseBackingUp,
                        [this, d] { Transit(d->ControllerHsm_IsBackingUp() ? S_BackingUp : S_ChooseFinalizing); });
      DefineChoiceState(S_ChooseFinalizing,
                        [this, d] { Transit(d->ControllerHsm_IsFinalizingBackingUp() ? S_Finalizing : S_Idle); });

      DefineState(S_Idle, [this, d] {
        DefineEntry([d] {
          d->ControllerHsm_SetIdleSelectionLabelVisible(true);
          d->ControllerHsm_ShowBackUpButton();
        });
        // The context is not needed to start key preparation; Read still checks that the data is
        // the press record.
        DefineHandler(E_BigButtonPressed, [this](Hsm::DataPtr const& data) {
          Read<D_BigButtonPressed>(data);
          Transit(S_PreparingSecretKey);
        });
      });

      DefineState(S_PreparingSecretKey, [this, d] {
        // The delegate posts exactly one key result before returning, and that result is handled
        // here.
        DefineEntry([d] { d->ControllerHsm_PrepareSecretKey(); });
        DefineHandler(E_SecretKeyReady, [this, d](Hsm::DataPtr const&) {
          // The backup is started before the transition, so BackingUp's entry shows the progress
          // views of a run that already exists.
          d->ControllerHsm_StartBackingUp();
          Transit(S_BackingUp);
        });
        DefineHandler(E_SecretKeyPreparationFailed, [this, d](Hsm::DataPtr const& data) {
          auto const& failed = Read<D_SecretKeyPreparationFailedLIFO>(data);
          d->ControllerHsm_ShowSecretKeyError(failed.kind, failed.code);
          Transit(S_Idle);
        });
        // A missing key leads to the setup sheet rather than to an error.
        DefineHandler(E_SecretKeyMissing, [this](Hsm::DataPtr const&) { Transit(S_SettingUpSecretKey); });
        DefineHandler(E_SecretKeyLoadCanceled, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
      });

      DefineState(S_SettingUpSecretKey, [this, d] {
        DefineEntry([d] { d->ControllerHsm_ShowKeySetup(); });
        // After a successful setup, re-entering Preparing runs PrepareSecretKey again, which
        // should now report the key as ready.
        DefineHandler(E_KeySetupSucceeded, [this](Hsm::DataPtr const&) { Transit(S_PreparingSecretKey); });
        DefineHandler(E_KeySetupFailed, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
        DefineHandler(E_KeySetupCanceled, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
      });

      DefineState(S_BackingUp, [this, d] {
        DefineEntry([d] {
          d->ControllerHsm_SetIdleSelectionLabelVisible(false);
          d->ControllerHsm_SetBackupProgressViewsVisible(true);
          d->ControllerHsm_ShowCancelButton();
        });
        // Hidden on every way out (finished, cancelled or disengaged); Finalizing and Idle each
        // show their own views on entry.
        DefineExit([d] { d->ControllerHsm_SetBackupProgressViewsVisible(false); });
        DefineInit([this] { Transit(S_Running); });
        // Also in Canceling: a run that ended before the cancel took effect
        // keeps its results.
        DefineHandler(E_BackingUpDidEnd, [this](Hsm::DataPtr const&) { Transit(S_Finalizing); });

        DefineState(S_Running, [this, d] {
          // In Running the big button acts as Cancel: the run is cancelled in the press's context
          // and the selection is cleared.
          DefineHandler(E_BigButtonPressed, [this, d](Hsm::DataPtr const& data) {
            Changeflow::Context& context = *Read<D_BigButtonPressed>(data).context;
            d->ControllerHsm_CancelBackingUp(context);
            d->ControllerHsm_DeselectAllPlaces();
            Transit(S_Canceling);
          });
        });

        // Canceling has no handler for the press, so further presses do nothing until the backuper
        // reports the cancellation.
        DefineState(S_Canceling, [this, d] {
          DefineHandler(E_BackingUpCanceled, [this, d](Hsm::DataPtr const&) {
            // This event brings no context from a press, so a fresh one is made only for the
            // filter reset.
            Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
            d->ControllerHsm_ResetFilterMode(*context);
            Transit(S_Idle);
          });
        });
      });

      DefineState(S_Finalizing, [this, d] {
        DefineEntry([d] {
          d->ControllerHsm_SetResultViewsVisible(true);
          d->ControllerHsm_ShowDoneButton();
        });
        DefineExit([d] { d->ControllerHsm_SetResultViewsVisible(false); });
        // "Done" finalises in the press's own context, before anything queued.
        DefineHandler(E_BigButtonPressed, [this](Hsm::DataPtr const& data) {
          // The context is the press's and is still valid, because DispatchFirst makes the
          // finalise event run before the posting call returns.
          Changeflow::Context* const context = Read<D_BigButtonPressed>(data).context;
          DispatchFirst(E_FinalizeBackingUp, std::make_shared<D_FinalizeBackingUp const>(context));
          // Consume stops the press from reaching any parent state.
          Consume();
        });
        DefineHandler(E_FinalizeBackingUp, [this, d](Hsm::DataPtr const& data) {
          Changeflow::Context& context = *Read<D_FinalizeBackingUp>(data).context;
          // Finalising, deselecting and resetting the filter all share one context, so they take
          // effect together.
          d->ControllerHsm_FinalizeBackingUp(context);
          d->ControllerHsm_DeselectAllPlaces();
          d->ControllerHsm_ResetFilterMode(context);
          Transit(S_Idle);
        });
      });
    });
  }

 private:
  ControllerHsmDelegate* const delegate_;
};

}  // namespace

// Returns the machine not yet started; the caller must call Start before posting any event.
std::unique_ptr<ControllerHsm> MakeControllerHsm(ControllerHsmDelegate* delegate) {
  return std::make_unique<ControllerHsmImp>(delegate);
}

}  // namespace Main::Ui::Places
