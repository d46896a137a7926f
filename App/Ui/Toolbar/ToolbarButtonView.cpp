#include "Ui/Toolbar/ToolbarButtonView.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/NamedSubviews.hpp"
#include "Ui/Toolbar/ToolbarImages.hpp"

namespace Main::Ui::ToolbarButtonView {

std::shared_ptr<Holder> HolderImp::Make(std::weak_ptr<HolderDelegate> delegate, Main::String buttonName,
                                        Main::String labelName) {
  return MakeShared<HolderImp>(std::move(delegate), std::move(buttonName), std::move(labelName));
}

HolderImp::HolderImp(std::weak_ptr<HolderDelegate> delegate, Main::String buttonName, Main::String labelName)
    : delegate_(std::move(delegate)), buttonName_(std::move(buttonName)), labelName_(std::move(labelName)) {
  CHECK(!delegate_.expired());
}

void HolderImp::PostInit() {
  Initable::PostInit();
  button_ = CustomButtonView::Make();
  button_->SetDelegate(std::weak_ptr<ViewDelegate>(shared_from_this()));
  button_->BeginObservingWindowFrontness();
  button_->SetPressedBgImageQ(Theme::ToolbarButtonPressedBgImage());
  // The label goes under the button's background, inside its frame.
  button_->SetPaddingRoughPt(Inset{0, 0, 0, 20});
  // Both are made before the screen gets either: adding the button to a
  // window restyles both.
  label_ = LabelView::Make();
  label_->SetFont(Font::MakeSystem(11));
  LockWeakDelegateChecked(delegate_)->ToolbarButtonViewHolder_AddNamedView(button_, buttonName_);
  LockWeakDelegateChecked(delegate_)->ToolbarButtonViewHolder_AddNamedView(label_, labelName_);
  UpdateAppearance();
}

void HolderImp::Deinit() {
  if (button_) {
    button_->SetDelegate(std::weak_ptr<ViewDelegate>());
  }
  Initable::Deinit();
}

CustomButtonView::Instance* HolderImp::GetButtonView() { return button_.get(); }

std::shared_ptr<LabelView::Instance> HolderImp::GetLabelView() { return label_; }

void HolderImp::Configure(FileResource::ImageName imageName, Main::String const& title,
                          std::shared_ptr<CustomButtonView::Delegate> const& buttonDelegate,
                          ButtonConfigurer const& configurer) {
  button_->SetDelegate(buttonDelegate);
  if (configurer) {
    configurer(button_);
  }
  label_->SetText(title);
  // The title is a label under the glyph: it names the button too.
  SetAccessibleName(button_.get(), title);
  imageName_ = imageName;
  UpdateAppearance();
}

bool HolderImp::IsEnabled() { return button_->GetEnabled(); }

void HolderImp::SetEnabled(bool enabled) {
  button_->SetEnabled(enabled);
  UpdateAppearance();
}

bool HolderImp::IsVisible() { return button_->IsVisible(); }

void HolderImp::SetVisible(bool visible) {
  button_->SetVisible(visible);
  label_->SetVisible(visible);
}

void HolderImp::HandleLayout(View*, double) {}

// A button made outside any window and then put into one that is not the
// main window hears of no frontness change: it restyles for the new window too.
void HolderImp::HandleWindowChanged(View*, Window*) { UpdateAppearance(); }

void HolderImp::HandleWindowFrontnessChanged(View*, WindowFrontness) { UpdateAppearance(); }

void HolderImp::UpdateAppearance() {
  WindowFrontness const frontness = GetViewWindowFrontness(button_.get());
  bool const enabled = button_->GetEnabled();
  button_->SetBgImageQ(Theme::ToolbarButtonBgImage(frontness));
  if (imageName_) {
    button_->SetImageQ(GetTintedToolbarImage(*imageName_, enabled, false, frontness));
  } else {
    button_->SetImageQ(std::nullopt);
  }
  if (enabled) {
    button_->SetTextColor(Theme::ToolbarButtonTitleColor(frontness));
    label_->SetTextColor(Theme::ToolbarLabelTextColor(frontness));
  } else {
    button_->SetTextColor(Theme::ToolbarButtonDisabledTitleColor(frontness));
    label_->SetTextColor(Theme::ToolbarDisabledLabelTextColor(frontness));
  }
}

}  // namespace Main::Ui::ToolbarButtonView
