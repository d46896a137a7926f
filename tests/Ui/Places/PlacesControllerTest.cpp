// The Files screen over a real core started in a data folder of the test's
// own, with the keyring item in memory, shown in a window of its own: the
// main-menu answers, the key check's outcomes, and the texts of a run's
// failures (the summary alert and ShowErrors), also for an item removed
// during the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "Core/Cryptor/InMemoryItemStore.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Support/EventLoop.hpp"
#include "Support/NamedSubviewOrder.hpp"
#include "Support/FileLocks.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/Menu/StandardMenu.hpp"
#include "Ui/Access/MenuItemIds.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/Places/PlacesController.hpp"
#include "Ui/Places/ResultViewsCnode.hpp"

namespace Main::Ui::Places {
namespace {

namespace fs = std::filesystem;

struct SeenAlert {
  std::string kind;  // "summary" (with "Show Details") or "plain"
  std::string message;
  std::string text;
};

class RecordingOwner final : public ControllerDelegate {
 public:
  StackController* PlacesController_GetFilesStackController() override { return nullptr; }
  void PlacesController_ShowBackingUpFinishedWithErrorsAlert(Main::String const& message,
                                                             Main::String const& text) override {
    alerts.push_back({"summary", message.GetStdString(), text.GetStdString()});
  }
  void PlacesController_ShowAlert(Main::String const& message, Main::String const& text) override {
    alerts.push_back({"plain", message.GetStdString(), text.GetStdString()});
  }
  void PlacesController_UpdateNavigator() override {}

  std::vector<SeenAlert> alerts;
};

class PlacesControllerTest : public ::testing::Test {
 protected:
  PlacesControllerTest() {
    if (char const* previous = std::getenv("XDG_DATA_HOME")) {
      previousDataHome_ = previous;
    }
    setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
    Core::Keychain::SetItemStore(keyItem);
    core = Core::MakeInstance();
    EXPECT_FALSE(core->StartUp().has_value());
    screen = ControllerImp::Make(owner, [this] { return static_cast<Core::Instance*>(core.get()); });
    window = MakeShared<KeySetup::Testing::HostWindow>(screen);
    screen->Engage();
    window->Show();
  }
  ~PlacesControllerTest() override {
    TestSupport::PumpEventsUntil([this] { return Backuper()->GetPhase() != Core::Backuper::Phase::BackingUp; });
    window->Close();
    screen->Disengage();
    core->ShutDown();
    Core::Keychain::SetItemStore(nullptr);
    if (previousDataHome_) {
      setenv("XDG_DATA_HOME", previousDataHome_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }

  ControllerImp* Screen() { return dynamic_cast<ControllerImp*>(screen.get()); }
  std::shared_ptr<Core::Backuper::Cnode> Backuper() { return core->GetBackuperCnode(); }
  std::string State() { return Screen()->GetMachine()->GetStateName(); }

  // An item over a source in the scratch folder; "missing" makes none.
  int64_t AddItem(std::string const& title, bool missing = false) {
    std::string const source = scratch_ / ("source-" + title);
    if (!missing) {
      fs::create_directories(source);
      Main::Testing::WriteWholeFile(source + "/file.txt", title);
    }
    fs::create_directories(scratch_ / "out");
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    return core->GetPlacesCnode()->Create(
        *context,
        Core::Place{Main::String(std::string(title)), FileSystem::MakePath(source),
                    FileSystem::MakePath(std::string(scratch_ / "out")), Core::BackupKind::Zip},
        core->GetPlacesCnode()->GetPlaceCount());
  }
  void Select(int64_t id) { core->GetSelectedPlacesCnode()->Select(*Changeflow::MakeContext(nullptr), id); }
  std::string SourceOf(std::string const& title) { return scratch_ / ("source-" + title); }

  // Presses "Back Up" with the key in place and waits for the run's end.
  void RunToTheEnd() {
    if (!core->GetKeyManagerCnode()->IsKeyLoaded()) {
      ASSERT_EQ(core->GetKeyManagerCnode()->CreateKey().code, 0u);
    }
    Screen()->GetBigButtonCnode()->Press();
    ASSERT_TRUE(
        TestSupport::PumpEventsUntil([this] { return Backuper()->GetPhase() != Core::Backuper::Phase::BackingUp; }));
    ASSERT_EQ(State(), "Finalizing");
  }

  ToolbarTesting::BuiltResourcesScope resources_;
  Testing::AnimatorScope animator_;
  Main::Testing::ScratchFolder scratch_;
  std::optional<std::string> previousDataHome_;

 public:
  std::shared_ptr<Main::Testing::InMemoryItemStore> keyItem = std::make_shared<Main::Testing::InMemoryItemStore>();
  std::shared_ptr<Core::InstanceImp> core;
  std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
  std::shared_ptr<Controller> screen;
  std::shared_ptr<KeySetup::Testing::HostWindow> window;
};

// The root view holds the views in the order they were made: the bars and
// their buttons, then each node's views in the order the nodes are made.
TEST_F(PlacesControllerTest, TheViewsLieInTheOrderTheirMakersAreMade) {
  std::vector<std::string> const order = Main::Testing::NamedSubviewOrder(*Screen());
  EXPECT_EQ(order, (std::vector<std::string>{"TopToolbar",
                                             "RefreshButton",
                                             "RefreshButtonLabel",
                                             "AddButton",
                                             "AddButtonLabel",
                                             "BottomToolbar",
                                             "BigButton",
                                             "FilterButton",
                                             "FilterButtonLabel",
                                             "IdleSelectionLabel",
                                             "EmptyBg",
                                             "EmptyImage",
                                             "EmptyTitle",
                                             "EmptySubtitle",
                                             "List",
                                             "BackupProgressTitleLabel",
                                             "BackupProgressBar",
                                             "BackupProgressSubtitleLabel",
                                             "ResultImage",
                                             "ResultLabel",
                                             "ShowErrorsButton",
                                             "SelectButton",
                                             "SelectButtonLabel"}));
  EXPECT_EQ(Screen()->GetFlags(), (Framer::Parser::Flags{{Main::String("AddButtonSplit"), false},
                                                         {Main::String("ShowErrorsButtonVisible"), false}}));
}

TEST_F(PlacesControllerTest, MainMenuAnswersFollowTheSelectionThePhaseAndInteractivity) {
  using Ids = std::vector<long long>;
  Ids const ids = {StandardMenuItemId::kSelectAll, MenuItemId::kBackUp, MenuItemId::kRefresh, MenuItemId::kToggle};
  auto const answers = [&] {
    std::string text;
    for (long long id : ids) {
      std::optional<bool> const answer = Screen()->ResolveMainMenuItemEnabledFlagQ(id, nullptr);
      text += answer.has_value() ? (*answer ? "1" : "0") : "-";
    }
    return text;
  };
  // Select All, Back Up, Refresh, Toggle.
  EXPECT_EQ(answers(), "0000") << "no items";
  int64_t const a = AddItem("A");
  AddItem("B");
  EXPECT_EQ(answers(), "1010") << "items, none selected";
  Select(a);
  EXPECT_EQ(answers(), "1111") << "one selected";
  // A sheet over the screen takes every answer away.
  auto sheet = MakeShared<KeySetup::Testing::HostController>();
  sheet->Engage();
  sheet->GetRootView()->SetFramePt({{0, 0}, {300, 200}});
  screen->ShowModalSubcontroller(sheet.get(), kModalPresentationSheet);
  EXPECT_EQ(answers(), "0000") << "a sheet is up";
  screen->HideModalSubcontroller();
  sheet->Disengage();
  EXPECT_EQ(answers(), "1111");
  EXPECT_FALSE(Screen()->ResolveMainMenuItemEnabledFlagQ(MenuItemId::kPrune, nullptr).has_value());
  EXPECT_FALSE(Screen()->HandleMainMenuItemSelected(MenuItemId::kPrune));

  // Select All selects every item, then none; Toggle flips the filter.
  EXPECT_TRUE(Screen()->HandleMainMenuItemSelected(StandardMenuItemId::kSelectAll));
  EXPECT_EQ(core->GetSelectedPlacesCnode()->GetSelectedPlaceIds().GetCount(), 2);
  EXPECT_TRUE(Screen()->HandleMainMenuItemSelected(MenuItemId::kToggle));
  EXPECT_EQ(Screen()->GetSettingsCnode()->GetFilterMode(), kFilterModeSelected);
  EXPECT_TRUE(Screen()->HandleMainMenuItemSelected(StandardMenuItemId::kSelectAll));
  EXPECT_TRUE(core->GetSelectedPlacesCnode()->GetSelectedPlaceIds().IsEmpty());
  // An empty selection shows every item again.
  EXPECT_EQ(Screen()->GetSettingsCnode()->GetFilterMode(), kFilterModeAll);
  EXPECT_EQ(answers(), "1010");
  EXPECT_TRUE(Screen()->HandleMainMenuItemSelected(MenuItemId::kRefresh));

  // "Back Up" presses the big button; under "Done" it is off, and so is Select All.
  Select(a);
  ASSERT_EQ(core->GetKeyManagerCnode()->CreateKey().code, 0u);
  EXPECT_TRUE(Screen()->HandleMainMenuItemSelected(MenuItemId::kBackUp));
  ASSERT_TRUE(
      TestSupport::PumpEventsUntil([this] { return Backuper()->GetPhase() == Core::Backuper::Phase::Finalizing; }));
  EXPECT_EQ(State(), "Finalizing");
  EXPECT_EQ(answers(), "0011");
  // Finalising from outside: the selection is emptied, the button back to "Back Up".
  Screen()->FinalizeBackingUpIfNeeded();
  EXPECT_EQ(State(), "Idle");
  EXPECT_EQ(Backuper()->GetPhase(), Core::Backuper::Phase::Idle);
  EXPECT_EQ(answers(), "1010");
}

TEST_F(PlacesControllerTest, TheKeyCheckStartsSetsUpOrStopsByTheKeyringsAnswer) {
  struct Case {
    char const* what;
    std::optional<Core::Keychain::Result> failure;
    bool stored;
    std::string state;
    std::vector<std::string> alert;  // message, text
  };
  for (Case const& c : std::vector<Case>{
           {"a stored key starts the run", std::nullopt, true, "Running", {}},
           {"no key shows the set-up", std::nullopt, false, "SettingUpSecretKey", {}},
           {"a dismissed prompt goes back silently",
            Core::Keychain::Result{Core::Keychain::Canceled, 0},
            true,
            "Idle",
            {}},
           {"a keyring error shows the alert",
            Core::Keychain::Result{Core::Keychain::Error, 1234},
            true,
            "Idle",
            {"Could not prepare secret key.", "Error code: 1234"}},
       }) {
    SCOPED_TRACE(c.what);
    auto app = std::make_shared<App::Testing::TestInstance>();
    App::TheInstance = app.get();
    InstallShell(app.get());
    App::Testing::AlertAnswerer alerts;
    std::shared_ptr<Core::KeyManager::Cnode> const keyManager = core->GetKeyManagerCnode();
    if (keyManager->IsKeyLoaded()) {
      keyManager->UnloadKey();
    }
    keyItem->present = false;
    if (c.stored) {
      ASSERT_EQ(keyManager->CreateKey().code, 0u);
      keyManager->UnloadKey();
    }
    keyItem->failure = c.failure;
    int64_t const id = AddItem(c.what);
    Select(id);
    Screen()->GetBigButtonCnode()->Press();
    EXPECT_EQ(State(), c.state);
    keyItem->failure.reset();
    std::vector<std::string> seen;
    for (auto const& alert : alerts.seen) {
      seen = {alert.text, alert.informativeText};
    }
    EXPECT_EQ(alerts.seen.size(), c.alert.empty() ? 0u : 1u);
    EXPECT_EQ(seen, c.alert);
    // Back to idle for the next case.
    if (c.state == "Running") {
      Screen()->GetBigButtonCnode()->Press();
      ASSERT_TRUE(TestSupport::PumpEventsUntil([this] { return State() == "Idle"; }));
    } else if (c.state == "SettingUpSecretKey") {
      ASSERT_NE(Screen()->GetKeySetupDriverQ(), nullptr);
      EXPECT_TRUE(Screen()->GetKeySetupDriverQ()->IsKeySetupControllerShown());
      EXPECT_FALSE(screen->OpenInNewPlace(FileSystem::MakePath(SourceOf(c.what)))) << "a sheet is up";
      dynamic_cast<KeySetup::DriverImp*>(Screen()->GetKeySetupDriverQ())->InitialController_Cancel();
      EXPECT_EQ(State(), "Idle");
    }
    core->GetSelectedPlacesCnode()->DeselectAll(*Changeflow::MakeContext(nullptr));
    InstallShell(nullptr);
    App::TheInstance = nullptr;
  }
}

TEST_F(PlacesControllerTest, FailuresAreSummedUpAndListedWithTheirErrorsByteExact) {
  struct Case {
    char const* what;
    std::vector<std::pair<std::string, bool>> items;  // title, source missing
    std::vector<SeenAlert> alerts;                    // the summary at the end, then ShowErrors
  };
  std::string const read = "Could not read source path: ";
  for (Case const& c : std::vector<Case>{
           {"no failure", {{"Fine", false}}, {{"plain", "Backing up failed.", ""}}},
           {"one failure",
            {{"Fine", false}, {"Gone", true}},
            {{"summary", "Backing up failed.", "Failed to back up \"Gone\"."},
             {"plain", "Backing up failed.", "Gone:\n" + read + SourceOf("Gone") + "\n"}}},
           {"two failures",
            {{"Lost", true}, {"Fine", false}, {"Gone", true}},
            {{"summary", "Backing up failed.", "Failed to back up 2 items."},
             {"plain", "Backing up failed.",
              "Lost:\n" + read + SourceOf("Lost") + "\n\nGone:\n" + read + SourceOf("Gone") + "\n"}}},
       }) {
    SCOPED_TRACE(c.what);
    owner->alerts.clear();
    std::vector<int64_t> ids;
    for (auto const& [title, missing] : c.items) {
      ids.push_back(AddItem(title, missing));
      Select(ids.back());
    }
    RunToTheEnd();
    screen->ShowErrors();
    ASSERT_EQ(owner->alerts.size(), c.alerts.size());
    for (size_t i = 0; i < c.alerts.size(); ++i) {
      EXPECT_EQ(owner->alerts[i].kind, c.alerts[i].kind);
      EXPECT_EQ(owner->alerts[i].message, c.alerts[i].message);
      EXPECT_EQ(owner->alerts[i].text, c.alerts[i].text);
    }
    Screen()->FinalizeBackingUpIfNeeded();
    EXPECT_EQ(State(), "Idle");
  }
}

// The failed item is removed while the run goes on: the line, the summary and
// the list do without its title.
TEST_F(PlacesControllerTest, AFailedItemRemovedDuringTheRunIsCountedButNotNamed) {
  int64_t const gone = AddItem("Gone", true);
  Select(gone);
  Select(AddItem("Fine"));
  ASSERT_EQ(core->GetKeyManagerCnode()->CreateKey().code, 0u);
  {
    // The writer waits for the destination while the test holds it.
    Main::Testing::HeldFile const held(scratch_ / "out");
    Screen()->GetBigButtonCnode()->Press();
    ASSERT_TRUE(TestSupport::PumpEventsUntil([this] { return Backuper()->IsArchivingPlace(); }));
    core->GetPlacesCnode()->Delete(*Changeflow::MakeContext(nullptr), gone);
  }
  ASSERT_TRUE(
      TestSupport::PumpEventsUntil([this] { return Backuper()->GetPhase() == Core::Backuper::Phase::Finalizing; }));
  EXPECT_EQ(State(), "Finalizing");
  auto* results = dynamic_cast<ResultViewsCnodeImp*>(Screen()->GetResultViewsCnode());
  EXPECT_EQ(results->GetLabel()->GetText().GetStdString(), "1 of 2 items backed up successfully");
  ASSERT_EQ(owner->alerts.size(), 1u);
  EXPECT_EQ(owner->alerts[0].text, "Failed to back up 1 item.");
  screen->ShowErrors();
  ASSERT_EQ(owner->alerts.size(), 2u);
  EXPECT_EQ(owner->alerts[1].text, "");
}

// "Add" and a file handed over both finalise a run that waits for "Done"
// first; "Add" then asks for the new item's source in a sheet.
TEST_F(PlacesControllerTest, AddingFinalisesAFinishedRunFirst) {
  Select(AddItem("A"));
  RunToTheEnd();
  Screen()->HandleCustomButtonViewPress(Screen()->GetAddHolder()->GetButtonView());
  EXPECT_EQ(State(), "Idle");
  EXPECT_EQ(Backuper()->GetPhase(), Core::Backuper::Phase::Idle);
  EXPECT_TRUE(core->GetSelectedPlacesCnode()->GetSelectedPlaceIds().IsEmpty());
  QFileDialog* panel = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
      panel = dialog;
    }
  }
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->windowTitle().toStdString(), "Select a file or folder to back up");
  EXPECT_EQ(panel->labelText(QFileDialog::Accept).toStdString(), "Select");
  EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
  EXPECT_TRUE(panel->testOption(QFileDialog::ReadOnly)) << "no new folders";
  panel->reject();
  // The panel goes before its window does.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  Select(AddItem("B"));
  RunToTheEnd();
  FileSystem::Path const source = FileSystem::MakePath(SourceOf("B"));
  // The "New Item" sheet shows with the file; a second one is refused while it is up.
  EXPECT_TRUE(screen->OpenInNewPlace(source));
  EXPECT_EQ(State(), "Idle");
  EXPECT_EQ(Backuper()->GetPhase(), Core::Backuper::Phase::Idle);
  ASSERT_NE(Screen()->GetNewPlaceControllerQ(), nullptr);
  EXPECT_EQ(screen->GetModalSubcontrollerQ(), Screen()->GetNewPlaceControllerQ());
  EXPECT_FALSE(screen->OpenInNewPlace(source));
  Screen()->NewPlaceController_Close();
  EXPECT_EQ(screen->GetModalSubcontrollerQ(), nullptr);
  EXPECT_FALSE(Screen()->GetNewPlaceControllerQ()->IsEngaged());
}

TEST_F(PlacesControllerTest, ABadSenderAndShowErrorsWhileDisengagedStopTheProgram) {
  auto stranger = CustomButtonView::Make();
  EXPECT_DEATH(Screen()->HandleCustomButtonViewPress(stranger.get()), "Check failed");
  EXPECT_DEATH(ControllerImp::Make(nullptr), "Check failed");
  EXPECT_DEATH(
      {
        screen->Disengage();
        screen->ShowErrors();
      },
      "Check failed");
}

}  // namespace
}  // namespace Main::Ui::Places
