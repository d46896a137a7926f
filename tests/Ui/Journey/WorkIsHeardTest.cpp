// What a screen-reader user is told of work as it happens, in the running
// application over the real core, a private home and keyring: every step the
// screens show of the key's set-up, a backup run, a cancel, two extractions
// into one folder, Settings, the key's export and an item's screen reaches a
// window's status bar as a notification, in the words the screen shows.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "Core/Cryptor/Keychain.hpp"
#include "Support/AnnouncementRecorder.hpp"
#include "Support/FileLocks.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/Journey/JourneySupport.hpp"
#include "Ui/KeySetup/ExportController.hpp"

namespace Main::Ui::Journey {
namespace {

using App::Testing::AlertAnswerer;
using App::Testing::PrivateHomeScope;
using App::Testing::TestInstance;

class WorkIsHeardTest : public KeyringJourneyTest {
 protected:

  // A folder dropped on the Files screen, made a Zip item through the "New
  // Item" sheet.
  static void AddItem(Screens& view, std::string const& source, std::string const& destination) {
    Places::ListCnodeImp* list = view.FilesList();
    View* target = list->GetEmptyBg()->IsVisible() ? list->GetEmptyBg() : static_cast<View*>(list->GetListView());
    ASSERT_TRUE(DropFolder(view.window, target, source));
    Ui::Controller* sheet = view.Files()->GetNewPlaceControllerQ();
    ASSERT_NE(sheet, nullptr);
    Type(Named(sheet, "DestinationTextField"), destination);
    Choose(Named(sheet, "BackupKindPopUp"), static_cast<int>(Core::BackupKind::Zip));
    Click(Named(sheet, "AddButton"));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.Files()->GetModalSubcontrollerQ() == nullptr; }));
  }
  static void Tick(Screens& view, std::vector<std::string> const& titles) {
    for (std::string const& title : titles) {
      Places::DefaultRowViewImp* row = view.FileRow(title);
      ASSERT_NE(row, nullptr) << title;
      if (!LookAtCore()->GetSelectedPlacesCnode()->GetSelectedPlaceIds().Contains(row->GetPlaceId())) {
        Click(row->GetCheckbox());
      }
    }
  }
  // Waits until a message that contains the text was said.
  static bool WaitToHear(TestSupport::AnnouncementRecorder const& heard, std::string const& text) {
    return TestSupport::PumpEventsUntil([&] { return heard.Heard(text); });
  }

  PrivateHomeScope home;
  std::string const backups = home.Scratch() / "Backups";
};

TEST_F(WorkIsHeardTest, EachStepOfTheWorkIsSaidInTheScreensWords) {
  std::string const photos = home.Scratch() / "Photos";
  std::string const notes = home.Scratch() / "Notes";
  Main::Testing::MakeLargeTree(photos, 1);
  fs::create_directories(notes);
  Main::Testing::WriteWholeFile(notes + "/a.txt", "first thoughts");
  std::string const into = home.Scratch() / "Restored";
  fs::create_directories(into);
  std::string const keyFile = home.Scratch() / "Quorvane.encrypted-key";
  RevealRecorder reveals;
  AlertAnswerer alerts;
  RunScreens(std::make_shared<TestInstance>(), [&](Screens& view) {
    AddItem(view, photos, backups + "/Photos");
    AddItem(view, notes, backups + "/Notes");
    QWidget* const primary = NativeWindowFromWindow(view.window);
    TestSupport::AnnouncementRecorder heard;

    // "Back Up" without a key: the new key's page replaces the choice in the
    // sheet, and what it says is told in the window the sheet is over.
    Tick(view, {"Photos", "Notes"});
    view.ClickBigButton();
    KeySetup::DriverImp* setup = view.FilesKeySetup();
    ASSERT_NE(setup, nullptr);
    Click(Named(setup->GetInitialController(), "NewUserRadioButton"));
    Click(Named(setup->GetInitialController(), "ContinueButton"));
    EXPECT_TRUE(WaitToHear(heard,
                           "A new secret key has been created. It is highly recommended to make a secure "
                           "copy of the key."))
        << ::testing::PrintToString(heard.said);

    // The run: its steps, each row's outcome and the result.
    Click(Named(setup->GetNewController(), "DoneButton"));
    ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.BigButtonFace() == "Done"; }));
    EXPECT_TRUE(WaitToHear(heard, "2 items backed up successfully")) << ::testing::PrintToString(heard.said);
    for (char const* step : {"Preparing to back up 2 items", "Backing up 1 of 2 items", "Backing up 2 of 2 items",
                             "Photos: Backed up", "Notes: Backed up"}) {
      EXPECT_TRUE(heard.Heard(step)) << step << " in " << ::testing::PrintToString(heard.said);
    }
    for (QWidget* window : heard.windows) {
      EXPECT_EQ(window, primary);
    }
    view.ClickBigButton();
    ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Idle));

    // A cancelled run: the screen goes back to "Back Up", and says why.
    {
      Main::Testing::HeldFile held(backups + "/Notes");
      Tick(view, {"Notes"});
      view.ClickBigButton();
      ASSERT_EQ(view.BigButtonFace(), "Cancel");
      view.ClickBigButton();
    }
    EXPECT_TRUE(WaitToHear(heard, "Backing up canceled.")) << ::testing::PrintToString(heard.said);
    ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Idle));

    // Two extractions of one backup into one folder: what is extracted, the
    // name each extraction made, and the folder it went into.
    ASSERT_TRUE(view.Go("History"));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.HistoryRowsOf({"Photos"}).size() == 1; }));
    std::string const backup =
        fs::path(view.HistoryRowsOf({"Photos"}).front()->GetBackupItem().path->GetStdString()).filename();
    for (char const* made : {"Extracted \"Photos\" into Restored", "Extracted \"Photos-2\" into Restored"}) {
      PanelAnswerer panels({into});
      ASSERT_TRUE(Click(view.HistoryRowsOf({"Photos"}).front()->GetExtractButton()));
      ASSERT_TRUE(view.WaitUntilExtractionEnds());
      EXPECT_TRUE(WaitToHear(heard, made)) << ::testing::PrintToString(heard.said);
    }
    // (So small a backup is written before its first report: its title goes
    // from preparing to the end.)
    EXPECT_TRUE(heard.Heard("Preparing to extract \"" + backup + "\"")) << ::testing::PrintToString(heard.said);
    EXPECT_EQ(NamesIn(into), (std::vector<std::string>{"Photos", "Photos-2"}));

    // Settings: its section and what it says of the key.
    ASSERT_TRUE(view.Go("Settings"));
    EXPECT_TRUE(WaitToHear(heard,
                           "Secret Key. Quorvane uses a secret key to encrypt and decrypt backups. It is "
                           "highly recommended to make a secure copy of the key."))
        << ::testing::PrintToString(heard.said);

    // The key's export: the passphrases' mismatch as it shows, then the end.
    {
      PanelAnswerer panels({keyFile});
      Click(Named(view.KeySection(), "PresentExportButton"));
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.KeySection()->GetModalSubcontrollerQ() != nullptr; }));
    }
    Ui::Controller* exportPage = view.KeySection()->GetExportControllerQ();
    Type(Named(exportPage, "PassphraseTextField"), "correct horse");
    Type(Named(exportPage, "ConfirmationTextField"), "correct hose");
    Click(Named(exportPage, "ExportButton"));
    EXPECT_TRUE(WaitToHear(heard, "Passphrases do not match")) << ::testing::PrintToString(heard.said);
    EXPECT_EQ(heard.windows.back(), primary) << "a notification in a sheet would have the whole sheet read first";
    Type(Named(exportPage, "ConfirmationTextField"), "correct horse");
    Click(Named(exportPage, "ExportButton"));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.KeySection()->GetModalSubcontrollerQ() == nullptr; }));
    EXPECT_TRUE(WaitToHear(heard, "Secret key exported.")) << ::testing::PrintToString(heard.said);
    EXPECT_TRUE(fs::exists(keyFile));

    // An item's screen: whose it is.
    ASSERT_TRUE(view.Go("Files"));
    size_t const before = heard.said.size();
    ASSERT_TRUE(Click(view.FileRow("Photos")->GetDetailsButton()));
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return heard.said.size() > before && heard.said.back() == "Photos"; }))
        << ::testing::PrintToString(heard.said);
  });
  EXPECT_EQ(alerts.Texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace Main::Ui::Journey
