// The key set-up flow over a key manager of the test's own and an in-memory
// keyring item: the choice page per purpose, the results and when they are
// reported, the new-key outcomes, the import page's modes, alerts and keys.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDialogButtonBox>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/KeyManager/KeyFile.hpp"
#include "Support/EventLoop.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/NativeWindow.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/KeySetup/Pages.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::KeySetup::Testing {
namespace {

using Core::Keychain::Result;
using ToolbarTesting::SameColor;

std::string Text(LabelView::Instance* label) { return label->GetText().GetStdString(); }

void Click(SystemButtonView::Delegate* page, SystemButtonView::Instance* button) {
  ASSERT_TRUE(button->IsEnabled());
  page->SystemButtonView_HandlePressed(button);
}

// Whether the button answers the key (the toolkit's buttons turn it into their
// shortcut, which Qt only fires while the button is enabled).
bool HasKey(SystemButtonView::Instance* button, NoncharKey key, KeyboardModifiers modifiers = {}) {
  return button->GetKeyboardInputQ() == KeyboardInput::MakeNoncharKey(key, modifiers);
}

KeyboardModifiers const kCtrl{.cmd = true};

void Choose(Initial::ControllerImp* page, RadioView::Instance* radio) {
  RadioView::GroupInternalOf(page->GetRadioGroup())->HandleRadioViewClicked(radio);
}

void WriteBytes(std::string const& path, std::string const& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A key file of the key under the passphrase, as export writes it.
void WriteKeyFile(std::string const& path, Core::Cryptor::SecretKey const& key, std::string const& passphrase) {
  std::vector<uint8_t> image;
  ASSERT_EQ(Core::EncryptSecretKeyWithPassphrase(key, passphrase.data(), passphrase.size(), image),
            Core::KeyFileExportResult::Success);
  ASSERT_TRUE(Core::WriteKeyFile(path, image));
}

Core::Cryptor::SecretKey SampleKey() {
  Core::Cryptor::SecretKey key;
  for (size_t i = 0; i < Core::Cryptor::SecretKey::kSize; ++i) {
    key.GetMutableBytes()[i] = static_cast<uint8_t>(i * 7 + 3);
  }
  return key;
}

TEST_F(KeySetupTest, EachPurposeGivesItsTextChoiceAndContinueState) {
  struct Case {
    Purpose purpose;
    char const* intro;
    bool newUserEnabled;
    bool existingSelected;
  };
  Case const cases[] = {
      {Purpose::BeforeBackup,
       "Before you create a backup, please set up a secret key, which will be used for encryption and decryption.",
       true, false},
      {Purpose::BeforeExtraction, "To decrypt the backup, please set up the secret key with which it was encrypted.",
       false, true},
      {Purpose::FromSettings, "Please set up a secret key which will be used to encrypt and decrypt backups.", true,
       false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.purpose));
    opener->purpose = c.purpose;
    driver->ShowKeySetupController();
    Initial::ControllerImp* page = Choice();
    EXPECT_EQ(Text(page->GetIntroLabel()), c.intro);
    EXPECT_EQ(page->GetNewUserRadioButton()->IsEnabled(), c.newUserEnabled);
    EXPECT_EQ(page->GetRadioGroup()->GetSelectedRadioViewQ(),
              c.existingSelected ? page->GetExistingUserRadioButton() : nullptr);
    EXPECT_EQ(page->GetContinueButton()->IsEnabled(), c.existingSelected);
    // A choice left from this run does not carry over to the next.
    Choose(page, page->GetExistingUserRadioButton());
    EXPECT_TRUE(page->GetContinueButton()->IsEnabled());
    Click(page, page->GetCancelButton());
  }
  EXPECT_EQ(opener->results, (std::vector<KeySetup::Result>(3, KeySetup::Result::Cancelled)));
  EXPECT_EQ(store->writes, 0);
}

TEST_F(KeySetupTest, ThePageIsFiveHundredPointsWideAndAsTallAsEnd) {
  driver->ShowKeySetupController();
  Size const size = Choice()->GetPreferredSize();
  EXPECT_EQ(size.width, RoundPtToPixels(kPageWidthPt, Choice()->GetRootView()->GetPixelsPerPoint()));
  EXPECT_GT(size.height, 100);
  EXPECT_EQ(Imp()->GetStack()->GetRootView()->GetFramePt().size.height, size.height);
  Rect const sheetFrame = Sheet()->GetFramePt();
  EXPECT_GE(sheetFrame.size.height, size.height);
  // The warning about existing backups follows the history on every choice.
  EXPECT_FALSE(Choice()->GetFlags().at(String("NewWarning")));
  core->encryptedBackups = true;
  Choose(Choice(), Choice()->GetNewUserRadioButton());
  EXPECT_TRUE(Choice()->GetFlags().at(String("NewWarning")));
  Size const taller = Choice()->GetPreferredSize();
  EXPECT_GT(taller.height, size.height);
  EXPECT_EQ(Imp()->GetStack()->GetRootView()->GetFramePt().size.height, taller.height);
}

TEST_F(KeySetupTest, CancelAndEscapeEndTheFlowAfterTheSheetClosed) {
  driver->ShowKeySetupController();
  EXPECT_TRUE(driver->IsKeySetupControllerShown());
  EXPECT_EQ(host->GetModalSubcontrollerQ(), Imp()->GetStack());
  EXPECT_EQ(Imp()->GetStack()->GetTitle().GetStdString(), "Secret Key");
  EXPECT_TRUE(HasKey(Choice()->GetCancelButton(), kNoncharKeyEscape));
  EXPECT_FALSE(Choice()->GetContinueButton()->GetKeyboardInputQ().has_value());
  Click(Choice(), Choice()->GetCancelButton());
  EXPECT_EQ(opener->results, (std::vector<KeySetup::Result>{KeySetup::Result::Cancelled}));
  EXPECT_TRUE(opener->sheetClosedWhenReported);
  EXPECT_TRUE(opener->stackDisengagedWhenReported);
  EXPECT_FALSE(driver->IsKeySetupControllerShown());
  EXPECT_EQ(store->writes, 0);
}

// Escape typed in the sheet, with the focus on either choice or on Cancel,
// does what Cancel does.
TEST_F(KeySetupTest, EscapeTypedOnTheChoicePageCancelsWhereverTheFocusIs) {
  std::vector<std::function<View*(Initial::ControllerImp*)>> const focused = {
      [](Initial::ControllerImp* page) { return page->GetNewUserRadioButton(); },
      [](Initial::ControllerImp* page) { return page->GetExistingUserRadioButton(); },
      [](Initial::ControllerImp* page) { return page->GetCancelButton(); },
  };
  for (size_t i = 0; i < focused.size(); ++i) {
    SCOPED_TRACE(i);
    driver->ShowKeySetupController();
    QWidget* const sheet = NativeWindowFromWindow(Sheet());
    QApplication::setActiveWindow(sheet);
    QWidget* const control = FirstControlInQ(Ui::Testing::WidgetOf(focused[i](Choice())));
    ASSERT_NE(control, nullptr);
    control->setFocus(Qt::TabFocusReason);
    Ui::Testing::SendKey(control, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return opener->results.size() == i + 1; }));
    EXPECT_FALSE(driver->IsKeySetupControllerShown());
    if (driver->IsKeySetupControllerShown()) {
      Imp()->InitialController_Cancel();
    }
  }
  EXPECT_EQ(opener->results, (std::vector<KeySetup::Result>(focused.size(), KeySetup::Result::Cancelled)));
}

// Create outcomes: what the page shows and how Done ends the flow.
TEST_F(KeySetupTest, NewKeyOutcomesGiveTheirTextsFlagsAndResults) {
  struct Case {
    std::optional<Result> failure;
    char const* intro;
  };
  Case const cases[] = {
      {std::nullopt, "A new secret key has been created."},
      {Result{Core::Keychain::Error, 1001}, "Could not create secret key (error code: 1001)."},
      {Result{Core::Keychain::Error, -25308}, "Could not create secret key (error code: -25308)."},
      {Result{Core::Keychain::NotFound, 0}, "Could not create secret key (already exists)."},
      {Result{Core::Keychain::Canceled, 0}, "Could not create secret key (canceled)."},
  };
  int run = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.intro);
    store->failure = c.failure;
    if (core->keyManager->IsKeyLoaded()) {
      core->keyManager->UnloadKey();
    }
    driver->ShowKeySetupController();
    Choose(Choice(), Choice()->GetNewUserRadioButton());
    Click(Choice(), Choice()->GetContinueButton());
    ++run;
    New::ControllerImp* page = NewPage();
    ASSERT_EQ(Top(), page);
    EXPECT_EQ(opener->keyCreatedCalls, run);
    EXPECT_EQ(Text(page->GetIntroLabel()), c.intro);
    bool const failed = c.failure.has_value();
    EXPECT_EQ(page->GetFlags().at(String("Error")), failed);
    EXPECT_EQ(page->GetDetails2Label()->IsVisible(), !failed);
    EXPECT_EQ(core->keyManager->IsKeyLoaded(), !failed);
    if (failed) {
      EXPECT_EQ(Text(page->GetDetails1Label()), "Please check that Quorvane can access the keyring and try again.");
      EXPECT_EQ(Text(page->GetDetails2Label()), "");
      EXPECT_TRUE(SameFont(page->GetDetails1Label()->GetFont(), StandardRegularFont()));
    } else {
      EXPECT_EQ(Text(page->GetDetails1Label()), "It is highly recommended to make a secure copy of the key.");
      EXPECT_EQ(Text(page->GetDetails2Label()),
                "\u2022 You can export the key securely via Settings, to be used on another computer, or to store in "
                "a safe place.\n\n\u2022 If you're using a password manager, you can store a copy of the key "
                "there.\n\nYou can view the original key via Passwords and Keys, under Passwords > Login > Quorvane Secret "
                "Key.");
      EXPECT_TRUE(SameFont(page->GetDetails1Label()->GetFont(), StandardBoldFont()));
      EXPECT_TRUE(SameColor(page->GetDetails1Label()->GetTextColor(), Theme::IntroTextColor()));
    }
    EXPECT_TRUE(HasKey(page->GetDoneButton(), kNoncharKeyReturn, kCtrl));
    Click(page, page->GetDoneButton());
    ASSERT_EQ(opener->results.size(), static_cast<size_t>(run));
    EXPECT_EQ(opener->results.back(), failed ? KeySetup::Result::Failed : KeySetup::Result::Succeeded);
    EXPECT_TRUE(opener->sheetClosedWhenReported);
    EXPECT_TRUE(opener->stackDisengagedWhenReported);
  }
}

TEST_F(KeySetupTest, EscapeOnTheNewKeyPageCancelsWithTheKeyKept) {
  driver->ShowKeySetupController();
  Choose(Choice(), Choice()->GetNewUserRadioButton());
  Click(Choice(), Choice()->GetContinueButton());
  ASSERT_EQ(Top(), NewPage());
  EXPECT_TRUE(Press(kNoncharKeyEscape));
  EXPECT_EQ(opener->results, (std::vector<KeySetup::Result>{KeySetup::Result::Cancelled}));
  EXPECT_TRUE(core->keyManager->IsKeyLoaded());
  EXPECT_EQ(store->writes, 1);
}

// The key file panel: dismissed ends the flow; a chosen file opens the import page.
TEST_F(KeySetupTest, TheKeyFilePanelCancelsOrOpensTheImportPage) {
  Main::Testing::ScratchFolder folder;
  std::string const path = folder / "Key.encrypted-key";
  WriteKeyFile(path, SampleKey(), "pass");
  for (bool choose : {false, true}) {
    SCOPED_TRACE(choose);
    opener->results.clear();
    driver->ShowKeySetupController();
    Choose(Choice(), Choice()->GetExistingUserRadioButton());
    AnswerWhenUp<QFileDialog>([&](QFileDialog* dialog) {
      EXPECT_EQ(dialog->labelText(QFileDialog::Accept).toStdString(), "Select");
      EXPECT_EQ(dialog->windowTitle().toStdString(), "Select an encrypted key file to import");
      if (!choose) {
        dialog->reject();
        return;
      }
      dialog->selectFile(QString::fromStdString(path));
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    Click(Choice(), Choice()->GetContinueButton());
    EXPECT_TRUE(RunEventsUntil([&] { return !opener->results.empty() || Top() != Choice(); }));
    if (!choose) {
      EXPECT_EQ(opener->results, (std::vector<KeySetup::Result>{KeySetup::Result::Cancelled}));
      continue;
    }
    EXPECT_TRUE(opener->results.empty());
    ASSERT_EQ(Top(), ImportPage());
    EXPECT_TRUE(ImportPage()->GetBackButton()->IsVisible());
    // Back keeps the choice and the typed text is kept as well.
    ImportPage()->GetPassphraseField()->SetText("typed");
    Click(ImportPage(), ImportPage()->GetBackButton());
    EXPECT_EQ(Top(), Choice());
    EXPECT_EQ(Choice()->GetRadioGroup()->GetSelectedRadioViewQ(), Choice()->GetExistingUserRadioButton());
    EXPECT_EQ(ImportPage()->GetPassphraseField()->GetText().GetStdString(), "typed");
  }
}

// The key file panel as it shows, or null.
QFileDialog* ShownPanel() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
      return dialog;
    }
  }
  return nullptr;
}

// Chooses the file in the panel, or dismisses it without one.
void AnswerPanel(QFileDialog* panel, std::optional<std::string> const& file) {
  if (!file) {
    panel->reject();
    return;
  }
  panel->selectFile(QString::fromStdString(*file));
  QMetaObject::invokeMethod(panel, "accept", Qt::DirectConnection);
}

// The panel's answer goes on with the flow on a later turn of the event loop,
// and the sheet's own Cancel can end the flow before that turn: clicked in
// the same burst of input as the answer, or by Escape, whose click Qt's
// button makes from a timer a moment after the key, which a busy loop can
// run in the same pass as the one that answers the panel. The answer then
// does nothing: the flow ends once, its sheet closed, and shows again.
TEST_F(KeySetupTest, ThePanelsAnswerLeavesAFlowTheSheetsCancelEndedAlone) {
  Main::Testing::ScratchFolder folder;
  std::string const path = folder / "Key.encrypted-key";
  WriteKeyFile(path, SampleKey(), "pass");
  struct Case {
    char const* name;
    std::optional<std::string> file;
    bool escape;
  };
  Case const cases[] = {
      {"dismissed, then Cancel clicked", std::nullopt, false},
      {"a file chosen, then Cancel clicked", path, false},
      {"Escape typed, then dismissed", std::nullopt, true},
      {"Escape typed, then a file chosen", path, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    opener->results.clear();
    driver->ShowKeySetupController();
    Choose(Choice(), Choice()->GetExistingUserRadioButton());
    auto* const cancel = qobject_cast<QAbstractButton*>(Ui::Testing::WidgetOf(Choice()->GetCancelButton()));
    ASSERT_NE(cancel, nullptr);
    if (!c.escape) {
      Click(Choice(), Choice()->GetContinueButton());
      QFileDialog* const panel = ShownPanel();
      ASSERT_NE(panel, nullptr);
      AnswerPanel(panel, c.file);
      Click(Choice(), Choice()->GetCancelButton());
    } else {
      // The panel is answered from a timer armed before the key, so that it
      // comes due before Cancel's click: once both are due, one pass of the
      // loop runs the two in that order. No event runs until then.
      QTimer::singleShot(1, Qt::PreciseTimer, [&c] {
        QFileDialog* const panel = ShownPanel();
        ASSERT_NE(panel, nullptr);
        AnswerPanel(panel, c.file);
      });
      QApplication::setActiveWindow(NativeWindowFromWindow(Sheet()));
      QWidget* const radio = FirstControlInQ(Ui::Testing::WidgetOf(Choice()->GetExistingUserRadioButton()));
      ASSERT_NE(radio, nullptr);
      radio->setFocus(Qt::TabFocusReason);
      Ui::Testing::SendKey(radio, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
      // Cancel shows the press; its click waits on the button's timer.
      ASSERT_TRUE(cancel->isDown());
      QList<QAbstractEventDispatcher::TimerInfo> const timers =
          QAbstractEventDispatcher::instance()->registeredTimers(cancel);
      ASSERT_EQ(timers.size(), 1);
      Click(Choice(), Choice()->GetContinueButton());
      ASSERT_NE(ShownPanel(), nullptr);
      while (QAbstractEventDispatcher::instance()->remainingTime(timers.front().timerId) > 0) {
        std::this_thread::yield();
      }
      EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return !cancel->isDown(); }));
    }
    EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
    EXPECT_EQ(opener->results, (std::vector<KeySetup::Result>{KeySetup::Result::Cancelled}));
    EXPECT_EQ(host->GetModalSubcontrollerQ(), nullptr);
    EXPECT_FALSE(driver->IsKeySetupControllerShown());
    EXPECT_EQ(ShownPanel(), nullptr);
  }
  opener->results.clear();
  driver->ShowKeySetupController();
  EXPECT_EQ(Top(), Choice());
  Click(Choice(), Choice()->GetCancelButton());
  EXPECT_EQ(opener->results, (std::vector<KeySetup::Result>{KeySetup::Result::Cancelled}));
}

// The import page: the Import button follows the field, the keys, and a
// wrong passphrase that keeps the page up.
TEST_F(KeySetupTest, ImportTakesTheRightPassphraseAfterAWrongOne) {
  Main::Testing::ScratchFolder folder;
  std::string const path = folder / "Key.encrypted-key";
  Core::Cryptor::SecretKey const key = SampleKey();
  WriteKeyFile(path, key, "right passphrase \u00e9");
  driver->ShowKeySetupController();
  Imp()->InitialController_ContinueToImport(FileSystem::MakePath(path));
  Import::ControllerImp* page = ImportPage();
  ASSERT_EQ(Top(), page);
  EXPECT_EQ(Text(page->GetIntroLabel()), "Enter the passphrase with which the key was protected:");
  EXPECT_FALSE(page->GetImportButton()->IsEnabled());
  // Neither Ctrl+Return nor Return imports while the field is empty.
  EXPECT_TRUE(HasKey(page->GetImportButton(), kNoncharKeyReturn, kCtrl));
  EXPECT_TRUE(HasKey(page->GetCancelButton(), kNoncharKeyEscape));
  EXPECT_FALSE(page->GetBackButton()->GetKeyboardInputQ().has_value());
  page->TextFieldView_HandleEnter(page->GetPassphraseField());
  EXPECT_EQ(store->writes, 0);
  EXPECT_TRUE(opener->results.empty());

  page->GetPassphraseField()->SetText("wrong");
  page->TextFieldView_HandleTextChanged(page->GetPassphraseField());
  EXPECT_TRUE(page->GetImportButton()->IsEnabled());
  std::optional<AlertSeen> alert;
  AnswerAlert(&alert);
  Click(page, page->GetImportButton());
  ASSERT_TRUE(alert.has_value());
  EXPECT_EQ(alert->message, "Could not import key.");
  EXPECT_EQ(alert->informativeText, "Please make sure the passphrase is correct and try again.");
  EXPECT_EQ(Top(), page);
  EXPECT_EQ(page->GetPassphraseField()->GetText().GetStdString(), "wrong");
  EXPECT_TRUE(opener->results.empty());
  EXPECT_FALSE(core->keyManager->IsKeyLoaded());

  page->GetPassphraseField()->SetText(String("right passphrase \u00e9"));
  page->TextFieldView_HandleEnter(page->GetPassphraseField());
  EXPECT_EQ(opener->results, (std::vector<KeySetup::Result>{KeySetup::Result::Succeeded}));
  ASSERT_TRUE(core->keyManager->IsKeyLoaded());
  core->keyManager->RetainKey();
  EXPECT_TRUE(std::equal(key.GetBytes(), key.GetBytes() + Core::Cryptor::SecretKey::kSize,
                         core->keyManager->GetKey()->GetBytes()));
  core->keyManager->ReleaseKey();

  // A new run starts afresh: empty field, Import disabled.
  core->keyManager->UnloadKey();
  driver->ShowKeySetupController();
  Imp()->InitialController_ContinueToImport(FileSystem::MakePath(path));
  EXPECT_EQ(page->GetPassphraseField()->GetText().GetStdString(), "");
  EXPECT_FALSE(page->GetImportButton()->IsEnabled());
  // Cancel empties the field before the flow ends.
  page->GetPassphraseField()->SetText("x");
  Click(page, page->GetCancelButton());
  EXPECT_EQ(page->GetPassphraseField()->GetText().GetStdString(), "");
  EXPECT_EQ(opener->results.back(), KeySetup::Result::Cancelled);
}

// Files that are no key file, and a keyring that refuses the key: each alert,
// then the flow ends as failed.
TEST_F(KeySetupTest, ImportFailuresShowTheirAlertsAndEndAsFailed) {
  Main::Testing::ScratchFolder folder;
  std::string const unreadable = "Please check the permissions of the file you're trying to import and try again.";
  std::string const corrupt = "The key file you're trying to import is either corrupt or not an encrypted key file.";
  std::string const version = "The version of the key file format is not supported.";
  std::string const good = folder / "good.encrypted-key";
  WriteKeyFile(good, SampleKey(), "pass");
  struct Case {
    char const* name;
    std::function<void(std::string const&)> make;
    std::optional<Result> storeFailure;
    std::string message;
    std::string informativeText;
  };
  Case const cases[] = {
      {"empty", [](std::string const& p) { WriteBytes(p, ""); }, std::nullopt, "Could not read the key file.", corrupt},
      {"ninety bytes", [](std::string const& p) { WriteBytes(p, "\x01" + std::string(89, 'a')); }, std::nullopt,
       "Could not read the key file.", corrupt},
      {"version two", [](std::string const& p) { WriteBytes(p, "\x02" + std::string(88, 'a')); }, std::nullopt,
       "Could not read the key file.", version},
      {"huge sparse",
       [](std::string const& p) {
         WriteBytes(p, "\x01");
         int const fd = ::open(p.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, off_t{1} << 34), 0);
         ::close(fd);
       },
       std::nullopt, "Could not read the key file.", corrupt},
      {"folder", [](std::string const& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }, std::nullopt,
       "Could not read the key file.", unreadable},
      {"fifo", [](std::string const& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, std::nullopt,
       "Could not read the key file.", unreadable},
      {"keyring error", nullptr, Result{Core::Keychain::Error, -5}, "Could not create secret key (error code: -5).",
       "Please check that Quorvane can access the keyring and try again."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = good;
    if (c.make) {
      path = folder / (std::string(c.name) + ".encrypted-key");
      c.make(path);
    }
    store->failure = c.storeFailure;
    opener->results.clear();
    driver->ShowKeySetupController();
    Imp()->InitialController_ContinueToImport(FileSystem::MakePath(path));
    ImportPage()->GetPassphraseField()->SetText("pass");
    ImportPage()->TextFieldView_HandleTextChanged(ImportPage()->GetPassphraseField());
    std::optional<AlertSeen> alert;
    AnswerAlert(&alert);
    Click(ImportPage(), ImportPage()->GetImportButton());
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->message, c.message);
    EXPECT_EQ(alert->informativeText, c.informativeText);
    EXPECT_EQ(opener->results, (std::vector<KeySetup::Result>{KeySetup::Result::Failed}));
    EXPECT_FALSE(core->keyManager->IsKeyLoaded());
  }
}

TEST_F(KeySetupTest, TheOpenedKeyFileModeHidesBackAndTheNextSetUpShowsIt) {
  Main::Testing::ScratchFolder folder;
  std::string const path = folder / "Key.encrypted-key";
  WriteKeyFile(path, SampleKey(), "pass");
  // The same page as a sheet of its own, as the primary window shows it.
  struct SheetOwner : Import::ControllerDelegate {
    StackController* KeyImport_GetStackController() override {
      ADD_FAILURE();
      return nullptr;
    }
    void KeyImport_HandleBack() override { ADD_FAILURE(); }
    void KeyImport_HandleCancel() override { ++cancels; }
    void KeyImport_HandleSucceeded() override {}
    void KeyImport_HandleFailed() override {}
    int cancels = 0;
  };
  auto owner = std::make_shared<SheetOwner>();
  std::shared_ptr<Import::Controller> sheet = Import::Controller::Create(owner, core);
  auto* page = dynamic_cast<Import::ControllerImp*>(sheet.get());
  page->Engage(Import::Mode::OpenedKeyFile, FileSystem::MakePath(path));
  EXPECT_FALSE(page->GetBackButton()->IsVisible());
  EXPECT_EQ(Text(page->GetIntroLabel()), "To import the key enter the passphrase with which it was protected:");
  EXPECT_EQ(page->GetTitle().GetStdString(), "Import Secret Key");
  Size const size = page->GetPreferredSize();
  EXPECT_EQ(page->GetRootView()->GetFramePt().size.height, size.height);
  page->HandleCloseRequest();
  EXPECT_EQ(owner->cancels, 1);
  page->Disengage();

  driver->ShowKeySetupController();
  Imp()->InitialController_ContinueToImport(FileSystem::MakePath(path));
  EXPECT_TRUE(ImportPage()->GetBackButton()->IsVisible());
}

// Broken preconditions: no delegate, a gone opener, a second show, sizes of
// pages not engaged, presses from another button, an empty passphrase.
TEST_F(KeySetupTest, BrokenPreconditionsStopTheProgram) {
  std::shared_ptr<SystemButtonView::Instance> stranger = SystemButtonView::Make();
  struct Case {
    char const* what;
    std::function<void()> call;
  };
  for (Case const& c : std::vector<Case>{
           {"a driver without opener", [&] { Driver::Create(std::weak_ptr<DriverDelegate>(), core); }},
           {"a page without delegate",
            [&] { Import::Controller::Create(std::weak_ptr<Import::ControllerDelegate>(), core); }},
           {"an opener that has gone",
            [&] {
              auto gone = std::make_shared<Opener>(host.get());
              std::shared_ptr<Driver> orphan = Driver::Create(gone, core);
              gone.reset();
              orphan->ShowKeySetupController();
            }},
           {"showing twice",
            [&] {
              driver->ShowKeySetupController();
              driver->ShowKeySetupController();
            }},
           {"the size of a page not engaged", [&] { NewPage()->GetPreferredSize(); }},
           {"another button", [&] { Choice()->SystemButtonView_HandlePressed(stranger.get()); }},
           {"Continue without a choice",
            [&] {
              driver->ShowKeySetupController();
              Choice()->SystemButtonView_HandlePressed(Choice()->GetContinueButton());
            }},
       }) {
    EXPECT_DEATH(c.call(), "Check failed") << c.what;
  }
}

}  // namespace
}  // namespace Main::Ui::KeySetup::Testing
