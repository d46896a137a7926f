// The Files screen's machine against a delegate that records every call: one
// table of event sequences, each with the calls it must make, in order, and
// the state the machine rests in afterwards.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "Ui/Places/PlacesControllerHsm.hpp"

namespace Main::Ui::Places {
namespace {

// What the key check answers, one per check; the check after the last answer
// finds the key.
enum class Key { Ready, Failed, Missing, LoadCanceled };

class RecordingDelegate final : public ControllerHsmDelegate {
 public:
  void Say(std::string const& call) { log += (log.empty() ? "" : " ") + call; }
  std::string Of(Changeflow::Context& context) {
    auto const found = contextNames.find(&context);
    return found == contextNames.end() ? "new" : found->second;
  }

  void ControllerHsm_PrepareSecretKey() override {
    Say("key");
    // Queued before the answer, yet handled after it: the answer goes first.
    machine->HandleBackingUpDidEnd();
    Key answer = Key::Ready;
    if (!keyAnswers.empty()) {
      answer = keyAnswers.front();
      keyAnswers.pop_front();
    }
    switch (answer) {
      case Key::Ready:
        machine->HandleSecretKeyReady();
        break;
      case Key::Failed:
        machine->HandleSecretKeyPreparationFailed(1, -25293);
        break;
      case Key::Missing:
        machine->HandleSecretKeyMissing();
        break;
      case Key::LoadCanceled:
        machine->HandleSecretKeyLoadCanceled();
        break;
    }
  }
  void ControllerHsm_ShowSecretKeyError(uint32_t kind, int64_t code) override {
    Say("keyError(" + std::to_string(kind) + "," + std::to_string(code) + ")");
  }
  void ControllerHsm_DeselectAllPlaces() override { Say("deselect"); }
  bool ControllerHsm_IsBackingUp() override {
    Say("backingUp?");
    return phase == 1;
  }
  bool ControllerHsm_IsFinalizingBackingUp() override {
    Say("finalizing?");
    return phase == 2;
  }
  void ControllerHsm_StartBackingUp() override { Say("start"); }
  void ControllerHsm_CancelBackingUp(Changeflow::Context& context) override { Say("cancel(" + Of(context) + ")"); }
  void ControllerHsm_FinalizeBackingUp(Changeflow::Context& context) override { Say("finalize(" + Of(context) + ")"); }
  void ControllerHsm_MakeToolbarViews() override { Say("toolbars"); }
  void ControllerHsm_HideShowErrorsButton() override { Say("hideErrors"); }
  void ControllerHsm_MakeNodes() override { Say("nodes"); }
  void ControllerHsm_EngageNodes() override { Say("engageNodes"); }
  void ControllerHsm_DisengageNodes() override { Say("disengageNodes"); }
  void ControllerHsm_ResetFilterMode(Changeflow::Context& context) override { Say("resetFilter(" + Of(context) + ")"); }
  void ControllerHsm_SetIdleSelectionLabelVisible(bool visible) override {
    Say(std::string("label=") + (visible ? "1" : "0"));
  }
  void ControllerHsm_SetBackupProgressViewsVisible(bool visible) override {
    Say(std::string("progress=") + (visible ? "1" : "0"));
  }
  void ControllerHsm_SetResultViewsVisible(bool visible) override {
    Say(std::string("results=") + (visible ? "1" : "0"));
  }
  void ControllerHsm_ShowBackUpButton() override { Say("BackUp"); }
  void ControllerHsm_ShowCancelButton() override { Say("Cancel"); }
  void ControllerHsm_ShowDoneButton() override { Say("Done"); }
  void ControllerHsm_ShowKeySetup() override { Say("keySetup"); }

  ControllerHsm* machine = nullptr;
  std::string log;
  std::deque<Key> keyAnswers;
  int phase = 0;  // the backuper's: 0 idle, 1 backing up, 2 finalizing
  std::map<Changeflow::Context const*, std::string> contextNames;
};

// Every key check also posts a stray "ended" before its answer; the answer is
// handled first, so a run that starts is then ended by the stray.
std::string const kEngaged = "hideErrors engageNodes label=0 progress=0 results=0";
std::string const kToIdle = kEngaged + " backingUp? finalizing? label=1 BackUp";
std::string const kStart = "key start label=0 progress=1 Cancel";
std::string const kRunEnds = "progress=0 results=1 Done";
std::string const kFinalize = "deselect resetFilter(press) results=0 label=1 BackUp";

struct Row {
  char const* name;
  int phase;
  std::vector<Key> keyAnswers;
  std::vector<std::string> steps;
  std::string log;
  char const* state;
};

std::vector<Row> const kRows = {
    {"engaging while the backuper is idle", 0, {}, {"engage"}, kToIdle, "Idle"},
    {"a press with the key loaded starts the run; the stray end finalises it",
     0,
     {Key::Ready},
     {"engage", "press"},
     kToIdle + " " + kStart + " " + kRunEnds,
     "Finalizing"},
    {"load result 1 shows the error alert and goes back to idle",
     0,
     {Key::Failed},
     {"engage", "press"},
     kToIdle + " key keyError(1,-25293) label=1 BackUp",
     "Idle"},
    {"load result 3 goes back to idle silently",
     0,
     {Key::LoadCanceled},
     {"engage", "press"},
     kToIdle + " key label=1 BackUp",
     "Idle"},
    {"load result 2 shows the set-up; a second press meanwhile is dropped",
     0,
     {Key::Missing},
     {"engage", "press", "press"},
     kToIdle + " key keySetup",
     "SettingUpSecretKey"},
    {"set-up result 0 checks the key again and starts",
     0,
     {Key::Missing, Key::Ready},
     {"engage", "press", "setupSucceeded"},
     kToIdle + " key keySetup " + kStart + " " + kRunEnds,
     "Finalizing"},
    {"set-up result 1 goes back to idle without backing up",
     0,
     {Key::Missing},
     {"engage", "press", "setupFailed"},
     kToIdle + " key keySetup label=1 BackUp",
     "Idle"},
    {"set-up result 2 goes back to idle without backing up",
     0,
     {Key::Missing},
     {"engage", "press", "setupCanceled"},
     kToIdle + " key keySetup label=1 BackUp",
     "Idle"},
    {"Cancel then a cancelled end: no finalising, the filter reset in a context of its own",
     1,
     {},
     {"engage", "press", "press", "canceled"},
     kEngaged +
         " backingUp? label=0 progress=1 Cancel cancel(press) deselect resetFilter(new) progress=0 label=1 BackUp",
     "Idle"},
    {"Cancel then a normal end waits for Done; a row click finalises",
     1,
     {},
     {"engage", "press", "press", "ended", "finalize"},
     kEngaged + " backingUp? label=0 progress=1 Cancel cancel(press) deselect " + kRunEnds +
         " finalize(row) deselect resetFilter(row) results=0 label=1 BackUp",
     "Idle"},
    {"Done finalises in the press's context",
     2,
     {},
     {"engage", "press"},
     kEngaged + " backingUp? finalizing? results=1 Done finalize(press) " + kFinalize,
     "Idle"},
    {"stray events in idle are dropped, finalising too",
     0,
     {},
     {"engage", "finalize", "ended", "canceled", "setupSucceeded", "setupFailed", "setupCanceled"},
     kToIdle,
     "Idle"},
    {"a cancelled end while running is dropped; a press in Canceling is dropped",
     1,
     {},
     {"engage", "canceled", "press", "press"},
     kEngaged + " backingUp? label=0 progress=1 Cancel cancel(press) deselect",
     "Canceling"},
    {"re-engaging while backing up",
     1,
     {},
     {"engage", "disengage", "engage"},
     kEngaged + " backingUp? label=0 progress=1 Cancel progress=0 disengageNodes " + kEngaged +
         " backingUp? label=0 progress=1 Cancel",
     "Running"},
    {"re-engaging while finalizing",
     2,
     {},
     {"engage", "disengage", "engage"},
     kEngaged + " backingUp? finalizing? results=1 Done results=0 disengageNodes " + kEngaged +
         " backingUp? finalizing? results=1 Done",
     "Finalizing"},
    {"events while disengaged are dropped",
     0,
     {},
     {"press", "finalize", "ended", "canceled", "setupSucceeded", "disengage"},
     "",
     "Disengaged"},
    {"disengaging in idle", 0, {}, {"engage", "disengage"}, kToIdle + " disengageNodes", "Disengaged"},
    {"disengaging during the set-up",
     0,
     {Key::Missing},
     {"engage", "press", "disengage"},
     kToIdle + " key keySetup disengageNodes",
     "Disengaged"},
    {"disengaging while running",
     1,
     {},
     {"engage", "disengage"},
     kEngaged + " backingUp? label=0 progress=1 Cancel progress=0 disengageNodes",
     "Disengaged"},
    {"disengaging while canceling",
     1,
     {},
     {"engage", "press", "disengage"},
     kEngaged + " backingUp? label=0 progress=1 Cancel cancel(press) deselect progress=0 disengageNodes",
     "Disengaged"},
    {"disengaging while finalizing",
     2,
     {},
     {"engage", "disengage"},
     kEngaged + " backingUp? finalizing? results=1 Done results=0 disengageNodes",
     "Disengaged"},
};

TEST(PlacesControllerHsmTest, EventSequencesMakeTheCallsOfThePartsTables) {
  for (Row const& row : kRows) {
    SCOPED_TRACE(row.name);
    RecordingDelegate delegate;
    std::unique_ptr<ControllerHsm> machine = MakeControllerHsm(&delegate);
    delegate.machine = machine.get();
    delegate.phase = row.phase;
    delegate.keyAnswers.assign(row.keyAnswers.begin(), row.keyAnswers.end());
    machine->Start();
    EXPECT_EQ(delegate.log, "toolbars hideErrors nodes");
    EXPECT_STREQ(machine->GetStateName(), "Disengaged");
    delegate.log.clear();

    for (std::string const& step : row.steps) {
      Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
      if (step == "engage") {
        machine->HandleEngaged();
      } else if (step == "disengage") {
        machine->HandleDisengaged();
      } else if (step == "press") {
        delegate.contextNames[context.get()] = "press";
        machine->HandleBigButtonPressed(*context);
      } else if (step == "finalize") {
        delegate.contextNames[context.get()] = "row";
        machine->FinalizeBackingUp(*context);
      } else if (step == "setupSucceeded") {
        machine->HandleKeySetupSucceeded();
      } else if (step == "setupFailed") {
        machine->HandleKeySetupFailed();
      } else if (step == "setupCanceled") {
        machine->HandleKeySetupCanceled();
      } else if (step == "ended") {
        machine->HandleBackingUpDidEnd();
      } else if (step == "canceled") {
        machine->HandleBackingUpCanceled();
      } else {
        FAIL() << step;
      }
      delegate.contextNames.clear();
    }
    EXPECT_EQ(delegate.log, row.log);
    EXPECT_STREQ(machine->GetStateName(), row.state);
    machine->Stop();
  }
}

TEST(PlacesControllerHsmTest, StoppingExitsEveryStateAndANullDelegateStopsTheProgram) {
  RecordingDelegate delegate;
  std::unique_ptr<ControllerHsm> machine = MakeControllerHsm(&delegate);
  delegate.machine = machine.get();
  delegate.phase = 2;
  machine->Start();
  machine->HandleEngaged();
  delegate.log.clear();
  machine->Stop();
  EXPECT_EQ(delegate.log, "results=0 disengageNodes");
  EXPECT_DEATH(MakeControllerHsm(nullptr), "Check failed");
}

}  // namespace
}  // namespace Main::Ui::Places
