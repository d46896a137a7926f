// The History screen in the running application, over the real core on a
// private home and a private keyring, as the user drives it: backups made by
// the core listed under "Today", a Zip backup extracted from its row with the
// strip's two phases and one file-manager request, "Cancel", a second request
// during an extraction, an encrypted backup after the key was deleted (the
// set-up imports the exported key file), and a scroll after an item is gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Time.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Cryptor/SecretKey.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/KeyManager/KeyFile.hpp"
#include "Support/CallbackNode.hpp"
#include "Support/EventLoop.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/Controls/RadioView.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/History/ExtractionTestSupport.hpp"
#include "Ui/History/HistoryController.hpp"
#include "Ui/History/HistoryListCnode.hpp"
#include "Ui/History/SectionHeaderView.hpp"
#include "Ui/KeySetup/Driver.hpp"
#include "Ui/KeySetup/ImportController.hpp"
#include "Ui/KeySetup/InitialController.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"
#include "Ui/Shared/BackupRowView.hpp"
#include "Ui/Shared/ExtractionProgressViewsCnode.hpp"

namespace Main::Ui::History {
namespace {

namespace fs = std::filesystem;
using App::Testing::AlertAnswerer;
using App::Testing::PrivateHomeScope;
using App::Testing::RunApplication;
using App::Testing::TestInstance;
using History::ExtractionTesting::AnswerPanel;
using History::ExtractionTesting::FindPanel;
using History::ExtractionTesting::RevealRecorder;

// Every read of the clock is a quarter of a second after the last, from the
// real time on: each progress callback of an extraction is due, so even a
// quick extraction reports (and hears a cancel) at every step.
class TickingClock final : public Main::WallClock {
 public:
  TickingClock() : now_(Main::GetUnixTimePrecise()) { Main::SetWallClockForTesting(this); }
  ~TickingClock() override { Main::SetWallClockForTesting(nullptr); }
  double GetUnixTimePrecise() const override { return now_.fetch_add(0.25) + 0.25; }

 private:
  mutable std::atomic<double> now_;
};

// The screen's parts as the user sees them.
struct ScreenView {
  explicit ScreenView(TestInstance* app) {
    primary = dynamic_cast<Primary::ControllerImp*>(app->GetPrimaryWindowQ()->GetPrimaryController().get());
    window = app->GetPrimaryWindowQ().get();
  }
  // Shows the History entry, as its navigator row does.
  void Show() {
    primary->GetNavigator()->SelectDetail(Navigator::DetailSelection::History);
    screen = dynamic_cast<ControllerImp*>(primary->GetHistoryQ());
    ASSERT_NE(screen, nullptr);
    Settle();
  }
  void Settle() const {
    window->GetRootView()->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
    List()->LayoutSubtreeIfNeeded();
  }
  List::ViewImp* List() const { return dynamic_cast<ListCnodeImp*>(screen->GetListCnode())->GetListView(); }
  std::string Header(int64_t section) const {
    auto const& headers = List()->GetListState().headerViews;
    auto const found = headers.find(section);
    if (found == headers.end()) {
      return "(none)";
    }
    return dynamic_cast<DefaultSectionHeaderViewImp*>(found->second.view.get())->GetLabel()->GetText().GetStdString();
  }
  DefaultRowViewImp* Row(int64_t section, int64_t row) const {
    auto const& rows = List()->GetListState().rowViews;
    auto const found = rows.find(List::RowPosition{section, row});
    return found == rows.end() ? nullptr : dynamic_cast<DefaultRowViewImp*>(found->second.view.get());
  }
  // The row of the backup with the extension, in the first section.
  DefaultRowViewImp* RowOf(std::string const& extension) const {
    for (int64_t row = 0; row < 10; ++row) {
      DefaultRowViewImp* view = Row(0, row);
      if (view != nullptr && view->GetBackupItem().path &&
          fs::path(view->GetBackupItem().path->GetStdString()).extension() == extension) {
        return view;
      }
    }
    return nullptr;
  }
  static void Press(CustomButtonView::Instance* button) { button->GetDelegate()->HandleCustomButtonViewPress(button); }
  std::string State() const { return screen->GetMachine()->GetStateName(); }
  auto* Strip() const {
    return dynamic_cast<ExtractionProgressViewsCnodeImp*>(screen->GetExtractionProgressViewsCnode());
  }

  Primary::ControllerImp* primary = nullptr;
  Window* window = nullptr;
  ControllerImp* screen = nullptr;
};

class HistoryScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORVANE_REQUIRE_PRIVATE_KEYRING();
    Core::Keychain::DeleteSecretKey();
    fs::create_directories(out);
  }

  Core::Instance* Core() { return App::TheInstance->GetCore(); }
  int64_t AddItem(std::string const& title, std::string const& source, Core::BackupKind kind) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    std::shared_ptr<Core::PlacesCnode> const places = Core()->GetPlacesCnode();
    return places->Create(
        *context, Core::Place{String(std::string(title)), FileSystem::MakePath(source), FileSystem::MakePath(out), kind},
        places->GetPlaceCount());
  }
  // Backs up every item through the core and finalises the run.
  void BackUpAll() {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    Core()->GetSelectedPlacesCnode()->SelectAll(*context);
    Core()->GetBackuperCnode()->BackUp(*context);
    ASSERT_TRUE(TestSupport::PumpEventsUntil(
        [&] { return Core()->GetBackuperCnode()->GetPhase() == Core::Backuper::Phase::Finalizing; },
        std::chrono::seconds(40)));
    Core()->GetBackuperCnode()->Finalize(*Changeflow::MakeContext(nullptr));
  }
  bool WaitUntilIdle(ScreenView const& view) {
    return TestSupport::PumpEventsUntil(
        [&] { return view.State() == "Idle" && !Core()->GetExtractorCnode()->IsExtracting(); },
        std::chrono::seconds(40));
  }
  void Quit(TestInstance* app) { NativeWindowFromWindow(app->GetPrimaryWindowQ().get())->close(); }

  PrivateHomeScope home;
  std::string const out = home.Scratch() / "out";
};

TEST_F(HistoryScreenTest, AZipBackupExtractsFromItsRowWithOneRevealAndCancelRevealsNothing) {
  std::string const photos = home.Scratch() / "Photos";
  std::string const letters = home.Scratch() / "Letters";
  Main::Testing::MakeLargeTree(photos, 12);
  fs::create_directories(letters);
  Main::Testing::WriteWholeFile(letters + "/a.txt", "a");
  auto app = std::make_shared<TestInstance>();
  RevealRecorder reveals;
  RunApplication(
      app,
      [&] {
        ScreenView view(app.get());
        ASSERT_EQ(Core()->GetKeyManagerCnode()->CreateKey().code, 0u);
        AddItem("Photos", photos, Core::BackupKind::Zip);
        int64_t const lettersId = AddItem("Letters", letters, Core::BackupKind::Encrypted);
        BackUpAll();
        view.Show();
        ASSERT_TRUE(TestSupport::PumpEventsUntil([&] {
          view.Settle();
          return view.RowOf(".zip") != nullptr && view.RowOf(".encrypted") != nullptr;
        }));
        EXPECT_EQ(view.Header(0), "Today");
        EXPECT_EQ(view.Header(1), "(none)");
        EXPECT_EQ(view.screen->GetStatusLabel()->GetText().GetStdString().rfind("2 backups, ", 0), 0u);

        // The strip's title at each signal, after the strips have heard it;
        // a second request is made while the third extraction writes.
        std::vector<std::string> titles;
        bool askWhileWriting = false;
        std::vector<App::Testing::SeenAlert> busyAlerts;
        auto probe = std::make_shared<TestSupport::CallbackNode>([&](Main::String const& signal) {
          titles.push_back(view.Strip()->GetTitleLabel()->GetText().GetStdString());
          if (askWhileWriting && signal == Main::String("UnarchivingProgress")) {
            askWhileWriting = false;
            AlertAnswerer busy({"Extract", "OK"});
            view.screen->TryToExtractBackup(Core::BackupKind::Encrypted,
                                            *view.RowOf(".encrypted")->GetBackupItem().path);
            busyAlerts = busy.seen;
            EXPECT_EQ(FindPanel(), nullptr);
          }
        });
        for (char const* signal : {"MeasurementProgress", "UnarchivingProgress", "ExtractionWillEnd"}) {
          Core()->GetExtractorCnode()->AddListener(probe, String(signal));
        }
        TickingClock clock;

        std::string const into = home.Scratch() / "into";
        fs::create_directories(into);
        DefaultRowViewImp* zip = view.RowOf(".zip");
        std::string const zipName = fs::path(zip->GetBackupItem().path->GetStdString()).filename().string();
        ScreenView::Press(zip->GetExtractButton());
        AnswerPanel(into);
        EXPECT_EQ(view.State(), "Extracting");
        EXPECT_EQ(view.Strip()->GetTitleLabel()->GetText().GetStdString(), "Preparing to extract \"" + zipName + "\"");
        EXPECT_TRUE(view.Strip()->GetCancelButtonQ()->IsVisible());
        EXPECT_FALSE(view.screen->GetStatusLabel()->IsVisible());
        ASSERT_TRUE(WaitUntilIdle(view));
        EXPECT_NE(std::find(titles.begin(), titles.end(), "Extracting \"" + zipName + "\""), titles.end());
        EXPECT_EQ(Main::Testing::CompareTrees(photos, into + "/Photos",
                                              {.root = false, .times = false, .linkTimes = false, .attributes = false}),
                  std::vector<std::string>{});
        // The navigator's strip is engaged too; the file manager hears once.
        ASSERT_EQ(reveals.calls.size(), 1u);
        EXPECT_EQ(reveals.calls[0], std::vector<FileSystem::Path>{FileSystem::MakePath(into + "/Photos")});
        EXPECT_TRUE(view.screen->GetStatusLabel()->IsVisible());
        EXPECT_FALSE(view.Strip()->GetCancelButtonQ()->IsVisible());

        // "Cancel" stops the next one; nothing is revealed, nothing is said.
        std::string const again = home.Scratch() / "again";
        fs::create_directories(again);
        {
          AlertAnswerer alerts;
          ScreenView::Press(view.RowOf(".zip")->GetExtractButton());
          AnswerPanel(again);
          ASSERT_EQ(view.State(), "Extracting");
          view.Strip()->HandleCustomButtonViewPress(view.Strip()->GetCancelButtonQ());
          ASSERT_TRUE(WaitUntilIdle(view));
          EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
          EXPECT_EQ(reveals.calls.size(), 1u);
          EXPECT_EQ(alerts.seen.size(), 0u);
        }

        // Asking again while one runs: the question, then the busy alert.
        askWhileWriting = true;
        fs::create_directories(again + "2");
        ScreenView::Press(view.RowOf(".zip")->GetExtractButton());
        AnswerPanel(again + "2");
        ASSERT_TRUE(WaitUntilIdle(view));
        ASSERT_EQ(busyAlerts.size(), 2u);
        EXPECT_EQ(busyAlerts[0].text, "Would you like to extract the encrypted backup file?");
        EXPECT_EQ(busyAlerts[1].text, "Extraction in progress.");
        EXPECT_EQ(busyAlerts[1].informativeText, "Please wait until the current extraction finishes.");
        Core()->GetExtractorCnode()->RemoveListener(probe);

        // An item goes through the core; the list no longer holds its row and
        // scrolling over it asks for nothing that is gone.
        Core()->GetPlacesCnode()->Delete(*Changeflow::MakeContext(nullptr), lettersId);
        view.List()->ScrollToRow(0, 0, List::ScrollToRowMode::Top);
        view.Settle();
        EXPECT_EQ(view.RowOf(".encrypted"), nullptr);
        EXPECT_NE(view.RowOf(".zip"), nullptr);
        EXPECT_EQ(view.screen->GetStatusLabel()->GetText().GetStdString().rfind("1 backup, ", 0), 0u);
        Quit(app.get());
      },
      90000);
  EXPECT_TRUE(app->HasAcceptedQuit());
}

TEST_F(HistoryScreenTest, AnEncryptedBackupWithTheKeyDeletedGoesOnAfterTheKeyFileIsImported) {
  std::string const letters = home.Scratch() / "Letters";
  fs::create_directories(letters);
  Main::Testing::WriteWholeFile(letters + "/a.txt", "the letter");
  Main::Testing::WriteWholeFile(letters + "/b.txt", "another");
  std::string const keyFile = home.Scratch() / "Key.encrypted-key";
  auto app = std::make_shared<TestInstance>();
  RevealRecorder reveals;
  RunApplication(
      app,
      [&] {
        ScreenView view(app.get());
        ASSERT_EQ(Core()->GetKeyManagerCnode()->CreateKey().code, 0u);
        AddItem("Letters", letters, Core::BackupKind::Encrypted);
        BackUpAll();
        // The key leaves in a file, then the keyring.
        Core::Cryptor::SecretKey key;
        ASSERT_EQ(Core::Keychain::LoadSecretKey(key).code, Core::Keychain::Success);
        std::vector<uint8_t> image;
        ASSERT_EQ(Core::EncryptSecretKeyWithPassphrase(key, String("passphrase"), image),
                  Core::KeyFileExportResult::Success);
        ASSERT_TRUE(Core::WriteKeyFile(keyFile, image));
        Core()->GetKeyManagerCnode()->DeleteKey();

        view.Show();
        ASSERT_TRUE(TestSupport::PumpEventsUntil([&] {
          view.Settle();
          return view.RowOf(".encrypted") != nullptr;
        }));
        std::string const into = home.Scratch() / "into";
        fs::create_directories(into);
        ScreenView::Press(view.RowOf(".encrypted")->GetExtractButton());
        AnswerPanel(into);
        ASSERT_EQ(view.State(), "SettingUpSecretKey");
        auto* driver = dynamic_cast<KeySetup::DriverImp*>(view.screen->GetKeySetupDriverQ());
        ASSERT_NE(driver, nullptr);
        auto* choice = dynamic_cast<KeySetup::Initial::ControllerImp*>(driver->GetInitialController());
        EXPECT_EQ(choice->GetIntroLabel()->GetText().GetStdString(),
                  "To decrypt the backup, please set up the secret key with which it was encrypted.");
        RadioView::GroupInternalOf(choice->GetRadioGroup())
            ->HandleRadioViewClicked(choice->GetExistingUserRadioButton());
        choice->SystemButtonView_HandlePressed(choice->GetContinueButton());
        QApplication::processEvents();
        AnswerPanel(keyFile);
        // The panel's choice goes on once the panel has returned.
        KeySetup::Import::ControllerImp* import = nullptr;
        ASSERT_TRUE(TestSupport::PumpEventsUntil([&] {
          import = dynamic_cast<KeySetup::Import::ControllerImp*>(driver->GetImportController());
          return import != nullptr && import->GetPathQ().has_value();
        }));
        import->GetPassphraseField()->SetText(String("passphrase"));
        import->TextFieldView_HandleTextChanged(import->GetPassphraseField());
        import->SystemButtonView_HandlePressed(import->GetImportButton());
        EXPECT_EQ(view.State(), "Extracting") << "the extraction asked for goes on";
        ASSERT_TRUE(WaitUntilIdle(view));
        EXPECT_EQ(Main::Testing::CompareTrees(letters, into + "/Letters",
                                              {.root = false, .times = false, .linkTimes = false, .attributes = false}),
                  std::vector<std::string>{});
        EXPECT_EQ(reveals.calls.size(), 1u);
        Quit(app.get());
      },
      60000);
  EXPECT_TRUE(app->HasAcceptedQuit());
}

}  // namespace
}  // namespace Main::Ui::History
