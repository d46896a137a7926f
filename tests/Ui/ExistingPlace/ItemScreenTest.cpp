// An item's screen in the running application, over the real core on a
// private home and a private keyring, opened from the item's row of the Files
// screen as the user does: the finished run it finalises, its two segments
// with their buttons and menu commands, the way back, another item, and
// "Remove" with its question, its keys and its place in a backup run.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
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
#include "Support/PrivateKeyringSession.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/Menu/Menu.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/Access/MenuItemIds.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/ExistingPlace/BackupsController.hpp"
#include "Ui/ExistingPlace/ExistingPlaceController.hpp"
#include "Ui/ExistingPlace/SettingsController.hpp"
#include "Ui/History/ExtractionTestSupport.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Places/PlacesController.hpp"
#include "Ui/Primary/PrimaryController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"
#include "Ui/Pruning/PruningController.hpp"
#include "Ui/Shared/ExtractionProgressViewsCnode.hpp"

namespace Main::Ui::ExistingPlace {
namespace {

namespace fs = std::filesystem;
using App::Testing::PrivateHomeScope;
using App::Testing::RunApplication;
using App::Testing::TestInstance;
using History::ExtractionTesting::RevealRecorder;

// The next alert as it came up, answered by a key or a click.
struct AnsweredAlert {
  std::string text;
  std::string informativeText;
  std::vector<std::string> buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Per button, whether it has a key of its own.
  std::vector<bool> buttonsWithShortcut;
};

// Answers the alerts that come up with `answer` (a key press on the alert
// as the user types it, or a click), remembering each.
class AlertResponder {
 public:
  explicit AlertResponder(std::function<void(QMessageBox*)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  static std::function<void(QMessageBox*)> Key(Qt::Key key) {
    return [key](QMessageBox* box) {
      // Where the keyboard is: a focused button passes keys it does not take on to the alert.
      QWidget* target = box->focusWidget() != nullptr ? box->focusWidget() : box;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
    };
  }
  static std::function<void(QMessageBox*)> Click(std::string title) {
    return [title](QMessageBox* box) {
      for (QAbstractButton* button : box->buttons()) {
        if (button->text().toStdString() == title) {
          button->click();
          return;
        }
      }
      ADD_FAILURE() << "no button " << title;
      box->buttons().front()->click();
    };
  }

  std::vector<AnsweredAlert> seen;

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || answered_.contains(box)) {
      return;
    }
    answered_.append(QPointer<QMessageBox>(box));
    AnsweredAlert alert;
    alert.text = box->text().toStdString();
    alert.informativeText = box->informativeText().toStdString();
    alert.icon = box->icon();
    for (QAbstractButton* button : box->buttons()) {
      alert.buttons.push_back(button->text().toStdString());
      alert.buttonsWithShortcut.push_back(!button->shortcut().isEmpty());
    }
    seen.push_back(alert);
    answer_(box);
  }

  std::function<void(QMessageBox*)> answer_;
  QList<QPointer<QMessageBox>> answered_;
  QTimer timer_;
};

// The Files screen and the item's screen as the user sees them.
struct Screens {
  explicit Screens(TestInstance* app) : app(app) {
    primary = dynamic_cast<Primary::ControllerImp*>(app->GetPrimaryWindowQ()->GetPrimaryController().get());
    window = app->GetPrimaryWindowQ().get();
    places = dynamic_cast<Places::ControllerImp*>(primary->GetPlacesQ());
  }
  // The row's details button.
  void Open(int64_t placeId) {
    places->ListCnode_ShowPlaceDetails(placeId);
    item = dynamic_cast<ControllerImp*>(places->GetExistingPlaceControllerQ());
    ASSERT_NE(item, nullptr);
    Settle();
  }
  void Settle() const {
    window->GetRootView()->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
  }
  // A click on a segment: the control selects it, then tells the screen.
  void Choose(Segment segment, bool settle = true) const {
    item->GetSegmentor()->SetSelectedItemIndexQ(static_cast<int64_t>(segment));
    item->HandleSegmentorViewSelectionChange(item->GetSegmentor());
    if (settle) {
      Settle();
    }
  }
  static void Press(ToolbarButtonView::Holder* holder) {
    CustomButtonView::Instance* button = holder->GetButtonView();
    button->GetDelegate()->HandleCustomButtonViewPress(button);
  }
  Ui::Controller* Top() const { return primary->GetFilesStackQ()->GetTopController(); }
  bool ItemOnTop() const { return item != nullptr && Top() == static_cast<Ui::Controller*>(item); }
  // The bar's buttons that show, in the bar's order.
  std::string Buttons() const {
    std::string shown;
    for (auto [holder, name] :
         {std::pair{item->GetRemoveHolder(), "Remove"}, std::pair{item->GetPruneHolder(), "Prune"},
          std::pair{item->GetRefreshHolder(), "Refresh"}}) {
      if (holder->IsVisible() && holder->GetLabelView()->IsVisible()) {
        shown += shown.empty() ? name : std::string(" ") + name;
      }
    }
    return shown;
  }
  std::string Title() const {
    return dynamic_cast<TopCnodeImp*>(item->GetTopCnode())->GetLabelView()->GetText().GetStdString();
  }
  auto* Settings() const { return dynamic_cast<SettingsControllerImp*>(item->GetSettingsControllerQ()); }
  auto* Backups() const { return dynamic_cast<BackupsControllerImp*>(item->GetBackupsControllerQ()); }
  std::optional<bool> Menu(long long id) const { return item->ResolveMainMenuItemEnabledFlagQ(id, nullptr); }
  // The answer of the application's chain, which asks the front window's
  // screens in turn (the Files screen lies below the item's).
  bool ChainMenu(long long id) const {
    Ui::Menu* const appMenu = MenuImpFromMenu(app->GetMainMenu())->GetItems()[0].submenu.get();
    return app->ChainResolveMainMenuItemEnabledFlag(id, appMenu);
  }

  TestInstance* app;
  Primary::ControllerImp* primary = nullptr;
  Window* window = nullptr;
  Places::ControllerImp* places = nullptr;
  ControllerImp* item = nullptr;
};

class ItemScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORVANE_REQUIRE_PRIVATE_KEYRING();
    Core::Keychain::DeleteSecretKey();
    fs::create_directories(out);
  }

  Core::Instance* Core() { return App::TheInstance->GetCore(); }
  int64_t AddItem(std::string const& title, std::string const& source) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    std::shared_ptr<Core::PlacesCnode> const places = Core()->GetPlacesCnode();
    return places->Create(*context,
                          Core::Place{String(std::string(title)), FileSystem::MakePath(source),
                                      FileSystem::MakePath(out), Core::BackupKind::Zip},
                          places->GetPlaceCount());
  }
  void Select(int64_t id, bool selected) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    if (selected) {
      Core()->GetSelectedPlacesCnode()->Select(*context, id);
    } else {
      Core()->GetSelectedPlacesCnode()->Deselect(*context, id);
    }
  }
  // Backs up the selected items from the Files screen's "Back Up" command
  // and leaves the run waiting for "Done".
  void BackUpSelected(Screens const& view) {
    ASSERT_EQ(Core()->GetKeyManagerCnode()->CreateKey().code, 0u);
    ASSERT_TRUE(view.places->HandleMainMenuItemSelected(MenuItemId::kBackUp));
    ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
    ASSERT_TRUE(TestSupport::PumpEventsUntil(
        [&] { return std::string(view.places->GetMachine()->GetStateName()) == "Finalizing"; }));
  }
  bool WaitForPhase(Core::Backuper::Phase phase) {
    return TestSupport::PumpEventsUntil([&] { return Core()->GetBackuperCnode()->GetPhase() == phase; },
                                        std::chrono::seconds(40));
  }
  std::vector<std::string> BackupFiles() const {
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(out)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Runs the application with the body once it has launched, then quits it,
  // also when the body stopped at a failed assertion.
  void Run(std::function<void(Screens& view)> const& body, int watchdogMilliseconds = 60000) {
    auto app = std::make_shared<TestInstance>();
    RunApplication(
        app,
        [&] {
          Screens view(app.get());
          body(view);
          NativeWindowFromWindow(app->GetPrimaryWindowQ().get())->close();
        },
        watchdogMilliseconds);
    EXPECT_TRUE(app->HasAcceptedQuit());
  }

  PrivateHomeScope home;
  std::string const out = home.Scratch() / "out";
};

TEST_F(ItemScreenTest, OpensFromItsRowOnSettingsAndSwitchesSegmentsWithTheirButtonsAndMenuCommands) {
  std::string const photos = home.Scratch() / "Photos";
  std::string const letters = home.Scratch() / "Letters";
  fs::create_directories(photos);
  fs::create_directories(letters);
  Main::Testing::WriteWholeFile(photos + "/a.jpg", "picture");
  Main::Testing::WriteWholeFile(letters + "/a.txt", "letter");
  Run(
      [&](Screens& view) {
        int64_t const photosId = AddItem("Photos", photos);
        int64_t const lettersId = AddItem("Letters", letters);
        Select(photosId, true);
        BackUpSelected(view);

        // The row's button: the finished run is finalised, the item shows on "Settings".
        view.Open(photosId);
        EXPECT_EQ(Core()->GetBackuperCnode()->GetPhase(), Core::Backuper::Phase::Idle);
        EXPECT_TRUE(view.ItemOnTop());
        EXPECT_EQ(view.item->GetPlaceId(), photosId);
        EXPECT_FALSE(view.item->IsShowingBackups());
        EXPECT_EQ(view.item->GetSegmentor()->GetSelectedItemIndexQ(), 0);
        EXPECT_EQ(view.Buttons(), "Remove");
        EXPECT_EQ(view.Title(), "Photos");
        ASSERT_NE(view.Settings(), nullptr);
        EXPECT_EQ(view.item->GetShownSegmentControllerQ(), static_cast<Ui::Controller*>(view.Settings()));
        EXPECT_TRUE(view.Settings()->IsEngaged());
        EXPECT_EQ(view.Settings()->GetPlaceId(), photosId);
        EXPECT_EQ(view.item->GetViews().at(String("SegmentContent")), view.Settings()->GetRootView());
        EXPECT_EQ(view.item->GetBackupsControllerQ(), nullptr) << "made when first shown";

        // "Backups": its buttons, and the navigator reads the item's backups as shown.
        view.Choose(Segment::Backups);
        EXPECT_TRUE(view.item->IsShowingBackups());
        EXPECT_EQ(view.Buttons(), "Prune Refresh");
        ASSERT_NE(view.Backups(), nullptr);
        EXPECT_TRUE(view.Backups()->IsEngaged());
        EXPECT_FALSE(view.Settings()->IsEngaged());
        EXPECT_EQ(view.Backups()->GetPlaceId(), photosId);
        EXPECT_EQ(view.item->GetViews().at(String("SegmentContent")), view.Backups()->GetRootView());
        EXPECT_TRUE(view.primary->NavigatorController_IsShowingBackupsOfPlace(photosId));
        EXPECT_FALSE(view.primary->NavigatorController_IsShowingBackupsOfPlace(lettersId));
        ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.item->GetPruneHolder()->IsEnabled(); }))
            << "the item's backup is listed";

        // Menu commands by segment, with and without the pruning sheet over the screen.
        struct MenuCase {
          char const* name;
          std::function<void()> step;
          bool prune;
          bool refresh;
        };
        for (MenuCase const& c : std::initializer_list<MenuCase>{
                 {"backups, one backup", [] {}, true, true},
                 {"settings", [&] { view.Choose(Segment::Settings); }, false, false},
                 {"backups again", [&] { view.Choose(Segment::Backups); }, true, true},
                 {"pruning sheet up",
                  [&] {
                    Screens::Press(view.item->GetPruneHolder());
                    view.Settle();
                  },
                  false, false},
                 {"sheet up, on settings", [&] { view.Choose(Segment::Settings); }, false, false},
                 {"sheet closed",
                  [&] {
                    view.item->PruningController_HandleFinished();
                    // As the desktop does once the sheet is gone.
                    NativeWindowFromWindow(view.window)->activateWindow();
                    view.Settle();
                  },
                  false, false},
                 {"sheet closed, on backups", [&] { view.Choose(Segment::Backups); }, true, true},
             }) {
          SCOPED_TRACE(c.name);
          c.step();
          EXPECT_EQ(view.Menu(MenuItemId::kPrune), c.prune);
          EXPECT_EQ(view.Menu(MenuItemId::kRefresh), c.refresh);
          EXPECT_EQ(view.Menu(MenuItemId::kBackUp), std::nullopt) << "not this screen's";
          EXPECT_EQ(view.ChainMenu(MenuItemId::kRefresh), c.refresh);
        }
        // The sheet was for this item alone.
        auto* pruning = dynamic_cast<Pruning::ControllerImp*>(view.item->GetPruningControllerQ());
        ASSERT_NE(pruning, nullptr);
        EXPECT_FALSE(pruning->IsEngaged());
        std::vector<String> const choices = pruning->GetPopUp()->GetTitles();
        ASSERT_FALSE(choices.empty());
        EXPECT_EQ(choices.front().GetStdString(), "1 most recent backup");

        // While a backup of the item is extracted, the navigator shows its
        // strip only when the item's own strip is not on screen: each switch
        // is passed on to it. The extraction's end waits for the event loop.
        {
          RevealRecorder reveals;
          auto* navigator = dynamic_cast<Navigator::ControllerImp*>(view.primary->GetNavigator());
          auto const navigatorShowsExtraction = [&] { return navigator->GetFlags()[String("Extracting")]; };
          std::string const into = home.Scratch() / "into";
          fs::create_directories(into);
          Core()->GetExtractorCnode()->Extract(photosId, Core::BackupKind::Zip,
                                               FileSystem::MakePath(out + "/" + BackupFiles().front()),
                                               FileSystem::MakePath(into));
          ASSERT_TRUE(Core()->GetExtractorCnode()->IsExtracting());
          EXPECT_FALSE(navigatorShowsExtraction());
          view.Choose(Segment::Settings, false);
          EXPECT_TRUE(navigatorShowsExtraction());
          view.Choose(Segment::Backups, false);
          EXPECT_FALSE(navigatorShowsExtraction());
          ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !Core()->GetExtractorCnode()->IsExtracting(); },
                                                   std::chrono::seconds(40)));
          EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
        }

        // "Refresh" has the item's destination read again: a backup put there
        // meanwhile is found, by the button and by the menu command.
        ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return Core()->GetHistoryCnode()->GetBackupCount() == 1; }));
        std::string const backup = out + "/" + BackupFiles().front();
        fs::copy_file(backup, out + "/Photos-20200101-0000.zip");
        Screens::Press(view.item->GetRefreshHolder());
        EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return Core()->GetHistoryCnode()->GetBackupCount() == 2; }));
        fs::copy_file(backup, out + "/Photos-20200102-0000.zip");
        EXPECT_TRUE(view.item->HandleMainMenuItemSelected(MenuItemId::kRefresh));
        EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return Core()->GetHistoryCnode()->GetBackupCount() == 3; }));
        EXPECT_FALSE(view.item->HandleMainMenuItemSelected(MenuItemId::kBackUp));

        // Back to "Settings": the backups segment lets go.
        view.Choose(Segment::Settings);
        EXPECT_FALSE(view.Backups()->IsEngaged());
        EXPECT_TRUE(view.Settings()->IsEngaged());
        EXPECT_EQ(view.Buttons(), "Remove");
        EXPECT_FALSE(view.primary->NavigatorController_IsShowingBackupsOfPlace(photosId));

        // Left on "Backups", then "Back": no segment stays engaged.
        view.Choose(Segment::Backups);
        Screens::Press(view.item->GetBackHolder());
        EXPECT_EQ(view.Top(), static_cast<Ui::Controller*>(view.places));
        EXPECT_FALSE(view.item->IsEngaged());
        EXPECT_EQ(view.item->GetShownSegmentControllerQ(), nullptr);
        EXPECT_FALSE(view.item->GetViews().contains(String("SegmentContent")));
        EXPECT_FALSE(view.Backups()->IsEngaged());
        EXPECT_FALSE(view.Settings()->IsEngaged());

        // Another item: the same screen, on "Settings", with that item.
        view.Open(lettersId);
        EXPECT_FALSE(view.item->IsShowingBackups());
        EXPECT_EQ(view.item->GetSegmentor()->GetSelectedItemIndexQ(), 0);
        EXPECT_EQ(view.Buttons(), "Remove");
        EXPECT_EQ(view.Title(), "Letters");
        EXPECT_EQ(view.Settings()->GetPlaceId(), lettersId);
        EXPECT_TRUE(view.Settings()->IsEngaged());
        EXPECT_FALSE(view.Backups()->IsEngaged());
      },
      60000);
}

// The screen's own owner: counts the switches it is told of.
struct CountingOwner : ControllerDelegate {
  explicit CountingOwner(StackController* stack) : stack(stack) {}
  StackController* ExistingPlaceController_GetStackController() override { return stack; }
  void ExistingPlaceController_HandleSegmentChanged() override { ++switches; }
  StackController* stack;
  int switches = 0;
};

TEST_F(ItemScreenTest, TheOwnerHearsOfTheUsersSwitchesOnly) {
  std::string const photos = home.Scratch() / "Photos";
  fs::create_directories(photos);
  Run([&](Screens& view) {
    int64_t const id = AddItem("Photos", photos);
    auto owner = std::make_shared<CountingOwner>(view.primary->GetFilesStackQ());
    std::shared_ptr<Controller> const screen = Controller::Create(owner);
    view.item = dynamic_cast<ControllerImp*>(screen.get());
    owner->stack->Push(screen.get(), [&] { screen->Engage(id); });
    EXPECT_EQ(owner->switches, 0);
    view.Choose(Segment::Backups);
    view.Choose(Segment::Settings);
    EXPECT_EQ(owner->switches, 2);
    Screens::Press(view.item->GetBackHolder());
    owner->stack->Push(screen.get(), [&] { screen->Engage(id); });
    EXPECT_EQ(owner->switches, 2) << "the program's choice of \"Settings\" is not the user's";
    owner->stack->Pop();
  });
}

TEST_F(ItemScreenTest, RemoveAsksAndOnlyAClickRemovesTheItemLeavingItsBackups) {
  std::string const photos = home.Scratch() / "Photos";
  fs::create_directories(photos);
  Main::Testing::WriteWholeFile(photos + "/a.jpg", "picture");
  Run(
      [&](Screens& view) {
        int64_t const id = AddItem("Photos", photos);
        Select(id, true);
        BackUpSelected(view);
        std::vector<std::string> const backups = BackupFiles();
        ASSERT_EQ(backups.size(), 1u);
        view.Open(id);
        ASSERT_TRUE(view.item->GetRemoveHolder()->IsEnabled());

        // Return and Escape choose "Cancel": nothing changes.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
          SCOPED_TRACE(key);
          AlertResponder alerts(AlertResponder::Key(key));
          Screens::Press(view.item->GetRemoveHolder());
          ASSERT_EQ(alerts.seen.size(), 1u);
          EXPECT_EQ(alerts.seen[0].text, "Remove item?");
          EXPECT_EQ(alerts.seen[0].informativeText, "No files or backups will be removed.");
          EXPECT_EQ(alerts.seen[0].icon, QMessageBox::Warning);
          EXPECT_EQ(alerts.seen[0].buttons, (std::vector<std::string>{"Remove", "Cancel"}));
          EXPECT_EQ(alerts.seen[0].buttonsWithShortcut, (std::vector<bool>{false, false}));
          EXPECT_TRUE(view.ItemOnTop());
          EXPECT_TRUE(Core()->GetPlacesCnode()->HasPlace(id));
        }
        {
          AlertResponder alerts(AlertResponder::Click("Cancel"));
          Screens::Press(view.item->GetRemoveHolder());
          EXPECT_TRUE(view.ItemOnTop());
          EXPECT_TRUE(Core()->GetPlacesCnode()->HasPlace(id));
        }
        // The list hears of the removal once the screen has gone back to it.
        std::vector<bool> listOnTopWhenDeleted;
        auto watcher = std::make_shared<TestSupport::CallbackNode>(
            [&] { listOnTopWhenDeleted.push_back(view.Top() == static_cast<Ui::Controller*>(view.places)); });
        Core()->GetPlacesCnode()->AddListener(watcher, Core::PlacesCnode::Signal_Delete());
        {
          AlertResponder alerts(AlertResponder::Click("Remove"));
          Screens::Press(view.item->GetRemoveHolder());
        }
        Core()->GetPlacesCnode()->RemoveListener(watcher);
        EXPECT_EQ(listOnTopWhenDeleted, std::vector<bool>{true});
        EXPECT_EQ(view.Top(), static_cast<Ui::Controller*>(view.places));
        EXPECT_FALSE(view.item->IsEngaged());
        EXPECT_FALSE(Core()->GetPlacesCnode()->HasPlace(id));
        EXPECT_EQ(BackupFiles(), backups) << "the backups stay where they are";
        view.Settle();
      },
      60000);
}

// "Remove" while a run goes on and waits for "Done": the item in the run
// keeps it off, another item has it unless it is selected, and "Done" gives
// it back; the button follows the backuper and the selection as they change.
TEST_F(ItemScreenTest, RemoveIsOffWhileTheItemTakesPartInARunOrIsSelected) {
  std::string const photos = home.Scratch() / "Photos";
  std::string const letters = home.Scratch() / "Letters";
  Main::Testing::MakeLargeTree(photos, 12);
  fs::create_directories(letters);
  Run(
      [&](Screens& view) {
        int64_t const photosId = AddItem("Photos", photos);
        int64_t const lettersId = AddItem("Letters", letters);
        ASSERT_EQ(Core()->GetKeyManagerCnode()->CreateKey().code, 0u);
        Select(photosId, true);

        view.Open(photosId);
        ToolbarButtonView::Holder* remove = view.item->GetRemoveHolder();
        EXPECT_TRUE(remove->IsEnabled()) << "selected, but no run";
        Core()->GetBackuperCnode()->BackUp(*Changeflow::MakeContext(nullptr));
        ASSERT_EQ(Core()->GetBackuperCnode()->GetPhase(), Core::Backuper::Phase::BackingUp);
        EXPECT_FALSE(remove->IsEnabled());
        {
          // Confirmed while the run holds the item: nothing is removed.
          App::Testing::AlertAnswerer alerts({"Remove"});
          view.item->ShowRemovePlaceAlert();
          EXPECT_TRUE(Core()->GetPlacesCnode()->HasPlace(photosId));
        }
        Screens::Press(view.item->GetBackHolder());

        // Another item: on unless selected, following the selection.
        view.Open(lettersId);
        remove = view.item->GetRemoveHolder();
        EXPECT_TRUE(remove->IsEnabled());
        Select(lettersId, true);
        EXPECT_FALSE(remove->IsEnabled());
        Select(lettersId, false);
        EXPECT_TRUE(remove->IsEnabled());
        EXPECT_TRUE(CanRemovePlace(*Core(), lettersId));
        EXPECT_FALSE(CanRemovePlace(*Core(), photosId));

        ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
        EXPECT_TRUE(remove->IsEnabled());
        EXPECT_FALSE(CanRemovePlace(*Core(), photosId)) << "its result waits for \"Done\"";
        Screens::Press(view.item->GetBackHolder());

        // The item of the finished run, reached without leaving the list's
        // run behind (as the navigator's Files row would show it): off until
        // "Done", which turns it on at once.
        auto* stack = view.primary->GetFilesStackQ();
        stack->Push(view.item, [&] { view.item->Engage(photosId); });
        EXPECT_FALSE(remove->IsEnabled());
        Core()->GetBackuperCnode()->Finalize(*Changeflow::MakeContext(nullptr));
        EXPECT_TRUE(remove->IsEnabled());
        Screens::Press(view.item->GetBackHolder());
      },
      90000);
}

}  // namespace
}  // namespace Main::Ui::ExistingPlace
