// What the key set-up tests share: resources and the animator, the keyring
// item in memory, a key manager of the test's own, a shown window whose root
// controller presents the flow, the opener that records what the driver
// reports, and answering the alerts and panels the pages show.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Cryptor/InMemoryItemStore.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Cryptor/Sodium.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/KeySetup/Driver.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::KeySetup::Testing {

// The names in a folder, to see what a save left behind.
inline std::vector<std::string> Names(std::string const& folder) {
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class FakeCore final : public CoreAccess {
 public:
  std::shared_ptr<Core::KeyManager::Cnode> GetKeyManagerCnode() override { return keyManager; }
  bool HasEncryptedBackups() override { return encryptedBackups; }

  std::shared_ptr<Core::KeyManager::Cnode> keyManager;
  bool encryptedBackups = false;
};

// A controller that presents the flow: an empty engaged page.
class HostController : public Framer::PlainControllerImp {
 public:
  void Engage() {
    EngageBase([] {});
  }
};

class HostWindow : public SimpleWindowImp {
 public:
  explicit HostWindow(std::shared_ptr<Ui::Controller> controller) : controller_(std::move(controller)) {}

 protected:
  std::optional<Size> GetInitialContentSizeQ() override { return Size{700, 500}; }
  std::shared_ptr<Ui::Controller> MakeRootController() override { return controller_; }

 private:
  std::shared_ptr<Ui::Controller> controller_;
};

// The opener: what it was asked and what it heard.
class Opener : public DriverDelegate {
 public:
  explicit Opener(Ui::Controller* presenting) : presenting_(presenting) {}

  Purpose KeySetupDriver_GetPurpose() override { return purpose; }
  Ui::Controller* KeySetupDriver_GetPresentingController() override { return presenting_; }
  void KeySetupDriver_HandleKeyCreated() override { ++keyCreatedCalls; }
  void KeySetupDriver_HandleResult(Result result) override {
    results.push_back(result);
    // The sheet is closed and every page disengaged before the opener hears.
    sheetClosedWhenReported = presenting_->GetModalSubcontrollerQ() == nullptr;
    stackDisengagedWhenReported = stack != nullptr && !stack->IsEngaged();
  }

  Purpose purpose = Purpose::FromSettings;
  std::vector<Result> results;
  int keyCreatedCalls = 0;
  bool sheetClosedWhenReported = false;
  bool stackDisengagedWhenReported = false;
  StackController* stack = nullptr;

 private:
  Ui::Controller* presenting_;
};

// One alert as it was shown.
struct AlertSeen {
  std::string message;
  std::string informativeText;
};

// Runs the answer on the first turn of the event loop on which a visible
// top-level widget of that kind is up (the sheet itself is modal too, so the
// active modal widget alone does not tell).
template <class Dialog>
void AnswerWhenUp(std::function<void(Dialog*)> answer, int turnsLeft = 100000) {
  QTimer::singleShot(0, [answer = std::move(answer), turnsLeft]() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<Dialog*>(widget); dialog != nullptr && dialog->isVisible()) {
        answer(dialog);
        return;
      }
    }
    if (turnsLeft > 0) {
      AnswerWhenUp<Dialog>(answer, turnsLeft - 1);
    }
  });
}

// Arms an answer to the next alert: records its texts and presses its one button.
inline void AnswerAlert(std::optional<AlertSeen>* seen) {
  AnswerWhenUp<QMessageBox>([seen](QMessageBox* box) {
    *seen = AlertSeen{box->text().toStdString(), box->informativeText().toStdString()};
    ASSERT_EQ(box->buttons().size(), 1);
    box->buttons().front()->click();
  });
}

// Processes events until the condition holds (or a bound is reached).
template <class Condition>
bool RunEventsUntil(Condition condition) {
  for (int i = 0; i < 5000 && !condition(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return condition();
}

// The fixture: a key manager over an in-memory item, a shown host window and
// a driver opened by the opener.
class KeySetupTest : public ::testing::Test {
 protected:
  KeySetupTest() {
    Core::IsSodiumInitialized();
    Core::Keychain::SetItemStore(store);
    core->keyManager = Core::KeyManager::MakeCnode();
    host->Engage();
    window->Show();
    opener = std::make_shared<Opener>(host.get());
    driver = Driver::Create(opener, core);
    opener->stack = Imp()->GetStack();
  }
  ~KeySetupTest() override {
    if (driver->IsKeySetupControllerShown()) {
      Imp()->InitialController_Cancel();
    }
    window->Close();
    Core::Keychain::SetItemStore(nullptr);
  }

  DriverImp* Imp() { return dynamic_cast<DriverImp*>(driver.get()); }
  Initial::ControllerImp* Choice() { return dynamic_cast<Initial::ControllerImp*>(Imp()->GetInitialController()); }
  New::ControllerImp* NewPage() { return dynamic_cast<New::ControllerImp*>(Imp()->GetNewController()); }
  Import::ControllerImp* ImportPage() { return dynamic_cast<Import::ControllerImp*>(Imp()->GetImportController()); }
  Ui::Controller* Top() { return Imp()->GetStack()->GetTopController(); }
  Window* Sheet() { return Imp()->GetStack()->GetRootView()->GetWindowQ(); }

  // A key typed in the sheet, through the window's keyboard routing.
  bool Press(NoncharKey key, KeyboardModifiers modifiers = {}) {
    auto* sheet = dynamic_cast<WindowImp*>(Sheet());
    EXPECT_NE(sheet, nullptr);
    return sheet != nullptr && sheet->HandleKeyboardInput(KeyboardInput::MakeNoncharKey(key, modifiers), {});
  }

  ToolbarTesting::BuiltResourcesScope resources;
  Ui::Testing::AnimatorScope animator;
  std::shared_ptr<Main::Testing::InMemoryItemStore> store = std::make_shared<Main::Testing::InMemoryItemStore>();
  std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
  std::shared_ptr<HostController> host = MakeShared<HostController>();
  std::shared_ptr<HostWindow> window = MakeShared<HostWindow>(host);
  std::shared_ptr<Opener> opener;
  std::shared_ptr<Driver> driver;
};

}  // namespace Main::Ui::KeySetup::Testing
