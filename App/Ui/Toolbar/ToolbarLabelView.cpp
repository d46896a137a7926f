/*
 * A holder that makes a toolbar label and becomes its view delegate, so it hears of window and
 * frontness changes. It hands the label to the screen by name in PostInit. Configure, a window
 * change and a frontness change all end by resetting the text colour, so no colour a configurer
 * sets lasts.
 */
#include "Ui/Toolbar/ToolbarLabelView.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/NamedSubviews.hpp"

namespace Main::Ui::ToolbarLabelView {

std::shared_ptr<Holder> HolderImp::Make(std::weak_ptr<HolderDelegate> delegate, Main::String labelName) {
  return MakeShared<HolderImp>(std::move(delegate), std::move(labelName));
}

HolderImp::HolderImp(std::weak_ptr<HolderDelegate> delegate, Main::String labelName)
    : delegate_(std::move(delegate)), labelName_(std::move(labelName)) {
  CHECK(!delegate_.expired());
}

void HolderImp::PostInit() {
  Initable::PostInit();
  label_ = LabelView::Make();
  // The holder listens as the label's view delegate; Deinit clears this again before the holder
  // goes.
  label_->SetDelegate(std::weak_ptr<ViewDelegate>(shared_from_this()));
  label_->BeginObservingWindowFrontness();
  LockWeakDelegateChecked(delegate_)->ToolbarLabelViewHolder_AddNamedView(label_, labelName_);
  // The colour is set after registration, when the screen may already have put the label in a
  // window.
  UpdateTextColor();
}

void HolderImp::Deinit() {
  if (label_) {
    label_->SetDelegate(std::weak_ptr<ViewDelegate>());
  }
  Initable::Deinit();
}

std::shared_ptr<LabelView::Instance> HolderImp::GetLabelView() { return label_; }

void HolderImp::Configure(LabelConfigurer const& configurer) {
  CHECK(configurer);
  configurer(label_);
  UpdateTextColor();
}

// Layout belongs to the screen, so there is nothing to do here.
void HolderImp::HandleLayout(View*, double) {}

// A label made outside any window and then put into one that is not the
// main window hears of no frontness change: it restyles for the new window too.
void HolderImp::HandleWindowChanged(View*, Window*) { UpdateTextColor(); }

void HolderImp::HandleWindowFrontnessChanged(View*, WindowFrontness) { UpdateTextColor(); }

void HolderImp::UpdateTextColor() {
  // A label in no window gets the Main colour.
  label_->SetTextColor(Theme::ToolbarLabelTextColor(GetViewWindowFrontness(label_.get())));
}

}  // namespace Main::Ui::ToolbarLabelView
