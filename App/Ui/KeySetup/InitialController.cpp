/*
 * Builds and runs the first page of the key set-up flow. PostInit creates the labels, the two
 * radio buttons, Cancel and Continue, and registers them by name for the layout file. Engage words
 * the intro for the delegate's purpose and sets the starting choice. Every change of the choice
 * refreshes the warning flag and Continue's enabled state, then lays the page out and refits the
 * stack. Continue either hands the new-key path to the delegate or opens a file panel, whose
 * answer reaches the delegate later on a posted task, and only while the page's engagement still
 * holds. PostInit must run before Engage, because Engage uses the views that PostInit makes.
 */
#include "Ui/KeySetup/InitialController.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Threading.hpp"
#include "Toolkit/Controller/EngagementGuard.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/Panels/FilePanels.hpp"
#include "Ui/KeySetup/Pages.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::KeySetup::Initial {

std::shared_ptr<Controller> Controller::Create(std::weak_ptr<ControllerDelegate> delegate,
                                               std::shared_ptr<CoreAccess> core) {
  // An expired delegate or a null core fails here, at creation, rather than at its first use.
  CHECK(!delegate.expired());
  CHECK(core != nullptr);
  return MakeShared<ControllerImp>(std::move(delegate), std::move(core));
}

ControllerImp::ControllerImp(std::weak_ptr<ControllerDelegate> delegate, std::shared_ptr<CoreAccess> core)
    : delegate_(std::move(delegate)), core_(std::move(core)) {}

// Each delegate call locks the weak pointer afresh, so the page never keeps its delegate alive
// between calls.
std::shared_ptr<ControllerDelegate> ControllerImp::LockDelegate() const { return LockWeakDelegateChecked(delegate_); }

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  // The page is the delegate of its buttons and its radio group. shared_from_this works only once
  // a shared_ptr owns the object, which is why this wiring happens in PostInit and not in the
  // constructor.
  auto self = std::dynamic_pointer_cast<ControllerImp>(shared_from_this());
  CHECK(self != nullptr);
  std::shared_ptr<SystemButtonView::Delegate> const buttonDelegate = self;
  View* root = GetRootView();
  root->SetBgColorQ(Theme::FormBgColor());
  // Both radio buttons share one 13-point system font, made on the first PostInit and kept for
  // every later page.
  static Font const radioFont = Font::MakeSystem(13);

  introLabel_ = LabelView::Make();
  introLabel_->SetFont(StandardBoldFont());
  introLabel_->SetTextColor(Theme::IntroTextColor());
  // With no line limit, the intro wraps to as many lines as its purpose-specific text needs.
  introLabel_->SetMaxLineCountQ(std::nullopt);

  newUserRadio_ = RadioView::Make();
  newUserRadio_->SetFont(radioFont);
  newUserRadio_->SetTextQ(String("I'm a new user - generate a new secret key"));

  newWarningImage_ = ImageView::Make();
  newWarningImage_->SetImageQ(Theme::RegularWarningImage());

  newWarningLabel_ = LabelView::Make();
  newWarningLabel_->SetMaxLineCountQ(std::nullopt);
  newWarningLabel_->SetText(String(
      "To decrypt existing backups, you would need to use the same secret key that was used to create them."));

  existingUserRadio_ = RadioView::Make();
  existingUserRadio_->SetFont(radioFont);
  existingUserRadio_->SetTextQ(String("I'm an existing user - import an existing secret key"));

  radioGroup_ = RadioView::Group::Make();
  radioGroup_->SetDelegate(std::shared_ptr<RadioView::GroupDelegate>(self));
  radioGroup_->SetRadioViews({newUserRadio_, existingUserRadio_});

  cancelButton_ = SystemButtonView::Make();
  cancelButton_->SetDelegate(buttonDelegate);
  // Escape presses Cancel.
  cancelButton_->SetKeyboardInputQ(KeyboardInput::MakeNoncharKey(kNoncharKeyEscape, {}));
  cancelButton_->SetTitle(String("Cancel"));

  continueButton_ = SystemButtonView::Make();
  continueButton_->SetDelegate(buttonDelegate);
  continueButton_->SetTitle(String("Continue"));

  // An empty box whose bottom, placed by the layout, marks the page's height for PagePreferredSize
  // and FitStackToPage.
  end_ = BoxView::Make();

  // These names tie each view to its frame in the layout resource.
  RegisterView(*this, root, "IntroLabel", introLabel_.get());
  RegisterView(*this, root, "NewUserRadioButton", newUserRadio_.get());
  RegisterView(*this, root, "NewWarningImage", newWarningImage_.get());
  RegisterView(*this, root, "NewWarningLabel", newWarningLabel_.get());
  RegisterView(*this, root, "ExistingUserRadioButton", existingUserRadio_.get());
  RegisterView(*this, root, "CancelButton", cancelButton_.get());
  RegisterView(*this, root, "ContinueButton", continueButton_.get());
  RegisterView(*this, root, "End", end_.get());
  // The layout file reads these flags. NewWarning stays off until Engage sets it from the history.
  SetFlag("NewWarning", false);
  SetFlag("CancelButtonFirst", true);
}

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  // The layout resource is loaded on the first layout and is then shared by every page of this
  // kind.
  static Framer::LayoutResource resource(FileResource::LayoutName("KeySetup-Initial.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

void ControllerImp::Engage() {
  EngageBase([this] {
    switch (LockDelegate()->InitialController_GetPurpose()) {
      case Purpose::BeforeBackup:
        introLabel_->SetText(String(
            "Before you create a backup, please set up a secret key, which will be used for encryption and "
            "decryption."));
        newUserRadio_->SetEnabled(true);
        // Nothing is selected, so Continue stays disabled until the user picks a choice.
        radioGroup_->SelectRadioView(nullptr);
        break;
      case Purpose::BeforeExtraction:
        introLabel_->SetText(String("To decrypt the backup, please set up the secret key with which it was encrypted."));
        // Before an extraction, only an existing key can decrypt, so the new-key choice is
        // disabled and import is preselected. This leaves Continue enabled at once.
        newUserRadio_->SetEnabled(false);
        radioGroup_->SelectRadioView(existingUserRadio_.get());
        break;
      case Purpose::FromSettings:
        introLabel_->SetText(String("Please set up a secret key which will be used to encrypt and decrypt backups."));
        newUserRadio_->SetEnabled(true);
        radioGroup_->SelectRadioView(nullptr);
        break;
    }
    // The flag and the button follow the choice just made. The width is set before the layout so
    // that labels wrap at page width before the stack is fitted.
    UpdateNewWarningFlag();
    UpdateContinueButton();
    SetRootWidthToPage(GetRootView());
    LayoutAndFit();
  });
}

Size ControllerImp::GetPreferredSize() {
  // The size is taken from the root's width and the bottom of End, which exist as laid out only
  // once the page is engaged.
  CHECK(IsEngaged());
  return PagePreferredSize(GetRootView(), end_.get());
}

void ControllerImp::Relayout() { LayoutAndFit(); }

void ControllerImp::LayoutAndFit() {
  Layout(GetRootView()->GetPixelsPerPoint());
  // The delegate's stack is resized to this page, measured down to End.
  FitStackToPage(LockDelegate()->InitialController_GetStackController(), GetRootView(), end_.get());
}

// The warning depends only on whether the history holds encrypted backups, not on which choice is
// selected.
void ControllerImp::UpdateNewWarningFlag() { SetFlag("NewWarning", core_->HasEncryptedBackups()); }

void ControllerImp::UpdateContinueButton() {
  RadioView::Instance* selected = radioGroup_->GetSelectedRadioViewQ();
  // The group holds only these two buttons, so any other selection breaks the page's invariant.
  CHECK(selected == nullptr || selected == newUserRadio_.get() || selected == existingUserRadio_.get());
  continueButton_->SetEnabled(selected != nullptr);
}

void ControllerImp::SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) {
  if (sender == cancelButton_.get()) {
    LockDelegate()->InitialController_Cancel();
  } else if (sender == continueButton_.get()) {
    RadioView::Instance* selected = radioGroup_->GetSelectedRadioViewQ();
    if (selected == newUserRadio_.get()) {
      LockDelegate()->InitialController_ContinueToNew();
    } else {
      // Continue is enabled only while a choice is selected, so a choice other than new-user must
      // be import.
      CHECK(selected == existingUserRadio_.get());
      SelectKeyFile();
    }
  } else {
    // Only the two buttons name this page as their delegate.
    CHECK(false);
  }
}

void ControllerImp::HandleSelectionChanged(RadioView::Group* group, RadioView::Instance* /*selected*/) {
  CHECK(group == radioGroup_.get());
  UpdateNewWarningFlag();
  UpdateContinueButton();
  // A new layout is needed because the warning flag may have changed the page's height.
  LayoutAndFit();
}

void ControllerImp::SelectKeyFile() {
  Window* window = GetRootView()->GetWindowQ();
  // The open panel runs as a sheet on the page's window, so the page must be in one.
  CHECK(window != nullptr);
  // The callback captures copies of the weak delegate and of the guard, never this, so a page
  // destroyed before the answer arrives is never touched.
  std::weak_ptr<ControllerDelegate> delegate = delegate_;
  EngagementGuard const guard(this);
  RunOpenPanel(kPanelSheet, window, kOpenPanelChooseFiles, String(kEncryptedKeyExtension),
               String("Select an encrypted key file to import"), String("Select"), std::nullopt,
               [delegate, guard](std::optional<FileSystem::Path> path) {
                 // The completion runs inside the panel's own signal, and the
                 // panel is a child of the sheet that ending the flow closes:
                 // go on once the panel has returned. Input that came with the
                 // answer may have ended the flow by then (the sheet's Cancel,
                 // Escape's late click, the sheet's close): the answer goes on
                 // only from this page, still on top in this run of the flow.
                 PostToMainThread([delegate, guard, path = std::move(path)] {
                   // The page was disengaged or engaged again after the panel opened, so the
                   // answer is dropped.
                   if (!guard.Holds()) {
                     return;
                   }
                   auto locked = LockWeakDelegateChecked(delegate);
                   // A chosen file moves on to import. Dismissing the panel cancels the whole
                   // flow, not just this page.
                   if (path) {
                     locked->InitialController_ContinueToImport(*path);
                   } else {
                     locked->InitialController_Cancel();
                   }
                 });
               });
}

}  // namespace Main::Ui::KeySetup::Initial
