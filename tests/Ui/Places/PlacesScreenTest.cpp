// The Files screen in the running application, over the real core on a
// private home and a private keyring, as the user drives it: a first backup
// that sets up the secret key, a run with a failure and its alerts, and a
// cancelled run.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/Instance.hpp"
#include "Support/CallbackNode.hpp"
#include "Support/EventLoop.hpp"
#include "Support/FileLocks.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/Controls/RadioView.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/Access/MenuItemIds.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/KeySetup/Driver.hpp"
#include "Ui/KeySetup/InitialController.hpp"
#include "Ui/KeySetup/NewController.hpp"
#include "Ui/Places/BigButtonCnode.hpp"
#include "Ui/Places/IdleSelectionLabelCnode.hpp"
#include "Ui/Places/PlacesController.hpp"
#include "Ui/Places/ResultViewsCnode.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"
#include "Ui/Shared/BackupProgressViewsCnode.hpp"

namespace Main::Ui::Places {
namespace {

namespace fs = std::filesystem;
using App::Testing::AlertAnswerer;
using App::Testing::PrivateHomeScope;
using App::Testing::RunApplication;
using App::Testing::TestInstance;

std::vector<std::string> ListFolder(std::string const& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_entry const& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// The screen's parts as the user sees them.
struct ScreenView {
  explicit ScreenView(TestInstance* app) {
    auto* primary = dynamic_cast<Primary::ControllerImp*>(app->GetPrimaryWindowQ()->GetPrimaryController().get());
    screen = dynamic_cast<ControllerImp*>(primary->GetPlacesQ());
    EXPECT_NE(screen, nullptr);
    window = app->GetPrimaryWindowQ().get();
  }
  BigButtonCnodeImp* Button() const { return dynamic_cast<BigButtonCnodeImp*>(screen->GetBigButtonCnode()); }
  std::string Face() const { return Button()->GetButton()->GetTextQ().value_or(String()).GetStdString(); }
  std::string IdleLine() const {
    auto* node = dynamic_cast<IdleSelectionLabelCnodeImp*>(screen->GetIdleSelectionLabelCnode());
    return node->GetLabel()->IsVisible() ? node->GetLabel()->GetText().GetStdString() : "(hidden)";
  }
  ResultViewsCnodeImp* Results() const { return dynamic_cast<ResultViewsCnodeImp*>(screen->GetResultViewsCnode()); }
  std::string ResultLine() const {
    return Results()->GetLabel()->IsVisible() ? Results()->GetLabel()->GetText().GetStdString() : "(hidden)";
  }
  BackupProgressViewsCnodeImp* Strip() const {
    return dynamic_cast<BackupProgressViewsCnodeImp*>(screen->GetBackupProgressViewsCnode());
  }
  // A click in the middle of the big button, where the last layout pass put it.
  void ClickBigButton() const {
    window->GetRootView()->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
    View* view = Button()->GetButton();
    Rect const frame = view->GetFramePt();
    Testing::SendLeftClick(ViewCoreImp::FromView(view)->GetNativeView(),
                           QPointF(frame.size.width / 2, frame.size.height / 2));
  }

  ControllerImp* screen = nullptr;
  Window* window = nullptr;
};

class PlacesScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORVANE_REQUIRE_PRIVATE_KEYRING();
    // No key from an earlier test of the process.
    Core::Keychain::DeleteSecretKey();
    fs::create_directories(out);
  }

  Core::Instance* Core() { return App::TheInstance->GetCore(); }
  int64_t AddItem(std::string const& title, std::string const& source, Core::BackupKind kind) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    std::shared_ptr<Core::PlacesCnode> const places = Core()->GetPlacesCnode();
    int64_t const id = places->Create(
        *context,
        Core::Place{String(std::string(title)), FileSystem::MakePath(source), FileSystem::MakePath(out), kind},
        places->GetPlaceCount());
    Core()->GetSelectedPlacesCnode()->Select(*context, id);
    return id;
  }
  bool WaitForPhase(Core::Backuper::Phase phase) {
    return TestSupport::PumpEventsUntil([&] { return Core()->GetBackuperCnode()->GetPhase() == phase; },
                                        std::chrono::seconds(40));
  }
  void Quit(TestInstance* app) { NativeWindowFromWindow(app->GetPrimaryWindowQ().get())->close(); }

  PrivateHomeScope home;
  std::string const out = home.Scratch() / "out";
};

TEST_F(PlacesScreenTest, AFirstBackupSetsUpTheKeyShowsItsProgressAndDoneReturnsToIdle) {
  std::string const photos = home.Scratch() / "Photos";
  std::string const letters = home.Scratch() / "Letters";
  Main::Testing::MakeLargeTree(photos, 12);
  Main::Testing::MakeLargeTree(letters, 12);
  auto app = std::make_shared<TestInstance>();
  RunApplication(
      app,
      [&] {
        ScreenView view(app.get());
        AddItem("Photos", photos, Core::BackupKind::Zip);
        AddItem("Letters", letters, Core::BackupKind::Encrypted);
        EXPECT_EQ(view.IdleLine(), "2 items selected");
        EXPECT_EQ(view.Face(), "Back Up");
        EXPECT_FALSE(Core()->GetKeyManagerCnode()->IsKeyLoaded());

        // What the strip shows at each step of the run.
        std::set<std::string> titles;
        std::vector<std::string> subtitles;
        auto strip = std::make_shared<TestSupport::CallbackNode>([&] {
          titles.insert(view.Strip()->GetTitleLabel()->GetText().GetStdString());
          subtitles.push_back(view.Strip()->GetSubtitleLabel()->GetText().GetStdString());
        });
        for (char const* signal : {"PlaceMeasurementWillBegin", "PlaceMeasurementProgress", "PlaceArchivingWillBegin",
                                   "PlaceArchivingProgress"}) {
          Core()->GetBackuperCnode()->AddListener(strip, String(signal));
        }

        // No key stored: the set-up sheet for a backup; a new key goes on to the run.
        view.ClickBigButton();
        EXPECT_EQ(std::string(view.screen->GetMachine()->GetStateName()), "SettingUpSecretKey");
        auto* driver = dynamic_cast<KeySetup::DriverImp*>(view.screen->GetKeySetupDriverQ());
        ASSERT_NE(driver, nullptr);
        ASSERT_TRUE(driver->IsKeySetupControllerShown());
        auto* choice = dynamic_cast<KeySetup::Initial::ControllerImp*>(driver->GetInitialController());
        EXPECT_EQ(choice->GetIntroLabel()->GetText().GetStdString().rfind("Before you create a backup", 0), 0u);
        EXPECT_EQ(view.screen->ResolveMainMenuItemEnabledFlagQ(MenuItemId::kBackUp, nullptr), false)
            << "the sheet is up";
        RadioView::GroupInternalOf(choice->GetRadioGroup())->HandleRadioViewClicked(choice->GetNewUserRadioButton());
        choice->SystemButtonView_HandlePressed(choice->GetContinueButton());
        EXPECT_EQ(Main::Testing::CountPrivateKeyringItems("Quorvane Secret Key", "Quorvane Secret Key"), 1);
        auto* newPage = dynamic_cast<KeySetup::New::ControllerImp*>(driver->GetNewController());
        newPage->SystemButtonView_HandlePressed(newPage->GetDoneButton());
        EXPECT_EQ(std::string(view.screen->GetMachine()->GetStateName()), "Running");
        EXPECT_EQ(view.Face(), "Cancel");
        EXPECT_EQ(view.IdleLine(), "(hidden)");

        ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
        EXPECT_TRUE(titles.contains("Preparing to back up 2 items"));
        EXPECT_TRUE(titles.contains("Backing up 1 of 2 items"));
        EXPECT_TRUE(titles.contains("Backing up 2 of 2 items"));
        bool measured = false;
        bool archived = false;
        for (std::string const& subtitle : subtitles) {
          measured = measured || subtitle.rfind("Preparing to back up ", 0) == 0;
          archived = archived || subtitle.find(" of ") != std::string::npos;
        }
        EXPECT_TRUE(measured);
        EXPECT_TRUE(archived);
        Core()->GetBackuperCnode()->RemoveListener(strip);

        EXPECT_EQ(view.ResultLine(), "2 items backed up successfully");
        EXPECT_FALSE(view.Results()->GetButton()->IsVisible());
        EXPECT_EQ(view.Face(), "Done");
        std::vector<std::string> backups = ListFolder(out);
        ASSERT_EQ(backups.size(), 2u);
        std::sort(backups.begin(), backups.end());
        EXPECT_EQ(backups[0].rfind("Letters-", 0), 0u);
        EXPECT_EQ(fs::path(backups[0]).extension(), ".encrypted");
        EXPECT_EQ(backups[1].rfind("Photos-", 0), 0u);
        EXPECT_EQ(fs::path(backups[1]).extension(), ".zip");

        // "Done" finalises: idle, nothing selected.
        view.ClickBigButton();
        EXPECT_EQ(Core()->GetBackuperCnode()->GetPhase(), Core::Backuper::Phase::Idle);
        EXPECT_TRUE(Core()->GetSelectedPlacesCnode()->GetSelectedPlaceIds().IsEmpty());
        EXPECT_EQ(view.Face(), "Back Up");
        EXPECT_EQ(view.ResultLine(), "(hidden)");
        EXPECT_EQ(view.IdleLine(), "Select the items you would like to back up");
        Quit(app.get());
      },
      60000);
  EXPECT_TRUE(app->HasAcceptedQuit());
}

TEST_F(PlacesScreenTest, AMissingSourceGivesTheFailureLineOneSummaryAndItsDetails) {
  std::string const notes = home.Scratch() / "Notes";
  fs::create_directories(notes);
  Main::Testing::WriteWholeFile(notes + "/a.txt", "a");
  std::string const gone = home.Scratch() / "Gone";
  auto app = std::make_shared<TestInstance>();
  AlertAnswerer alerts({"Show Details", "OK"});
  RunApplication(app, [&] {
    ScreenView view(app.get());
    ASSERT_EQ(Core()->GetKeyManagerCnode()->CreateKey().code, 0u);
    AddItem("Notes", notes, Core::BackupKind::Zip);
    AddItem("Gone", gone, Core::BackupKind::Zip);
    view.ClickBigButton();
    ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
    EXPECT_EQ(view.ResultLine(), "1 of 2 items backed up successfully");
    EXPECT_TRUE(view.Results()->GetButton()->IsVisible());
    // The summary comes on a later pass of the loop; its "Show Details" opens the list.
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return alerts.seen.size() >= 2; }));
    EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
    ASSERT_EQ(alerts.seen.size(), 2u) << "one summary";
    EXPECT_EQ(alerts.seen[0].text, "Backing up failed.");
    EXPECT_EQ(alerts.seen[0].informativeText, "Failed to back up \"Gone\".");
    EXPECT_EQ(alerts.seen[1].text, "Backing up failed.");
    EXPECT_EQ(alerts.seen[1].informativeText, "Gone:\nCould not read source path: " + gone + "\n");
    EXPECT_EQ(alerts.seen[1].buttons, std::vector<std::string>{"OK"});
    Quit(app.get());
  });
  EXPECT_TRUE(app->HasAcceptedQuit());
}

TEST_F(PlacesScreenTest, CancellingAMidRunBackupLeavesNoFileAndAnEmptyLine) {
  std::string const tree = home.Scratch() / "Tree";
  fs::create_directories(tree);
  Main::Testing::WriteWholeFile(tree + "/file.txt", "hello");
  auto app = std::make_shared<TestInstance>();
  RunApplication(app, [&] {
    ScreenView view(app.get());
    ASSERT_EQ(Core()->GetKeyManagerCnode()->CreateKey().code, 0u);
    AddItem("Tree", tree, Core::BackupKind::Encrypted);
    // The writer waits for the destination while the test holds it.
    auto held = std::make_unique<Main::Testing::HeldFile>(out);
    view.ClickBigButton();
    EXPECT_EQ(view.Face(), "Cancel");
    view.ClickBigButton();
    EXPECT_TRUE(Core()->GetSelectedPlacesCnode()->GetSelectedPlaceIds().IsEmpty());
    EXPECT_EQ(std::string(view.screen->GetMachine()->GetStateName()), "Canceling");
    held.reset();
    ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Idle));
    EXPECT_EQ(std::string(view.screen->GetMachine()->GetStateName()), "Idle");
    EXPECT_EQ(view.Face(), "Back Up");
    EXPECT_EQ(view.Results()->GetLabel()->GetText().GetStdString(), "");
    EXPECT_EQ(view.ResultLine(), "(hidden)");
    App::WaitForBackgroundWork(30000);
    EXPECT_EQ(ListFolder(out), std::vector<std::string>{});
    Quit(app.get());
  });
  EXPECT_TRUE(app->HasAcceptedQuit());
}

}  // namespace
}  // namespace Main::Ui::Places
