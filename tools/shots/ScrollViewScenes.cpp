// Scenes of the scroll view and the box: a long document of coloured boxes
// inside insets, scrolled part way, beside a box with a background and a
// small box inside it that moves the window.
#include "Scenes.hpp"

#include <QWidget>

#include <cstdint>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

Built BuildScrollView() {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();
  root->SetBgColorQ(Color::MakeSystemWindowBackground(1));

  std::shared_ptr<ScrollView::Instance> scroll = ScrollView::Make();
  scroll->SetFramePt({{20, 20}, {220, 200}});
  scroll->SetBgColorQ(Color::MakeSystemControlBackground(1));
  Inset const insets{12, 12, 12, 12};
  scroll->SetContentInsets(insets);

  std::vector<Color> colors;
  for (uint32_t const rgb : {0xE57373u, 0xFFB74Du, 0xFFD54Fu, 0x81C784u, 0x4DD0E1u, 0x64B5F6u, 0x9575CDu, 0xF06292u}) {
    colors.push_back(Color::MakeRgbHexCached(rgb, 1));
  }
  double const rowHeight = 36;
  double const spacing = 10;
  double const documentHeight = colors.size() * rowHeight + (colors.size() - 1) * spacing;
  scroll->SetDocumentSizeQ(std::nullopt, documentHeight);
  // The document is as wide as the viewport leaves beside the scroll bar.
  double const documentWidth = scroll->GetDocumentWidthForViewportPt(true);
  std::vector<std::shared_ptr<BoxView::Instance>> boxes;
  for (size_t i = 0; i < colors.size(); ++i) {
    std::shared_ptr<BoxView::Instance> box = BoxView::Make();
    box->SetBgColorQ(colors[i]);
    box->SetFramePt({{0, static_cast<double>(i) * (rowHeight + spacing)}, {documentWidth, rowHeight}});
    scroll->AddSubviewPtr(box.get());
    boxes.push_back(box);
  }
  scroll->SetContentOffsetPt(-insets.left, 110);

  std::shared_ptr<BoxView::Instance> panel = BoxView::Make();
  panel->SetFramePt({{260, 20}, {140, 200}});
  panel->SetBgColorQ(Color::MakeSystemControlAccent(0.25));
  std::shared_ptr<BoxView::Instance> handle = BoxView::Make();
  handle->SetFramePt({{20, 20}, {100, 40}});
  handle->SetBgColorQ(Color::MakeSystemControlAccent(1));
  handle->SetWindowMovingEnabled(true);
  panel->AddSubviewPtr(handle.get());

  root->SetSubviews({scroll, panel});
  window->SetContentSizePt({420, 240});
  window->SetRootViewQ(root);
  struct Owner {
    std::shared_ptr<WindowImp> window;
    std::vector<std::shared_ptr<BoxView::Instance>> boxes;
    std::shared_ptr<BoxView::Instance> handle;
  };
  auto owner = std::make_shared<Owner>(Owner{window, boxes, handle});
  return Built{owner, window->GetNativeWindow()};
}

}  // namespace

QVSHOTS_SCENE("scroll-view", false, BuildScrollView);

}  // namespace Qvshots
