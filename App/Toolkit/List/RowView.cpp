#include "Toolkit/List/RowView.hpp"

#include "CommonCpp/Interface.hpp"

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

std::shared_ptr<SeparatorView> SeparatorViewImp::Make() { return MakeShared<SeparatorViewImp>(); }

}  // namespace Main::Ui::List
