// The application during one real backup: the quit paths refuse with
// "Backing up in progress." and the window stays; a termination signal ends
// the run without asking, cancels the backup and leaves nothing behind.
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Cryptor/InMemoryItemStore.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/Instance.hpp"
#include "Support/EventLoop.hpp"
#include "Support/FileLocks.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

namespace Main::Ui::App {
namespace {

namespace fs = std::filesystem;
using Testing::AlertAnswerer;
using Testing::PrivateHomeScope;
using Testing::RunApplication;
using Testing::TestInstance;

std::vector<std::string> ListFolder(std::string const& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_entry const& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class AppBackupRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Core::Keychain::SetItemStore(std::make_shared<Main::Testing::InMemoryItemStore>());
    fs::create_directories(destination);
  }
  void TearDown() override {
    // Abandoned work ends (and cleans up) before the next test.
    WaitForBackgroundWork(30000);
    Core::Keychain::SetItemStore(nullptr);
  }

  // One item over the source, selected, with a key, and its backup started.
  void StartBackup() {
    Core::Instance* core = TheInstance->GetCore();
    ASSERT_EQ(core->GetKeyManagerCnode()->CreateKey().code, 0u);
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    int64_t const id = core->GetPlacesCnode()->Create(
        *context,
        Core::Place{String("Tree"), FileSystem::MakePath(source), FileSystem::MakePath(destination),
                    Core::BackupKind::Encrypted},
        0);
    core->GetSelectedPlacesCnode()->Select(*context, id);
    core->GetBackuperCnode()->BackUp(*Changeflow::MakeContext(nullptr));
    ASSERT_EQ(core->GetBackuperCnode()->GetPhase(), Core::Backuper::Phase::BackingUp);
  }

  PrivateHomeScope home;
  std::string const source = home.Scratch() / "source";
  std::string const destination = home.Scratch() / "out";
};

TEST_F(AppBackupRunTest, ClosingTheWindowAndTheQuitCommandAreRefusedWhileABackupRuns) {
  fs::create_directories(source);
  Main::Testing::WriteWholeFile(source + "/file.txt", "hello");
  auto app = std::make_shared<TestInstance>();
  RunApplication(app, [&] {
    // The writer waits for the destination folder while the test holds it:
    // the backup runs for as long as the test needs.
    auto held = std::make_unique<Main::Testing::HeldFile>(destination);
    StartBackup();
    Ui::Window* window = app->GetPrimaryWindowQ().get();
    AlertAnswerer alerts;
    NativeWindowFromWindow(window)->close();
    EXPECT_TRUE(window->IsVisible());
    // Ctrl+Q typed in the window: the main menu's Quit.
    auto const typeControlQ = [window] {
      QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
      QApplication::sendEvent(NativeWindowFromWindow(window), &key);
    };
    typeControlQ();
    TestSupport::PumpEventsUntil([&] { return alerts.seen.size() >= 2; });
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(alerts.Texts(), (std::vector<std::string>{"Backing up in progress.", "Backing up in progress."}));
    EXPECT_FALSE(app->HasAcceptedQuit());
    // A cancelled backup lets the quit pass.
    TheInstance->GetCore()->GetBackuperCnode()->Cancel();
    held.reset();
    EXPECT_TRUE(TestSupport::PumpEventsUntil(
        [&] { return TheInstance->GetCore()->GetBackuperCnode()->GetPhase() != Core::Backuper::Phase::BackingUp; }));
    typeControlQ();
  });
  EXPECT_TRUE(app->HasAcceptedQuit());
}

// Runs a function on each signal it hears.
class CallbackNode final : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  explicit CallbackNode(std::function<void()> callback) : callback_(std::move(callback)) {}
  void Changeflow_HandleSignal(Changeflow::Context&, std::shared_ptr<Changeflow::NodeBase> const&, String const&,
                               String const&, Changeflow::SignalData const&) override {
    callback_();
  }

 private:
  std::function<void()> callback_;
};

TEST_F(AppBackupRunTest, ATerminationSignalCancelsTheRunningBackupWithoutAskingAndLeavesNothing) {
  Main::Testing::MakeLargeTree(source, 48);
  auto app = std::make_shared<TestInstance>();
  AlertAnswerer alerts;
  std::vector<std::string> atSignal;
  // The signal goes once the backup's file has its first bytes.
  auto raiser = std::make_shared<CallbackNode>([&] {
    if (atSignal.empty()) {
      atSignal = ListFolder(destination);
      ::raise(SIGTERM);
    }
  });
  {
    DesktopSession session(app.get());
    RunApplication(app, [&] {
      TheInstance->GetCore()->GetBackuperCnode()->AddListener(raiser, String("PlaceArchivingOutputProgressDidBegin"));
      StartBackup();
    });
  }
  // The partial file was there, and no quit check was asked.
  ASSERT_EQ(atSignal.size(), 1u);
  EXPECT_EQ(atSignal[0].front(), '.');
  EXPECT_TRUE(alerts.seen.empty());
  WaitForBackgroundWork(30000);
  EXPECT_EQ(ListFolder(destination), std::vector<std::string>{});
}

}  // namespace
}  // namespace Main::Ui::App
