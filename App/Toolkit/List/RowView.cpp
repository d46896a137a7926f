/*
 * Row views keep selection and hover as plain flags and call the restyling hook after each set.
 * Selection changes are reported to assistive technology through the row's native widget.
 */
#include "Toolkit/List/RowView.hpp"

#include <QAccessible>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/View/ViewCore.hpp"

namespace Main::Ui::List {

void RowViewImp::HandleStateChanged() {}

bool RowViewImp::IsSelected() { return selected_; }

void RowViewImp::SetSelected(bool selected) {
  // Taken before the assignment, so the event goes out only on a real change, only while an
  // assistive client is active and only when the row has a native widget.
  bool const changed = selected != selected_;
  selected_ = selected;
  HandleStateChanged();
  if (changed && QAccessible::isActive()) {
    if (QWidget* const widget = ViewCoreImp::FromView(this)->GetNativeView()) {
      QAccessibleEvent event(widget, selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
      QAccessible::updateAccessibility(&event);
    }
  }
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
