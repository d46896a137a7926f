// Both extraction machines (the History screen's and an item's backups
// segment's) against delegates that record every call in one vocabulary: one
// table of event sequences, each with the calls it must make, in order, and
// the state the machine rests in afterwards.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Extractor/Error.hpp"
#include "Ui/ExistingPlace/BackupsControllerHsm.hpp"
#include "Ui/History/HistoryControllerHsm.hpp"

namespace Main::Ui {
namespace {

using Core::BackupKind;

// What the key check answers, one per check; the check after the last answer
// finds the key. `None` is a load result the machines do not know: nothing
// is posted.
enum class Key { Ready, Failed, Missing, LoadCanceled, None };

std::string Bool(bool value) { return value ? "1" : "0"; }
std::string KindText(BackupKind kind) { return kind == BackupKind::Zip ? "zip" : "enc"; }

// What the two delegates share: the log, the key answers and the extractor.
struct Script {
  void Say(std::string const& call) { log += (log.empty() ? "" : " ") + call; }

  // Returns the answer and whether one is to be posted.
  std::optional<Key> NextKey() {
    Key answer = Key::Ready;
    if (!keyAnswers.empty()) {
      answer = keyAnswers.front();
      keyAnswers.pop_front();
    }
    if (answer == Key::None) {
      return std::nullopt;
    }
    return answer;
  }

  std::string log;
  std::deque<Key> keyAnswers;
  bool extracting = false;  // the extractor's answer (for the item: an extraction of its item)
};

template <class Machine>
void PostKeyAnswer(Machine& machine, std::optional<Key> answer) {
  if (!answer) {
    return;
  }
  switch (*answer) {
    case Key::Ready:
      machine.HandleSecretKeyReady();
      break;
    case Key::Failed:
      machine.HandleSecretKeyPreparationFailed(1, -25293);
      break;
    case Key::Missing:
      machine.HandleSecretKeyMissing();
      break;
    case Key::LoadCanceled:
      machine.HandleSecretKeyLoadCanceled();
      break;
    case Key::None:
      break;
  }
}

class HistoryDelegate final : public History::ControllerHsmDelegate {
 public:
  explicit HistoryDelegate(Script& s) : s(s) {}

  void ExtractionHsm_PrepareSecretKey() override {
    s.Say("key");
    // Queued before the answer, yet handled after it: the answer goes first.
    machine->HandleHistoryChanged();
    PostKeyAnswer(*machine, s.NextKey());
  }
  void ExtractionHsm_ShowSecretKeyError(uint32_t kind, int64_t code) override {
    s.Say("keyError(" + std::to_string(kind) + "," + std::to_string(code) + ")");
  }
  bool ControllerHsm_NeedsSecretKey(BackupKind kind) override {
    s.Say("needsKey(" + KindText(kind) + ")");
    return kind == BackupKind::Encrypted;
  }
  bool ControllerHsm_IsExtracting() override {
    s.Say("extracting?");
    return s.extracting;
  }
  void ControllerHsm_SetExtractionRequest(std::optional<int64_t> placeId, BackupKind kind,
                                          std::optional<FileSystem::Path> const& backup,
                                          std::optional<FileSystem::Path> const& destination) override {
    s.Say("request(" + (placeId ? std::to_string(*placeId) : std::string("-")) + "," + KindText(kind) + "," +
          (backup ? backup->GetStdString() : "-") + "," + (destination ? destination->GetStdString() : "-") + ")");
  }
  void ExtractionHsm_ClearExtractionRequest() override { s.Say("clear"); }
  void ExtractionHsm_StartExtraction() override { s.Say("start"); }
  void ControllerHsm_MakeToolbarViews() override { s.Say("toolbars"); }
  void ControllerHsm_ClearStatusText() override { s.Say("status=''"); }
  void ControllerHsm_UpdateStatusText() override { s.Say("status"); }
  void ExtractionHsm_SetStatusTextVisible(bool visible) override { s.Say("statusShown=" + Bool(visible)); }
  void ControllerHsm_MakeNodes() override { s.Say("nodes"); }
  void ControllerHsm_EngageNodes() override { s.Say("engageNodes"); }
  void ControllerHsm_DisengageNodes() override { s.Say("disengageNodes"); }
  void ControllerHsm_FlashListScrollers() override { s.Say("flash"); }
  void ExtractionHsm_SetExtractionProgressVisible(bool visible) override { s.Say("strip=" + Bool(visible)); }
  void ExtractionHsm_ShowKeySetup() override { s.Say("keySetup"); }
  void ExtractionHsm_ShowExtractionError(Core::Extractor::Error const& error) override {
    s.Say("extractionError(" + std::to_string(static_cast<uint32_t>(error.kind)) + ")");
  }

  Script& s;
  History::ControllerHsm* machine = nullptr;
};

class BackupsDelegate final : public ExistingPlace::BackupsControllerHsmDelegate {
 public:
  explicit BackupsDelegate(Script& s) : s(s) {}

  void ExtractionHsm_PrepareSecretKey() override {
    s.Say("key");
    machine->HandleBackupsChanged();
    PostKeyAnswer(*machine, s.NextKey());
  }
  void ExtractionHsm_ShowSecretKeyError(uint32_t kind, int64_t code) override {
    s.Say("keyError(" + std::to_string(kind) + "," + std::to_string(code) + ")");
  }
  bool BackupsControllerHsm_NeedsSecretKey(BackupKind kind) override {
    s.Say("needsKey(" + KindText(kind) + ")");
    return kind == BackupKind::Encrypted;
  }
  bool BackupsControllerHsm_IsExtracting() override {
    s.Say("extracting?");
    return s.extracting;
  }
  void BackupsControllerHsm_SetExtractionRequest(BackupKind kind, std::optional<FileSystem::Path> const& backup,
                                                 std::optional<FileSystem::Path> const& destination) override {
    s.Say("request(" + KindText(kind) + "," + (backup ? backup->GetStdString() : "-") + "," +
          (destination ? destination->GetStdString() : "-") + ")");
  }
  void ExtractionHsm_ClearExtractionRequest() override { s.Say("clear"); }
  void ExtractionHsm_StartExtraction() override { s.Say("start"); }
  void BackupsControllerHsm_RequestPlaceStatus() override { s.Say("rescan"); }
  void BackupsControllerHsm_MakeToolbarViews() override { s.Say("toolbars"); }
  void BackupsControllerHsm_ClearStatusText() override { s.Say("status=''"); }
  void BackupsControllerHsm_UpdateStatusText() override { s.Say("status"); }
  void ExtractionHsm_SetStatusTextVisible(bool visible) override { s.Say("statusShown=" + Bool(visible)); }
  void BackupsControllerHsm_MakeNodes() override { s.Say("nodes"); }
  void BackupsControllerHsm_EngageNodes() override { s.Say("engageNodes"); }
  void BackupsControllerHsm_DisengageNodes() override { s.Say("disengageNodes"); }
  void ExtractionHsm_SetExtractionProgressVisible(bool visible) override { s.Say("strip=" + Bool(visible)); }
  void ExtractionHsm_ShowKeySetup() override { s.Say("keySetup"); }
  void ExtractionHsm_ShowExtractionError(Core::Extractor::Error const& error) override {
    s.Say("extractionError(" + std::to_string(static_cast<uint32_t>(error.kind)) + ")");
  }

  Script& s;
  ExistingPlace::BackupsControllerHsm* machine = nullptr;
};

// Steps of a row, fed to either machine. "ownStarts" and "ownEnds" flip the
// extractor's answer (for the item machine: an extraction of its own item);
// "otherStarts" is an extraction the item machine must not count.
enum class Step {
  Engage,
  Disengage,
  Flash,  // History only
  ExtractZip,
  ExtractEncrypted,
  SetupSucceeded,
  SetupFailed,
  SetupCanceled,
  Changed,   // History: the history changed; item: its backups changed
  Scanning,  // History only
  Ended,     // the end without error
  Failed,    // the end with an encrypted-stream error (kind 15)
  Canceled,  // the end of a cancelled extraction
  ExtractionStarts,
  ExtractionStops,
};

enum class Which { History, Item };

struct Row {
  char const* name;
  Which which;
  bool extracting;
  std::vector<Key> keyAnswers;
  std::vector<Step> steps;
  std::string log;
  char const* state;
};

class Driver {
 public:
  Driver(Which which, Script& script) : script_(script) {
    if (which == Which::History) {
      historyDelegate_ = std::make_unique<HistoryDelegate>(script);
      history_ = History::MakeControllerHsm(historyDelegate_.get());
      historyDelegate_->machine = history_.get();
    } else {
      itemDelegate_ = std::make_unique<BackupsDelegate>(script);
      item_ = ExistingPlace::MakeBackupsControllerHsm(itemDelegate_.get());
      itemDelegate_->machine = item_.get();
    }
  }

  void Start() { history_ ? history_->Start() : item_->Start(); }
  void Stop() { history_ ? history_->Stop() : item_->Stop(); }
  char const* State() { return history_ ? history_->GetStateName() : item_->GetStateName(); }

  void Run(Step step) {
    FileSystem::Path const zip = FileSystem::MakePath(std::string("/b/A-20250102-0304.zip"));
    FileSystem::Path const encrypted = FileSystem::MakePath(std::string("/b/A-20250102-0304.encrypted"));
    FileSystem::Path const destination = FileSystem::MakePath(std::string("/d"));
    switch (step) {
      case Step::Engage:
        history_ ? history_->HandleEngaged() : item_->HandleEngaged();
        break;
      case Step::Disengage:
        history_ ? history_->HandleDisengaged() : item_->HandleDisengaged();
        break;
      case Step::Flash:
        ASSERT_TRUE(history_);
        history_->FlashListScrollers();
        break;
      case Step::ExtractZip:
      case Step::ExtractEncrypted: {
        BackupKind const kind = step == Step::ExtractZip ? BackupKind::Zip : BackupKind::Encrypted;
        FileSystem::Path const& backup = step == Step::ExtractZip ? zip : encrypted;
        if (history_) {
          history_->Extract(7, kind, backup, destination);
        } else {
          item_->Extract(kind, backup, destination);
        }
        break;
      }
      case Step::SetupSucceeded:
        history_ ? history_->HandleKeySetupSucceeded() : item_->HandleKeySetupSucceeded();
        break;
      case Step::SetupFailed:
        history_ ? history_->HandleKeySetupFailed() : item_->HandleKeySetupFailed();
        break;
      case Step::SetupCanceled:
        history_ ? history_->HandleKeySetupCanceled() : item_->HandleKeySetupCanceled();
        break;
      case Step::Changed:
        history_ ? history_->HandleHistoryChanged() : item_->HandleBackupsChanged();
        break;
      case Step::Scanning:
        ASSERT_TRUE(history_);
        history_->HandleScanningFlagChanged();
        break;
      case Step::Ended:
      case Step::Failed:
      case Step::Canceled: {
        script_.extracting = false;
        std::optional<Core::Extractor::Error> errorQ;
        if (step == Step::Failed) {
          errorQ = Core::Extractor::Error{Core::Extractor::ErrorKind::EncryptedStreamError,
                                          FileSystem::MakePath(std::string("/d/x"))};
        }
        bool const canceled = step == Step::Canceled;
        history_ ? history_->HandleExtractionFinished(errorQ, canceled)
                 : item_->HandleExtractionFinished(errorQ, canceled);
        break;
      }
      case Step::ExtractionStarts:
        script_.extracting = true;
        break;
      case Step::ExtractionStops:
        script_.extracting = false;
        break;
    }
  }

 private:
  Script& script_;
  std::unique_ptr<HistoryDelegate> historyDelegate_;
  std::unique_ptr<History::ControllerHsm> history_;
  std::unique_ptr<BackupsDelegate> itemDelegate_;
  std::unique_ptr<ExistingPlace::BackupsControllerHsm> item_;
};

// The pieces of the logs. History's Idle fills the status line on entry; the
// item's waits for its backups. The item's engage also asks for a rescan.
std::string const kHEngaged = "engageNodes status='' strip=0 extracting?";
std::string const kIEngaged = "engageNodes status='' strip=0 rescan extracting?";
std::string const kHIdle = "clear status";
std::string const kIIdle = "clear";
std::string const kToExtracting = "clear statusShown=0 strip=1";
std::string const kLeaveExtracting = "strip=0 statusShown=1";
std::string const kHZip = "needsKey(zip) request(7,zip,/b/A-20250102-0304.zip,/d) start";
std::string const kIZip = "needsKey(zip) request(zip,/b/A-20250102-0304.zip,/d) start";
std::string const kHEnc = "needsKey(enc) request(7,enc,/b/A-20250102-0304.encrypted,/d) key";
std::string const kIEnc = "needsKey(enc) request(enc,/b/A-20250102-0304.encrypted,/d) key";

std::string Join(std::vector<std::string> const& parts) {
  std::string joined;
  for (std::string const& part : parts) {
    if (!part.empty()) {
      joined += (joined.empty() ? "" : " ") + part;
    }
  }
  return joined;
}

using S = Step;
Which const H = Which::History;
Which const I = Which::Item;

std::vector<Row> const kRows = {
    // The road of a request.
    {"History: Zip starts at once", H, false, {}, {S::Engage, S::ExtractZip},
     Join({kHEngaged, kHIdle, kHZip, kToExtracting}), "Extracting"},
    {"item: Zip starts at once", I, false, {}, {S::Engage, S::ExtractZip},
     Join({kIEngaged, kIIdle, kIZip, kToExtracting}), "Extracting"},
    // The stray "changed" the key check queues is handled after the answer,
    // and dropped outside Idle.
    {"History: encrypted with the key loaded starts in the same dispatch", H, false, {Key::Ready},
     {S::Engage, S::ExtractEncrypted}, Join({kHEngaged, kHIdle, kHEnc, "start", kToExtracting}), "Extracting"},
    {"item: encrypted with the key loaded starts in the same dispatch", I, false, {Key::Ready},
     {S::Engage, S::ExtractEncrypted}, Join({kIEngaged, kIIdle, kIEnc, "start", kToExtracting}), "Extracting"},
    {"History: load result 1 shows the error and goes back to idle", H, false, {Key::Failed},
     {S::Engage, S::ExtractEncrypted}, Join({kHEngaged, kHIdle, kHEnc, "keyError(1,-25293)", kHIdle, "status"}),
     "Idle"},
    {"item: load result 1 shows the error and goes back to idle", I, false, {Key::Failed},
     {S::Engage, S::ExtractEncrypted}, Join({kIEngaged, kIIdle, kIEnc, "keyError(1,-25293)", kIIdle, "status"}),
     "Idle"},
    {"History: load result 3 goes back to idle silently", H, false, {Key::LoadCanceled},
     {S::Engage, S::ExtractEncrypted}, Join({kHEngaged, kHIdle, kHEnc, kHIdle, "status"}), "Idle"},
    {"item: load result 3 goes back to idle silently", I, false, {Key::LoadCanceled},
     {S::Engage, S::ExtractEncrypted}, Join({kIEngaged, kIIdle, kIEnc, kIIdle, "status"}), "Idle"},
    {"History: an unknown load result posts nothing and waits", H, false, {Key::None},
     {S::Engage, S::ExtractEncrypted, S::ExtractZip}, Join({kHEngaged, kHIdle, kHEnc}), "PreparingSecretKey"},
    {"History: load result 2 shows the set-up; Extract meanwhile is dropped", H, false, {Key::Missing},
     {S::Engage, S::ExtractEncrypted, S::ExtractZip, S::Flash, S::Scanning},
     Join({kHEngaged, kHIdle, kHEnc, "keySetup"}), "SettingUpSecretKey"},
    {"item: load result 2 shows the set-up; Extract meanwhile is dropped", I, false, {Key::Missing},
     {S::Engage, S::ExtractEncrypted, S::ExtractZip, S::Changed}, Join({kIEngaged, kIIdle, kIEnc, "keySetup"}),
     "SettingUpSecretKey"},
    {"History: set-up result 0 checks the key again and starts", H, false, {Key::Missing, Key::Ready},
     {S::Engage, S::ExtractEncrypted, S::SetupSucceeded},
     Join({kHEngaged, kHIdle, kHEnc, "keySetup key start", kToExtracting}), "Extracting"},
    {"item: set-up result 0 checks the key again and starts", I, false, {Key::Missing, Key::Ready},
     {S::Engage, S::ExtractEncrypted, S::SetupSucceeded},
     Join({kIEngaged, kIIdle, kIEnc, "keySetup key start", kToExtracting}), "Extracting"},
    {"History: set-up result 1 goes back to idle without extracting", H, false, {Key::Missing},
     {S::Engage, S::ExtractEncrypted, S::SetupFailed}, Join({kHEngaged, kHIdle, kHEnc, "keySetup", kHIdle}), "Idle"},
    {"item: set-up result 2 goes back to idle without extracting", I, false, {Key::Missing},
     {S::Engage, S::ExtractEncrypted, S::SetupCanceled}, Join({kIEngaged, kIIdle, kIEnc, "keySetup", kIIdle}),
     "Idle"},
    {"History: set-up result 2 goes back to idle without extracting", H, false, {Key::Missing},
     {S::Engage, S::ExtractEncrypted, S::SetupCanceled}, Join({kHEngaged, kHIdle, kHEnc, "keySetup", kHIdle}),
     "Idle"},
    // While extracting.
    {"History: Extract, history and scanning changes while extracting are dropped", H, false, {},
     {S::Engage, S::ExtractZip, S::ExtractEncrypted, S::Changed, S::Scanning},
     Join({kHEngaged, kHIdle, kHZip, kToExtracting}), "Extracting"},
    {"item: Extract and backup changes while extracting are dropped", I, false, {},
     {S::Engage, S::ExtractZip, S::ExtractZip, S::Changed}, Join({kIEngaged, kIIdle, kIZip, kToExtracting}),
     "Extracting"},
    {"History: an end without error goes back to idle", H, false, {}, {S::Engage, S::ExtractZip, S::Ended},
     Join({kHEngaged, kHIdle, kHZip, kToExtracting, kLeaveExtracting, kHIdle}), "Idle"},
    {"History: a cancelled end goes back to idle without an alert", H, false, {},
     {S::Engage, S::ExtractZip, S::Canceled},
     Join({kHEngaged, kHIdle, kHZip, kToExtracting, kLeaveExtracting, kHIdle}), "Idle"},
    {"History: an end with an error shows it, then idle", H, false, {}, {S::Engage, S::ExtractZip, S::Failed},
     Join({kHEngaged, kHIdle, kHZip, kToExtracting, "extractionError(15)", kLeaveExtracting, kHIdle}), "Idle"},
    {"item: an end with an error shows it, then idle", I, false, {}, {S::Engage, S::ExtractZip, S::Failed},
     Join({kIEngaged, kIIdle, kIZip, kToExtracting, "extractionError(15)", kLeaveExtracting, kIIdle}), "Idle"},
    {"History: an end heard in idle (another screen's) is dropped; changes refresh the status", H, false, {},
     {S::Engage, S::Failed, S::Changed, S::Scanning}, Join({kHEngaged, kHIdle, "status status"}), "Idle"},
    {"item: an end heard in idle is dropped; the backups fill the status", I, false, {},
     {S::Engage, S::Failed, S::Changed}, Join({kIEngaged, kIIdle, "status"}), "Idle"},
    // History's re-sync on FlashListScrollers.
    {"History: flashing in idle stays idle while nothing runs", H, false, {}, {S::Engage, S::Flash},
     Join({kHEngaged, kHIdle, "extracting? flash"}), "Idle"},
    {"History: flashing in idle finds an extraction started elsewhere", H, false, {},
     {S::Engage, S::ExtractionStarts, S::Flash}, Join({kHEngaged, kHIdle, "extracting? flash", kToExtracting}),
     "Extracting"},
    {"History: flashing while extracting stays while it runs", H, false, {}, {S::Engage, S::ExtractZip, S::ExtractionStarts, S::Flash},
     Join({kHEngaged, kHIdle, kHZip, kToExtracting, "extracting? flash"}), "Extracting"},
    {"History: flashing while extracting finds it over", H, true, {}, {S::Engage, S::ExtractionStops, S::Flash},
     Join({kHEngaged, kToExtracting, "extracting? flash", kLeaveExtracting, kHIdle}), "Idle"},
    {"History: flashing while disengaged or setting up is dropped", H, false, {Key::Missing},
     {S::Flash, S::Engage, S::ExtractEncrypted, S::Flash}, Join({kHEngaged, kHIdle, kHEnc, "keySetup"}),
     "SettingUpSecretKey"},
    // Engaging mid-extraction.
    {"History: engaging while any extraction runs goes straight to Extracting", H, true, {}, {S::Engage},
     Join({kHEngaged, kToExtracting}), "Extracting"},
    {"item: engaging while its own item's extraction runs goes straight to Extracting", I, true, {}, {S::Engage},
     Join({kIEngaged, kToExtracting}), "Extracting"},
    {"item: engaging while another item's extraction runs rests idle", I, false, {}, {S::Engage},
     Join({kIEngaged, kIIdle}), "Idle"},
    {"item: its own extraction stopping unreported keeps Extracting", I, true, {},
     {S::Engage, S::ExtractionStops, S::Changed}, Join({kIEngaged, kToExtracting}), "Extracting"},
    {"History: re-engaging mid-extraction", H, false, {},
     {S::Engage, S::ExtractZip, S::ExtractionStarts, S::Disengage, S::Engage},
     Join({kHEngaged, kHIdle, kHZip, kToExtracting, kLeaveExtracting, "disengageNodes", kHEngaged, kToExtracting}),
     "Extracting"},
    {"item: re-engaging mid-extraction of its own item", I, false, {},
     {S::Engage, S::ExtractZip, S::ExtractionStarts, S::Disengage, S::Engage},
     Join({kIEngaged, kIIdle, kIZip, kToExtracting, kLeaveExtracting, "disengageNodes", kIEngaged, kToExtracting}),
     "Extracting"},
    // Disengaging from every state.
    {"History: events while disengaged are dropped", H, false, {},
     {S::ExtractZip, S::Changed, S::Ended, S::SetupSucceeded, S::Disengage}, "", "Disengaged"},
    {"item: events while disengaged are dropped", I, false, {},
     {S::ExtractZip, S::Changed, S::Ended, S::SetupSucceeded, S::Disengage}, "", "Disengaged"},
    {"History: disengaging in idle", H, false, {}, {S::Engage, S::Disengage},
     Join({kHEngaged, kHIdle, "disengageNodes"}), "Disengaged"},
    {"item: disengaging in idle", I, false, {}, {S::Engage, S::Disengage}, Join({kIEngaged, kIIdle, "disengageNodes"}),
     "Disengaged"},
    {"History: disengaging while preparing the key", H, false, {Key::None}, {S::Engage, S::ExtractEncrypted, S::Disengage},
     Join({kHEngaged, kHIdle, kHEnc, "disengageNodes"}), "Disengaged"},
    {"item: disengaging while preparing the key", I, false, {Key::None}, {S::Engage, S::ExtractEncrypted, S::Disengage},
     Join({kIEngaged, kIIdle, kIEnc, "disengageNodes"}), "Disengaged"},
    {"History: disengaging during the set-up; the request is forgotten on the next idle", H, false, {Key::Missing},
     {S::Engage, S::ExtractEncrypted, S::Disengage, S::Engage},
     Join({kHEngaged, kHIdle, kHEnc, "keySetup disengageNodes", kHEngaged, kHIdle}), "Idle"},
    {"item: disengaging during the set-up", I, false, {Key::Missing}, {S::Engage, S::ExtractEncrypted, S::Disengage},
     Join({kIEngaged, kIIdle, kIEnc, "keySetup disengageNodes"}), "Disengaged"},
    {"History: disengaging while extracting", H, true, {}, {S::Engage, S::Disengage},
     Join({kHEngaged, kToExtracting, kLeaveExtracting, "disengageNodes"}), "Disengaged"},
    {"item: disengaging while extracting", I, true, {}, {S::Engage, S::Disengage},
     Join({kIEngaged, kToExtracting, kLeaveExtracting, "disengageNodes"}), "Disengaged"},
};

TEST(ExtractionMachineTest, EventSequencesMakeTheCallsOfBothMachinesTables) {
  for (Row const& row : kRows) {
    SCOPED_TRACE(row.name);
    Script script;
    script.extracting = row.extracting;
    script.keyAnswers.assign(row.keyAnswers.begin(), row.keyAnswers.end());
    Driver driver(row.which, script);
    driver.Start();
    EXPECT_EQ(script.log, "toolbars nodes");
    EXPECT_STREQ(driver.State(), "Disengaged");
    script.log.clear();
    for (Step step : row.steps) {
      driver.Run(step);
    }
    EXPECT_EQ(script.log, row.log);
    EXPECT_STREQ(driver.State(), row.state);
    driver.Stop();
  }
}

TEST(ExtractionMachineTest, StoppingExitsEveryStateAndANullDelegateStopsTheProgram) {
  for (Which which : {H, I}) {
    Script script;
    script.extracting = true;
    Driver driver(which, script);
    driver.Start();
    driver.Run(Step::Engage);
    script.log.clear();
    driver.Stop();
    EXPECT_EQ(script.log, Join({kLeaveExtracting, "disengageNodes"}));
  }
  EXPECT_DEATH(History::MakeControllerHsm(nullptr), "Check failed");
  EXPECT_DEATH(ExistingPlace::MakeBackupsControllerHsm(nullptr), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
