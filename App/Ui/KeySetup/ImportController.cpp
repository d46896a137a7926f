/*
 * Runs the key import page. It asks for the passphrase of a key file, opens the file with it and
 * stores the key through the key manager. In key set-up mode it sits on the set-up stack with a
 * Back button and fits that stack; otherwise it hides Back and fits its own window. Import is
 * enabled only while the field holds text, and it can be triggered by the button, Cmd-Return, or
 * Return in the field. Every failure except a wrong passphrase reports failure to the delegate
 * once its alert is dismissed.
 */
#include "Ui/KeySetup/ImportController.hpp"

#include <sodium.h>

#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Core/Cryptor/SecretKey.hpp"
#include "Core/KeyManager/KeyFile.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/KeySetup/Pages.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::KeySetup::Import {
namespace {

// The passphrase's UTF-8 bytes, wiped when it goes.
class PassphraseBytes {
 public:
  // The text's bytes are copied into a buffer owned here, so the destructor can zero them.
  explicit PassphraseBytes(String const& text) : bytes_(text.GetStdString()) {}
  // sodium_memzero zeroes the buffer in a way the compiler does not drop as a dead store.
  ~PassphraseBytes() { sodium_memzero(bytes_.data(), bytes_.size()); }
  // Copying is deleted so no second copy of the bytes escapes the wipe.
  PassphraseBytes(PassphraseBytes const&) = delete;
  PassphraseBytes& operator=(PassphraseBytes const&) = delete;

  char const* GetData() const { return bytes_.data(); }
  size_t GetSize() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

}  // namespace

std::shared_ptr<Controller> Controller::Create(std::weak_ptr<ControllerDelegate> delegate,
                                               std::shared_ptr<CoreAccess> core) {
  CHECK(!delegate.expired());
  CHECK(core != nullptr);
  return MakeShared<ControllerImp>(std::move(delegate), std::move(core));
}

ControllerImp::ControllerImp(std::weak_ptr<ControllerDelegate> delegate, std::shared_ptr<CoreAccess> core)
    : delegate_(std::move(delegate)), core_(std::move(core)) {}

std::shared_ptr<ControllerDelegate> ControllerImp::LockDelegate() const { return LockWeakDelegateChecked(delegate_); }

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  auto self = std::dynamic_pointer_cast<ControllerImp>(shared_from_this());
  CHECK(self != nullptr);
  std::shared_ptr<SystemButtonView::Delegate> const buttonDelegate = self;
  View* root = GetRootView();
  root->SetBgColorQ(Theme::FormBgColor());

  introLabel_ = LabelView::Make();
  introLabel_->SetFont(StandardBoldFont());
  introLabel_->SetMaxLineCountQ(std::nullopt);
  passphraseLabel_ = LabelView::Make();
  passphraseLabel_->SetText(AppendColon(String("Passphrase")));
  passphraseField_ = TextFieldView::Make();
  // The same self pointer also serves as the field's delegate.
  passphraseField_->SetDelegate(std::shared_ptr<TextFieldView::Delegate>(self));
  passphraseField_->SetSecure(true);
  passphraseField_->SetHandlesEnter(true);
  SetAccessibleName(passphraseField_.get(), String("Passphrase"));
  backButton_ = SystemButtonView::Make();
  backButton_->SetTitle(String("Back"));
  backButton_->SetDelegate(buttonDelegate);
  cancelButton_ = SystemButtonView::Make();
  cancelButton_->SetTitle(String("Cancel"));
  cancelButton_->SetDelegate(buttonDelegate);
  cancelButton_->SetKeyboardInputQ(KeyboardInput::MakeNoncharKey(kNoncharKeyEscape, {}));
  importButton_ = SystemButtonView::Make();
  importButton_->SetTitle(String("Import"));
  importButton_->SetDelegate(buttonDelegate);
  // Cmd-Return presses Import. Plain Return in the field goes through TextFieldView_HandleEnter
  // instead.
  importButton_->SetKeyboardInputQ(KeyboardInput::MakeNoncharKey(kNoncharKeyReturn, KeyboardModifiers{.cmd = true}));
  end_ = BoxView::Make();

  RegisterView(*this, root, "IntroLabel", introLabel_.get());
  RegisterView(*this, root, "PassphraseLabel", passphraseLabel_.get());
  RegisterView(*this, root, "PassphraseTextField", passphraseField_.get());
  RegisterView(*this, root, "BackButton", backButton_.get());
  RegisterView(*this, root, "CancelButton", cancelButton_.get());
  RegisterView(*this, root, "ImportButton", importButton_.get());
  RegisterView(*this, root, "End", end_.get());
  SetFlag("CancelButtonFirst", true);
}

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  static Framer::LayoutResource resource(FileResource::LayoutName("KeySetup-Import.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

String ControllerImp::GetTitle() { return String("Import Secret Key"); }

void ControllerImp::HandleCloseRequest() { Cancel(); }

void ControllerImp::HandleWindowChanged(Window* newWindowOrNull) {
  Framer::PlainControllerImp::HandleWindowChanged(newWindowOrNull);
  // A pushed page joins the sheet only after its engage has run.
  if (newWindowOrNull != nullptr && IsEngaged()) {
    passphraseField_->FocusIfPossible();
  }
}

void ControllerImp::Engage(Mode mode, FileSystem::Path const& path) {
  EngageBase([this, mode, &path] {
    mode_ = mode;
    pathQ_ = path;
    // Only key set-up mode shows Back, which returns to the choice page through the delegate.
    if (mode == Mode::KeySetup) {
      introLabel_->SetText(AppendColon(String("Enter the passphrase with which the key was protected")));
      backButton_->SetVisible(true);
    } else {
      introLabel_->SetText(
          AppendColon(String("To import the key enter the passphrase with which it was protected")));
      backButton_->SetVisible(false);
    }
    passphraseField_->SetText(String());
    passphraseField_->FocusIfPossible();
    UpdateImportButton();
    SetRootWidthToPage(GetRootView());
    Layout(GetRootView()->GetPixelsPerPoint());
    // FitHeight reads End's frame, so it must follow Layout.
    FitHeight();
  });
}

Size ControllerImp::GetPreferredSize() {
  CHECK(IsEngaged());
  return PagePreferredSize(GetRootView(), end_.get());
}

void ControllerImp::FitHeight() {
  if (mode_ == Mode::KeySetup) {
    // In set-up mode the set-up stack is fitted to this page instead of the window.
    FitStackToPage(LockDelegate()->KeyImport_GetStackController(), GetRootView(), end_.get());
    return;
  }
  Rect const endFrame = end_->GetFramePt();
  Rect frame = GetRootView()->GetFramePt();
  // Otherwise the root's height becomes End's bottom; for example, End at y 120 and 20 high gives
  // 140.
  frame.size.height = endFrame.origin.y + endFrame.size.height;
  GetRootView()->SetFramePt(frame);
  FitWindowToRootView();
}

// The field's text alone decides whether Import is enabled.
void ControllerImp::UpdateImportButton() { importButton_->SetEnabled(!passphraseField_->GetText().IsEmpty()); }

void ControllerImp::SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) {
  if (sender == backButton_.get()) {
    LockDelegate()->KeyImport_HandleBack();
  } else if (sender == cancelButton_.get()) {
    Cancel();
  } else if (sender == importButton_.get()) {
    Import();
  } else {
    CHECK(false);
  }
}

void ControllerImp::TextFieldView_HandleTextChanged(TextFieldView::Instance* field) {
  CHECK(field == passphraseField_.get());
  UpdateImportButton();
}

void ControllerImp::TextFieldView_HandleUnfocused(TextFieldView::Instance* field) {
  CHECK(field == passphraseField_.get());
  UpdateImportButton();
}

void ControllerImp::TextFieldView_HandleEnter(TextFieldView::Instance* field) {
  CHECK(field == passphraseField_.get());
  UpdateImportButton();
  // Return imports only when the field holds text.
  if (importButton_->IsEnabled()) {
    Import();
  }
}

void ControllerImp::Cancel() {
  // The field is emptied before the delegate is called.
  passphraseField_->SetText(String());
  LockDelegate()->KeyImport_HandleCancel();
}

void ControllerImp::ShowAlert(String const& message, String const& informativeText, bool reportFailure) {
  // The alert keeps only a weak copy of the delegate, not the controller.
  std::weak_ptr<ControllerDelegate> delegate = delegate_;
  ShowMessageBox(GetRootView()->GetWindowQ(), kAlertStyleCritical, message, informativeText, String("OK"),
                 [delegate, reportFailure] {
                   if (reportFailure) {
                     // Failure is reported only after the alert is dismissed, and only when the
                     // caller asked for it.
                     LockWeakDelegateChecked(delegate)->KeyImport_HandleFailed();
                   }
                 });
}

void ControllerImp::Import() {
  CHECK(pathQ_.has_value());
  String const readFailure("Could not read the key file.");
  std::vector<uint8_t> image;
  // A file that cannot be read alerts and reports failure before the passphrase is touched.
  if (!Core::ReadKeyFile(pathQ_->GetStdString(), image)) {
    ShowAlert(readFailure, String("Please check the permissions of the file you're trying to import and try again."),
              true);
    return;
  }
  Core::Cryptor::SecretKey key;
  Core::KeyFileImportResult opened;
  {
    // The passphrase copy lives only in this block, so its bytes are zeroed as soon as decryption
    // returns.
    PassphraseBytes const passphrase(passphraseField_->GetText());
    // An empty passphrase stops the program.
    CHECK(passphrase.GetSize() > 0);
    opened = Core::DecryptSecretKeyWithPassphrase(image, passphrase.GetData(), passphrase.GetSize(), key);
  }
  // The file image is wiped whatever the decryption result, before any alert.
  sodium_memzero(image.data(), image.size());
  switch (opened) {
    case Core::KeyFileImportResult::Success:
      break;
    case Core::KeyFileImportResult::BadSize:
      ShowAlert(readFailure,
                String("The key file you're trying to import is either corrupt or not an encrypted key file."), true);
      return;
    case Core::KeyFileImportResult::BadVersion:
      ShowAlert(readFailure, String("The version of the key file format is not supported."), true);
      return;
    case Core::KeyFileImportResult::KeyDerivationFailed:
      ShowAlert(String("Could not import key."), String("Could not derive an encryption key from the passphrase."),
                true);
      return;
    case Core::KeyFileImportResult::WrongPassphrase:
      // A wrong passphrase alone reports no failure to the delegate, so the page can take another
      // try.
      ShowAlert(String("Could not import key."), String("Please make sure the passphrase is correct and try again."),
                false);
      return;
  }
  Core::Keychain::Result const stored = core_->GetKeyManagerCnode()->ImportKey(key);
  // The decrypted key is wiped right after the store, whatever its result.
  key.Wipe();
  if (IsKeychainFailure(stored)) {
    ShowAlert(MakeCouldNotCreateKeyText(stored), MakeCheckKeyringAccessText(), true);
    return;
  }
  // The sheet goes away and nothing on the screen says that the key came in:
  // a screen reader is told, as of an export.
  AnnounceStatus(importButton_.get(), String("Secret key imported."));
  LockDelegate()->KeyImport_HandleSucceeded();
}

}  // namespace Main::Ui::KeySetup::Import
