/*
 * A toolbar control that pairs a checkbox with a menu button. PostInit builds the button, checkbox
 * and disclosure image as named parts placed by the layout resource. It also makes a label and a
 * two-item menu, which it keeps but does not add as subviews. Checkbox clicks and menu choices
 * both go through ReportStateChanged, and a menu choice reaches it only when the state really
 * changes. UpdateAppearance restyles from enabled_ and the window's frontness after PostInit, on
 * enabling, and on each window or frontness change.
 */
#include "Ui/Toolbar/ToolbarCheckboxView.hpp"

#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarImages.hpp"

namespace Main::Ui {

std::shared_ptr<ToolbarCheckboxView> ToolbarCheckboxViewImp::Make() { return MakeShared<ToolbarCheckboxViewImp>(); }

void ToolbarCheckboxViewImp::PostInit() {
  BoxView::InstanceImp::PostInit();
  std::shared_ptr<View> const self = GetSharedPtr();
  button_ = CustomButtonView::Make();
  // The control is its own delegate for the button, the checkbox and the menu.
  button_->SetDelegate(std::dynamic_pointer_cast<CustomButtonView::Delegate>(self));
  button_->SetPressedBgImageQ(Theme::ToolbarButtonPressedBgImage());
  // The menu opens as the mouse goes down, as a pop-up button's does.
  button_->SetPressReportedOnStart(true);
  button_->SetOpensMenu(true);
  // The button is registered first, so the checkbox and disclosure image registered after it lie
  // above its background.
  AddNamedSubview(this, Main::String("CustomButton"), button_.get());
  checkbox_ = CheckboxView::Make();
  checkbox_->SetDelegate(std::dynamic_pointer_cast<CheckboxView::Delegate>(self));
  AddNamedSubview(this, Main::String("Checkbox"), checkbox_.get());
  disclosure_ = ImageView::Make();
  AddNamedSubview(this, Main::String("DisclosureImage"), disclosure_.get());
  // The label is not registered here; its owner gets it from GetLabelView and places it.
  label_ = LabelView::Make();
  label_->SetFont(Font::MakeSystem(11));
  menu_ = Menu::Make(MenuKind::Context);
  menu_->SetContextMenuDelegate(this);
  // Ids 0 and 1 are the only ones HandleContextMenuItemSelected accepts: 0 turns the box on, 1
  // turns it off.
  menu_->AddItem(0, Main::String("Select All"));
  menu_->AddItem(1, Main::String("Deselect All"));
  BeginObservingWindowFrontness();
  UpdateAppearance();
}

void ToolbarCheckboxViewImp::HandleLayout(double pixelsPerPoint) {
  BoxView::InstanceImp::HandleLayout(pixelsPerPoint);
  // Function-local static: one resource, with its cache, shared by every instance and built on the
  // first layout.
  static Framer::LayoutResource resource(FileResource::LayoutName("ToolbarCheckboxView.layout"));
  FrameNamedSubviews(this, resource, pixelsPerPoint);
}

// Made outside any window and then put into one that is not the main window,
// the control hears of no frontness change: it restyles for the new window too.
void ToolbarCheckboxViewImp::HandleWindowChanged(Window* newWindowOrNull) {
  BoxView::InstanceImp::HandleWindowChanged(newWindowOrNull);
  UpdateAppearance();
}

void ToolbarCheckboxViewImp::HandleWindowFrontnessChanged(WindowFrontness frontness) {
  BoxView::InstanceImp::HandleWindowFrontnessChanged(frontness);
  UpdateAppearance();
}

std::shared_ptr<ToolbarCheckboxViewDelegate> ToolbarCheckboxViewImp::GetCheckboxDelegateQ() { return delegate_.GetQ(); }

void ToolbarCheckboxViewImp::SetDelegate(std::shared_ptr<ToolbarCheckboxViewDelegate> const& delegate) {
  delegate_.Set(delegate);
}

bool ToolbarCheckboxViewImp::IsEnabled() { return enabled_; }

void ToolbarCheckboxViewImp::SetEnabled(bool enabled) {
  // Kept here because UpdateAppearance tints the arrow and the label from it; the parts keep their
  // own flags.
  enabled_ = enabled;
  button_->SetEnabled(enabled);
  checkbox_->SetEnabled(enabled);
  UpdateAppearance();
}

CheckboxView::State ToolbarCheckboxViewImp::GetState() { return checkbox_->GetState(); }

void ToolbarCheckboxViewImp::SetState(CheckboxView::State state) { checkbox_->SetState(state); }

std::shared_ptr<LabelView::Instance> ToolbarCheckboxViewImp::GetLabelView() { return label_; }

void ToolbarCheckboxViewImp::SetTitle(Main::String const& title) {
  label_->SetText(title);
  // The box is the control; the background opens the menu that selects all or none.
  SetAccessibleName(checkbox_.get(), title);
  // For example, the title "Filter" names the checkbox "Filter" and the button "Filter Menu".
  SetAccessibleName(button_.get(), Main::String(title.GetStdString() + " Menu"));
}

void ToolbarCheckboxViewImp::HandleCustomButtonViewPress(CustomButtonView::Instance* button) {
  CHECK(button == button_.get());
  // The press is reported at mouse-down, so the menu appears while the button is still held.
  menu_->PopUpBelowView(button_.get());
}

void ToolbarCheckboxViewImp::HandleCheckboxViewStateChange(CheckboxView::Instance* sender) {
  CHECK(sender == checkbox_.get());
  ReportStateChanged();
}

void ToolbarCheckboxViewImp::HandleContextMenuItemSelected(Menu* menu, long long itemId) {
  CHECK(menu == menu_.get());
  CHECK(itemId == 0 || itemId == 1);
  // Select All (0) means On and Deselect All (1) means Off. If the box already has that state, the
  // early return keeps the delegate silent.
  CheckboxView::State const target = itemId == 0 ? CheckboxView::State::On : CheckboxView::State::Off;
  if (checkbox_->GetState() == target) {
    return;
  }
  checkbox_->SetState(target);
  ReportStateChanged();
}

void ToolbarCheckboxViewImp::ReportStateChanged() {
  // With no delegate set, the change is shown but reported to no one.
  if (std::shared_ptr<ToolbarCheckboxViewDelegate> delegate = delegate_.GetQ()) {
    // Held while the delegate runs, which may let the owner drop the control.
    std::shared_ptr<View> const self = GetSharedPtr();
    delegate->ToolbarCheckboxView_HandleStateChanged(this);
  }
}

void ToolbarCheckboxViewImp::UpdateAppearance() {
  WindowFrontness const frontness = GetViewWindowFrontness(this);
  button_->SetBgImageQ(Theme::ToolbarButtonBgImage(frontness));
  // The arrow is never tinted as on; only enabled_ and the frontness select its image.
  disclosure_->SetImageQ(
      GetTintedToolbarImage(FileResource::ImageName("ToolbarDisclosure"), enabled_, false, frontness));
  // The checkbox gets no colour here; only the button background, the arrow and the label follow
  // the frontness.
  label_->SetTextColor(enabled_ ? Theme::ToolbarLabelTextColor(frontness)
                                : Theme::ToolbarDisabledLabelTextColor(frontness));
}

}  // namespace Main::Ui
