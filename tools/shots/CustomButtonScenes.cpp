// Scenes of the custom button: image only, title only, image and title,
// link-like, disabled, pressed, hovered and a title too long for its button,
// on the window background. The images are painted here (the program's own
// come with its resources).
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <memory>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "../../tests/Toolkit/Controls/DrawnImages.hpp"
#include "Scenes.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

// Images painted in code, at 1x, 2x and 3x, as the control tests draw theirs.
Image PaintImage(int width, int height, std::function<void(QPainter&)> const& paint, std::optional<Color> tintQ,
                 std::optional<Inset> capInsetsQ = std::nullopt) {
  return Testing::MakeDrawnImage(
      width, height, [&paint](QPainter& painter, int) { paint(painter); }, std::move(tintQ), capInsetsQ, {1, 2, 3});
}

Color Dynamic(uint32_t light, uint32_t dark) {
  return Color::MakeCustomDynamic(
      {{Appearance::Default, Color::MakeRgbHexCached(light, 1)}, {Appearance::Dark, Color::MakeRgbHexCached(dark, 1)}});
}

// A rounded rectangle in one colour, stretched between its corners.
Image Background(Color const& tint) {
  return PaintImage(
      16, 16,
      [](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(0, 0, 16, 16), 6, 6);
      },
      tint, Inset{7, 7, 7, 7});
}

// A plus sign, drawn in the title's colour.
Image PlusIcon(Color const& tint) {
  return PaintImage(
      14, 14,
      [](QPainter& painter) {
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(7, 2), QPointF(7, 12));
        painter.drawLine(QPointF(2, 7), QPointF(12, 7));
      },
      tint);
}

// A coloured badge, shown as drawn.
Image CheckBadge() {
  return PaintImage(
      20, 20,
      [](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2E, 0x9E, 0x4F));
        painter.drawEllipse(QRectF(1, 1, 18, 18));
        QPainterPath check;
        check.moveTo(6, 10.5);
        check.lineTo(9, 13.5);
        check.lineTo(14.5, 7);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
      },
      std::nullopt);
}

struct Style {
  Color text = Color::MakeSystemLabel(1);
  Color disabledText = Color::MakeSystemTertiaryLabel(1);
  Color fill = Dynamic(0xE4E4E7, 0x48484C);
  Color pressedFill = Dynamic(0xC9C9CE, 0x5E5E63);
  Color hoveringFill = Dynamic(0xD8D8DC, 0x545458);
  Color disabledFill = Dynamic(0xF0F0F2, 0x38383B);
};

// A button of the standard look: filled background, 12-point side padding.
std::shared_ptr<CustomButtonView::Instance> MakeButton(Style const& style, std::optional<Image> imageQ,
                                                       std::optional<Main::String> textQ) {
  std::shared_ptr<CustomButtonView::Instance> button = CustomButtonView::Make();
  button->SetBgImageQ(Background(style.fill));
  button->SetPressedBgImageQ(Background(style.pressedFill));
  button->SetHoveringBgImageQ(Background(style.hoveringFill));
  button->SetDisabledBgImageQ(Background(style.disabledFill));
  button->SetImageQ(imageQ);
  button->SetTextQ(textQ);
  button->SetTextColor(style.text);
  button->SetDisabledTextColorQ(style.disabledText);
  button->SetImageTextSpaceRoughPt(6);
  button->SetContentHmarginRoughPt(12);
  return button;
}

// Placed at its natural width (at least minimumWidth), 28 points high.
void Place(std::shared_ptr<View> const& root, std::shared_ptr<CustomButtonView::Instance> const& button, double x,
           double y, double minimumWidth = 0, std::optional<double> widthQ = std::nullopt) {
  auto const name = button->GetLayoutAttributes()->MakeName(StandardLayoutAttributeName::ActualNw);
  double const natural = button->GetLayoutAttributeValue(name, {}, 2);
  button->SetFramePt({{x, y}, {widthQ.value_or(std::max(natural, minimumWidth)), 28}});
  root->AddSubviewPtr(button.get());
}

Built BuildCustomButtons() {
  Style const style;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
  auto const text = [](char const* t) { return std::optional<Main::String>(Main::String(t)); };
  std::vector<std::shared_ptr<CustomButtonView::Instance>> keep;

  // Image only: a square button with a template icon, and a badge as drawn (no background).
  auto imageOnly = MakeButton(style, PlusIcon(style.text), std::nullopt);
  imageOnly->SetContentHmarginRoughPt(0);
  imageOnly->SetFramePt({{16, 16}, {28, 28}});
  root->AddSubviewPtr(imageOnly.get());
  auto badge = CustomButtonView::Make();
  badge->SetImageQ(CheckBadge());
  badge->SetFramePt({{52, 16}, {28, 28}});
  root->AddSubviewPtr(badge.get());
  auto titleOnly = MakeButton(style, std::nullopt, text("Back Up"));
  Place(root, titleOnly, 92, 16, 80);
  auto both = MakeButton(style, PlusIcon(style.text), text("Add Item"));
  Place(root, both, 188, 16);

  // Link-like: no background, the accent colour, underlined, a pointing hand.
  auto link = CustomButtonView::Make();
  link->SetTextQ(text("Learn more"));
  link->SetTextColor(Color::MakeSystemControlAccent(1));
  link->SetLinkLike(true);
  Place(root, link, 16, 56);
  auto disabled = MakeButton(style, PlusIcon(style.text), text("Add Item"));
  disabled->SetDisabledImageQ(PlusIcon(style.disabledText));
  disabled->SetEnabled(false);
  Place(root, disabled, 112, 56);

  auto pressed = MakeButton(style, PlusIcon(style.text), text("Pressed"));
  Place(root, pressed, 16, 96, 96);
  auto hovered = MakeButton(style, PlusIcon(style.text), text("Hovered"));
  Place(root, hovered, 124, 96, 96);

  // A title too long for its button ends in an ellipsis.
  auto longTitle = MakeButton(style, std::nullopt, text("Restore Everything From This Backup"));
  Place(root, longTitle, 16, 136, 0, 160.0);

  window->SetContentSizePt({300, 180});
  window->SetRootViewQ(root);
  for (auto const& button : {imageOnly, badge, titleOnly, both, link, disabled, pressed, hovered, longTitle}) {
    keep.push_back(button);
  }

  // The states the pointer would bring about: held down on one, resting on the other.
  QWidget* const nativeWindow = window->GetNativeWindow();
  nativeWindow->show();
  QApplication::setActiveWindow(nativeWindow);
  QCoreApplication::processEvents();
  auto* pressedNative = dynamic_cast<QAbstractButton*>(ViewCoreImp::FromView(pressed.get())->GetNativeView());
  pressedNative->setDown(true);
  QWidget* const hoveredNative = ViewCoreImp::FromView(hovered.get())->GetNativeView();
  QPointF const center = QRectF(hoveredNative->rect()).center();
  QCursor::setPos(hoveredNative->mapToGlobal(center.toPoint()));
  QEnterEvent enter(center, hoveredNative->mapTo(nativeWindow, center), hoveredNative->mapToGlobal(center));
  QApplication::sendEvent(hoveredNative, &enter);
  QCoreApplication::processEvents();

  auto owner = std::make_shared<std::pair<std::shared_ptr<WindowImp>, decltype(keep)>>(window, std::move(keep));
  return Built{owner, nativeWindow};
}

QVSHOTS_SCENE("custom-button", false, BuildCustomButtons);

}  // namespace
}  // namespace Qvshots
