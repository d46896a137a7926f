#include "Toolkit/View/Accessibility.hpp"

#include <optional>

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/ViewCore.hpp"

namespace Main::Ui {

namespace {

std::optional<QString> NonEmptyQ(String const& text) {
  if (text.GetStdString().empty()) {
    return std::nullopt;
  }
  return MakeQString(text);
}

}  // namespace

void SetAccessibleName(View* view, String const& name) {
  CHECK(view != nullptr);
  ViewCoreImp::FromView(view)->SetAccessibleNameQ(NonEmptyQ(name));
}

void SetAccessibleDescription(View* view, String const& description) {
  CHECK(view != nullptr);
  ViewCoreImp::FromView(view)->SetAccessibleDescriptionQ(NonEmptyQ(description));
}

bool HasKeyboardFocus(View* view) {
  CHECK(view != nullptr);
  QWidget* const widget = ViewCoreImp::FromView(view)->GetNativeView();
  return widget != nullptr && widget->hasFocus();
}

}  // namespace Main::Ui
