/*
 * Runs the new-key page. Engage creates the key at once through the key manager, fills the labels
 * for the outcome, announces them, lays the page out, fits the stack and then tells the delegate
 * the attempt is over. The stored result decides both the page's wording and which delegate call
 * Done makes: a keychain failure ends the flow as failed, and anything else ends it as succeeded.
 */
#include "Ui/KeySetup/NewController.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Ui/KeySetup/Pages.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::KeySetup::New {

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
  // shared_from_this needs the shared ownership that exists only after construction, so the button
  // wiring happens here.
  auto self = std::dynamic_pointer_cast<ControllerImp>(shared_from_this());
  CHECK(self != nullptr);
  std::shared_ptr<SystemButtonView::Delegate> const buttonDelegate = self;
  View* root = GetRootView();
  root->SetBgColorQ(Theme::FormBgColor());

  errorImage_ = ImageView::Make();
  errorImage_->SetImageQ(Theme::RegularWarningImage());
  introLabel_ = LabelView::Make();
  introLabel_->SetMaxLineCountQ(std::nullopt);
  infoImage_ = ImageView::Make();
  infoImage_->SetImageQ(Theme::RegularInfoImage());
  details1Label_ = LabelView::Make();
  details1Label_->SetMaxLineCountQ(std::nullopt);
  details2Label_ = LabelView::Make();
  details2Label_->SetMaxLineCountQ(std::nullopt);
  doneButton_ = SystemButtonView::Make();
  doneButton_->SetDelegate(buttonDelegate);
  // Cmd-Return presses Done.
  doneButton_->SetKeyboardInputQ(KeyboardInput::MakeNoncharKey(kNoncharKeyReturn, KeyboardModifiers{.cmd = true}));
  doneButton_->SetTitle(String("Done"));
  // An empty box whose bottom marks the page's height for sizing and fitting the stack.
  end_ = BoxView::Make();

  RegisterView(*this, root, "ErrorImage", errorImage_.get());
  RegisterView(*this, root, "IntroLabel", introLabel_.get());
  RegisterView(*this, root, "InfoImage", infoImage_.get());
  RegisterView(*this, root, "Details1Label", details1Label_.get());
  RegisterView(*this, root, "Details2Label", details2Label_.get());
  RegisterView(*this, root, "DoneButton", doneButton_.get());
  RegisterView(*this, root, "End", end_.get());
  // ShowOutcome sets this flag again on every engagement, according to the result.
  SetFlag("Error", false);
}

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  // The layout resource is loaded on the first layout and shared by every page of this kind.
  static Framer::LayoutResource resource(FileResource::LayoutName("KeySetup-New.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

bool ControllerImp::HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) {
  // Only a bare Escape, with no modifiers, is taken here. Every other input goes to the base
  // class.
  if (input == KeyboardInput::MakeNoncharKey(kNoncharKeyEscape, {})) {
    LockDelegate()->NewController_GetStackController()->HandleCloseRequest();
    return true;
  }
  return Framer::PlainControllerImp::HandleKeyboardInput(input, extraState);
}

void ControllerImp::Engage() {
  EngageBase([this] {
    // Each engagement creates a key anew and replaces the stored result, so engaging twice means
    // two attempts.
    result_ = core_->GetKeyManagerCnode()->CreateKey();
    ShowOutcome();
    // The page replaces the choice in the same sheet, and the focus lands on
    // "Done": a screen reader is told what the page says, every paragraph of
    // it (the advice on keeping a copy shows only after a success).
    AnnounceStatus(introLabel_.get(), introLabel_->GetText());
    AnnounceStatus(details1Label_.get(), details1Label_->GetText());
    AnnounceStatus(details2Label_.get(), details2Label_->GetText());
    // The width is set first so that the labels wrap at page width when laid out. The stack is
    // then fitted down to the bottom of End.
    SetRootWidthToPage(GetRootView());
    Layout(GetRootView()->GetPixelsPerPoint());
    FitStackToPage(LockDelegate()->NewController_GetStackController(), GetRootView(), end_.get());
    // The delegate hears of the attempt only after the page is laid out and fitted, whatever the
    // result.
    LockDelegate()->NewController_HandleKeyCreated();
  });
}

void ControllerImp::ShowOutcome() {
  // A failure swaps the bold intro style of the first details label for the standard one. It also
  // hides and empties the second label, so the announcement made after this reads an empty text
  // for it.
  if (IsKeychainFailure(result_)) {
    details1Label_->SetFont(StandardRegularFont());
    details1Label_->SetTextColor(StandardLabelColor());
    details2Label_->SetVisible(false);
    SetFlag("Error", true);
    introLabel_->SetText(MakeCouldNotCreateKeyText(result_));
    details1Label_->SetText(MakeCheckKeyringAccessText());
    details2Label_->SetText(String());
    return;
  }
  // Success restores the styles a previous failure changed, so one page object can show either
  // outcome across engagements.
  details1Label_->SetFont(StandardBoldFont());
  details1Label_->SetTextColor(Theme::IntroTextColor());
  details2Label_->SetVisible(true);
  SetFlag("Error", false);
  introLabel_->SetText(String("A new secret key has been created."));
  details1Label_->SetText(String("It is highly recommended to make a secure copy of the key."));
  // Builds two bulleted paragraphs and a closing line, separated by blank lines, into one label
  // text.
  std::string details;
  details += "\u2022 ";
  details += "You can export the key securely via Settings, to be used on another computer, or to store in a safe place.";
  details += "\n\n";
  details += "\u2022 ";
  details += "If you're using a password manager, you can store a copy of the key there.";
  details += "\n\n";
  details += "You can view the original key via Passwords and Keys, under Passwords > Login > Quorvane Secret Key.";
  details2Label_->SetText(String(std::move(details)));
}

Size ControllerImp::GetPreferredSize() {
  // The preferred size depends on a laid-out page, which exists only once the page is engaged.
  CHECK(IsEngaged());
  return PagePreferredSize(GetRootView(), end_.get());
}

void ControllerImp::SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) {
  CHECK(sender == doneButton_.get());
  // Done reads the stored result again. A keychain failure reports failed, and every other code,
  // including ones not listed as failures, reports succeeded.
  if (IsKeychainFailure(result_)) {
    LockDelegate()->NewController_HandleFailed();
  } else {
    LockDelegate()->NewController_HandleSucceeded();
  }
}

}  // namespace Main::Ui::KeySetup::New
