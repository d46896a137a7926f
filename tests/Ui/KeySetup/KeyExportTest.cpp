// The key export sheet over a key manager of the test's own: the typing and
// full checks, the key file it writes (owner-only, replacing the old one),
// its failures, and the ways it closes. One run goes through a private keyring.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/KeyManager/KeyFile.hpp"
#include "Support/FileContents.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/KeySetup/ExportController.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/KeySetup/Pages.hpp"

namespace Main::Ui::KeySetup::Testing {
namespace {

namespace Keychain = Core::Keychain;

// Stands in for the settings section: closes the sheet when told it is done.
class Section : public Export::ControllerDelegate {
 public:
  explicit Section(Ui::Controller* host) : host_(host) {}
  void KeyExport_HandleDone() override {
    ++doneCalls;
    fieldsEmptyWhenDone = page->GetPassphraseField()->GetText().IsEmpty() &&
                          page->GetConfirmationField()->GetText().IsEmpty();
    host_->HideModalSubcontroller();
    page->Disengage();
  }

  Export::ControllerImp* page = nullptr;
  int doneCalls = 0;
  bool fieldsEmptyWhenDone = false;

 private:
  Ui::Controller* host_;
};

class KeyExportTest : public ::testing::Test {
 public:
  KeyExportTest() {
    Core::IsSodiumInitialized();
    Keychain::SetItemStore(store);
    core->keyManager = Core::KeyManager::MakeCnode();
    EXPECT_EQ(core->keyManager->CreateKey().code, Keychain::Success);
    host->Engage();
    window->Show();
    section = std::make_shared<Section>(host.get());
    controller = Export::Controller::Create(section, core);
    section->page = Page();
  }
  ~KeyExportTest() override {
    if (controller->IsEngaged()) {
      host->HideModalSubcontroller();
      controller->Disengage();
    }
    window->Close();
    Keychain::SetItemStore(nullptr);
  }

  Export::ControllerImp* Page() { return dynamic_cast<Export::ControllerImp*>(controller.get()); }
  TextFieldView::Instance* First() { return Page()->GetPassphraseField(); }
  TextFieldView::Instance* Second() { return Page()->GetConfirmationField(); }

  void Open(std::string const& path) {
    controller->Engage(FileSystem::MakePath(path));
    host->ShowModalSubcontroller(controller.get(), kModalPresentationSheet);
  }
  // The user's typing: the text, then the field's report of it.
  void Type(TextFieldView::Instance* field, String const& text) {
    field->SetText(text);
    Page()->TextFieldView_HandleTextChanged(field);
  }
  void TypeBoth(String const& first, String const& second) {
    Type(First(), first);
    Type(Second(), second);
  }
  bool Press(NoncharKey key) {
    auto* sheet = dynamic_cast<WindowImp*>(controller->GetRootView()->GetWindowQ());
    EXPECT_NE(sheet, nullptr);
    return sheet != nullptr && sheet->HandleKeyboardInput(KeyboardInput::MakeNoncharKey(key, {}), {});
  }
  bool MismatchShown() { return Page()->GetMismatchLabel()->IsVisible(); }
  bool ExportEnabled() { return Page()->GetExportButton()->IsEnabled(); }

  Core::Cryptor::SecretKey HeldKey() {
    core->keyManager->RetainKey();
    Core::Cryptor::SecretKey key = *core->keyManager->GetKey();
    core->keyManager->ReleaseKey();
    return key;
  }
  // The file opens with the passphrase into the key the manager holds.
  void ExpectKeyFileOfHeldKey(std::string const& path, std::string const& passphrase) {
    std::string const bytes = Main::Testing::ReadFileText(path);
    ASSERT_EQ(bytes.size(), Core::kKeyFileSize);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    Core::Cryptor::SecretKey opened;
    ASSERT_EQ(Core::DecryptSecretKeyWithPassphrase(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                                   passphrase.data(), passphrase.size(), opened),
              Core::KeyFileImportResult::Success);
    Core::Cryptor::SecretKey const held = HeldKey();
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(opened.GetBytes()), Core::Cryptor::SecretKey::kSize),
              std::string(reinterpret_cast<char const*>(held.GetBytes()), Core::Cryptor::SecretKey::kSize));
  }

  ToolbarTesting::BuiltResourcesScope resources;
  Ui::Testing::AnimatorScope animator;
  std::shared_ptr<Main::Testing::InMemoryItemStore> store = std::make_shared<Main::Testing::InMemoryItemStore>();
  std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
  std::shared_ptr<HostController> host = MakeShared<HostController>();
  std::shared_ptr<HostWindow> window = MakeShared<HostWindow>(host);
  std::shared_ptr<Section> section;
  std::shared_ptr<Export::Controller> controller;
  Main::Testing::ScratchFolder scratch;
};

TEST_F(KeyExportTest, EngagingEmptiesTheFieldsAndFitsTheSheetToEnd) {
  Open(scratch / "a.encrypted-key");
  EXPECT_EQ(controller->GetTitle().GetStdString(), "Export Secret Key");
  EXPECT_TRUE(First()->GetText().IsEmpty());
  EXPECT_FALSE(MismatchShown());
  EXPECT_FALSE(ExportEnabled());
  EXPECT_TRUE(Page()->GetFlags().at(String("CancelButtonFirst")));
  Size const size = controller->GetPreferredSize();
  EXPECT_EQ(size.width, RoundPtToPixels(kPageWidthPt, controller->GetRootView()->GetPixelsPerPoint()));
  EXPECT_GT(size.height, 100);
  EXPECT_EQ(controller->GetRootView()->GetFramePt().size, size);
  Window* sheet = controller->GetRootView()->GetWindowQ();
  ASSERT_NE(sheet, nullptr);
  EXPECT_GE(sheet->GetFramePt().size.width, size.width);
  EXPECT_GE(sheet->GetFramePt().size.height, size.height);

  // A second use starts afresh with its own path.
  TypeBoth("left", "over");
  ASSERT_TRUE(Press(kNoncharKeyEscape));
  Open(scratch / "b.encrypted-key");
  EXPECT_TRUE(First()->GetText().IsEmpty());
  EXPECT_TRUE(Second()->GetText().IsEmpty());
  EXPECT_EQ(Page()->GetPathQ()->GetStdString(), scratch / "b.encrypted-key");
}

// Equality waits for the full check: while typing only empty fields keep Export off.
TEST_F(KeyExportTest, TypingNeverShowsAMismatchAndTheFullCheckDoes) {
  struct Case {
    char const* first;
    char const* second;
    bool mismatchAfterFullCheck;
    bool enabledAfterFullCheck;
  };
  Case const cases[] = {
      {"same", "same", false, true},
      {"x", "x", false, true},  // no minimum length
      {"abc", "abd", true, false},
      {"Secret", "secret", true, false},
      {"pass ", "pass", true, false},
      {"", "text", false, false},
      {"text", "", false, false},
      {"", "", false, false},
  };
  Open(scratch / "k.encrypted-key");
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "|" + c.second);
    TypeBoth(String(c.first), String(c.second));
    EXPECT_FALSE(MismatchShown());
    EXPECT_EQ(ExportEnabled(), c.first[0] != '\0' && c.second[0] != '\0');
    Page()->TextFieldView_HandleUnfocused(Second());
    EXPECT_EQ(MismatchShown(), c.mismatchAfterFullCheck);
    EXPECT_EQ(ExportEnabled(), c.enabledAfterFullCheck);
    // Typing again hides the note at once.
    Type(First(), String(c.first));
    EXPECT_FALSE(MismatchShown());
  }
  EXPECT_FALSE(std::filesystem::exists(scratch / "k.encrypted-key"));
  EXPECT_EQ(section->doneCalls, 0);
}

TEST_F(KeyExportTest, ExportReplacesTheOldFileWithAnOwnerOnlyKeyFile) {
  std::string const path = scratch / "My Key.encrypted-key";
  std::ofstream(path) << "an older file, readable by all";
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  Open(path);
  TypeBoth(String("pass \u00e9"), String("pass \u00e9"));
  Page()->SystemButtonView_HandlePressed(Page()->GetExportButton());
  ExpectKeyFileOfHeldKey(path, "pass \u00e9");
  EXPECT_EQ(Names(scratch.Get()), std::vector<std::string>{"My Key.encrypted-key"}) << "no temporary file left";
  EXPECT_EQ(section->doneCalls, 1);
  EXPECT_TRUE(section->fieldsEmptyWhenDone);
  EXPECT_FALSE(controller->IsEngaged());
  EXPECT_EQ(host->GetModalSubcontrollerQ(), nullptr);
}

TEST_F(KeyExportTest, ADifferenceFoundAtExportStopsIt) {
  std::string const path = scratch / "k.encrypted-key";
  Open(path);
  TypeBoth("abc", "abd");
  ASSERT_TRUE(ExportEnabled());
  Page()->SystemButtonView_HandlePressed(Page()->GetExportButton());
  EXPECT_TRUE(MismatchShown());
  EXPECT_FALSE(ExportEnabled());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(section->doneCalls, 0);
  // Return in the second field runs the same full check.
  Type(Second(), "abd");
  Page()->TextFieldView_HandleEnter(Second());
  EXPECT_TRUE(MismatchShown());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(KeyExportTest, ReturnMovesToTheSecondFieldThenExports) {
  std::string const path = scratch / "k.encrypted-key";
  Open(path);
  TypeBoth("same", "same");
  Page()->TextFieldView_HandleEnter(First());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(RunEventsUntil([&] { return Second()->IsFocused(); }));
  EXPECT_EQ(section->doneCalls, 0);
  Page()->TextFieldView_HandleEnter(Second());
  ExpectKeyFileOfHeldKey(path, "same");
  EXPECT_EQ(section->doneCalls, 1);
}

TEST_F(KeyExportTest, ReturnIsTheExportKey) {
  std::string const path = scratch / "k.encrypted-key";
  Open(path);
  // Return is the sheet's, so that the fields keep it for themselves.
  EXPECT_FALSE(Page()->GetExportButton()->GetKeyboardInputQ().has_value());
  EXPECT_TRUE(Page()->GetCancelButton()->GetKeyboardInputQ() == KeyboardInput::MakeNoncharKey(kNoncharKeyEscape, {}));
  TypeBoth("same", "sane");
  ASSERT_TRUE(Press(kNoncharKeyReturn));
  EXPECT_TRUE(MismatchShown()) << "the full check runs first";
  EXPECT_FALSE(std::filesystem::exists(path));
  Type(Second(), "same");
  ASSERT_TRUE(Press(kNoncharKeyReturn));
  ExpectKeyFileOfHeldKey(path, "same");
  EXPECT_EQ(section->doneCalls, 1);
}

// Cancel, Escape and the sheet's close request all end the sheet with empty fields and nothing written.
TEST_F(KeyExportTest, EveryWayOfCancellingEmptiesTheFields) {
  struct Case {
    char const* name;
    void (*cancel)(KeyExportTest& test);
  };
  Case const cases[] = {
      {"Cancel", [](KeyExportTest& t) { t.Page()->SystemButtonView_HandlePressed(t.Page()->GetCancelButton()); }},
      {"Escape", [](KeyExportTest& t) { EXPECT_TRUE(t.Press(kNoncharKeyEscape)); }},
      {"close request", [](KeyExportTest& t) { t.controller->HandleCloseRequest(); }},
  };
  int expectedDone = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Open(scratch / "k.encrypted-key");
    TypeBoth("same", "same");
    c.cancel(*this);
    EXPECT_EQ(section->doneCalls, ++expectedDone);
    EXPECT_TRUE(section->fieldsEmptyWhenDone);
    EXPECT_FALSE(controller->IsEngaged());
  }
  EXPECT_TRUE(Names(scratch.Get()).empty());
}

// A failed write keeps whatever was at the path, leaves no temporary file, and
// its dismissed alert closes the sheet.
TEST_F(KeyExportTest, AFailedWriteAlertsAndKeepsWhatWasThere) {
  struct Case {
    char const* name;
    std::string path;
  };
  scratch.MakeFolder("Taken.encrypted-key");
  scratch.MakeFile("Taken.encrypted-key/inside");
  Case const cases[] = {
      {"missing folder", scratch / "Missing/k.encrypted-key"},
      {"a folder in the way", scratch / "Taken.encrypted-key"},
  };
  int expectedDone = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.path);
    TypeBoth("same", "same");
    std::optional<AlertSeen> alert;
    AnswerAlert(&alert);
    Page()->SystemButtonView_HandlePressed(Page()->GetExportButton());
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->message, "Could not save the encrypted key to disk.");
    EXPECT_EQ(alert->informativeText,
              "Please check the permissions of the folder or file you're trying to export into and try again.");
    EXPECT_EQ(section->doneCalls, ++expectedDone);
    EXPECT_TRUE(section->fieldsEmptyWhenDone);
  }
  EXPECT_EQ(Names(scratch.Get()), std::vector<std::string>{"Taken.encrypted-key"});
  EXPECT_EQ(Names(scratch / "Taken.encrypted-key"), std::vector<std::string>{"inside"});
}

// Through the system keyring (a private one): the key the keyring gave back is the one in the file.
TEST(KeyExportKeyringTest, ExportsTheKeyringsKey) {
  QUORVANE_REQUIRE_PRIVATE_KEYRING();
  Core::IsSodiumInitialized();
  Keychain::SetItemStore(nullptr);
  ToolbarTesting::BuiltResourcesScope resources;
  Ui::Testing::AnimatorScope animator;
  auto core = std::make_shared<FakeCore>();
  core->keyManager = Core::KeyManager::MakeCnode();
  ASSERT_EQ(core->keyManager->CreateKey().code, Keychain::Success);
  core->keyManager->UnloadKey();
  ASSERT_EQ(core->keyManager->LoadKey().code, Keychain::Success);

  auto host = MakeShared<HostController>();
  auto window = MakeShared<HostWindow>(host);
  host->Engage();
  window->Show();
  auto section = std::make_shared<Section>(host.get());
  std::shared_ptr<Export::Controller> controller = Export::Controller::Create(section, core);
  auto* page = dynamic_cast<Export::ControllerImp*>(controller.get());
  section->page = page;
  Main::Testing::ScratchFolder scratch;
  std::string const path = scratch / "k.encrypted-key";
  std::ofstream(path) << "old";
  controller->Engage(FileSystem::MakePath(path));
  host->ShowModalSubcontroller(controller.get(), kModalPresentationSheet);
  page->GetPassphraseField()->SetText("pp");
  page->GetConfirmationField()->SetText("pp");
  page->TextFieldView_HandleTextChanged(page->GetConfirmationField());
  page->SystemButtonView_HandlePressed(page->GetExportButton());
  EXPECT_EQ(section->doneCalls, 1);

  std::string const bytes = Main::Testing::ReadFileText(path);
  ASSERT_EQ(bytes.size(), Core::kKeyFileSize);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  Core::Cryptor::SecretKey opened;
  ASSERT_EQ(Core::DecryptSecretKeyWithPassphrase(std::vector<uint8_t>(bytes.begin(), bytes.end()), "pp", 2, opened),
            Core::KeyFileImportResult::Success);
  Core::Cryptor::SecretKey fromKeyring;
  ASSERT_EQ(Keychain::LoadSecretKey(fromKeyring).code, Keychain::Success);
  EXPECT_EQ(std::string(reinterpret_cast<char const*>(opened.GetBytes()), 32),
            std::string(reinterpret_cast<char const*>(fromKeyring.GetBytes()), 32));
  core->keyManager->DeleteKey();
  window->Close();
}

}  // namespace
}  // namespace Main::Ui::KeySetup::Testing
