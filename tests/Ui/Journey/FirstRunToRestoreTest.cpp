// The whole road a user takes, through the screens alone, in the running
// application over the real core, a private home and keyring and the real
// Trash: from the first start to a restore, the secret key's export and
// import, pruning, an item's removal, and a start after quitting. A key
// deleted from the keyring stays loaded in the running program, so the user
// quits and imports it at the next start, where the program must ask for it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QRect>
#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/Cryptor/Keychain.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/KeyManager/KeyFile.hpp"
#include "Core/Settings/Cnode.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Ui/ExistingPlace/ExistingPlaceController.hpp"
#include "Ui/Journey/JourneySupport.hpp"
#include "Ui/KeySetup/ExportController.hpp"
#include "Ui/KeySetup/ImportController.hpp"
#include "Ui/KeySetup/InitialController.hpp"
#include "Ui/KeySetup/NewController.hpp"
#include "Ui/NewPlace/NewPlaceController.hpp"
#include "Ui/Pruning/PruningController.hpp"
#include "Ui/Shared/BackupProgressViewsCnode.hpp"

namespace Main::Ui::Journey {
namespace {

using App::Testing::AlertAnswerer;
using App::Testing::PrivateHomeScope;
using App::Testing::TestInstance;
using Main::Testing::TreeSnapshot;

char const kKeyItem[] = "Quorvane Secret Key";
char const kPassphrase[] = "correct horse";

// The restored tree against its source: contents, kinds, link targets,
// modes, times and user attributes. The encrypted format keeps no times for
// links, so a restored link there has the time of its making.
std::vector<std::string> CompareRestored(std::string const& source, std::string const& restored, bool encrypted) {
  TreeSnapshot expected = Main::Testing::TakeSnapshot(source);
  TreeSnapshot actual = Main::Testing::TakeSnapshot(restored);
  if (encrypted) {
    for (TreeSnapshot* snapshot : {&expected, &actual}) {
      for (auto& [path, entry] : *snapshot) {
        if (entry.kind == 'l') {
          entry.mtimeSeconds = 0;
        }
      }
    }
  }
  return Main::Testing::CompareSnapshots(expected, actual);
}

// Taken twice: with the mouse and the keyboard, and through accessibility alone.
class FirstRunToRestoreTest : public ::testing::TestWithParam<Road> {
 protected:
  void SetUp() override {
    CurrentRoad() = GetParam();
    QUORVANE_REQUIRE_PRIVATE_KEYRING();
    Core::Keychain::DeleteSecretKey();
    hasAttributes = Main::Testing::MakeRichTree(photos) && Main::Testing::MakeRichTree(letters);
  }
  void TearDown() override {
    Core::Keychain::DeleteSecretKey();
    CurrentRoad() = Road::PointerAndKeys;
  }

  // Clicks "Back Up" with both items selected (a click on each row's
  // checkbox that is not ticked), waits for the outcome and clicks "Done";
  // returns the new backup's name in each destination.
  std::map<std::string, std::string> BackUpBoth(Screens& view) {
    std::map<std::string, std::string> made;
    std::vector<std::string> const photosBefore = NamesIn(photosBackups);
    std::vector<std::string> const lettersBefore = NamesIn(lettersBackups);
    SelectAllRows(view);
    EXPECT_EQ(view.IdleLine(), "2 items selected");
    view.ClickBigButton();
    EXPECT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return view.BigButtonFace() == "Done"; }));
    EXPECT_EQ(view.ResultLine(), "2 items backed up successfully");
    view.ClickBigButton();
    EXPECT_TRUE(WaitForPhase(Core::Backuper::Phase::Idle));
    EXPECT_EQ(view.BigButtonFace(), "Back Up");
    for (auto const& [folder, before] :
         {std::pair{photosBackups, photosBefore}, std::pair{lettersBackups, lettersBefore}}) {
      std::vector<std::string> added;
      std::vector<std::string> const after = NamesIn(folder);
      std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
      EXPECT_EQ(added.size(), 1u) << folder;
      made[folder] = added.empty() ? std::string() : added.front();
    }
    return made;
  }
  static void SelectAllRows(Screens& view) {
    for (Places::DefaultRowViewImp* row : view.FileRows()) {
      if (!LookAtCore()->GetSelectedPlacesCnode()->GetSelectedPlaceIds().Contains(row->GetPlaceId())) {
        Click(row->GetCheckbox());
      }
    }
  }
  // Extracts the backup of the row from History into a new folder and
  // compares what came out with the source.
  void ExtractAndCompare(Screens& view, std::string const& extension, std::string const& source,
                         std::string const& into) {
    SCOPED_TRACE(into);
    fs::create_directories(into);
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !view.HistoryRows(extension).empty(); }));
    PanelAnswerer panels({into});
    ASSERT_TRUE(Click(view.HistoryRows(extension).front()->GetExtractButton()));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return panels.Spent(); }));
    ASSERT_TRUE(view.WaitUntilExtractionEnds());
    std::string const restored = into + "/" + fs::path(source).filename().string();
    EXPECT_EQ(NamesIn(into), std::vector<std::string>{fs::path(source).filename().string()});
    EXPECT_EQ(CompareRestored(source, restored, extension == ".encrypted"), std::vector<std::string>{});
  }

  PrivateHomeScope home;
  std::string const photos = home.Scratch() / "Pictures/Photos";
  std::string const letters = home.Scratch() / "Documents/Letters";
  std::string const backups = home.Scratch() / "Backups";
  std::string const photosBackups = backups + "/Photos";
  std::string const lettersBackups = backups + "/Letters";
  std::string const keyFile = home.Scratch() / "Quorvane.encrypted-key";
  std::string const trash = home.DataHome() + "/Trash";
  bool hasAttributes = false;
};

TEST_P(FirstRunToRestoreTest, FromAnEmptyFilesScreenToRestoredBackupsAndASecondStart) {
  if (!hasAttributes) {
    GTEST_LOG_(INFO) << "the file system here takes no user attributes; they are not compared";
  }
  RevealRecorder reveals;
  std::map<std::string, std::vector<std::string>> made;  // destination -> backups, oldest first

  // The first run: two items, the first backup, History, restores, the key
  // exported.
  auto first = std::make_shared<TestInstance>();
  auto alerts = std::make_unique<AlertAnswerer>();
  RunScreens(first, [&](Screens& view) {
    ASSERT_NE(view.Files(), nullptr);
    Places::ListCnodeImp* list = view.FilesList();
    ASSERT_TRUE(list->GetEmptyBg()->IsVisible()) << "an empty Files screen";

    // A folder dropped on the empty screen: the "New Item" sheet, a Zip item.
    ASSERT_TRUE(DropFolder(view.window, list->GetEmptyBg(), photos));
    auto* sheet = dynamic_cast<NewPlace::ControllerImp*>(view.Files()->GetNewPlaceControllerQ());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(view.Files()->GetModalSubcontrollerQ(), sheet);
    EXPECT_EQ(TextOf(Named(sheet, "SourceTextField")), photos);
    Type(Named(sheet, "DestinationTextField"), photosBackups);
    EXPECT_EQ(TextOf(Named(sheet, "DestinationWarningLabel")), "Destination folder does not exist and will be created");
    Choose(Named(sheet, "BackupKindPopUp"), static_cast<int>(Core::BackupKind::Zip));
    Click(Named(sheet, "AddButton"));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.Files()->GetModalSubcontrollerQ() == nullptr; }));
    EXPECT_EQ(view.FileRowTitles(), std::vector<std::string>{"Photos"});

    // "Add…" and its panel: an encrypted item beside it, its destination
    // suggested.
    {
      PanelAnswerer panels({letters});
      Click(Named(view.Files(), "AddButton"));
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.Files()->GetModalSubcontrollerQ() == sheet; }));
    }
    EXPECT_EQ(TextOf(Named(sheet, "SourceTextField")), letters);
    EXPECT_EQ(TextOf(Named(sheet, "DestinationTextField")), lettersBackups);
    Choose(Named(sheet, "BackupKindPopUp"), static_cast<int>(Core::BackupKind::Encrypted));
    Click(Named(sheet, "AddButton"));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.Files()->GetModalSubcontrollerQ() == nullptr; }));
    EXPECT_EQ(view.FileRowTitles(), (std::vector<std::string>{"Letters", "Photos"})) << "by title";

    // "Back Up" with no key: the set-up, a new key, then the run with its
    // progress.
    SelectAllRows(view);
    EXPECT_EQ(view.IdleLine(), "2 items selected");
    std::set<std::string> progress;
    auto* strip = dynamic_cast<BackupProgressViewsCnodeImp*>(view.Files()->GetBackupProgressViewsCnode());
    auto probe = std::make_shared<Probe>([&](Main::String const&) {
      if (strip->GetTitleLabel()->IsVisible()) {
        progress.insert(strip->GetTitleLabel()->GetText().GetStdString());
      }
    });
    for (char const* signal : {"PlaceMeasurementWillBegin", "PlaceArchivingWillBegin", "PlaceArchivingProgress"}) {
      LookAtCore()->GetBackuperCnode()->AddListener(probe, Main::String(signal));
    }
    view.ClickBigButton();
    KeySetup::DriverImp* setup = view.FilesKeySetup();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(setup->IsKeySetupControllerShown());
    Click(Named(setup->GetInitialController(), "NewUserRadioButton"));
    Click(Named(setup->GetInitialController(), "ContinueButton"));
    EXPECT_EQ(Main::Testing::CountPrivateKeyringItems(kKeyItem, kKeyItem), 1);
    Click(Named(setup->GetNewController(), "DoneButton"));
    EXPECT_FALSE(setup->IsKeySetupControllerShown());
    EXPECT_EQ(view.BigButtonFace(), "Cancel");
    ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
    LookAtCore()->GetBackuperCnode()->RemoveListener(probe);
    EXPECT_TRUE(progress.contains("Preparing to back up 2 items")) << ::testing::PrintToString(progress);
    EXPECT_TRUE(progress.contains("Backing up 2 of 2 items")) << ::testing::PrintToString(progress);
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.BigButtonFace() == "Done"; }));
    EXPECT_EQ(view.ResultLine(), "2 items backed up successfully");
    view.ClickBigButton();
    ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Idle));
    // Each row now tells of its last backup.
    for (char const* title : {"Photos", "Letters"}) {
      EXPECT_TRUE(TestSupport::PumpEventsUntil([&] {
        return TextOf(view.FileRow(title)->GetLastBackupDateLabel()) != "(hidden)" &&
               TextOf(view.FileRow(title)->GetNoBackupInfoLabel()) == "(hidden)";
      })) << title
          << ": " << TextOf(view.FileRow(title)->GetNoBackupInfoLabel());
    }
    for (std::string const& folder : {photosBackups, lettersBackups}) {
      ASSERT_EQ(NamesIn(folder).size(), 1u) << folder;
      made[folder].push_back(NamesIn(folder).front());
    }

    // History: both under "Today", each extracted into a new folder equal to
    // its source.
    ASSERT_TRUE(view.Go("History"));
    ASSERT_NE(view.HistoryScreen(), nullptr);
    // A control keeps the keyboard focus: the sidebar's list that was
    // clicked, else the new screen's first control.
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] {
      QWidget* const focused = NativeWindowFromWindow(view.window)->focusWidget();
      return focused != nullptr && focused->isVisible() && focused->focusPolicy() != Qt::NoFocus;
    }));
    ASSERT_TRUE(TestSupport::PumpEventsUntil(
        [&] { return view.HistoryRows(".zip").size() == 1 && view.HistoryRows(".encrypted").size() == 1; }));
    EXPECT_EQ(view.HistoryHeader(0), "Today");
    EXPECT_EQ(view.HistoryHeader(1), "(none)");
    ExtractAndCompare(view, ".zip", photos, home.Scratch() / "Restored/Zip");
    ExtractAndCompare(view, ".encrypted", letters, home.Scratch() / "Restored/Encrypted");
    EXPECT_EQ(reveals.calls.size(), 2u) << "each restore is shown in the file manager";

    // Settings: the key exported to a file.
    ASSERT_TRUE(view.Go("Settings"));
    ASSERT_NE(view.KeySection(), nullptr);
    EXPECT_EQ(view.KeyShown(), "Present");
    {
      PanelAnswerer panels({keyFile});
      Click(Named(view.KeySection(), "PresentExportButton"));
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.KeySection()->GetModalSubcontrollerQ() != nullptr; }));
      EXPECT_EQ(panels.titles, std::vector<std::string>{"Export Secret Key"});
    }
    Ui::Controller* exportPage = view.KeySection()->GetExportControllerQ();
    Type(Named(exportPage, "PassphraseTextField"), kPassphrase);
    Type(Named(exportPage, "ConfirmationTextField"), kPassphrase);
    Click(Named(exportPage, "ExportButton"));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.KeySection()->GetModalSubcontrollerQ() == nullptr; }));
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    EXPECT_EQ(static_cast<size_t>(st.st_size), Core::kKeyFileSize);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // The user deletes the key in the keyring's own program, then quits.
    ASSERT_EQ(Core::Keychain::DeleteSecretKey().code, Core::Keychain::Success);
    EXPECT_EQ(Main::Testing::CountPrivateKeyringItems(kKeyItem, kKeyItem), 0);
  });
  EXPECT_TRUE(first->HasAcceptedQuit());
  EXPECT_EQ(alerts->Texts(), std::vector<std::string>{});
  if (HasFailure()) {
    return;
  }

  // The second run: the key imported from its file, three more backups,
  // pruning, the encrypted item removed, the window moved and resized.
  QRect frame;
  auto second = std::make_shared<TestInstance>();
  alerts = std::make_unique<AlertAnswerer>(std::deque<std::string>{"Remove"});
  RunScreens(second, [&](Screens& view) {
    ASSERT_TRUE(view.Go("Settings"));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.KeyShown() == "Missing"; }));
    Click(Named(view.KeySection(), "MissingSetUpButton"));
    auto* setup = dynamic_cast<KeySetup::DriverImp*>(view.KeySection()->GetDriverQ());
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(setup->IsKeySetupControllerShown());
    Click(Named(setup->GetInitialController(), "ExistingUserRadioButton"));
    {
      PanelAnswerer panels({keyFile});
      Click(Named(setup->GetInitialController(), "ContinueButton"));
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] {
        auto* import = dynamic_cast<KeySetup::Import::ControllerImp*>(setup->GetImportController());
        return import != nullptr && import->GetPathQ().has_value();
      }));
    }
    Type(Named(setup->GetImportController(), "PassphraseTextField"), kPassphrase);
    Click(Named(setup->GetImportController(), "ImportButton"));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.KeyShown() == "Present"; }));
    EXPECT_FALSE(setup->IsKeySetupControllerShown());
    EXPECT_EQ(Main::Testing::CountPrivateKeyringItems(kKeyItem, kKeyItem), 1);

    // The encrypted backup extracts again with the imported key.
    ASSERT_TRUE(view.Go("History"));
    ExtractAndCompare(view, ".encrypted", letters, home.Scratch() / "Restored/Again");

    // Three more backups of both items.
    ASSERT_TRUE(view.Go("Files"));
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE(run);
      for (auto const& [folder, name] : BackUpBoth(view)) {
        made[folder].push_back(name);
      }
    }
    if (HasFailure()) {
      return;
    }

    // "Prune" in History, keeping 2: the older ones go to the Trash.
    ASSERT_TRUE(view.Go("History"));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.HistoryStatus().rfind("8 backups, ", 0) == 0; }))
        << view.HistoryStatus();
    Click(Named(view.HistoryScreen(), "PruneButton"));
    Ui::Controller* pruning = view.HistoryScreen()->GetPruningControllerQ();
    ASSERT_NE(pruning, nullptr);
    ASSERT_EQ(view.HistoryScreen()->GetModalSubcontrollerQ(), pruning);
    Choose(Named(pruning, "FilterPopUp"), 1);
    EXPECT_EQ(TextOf(Named(pruning, "ResultLabel")).rfind("4 backups with a combined size of ", 0), 0u)
        << TextOf(Named(pruning, "ResultLabel"));
    Click(Named(pruning, "RemoveButton"));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.HistoryStatus().rfind("4 backups, ", 0) == 0; }))
        << view.HistoryStatus();
    std::vector<std::string> trashed;
    for (std::string const& folder : {photosBackups, lettersBackups}) {
      std::vector<std::string> const& all = made[folder];
      ASSERT_EQ(all.size(), 4u);
      std::vector<std::string> kept{all[2], all[3]};
      std::sort(kept.begin(), kept.end());
      EXPECT_EQ(NamesIn(folder), kept) << "the two newest stay";
      trashed.insert(trashed.end(), {all[0], all[1]});
    }
    std::sort(trashed.begin(), trashed.end());
    EXPECT_EQ(NamesIn(trash + "/files"), trashed);
    EXPECT_EQ(NamesIn(trash + "/info").size(), 4u);

    // The encrypted item removed from its screen; its backups stay.
    ASSERT_TRUE(view.Go("Files"));
    Places::DefaultRowViewImp* row = view.FileRow("Letters");
    ASSERT_NE(row, nullptr);
    Click(row->GetDetailsButton());
    Ui::Controller* item = view.Files()->GetExistingPlaceControllerQ();
    ASSERT_NE(item, nullptr);
    Click(Named(item, "RemoveButton"));
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] {
      return view.FileRowTitles() == std::vector<std::string>{"Photos"};
    })) << ::testing::PrintToString(view.FileRowTitles());
    EXPECT_EQ(alerts->Texts(), std::vector<std::string>{"Remove item?"});
    EXPECT_EQ(NamesIn(lettersBackups).size(), 2u);

    // The window moved and made smaller (within the screen, so that the
    // next start has no reason to fit it again), then Quit.
    QWidget* native = NativeWindowFromWindow(view.window);
    QRect const before = native->geometry();
    // (Qt reads the settings' folder once per process: a repeated run in one
    // process starts from the frame the last one left.)
    native->move(before.x() < 45 ? 60 : 30, 40);
    QSize const smaller(std::max(native->minimumWidth(), native->width() - 100),
                        std::max(native->minimumHeight(), native->height() - 100));
    native->resize(smaller);
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return native->geometry().size() == smaller; }));
    EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
    frame = native->geometry();
    EXPECT_NE(frame, before);
  });
  EXPECT_TRUE(second->HasAcceptedQuit());
  alerts.reset();
  if (HasFailure()) {
    return;
  }

  // The third start shows what the second left: the item, the pruning
  // choice, the last-used values and the window's frame.
  auto third = std::make_shared<TestInstance>();
  RunScreens(third, [&](Screens& view) {
    Settle(view.window);
    EXPECT_EQ(view.FileRowTitles(), std::vector<std::string>{"Photos"});
    EXPECT_EQ(NativeWindowFromWindow(view.window)->geometry(), frame);
    EXPECT_EQ(LookAtCore()->GetSettingsCnode()->GetPruningMode(), Core::History::PruningMode::Keep2MostRecentBackups);
    // "Add…" offers the last-used destination's sibling again.
    std::string const music = home.Scratch() / "Music";
    fs::create_directories(music);
    {
      PanelAnswerer panels({music});
      Click(Named(view.Files(), "AddButton"));
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.Files()->GetModalSubcontrollerQ() != nullptr; }));
    }
    auto* sheet = dynamic_cast<NewPlace::ControllerImp*>(view.Files()->GetNewPlaceControllerQ());
    EXPECT_EQ(TextOf(Named(sheet, "DestinationTextField")), backups + "/Music");
    EXPECT_EQ(sheet->GetBackupKind(), Core::BackupKind::Encrypted);
    Click(Named(sheet, "CancelButton"));
  });
  EXPECT_TRUE(third->HasAcceptedQuit());
}

INSTANTIATE_TEST_SUITE_P(Roads, FirstRunToRestoreTest, ::testing::Values(Road::PointerAndKeys, Road::Accessibility),
                         [](::testing::TestParamInfo<Road> const& info) { return std::string(RoadName(info.param)); });

}  // namespace
}  // namespace Main::Ui::Journey
