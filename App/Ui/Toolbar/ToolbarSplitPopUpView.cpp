/*
 * A split toolbar control: a left button toggles between two modes, and a right button pops up a
 * two-item menu of the same modes. PostInit builds both buttons as named parts placed by the
 * layout resource, plus a label kept for the owner and an empty menu. SetItemTitle must come
 * before Setup, which adds the items with the titles set so far. User changes go through
 * SelectMode, which restyles and tells the delegate only when the mode changes; SetMode restyles
 * silently.
 */
#include "Ui/Toolbar/ToolbarSplitPopUpView.hpp"

#include "Toolkit/Font.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarImages.hpp"

namespace Main::Ui {

std::shared_ptr<ToolbarSplitPopUpView> ToolbarSplitPopUpViewImp::Make() {
  return MakeShared<ToolbarSplitPopUpViewImp>();
}

void ToolbarSplitPopUpViewImp::PostInit() {
  BoxView::InstanceImp::PostInit();
  // The control is the delegate of both buttons; if the cast fails, the program stops.
  auto const self = std::dynamic_pointer_cast<CustomButtonView::Delegate>(GetSharedPtr());
  CHECK(self);
  left_ = CustomButtonView::Make();
  left_->SetDelegate(self);
  left_->SetPressedBgImageQ(Theme::ToolbarButtonPressedBgLeftImage());
  // The left button is registered first, so the right one lies above it.
  AddNamedSubview(this, Main::String("LeftCustomButton"), left_.get());
  right_ = CustomButtonView::Make();
  right_->SetDelegate(self);
  right_->SetPressedBgImageQ(Theme::ToolbarButtonPressedBgRightImage());
  // The menu opens as the mouse goes down, as a pop-up button's does.
  right_->SetPressReportedOnStart(true);
  right_->SetOpensMenu(true);
  AddNamedSubview(this, Main::String("RightCustomButton"), right_.get());
  label_ = LabelView::Make();
  label_->SetFont(Font::MakeSystem(11));
  menu_ = Menu::Make(MenuKind::Context);
  menu_->SetContextMenuDelegate(this);
  BeginObservingWindowFrontness();
  UpdateAppearance();
}

void ToolbarSplitPopUpViewImp::HandleLayout(double pixelsPerPoint) {
  BoxView::InstanceImp::HandleLayout(pixelsPerPoint);
  // Function-local static: one resource and cache shared by every instance, built on the first
  // layout.
  static Framer::LayoutResource resource(FileResource::LayoutName("ToolbarSplitPopUpView.layout"));
  FrameNamedSubviews(this, resource, pixelsPerPoint);
}

// Made outside any window and then put into one that is not the main window,
// the control hears of no frontness change: it restyles for the new window too.
void ToolbarSplitPopUpViewImp::HandleWindowChanged(Window* newWindowOrNull) {
  BoxView::InstanceImp::HandleWindowChanged(newWindowOrNull);
  UpdateAppearance();
}

void ToolbarSplitPopUpViewImp::HandleWindowFrontnessChanged(WindowFrontness frontness) {
  BoxView::InstanceImp::HandleWindowFrontnessChanged(frontness);
  UpdateAppearance();
}

void ToolbarSplitPopUpViewImp::SetDelegate(std::shared_ptr<ToolbarSplitPopUpViewDelegate> const& delegate) {
  delegate_.Set(delegate);
}

// Any index other than 0 sets the second title: index 5 sets itemTitle1_.
void ToolbarSplitPopUpViewImp::SetItemTitle(int32_t index, Main::String const& title) {
  (index == 0 ? itemTitle0_ : itemTitle1_) = title;
}

void ToolbarSplitPopUpViewImp::Setup(FileResource::ImageName imageName, std::optional<Image> const& onImageQ) {
  imageName_ = imageName;
  onImage_ = onImageQ;
  // The menu gets the titles here; titles set after Setup do not reach it.
  menu_->AddItem(0, itemTitle0_);
  menu_->AddItem(1, itemTitle1_);
  UpdateAppearance();
}

bool ToolbarSplitPopUpViewImp::IsEnabled() { return enabled_; }

void ToolbarSplitPopUpViewImp::SetEnabled(bool enabled) {
  enabled_ = enabled;
  left_->SetEnabled(enabled);
  right_->SetEnabled(enabled);
  UpdateAppearance();
}

uint32_t ToolbarSplitPopUpViewImp::GetMode() { return mode_; }

void ToolbarSplitPopUpViewImp::SetMode(uint32_t mode) {
  // Any value is stored. A mode other than 0 or 1 leaves the left glyph as it was and the menu
  // item states untouched.
  mode_ = mode;
  UpdateAppearance();
}

std::shared_ptr<LabelView::Instance> ToolbarSplitPopUpViewImp::GetLabelView() { return label_; }

void ToolbarSplitPopUpViewImp::SetTitle(Main::String const& title) {
  label_->SetText(title);
  // The left part switches the mode; the right part opens the menu of modes.
  SetAccessibleName(left_.get(), title);
  // For example, the title "View" names the left part "View" and the right part "View Menu".
  SetAccessibleName(right_.get(), Main::String(title.GetStdString() + " Menu"));
}

void ToolbarSplitPopUpViewImp::HandleCustomButtonViewPress(CustomButtonView::Instance* button) {
  if (button == left_.get()) {
    // Toggle: mode 0 goes to 1, and any other mode goes to 0 (mode 2 becomes 0).
    SelectMode(mode_ == 0 ? 1 : 0);
  } else {
    CHECK(button == right_.get());
    // The item states are refreshed just before showing, since SetMode or the left button may have
    // changed the mode.
    UpdateMenuItemStates();
    // The menu is shown below the left button, not the pressed right one.
    menu_->PopUpBelowView(left_.get());
  }
}

void ToolbarSplitPopUpViewImp::HandleContextMenuItemSelected(Menu* menu, long long itemId) {
  CHECK(menu == menu_.get());
  CHECK(itemId == 0 || itemId == 1);
  // The item id is the mode, 0 or 1, as checked above.
  SelectMode(static_cast<uint32_t>(itemId));
}

void ToolbarSplitPopUpViewImp::SelectMode(uint32_t mode) {
  // The same mode again: nothing restyles and the delegate hears nothing.
  if (mode == mode_) {
    return;
  }
  mode_ = mode;
  UpdateAppearance();
  if (std::shared_ptr<ToolbarSplitPopUpViewDelegate> delegate = delegate_.GetQ()) {
    // The shared pointer is passed to the delegate and keeps the control alive while the delegate
    // runs.
    auto self = std::dynamic_pointer_cast<ToolbarSplitPopUpView>(GetSharedPtr());
    delegate->ToolbarSplitPopUpView_HandleModeChanged(self);
  }
}

void ToolbarSplitPopUpViewImp::UpdateMenuItemStates() {
  // Modes other than 0 and 1 leave the items' states as they were.
  if (mode_ == 0 || mode_ == 1) {
    menu_->SetItemState(0, mode_ == 0);
    menu_->SetItemState(1, mode_ == 1);
  }
}

void ToolbarSplitPopUpViewImp::UpdateAppearance() {
  WindowFrontness const frontness = GetViewWindowFrontness(this);
  left_->SetBgImageQ(Theme::ToolbarButtonBgLeftImage(frontness));
  if (!imageName_) {
    left_->SetImageQ(std::nullopt);
  } else if (mode_ == 0) {
    left_->SetImageQ(GetTintedToolbarImage(*imageName_, enabled_, false, frontness));
  } else if (mode_ == 1 && frontness == WindowFrontness::NotMain) {
    left_->SetImageQ(GetTintedToolbarImage(*imageName_, enabled_, true, frontness));
  } else if (mode_ == 1 && frontness == WindowFrontness::Main) {
    left_->SetImageQ(onImage_);
  }
  right_->SetBgImageQ(Theme::ToolbarButtonBgRightImage(frontness));
  // The disclosure arrow never uses the on tint, whatever the mode.
  right_->SetImageQ(GetTintedToolbarImage(FileResource::ImageName("ToolbarDisclosure"), enabled_, false, frontness));
  // The label colour follows enabled_ and the frontness only, never the mode.
  label_->SetTextColor(enabled_ ? Theme::ToolbarLabelTextColor(frontness)
                                : Theme::ToolbarDisabledLabelTextColor(frontness));
}

}  // namespace Main::Ui
