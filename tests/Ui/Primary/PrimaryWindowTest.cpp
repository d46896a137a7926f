// The primary window over a real core started in a private data folder: its
// size and remembered frame, the details its navigator installs, and the Files
// stack. The Files screen and the History stand-in count how often they were
// engaged and refreshed; the Settings screen is the real
// one, over a keyring item in memory; a key file opens the key import sheet.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Cryptor/InMemoryItemStore.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Platform/ProgramSettings.hpp"
#include "Support/ScratchFolder.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Toolkit/Controls/NativeScrollView.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Toolkit/Menu/StandardMenu.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/History/HistoryController.hpp"
#include "Ui/Places/PlacesController.hpp"
#include "Ui/KeySetup/ImportController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"
#include "Ui/Settings/SettingsController.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::Primary {
namespace {

// The core started in a data folder of the test's own.
class PrimaryWindowTest : public ::testing::Test {
 protected:
  PrimaryWindowTest() {
    if (char const* previous = std::getenv("XDG_DATA_HOME")) {
      previousDataHome_ = previous;
    }
    setenv("XDG_DATA_HOME", data_.Get().c_str(), 1);
    Core::Keychain::SetItemStore(keyItem_);
    core_ = Core::MakeInstance();
    EXPECT_FALSE(core_->StartUp().has_value());
    // A frame saved by an earlier test is not this run's first launch.
    Platform::MakeProgramSettings().remove(QStringLiteral("WindowFrames/Primary"));
  }
  ~PrimaryWindowTest() override {
    core_->ShutDown();
    Core::Keychain::SetItemStore(nullptr);
    if (previousDataHome_) {
      setenv("XDG_DATA_HOME", previousDataHome_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }

  std::shared_ptr<Window> MakeWindow() {
    return WindowImp::Make([this] { return static_cast<Core::Instance*>(core_.get()); });
  }
  static ControllerImp* ControllerOf(Window* window) {
    return dynamic_cast<ControllerImp*>(window->GetPrimaryController().get());
  }
  static History::ControllerImp* Counted(Ui::Controller* controller) {
    auto* history = dynamic_cast<History::ControllerImp*>(controller);
    EXPECT_NE(history, nullptr);
    return history;
  }
  // The Files screen counts the same three calls.
  static Places::ControllerImp* CountedFiles(Ui::Controller* controller) {
    auto* files = dynamic_cast<Places::ControllerImp*>(controller);
    EXPECT_NE(files, nullptr);
    return files;
  }
  static void Settle(Window* window) {
    window->GetRootView()->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
  }
  // A click with the mouse on a navigator row, as the user makes it.
  static void ClickRow(ControllerImp* controller, int64_t row) {
    auto* navigator = dynamic_cast<Navigator::ControllerImp*>(controller->GetNavigator());
    View* list = navigator->GetListView();
    auto* native = static_cast<NativeScrollView*>(ViewCoreImp::FromView(list)->GetNativeView());
    QWidget* clip = native->GetClipView();
    QPointF const local(40, Navigator::kRowHeightPt * static_cast<double>(row) + Navigator::kRowHeightPt / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, local, clip->mapToGlobal(local), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(clip, &event);
    }
  }
  // A bare screen pushed onto the Files stack, as an item's screen is.
  static std::shared_ptr<PlainController> PushOntoFiles(ControllerImp* controller) {
    std::shared_ptr<PlainController> child = PlainController::Make();
    controller->PlacesController_GetFilesStackController()->Push(child.get(), [child] { child->EngageBase([] {}); });
    return child;
  }

  ToolbarTesting::BuiltResourcesScope resources_;
  Testing::AnimatorScope animator_;
  Main::Testing::ScratchFolder data_;
  std::optional<std::string> previousDataHome_;
  std::shared_ptr<Main::Testing::InMemoryItemStore> keyItem_ = std::make_shared<Main::Testing::InMemoryItemStore>();
  std::shared_ptr<Core::InstanceImp> core_;
};

TEST_F(PrimaryWindowTest, TheFirstLaunchIsTitledAndSizedAndTheNextRestoresTheFrame) {
  auto native = [](Window* window) { return NativeWindowFromWindow(window); };
  QRect moved;
  {
    std::shared_ptr<Window> window = MakeWindow();
    window->Show();
    Settle(window.get());
    EXPECT_EQ(window->GetTitleQ(), Main::String("Quorvane"));
    Rect const content = window->GetRootView()->GetFramePt();
    EXPECT_DOUBLE_EQ(content.size.width, 950);
    EXPECT_DOUBLE_EQ(content.size.height, 550);
    EXPECT_EQ(native(window.get())->minimumSize(), QSize(800, 400));
    // The navigator fills the left column, the detail the rest.
    ControllerImp* controller = ControllerOf(window.get());
    Rect const navigator = controller->GetNavigator()->GetRootView()->GetFramePt();
    Rect const detail = controller->GetCurrentDetailQ()->GetRootView()->GetFramePt();
    EXPECT_DOUBLE_EQ(navigator.size.height, 550);
    EXPECT_DOUBLE_EQ(detail.origin.x, navigator.size.width);
    EXPECT_DOUBLE_EQ(detail.origin.x + detail.size.width, 950);
    EXPECT_TRUE(controller->GetFlags().at(Main::String("HasDetail")));

    native(window.get())->setGeometry(QRect(70, 60, 1010, 640));
    Settle(window.get());
    moved = native(window.get())->geometry();
    window->Close();
  }
  // The next runs open where the last one left off, again and again.
  for (int run = 0; run < 2; ++run) {
    std::shared_ptr<Window> again = MakeWindow();
    again->Show();
    Settle(again.get());
    EXPECT_EQ(native(again.get())->geometry(), moved) << run;
    EXPECT_DOUBLE_EQ(again->GetRootView()->GetFramePt().size.width, moved.width()) << run;
    again->Close();
  }
}

TEST_F(PrimaryWindowTest, RowClicksInstallEachDetailEngagedOnceAndRefreshedOnEachDisplay) {
  std::shared_ptr<Window> window = MakeWindow();
  window->Show();
  Settle(window.get());
  ControllerImp* controller = ControllerOf(window.get());
  ASSERT_NE(controller->GetPlacesQ(), nullptr);
  Places::ControllerImp* files = CountedFiles(controller->GetPlacesQ());
  EXPECT_EQ(controller->GetCurrentDetailQ(), controller->GetFilesStackQ());
  EXPECT_EQ(files->GetEngageCount(), 1);
  EXPECT_EQ(files->GetRefreshCount(), 1);
  EXPECT_EQ(controller->GetHistoryQ(), nullptr) << "made on its first display";

  ClickRow(controller, 1);
  ASSERT_NE(controller->GetHistoryQ(), nullptr);
  History::ControllerImp* history = Counted(controller->GetHistoryQ());
  EXPECT_EQ(controller->GetCurrentDetailQ(), controller->GetHistoryQ());
  EXPECT_EQ(files->GetHiddenCount(), 1);
  EXPECT_TRUE(files->IsEngaged()) << "a hidden detail stays engaged";
  int const reads = keyItem_->reads;
  ClickRow(controller, 2);
  Settings::Controller* settings = controller->GetSettingsQ();
  ASSERT_NE(dynamic_cast<Settings::ControllerImp*>(settings), nullptr);
  EXPECT_EQ(controller->GetCurrentDetailQ(), controller->GetSettingsQ());
  EXPECT_EQ(keyItem_->reads, reads + 2) << "its section looks at the key on engage and on refresh";
  EXPECT_EQ(files->GetHiddenCount(), 1) << "only the Files detail hears it";
  ClickRow(controller, 1);
  EXPECT_EQ(history->GetEngageCount(), 1);
  EXPECT_EQ(history->GetFlashCount(), 2);
  ClickRow(controller, 0);
  EXPECT_EQ(files->GetEngageCount(), 1);
  EXPECT_EQ(files->GetRefreshCount(), 2);
  EXPECT_TRUE(settings->IsEngaged());
  Settle(window.get());
  EXPECT_EQ(controller->GetCurrentDetailQ()->GetRootView()->GetFramePt().size.width,
            950 - controller->GetNavigator()->GetRootView()->GetFramePt().size.width);

  // Taking the window down disengages every screen it made.
  controller->Disengage();
  EXPECT_FALSE(settings->IsEngaged());
  EXPECT_FALSE(history->IsEngaged());
  EXPECT_FALSE(controller->GetFilesStackQ()->IsEngaged());
  EXPECT_EQ(controller->GetCurrentDetailQ(), nullptr);
  controller->Engage();
  window->Close();
}

TEST_F(PrimaryWindowTest, ReselectingFilesAndShowFilesReturnTheStackToTheFilesScreen) {
  std::shared_ptr<Window> window = MakeWindow();
  window->Show();
  Settle(window.get());
  ControllerImp* controller = ControllerOf(window.get());
  Places::ControllerImp* files = CountedFiles(controller->GetPlacesQ());
  StackController* stack = controller->GetFilesStackQ();

  std::shared_ptr<PlainController> item = PushOntoFiles(controller);
  EXPECT_EQ(stack->GetTopController(), item.get());
  ClickRow(controller, 1);
  ClickRow(controller, 1);
  EXPECT_EQ(stack->GetTopController(), item.get()) << "reselecting History does nothing";
  int64_t const refreshes = files->GetRefreshCount();
  ClickRow(controller, 0);
  EXPECT_EQ(stack->GetTopController(), item.get()) << "Files comes back as it was left";
  ClickRow(controller, 0);
  EXPECT_EQ(stack->GetTopController(), static_cast<Ui::Controller*>(controller->GetPlacesQ()));
  EXPECT_FALSE(item->IsEngaged());
  EXPECT_EQ(files->GetRefreshCount(), refreshes + 2) << "shown again, then back at the root";

  // "Show Files" from History keeps the stack; from Files it pops it.
  item = PushOntoFiles(controller);
  controller->HandleMainMenuItemSelected(MenuItemId::kShowHistory);
  EXPECT_EQ(controller->GetNavigator()->GetDetailSelection(), Navigator::DetailSelection::History);
  controller->HandleMainMenuItemSelected(MenuItemId::kShowFiles);
  EXPECT_EQ(controller->GetNavigator()->GetDetailSelection(), Navigator::DetailSelection::Files);
  EXPECT_EQ(stack->GetTopController(), item.get());
  controller->HandleMainMenuItemSelected(MenuItemId::kShowFiles);
  EXPECT_EQ(stack->GetTopController(), static_cast<Ui::Controller*>(controller->GetPlacesQ()));
  controller->HandleMainMenuItemSelected(StandardMenuItemId::kPreferences);
  EXPECT_EQ(controller->GetNavigator()->GetDetailSelection(), Navigator::DetailSelection::Settings);
  EXPECT_FALSE(controller->ResolveMainMenuItemEnabledFlagQ(StandardMenuItemId::kCloseWindow, nullptr).has_value());
  EXPECT_FALSE(controller->HandleMainMenuItemSelected(StandardMenuItemId::kCloseWindow));
  window->Close();
}

// A screen that lowers the window's interactivity, as a sheet does.
class PartlyInteractiveScreen final : public PlainControllerImp {
 public:
  Interactivity GetOwnInteractivity() override { return Interactivity::Partial; }
};

TEST_F(PrimaryWindowTest, CommandsAndFilesWaitUntilTheWindowIsFullyInteractive) {
  std::shared_ptr<Window> window = MakeWindow();
  window->Show();
  Settle(window.get());
  ControllerImp* controller = ControllerOf(window.get());
  std::vector<long long> const ids = {StandardMenuItemId::kPreferences, MenuItemId::kAddFile, MenuItemId::kShowFiles,
                                      MenuItemId::kShowHistory};
  ASSERT_TRUE(controller->IsFullyInteractive());
  for (long long id : ids) {
    EXPECT_EQ(controller->ResolveMainMenuItemEnabledFlagQ(id, nullptr), true) << id;
  }

  std::shared_ptr<PartlyInteractiveScreen> screen = MakeShared<PartlyInteractiveScreen>();
  controller->PlacesController_GetFilesStackController()->Push(screen.get(), [screen] { screen->EngageBase([] {}); });
  for (long long id : ids) {
    EXPECT_EQ(controller->ResolveMainMenuItemEnabledFlagQ(id, nullptr), false) << id;
  }
  FileSystem::Path const file = FileSystem::MakePath(std::string("/tmp/Backup.encrypted"));
  EXPECT_FALSE(controller->TryToExtractBackup(Core::BackupKind::Encrypted, file));
  EXPECT_FALSE(controller->OpenFileForBackup(file));
  EXPECT_FALSE(controller->ImportSecretKeyFile(file));
  EXPECT_EQ(controller->GetNavigator()->GetDetailSelection(), Navigator::DetailSelection::Files);
  EXPECT_EQ(controller->GetFilesStackQ()->GetTopController(), screen.get());

  controller->GetFilesStackQ()->Pop();
  {
    // The History screen asks first; "Cancel" extracts nothing.
    App::Testing::AlertAnswerer alerts({"Cancel"});
    EXPECT_TRUE(controller->TryToExtractBackup(Core::BackupKind::Encrypted, file));
    EXPECT_EQ(alerts.Texts(), std::vector<std::string>{"Would you like to extract the encrypted backup file?"});
  }
  EXPECT_EQ(controller->GetNavigator()->GetDetailSelection(), Navigator::DetailSelection::History);
  // A key file opens the key import sheet; its Cancel closes it.
  ASSERT_TRUE(controller->ImportSecretKeyFile(file));
  auto* import = dynamic_cast<KeySetup::Import::ControllerImp*>(controller->GetKeyImportQ());
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(controller->GetModalSubcontrollerQ(), import);
  EXPECT_TRUE(import->IsEngaged());
  import->SystemButtonView_HandlePressed(import->GetCancelButton());
  EXPECT_EQ(controller->GetModalSubcontrollerQ(), nullptr);
  EXPECT_FALSE(import->IsEngaged());
  window->Close();
}

TEST_F(PrimaryWindowTest, TheFilesScreensAlertsShowItsTexts) {
  std::shared_ptr<Window> window = MakeWindow();
  window->Show();
  Settle(window.get());
  ControllerImp* controller = ControllerOf(window.get());
  App::Testing::AlertAnswerer alerts({"Show Details"});

  // The run's end settles first: the alert comes on a later pass of the loop.
  controller->PlacesController_ShowBackingUpFinishedWithErrorsAlert(Main::String("Backing up finished with errors."),
                                                                    Main::String("1 item could not be backed up."));
  EXPECT_TRUE(alerts.seen.empty());
  QElapsedTimer waited;
  waited.start();
  while (alerts.seen.empty() && waited.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // "Show Details" lists the errors of the last run, of which there are none.
  ASSERT_EQ(alerts.seen.size(), 2u);
  EXPECT_EQ(alerts.seen[1].text, "Backing up failed.");
  EXPECT_EQ(alerts.seen[1].informativeText, "");
  EXPECT_EQ(alerts.seen[0].text, "Backing up finished with errors.");
  EXPECT_EQ(alerts.seen[0].informativeText, "1 item could not be backed up.");
  EXPECT_EQ(alerts.seen[0].icon, QMessageBox::Critical);
  EXPECT_THAT(alerts.seen[0].buttons, ::testing::UnorderedElementsAre("OK", "Show Details"));

  // This one comes at once, and the call returns when it has been answered.
  controller->PlacesController_ShowAlert(Main::String("Backing up failed."), Main::String("The disk is full."));
  ASSERT_EQ(alerts.seen.size(), 3u);
  EXPECT_EQ(alerts.seen[2].text, "Backing up failed.");
  EXPECT_EQ(alerts.seen[2].informativeText, "The disk is full.");
  EXPECT_EQ(alerts.seen[2].icon, QMessageBox::Warning);
  EXPECT_EQ(alerts.seen[2].buttons, (std::vector<std::string>{"OK"}));
  window->Close();
}

}  // namespace
}  // namespace Main::Ui::Primary
