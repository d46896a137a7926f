// The journeys that go wrong, each driven through the screens in the running
// application over the real core, a private home and keyring: each ends in
// the alert or text the screens give for it, with nothing lost. A
// destination deleted between two backups is made again; a destination on a
// full file system, a source that vanished, a keyring that stays locked, a
// damaged backup and a quit asked for while a backup runs each leave the
// sources, the other backups and the items as they were.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/Cryptor/Keychain.hpp"
#include "Support/FileLocks.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/Journey/JourneySupport.hpp"
#include "Ui/NewPlace/NewPlaceController.hpp"

namespace Main::Ui::Journey {
namespace {

using App::Testing::AlertAnswerer;
using App::Testing::PrivateHomeScope;
using App::Testing::TestInstance;
using Main::Testing::TakeSnapshot;

// Name looked up in the private keyring, passed as both arguments to CountPrivateKeyringItems; the
// tests expect exactly one such item once an encrypted item has backed up.
char const kKeyItem[] = "Quorvane Secret Key";

// Each test gets its own private home from the fixture, so the folders made under its scratch and
// the Backups folder never outlive the test; the static helpers drive the screens only through
// clicks, typing and drops.
class JourneysThatGoWrongTest : public KeyringJourneyTest {
 protected:

  // A folder dropped on the Files screen, made an item of the kind through
  // the "New Item" sheet with the destination typed in.
  static void AddItem(Screens& view, std::string const& source, std::string const& destination, Core::BackupKind kind) {
    // With no items yet the list shows its empty background and the drop must land there; once a
    // row exists (the second and later AddItem calls) the list view itself takes the drop.
    Places::ListCnodeImp* list = view.FilesList();
    View* target = list->GetEmptyBg()->IsVisible() ? list->GetEmptyBg() : static_cast<View*>(list->GetListView());
    ASSERT_TRUE(DropFolder(view.window, target, source));
    Ui::Controller* sheet = view.Files()->GetNewPlaceControllerQ();
    ASSERT_NE(sheet, nullptr);
    // Typing before the sheet is the modal subcontroller would reach no field, so its presence and
    // its place are both asserted first.
    ASSERT_EQ(view.Files()->GetModalSubcontrollerQ(), sheet);
    Type(Named(sheet, "DestinationTextField"), destination);
    // The pop-up is chosen by the kind's integer value, so the order of its entries must follow
    // the enum.
    Choose(Named(sheet, "BackupKindPopUp"), static_cast<int>(kind));
    Click(Named(sheet, "AddButton"));
    // Waiting for the sheet to close lets the next step find the new row and a free Files screen.
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.Files()->GetModalSubcontrollerQ() == nullptr; }));
  }
  // Ticks the rows of the titles (and only those) and clicks "Back Up"; a
  // set-up sheet is answered with a new key.
  static void StartBackup(Screens& view, std::vector<std::string> const& titles) {
    for (std::string const& title : titles) {
      Places::DefaultRowViewImp* row = view.FileRow(title);
      ASSERT_NE(row, nullptr) << title;
      // Clicking a checkbox toggles it, so a row already in the core's selection is left alone;
      // asking twice for the same title keeps it ticked rather than unticking it.
      if (!LookAtCore()->GetSelectedPlacesCnode()->GetSelectedPlaceIds().Contains(row->GetPlaceId())) {
        Click(row->GetCheckbox());
      }
    }
    view.ClickBigButton();
    // When the key set-up sheet is up, it is answered as a new user: continue, then done. Without
    // the sheet, the big button's click alone starts the run.
    if (KeySetup::DriverImp* setup = view.FilesKeySetup(); setup != nullptr && setup->IsKeySetupControllerShown()) {
      Click(Named(setup->GetInitialController(), "NewUserRadioButton"));
      Click(Named(setup->GetInitialController(), "ContinueButton"));
      Click(Named(setup->GetNewController(), "DoneButton"));
    }
  }
  // A run of the titled items to its end, its result line read and "Done"
  // clicked.
  static std::string BackUp(Screens& view, std::vector<std::string> const& titles) {
    StartBackup(view, titles);
    // The result line is read only once the core has reached Finalizing and the button reads
    // "Done"; clicking it then returns the core to Idle, so the next run starts from rest.
    EXPECT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return view.BigButtonFace() == "Done"; }));
    std::string const result = view.ResultLine();
    view.ClickBigButton();
    EXPECT_TRUE(WaitForPhase(Core::Backuper::Phase::Idle));
    return result;
  }
  // Parents are made too, so a folder under a scratch path that does not exist yet works.
  static void MakeFolderWithFile(std::string const& folder, std::string const& name, std::string const& contents) {
    fs::create_directories(folder);
    Main::Testing::WriteWholeFile(folder + "/" + name, contents);
  }

  PrivateHomeScope home;
  // Declared after home, so Scratch() is ready when this is built; moving it above home would read
  // an unbuilt member.
  std::string const backups = home.Scratch() / "Backups";
};

TEST_F(JourneysThatGoWrongTest, ADestinationFolderDeletedBetweenTwoBackupsIsMadeAgain) {
  std::string const notes = home.Scratch() / "Notes";
  MakeFolderWithFile(notes, "a.txt", "first thoughts");
  RunScreens(std::make_shared<TestInstance>(), [&](Screens& view) {
    AddItem(view, notes, backups + "/Notes", Core::BackupKind::Zip);
    EXPECT_EQ(BackUp(view, {"Notes"}), "\"Notes\" backed up successfully");
    ASSERT_EQ(NamesIn(backups + "/Notes").size(), 1u);

    // Removing the whole Backups folder takes the first run's file with it, so the single name
    // expected afterwards is the second run's file.
    fs::remove_all(backups);
    // Built with no answers, it only records; the empty list expected below means the missing
    // folder raised no alert at all.
    AlertAnswerer alerts;
    EXPECT_EQ(BackUp(view, {"Notes"}), "\"Notes\" backed up successfully");
    EXPECT_EQ(NamesIn(backups + "/Notes").size(), 1u) << "the folder is made again";
    EXPECT_EQ(alerts.Texts(), std::vector<std::string>{});
    EXPECT_EQ(view.FileRowTitles(), std::vector<std::string>{"Notes"});
  });
}

TEST_F(JourneysThatGoWrongTest, ASourceThatVanishedFailsWithItsPathAndBacksUpOnceBack) {
  std::string const notes = home.Scratch() / "Notes";
  std::string const away = home.Scratch() / "Notes moved away";
  MakeFolderWithFile(notes, "a.txt", "kept");
  RunScreens(std::make_shared<TestInstance>(), [&](Screens& view) {
    AddItem(view, notes, backups + "/Notes", Core::BackupKind::Zip);
    EXPECT_EQ(BackUp(view, {"Notes"}), "\"Notes\" backed up successfully");
    std::vector<std::string> const first = NamesIn(backups + "/Notes");
    Main::Testing::TreeSnapshot const source = TakeSnapshot(notes);

    fs::rename(notes, away);
    {
      // "Show Details" answers the first alert and opens a second with each item's reason; "OK"
      // closes that one. Both are waited for before anything is read.
      AlertAnswerer alerts({"Show Details", "OK"});
      StartBackup(view, {"Notes"});
      ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return alerts.seen.size() >= 2; }));
      EXPECT_EQ(view.ResultLine(), "Failed to back up \"Notes\"");
      EXPECT_EQ(alerts.seen[0].text, "Backing up failed.");
      EXPECT_EQ(alerts.seen[0].informativeText, "Failed to back up \"Notes\".");
      EXPECT_EQ(alerts.seen[1].text, "Backing up failed.");
      // The detail gives the item's title, then the path that could not be read, with a trailing
      // newline.
      EXPECT_EQ(alerts.seen[1].informativeText, "Notes:\nCould not read source path: " + notes + "\n");
      view.ClickBigButton();
      ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Idle));
    }
    // The names equal those after the first run: the failed run added nothing, not even a
    // temporary file.
    EXPECT_EQ(NamesIn(backups + "/Notes"), first) << "no file of the failed run";
    EXPECT_EQ(view.FileRowTitles(), std::vector<std::string>{"Notes"}) << "the item stays";
    // A failed measurement reads no destination again: "Refresh" does, and
    // the row warns of the missing source (the image's tip says what).
    Click(Named(view.Files(), "RefreshButton"));
    // The warning appears only after the refresh, so waiting for it without the click would time
    // out.
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.FileRow("Notes")->HasWarningFlag(); }));
    EXPECT_EQ(view.FileRow("Notes")->GetWarningImage()->GetToolTipQ().value_or(Main::String()).GetStdString(),
              "Source file does not exist");

    // Put back, it backs up again.
    fs::rename(away, notes);
    EXPECT_EQ(BackUp(view, {"Notes"}), "\"Notes\" backed up successfully");
    // Two names now: the first run's file and this one; the failed run in between counts for none.
    EXPECT_EQ(NamesIn(backups + "/Notes").size(), 2u);
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return !view.FileRow("Notes")->HasWarningFlag(); }))
        << "the warning goes with the source's return";
    // After a failed run, a refresh and a new backup, the source tree matches the snapshot taken
    // before it was moved.
    EXPECT_EQ(Main::Testing::CompareSnapshots(source, TakeSnapshot(notes)), std::vector<std::string>{});
  });
}

// A small file system mounted for the test: root only.
class TmpfsMount {
 public:
  // The size string goes straight into the mount options, so "256k" becomes "size=256k".
  TmpfsMount(std::string path, char const* size) : path_(std::move(path)) {
    fs::create_directories(path_);
    std::string const options = std::string("size=") + size;
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      // errno is read right after the failed mount, before any other call can change it.
      failure_ = std::strerror(errno);
    }
  }
  // A lazy detach unmounts even while files on it are still open, so a test that failed midway
  // still frees the path.
  ~TmpfsMount() {
    if (mounted_) {
      ::umount2(path_.c_str(), MNT_DETACH);
    }
  }
  // Copying would unmount the same path twice, so it is not allowed.
  TmpfsMount(TmpfsMount const&) = delete;
  TmpfsMount& operator=(TmpfsMount const&) = delete;
  bool Mounted() const { return mounted_; }
  std::string const& Failure() const { return failure_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string failure_;
};

TEST_F(JourneysThatGoWrongTest, ADestinationOnAFullFileSystemFailsAndLeavesNoPartialFile) {
  // Without root the mount would fail, so the test skips instead of failing.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "mounting the small file system needs root";
  }
  std::string const full = home.Scratch() / "Small disk";
  TmpfsMount mount(full, "256k");
  // A failed mount is a skip with the system's reason, not a failure.
  if (!mount.Mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Failure();
  }
  std::string const big = home.Scratch() / "Big";
  Main::Testing::MakeLargeTree(big, 2);
  Main::Testing::TreeSnapshot const source = TakeSnapshot(big);
  RunScreens(std::make_shared<TestInstance>(), [&](Screens& view) {
    struct Case {
      char const* title;
      Core::BackupKind kind;
    };
    // The same source is added twice; the second item's row title is "Big (2)", and each case
    // backs up only its own row.
    for (Case const& c : {Case{"Big", Core::BackupKind::Zip}, Case{"Big (2)", Core::BackupKind::Encrypted}}) {
      SCOPED_TRACE(c.title);
      std::string const title = c.title;
      // Each kind writes to its own folder, named by the kind's integer value, so one case's
      // leftovers cannot hide the other's.
      std::string const destination = full + "/" + std::to_string(static_cast<int>(c.kind));
      AddItem(view, big, destination, c.kind);
      AlertAnswerer alerts({"Show Details", "OK"});
      StartBackup(view, {title});
      ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return alerts.seen.size() >= 2; }));
      EXPECT_EQ(view.ResultLine(), "Failed to back up \"" + title + "\"");
      EXPECT_EQ(alerts.seen[0].text, "Backing up failed.");
      EXPECT_EQ(alerts.seen[0].informativeText, "Failed to back up \"" + title + "\".");
      // An rfind anchored at 0 is a starts-with check: the detail must begin with the title and a
      // newline, whatever reason follows.
      EXPECT_EQ(alerts.seen[1].informativeText.rfind(title + ":\n", 0), 0u) << alerts.seen[1].informativeText;
      view.ClickBigButton();
      ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Idle));
      // Background work is awaited, with the bound of 30000, before the destination is listed, so
      // any clean-up has had its chance.
      App::WaitForBackgroundWork(30000);
      EXPECT_EQ(NamesIn(destination), std::vector<std::string>{}) << "no partial file is left";
    }
    // Both items stay listed after their failed runs.
    EXPECT_EQ(view.FileRowTitles(), (std::vector<std::string>{"Big", "Big (2)"}));
  });
  // Checked after the screens have closed: two failed runs left the source as it was.
  EXPECT_EQ(Main::Testing::CompareSnapshots(source, TakeSnapshot(big)), std::vector<std::string>{});
}

// Locks the private keyring's login collection while it lives, unlocking it
// again whatever the test did.
class LockedKeyring {
 public:
  // The lock is tried at construction; Locked() and Failure() report whether it worked and why
  // not.
  LockedKeyring() { locked_ = Main::Testing::LockPrivateLoginCollection(failure_); }
  ~LockedKeyring() { Unlock(); }
  LockedKeyring(LockedKeyring const&) = delete;
  LockedKeyring& operator=(LockedKeyring const&) = delete;
  bool Locked() const { return locked_; }
  std::string const& Failure() const { return failure_; }
  // Only a locked collection is unlocked. A failed unlock leaves it counted as locked; a second
  // call, or the destructor after a successful Unlock, does nothing and reports true.
  bool Unlock() {
    if (locked_) {
      locked_ = !Main::Testing::UnlockPrivateLoginCollection(failure_);
    }
    return !locked_;
  }

 private:
  bool locked_ = false;
  std::string failure_;
};

TEST_F(JourneysThatGoWrongTest, AKeyringThatStaysLockedBacksUpNothingAndSettingsSaysSoUntilRefreshed) {
  std::string const notes = home.Scratch() / "Notes";
  MakeFolderWithFile(notes, "a.txt", "secret");
  // A first run makes the item and the key.
  RunScreens(std::make_shared<TestInstance>(), [&](Screens& view) {
    AddItem(view, notes, backups + "/Notes", Core::BackupKind::Encrypted);
    EXPECT_EQ(BackUp(view, {"Notes"}), "\"Notes\" backed up successfully");
  });
  // The first run leaves exactly one key item, which the locked run must not add to or remove.
  ASSERT_EQ(Main::Testing::CountPrivateKeyringItems(kKeyItem, kKeyItem), 1);
  std::vector<std::string> const first = NamesIn(backups + "/Notes");
  ASSERT_EQ(first.size(), 1u);

  // The next start finds the keyring locked, and its unlock prompt goes
  // unanswered.
  LockedKeyring keyring;
  ASSERT_TRUE(keyring.Locked()) << keyring.Failure();
  // Built outside the second run, it records every alert for the whole of it.
  AlertAnswerer alerts;
  RunScreens(std::make_shared<TestInstance>(), [&](Screens& view) {
    StartBackup(view, {"Notes"});
    // With the prompt unanswered, the core never leaves Idle and the big button still reads "Back
    // Up".
    EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
    EXPECT_EQ(view.FilesState(), "Idle");
    EXPECT_EQ(view.BigButtonFace(), "Back Up");
    EXPECT_EQ(LookAtCore()->GetBackuperCnode()->GetPhase(), Core::Backuper::Phase::Idle);

    ASSERT_TRUE(view.Go("Settings"));
    ASSERT_NE(view.KeySection(), nullptr);
    EXPECT_EQ(view.KeyShown(), "Unavailable");
    EXPECT_EQ(TextOf(view.KeySection()->GetUnavailableIntroLabel()),
              "Could not access the secret key. Use the Refresh button below "
              "to try again.");

    // Unlocked at last: "Refresh" finds the key, and the backup goes through.
    ASSERT_TRUE(keyring.Unlock()) << keyring.Failure();
    // Refresh reads the keyring again; without it the section would go on showing "Unavailable"
    // after the unlock.
    Click(Named(view.KeySection(), "UnavailableRefreshButton"));
    EXPECT_EQ(view.KeyShown(), "Present");
    ASSERT_TRUE(view.Go("Files"));
    EXPECT_EQ(BackUp(view, {"Notes"}), "\"Notes\" backed up successfully");
  });
  EXPECT_EQ(alerts.Texts(), std::vector<std::string>{}) << "a dismissed prompt is not an error";
  std::vector<std::string> const after = NamesIn(backups + "/Notes");
  // Two files: the first run's and the one after the refresh; the locked attempt wrote none.
  EXPECT_EQ(after.size(), 2u);
  EXPECT_EQ(Main::Testing::CountPrivateKeyringItems(kKeyItem, kKeyItem), 1) << "the key is still there";
}

// One byte of the file, halfway, changed.
void ChangeOneByte(std::string const& path) {
  // Opened for reading and writing without truncation, so the rest of the file stays as it was.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  // Half the size, rounded down: a 1001-byte file has byte 500 changed.
  auto const middle = static_cast<std::streamoff>(fs::file_size(path) / 2);
  file.seekg(middle);
  char byte = 0;
  file.read(&byte, 1);
  file.seekp(middle);
  // XOR with a nonzero mask always gives a different byte, so the file is surely damaged.
  byte = static_cast<char>(byte ^ 0x5a);
  file.write(&byte, 1);
}

TEST_F(JourneysThatGoWrongTest, ADamagedBackupFailsToExtractWithTheAlertAndLeavesTheOthersWhole) {
  struct Damage {
    char const* title;
    Core::BackupKind kind;
    std::function<void(std::string const& path)> damage;
  };
  // The cut halves the file; the other two flip one byte in the middle, once for each backup kind.
  std::vector<Damage> const damages = {
      {"Cut short", Core::BackupKind::Zip,
       [](std::string const& path) { fs::resize_file(path, fs::file_size(path) / 2); }},
      {"Zip with a changed byte", Core::BackupKind::Zip, ChangeOneByte},
      {"Encrypted with a changed byte", Core::BackupKind::Encrypted, ChangeOneByte},
  };
  std::string const whole = home.Scratch() / "Whole";
  Main::Testing::MakeLargeTree(whole, 1);
  // Each damage gets its own source folder named by its title, so each item has its own backup to
  // spoil.
  for (Damage const& c : damages) {
    Main::Testing::MakeLargeTree(home.Scratch() / c.title, 1);
  }
  // Records the restores the screens show as done; none of the damaged ones may be among them.
  RevealRecorder reveals;
  RunScreens(std::make_shared<TestInstance>(), [&](Screens& view) {
    std::vector<std::string> titles{"Whole"};
    AddItem(view, whole, backups + "/Whole", Core::BackupKind::Encrypted);
    for (Damage const& c : damages) {
      AddItem(view, home.Scratch() / c.title, backups + "/" + c.title, c.kind);
      titles.push_back(c.title);
    }
    // The untouched item and the three to be damaged back up in one run.
    EXPECT_EQ(BackUp(view, titles), "4 items backed up successfully");
    ASSERT_TRUE(view.Go("History"));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.HistoryRowsOf(titles).size() == 4; }));

    for (Damage const& c : damages) {
      SCOPED_TRACE(c.title);
      History::DefaultRowViewImp* row = view.HistoryRowsOf({c.title}).front();
      // The damage is done to the very file the History row points at.
      std::string const backup = row->GetBackupItem().path->GetStdString();
      c.damage(backup);
      auto const damagedSize = fs::file_size(backup);
      std::string const into = home.Scratch() / (std::string("Restored ") + c.title);
      fs::create_directories(into);
      AlertAnswerer alerts;
      // The folder panel is answered with this case's own folder.
      PanelAnswerer panels({into});
      ASSERT_TRUE(Click(row->GetExtractButton()));
      ASSERT_TRUE(view.WaitUntilExtractionEnds());
      // Two seconds for the alert; when none comes, the message lists how the extracted tree
      // differs from the source.
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !alerts.seen.empty(); }, std::chrono::seconds(2)))
          << "the damage went unnoticed: "
          << ::testing::PrintToString(
                 Main::Testing::CompareTrees(home.Scratch() / c.title, into + "/" + c.title, {.root = false}));
      EXPECT_EQ(alerts.seen[0].text, "Could not extract backup.");
      EXPECT_FALSE(alerts.seen[0].informativeText.empty());
      // A failed extraction must not truncate, rewrite or delete the damaged backup.
      EXPECT_EQ(fs::file_size(backup), damagedSize) << "the damaged file is left as it is";
    }
    EXPECT_TRUE(reveals.calls.empty()) << "no damaged restore is shown as done";

    // The backup that was not touched still restores whole.
    std::string const into = home.Scratch() / "Restored Whole";
    fs::create_directories(into);
    PanelAnswerer panels({into});
    // The item backed up in the same run as the damaged ones still restores to a tree equal to its
    // source.
    ASSERT_TRUE(Click(view.HistoryRowsOf({"Whole"}).front()->GetExtractButton()));
    ASSERT_TRUE(view.WaitUntilExtractionEnds());
    EXPECT_EQ(Main::Testing::CompareTrees(whole, into + "/Whole"), std::vector<std::string>{});
  });
}

TEST_F(JourneysThatGoWrongTest, AQuitAskedForWhileABackupRunsIsRefusedAndTheBackupCompletes) {
  std::string const notes = home.Scratch() / "Notes";
  MakeFolderWithFile(notes, "a.txt", "all of it");
  std::string const destination = backups + "/Notes";
  // Made beforehand so the test can hold it before the run starts.
  fs::create_directories(destination);
  auto app = std::make_shared<TestInstance>();
  RunScreens(app, [&](Screens& view) {
    AddItem(view, notes, destination, Core::BackupKind::Zip);
    // The writer waits for the destination while the test holds it: the run
    // goes on for as long as the test needs.
    auto held = std::make_unique<Main::Testing::HeldFile>(destination);
    AlertAnswerer alerts;
    StartBackup(view, {"Notes"});
    // "Cancel" on the big button shows the run has begun and is held.
    ASSERT_EQ(view.BigButtonFace(), "Cancel");
    // Two ways of quitting are tried, the window's close and the quit keystroke; each is refused
    // with its own alert.
    NativeWindowFromWindow(view.window)->close();
    TypeQuit(view.window);
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return alerts.seen.size() >= 2; }));
    EXPECT_EQ(alerts.Texts(), (std::vector<std::string>{"Backing up in progress.", "Backing up in progress."}));
    EXPECT_FALSE(app->HasAcceptedQuit());
    EXPECT_TRUE(view.window->IsVisible());

    // Releasing the destination lets the held run go on to its end.
    held.reset();
    ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.BigButtonFace() == "Done"; }));
    EXPECT_EQ(view.ResultLine(), "\"Notes\" backed up successfully");
    std::vector<std::string> const made = NamesIn(destination);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(fs::path(made[0]).extension(), ".zip");
    // A name starting with a dot would be a temporary file; the finished one has a plain name.
    EXPECT_NE(made[0].front(), '.') << "the finished file, not a temporary one";
    view.ClickBigButton();
  });
  // Checked after the screens have closed: the quit was refused only while the backup ran.
  EXPECT_TRUE(app->HasAcceptedQuit());
}

}  // namespace
}  // namespace Main::Ui::Journey
