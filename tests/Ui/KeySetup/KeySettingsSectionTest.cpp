// The secret-key settings section in a plain window over a key manager of the
// test's own: the status of each load outcome with its group, flags and text,
// "KeyState" from elsewhere, Refresh, and the set-up and export buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/KeySetup/SettingsSection.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::KeySetup::Testing {
namespace {

namespace Keychain = Core::Keychain;
using Settings::KeyStatus;

class SettingsScreen : public Settings::ControllerDelegate {};

class SectionWindow : public SimpleWindowImp {
 public:
  explicit SectionWindow(std::shared_ptr<Ui::Controller> controller) : controller_(std::move(controller)) {}

 protected:
  std::optional<Size> GetInitialContentSizeQ() override { return Size{600, 400}; }
  std::shared_ptr<Ui::Controller> MakeRootController() override { return controller_; }

 private:
  std::shared_ptr<Ui::Controller> controller_;
};

std::string const kValidKeyText(64, 'a');

class KeySettingsSectionTest : public ::testing::Test {
 protected:
  KeySettingsSectionTest() {
    Core::IsSodiumInitialized();
    Keychain::SetItemStore(store);
    core->keyManager = Core::KeyManager::MakeCnode();
    section = Settings::Controller::Create(screen, core);
    window = MakeShared<SectionWindow>(section);
    window->Show();
  }
  ~KeySettingsSectionTest() override {
    if (section->IsEngaged()) {
      section->Disengage();
    }
    window->Close();
    Keychain::SetItemStore(nullptr);
  }

  Settings::ControllerImp* Imp() { return dynamic_cast<Settings::ControllerImp*>(section.get()); }
  std::string UnavailableText() { return Imp()->GetUnavailableIntroLabel()->GetText().GetStdString(); }
  // The one flag that is set, checked against the group that shows.
  std::string Shown() {
    std::string shown;
    for (char const* name : {"Missing", "Present", "Unavailable"}) {
      if (Imp()->GetFlags().at(String(name))) {
        EXPECT_TRUE(shown.empty()) << "two flags";
        shown = name;
      }
    }
    EXPECT_EQ(Imp()->GetSetUpButton()->IsVisible(), shown == "Missing");
    EXPECT_EQ(Imp()->GetExportButton()->IsVisible(), shown == "Present");
    EXPECT_EQ(Imp()->GetPresentIntro3Label()->IsVisible(), shown == "Present");
    EXPECT_EQ(Imp()->GetRefreshButton()->IsVisible(), shown == "Unavailable");
    EXPECT_EQ(Imp()->GetUnavailableIntroLabel()->IsVisible(), shown == "Unavailable");
    return shown;
  }
  void Click(SystemButtonView::Instance* button) { Imp()->SystemButtonView_HandlePressed(button); }
  // "KeyState" updates the section on the next turn of the event loop.
  static void Settle() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
    }
  }

  ToolbarTesting::BuiltResourcesScope resources;
  Ui::Testing::AnimatorScope animator;
  std::shared_ptr<Main::Testing::InMemoryItemStore> store = std::make_shared<Main::Testing::InMemoryItemStore>();
  std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
  std::shared_ptr<SettingsScreen> screen = std::make_shared<SettingsScreen>();
  std::shared_ptr<Settings::Controller> section;
  std::shared_ptr<SectionWindow> window;
};

TEST_F(KeySettingsSectionTest, BuiltWithNoFlagAndTheFixedTexts) {
  for (char const* name : {"Missing", "Present", "Unavailable"}) {
    EXPECT_FALSE(Imp()->GetFlags().at(String(name))) << name;
  }
  EXPECT_EQ(store->reads, 0) << "the key is not looked at before Engage";
  EXPECT_EQ(Imp()->GetSetUpButton()->GetTitle().GetStdString(), "Set up Secret Key\u2026");
  EXPECT_EQ(Imp()->GetExportButton()->GetTitle().GetStdString(), "Export Secret Key\u2026");
  EXPECT_EQ(Imp()->GetRefreshButton()->GetTitle().GetStdString(), "Refresh");
  EXPECT_EQ(Imp()->GetPresentIntro3Label()->GetText().GetStdString(),
            "\u2022 You can export the key securely below, to be used on another computer, or to store in a safe "
            "place.\n\n\u2022 If you're using a password manager, you can store a copy of the key there.\n\nYou can "
            "view the original key via Passwords and Keys, under Passwords > Login > Quorvane Secret Key.");
  EXPECT_TRUE(Imp()->GetPresentIntro2Label()->GetFont().GetNativeFont() == StandardBoldFont().GetNativeFont());
  EXPECT_TRUE(ToolbarTesting::SameColor(Imp()->GetPresentIntro2Label()->GetTextColor(), Theme::IntroTextColor()));
  EXPECT_FALSE(Imp()->GetPresentIntro3Label()->GetMaxLineCountQ().has_value());
}

// Each outcome of the look at the key: its status, the group and flag shown, the text.
TEST_F(KeySettingsSectionTest, EachLoadOutcomeShowsItsGroup) {
  struct Case {
    char const* name;
    void (*prepare)(Main::Testing::InMemoryItemStore& store);
    uint32_t kind;
    char const* shown;
    char const* text;  // the Unavailable text, when shown
  };
  Case const cases[] = {
      {"no item", [](Main::Testing::InMemoryItemStore&) {}, KeyStatus::Missing, "Missing", nullptr},
      {"a key", [](Main::Testing::InMemoryItemStore& s) { s.Hold(kValidKeyText); }, KeyStatus::Present, "Present",
       nullptr},
      {"unlock dismissed",
       [](Main::Testing::InMemoryItemStore& s) { s.failure = Keychain::Result{Keychain::Canceled, 0}; },
       KeyStatus::UnavailableCancelled, "Unavailable",
       "Could not access the secret key. Use the Refresh button below to try again."},
      {"item without data",
       [](Main::Testing::InMemoryItemStore& s) {
         s.present = true;
         s.data.reset();
       },
       KeyStatus::UnavailableWithError, "Unavailable",
       "Could not access the secret key (error code: 1001). Please check that the app can access the keyring, and "
       "use the Refresh button below to try again."},
      {"keyring error",
       [](Main::Testing::InMemoryItemStore& s) { s.failure = Keychain::Result{Keychain::Error, -25293}; },
       KeyStatus::UnavailableWithError, "Unavailable",
       "Could not access the secret key (error code: -25293). Please check that the app can access the keyring, "
       "and use the Refresh button below to try again."},
  };
  section->Engage();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    if (core->keyManager->IsKeyLoaded()) {
      core->keyManager->UnloadKey();
    }
    *store = Main::Testing::InMemoryItemStore();
    c.prepare(*store);
    KeyStatus const status = Settings::DetermineKeyStatus(*core->keyManager);
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.loadFailure.has_value(), c.kind == KeyStatus::UnavailableWithError);
    if (core->keyManager->IsKeyLoaded()) {
      core->keyManager->UnloadKey();
    }
    section->Refresh();
    EXPECT_EQ(Shown(), c.shown);
    if (c.text != nullptr) {
      EXPECT_EQ(UnavailableText(), c.text);
    }
  }
}

TEST_F(KeySettingsSectionTest, ALoadedKeyIsPresentWithoutReadingTheKeyring) {
  ASSERT_EQ(core->keyManager->CreateKey().code, Keychain::Success);
  store->reads = 0;
  section->Engage();
  EXPECT_EQ(Shown(), "Present");
  EXPECT_EQ(store->reads, 0);
}

TEST_F(KeySettingsSectionTest, RefreshAfterAccessIsGrantedShowsTheKeyAndReadsNoMore) {
  store->Hold(kValidKeyText);
  store->failure = Keychain::Result{Keychain::Canceled, 0};
  section->Engage();
  EXPECT_EQ(Shown(), "Unavailable");
  store->failure.reset();
  Click(Imp()->GetRefreshButton());
  EXPECT_EQ(Shown(), "Present");
  int const reads = store->reads;
  section->Refresh();
  Click(Imp()->GetRefreshButton());
  EXPECT_EQ(Shown(), "Present");
  EXPECT_EQ(store->reads, reads) << "the key stays loaded";
}

// Created, imported or deleted elsewhere: the section follows while engaged,
// ignores a signal that it caused itself, and stops following when disengaged.
TEST_F(KeySettingsSectionTest, KeyStateFromElsewhereShowsAtOnce) {
  section->Engage();
  EXPECT_EQ(Shown(), "Missing");
  ASSERT_EQ(core->keyManager->CreateKey().code, Keychain::Success);
  Settle();
  EXPECT_EQ(Shown(), "Present");
  // Raised before the item goes: the section must not load the key back.
  core->keyManager->DeleteKey();
  Settle();
  EXPECT_EQ(Shown(), "Missing");
  EXPECT_FALSE(core->keyManager->IsKeyLoaded());

  store->Hold(kValidKeyText);
  Changeflow::ContextPtr const own = Changeflow::MakeContext(
      std::static_pointer_cast<Changeflow::NodeBase>(Imp()->GetListener()->shared_from_this()));
  core->keyManager->EmitWithoutData(*own, Core::KeyManager::Cnode::Signal_KeyState());
  Settle();
  EXPECT_EQ(Shown(), "Missing");

  section->Disengage();
  Changeflow::ContextPtr const other = Changeflow::MakeContext(nullptr);
  core->keyManager->EmitWithoutData(*other, Core::KeyManager::Cnode::Signal_KeyState());
  Settle();
  EXPECT_EQ(Shown(), "Missing");
  section->Engage();
  EXPECT_EQ(Shown(), "Present");
}

// The set-up button opens the flow on the section's window, the same driver
// each time; a key created there shows while the sheet is still up.
TEST_F(KeySettingsSectionTest, SetUpOpensTheFlowWithOneDriver) {
  section->Engage();
  ASSERT_EQ(Shown(), "Missing");
  Click(Imp()->GetSetUpButton());
  Driver* const driver = Imp()->GetDriverQ();
  ASSERT_NE(driver, nullptr);
  EXPECT_TRUE(driver->IsKeySetupControllerShown());
  EXPECT_EQ(Imp()->KeySetupDriver_GetPurpose(), Purpose::FromSettings);
  auto* imp = dynamic_cast<DriverImp*>(driver);
  EXPECT_EQ(section->GetModalSubcontrollerQ(), imp->GetStack());
  imp->InitialController_ContinueToNew();
  EXPECT_TRUE(driver->IsKeySetupControllerShown());
  EXPECT_EQ(Shown(), "Present");
  imp->NewController_HandleSucceeded();
  EXPECT_FALSE(driver->IsKeySetupControllerShown());

  core->keyManager->DeleteKey();
  Settle();
  Click(Imp()->GetSetUpButton());
  EXPECT_EQ(Imp()->GetDriverQ(), driver);
  imp->InitialController_Cancel();
  EXPECT_EQ(Shown(), "Missing");
}

// Answers the next save panel: cancels it, or chooses the name in the folder.
void AnswerSavePanel(std::optional<std::string> folder, std::string const& name) {
  AnswerWhenUp<QFileDialog>([folder, name](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Export Secret Key");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    if (!folder) {
      dialog->reject();
      return;
    }
    dialog->setDirectory(QString::fromStdString(*folder));
    dialog->selectFile(QString::fromStdString(name));
    static_cast<QDialog*>(dialog)->accept();
  });
}

// A cancelled panel shows nothing; a chosen name (given the key-file type)
// opens the export sheet, and two exports reuse one sheet controller.
TEST_F(KeySettingsSectionTest, ExportAsksForThePlaceThenShowsTheSheet) {
  ASSERT_EQ(core->keyManager->CreateKey().code, Keychain::Success);
  section->Engage();
  ASSERT_EQ(Shown(), "Present");
  Main::Testing::ScratchFolder folder;

  AnswerSavePanel(std::nullopt, "");
  Click(Imp()->GetExportButton());
  EXPECT_TRUE(RunEventsUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  EXPECT_EQ(Imp()->GetExportControllerQ(), nullptr);
  EXPECT_EQ(section->GetModalSubcontrollerQ(), nullptr);

  Export::Controller* first = nullptr;
  for (char const* name : {"Backup Key", "Second.encrypted-key"}) {
    SCOPED_TRACE(name);
    AnswerSavePanel(folder.Get(), name);
    Click(Imp()->GetExportButton());
    ASSERT_TRUE(RunEventsUntil([&] { return section->GetModalSubcontrollerQ() != nullptr; }));
    Export::Controller* controller = Imp()->GetExportControllerQ();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(section->GetModalSubcontrollerQ(), controller);
    if (first == nullptr) {
      first = controller;
    }
    EXPECT_EQ(controller, first);
    auto* page = dynamic_cast<Export::ControllerImp*>(controller);
    std::string const expected = folder / (std::string(name) == "Backup Key" ? "Backup Key.encrypted-key" : name);
    EXPECT_EQ(page->GetPathQ()->GetStdString(), expected);
    page->SystemButtonView_HandlePressed(page->GetCancelButton());
    EXPECT_EQ(section->GetModalSubcontrollerQ(), nullptr);
    EXPECT_FALSE(controller->IsEngaged());
  }
}

}  // namespace
}  // namespace Main::Ui::KeySetup::Testing

namespace Main::Ui::KeySetup::Testing {
namespace {

// A locked keyring whose unlock prompt cannot be answered (no display here)
// shows as unavailable with the cancelled text, and the key stays unloaded.
// In a child process, as the keyring is locked for the whole session.
TEST(KeySettingsKeyringDeathTest, ALockedKeyringIsUnavailable) {
  if (Main::Testing::StartPrivateKeyringSession().missingProgram) {
    GTEST_SKIP() << Main::Testing::StartPrivateKeyringSession().failure;
  }
  EXPECT_EXIT(
      {
        if (!Main::Testing::StartPrivateKeyringSession().ready) {
          std::exit(2);
        }
        Core::IsSodiumInitialized();
        Keychain::SetItemStore(nullptr);
        ToolbarTesting::BuiltResourcesScope resources;
        Ui::Testing::AnimatorScope animator;
        auto core = std::make_shared<FakeCore>();
        core->keyManager = Core::KeyManager::MakeCnode();
        if (core->keyManager->CreateKey().code != Keychain::Success) {
          std::exit(3);
        }
        core->keyManager->UnloadKey();
        std::string failure;
        if (!Main::Testing::LockPrivateLoginCollection(failure)) {
          std::exit(4);
        }
        auto screen = std::make_shared<SettingsScreen>();
        std::shared_ptr<Settings::Controller> section = Settings::Controller::Create(screen, core);
        section->Engage();
        auto* imp = dynamic_cast<Settings::ControllerImp*>(section.get());
        bool const unavailable = imp->GetFlags().at(String("Unavailable")) && imp->GetRefreshButton()->IsVisible();
        bool const cancelledText = imp->GetUnavailableIntroLabel()->GetText().GetStdString() ==
                                   "Could not access the secret key. Use the Refresh button below to try again.";
        bool const unloaded = !core->keyManager->IsKeyLoaded();
        section->Disengage();
        std::exit(unavailable && cancelledText && unloaded ? 0
                                                          : 10 + unavailable * 1 + cancelledText * 2 + unloaded * 4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Main::Ui::KeySetup::Testing
