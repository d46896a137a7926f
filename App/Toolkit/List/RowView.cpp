#include "Toolkit/List/RowView.hpp"

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui::List {

void RowViewImp::HandleStateChanged() {}

bool RowViewImp::IsSelected() { return selected_; }

void RowViewImp::SetSelected(bool selected) {
  selected_ = selected;
  HandleStateChanged();
}

bool RowViewImp::IsHovered() { return hovered_; }

void RowViewImp::SetHovered(bool hovered) {
  hovered_ = hovered;
  HandleStateChanged();
}

Inset RowViewImp::GetKeyboardFocusInsetPt() {
  return Inset{kKeyboardFocusRingWidthPt, kKeyboardFocusRingWidthPt, kKeyboardFocusRingWidthPt,
               kKeyboardFocusRingWidthPt};
}

std::shared_ptr<SeparatorView> SeparatorViewImp::Make() { return MakeShared<SeparatorViewImp>(); }

}  // namespace Main::Ui::List
