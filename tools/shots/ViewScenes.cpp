// Scenes of the view core: a small tree of plain views with system, fixed and
// appearance-dependent colours, overlapping, one of them half transparent.
#include "Scenes.hpp"

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

std::shared_ptr<View> MakeBox(Rect frame, Color color, double opacity = 1) {
  std::shared_ptr<View> box = BoxView::Make();
  box->SetFramePt(frame);
  box->SetBgColorQ(color);
  box->SetOpacity(opacity);
  return box;
}

Built BuildViewTree() {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = MakeBox({}, Color::MakeSystemCached(6, 1));  // window background
  Color const card = Color::MakeCustomDynamic({{Appearance::Default, Color::MakeRgbHexCached(0xFFFFFF, 1)},
                                               {Appearance::Dark, Color::MakeRgbHexCached(0x353535, 1)}});
  std::shared_ptr<View> panel = MakeBox({{16, 16}, {208, 128}}, card);
  std::shared_ptr<View> separator = MakeBox({{16, 48}, {176, 1}}, Color::MakeSystemCached(5, 1));
  std::shared_ptr<View> accent = MakeBox({{16, 64}, {64, 48}}, Color::MakeSystemCached(0, 1));
  std::shared_ptr<View> label = MakeBox({{16, 20}, {120, 12}}, Color::MakeSystemCached(3, 1));
  std::shared_ptr<View> secondary = MakeBox({{96, 64}, {96, 48}}, Color::MakeSystemCached(4, 1));
  // Half transparent, over the accent and the grey box.
  std::shared_ptr<View> overlay = MakeBox({{56, 80}, {72, 40}}, Color::MakeRgbHexCached(0xE01B24, 1), 0.5);
  panel->SetSubviews({separator, accent, label, secondary, overlay});
  root->AddSubviewPtr(panel.get());
  window->SetContentSizePt({240, 160});
  window->SetRootViewQ(root);
  return Built{window, window->GetNativeWindow()};
}

QVSHOTS_SCENE("view-tree", false, BuildViewTree);

}  // namespace
}  // namespace Qvshots
