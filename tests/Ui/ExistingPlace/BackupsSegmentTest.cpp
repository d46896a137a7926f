// An item's "Backups" segment over a real core started on a private home and
// a private keyring, shown in a small window of its own as the item screen
// will show it: the views and their places, the status line and the empty
// state as the item's backups come and go, another item, Zip and encrypted
// backups made by the core newest first, an extraction into a folder chosen in the panel, the busy alert while another
// item's extraction runs, a damaged backup's alert shown once with the History
// screen engaged too, and an encrypted backup after the key was deleted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Cryptor/SecretKey.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Core/KeyManager/KeyFile.hpp"
#include "Support/EventLoop.hpp"
#include "Support/FakeClock.hpp"
#include "Support/NamedSubviewOrder.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/Controls/RadioView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/ExistingPlace/BackupListCnode.hpp"
#include "Ui/ExistingPlace/BackupsController.hpp"
#include "Ui/History/ExtractionTestSupport.hpp"
#include "Ui/History/HistoryController.hpp"
#include "Ui/KeySetup/Driver.hpp"
#include "Ui/KeySetup/ImportController.hpp"
#include "Ui/KeySetup/InitialController.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/Shared/BackupRowView.hpp"
#include "Ui/Shared/ExtractionProgressViewsCnode.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::ExistingPlace {
namespace {

namespace fs = std::filesystem;
using App::Testing::AlertAnswerer;
using App::Testing::PrivateHomeScope;
using History::ExtractionTesting::AnswerPanel;
using History::ExtractionTesting::FindPanel;
using History::ExtractionTesting::RevealRecorder;

// The item screen's part: the "Prune" button the segment enables.
class Owner final : public BackupsControllerDelegate, public ToolbarButtonView::HolderDelegate {
 public:
  std::shared_ptr<ToolbarButtonView::Holder> BackupsController_GetPruneButtonHolder() override { return prune; }
  void ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const&) override {
    views.push_back(view);
  }

  std::shared_ptr<ToolbarButtonView::Holder> prune;
  std::vector<std::shared_ptr<View>> views;
};

class NoHistoryOwner final : public History::ControllerDelegate {};

std::string ExtensionOf(BackupRowViewImp const* row) {
  return fs::path(row->GetBackupItem().path->GetStdString()).extension().string();
}

Main::Testing::SnapshotOptions const kContentsOnly{.root = false, .times = false, .linkTimes = false, .attributes = false};

class BackupsSegmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORVANE_REQUIRE_PRIVATE_KEYRING();
    Core::Keychain::DeleteSecretKey();
    fs::create_directories(out);
    core = Core::MakeInstance();
    ASSERT_FALSE(core->StartUp().has_value());
    owner->prune = ToolbarButtonView::HolderImp::Make(owner, Main::String("PruneButton"),
                                                      Main::String("PruneButtonLabel"));
    segment = BackupsControllerImp::Make(owner, Getter());
    window = MakeShared<KeySetup::Testing::HostWindow>(segment);
    window->Show();
  }
  void TearDown() override {
    if (core == nullptr) {
      return;
    }
    TestSupport::PumpEventsUntil([this] { return !core->GetExtractorCnode()->IsExtracting(); });
    window->Close();
    if (segment->IsEngaged()) {
      segment->Disengage();
    }
    App::WaitForBackgroundWork(30000);
    core->ShutDown();
  }

  CoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(core.get()); };
  }
  BackupsControllerImp* Segment() { return dynamic_cast<BackupsControllerImp*>(segment.get()); }
  BackupListCnodeImp* ListNode() { return dynamic_cast<BackupListCnodeImp*>(Segment()->GetListCnode()); }
  List::ViewImp* List() { return ListNode()->GetListView(); }
  ExtractionProgressViewsCnodeImp* Strip() {
    return dynamic_cast<ExtractionProgressViewsCnodeImp*>(Segment()->GetExtractionProgressViewsCnode());
  }
  std::string State() { return Segment()->GetMachine()->GetStateName(); }
  std::string Status() { return Segment()->GetStatusLabel()->GetText().GetStdString(); }
  void Settle() {
    window->GetRootView()->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
    List()->LayoutSubtreeIfNeeded();
  }
  BackupRowViewImp* Row(int64_t row) {
    auto const& rows = List()->GetListState().rowViews;
    auto const found = rows.find(List::RowPosition{0, row});
    return found == rows.end() ? nullptr : dynamic_cast<BackupRowViewImp*>(found->second.view.get());
  }
  size_t RowCount() { return List()->GetListState().rowViews.size(); }
  // The empty state's four views and the list, 1 shown, 0 hidden; then "Prune".
  std::string Visibility() {
    std::string text;
    for (char const* name : {"EmptyBg", "EmptyImage", "EmptyTitle", "EmptySubtitle", "List"}) {
      text += Segment()->GetViews().at(Main::String(name))->IsVisible() ? "1" : "0";
    }
    return text + (owner->prune->IsEnabled() ? " prune" : " -");
  }
  bool WaitForStatus(std::string const& text) {
    return TestSupport::PumpEventsUntil([&] { return Status() == text; });
  }
  bool WaitUntilIdle() {
    return TestSupport::PumpEventsUntil(
        [&] { return State() == "Idle" && !core->GetExtractorCnode()->IsExtracting(); }, std::chrono::seconds(40));
  }
  static void Press(CustomButtonView::Instance* button) { button->GetDelegate()->HandleCustomButtonViewPress(button); }

  int64_t AddItem(std::string const& title, std::string const& source, Core::BackupKind kind,
                  std::optional<std::string> const& destination = std::nullopt) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    std::shared_ptr<Core::PlacesCnode> const places = core->GetPlacesCnode();
    return places->Create(*context,
                          Core::Place{Main::String(std::string(title)), FileSystem::MakePath(source),
                                      FileSystem::MakePath(destination.value_or(out)), kind},
                          places->GetPlaceCount());
  }
  void SetKind(int64_t id, Core::BackupKind kind) {
    Core::Place place = core->GetPlacesCnode()->GetPlace(id);
    place.backupKind = kind;
    core->GetPlacesCnode()->Update(*Changeflow::MakeContext(nullptr), id, std::move(place));
  }
  // Backs up every item through the core and finalises the run.
  void BackUpAll() {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    core->GetSelectedPlacesCnode()->SelectAll(*context);
    core->GetBackuperCnode()->BackUp(*context);
    ASSERT_TRUE(TestSupport::PumpEventsUntil(
        [&] { return core->GetBackuperCnode()->GetPhase() == Core::Backuper::Phase::Finalizing; },
        std::chrono::seconds(40)));
    core->GetBackuperCnode()->Finalize(*Changeflow::MakeContext(nullptr));
  }
  // A file the scanner takes for a backup of the item "Photos"; its contents
  // are no archive.
  std::string WriteFakeBackup(std::string const& stamp, size_t size) {
    std::string const path = out + "/Photos-" + stamp + ".zip";
    Main::Testing::WriteWholeFile(path, std::string(size, 'x'));
    return path;
  }

  ToolbarTesting::BuiltResourcesScope resources_;
  Testing::AnimatorScope animator_;
  PrivateHomeScope home;
  std::string const out = home.Scratch() / "out";
  std::shared_ptr<Core::InstanceImp> core;
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
  std::shared_ptr<BackupsController> segment;
  std::shared_ptr<KeySetup::Testing::HostWindow> window;
};

// The root view holds the views in the order their makers are called: the
// bar and the status line, then the list's, then the strip's; the layout puts
// the list above the bar and the status line and the strip inside it.
TEST_F(BackupsSegmentTest, TheViewsLieInTheOrderTheirMakersAreMadeAndTheLayoutPlacesThem) {
  EXPECT_EQ(Main::Testing::NamedSubviewOrder(*Segment()),
            (std::vector<std::string>{"BottomToolbar", "StatusLabel", "EmptyBg", "EmptyImage", "EmptyTitle",
                                      "EmptySubtitle", "List", "ExtractionProgressTitleLabel",
                                      "ExtractionProgressBar", "ExtractionProgressSubtitleLabel", "CancelButton"}));
  EXPECT_TRUE(Segment()->GetFlags().empty());
  EXPECT_EQ(State(), "Disengaged");

  fs::create_directories(home.Scratch() / "Photos");
  segment->Engage(AddItem("Photos", home.Scratch() / "Photos", Core::BackupKind::Zip));
  EXPECT_EQ(State(), "Idle");
  EXPECT_FALSE(Segment()->GetViews().at(Main::String("CancelButton"))->IsVisible()) << "the strip is hidden";
  Settle();
  auto const frame = [&](char const* name) { return Segment()->GetViews().at(Main::String(name))->GetFramePt(); };
  Rect const root = window->GetRootView()->GetBoundsPt();
  Rect const bottom = frame("BottomToolbar");
  Rect const list = frame("List");
  EXPECT_DOUBLE_EQ(list.origin.y, root.origin.y) << "the item screen's bar lies above the segment";
  EXPECT_DOUBLE_EQ(list.origin.y + list.size.height, bottom.origin.y);
  EXPECT_DOUBLE_EQ(bottom.origin.y + bottom.size.height, root.origin.y + root.size.height);
  EXPECT_EQ(frame("EmptyBg"), list);
  for (char const* name : {"StatusLabel", "ExtractionProgressTitleLabel", "ExtractionProgressBar",
                           "ExtractionProgressSubtitleLabel", "CancelButton"}) {
    Rect const placed = frame(name);
    EXPECT_GE(placed.origin.y, bottom.origin.y) << name;
    EXPECT_LE(placed.origin.y + placed.size.height, bottom.origin.y + bottom.size.height) << name;
    EXPECT_GT(placed.size.width, 0) << name;
  }
  Rect const title = frame("EmptyTitle");
  EXPECT_LT(frame("EmptyImage").origin.y, title.origin.y);
  EXPECT_GT(frame("EmptySubtitle").origin.y, title.origin.y);
}

// No backup yet, then one and another, then a status error; another item
// shows its own. The list, the empty state, "Prune" and the status line
// follow the monitor.
TEST_F(BackupsSegmentTest, TheStatusLineTheEmptyStateAndPruneFollowTheItemsBackups) {
  std::string const source = home.Scratch() / "Photos";
  fs::create_directories(source);
  int64_t const photos = AddItem("Photos", source, Core::BackupKind::Zip);
  int64_t const missing = AddItem("Elsewhere", source, Core::BackupKind::Zip, home.Scratch() / "nowhere");
  EXPECT_EQ(Status(), "");
  segment->Engage(photos);
  ASSERT_TRUE(WaitForStatus("No backups yet")) << Status();
  EXPECT_EQ(Visibility(), "11110 -");
  EXPECT_EQ(ListNode()->GetEmptyTitle()->GetText().GetStdString(), "No Backups Yet");
  EXPECT_EQ(ListNode()->GetEmptySubtitle()->GetText().GetStdString(),
            "Existing backups for this item will be listed here.");

  WriteFakeBackup("20250102-0304", 1500);
  core->GetMonitorCnode()->RefreshPlaceStatus(photos);
  ASSERT_TRUE(WaitForStatus("1 backup, 1.50 KB")) << Status();
  EXPECT_EQ(Visibility(), "00001 prune");
  WriteFakeBackup("20250103-0304", 2500);
  core->GetMonitorCnode()->RefreshPlaceStatus(photos);
  ASSERT_TRUE(WaitForStatus("2 backups, 4.00 KB")) << Status();
  Settle();
  ASSERT_EQ(RowCount(), 2u);
  EXPECT_EQ(Row(0)->GetBackupItem().day, 3) << "newest first";
  EXPECT_EQ(Row(1)->GetBackupItem().day, 2);

  // Another item: its destination is missing, a scan error of kind 0.
  segment->Disengage();
  segment->Engage(missing);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] {
    return core->GetMonitorCnode()->HasPlaceStatus(missing) && Visibility() == "11110 -";
  }));
  ASSERT_TRUE(core->GetMonitorCnode()->GetPlaceStatus(missing).scan.error.has_value());
  EXPECT_EQ(Status(), "No backups yet");

  // Back to the first: the destination becomes unreadable, a scan error of
  // kind 3, and the list empties.
  segment->Disengage();
  segment->Engage(photos);
  ASSERT_TRUE(WaitForStatus("2 backups, 4.00 KB")) << Status();
  fs::remove_all(out);
  Main::Testing::WriteWholeFile(out, "not a folder");
  core->GetMonitorCnode()->RefreshPlaceStatus(photos);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return Visibility() == "11110 -"; }));
  ASSERT_TRUE(core->GetMonitorCnode()->GetPlaceStatus(photos).scan.error.has_value());
  EXPECT_EQ(core->GetMonitorCnode()->GetPlaceStatus(photos).scan.error->kind, Core::Monitor::ScanErrorKind::FolderNotReadable);
  EXPECT_EQ(Status(), "Could not read the list of backups");
}

// Two real backups of one item, Zip then encrypted a minute later: the newer
// first; then the Zip one extracted into a folder chosen in the panel, the strip in place of
// the status line meanwhile, the extracted tree equal to the source.
TEST_F(BackupsSegmentTest, RealBackupsShowNewestFirstAndAZipBackupExtractsIntoTheChosenFolder) {
  std::string const photos = home.Scratch() / "Photos";
  Main::Testing::MakeLargeTree(photos, 8);
  ASSERT_EQ(core->GetKeyManagerCnode()->CreateKey().code, 0u);
  TestSupport::FakeClock clock(1773136800);  // a Tuesday, 10:00 UTC
  int64_t const id = AddItem("Photos", photos, Core::BackupKind::Zip);
  BackUpAll();
  segment->Engage(id);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return Status().rfind("1 backup, ", 0) == 0; })) << Status();

  // A minute later, encrypted. A change of the item drops its status until it
  // is scanned again, as the segment's next engage asks.
  SetKind(id, Core::BackupKind::Encrypted);
  core->GetMonitorCnode()->RefreshPlaceStatus(id);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return Status().rfind("1 backup, ", 0) == 0; })) << Status();
  clock.Advance(60);
  BackUpAll();
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return Status().rfind("2 backups, ", 0) == 0; })) << Status();
  Settle();
  ASSERT_EQ(RowCount(), 2u);
  EXPECT_EQ(ExtensionOf(Row(0)), ".encrypted");
  EXPECT_EQ(ExtensionOf(Row(1)), ".zip");
  EXPECT_EQ(Row(0)->GetBackupItem().minute, Row(1)->GetBackupItem().minute + 1);
  EXPECT_NE(Row(0)->GetSizeLabel()->GetText().GetStdString(), "In progress…");

  RevealRecorder reveals;
  std::string const into = home.Scratch() / "into";
  fs::create_directories(into);
  Press(Row(1)->GetExtractButton());
  QFileDialog* panel = FindPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->windowTitle().toStdString(), "Select destination folder");
  EXPECT_EQ(panel->labelText(QFileDialog::Accept).toStdString(), "Select");
  EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
  EXPECT_FALSE(panel->testOption(QFileDialog::ReadOnly)) << "new folders may be made";
  AnswerPanel(into);
  EXPECT_EQ(State(), "Extracting");
  EXPECT_FALSE(Segment()->GetStatusLabel()->IsVisible());
  EXPECT_TRUE(Strip()->GetCancelButtonQ()->IsVisible());
  EXPECT_EQ(core->GetExtractorCnode()->GetPlaceIdQ(), std::optional<int64_t>(id));
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Main::Testing::CompareTrees(photos, into + "/Photos", kContentsOnly), std::vector<std::string>{});
  EXPECT_EQ(reveals.calls.size(), 1u);
  EXPECT_TRUE(Segment()->GetStatusLabel()->IsVisible());
  EXPECT_FALSE(Strip()->GetCancelButtonQ()->IsVisible());
}

// While another item's backup is being extracted the segment stays idle with
// its status line, and a row's extract button says why it cannot start: no
// panel. A cancelled panel changes nothing.
TEST_F(BackupsSegmentTest, AnotherItemsExtractionGivesTheBusyAlertAndNoPanel) {
  std::string const source = home.Scratch() / "Photos";
  fs::create_directories(source);
  int64_t const photos = AddItem("Photos", source, Core::BackupKind::Zip);
  int64_t const other = AddItem("Other", source, Core::BackupKind::Zip, home.Scratch() / "other");
  std::string const backup = WriteFakeBackup("20250102-0304", 100);
  segment->Engage(photos);
  ASSERT_TRUE(WaitForStatus("1 backup, 100 bytes")) << Status();
  Settle();
  ASSERT_NE(Row(0), nullptr);

  Press(Row(0)->GetExtractButton());
  ASSERT_NE(FindPanel(), nullptr);
  FindPanel()->reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(State(), "Idle");
  EXPECT_FALSE(core->GetExtractorCnode()->IsExtracting());

  fs::create_directories(home.Scratch() / "into");
  AlertAnswerer alerts;
  core->GetExtractorCnode()->Extract(other, Core::BackupKind::Zip, FileSystem::MakePath(backup),
                                     FileSystem::MakePath(home.Scratch() / "into"));
  ASSERT_TRUE(core->GetExtractorCnode()->IsExtracting());
  EXPECT_FALSE(Segment()->BackupsControllerHsm_IsExtracting());
  Press(Row(0)->GetExtractButton());
  EXPECT_EQ(FindPanel(), nullptr);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !alerts.seen.empty(); }));
  EXPECT_EQ(alerts.seen[0].text, "Extraction in progress.");
  EXPECT_EQ(alerts.seen[0].informativeText, "Please wait until the current extraction finishes.");
  EXPECT_EQ(alerts.seen[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(alerts.seen[0].icon, QMessageBox::Warning);
  EXPECT_EQ(State(), "Idle");
  EXPECT_TRUE(Segment()->GetStatusLabel()->IsVisible());
  EXPECT_FALSE(Strip()->GetCancelButtonQ()->IsVisible());
  ASSERT_TRUE(WaitUntilIdle());
}

// A damaged backup: with the History screen engaged as well, the failure is
// told once, by the first that hears the end.
TEST_F(BackupsSegmentTest, ADamagedBackupsFailureIsShownOnceWithHistoryEngagedToo) {
  std::string const source = home.Scratch() / "Photos";
  fs::create_directories(source);
  int64_t const photos = AddItem("Photos", source, Core::BackupKind::Zip);
  WriteFakeBackup("20250102-0304", 100);
  std::shared_ptr<History::Controller> history =
      History::ControllerImp::Make(std::make_shared<NoHistoryOwner>(), Getter());
  history->Engage();
  segment->Engage(photos);
  ASSERT_TRUE(WaitForStatus("1 backup, 100 bytes")) << Status();
  Settle();

  AlertAnswerer alerts;
  std::string const into = home.Scratch() / "into";
  fs::create_directories(into);
  Press(Row(0)->GetExtractButton());
  AnswerPanel(into);
  EXPECT_EQ(State(), "Extracting");
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return State() == "Idle" && !alerts.seen.empty(); }));
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  ASSERT_EQ(alerts.seen.size(), 1u);
  EXPECT_EQ(alerts.seen[0].text, "Could not extract backup.");
  EXPECT_FALSE(alerts.seen[0].informativeText.empty());
  EXPECT_EQ(alerts.seen[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(alerts.seen[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(Segment()->GetStatusLabel()->IsVisible());
  EXPECT_EQ(dynamic_cast<History::ControllerImp*>(history.get())->GetMachine()->GetStateName(), std::string("Idle"));
  history->Disengage();
}

// The key was exported to a file and deleted: the extraction waits for the
// set-up (imported from the file) and goes on. The set-up's driver is made
// once: a later missing key opens the same one, and cancelling it leaves the
// segment idle.
TEST_F(BackupsSegmentTest, AnEncryptedBackupAfterTheKeyWasDeletedGoesThroughTheSetUp) {
  std::string const letters = home.Scratch() / "Letters";
  fs::create_directories(letters);
  Main::Testing::WriteWholeFile(letters + "/a.txt", "the letter");
  Main::Testing::WriteWholeFile(letters + "/b.txt", "another");
  std::string const keyFile = home.Scratch() / "Key.encrypted-key";
  ASSERT_EQ(core->GetKeyManagerCnode()->CreateKey().code, 0u);
  int64_t const id = AddItem("Letters", letters, Core::BackupKind::Encrypted);
  BackUpAll();
  Core::Cryptor::SecretKey key;
  ASSERT_EQ(Core::Keychain::LoadSecretKey(key).code, Core::Keychain::Success);
  std::vector<uint8_t> image;
  ASSERT_EQ(Core::EncryptSecretKeyWithPassphrase(key, String("passphrase"), image),
            Core::KeyFileExportResult::Success);
  ASSERT_TRUE(Core::WriteKeyFile(keyFile, image));
  core->GetKeyManagerCnode()->DeleteKey();

  RevealRecorder reveals;
  segment->Engage(id);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] {
    Settle();
    return Row(0) != nullptr;
  }));
  EXPECT_EQ(Segment()->GetKeySetupDriverQ(), nullptr);
  std::string const into = home.Scratch() / "into";
  fs::create_directories(into);
  Press(Row(0)->GetExtractButton());
  AnswerPanel(into);
  ASSERT_EQ(State(), "SettingUpSecretKey");
  auto* driver = dynamic_cast<KeySetup::DriverImp*>(Segment()->GetKeySetupDriverQ());
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(segment->GetModalSubcontrollerQ(), driver->GetStack()) << "a sheet on the segment";
  auto* choice = dynamic_cast<KeySetup::Initial::ControllerImp*>(driver->GetInitialController());
  EXPECT_EQ(choice->GetIntroLabel()->GetText().GetStdString(),
            "To decrypt the backup, please set up the secret key with which it was encrypted.");
  RadioView::GroupInternalOf(choice->GetRadioGroup())->HandleRadioViewClicked(choice->GetExistingUserRadioButton());
  choice->SystemButtonView_HandlePressed(choice->GetContinueButton());
  QApplication::processEvents();
  AnswerPanel(keyFile);
  KeySetup::Import::ControllerImp* import = nullptr;
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] {
    import = dynamic_cast<KeySetup::Import::ControllerImp*>(driver->GetImportController());
    return import != nullptr && import->GetPathQ().has_value();
  }));
  import->GetPassphraseField()->SetText(String("passphrase"));
  import->TextFieldView_HandleTextChanged(import->GetPassphraseField());
  import->SystemButtonView_HandlePressed(import->GetImportButton());
  EXPECT_EQ(State(), "Extracting") << "the extraction asked for goes on";
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Main::Testing::CompareTrees(letters, into + "/Letters", kContentsOnly), std::vector<std::string>{});
  EXPECT_EQ(reveals.calls.size(), 1u);

  // Again without a key: the same driver; "Cancel" ends it.
  core->GetKeyManagerCnode()->DeleteKey();
  std::string const again = home.Scratch() / "again";
  fs::create_directories(again);
  Press(Row(0)->GetExtractButton());
  AnswerPanel(again);
  ASSERT_EQ(State(), "SettingUpSecretKey");
  EXPECT_EQ(Segment()->GetKeySetupDriverQ(), driver);
  choice = dynamic_cast<KeySetup::Initial::ControllerImp*>(driver->GetInitialController());
  choice->SystemButtonView_HandlePressed(choice->GetCancelButton());
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return State() == "Idle"; }));
  EXPECT_EQ(segment->GetModalSubcontrollerQ(), nullptr);
  EXPECT_FALSE(core->GetExtractorCnode()->IsExtracting());
  EXPECT_TRUE(fs::is_empty(again));
}

}  // namespace
}  // namespace Main::Ui::ExistingPlace
