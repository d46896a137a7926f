// Scenes of the checkbox and the radio buttons: checkboxes off, on, mixed and
// disabled, one with a long caption that wraps, and a group of three radio
// buttons with one selected, one focused and one disabled.
#include "KeyboardFocusMark.hpp"
#include "Scenes.hpp"

#include <QEvent>
#include <QString>
#include <QWidget>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/CheckboxView.hpp"
#include "Toolkit/Controls/RadioView.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

constexpr double kPixelsPerPoint = 2;

Main::String Text(char const* text) { return Main::MakeString(QString::fromUtf8(text)); }

// Placed by its visible content's top-left corner, as a layout would.
template <class Control>
void Place(Control& control, double x, double y, std::optional<double> widthQ = std::nullopt) {
  std::shared_ptr<LayoutAttributes> const attributes = control.GetLayoutAttributes();
  auto value = [&](StandardLayoutAttributeName name) {
    return control.GetLayoutAttributeValue(attributes->MakeName(name), {}, kPixelsPerPoint);
  };
  Size size = control.ComputeNaturalSizePt(kPixelsPerPoint);
  if (widthQ) {
    size = Size{*widthQ, control.ComputeWidthBoundedHeightPt(*widthQ, kPixelsPerPoint)};
  }
  control.SetFramePt({{x - value(StandardLayoutAttributeName::NPaddingLeftInt),
                       y - value(StandardLayoutAttributeName::NPaddingTopInt)},
                      size});
}

std::shared_ptr<CheckboxView::Instance> MakeCheckbox(char const* caption, CheckboxView::State state, double y) {
  std::shared_ptr<CheckboxView::Instance> checkbox = CheckboxView::Make();
  checkbox->SetTextQ(Text(caption));
  checkbox->SetState(state);
  checkbox->SetClickableOutsetPt({4, 4, 2, 2});
  Place(*checkbox, 20, y);
  return checkbox;
}

std::shared_ptr<RadioView::Instance> MakeRadio(char const* caption, double y) {
  std::shared_ptr<RadioView::Instance> radio = RadioView::Make();
  radio->SetTextQ(Text(caption));
  radio->SetClickableOutsetPt({4, 4, 2, 2});
  Place(*radio, 260, y);
  return radio;
}

Built BuildCheckboxesAndRadios() {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  root->SetBgColorQ(Color::MakeSystemWindowBackground(1));

  auto off = MakeCheckbox("Include hidden files", CheckboxView::State::Off, 20);
  auto on = MakeCheckbox("Encrypt backups", CheckboxView::State::On, 46);
  auto mixed = MakeCheckbox("Select all items", CheckboxView::State::Mixed, 72);
  auto disabled = MakeCheckbox("Check for updates", CheckboxView::State::On, 98);
  disabled->SetEnabled(false);
  std::shared_ptr<CheckboxView::Instance> wrapped = CheckboxView::Make();
  wrapped->SetTextQ(Text("Keep the backups of an item when it is removed from the list of items"));
  wrapped->SetMaxLineCountQ(std::nullopt);
  wrapped->SetClickableOutsetPt({4, 4, 2, 2});
  Place(*wrapped, 20, 124, 200.0);

  auto encrypted = MakeRadio("Encrypted", 20);
  auto zip = MakeRadio("Zip", 46);
  auto both = MakeRadio("Encrypted and Zip", 72);
  both->SetEnabled(false);
  std::shared_ptr<RadioView::Group> group = RadioView::Group::Make();
  group->SetRadioViews({encrypted, zip, both});
  group->SelectRadioView(encrypted.get());

  root->SetSubviews({off, on, mixed, disabled, wrapped, encrypted, zip, both});
  window->SetContentSizePt({440, 190});
  window->SetRootViewQ(root);
  // The "Zip" radio button focused as by Tab.
  QWidget* const focused = ViewCoreImp::FromView(zip.get())->GetNativeView()->findChild<NativeRadioView*>();
  focused->installEventFilter(new KeyboardFocusMark(focused));
  focused->setFocus(Qt::TabFocusReason);
  struct Owner {
    std::shared_ptr<WindowImp> window;
    std::shared_ptr<RadioView::Group> group;
  };
  return Built{std::make_shared<Owner>(Owner{window, group}), window->GetNativeWindow()};
}

QVSHOTS_SCENE("checkbox-radio", false, BuildCheckboxesAndRadios);

}  // namespace
}  // namespace Qvshots
