// The pruning sheet over the real core on a private home: its texts in both
// modes, the summary and the button as the choice changes, the choice kept
// after "Cancel", the sheet opened from the History screen's "Prune", and the
// three oldest of five backups moved to the freedesktop Trash of the private
// data folder while the two newest stay; a screen reader is told the summary
// of each choice and, at the end, how many backups went to the Trash.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Settings/Cnode.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Support/AnnouncementRecorder.hpp"
#include "Support/EventLoop.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/History/HistoryController.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Primary/PrimaryController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"
#include "Ui/Pruning/PruningController.hpp"

// Qt's own entry for a typed key's shortcut (what its test library calls).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, QString const& text, bool autoRepeat,
                                               ushort count);

namespace Main::Ui::Pruning {
namespace {

namespace fs = std::filesystem;
using App::Testing::AlertAnswerer;
using App::Testing::PrivateHomeScope;
using App::Testing::RunApplication;
using App::Testing::TestInstance;
using Core::History::PruningMode;

TEST(PruningModeTitleTest, ShortForOneItemAndForEachItemForAll) {
  struct Case {
    PruningMode pruningMode;
    char const* oneItem;
  };
  for (Case const& c : {Case{PruningMode::Keep1MostRecentBackup, "1 most recent backup"},
                        Case{PruningMode::Keep2MostRecentBackups, "2 most recent backups"},
                        Case{PruningMode::Keep3MostRecentBackups, "3 most recent backups"},
                        Case{PruningMode::Keep5MostRecentBackups, "5 most recent backups"},
                        Case{PruningMode::Keep10MostRecentBackups, "10 most recent backups"}}) {
    EXPECT_EQ(MakePruningModeTitle(c.pruningMode, Mode::OnePlace).GetStdString(), c.oneItem);
    EXPECT_EQ(MakePruningModeTitle(c.pruningMode, Mode::AllPlaces).GetStdString(),
              std::string(c.oneItem) + " for each item");
  }
}

TEST(PruningMovedToTrashTextTest, SaysHowManyWentAndOfHowManyWhenFewerWent) {
  struct Case {
    long long moved;
    long long counted;
    char const* text;
  };
  for (Case const& c : {Case{1, 1, "1 backup moved to the Trash."}, Case{3, 3, "3 backups moved to the Trash."},
                        Case{1, 3, "1 of 3 backups moved to the Trash."},
                        Case{2, 3, "2 of 3 backups moved to the Trash."},
                        Case{0, 2, "No backups moved to the Trash."}}) {
    EXPECT_EQ(MakeMovedToTrashText(c.moved, c.counted).GetStdString(), c.text) << c.moved << " of " << c.counted;
  }
}

TEST(PruningMovedToTrashTextTest, SaysHowManyStayedAndWhyInTheSystemsWords) {
  struct Case {
    long long unmoved;
    FileSystem::TrashFailure failure;
    char const* text;
  };
  for (Case const& c :
       {Case{1, {EROFS, std::nullopt}, "1 backup could not be moved to the Trash: Read-only file system."},
        Case{2, {EACCES, std::nullopt}, "2 backups could not be moved to the Trash: Permission denied."},
        Case{3, {ENOSPC, FileSystem::MakePath(std::string("/home/me/.local/share/Trash"))},
             "3 backups could not be moved to the Trash: the Trash folder /home/me/.local/share/Trash cannot be "
             "used (No space left on device)."}}) {
    EXPECT_EQ(MakeNotMovedToTrashText(c.unmoved, c.failure).GetStdString(), c.text);
  }
}

class RecordingOwner final : public ControllerDelegate {
 public:
  void PruningController_HandleFinished() override { ++finished; }
  int finished = 0;
};

std::vector<std::string> Titles(ControllerImp const& sheet) {
  std::vector<std::string> titles;
  for (String const& title : sheet.GetPopUp()->GetTitles()) {
    titles.push_back(title.GetStdString());
  }
  return titles;
}

std::set<std::string> FileNames(fs::path const& folder) {
  std::set<std::string> names;
  if (fs::exists(folder)) {
    for (fs::directory_entry const& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
  }
  return names;
}

// Program errors stop the program before the core is reached.
TEST(PruningSheetDeathTest, BrokenPreconditionsStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto const noCore = [] { return static_cast<Core::Instance*>(nullptr); };
  struct Made {
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
    std::shared_ptr<Controller> made;
    ControllerImp* sheet = nullptr;
  };
  auto const make = [noCore] {
    Made m;
    m.made = ControllerImp::Make(m.owner, noCore);
    m.sheet = dynamic_cast<ControllerImp*>(m.made.get());
    return m;
  };
  struct DeathCase {
    char const* name;
    std::function<void()> run;
  };
  std::vector<DeathCase> const cases = {
      {"an empty delegate", [noCore] { ControllerImp::Make(std::weak_ptr<ControllerDelegate>(), noCore); }},
      {"an empty listener delegate", [noCore] { ListenerCnode::Create(std::weak_ptr<ListenerCnodeDelegate>(), noCore); }},
      {"the size while not engaged", [make] { make().sheet->GetPreferredSize(1.0); }},
      {"all items with a place id", [make] { make().sheet->Engage(Mode::AllPlaces, 7); }},
      {"one item without a place id", [make] { make().sheet->Engage(Mode::OnePlace, std::nullopt); }},
      {"another button",
       [make] {
         std::shared_ptr<SystemButtonView::Instance> const stranger = SystemButtonView::Make();
         make().sheet->SystemButtonView_HandlePressed(stranger.get());
       }},
      {"another pop-up",
       [make] {
         std::shared_ptr<DropdownView::Instance> const stranger = DropdownView::Make();
         make().sheet->HandleDropdownSelectionChanged(stranger.get());
       }},
      {"the pop-up with nothing selected",
       [make] {
         Made m = make();
         m.sheet->GetPopUp()->SetSelectedIndexQ(std::nullopt);
         m.sheet->HandleDropdownSelectionChanged(m.sheet->GetPopUp());
       }},
  };
  for (DeathCase const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.run(), "Check failed");
  }
}

class PruningSheetTest : public ::testing::Test {
 protected:
  Core::Instance* Core() { return App::TheInstance->GetCore(); }
  std::shared_ptr<Core::History::Cnode> History() { return Core()->GetHistoryCnode(); }
  PruningMode SavedMode() { return Core()->GetSettingsCnode()->GetPruningMode(); }

  // An item whose five backups were written at distinct minutes, oldest
  // first, each a hundred bytes larger than the one before.
  int64_t AddItemWithBackups(std::string const& title, std::vector<std::string> const& minutes) {
    std::string const source = home.Scratch() / title;
    fs::create_directories(source);
    Main::Testing::WriteWholeFile(source + "/a.txt", "a");
    std::string const out = home.Scratch() / ("out-" + title);
    fs::create_directories(out);
    for (size_t index = 0; index < minutes.size(); ++index) {
      Main::Testing::WriteWholeFile(out + "/" + BackupName(title, minutes[index]),
                                    std::string((index + 1) * 100, 'z'));
    }
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    std::shared_ptr<Core::PlacesCnode> const places = Core()->GetPlacesCnode();
    return places->Create(*context,
                          Core::Place{String(std::string(title)), FileSystem::MakePath(source),
                                      FileSystem::MakePath(out), Core::BackupKind::Zip},
                          places->GetPlaceCount());
  }
  static std::string BackupName(std::string const& title, std::string const& minute) {
    return title + "-20261201-10" + minute + ".zip";
  }
  bool WaitForBackupCount(int64_t count) {
    return TestSupport::PumpEventsUntil([&] { return History()->GetBackupCount() == count; },
                                        std::chrono::seconds(20));
  }
  // As the user picks an item of the pop-up.
  static void Choose(ControllerImp* sheet, int64_t index) {
    sheet->GetPopUp()->SetSelectedIndexQ(index);
    sheet->HandleDropdownSelectionChanged(sheet->GetPopUp());
  }
  static double EndBottom(ControllerImp* sheet) {
    Rect const end = sheet->GetEndBox()->GetFramePt();
    return end.origin.y + end.size.height;
  }
  // The History screen of the application's window, shown; null when it is not there.
  static History::ControllerImp* ShowHistory(TestInstance& app) {
    auto* primary = dynamic_cast<Primary::ControllerImp*>(app.GetPrimaryWindowQ()->GetPrimaryController().get());
    EXPECT_NE(primary, nullptr);
    if (primary == nullptr) {
      return nullptr;
    }
    primary->GetNavigator()->SelectDetail(Navigator::DetailSelection::History);
    auto* screen = dynamic_cast<History::ControllerImp*>(primary->GetHistoryQ());
    QApplication::processEvents();
    return screen;
  }
  // As the user presses the screen's "Prune": the sheet it shows.
  static ControllerImp* PressPrune(History::ControllerImp& screen) {
    CustomButtonView::Instance* prune = screen.GetPruneHolder()->GetButtonView();
    prune->GetDelegate()->HandleCustomButtonViewPress(prune);
    return dynamic_cast<ControllerImp*>(screen.GetPruningControllerQ());
  }

  PrivateHomeScope home;
};

TEST_F(PruningSheetTest, OneItemShortTextsSummaryByChoiceAndTheChoiceSavedAtOnce) {
  auto app = std::make_shared<TestInstance>();
  RunApplication(app, [&] {
    int64_t const photos = AddItemWithBackups("Photos", {"01", "02", "03", "04", "05"});
    // Another item's backups never count for this one.
    AddItemWithBackups("Letters", {"01", "02", "03", "04", "05", "06", "07"});
    ASSERT_TRUE(WaitForBackupCount(12));

    auto owner = std::make_shared<RecordingOwner>();
    std::shared_ptr<Controller> const made = ControllerImp::Make(owner, [] { return App::TheInstance->GetCore(); });
    auto* sheet = dynamic_cast<ControllerImp*>(made.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetTitle().GetStdString(), "Prune Backups");
    EXPECT_EQ(sheet->GetFirstLabel()->GetText().GetStdString(), "Keep");
    EXPECT_EQ(sheet->GetSecondLabel()->GetText().GetStdString(), "and move older backups to the Trash.");
    EXPECT_EQ(sheet->GetCancelButton()->GetTitle().GetStdString(), "Cancel");
    EXPECT_EQ(sheet->GetRemoveButton()->GetTitle().GetStdString(), "Remove Old Backups");
    // Escape is "Cancel"; Return belongs to no button.
    EXPECT_EQ(sheet->GetCancelButton()->GetKeyboardInputQ(),
              std::optional<KeyboardInput>(KeyboardInput::MakeNoncharKey(kNoncharKeyEscape, {})));
    EXPECT_EQ(sheet->GetRemoveButton()->GetKeyboardInputQ(), std::nullopt);

    sheet->Engage(Mode::OnePlace, photos);
    EXPECT_EQ(Titles(*sheet), (std::vector<std::string>{"1 most recent backup", "2 most recent backups",
                                                         "3 most recent backups", "5 most recent backups",
                                                         "10 most recent backups"}));
    EXPECT_EQ(sheet->GetPopUp()->GetSelectedIndexQ(), std::optional<int64_t>(2)) << "the default keeps 3";
    double const pixelsPerPoint = sheet->GetRootView()->GetPixelsPerPoint();
    Size const size = sheet->GetPreferredSize(pixelsPerPoint);
    EXPECT_EQ(size.width, RoundPtToPixels(kSheetWidthPt, pixelsPerPoint));
    EXPECT_EQ(size.height, EndBottom(sheet));
    EXPECT_GT(size.height, 100.0);

    // The summary and the button by choice; each new choice is saved at once.
    struct Case {
      int64_t index;
      PruningMode saved;
      Core::History::PruningInfo info;
      std::string text;
    };
    for (Case const& c : {
             Case{1, PruningMode::Keep2MostRecentBackups, {3, 600}, "3 backups with a combined size of "},
             Case{4, PruningMode::Keep10MostRecentBackups, {0, 0}, "No matching old backups."},
             Case{2, PruningMode::Keep3MostRecentBackups, {2, 300}, "2 backups with a combined size of "},
             Case{3, PruningMode::Keep5MostRecentBackups, {0, 0}, "No matching old backups."},
             Case{0, PruningMode::Keep1MostRecentBackup, {4, 1000}, "4 backups with a combined size of "},
         }) {
      SCOPED_TRACE(c.index);
      Choose(sheet, c.index);
      EXPECT_EQ(SavedMode(), c.saved);
      std::string const text = sheet->GetResultLabel()->GetText().GetStdString();
      EXPECT_EQ(text, Core::FormatPruningSummaryText(c.info).GetStdString());
      EXPECT_EQ(text.rfind(c.text, 0), 0u);
      EXPECT_EQ(sheet->GetRemoveButton()->IsEnabled(), c.info.backupCount >= 1);
      EXPECT_EQ(sheet->GetRootView()->GetFramePt().size.height, EndBottom(sheet));
    }
    EXPECT_EQ(owner->finished, 0);

    // "Cancel" only tells the owner; the choice stays saved.
    sheet->SystemButtonView_HandlePressed(sheet->GetCancelButton());
    EXPECT_EQ(owner->finished, 1);
    sheet->Disengage();
    EXPECT_EQ(SavedMode(), PruningMode::Keep1MostRecentBackup);
    sheet->Engage(Mode::OnePlace, photos);
    EXPECT_EQ(sheet->GetPopUp()->GetSelectedIndexQ(), std::optional<int64_t>(0));

    // A backup written while the sheet is up shows in the summary.
    std::string const out = home.Scratch() / "out-Photos";
    Main::Testing::WriteWholeFile(out + "/" + BackupName("Photos", "06"), std::string(600, 'z'));
    Core()->GetMonitorCnode()->RefreshAllPlaceStatuses();
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] {
      return sheet->GetResultLabel()->GetText() ==
             Core::FormatPruningSummaryText(Core::History::PruningInfo{5, 1500});
    }));
    EXPECT_EQ(sheet->GetRootView()->GetFramePt().size.height, EndBottom(sheet));
    sheet->Disengage();
    NativeWindowFromWindow(app->GetPrimaryWindowQ().get())->close();
  });
  EXPECT_TRUE(app->HasAcceptedQuit());
}

TEST_F(PruningSheetTest, PruneFromHistoryMovesTheThreeOldestToTheTrashAndKeepsTheTwoNewest) {
  auto app = std::make_shared<TestInstance>();
  RunApplication(app, [&] {
    AddItemWithBackups("Photos", {"01", "02", "03", "04", "05"});
    ASSERT_TRUE(WaitForBackupCount(5));
    History::ControllerImp* const screen = ShowHistory(*app);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->GetPruneHolder()->IsEnabled());
    TestSupport::AnnouncementRecorder heard;

    ControllerImp* sheet = PressPrune(*screen);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->IsEngaged());
    EXPECT_EQ(Titles(*sheet),
              (std::vector<std::string>{"1 most recent backup for each item", "2 most recent backups for each item",
                                        "3 most recent backups for each item", "5 most recent backups for each item",
                                        "10 most recent backups for each item"}));
    Choose(sheet, 1);
    EXPECT_EQ(sheet->GetResultLabel()->GetText().GetStdString(),
              Core::FormatPruningSummaryText(Core::History::PruningInfo{3, 600}).GetStdString());
    EXPECT_EQ(sheet->GetResultLabel()->GetText().GetStdString().rfind("3 backups with a combined size of ", 0), 0u);
    // The new summary is said, in the window the sheet is over.
    QWidget* const primary = NativeWindowFromWindow(app->GetPrimaryWindowQ().get());
    EXPECT_TRUE(TestSupport::PumpEventsUntil(
        [&] { return heard.said == std::vector<std::string>{sheet->GetResultLabel()->GetText().GetStdString()}; }))
        << ::testing::PrintToString(heard.said);
    EXPECT_EQ(heard.windows, std::vector<QWidget*>{primary});
    // Choosing it again changes nothing, and says nothing.
    Choose(sheet, 1);
    EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
    EXPECT_EQ(heard.said.size(), 1u) << ::testing::PrintToString(heard.said);
    sheet->SystemButtonView_HandlePressed(sheet->GetCancelButton());
    EXPECT_FALSE(sheet->IsEngaged());
    EXPECT_EQ(SavedMode(), PruningMode::Keep2MostRecentBackups);

    // Opened again: the same sheet, on the saved choice.
    EXPECT_EQ(PressPrune(*screen), sheet);
    EXPECT_EQ(sheet->GetPopUp()->GetSelectedIndexQ(), std::optional<int64_t>(1));
    ASSERT_TRUE(sheet->GetRemoveButton()->IsEnabled());
    sheet->SystemButtonView_HandlePressed(sheet->GetRemoveButton());
    EXPECT_FALSE(sheet->IsEngaged()) << "the sheet does not wait for the move";
    ASSERT_TRUE(WaitForBackupCount(2));
    // Once the backups are in the Trash, how many went there is said.
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return heard.Heard("3 backups moved to the Trash."); }))
        << ::testing::PrintToString(heard.said);
    EXPECT_EQ(heard.windows.back(), primary);

    std::string const out = home.Scratch() / "out-Photos";
    fs::path const trash = fs::path(home.Scratch() / "data") / "Trash";
    std::set<std::string> const oldest{"Photos-20261201-1001.zip", "Photos-20261201-1002.zip",
                                       "Photos-20261201-1003.zip"};
    EXPECT_EQ(FileNames(out), (std::set<std::string>{"Photos-20261201-1004.zip", "Photos-20261201-1005.zip"}));
    EXPECT_EQ(FileNames(trash / "files"), oldest);
    std::set<std::string> infos;
    for (std::string const& name : oldest) {
      infos.insert(name + ".trashinfo");
    }
    EXPECT_EQ(FileNames(trash / "info"), infos);
    ASSERT_TRUE(TestSupport::PumpEventsUntil(
        [&] { return screen->GetStatusLabel()->GetText().GetStdString().rfind("2 backups, ", 0) == 0; }));

    // Nothing left to prune.
    EXPECT_EQ(PressPrune(*screen), sheet);
    EXPECT_EQ(sheet->GetResultLabel()->GetText().GetStdString(), "No matching old backups.");
    EXPECT_FALSE(sheet->GetRemoveButton()->IsEnabled());
    sheet->HandleCloseRequest();
    EXPECT_FALSE(sheet->IsEngaged());
    NativeWindowFromWindow(app->GetPrimaryWindowQ().get())->close();
  });
  EXPECT_TRUE(app->HasAcceptedQuit());
}

// When no Trash can take the backups (here the home Trash is a file), they
// stay where they were, and the end of the prune is an alert that says how
// many went, how many did not and why; nothing claims they went.
TEST_F(PruningSheetTest, APruneNoTrashCanTakeEndsWithAnAlertThatSaysWhyTheBackupsStayed) {
  auto app = std::make_shared<TestInstance>();
  RunApplication(app, [&] {
    AddItemWithBackups("Photos", {"01", "02", "03", "04", "05"});
    ASSERT_TRUE(WaitForBackupCount(5));
    Main::Testing::WriteWholeFile(home.DataHome() + "/Trash", "");
    History::ControllerImp* const screen = ShowHistory(*app);
    ASSERT_NE(screen, nullptr);
    TestSupport::AnnouncementRecorder heard;
    AlertAnswerer alerts;

    ControllerImp* sheet = PressPrune(*screen);
    ASSERT_NE(sheet, nullptr);
    Choose(sheet, 1);
    sheet->SystemButtonView_HandlePressed(sheet->GetRemoveButton());
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !alerts.seen.empty(); }));
    EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
    ASSERT_EQ(alerts.seen.size(), 1u);
    EXPECT_EQ(alerts.seen[0].text, "No backups moved to the Trash.");
    EXPECT_EQ(alerts.seen[0].informativeText, "3 backups could not be moved to the Trash: the Trash folder " +
                                                  home.DataHome() + "/Trash cannot be used (Not a directory).");
    EXPECT_EQ(alerts.seen[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(alerts.seen[0].icon, QMessageBox::Warning);
    for (std::string const& said : heard.said) {
      EXPECT_EQ(said.find("moved to the Trash"), std::string::npos) << said;
    }
    EXPECT_EQ(FileNames(home.Scratch() / "out-Photos").size(), 5u);
    EXPECT_EQ(History()->GetBackupCount(), 5);
    NativeWindowFromWindow(app->GetPrimaryWindowQ().get())->close();
  });
  EXPECT_TRUE(app->HasAcceptedQuit());
}

// Escape presses "Cancel" a moment later, after the button shows the press. A
// click that closes the sheet in between comes first; the late press then
// finds its button gone from the screen and does nothing (it used to close
// the sheet a second time, which stopped the program).
TEST_F(PruningSheetTest, EscapesLatePressAfterAClickClosedTheSheetDoesNothing) {
  auto app = std::make_shared<TestInstance>();
  RunApplication(app, [&] {
    AddItemWithBackups("Photos", {"01", "02", "03"});
    ASSERT_TRUE(WaitForBackupCount(3));
    History::ControllerImp* const screen = ShowHistory(*app);
    ASSERT_NE(screen, nullptr);
    ControllerImp* const sheet = PressPrune(*screen);
    ASSERT_NE(sheet, nullptr);

    struct Case {
      char const* name;
      std::function<SystemButtonView::Instance*()> clicked;
    };
    for (Case const& c : {Case{"Cancel", [&] { return sheet->GetCancelButton(); }},
                          Case{"Remove Old Backups", [&] { return sheet->GetRemoveButton(); }}}) {
      SCOPED_TRACE(c.name);
      if (!sheet->IsEngaged()) {
        ASSERT_EQ(PressPrune(*screen), sheet);
      }
      Choose(sheet, 0);
      QWidget* const sheetWindow = NativeWindowFromWindow(sheet->GetRootView()->GetWindowQ());
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return QApplication::activeWindow() == sheetWindow; }));
      QWidget* focus = QApplication::focusWidget();
      ASSERT_TRUE(qt_sendShortcutOverrideEvent(focus != nullptr ? focus : sheetWindow, 0, Qt::Key_Escape,
                                               Qt::NoModifier, QStringLiteral("\x1b"), false, 1));
      EXPECT_TRUE(sheet->IsEngaged()) << "the press shows first";
      QWidget* const button = ViewCoreImp::FromView(c.clicked())->GetNativeView();
      QPointF const center = QRectF(button->rect()).center();
      for (QEvent::Type const type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, center, button->mapToGlobal(center), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
      }
      EXPECT_FALSE(sheet->IsEngaged());
      // Cancel shows the press until its late click has come.
      auto* const cancel = qobject_cast<QAbstractButton*>(ViewCoreImp::FromView(sheet->GetCancelButton())->GetNativeView());
      ASSERT_NE(cancel, nullptr);
      EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return !cancel->isDown(); }));
      EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
      EXPECT_FALSE(sheet->IsEngaged());
    }
    EXPECT_TRUE(WaitForBackupCount(1)) << "Remove keeps the most recent";
    NativeWindowFromWindow(app->GetPrimaryWindowQ().get())->close();
  });
  EXPECT_TRUE(app->HasAcceptedQuit());
}

}  // namespace
}  // namespace Main::Ui::Pruning
