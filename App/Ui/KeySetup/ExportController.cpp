/*
 * Runs the key export sheet. PostInit builds two secure passphrase fields, a mismatch warning, and
 * the Cancel and Export buttons. Engage stores the target path, empties the fields and sizes the
 * page. Editing a field runs a lenient check that only needs both fields filled. Leaving a field,
 * Return and the Export button run the full check, which also needs the texts to match and shows
 * the warning when they differ. Export seals the key, writes the file and restricts its mode. Each
 * outcome ends in Finish, either directly or once a failure alert is dismissed.
 */
#include "Ui/KeySetup/ExportController.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Core/Cryptor/Sodium.hpp"
#include "Core/KeyManager/KeyFile.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/KeySetup/Pages.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::KeySetup::Export {

std::shared_ptr<Controller> Controller::Create(std::weak_ptr<ControllerDelegate> delegate,
                                               std::shared_ptr<CoreAccess> core) {
  CHECK(!delegate.expired());
  CHECK(core != nullptr);
  return MakeShared<ControllerImp>(std::move(delegate), std::move(core));
}

ControllerImp::ControllerImp(std::weak_ptr<ControllerDelegate> delegate, std::shared_ptr<CoreAccess> core)
    : delegate_(std::move(delegate)), core_(std::move(core)) {}

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  // The controller is the delegate of its own fields and buttons, so it needs a shared pointer to
  // itself of the concrete type.
  auto self = std::dynamic_pointer_cast<ControllerImp>(shared_from_this());
  CHECK(self != nullptr);
  std::shared_ptr<TextFieldView::Delegate> const fieldDelegate = self;
  std::shared_ptr<SystemButtonView::Delegate> const buttonDelegate = self;
  View* root = GetRootView();
  root->SetBgColorQ(Theme::FormBgColor());

  introLabel_ = LabelView::Make();
  introLabel_->SetFont(StandardBoldFont());
  // With no line limit, the intro wraps to as many lines as the page width needs.
  introLabel_->SetMaxLineCountQ(std::nullopt);
  introLabel_->SetText(String("Enter a passphrase which will be used to protect the exported key:"));

  passphraseLabel_ = LabelView::Make();
  passphraseLabel_->SetText(String("Passphrase:"));

  passphraseField_ = TextFieldView::Make();
  passphraseField_->SetDelegate(fieldDelegate);
  passphraseField_->SetSecure(true);
  passphraseField_->SetHandlesEnter(true);
  SetAccessibleName(passphraseField_.get(), String("Passphrase"));

  confirmationLabel_ = LabelView::Make();
  confirmationLabel_->SetText(String("Confirm:"));

  confirmationField_ = TextFieldView::Make();
  confirmationField_->SetDelegate(fieldDelegate);
  confirmationField_->SetSecure(true);
  confirmationField_->SetHandlesEnter(true);
  SetAccessibleName(confirmationField_.get(), String("Confirm Passphrase"));

  mismatchLabel_ = LabelView::Make();
  mismatchLabel_->SetText(String("Passphrases do not match"));
  // Each check sets whether the warning shows. Engage runs the full check on empty fields, which
  // hides it.
  mismatchLabel_->SetTextColor(Color::MakeRgbHexCached(0xFF0000, 1.0));

  cancelButton_ = SystemButtonView::Make();
  cancelButton_->SetDelegate(buttonDelegate);
  cancelButton_->SetTitle(String("Cancel"));
  // Escape presses Cancel.
  cancelButton_->SetKeyboardInputQ(KeyboardInput::MakeNoncharKey(kNoncharKeyEscape, {}));

  exportButton_ = SystemButtonView::Make();
  exportButton_->SetDelegate(buttonDelegate);
  exportButton_->SetTitle(String("Export"));
  // Return reaches the sheet through HandleKeyboardInput, not as the button's
  // shortcut: a shortcut would take Return from the passphrase fields, where
  // it moves on to the confirmation or exports after the full check.

  end_ = BoxView::Make();

  // Each name ties a view to the layout file. End is an empty box whose bottom sets the page's
  // preferred height.
  RegisterView(*this, root, "IntroLabel", introLabel_.get());
  RegisterView(*this, root, "PassphraseLabel", passphraseLabel_.get());
  RegisterView(*this, root, "PassphraseTextField", passphraseField_.get());
  RegisterView(*this, root, "ConfirmationLabel", confirmationLabel_.get());
  RegisterView(*this, root, "ConfirmationTextField", confirmationField_.get());
  RegisterView(*this, root, "MismatchLabel", mismatchLabel_.get());
  RegisterView(*this, root, "CancelButton", cancelButton_.get());
  RegisterView(*this, root, "ExportButton", exportButton_.get());
  RegisterView(*this, root, "End", end_.get());
  SetFlag("CancelButtonFirst", true);
}

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  // The resource is loaded on the first layout and shared by every instance.
  static Framer::LayoutResource resource(FileResource::LayoutName("KeySetup-Export.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

String ControllerImp::GetTitle() { return String("Export Secret Key"); }

void ControllerImp::HandleCloseRequest() { Finish(); }

bool ControllerImp::HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) {
  // Escape cancels from anywhere in the sheet.
  if (input == KeyboardInput::MakeNoncharKey(kNoncharKeyEscape, {})) {
    Finish();
    return true;
  }
  // Return runs the full check first, so differing fields show the warning and nothing is
  // exported.
  if (input == KeyboardInput::MakeNoncharKey(kNoncharKeyReturn, {})) {
    RunFullCheck();
    ExportIfEnabled();
    return true;
  }
  return Framer::PlainControllerImp::HandleKeyboardInput(input, extraState);
}

void ControllerImp::Engage(FileSystem::Path const& path) {
  // Each engage resets all state: a new path, empty fields, and a full check that hides the
  // warning and disables Export.
  EngageBase([this, &path] {
    pathQ_ = path;
    passphraseField_->SetText(String());
    confirmationField_->SetText(String());
    passphraseField_->FocusIfPossible();
    RunFullCheck();
    View* root = GetRootView();
    SetRootWidthToPage(root);
    // Layout runs at the page width before GetPreferredSize reads End's frame. The root keeps its
    // origin and takes the preferred size.
    Layout(root->GetPixelsPerPoint());
    Rect frame = root->GetFramePt();
    frame.size = GetPreferredSize();
    root->SetFramePt(frame);
  });
}

Size ControllerImp::GetPreferredSize() {
  // Engaged only; the height comes from End's frame as laid out.
  CHECK(IsEngaged());
  return PagePreferredSize(GetRootView(), end_.get());
}

void ControllerImp::CheckField(TextFieldView::Instance* field) const {
  // Both field callbacks accept only this sheet's two fields; any other field stops the program.
  CHECK(field == passphraseField_.get() || field == confirmationField_.get());
}

void ControllerImp::SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) {
  if (sender == cancelButton_.get()) {
    Finish();
  } else if (sender == exportButton_.get()) {
    RunFullCheck();
    ExportIfEnabled();
  } else {
    // Only the two buttons have this controller as delegate, so any other sender stops the
    // program.
    CHECK(false);
  }
}

void ControllerImp::TextFieldView_HandleTextChanged(TextFieldView::Instance* field) {
  CheckField(field);
  // The lenient check hides the warning while typing. For example, "abc" and "a" enable Export,
  // but pressing it runs the full check first, which disables Export and shows the warning, so
  // nothing is exported.
  RunTypingCheck();
}

void ControllerImp::TextFieldView_HandleEnter(TextFieldView::Instance* field) {
  CheckField(field);
  if (field == passphraseField_.get()) {
    // Return in the passphrase field only moves on to the confirmation and runs no check.
    confirmationField_->FocusIfPossible();
  } else {
    RunFullCheck();
    ExportIfEnabled();
  }
}

void ControllerImp::TextFieldView_HandleUnfocused(TextFieldView::Instance* field) {
  CheckField(field);
  // The sheet may be going away with the focus; its fields are empty by then.
  if (IsEngaged()) {
    RunFullCheck();
  }
}

// While typing, a difference is not pointed out yet: only empty fields keep Export off.
void ControllerImp::RunTypingCheck() {
  const bool bothFilled = !passphraseField_->GetText().IsEmpty() && !confirmationField_->GetText().IsEmpty();
  mismatchLabel_->SetVisible(false);
  exportButton_->SetEnabled(bothFilled);
}

void ControllerImp::RunFullCheck() {
  const String passphrase = passphraseField_->GetText();
  const String confirmation = confirmationField_->GetText();
  const bool bothFilled = !passphrase.IsEmpty() && !confirmation.IsEmpty();
  // Byte for byte: case and trailing spaces count.
  const bool equal = passphrase.GetStdString() == confirmation.GetStdString();
  const bool mismatch = bothFilled && !equal;
  // The mismatch is announced only when the warning turns visible, so later checks with the same
  // mismatch stay quiet.
  if (mismatch && !mismatchLabel_->IsVisible()) {
    AnnounceStatus(mismatchLabel_.get(), mismatchLabel_->GetText());
  }
  mismatchLabel_->SetVisible(mismatch);
  // For example, "Key" and "key " are both filled but differ, so the warning shows and Export
  // stays off.
  exportButton_->SetEnabled(bothFilled && equal);
}

void ControllerImp::ExportIfEnabled() {
  // The button's state is the gate, and every caller runs the full check just before. A disabled
  // button therefore means empty or differing fields.
  if (exportButton_->IsEnabled()) {
    Export();
  }
}

void ControllerImp::Export() {
  // Engage sets the path, so an export before any engage stops the program.
  CHECK(pathQ_.has_value());
  std::vector<uint8_t> image;
  Core::KeyFileExportResult sealed = Core::KeyFileExportResult::KeyDerivationFailed;
  {
    const String passphrase = passphraseField_->GetText();
    const String confirmation = confirmationField_->GetText();
    // These checks repeat the full check's rule; reaching Export with empty or differing fields
    // stops the program.
    CHECK(!passphrase.IsEmpty());
    CHECK(!confirmation.IsEmpty());
    CHECK(passphrase.GetStdString() == confirmation.GetStdString());
    // The fields are emptied now, so that no copy of the passphrase outlives the sealing.
    passphraseField_->SetText(String());
    confirmationField_->SetText(String());
    // The bytes handed to the key derivation are wiped once it is done; the
    // texts themselves go with the last reference, right after.
    std::string bytes = passphrase.GetStdString();
    const std::shared_ptr<Core::KeyManager::Cnode> keyManager = core_->GetKeyManagerCnode();
    // The key is held only for the sealing and is released before the result is looked at.
    keyManager->RetainKey();
    sealed = Core::EncryptSecretKeyWithPassphrase(*keyManager->GetKey(), bytes.data(), bytes.size(), image);
    keyManager->ReleaseKey();
    // The passphrase bytes are wiped whether or not the sealing succeeded.
    Core::WipeMemory(bytes.data(), bytes.size());
  }
  if (sealed != Core::KeyFileExportResult::Success) {
    Fail(kAlertStyleCritical, "Could not export the key.", "Could not derive an encryption key from the passphrase.");
    return;
  }
  // A temporary file of mode 0600, flushed and renamed over the target: the
  // key file is never readable by others, and a failure keeps the old file.
  const bool written = Core::WriteKeyFile(pathQ_->GetStdString(), image);
  // The sealed image is wiped whether or not the write succeeded.
  Core::WipeMemory(image.data(), image.size());
  if (!written) {
    Fail(kAlertStyleCritical, "Could not save the encrypted key to disk.",
         "Please check the permissions of the folder or file you're trying to export into and try again.");
    return;
  }
  // The mode is set again to owner read and write after the write. A failure here is shown as a
  // warning, not a critical alert, since the file has been written.
  if (::chmod(pathQ_->GetCString(), S_IRUSR | S_IWUSR) != 0) {
    Fail(kAlertStyleWarning, "Could not modify permissions of the encrypted key file.",
         "Please check permissions on the folder or file you're trying to export into and retry, or adjust the "
         "permissions manually.");
    return;
  }
  // The sheet goes away and nothing on the screen changes: a screen reader is
  // told that the key was written.
  AnnounceStatus(exportButton_.get(), String("Secret key exported."));
  Finish();
}

void ControllerImp::Fail(AlertStyle style, char const* message, char const* informativeText) {
  // The alert holds only a weak reference, so a controller destroyed before the alert is dismissed
  // is not finished.
  std::weak_ptr<ControllerImp> weak = std::dynamic_pointer_cast<ControllerImp>(shared_from_this());
  ShowMessageBox(GetRootView()->GetWindowQ(), style, String(message), String(informativeText), String("OK"),
                 [weak] {
                   if (auto self = weak.lock()) {
                     self->Finish();
                   }
                 });
}

void ControllerImp::Finish() {
  // Every ending empties both fields before the delegate runs.
  passphraseField_->SetText(String());
  confirmationField_->SetText(String());
  LockWeakDelegateChecked(delegate_)->KeyExport_HandleDone();
}

}  // namespace Main::Ui::KeySetup::Export
