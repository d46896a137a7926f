// The History screen over a real core started in a data folder of the test's
// own, with the keyring item in memory, shown in a window of its own: its
// views, the status line and the main-menu answers as backups come and go,
// the destination panel, and a failed extraction's alert, shown once however
// many screens hear the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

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
#include "Core/Texts/CoreTexts.hpp"
#include "Support/EventLoop.hpp"
#include "Support/NamedSubviewOrder.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/Access/MenuItemIds.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/History/ExtractionTestSupport.hpp"
#include "Ui/History/HistoryController.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/Pruning/PruningController.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::History {
namespace {

namespace fs = std::filesystem;
using App::Testing::AlertAnswerer;
using History::ExtractionTesting::FindPanel;

class Owner final : public ControllerDelegate {};

class HistoryControllerTest : public ::testing::Test {
 protected:
  HistoryControllerTest() {
    if (char const* previous = std::getenv("XDG_DATA_HOME")) {
      previousDataHome_ = previous;
    }
    setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
    Core::Keychain::SetItemStore(keyItem_);
    core = Core::MakeInstance();
    EXPECT_FALSE(core->StartUp().has_value());
    fs::create_directories(source_);
    fs::create_directories(out_);
    screen = ControllerImp::Make(owner, Getter());
    window = MakeShared<KeySetup::Testing::HostWindow>(screen);
    screen->Engage();
    window->Show();
  }
  ~HistoryControllerTest() override {
    TestSupport::PumpEventsUntil([this] { return !core->GetExtractorCnode()->IsExtracting(); });
    window->Close();
    screen->Disengage();
    App::WaitForBackgroundWork(30000);
    core->ShutDown();
    Core::Keychain::SetItemStore(nullptr);
    if (previousDataHome_) {
      setenv("XDG_DATA_HOME", previousDataHome_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }

  CoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(core.get()); };
  }
  ControllerImp* Screen() { return dynamic_cast<ControllerImp*>(screen.get()); }
  std::string State() { return Screen()->GetMachine()->GetStateName(); }
  std::string Status() { return Screen()->GetStatusLabel()->GetText().GetStdString(); }
  bool WaitForStatus(std::string const& text) {
    return TestSupport::PumpEventsUntil([&] { return Status() == text; });
  }
  // "Prune" then "Refresh": 1 on, 0 off.
  std::string MenuAnswers() {
    std::string text;
    for (long long id : {MenuItemId::kPrune, MenuItemId::kRefresh}) {
      std::optional<bool> const answer = Screen()->ResolveMainMenuItemEnabledFlagQ(id, nullptr);
      text += answer.has_value() ? (*answer ? "1" : "0") : "-";
    }
    return text;
  }
  int64_t AddItem() {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    return core->GetPlacesCnode()->Create(*context,
                                          Core::Place{Main::String("Photos"), FileSystem::MakePath(source_),
                                                      FileSystem::MakePath(out_), Core::BackupKind::Zip},
                                          core->GetPlacesCnode()->GetPlaceCount());
  }
  // A file the scanner takes for a backup of the item; its contents are no
  // archive.
  std::string WriteBackup(std::string const& stamp, size_t size) {
    std::string const path = out_ + "/Photos-" + stamp + ".zip";
    Main::Testing::WriteWholeFile(path, std::string(size, 'x'));
    return path;
  }
  Core::Monitor::BackupItem BackupItemOf(std::string const& path) {
    Core::Monitor::BackupItem item;
    item.path = FileSystem::MakePath(path);
    item.kind = Core::BackupKind::Zip;
    return item;
  }

  ToolbarTesting::BuiltResourcesScope resources_;
  Testing::AnimatorScope animator_;
  Main::Testing::ScratchFolder scratch_;
  std::optional<std::string> previousDataHome_;
  std::shared_ptr<Main::Testing::InMemoryItemStore> keyItem_ = std::make_shared<Main::Testing::InMemoryItemStore>();
  std::string const source_ = scratch_ / "Photos";
  std::string const out_ = scratch_ / "out";

 public:
  std::shared_ptr<Core::InstanceImp> core;
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
  std::shared_ptr<Controller> screen;
  std::shared_ptr<KeySetup::Testing::HostWindow> window;
};

// The root view holds the views in the order they were made: the bars,
// their buttons and the status line, then the list's, then the strip's.
TEST_F(HistoryControllerTest, TheViewsLieInTheOrderTheirMakersAreMade) {
  std::vector<std::string> const order = Main::Testing::NamedSubviewOrder(*Screen());
  EXPECT_EQ(order, (std::vector<std::string>{"TopToolbar", "PruneButton", "PruneButtonLabel", "RefreshButton",
                                             "RefreshButtonLabel", "BottomToolbar", "StatusLabel", "EmptyBg",
                                             "EmptyImage", "EmptyTitle", "EmptySubtitle", "List",
                                             "ExtractionProgressTitleLabel", "ExtractionProgressBar",
                                             "ExtractionProgressSubtitleLabel", "CancelButton"}));
  EXPECT_TRUE(Screen()->GetFlags().empty());
  EXPECT_EQ(State(), "Idle");
  EXPECT_TRUE(Screen()->GetStatusLabel()->IsVisible());
  EXPECT_FALSE(Screen()->GetViews().at(Main::String("CancelButton"))->IsVisible()) << "the strip is hidden";
  EXPECT_EQ(Screen()->GetPruneHolder()->GetLabelView()->GetText().GetStdString(), "Prune");
  EXPECT_EQ(Screen()->GetRefreshHolder()->GetLabelView()->GetText().GetStdString(), "Refresh");

  // "History.layout" places them: the buttons on the top bar's right, the
  // list between the bars, the status line and the strip in the bottom bar.
  window->GetRootView()->LayoutSubtreeIfNeeded();
  auto const frame = [&](char const* name) { return Screen()->GetViews().at(Main::String(name))->GetFramePt(); };
  Rect const top = frame("TopToolbar");
  Rect const bottom = frame("BottomToolbar");
  Rect const list = frame("List");
  EXPECT_GT(frame("RefreshButton").origin.x, frame("PruneButton").origin.x);
  EXPECT_GT(frame("PruneButton").origin.x, top.size.width / 2);
  EXPECT_DOUBLE_EQ(list.origin.y, top.origin.y + top.size.height);
  EXPECT_DOUBLE_EQ(list.origin.y + list.size.height, bottom.origin.y);
  for (char const* name : {"StatusLabel", "ExtractionProgressTitleLabel", "ExtractionProgressBar",
                           "ExtractionProgressSubtitleLabel", "CancelButton"}) {
    Rect const placed = frame(name);
    EXPECT_GE(placed.origin.y, bottom.origin.y) << name;
    EXPECT_LE(placed.origin.y + placed.size.height, bottom.origin.y + bottom.size.height) << name;
    EXPECT_GT(placed.size.width, 0) << name;
  }
  EXPECT_GT(frame("CancelButton").origin.x, frame("ExtractionProgressBar").origin.x);
}

// "Prune" needs a listed backup, "Refresh" an item; the status line counts
// the backups and adds their size. Removing the item through the core
// empties both, though the history node says nothing then.
TEST_F(HistoryControllerTest, StatusLineAndMenuFollowTheBackups) {
  EXPECT_EQ(Status(), "No backups yet");
  EXPECT_EQ(MenuAnswers(), "00");
  int64_t const id = AddItem();
  EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return MenuAnswers() == "01"; }));
  EXPECT_EQ(Status(), "No backups yet");

  WriteBackup("20250102-0304", 1500);
  EXPECT_TRUE(Screen()->HandleMainMenuItemSelected(MenuItemId::kRefresh));
  EXPECT_TRUE(WaitForStatus("1 backup, 1.50 KB")) << Status();
  EXPECT_EQ(MenuAnswers(), "11");
  WriteBackup("20250103-0304", 2500);
  Screen()->HandleCustomButtonViewPress(Screen()->GetRefreshHolder()->GetButtonView());
  EXPECT_TRUE(WaitForStatus("2 backups, 4.00 KB")) << Status();

  // A sheet over the screen takes both answers away.
  auto sheet = MakeShared<KeySetup::Testing::HostController>();
  sheet->Engage();
  sheet->GetRootView()->SetFramePt({{0, 0}, {300, 200}});
  screen->ShowModalSubcontroller(sheet.get(), kModalPresentationSheet);
  EXPECT_EQ(MenuAnswers(), "00");
  screen->HideModalSubcontroller();
  sheet->Disengage();
  EXPECT_EQ(MenuAnswers(), "11");

  // "Prune" shows the pruning sheet over the screen; pressed again while it
  // shows, nothing more; "Cancel" takes it away.
  EXPECT_TRUE(Screen()->HandleMainMenuItemSelected(MenuItemId::kPrune));
  auto* pruning = dynamic_cast<Pruning::ControllerImp*>(Screen()->GetPruningControllerQ());
  ASSERT_NE(pruning, nullptr);
  EXPECT_EQ(screen->GetModalSubcontrollerQ(), pruning);
  Screen()->HandleCustomButtonViewPress(Screen()->GetPruneHolder()->GetButtonView());
  EXPECT_EQ(screen->GetModalSubcontrollerQ(), pruning);
  pruning->SystemButtonView_HandlePressed(pruning->GetCancelButton());
  EXPECT_EQ(screen->GetModalSubcontrollerQ(), nullptr);
  EXPECT_FALSE(pruning->IsEngaged());
  EXPECT_FALSE(Screen()->ResolveMainMenuItemEnabledFlagQ(MenuItemId::kBackUp, nullptr).has_value());
  EXPECT_FALSE(Screen()->HandleMainMenuItemSelected(MenuItemId::kBackUp));

  core->GetPlacesCnode()->Delete(*Changeflow::MakeContext(nullptr), id);
  EXPECT_EQ(Status(), "No backups yet");
  EXPECT_EQ(MenuAnswers(), "00");
}

// A row's extract button asks for a folder that may be created; a cancelled
// panel extracts nothing. A damaged backup's failure is shown once, by the
// first of two engaged screens that hears the end.
TEST_F(HistoryControllerTest, ThePanelChoosesTheFolderAndAFailureIsShownOnce) {
  int64_t const id = AddItem();
  std::string const damaged = WriteBackup("20250102-0304", 100);
  std::shared_ptr<Controller> second = ControllerImp::Make(owner, Getter());
  second->Engage();

  Screen()->ListCnode_ExtractBackup(id, BackupItemOf(damaged));
  QFileDialog* panel = FindPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->windowTitle().toStdString(), "Select destination folder");
  EXPECT_EQ(panel->labelText(QFileDialog::Accept).toStdString(), "Select");
  EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
  EXPECT_FALSE(panel->testOption(QFileDialog::ReadOnly)) << "new folders may be made";
  panel->reject();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(State(), "Idle");
  EXPECT_FALSE(core->GetExtractorCnode()->IsExtracting());

  AlertAnswerer alerts;
  Screen()->ListCnode_ExtractBackup(id, BackupItemOf(damaged));
  panel = FindPanel();
  ASSERT_NE(panel, nullptr);
  std::string const into = scratch_ / "into";
  fs::create_directories(into);
  panel->setDirectory(QString::fromStdString(scratch_.Get()));
  panel->selectFile(QString::fromStdString(into));
  static_cast<QDialog*>(panel)->accept();
  EXPECT_EQ(State(), "Extracting");
  EXPECT_FALSE(Screen()->GetStatusLabel()->IsVisible());
  EXPECT_TRUE(Screen()->GetViews().at(Main::String("CancelButton"))->IsVisible());
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return State() == "Idle" && !alerts.seen.empty(); }));
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  ASSERT_EQ(alerts.seen.size(), 1u);
  EXPECT_EQ(alerts.seen[0].text, "Could not extract backup.");
  EXPECT_EQ(alerts.seen[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(alerts.seen[0].icon, QMessageBox::Critical);
  EXPECT_FALSE(alerts.seen[0].informativeText.empty());
  EXPECT_TRUE(core->GetExtractorCnode()->IsErrorReported());
  EXPECT_TRUE(Screen()->GetStatusLabel()->IsVisible());
  EXPECT_FALSE(Screen()->GetViews().at(Main::String("CancelButton"))->IsVisible());
  EXPECT_EQ(dynamic_cast<ControllerImp*>(second.get())->GetMachine()->GetStateName(), std::string("Idle"));
  second->Disengage();
}

TEST_F(HistoryControllerTest, ABadSenderOrNoOwnerStopsTheProgram) {
  auto stranger = CustomButtonView::Make();
  EXPECT_DEATH(Screen()->HandleCustomButtonViewPress(stranger.get()), "Check failed");
  EXPECT_DEATH(ControllerImp::Make(nullptr, Getter()), "Check failed");
}

}  // namespace
}  // namespace Main::Ui::History
