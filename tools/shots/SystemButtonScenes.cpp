// Scenes of the push button, the spinner and the visual-effect view: a
// sidebar with a selected row beside a default, a normal, a disabled and a
// focused push button, and a small and a regular spinner.
#include "KeyboardFocusMark.hpp"
#include "Scenes.hpp"

#include <QEvent>
#include <QWidget>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/SpinnerView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/Controls/VisualEffectView.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

constexpr double kPixelsPerPoint = 2;

// A button placed by its nominal (content) frame at x, y, as a layout would.
std::shared_ptr<SystemButtonView::Instance> MakeButton(char const* title, double x, double y) {
  std::shared_ptr<SystemButtonView::Instance> button = SystemButtonView::Make();
  button->SetTitle(Main::MakeString(QString::fromUtf8(title)));
  std::shared_ptr<LayoutAttributes> const attributes = button->GetLayoutAttributes();
  auto value = [&](StandardLayoutAttributeName name) {
    return button->GetLayoutAttributeValue(attributes->MakeName(name), {}, kPixelsPerPoint);
  };
  Size const size = button->GetNaturalSizePt(kPixelsPerPoint);
  button->SetFramePt({{x - value(StandardLayoutAttributeName::NPaddingLeftInt),
                       y - value(StandardLayoutAttributeName::NPaddingTopInt)},
                      size});
  return button;
}

Built BuildSystemButtons() {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  root->SetBgColorQ(Color::MakeSystemWindowBackground(1));

  std::shared_ptr<VisualEffectView::Instance> sidebar = VisualEffectView::Make();
  sidebar->SetFramePt({{0, 0}, {132, 168}});
  sidebar->SetWindowMovingEnabled(true);
  std::shared_ptr<VisualEffectView::Instance> selection = VisualEffectView::Make();
  selection->SetMaterial(VisualEffectView::Material::Selection);
  selection->SetFramePt({{8, 44}, {116, 24}});
  sidebar->AddSubviewPtr(selection.get());

  std::shared_ptr<SystemButtonView::Instance> backUp = MakeButton("Back Up", 156, 20);
  backUp->SetKeyboardInputQ(KeyboardInput::MakeNoncharKey(7, {}));
  std::shared_ptr<SystemButtonView::Instance> cancel = MakeButton("Cancel", 300, 20);
  std::shared_ptr<SystemButtonView::Instance> remove = MakeButton("Delete Backup", 156, 60);
  remove->SetEnabled(false);
  std::shared_ptr<SystemButtonView::Instance> settings = MakeButton("Settings…", 300, 60);

  std::shared_ptr<SpinnerView::Instance> small = SpinnerView::Make();
  small->SetSizeKind(SpinnerView::SizeKind::Small);
  small->SetFramePt({{158, 116}, small->GetNaturalSizePt()});
  std::shared_ptr<SpinnerView::Instance> regular = SpinnerView::Make();
  regular->SetFramePt({{190, 108}, regular->GetNaturalSizePt()});

  root->SetSubviews({sidebar, backUp, cancel, remove, settings, small, regular});
  window->SetContentSizePt({424, 168});
  window->SetRootViewQ(root);
  // Focused as by Tab, which is when the style shows the focus.
  QWidget* const focused = ViewCoreImp::FromView(settings.get())->GetNativeView();
  focused->installEventFilter(new KeyboardFocusMark(focused));
  focused->setFocus(Qt::TabFocusReason);
  return Built{window, window->GetNativeWindow()};
}

QVSHOTS_SCENE("system-button", false, BuildSystemButtons);

}  // namespace
}  // namespace Qvshots
