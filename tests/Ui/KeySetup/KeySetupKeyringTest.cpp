// The key set-up flow over a real core and a private keyring: a new key
// stored as the one keyring item, then, after the key was deleted, the same
// key imported from its key file, first with a wrong passphrase.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Core/Instance/InstanceImp.hpp"
#include "Core/KeyManager/KeyFile.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/ScratchFolder.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/KeySetup/Pages.hpp"

namespace Main::Ui::KeySetup::Testing {
namespace {

TEST(KeySetupKeyringTest, ANewKeyIsStoredAndItsKeyFileImportsItAgain) {
  QUORVANE_REQUIRE_PRIVATE_KEYRING();
  Main::Testing::ScratchFolder folder;
  std::optional<std::string> previousDataHome;
  if (char const* previous = std::getenv("XDG_DATA_HOME")) {
    previousDataHome = previous;
  }
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  ToolbarTesting::BuiltResourcesScope resources;
  Ui::Testing::AnimatorScope animator;
  std::shared_ptr<Core::InstanceImp> instance = Core::MakeInstance();
  ASSERT_FALSE(instance->StartUp().has_value());
  Core::Keychain::DeleteSecretKey();
  std::shared_ptr<Core::KeyManager::Cnode> keyManager = instance->GetKeyManagerCnode();
  if (keyManager->IsKeyLoaded()) {
    keyManager->UnloadKey();
  }

  auto host = MakeShared<HostController>();
  host->Engage();
  auto window = MakeShared<HostWindow>(host);
  window->Show();
  auto opener = std::make_shared<Opener>(host.get());
  std::shared_ptr<Driver> driver = Driver::Create(opener, MakeCoreAccess(instance));
  auto* imp = dynamic_cast<DriverImp*>(driver.get());
  opener->stack = imp->GetStack();

  // A new user: Continue creates the one keyring item; Done ends with success.
  driver->ShowKeySetupController();
  auto* choice = dynamic_cast<Initial::ControllerImp*>(imp->GetInitialController());
  RadioView::GroupInternalOf(choice->GetRadioGroup())->HandleRadioViewClicked(choice->GetNewUserRadioButton());
  choice->SystemButtonView_HandlePressed(choice->GetContinueButton());
  EXPECT_EQ(Main::Testing::CountPrivateKeyringItems("Quorvane Secret Key", "Quorvane Secret Key"), 1);
  ASSERT_TRUE(keyManager->IsKeyLoaded());
  auto* newPage = dynamic_cast<New::ControllerImp*>(imp->GetNewController());
  EXPECT_EQ(newPage->GetIntroLabel()->GetText().GetStdString(), "A new secret key has been created.");
  newPage->SystemButtonView_HandlePressed(newPage->GetDoneButton());
  EXPECT_EQ(opener->results, (std::vector<Result>{Result::Succeeded}));

  // Its key file, then the key deleted through the core.
  std::string const keyFile = folder / "Exported.encrypted-key";
  Core::Cryptor::SecretKey created;
  keyManager->RetainKey();
  created = *keyManager->GetKey();
  keyManager->ReleaseKey();
  std::string const passphrase = "correct horse";
  std::vector<uint8_t> image;
  ASSERT_EQ(Core::EncryptSecretKeyWithPassphrase(created, passphrase.data(), passphrase.size(), image),
            Core::KeyFileExportResult::Success);
  ASSERT_TRUE(Core::WriteKeyFile(keyFile, image));
  keyManager->DeleteKey();
  EXPECT_EQ(Main::Testing::CountPrivateKeyringItems("Quorvane Secret Key", "Quorvane Secret Key"), 0);

  // The import: a wrong passphrase keeps the page, the right one stores the key.
  driver->ShowKeySetupController();
  imp->InitialController_ContinueToImport(FileSystem::MakePath(keyFile));
  auto* importPage = dynamic_cast<Import::ControllerImp*>(imp->GetImportController());
  importPage->GetPassphraseField()->SetText("wrong");
  std::optional<AlertSeen> alert;
  AnswerAlert(&alert);
  importPage->TextFieldView_HandleEnter(importPage->GetPassphraseField());
  ASSERT_TRUE(alert.has_value());
  EXPECT_EQ(alert->informativeText, "Please make sure the passphrase is correct and try again.");
  EXPECT_EQ(imp->GetStack()->GetTopController(), importPage);
  importPage->GetPassphraseField()->SetText(String(std::string(passphrase)));
  importPage->TextFieldView_HandleEnter(importPage->GetPassphraseField());
  EXPECT_EQ(opener->results, (std::vector<Result>{Result::Succeeded, Result::Succeeded}));
  ASSERT_TRUE(keyManager->IsKeyLoaded());
  keyManager->UnloadKey();
  EXPECT_EQ(keyManager->LoadKey().code, Core::Keychain::Success);
  keyManager->RetainKey();
  EXPECT_TRUE(std::equal(created.GetBytes(), created.GetBytes() + Core::Cryptor::SecretKey::kSize,
                         keyManager->GetKey()->GetBytes()));
  keyManager->ReleaseKey();

  window->Close();
  instance->ShutDown();
  if (previousDataHome) {
    setenv("XDG_DATA_HOME", previousDataHome->c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace Main::Ui::KeySetup::Testing
