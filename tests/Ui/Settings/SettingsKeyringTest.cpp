// The secret key's whole story in the primary window, over a real core and a
// private keyring, with HOME and the XDG folders of the test's own: set up
// from Settings, exported, deleted, imported from its key file as a key file
// handed to the program; and a locked keyring shown as unavailable.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Instance/InstanceImp.hpp"
#include "Core/KeyManager/KeyFile.hpp"
#include "Support/FileContents.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/Menu/StandardMenu.hpp"
#include "Ui/KeySetup/ImportController.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/KeySetup/Pages.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"
#include "Ui/Settings/SettingsController.hpp"

namespace Main::Ui::Settings {
namespace {

using KeySetup::Testing::AlertSeen;
using KeySetup::Testing::AnswerAlert;
using KeySetup::Testing::AnswerWhenUp;
using KeySetup::Testing::Names;
using KeySetup::Testing::RunEventsUntil;
namespace Keychain = Core::Keychain;

char const kItemName[] = "Quorvane Secret Key";

// HOME and the XDG folders inside a scratch folder while it lives.
class PrivateHome {
 public:
  PrivateHome() {
    for (char const* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      if (char const* value = std::getenv(name)) {
        previous_[name] = value;
      } else {
        previous_[name] = std::nullopt;
      }
      std::string const folder = folder_ / name;
      std::filesystem::create_directories(folder);
      setenv(name, folder.c_str(), 1);
    }
  }
  ~PrivateHome() {
    for (auto const& [name, value] : previous_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::string operator/(std::string const& name) const { return folder_ / name; }

 private:
  Main::Testing::ScratchFolder folder_;
  std::map<std::string, std::optional<std::string>> previous_;
};

// A started core with no secret key anywhere, and the primary window over it.
struct PrimaryWindowOverCore {
  PrimaryWindowOverCore() {
    core = Core::MakeInstance();
    EXPECT_FALSE(core->StartUp().has_value());
    Keychain::DeleteSecretKey();
    if (core->GetKeyManagerCnode()->IsKeyLoaded()) {
      core->GetKeyManagerCnode()->UnloadKey();
    }
    std::shared_ptr<Core::InstanceImp> started = core;
    window = Primary::WindowImp::Make([started] { return static_cast<Core::Instance*>(started.get()); });
    window->Show();
    window->GetRootView()->LayoutSubtreeIfNeeded();
    primary = dynamic_cast<Primary::ControllerImp*>(window->GetPrimaryController().get());
  }
  ~PrimaryWindowOverCore() {
    window->Close();
    window.reset();  // its screens let go of the core's nodes first
    core->ShutDown();
  }

  // "Preferences": the Settings screen with its secret-key section.
  KeySetup::Settings::ControllerImp* ShowSettings() {
    primary->HandleMainMenuItemSelected(StandardMenuItemId::kPreferences);
    auto* settings = dynamic_cast<ControllerImp*>(primary->GetSettingsQ());
    EXPECT_NE(settings, nullptr);
    EXPECT_EQ(primary->GetCurrentDetailQ(), primary->GetSettingsQ());
    return settings == nullptr
               ? nullptr
               : dynamic_cast<KeySetup::Settings::ControllerImp*>(settings->GetKeySettingsSectionQ());
  }
  std::shared_ptr<Core::KeyManager::Cnode> KeyManager() { return core->GetKeyManagerCnode(); }

  ToolbarTesting::BuiltResourcesScope resources;
  Ui::Testing::AnimatorScope animator;
  std::shared_ptr<Core::InstanceImp> core;
  std::shared_ptr<Primary::Window> window;
  Primary::ControllerImp* primary = nullptr;
};

// The one group flag the section shows.
std::string Shown(KeySetup::Settings::ControllerImp* section) {
  std::string shown;
  for (char const* name : {"Missing", "Present", "Unavailable"}) {
    if (section->GetFlags().at(String(name))) {
      shown += name;
    }
  }
  return shown;
}

std::string KeyBytes(Core::KeyManager::Cnode& keyManager) {
  keyManager.RetainKey();
  std::string const bytes(reinterpret_cast<char const*>(keyManager.GetKey()->GetBytes()),
                          Core::Cryptor::SecretKey::kSize);
  keyManager.ReleaseKey();
  return bytes;
}

// Answers the next save panel with the name in the folder, confirming the
// replacement of a file that is there.
void AnswerSavePanelReplacing(std::string const& folder, std::string const& name) {
  AnswerWhenUp<QFileDialog>([folder, name](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Export Secret Key");
    AnswerWhenUp<QMessageBox>([](QMessageBox* box) {
      if (qobject_cast<QFileDialog*>(box->parentWidget()) == nullptr) {
        return;
      }
      box->button(QMessageBox::Yes)->click();
    });
    dialog->setDirectory(QString::fromStdString(folder));
    dialog->selectFile(QString::fromStdString(name));
    static_cast<QDialog*>(dialog)->accept();
  });
}

TEST(SettingsKeyringTest, SetUpExportDeleteAndImportTheKeyInThePrimaryWindow) {
  QUORVANE_REQUIRE_PRIVATE_KEYRING();
  PrivateHome home;
  PrimaryWindowOverCore app;
  KeySetup::Settings::ControllerImp* section = app.ShowSettings();
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(Shown(section), "Missing");

  // Set up: a new user's Continue stores the one item, shown under the sheet.
  section->SystemButtonView_HandlePressed(section->GetSetUpButton());
  auto* driver = dynamic_cast<KeySetup::DriverImp*>(section->GetDriverQ());
  ASSERT_NE(driver, nullptr);
  ASSERT_TRUE(driver->IsKeySetupControllerShown());
  auto* choice = dynamic_cast<KeySetup::Initial::ControllerImp*>(driver->GetInitialController());
  RadioView::GroupInternalOf(choice->GetRadioGroup())->HandleRadioViewClicked(choice->GetNewUserRadioButton());
  choice->SystemButtonView_HandlePressed(choice->GetContinueButton());
  EXPECT_EQ(Main::Testing::CountPrivateKeyringItems(kItemName, kItemName), 1);
  EXPECT_TRUE(driver->IsKeySetupControllerShown());
  EXPECT_EQ(Shown(section), "Present");
  auto* newPage = dynamic_cast<KeySetup::New::ControllerImp*>(driver->GetNewController());
  newPage->SystemButtonView_HandlePressed(newPage->GetDoneButton());
  EXPECT_FALSE(driver->IsKeySetupControllerShown());
  ASSERT_TRUE(app.KeyManager()->IsKeyLoaded());
  std::string const created = KeyBytes(*app.KeyManager());

  // Export over an older file that all could read.
  std::string const folder = home / "Keys";
  std::filesystem::create_directories(folder);
  std::string const path = folder + "/Quorvane.encrypted-key";
  std::ofstream(path) << "an older file";
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  AnswerSavePanelReplacing(folder, "Quorvane.encrypted-key");
  section->SystemButtonView_HandlePressed(section->GetExportButton());
  ASSERT_TRUE(RunEventsUntil([&] { return section->GetModalSubcontrollerQ() != nullptr; }));
  auto* exportPage = dynamic_cast<KeySetup::Export::ControllerImp*>(section->GetExportControllerQ());
  ASSERT_NE(exportPage, nullptr);
  EXPECT_EQ(exportPage->GetPathQ()->GetStdString(), path);
  exportPage->GetPassphraseField()->SetText(String("pass \u00e9"));
  exportPage->TextFieldView_HandleTextChanged(exportPage->GetPassphraseField());
  exportPage->GetConfirmationField()->SetText(String("pass e"));
  exportPage->TextFieldView_HandleTextChanged(exportPage->GetConfirmationField());
  EXPECT_FALSE(exportPage->GetMismatchLabel()->IsVisible()) << "not while typing";
  exportPage->TextFieldView_HandleUnfocused(exportPage->GetConfirmationField());
  EXPECT_TRUE(exportPage->GetMismatchLabel()->IsVisible()) << "after the full check";
  exportPage->GetConfirmationField()->SetText(String("pass \u00e9"));
  exportPage->TextFieldView_HandleTextChanged(exportPage->GetConfirmationField());
  exportPage->SystemButtonView_HandlePressed(exportPage->GetExportButton());
  EXPECT_EQ(section->GetModalSubcontrollerQ(), nullptr);
  EXPECT_EQ(Main::Testing::ReadFileText(path).size(), Core::kKeyFileSize);
  EXPECT_EQ(Main::Testing::ReadFileText(path).size(), 89u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"Quorvane.encrypted-key"}) << "nothing else left";

  // Deleted through the core: Settings follows.
  app.KeyManager()->DeleteKey();
  ASSERT_TRUE(RunEventsUntil([&] { return Shown(section) == "Missing"; }));
  EXPECT_EQ(Main::Testing::CountPrivateKeyringItems(kItemName, kItemName), 0);

  // The key file handed to the program: the import sheet of the preferred size.
  ASSERT_TRUE(app.primary->ImportSecretKeyFile(FileSystem::MakePath(path)));
  KeySetup::Import::Controller* import = app.primary->GetKeyImportQ();
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(app.primary->GetModalSubcontrollerQ(), import);
  EXPECT_FALSE(app.primary->IsFullyInteractive());
  EXPECT_FALSE(app.primary->ImportSecretKeyFile(FileSystem::MakePath(path))) << "one sheet at a time";
  Size const preferred = import->GetPreferredSize();
  EXPECT_DOUBLE_EQ(import->GetRootView()->GetFramePt().size.width, preferred.width);
  EXPECT_DOUBLE_EQ(import->GetRootView()->GetFramePt().size.height, preferred.height);
  EXPECT_DOUBLE_EQ(preferred.width, 500);
  auto* importPage = dynamic_cast<KeySetup::Import::ControllerImp*>(import);
  EXPECT_FALSE(importPage->GetBackButton()->IsVisible());

  importPage->GetPassphraseField()->SetText(String("pass e"));
  std::optional<AlertSeen> alert;
  AnswerAlert(&alert);
  importPage->TextFieldView_HandleEnter(importPage->GetPassphraseField());
  ASSERT_TRUE(alert.has_value());
  EXPECT_EQ(alert->message, "Could not import key.");
  EXPECT_EQ(alert->informativeText, "Please make sure the passphrase is correct and try again.");
  EXPECT_EQ(app.primary->GetModalSubcontrollerQ(), import) << "the sheet stays for another try";
  EXPECT_TRUE(import->IsEngaged());

  importPage->GetPassphraseField()->SetText(String("pass \u00e9"));
  importPage->TextFieldView_HandleEnter(importPage->GetPassphraseField());
  EXPECT_EQ(app.primary->GetModalSubcontrollerQ(), nullptr);
  EXPECT_FALSE(import->IsEngaged());
  ASSERT_TRUE(RunEventsUntil([&] { return Shown(section) == "Present"; }));
  EXPECT_EQ(Main::Testing::CountPrivateKeyringItems(kItemName, kItemName), 1);
  app.KeyManager()->UnloadKey();
  ASSERT_EQ(app.KeyManager()->LoadKey().code, Keychain::Success);
  EXPECT_TRUE(KeyBytes(*app.KeyManager()) == created) << "the same 32 bytes";

  // Cancel closes and disengages the sheet too, and the next file engages it again.
  app.KeyManager()->DeleteKey();
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(app.primary->ImportSecretKeyFile(FileSystem::MakePath(path)));
    EXPECT_EQ(app.primary->GetKeyImportQ(), import) << "one import screen, engaged again";
    EXPECT_TRUE(importPage->GetPassphraseField()->GetText().IsEmpty()) << "emptied at every engage";
    importPage->SystemButtonView_HandlePressed(importPage->GetCancelButton());
    EXPECT_EQ(app.primary->GetModalSubcontrollerQ(), nullptr);
    EXPECT_FALSE(import->IsEngaged());
  }
}

// A locked keyring whose unlock prompt cannot be answered (no display here)
// shows in Settings as unavailable with the cancelled text; once unlocked,
// Refresh shows the key. In a child process, as it locks the session's keyring;
// the child ends with _Exit, leaving its window and the font library's caches to
// the process's end rather than to exit handlers (leak checks would count them).
TEST(SettingsKeyringDeathTest, ALockedKeyringIsUnavailableUntilUnlockedAndRefreshed) {
  if (Main::Testing::StartPrivateKeyringSession().missingProgram) {
    GTEST_SKIP() << Main::Testing::StartPrivateKeyringSession().failure;
  }
  EXPECT_EXIT(
      {
        if (!Main::Testing::StartPrivateKeyringSession().ready) {
          std::_Exit(2);
        }
        PrivateHome home;
        PrimaryWindowOverCore app;
        if (app.KeyManager()->CreateKey().code != Keychain::Success) {
          std::_Exit(3);
        }
        app.KeyManager()->UnloadKey();
        std::string failure;
        if (!Main::Testing::LockPrivateLoginCollection(failure)) {
          std::_Exit(4);
        }
        KeySetup::Settings::ControllerImp* section = app.ShowSettings();
        bool const unavailable = section != nullptr && Shown(section) == "Unavailable" &&
                                 section->GetRefreshButton()->IsVisible();
        bool const cancelledText =
            section != nullptr && section->GetUnavailableIntroLabel()->GetText().GetStdString() ==
                                      "Could not access the secret key. Use the Refresh button below to try again.";
        bool const unloaded = !app.KeyManager()->IsKeyLoaded();
        if (!unavailable || !cancelledText || !unloaded) {
          std::_Exit(10 + unavailable * 1 + cancelledText * 2 + unloaded * 4);
        }
        if (!Main::Testing::UnlockPrivateLoginCollection(failure)) {
          std::_Exit(5);
        }
        section->SystemButtonView_HandlePressed(section->GetRefreshButton());
        std::_Exit(Shown(section) == "Present" && app.KeyManager()->IsKeyLoaded() ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Main::Ui::Settings
