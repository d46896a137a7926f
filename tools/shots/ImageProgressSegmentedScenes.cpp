// The scene of the display controls: image views (a badge as drawn, a
// template icon, a tinted image and an image with a light and a dark
// variant), progress bars at 0, 0.4 and 1 and an indeterminate one, and
// segmented controls (three titles with the second selected, a disabled one
// with images, a focused one), on the window background. Images are painted here.
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <memory>
#include <vector>

#include "../../tests/Toolkit/Controls/DrawnImages.hpp"
#include "CommonCpp/Interface.hpp"
#include "Scenes.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/ProgressBarView.hpp"
#include "Toolkit/Controls/SegmentorView.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

Image PaintImage(int width, int height, std::function<void(QPainter&)> const& paint,
                 std::optional<Color> tintQ = std::nullopt) {
  return Testing::MakeDrawnImage(
      width, height, [&paint](QPainter& painter, int) { paint(painter); }, std::move(tintQ), std::nullopt, {1, 2, 3});
}

// A green badge with a white check, shown as drawn.
Image CheckBadge() {
  return PaintImage(28, 28, [](QPainter& painter) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E, 0x9E, 0x4F));
    painter.drawEllipse(QRectF(1, 1, 26, 26));
    QPainterPath check;
    check.moveTo(8.5, 14.5);
    check.lineTo(12.5, 18.5);
    check.lineTo(20, 9.5);
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
  });
}

// A folder outline: only its shape counts when drawn as a template.
Image FolderShape(std::optional<Color> tintQ = std::nullopt, int size = 28) {
  return PaintImage(size, size, [size](QPainter& painter) {
    double const s = size / 28.0;
    painter.scale(s, s);
    QPainterPath folder;
    folder.moveTo(3, 7);
    folder.lineTo(11, 7);
    folder.lineTo(13.5, 9.5);
    folder.lineTo(25, 9.5);
    folder.lineTo(25, 23);
    folder.lineTo(3, 23);
    folder.closeSubpath();
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(folder);
    painter.drawLine(QPointF(3, 13), QPointF(25, 13));
  }, std::move(tintQ));
}

// A clock face, for a segment.
Image ClockShape() {
  return PaintImage(14, 14, [](QPainter& painter) {
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(1, 1, 12, 12));
    painter.drawLine(QPointF(7, 7), QPointF(7, 3.5));
    painter.drawLine(QPointF(7, 7), QPointF(9.5, 8.5));
  });
}

// A sun by day and a moon by night: one image per appearance.
Image SunOrMoon() {
  Image const sun = PaintImage(28, 28, [](QPainter& painter) {
    painter.setPen(QPen(QColor(0xF5, 0xA6, 0x23), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
      painter.save();
      painter.translate(14, 14);
      painter.rotate(45.0 * i);
      painter.drawLine(QPointF(0, -9), QPointF(0, -12.5));
      painter.restore();
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF5, 0xA6, 0x23));
    painter.drawEllipse(QRectF(8, 8, 12, 12));
  });
  Image const moon = PaintImage(28, 28, [](QPainter& painter) {
    QPainterPath disc;
    disc.addEllipse(QRectF(4, 4, 20, 20));
    QPainterPath bite;
    bite.addEllipse(QRectF(10, 1, 18, 18));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE8, 0xE3, 0xC0));
    painter.drawPath(disc.subtracted(bite));
  });
  return ImageNs::MakeAppearanceImage({{Appearance::Default, sun}, {Appearance::Dark, moon}});
}

std::vector<Main::String> Titles(std::vector<char const*> const& texts) {
  std::vector<Main::String> titles;
  for (char const* text : texts) {
    titles.emplace_back(text);
  }
  return titles;
}

Built BuildImageProgressSegmented() {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
  std::vector<std::shared_ptr<View>> keep;
  double const p = 2;

  // Image views at their natural size: as drawn, template in the label
  // colour, tinted (a template by itself) and one image per appearance.
  std::vector<std::shared_ptr<ImageView::Instance>> images;
  auto badge = ImageView::Make();
  badge->SetImageQ(CheckBadge());
  images.push_back(badge);
  auto templated = ImageView::Make();
  templated->SetImageQ(FolderShape());
  templated->SetImageRenderingMode(NativeImageView::kRenderingTemplate);
  templated->SetTemplateColorQ(Color::MakeSystemLabel(1));
  images.push_back(templated);
  auto tinted = ImageView::Make();
  tinted->SetImageQ(FolderShape(Color::MakeSystemControlAccent(1)));
  images.push_back(tinted);
  auto variant = ImageView::Make();
  variant->SetImageQ(SunOrMoon());
  images.push_back(variant);
  double x = 16;
  for (auto const& image : images) {
    auto const attributes = image->GetLayoutAttributes();
    double const w = image->GetLayoutAttributeValue(attributes->MakeName(StandardLayoutAttributeName::ActualNw), {}, p);
    double const h = image->GetLayoutAttributeValue(attributes->MakeName(StandardLayoutAttributeName::ActualNh), {}, p);
    image->SetFramePt({{x, 16}, {w, h}});
    root->AddSubviewPtr(image.get());
    keep.push_back(image);
    x += w + 20;
  }

  // Progress bars, each at its natural height, 6 points of which are
  // padding above and below the track.
  double y = 60;
  for (double const progress : {0.0, 0.4, 1.0, -1.0}) {
    auto bar = ProgressBarView::Make();
    if (progress < 0) {
      bar->SetStyle(ProgressBarView::Style::Indeterminate);
    } else {
      bar->SetProgress(progress);
    }
    double const height = bar->ComputeNaturalHeightPt(p);
    bar->SetFramePt({{15, y}, {262, height}});
    root->AddSubviewPtr(bar.get());
    keep.push_back(bar);
    y += height + 2;
  }

  // Segmented controls at their natural size.
  auto segmentor = SegmentorView::Make();
  segmentor->SetTitles(Titles({"Files", "History", "Settings"}));
  segmentor->SetSelectedItemIndexQ(1);
  segmentor->SetFramePt({{14, y + 8}, segmentor->GetNaturalSizePt(p)});
  root->AddSubviewPtr(segmentor.get());
  keep.push_back(segmentor);
  y += 8 + segmentor->GetNaturalSizePt(p).height;

  auto disabled = SegmentorView::Make();
  disabled->SetTitles(Titles({"Folders", "Recent", "All"}));
  disabled->SetImages({FolderShape(std::nullopt, 14), ClockShape(), std::nullopt});
  disabled->SetSelectedItemIndexQ(0);
  disabled->SetEnabled(false);
  disabled->SetFramePt({{14, y + 4}, disabled->GetNaturalSizePt(p)});
  root->AddSubviewPtr(disabled.get());
  keep.push_back(disabled);
  y += 4 + disabled->GetNaturalSizePt(p).height;

  // One with the keyboard focus (set once the window is shown).
  auto focused = SegmentorView::Make();
  focused->SetTitles(Titles({"Day", "Week", "Month"}));
  focused->SetSelectedItemIndexQ(2);
  focused->SetFramePt({{14, y + 4}, focused->GetNaturalSizePt(p)});
  root->AddSubviewPtr(focused.get());
  keep.push_back(focused);
  y += 4 + focused->GetNaturalSizePt(p).height;

  window->SetContentSizePt({292, y + 16});
  window->SetRootViewQ(root);
  QWidget* const nativeWindow = window->GetNativeWindow();
  nativeWindow->show();
  QApplication::setActiveWindow(nativeWindow);
  QCoreApplication::processEvents();
  // The focus goes to the last segmented control; the others show at rest.
  ViewCoreImp::FromView(focused.get())->GetNativeView()->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();

  auto owner = std::make_shared<std::pair<std::shared_ptr<WindowImp>, decltype(keep)>>(window, std::move(keep));
  return Built{owner, nativeWindow};
}

QVSHOTS_SCENE("image-progress-segmented", false, BuildImageProgressSegmented);

}  // namespace
}  // namespace Qvshots
