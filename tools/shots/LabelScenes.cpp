// Scenes of the label: several fonts and sizes, the three alignments, a long
// one-line label cut with "…", a wrapped label held to three lines, an
// underlined one and the dimmed colour of disabled text.
#include "Scenes.hpp"

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

constexpr double kMargin = 20;
constexpr double kWidth = 320;
// The scale the scene is laid out for; qvshots renders at this scale or finer.
constexpr double kPixelsPerPoint = 2;

struct LabelSpec {
  Main::String text;
  Font font = StandardRegularFont();
  Color color = StandardLabelColor();
  Halignment halignment = Halignment::Left;
  std::optional<int64_t> maxLineCountQ = 1;
  bool ellipsisize = true;
  bool underline = false;
  std::optional<double> widthQ = std::nullopt;  // the natural width when absent
  std::optional<Color> bgColorQ = std::nullopt;
};

// Adds the label below the previous one and answers the y after it.
double AddLabel(View& root, std::vector<std::shared_ptr<View>>& keep, LabelSpec const& spec, double y) {
  std::shared_ptr<LabelView::Instance> label = LabelView::Make();
  label->SetText(spec.text);
  label->SetFont(spec.font);
  label->SetTextColor(spec.color);
  label->SetHalignment(spec.halignment);
  label->SetMaxLineCountQ(spec.maxLineCountQ);
  label->SetEllipsisize(spec.ellipsisize);
  label->SetUnderline(spec.underline);
  label->SetBgColorQ(spec.bgColorQ);
  Size size;
  if (IsSingleLineQ(spec.maxLineCountQ)) {
    label->ComputeUnboundedGeometry(kPixelsPerPoint, &size, nullptr);
    size.width = spec.widthQ.value_or(size.width);
  } else {
    size.width = spec.widthQ.value_or(kWidth);
    label->ComputeWidthBoundedGeometry(size.width, kPixelsPerPoint, &size.height, nullptr);
  }
  label->SetFramePt({{kMargin, y}, size});
  root.AddSubviewPtr(label.get());
  keep.push_back(label);
  return y + size.height + 10;
}

Built BuildLabels() {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  root->SetBgColorQ(Color::MakeSystemCached(6, 1));  // window background
  auto keep = std::make_shared<std::vector<std::shared_ptr<View>>>();
  Color const card = Color::MakeCustomDynamic({{Appearance::Default, Color::MakeRgbHexCached(0xFFFFFF, 1)},
                                               {Appearance::Dark, Color::MakeRgbHexCached(0x353535, 1)}});
  double y = 16;
  y = AddLabel(*root, *keep, {.text = "Backups", .font = Font::MakeBoldSystem(22)}, y);
  y = AddLabel(*root, *keep, {.text = "Regular system text at the system size"}, y);
  y = AddLabel(*root, *keep,
               {.text = "Small secondary caption", .font = Font::MakeSystem(11),
                .color = Color::MakeSystemSecondaryLabel(1)},
               y);
  y = AddLabel(*root, *keep, {.text = "Italic, 15 points", .font = Font::MakeItalicSystem(15)}, y);
  y = AddLabel(*root, *keep, {.text = "20261213-1842.zip", .font = Font::MakeMonospacedDigitSystem(13)}, y);
  y += 4;
  for (Halignment const halignment : {Halignment::Left, Halignment::Center, Halignment::Right}) {
    Main::String const text = halignment == Halignment::Left     ? "Aligned left"
                              : halignment == Halignment::Center ? "Centred"
                                                                 : "Aligned right";
    y = AddLabel(*root, *keep, {.text = text, .halignment = halignment, .widthQ = kWidth, .bgColorQ = card}, y);
  }
  y += 4;
  y = AddLabel(*root, *keep,
               {.text = "A long one-line label that does not fit in its frame is cut with an ellipsis",
                .widthQ = kWidth, .bgColorQ = card},
               y);
  y = AddLabel(*root, *keep,
               {.text = "Each backup of an item is one file in the item's destination folder, named after the "
                        "item with the date and time. Old backups are moved to the Trash when they are pruned, "
                        "keeping the most recent ones.",
                .maxLineCountQ = 3, .bgColorQ = card},
               y);
  y = AddLabel(*root, *keep,
               {.text = "Wrapped and centred: the lines break at word boundaries and each one is centred.",
                .halignment = Halignment::Center, .maxLineCountQ = std::nullopt, .widthQ = 240},
               y);
  y = AddLabel(*root, *keep,
               {.text = "Show in Files", .color = Color::MakeSystemControlAccent(1), .underline = true}, y);
  y = AddLabel(*root, *keep,
               {.text = "Disabled: no destination folder", .color = Color::MakeSystemTertiaryLabel(1)}, y);
  window->SetContentSizePt({kWidth + 2 * kMargin, y + 6});
  window->SetRootViewQ(root);
  return Built{std::make_shared<std::pair<std::shared_ptr<WindowImp>, decltype(keep)>>(window, keep),
               window->GetNativeWindow()};
}

QVSHOTS_SCENE("label", false, BuildLabels);

}  // namespace
}  // namespace Qvshots
