// The native image view, painted offscreen: as drawn or as a template, at the
// bitmap of the density painted at, stretched between cap insets.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>

#include "Toolkit/Controls/DrawnImages.hpp"
#include "Toolkit/Controls/NativeImageView.hpp"

namespace Main::Ui {
namespace {

QImage Render(QWidget* widget, double pixelsPerPoint) {
  QImage image(widget->size() * pixelsPerPoint, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelsPerPoint);
  image.fill(Qt::white);
  QPainter painter(&image);
  // The view alone, without the window background a top-level widget gets.
  widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

::testing::AssertionResult PixelIs(QImage const& image, int x, int y, QColor expected) {
  QColor const actual = image.pixelColor(x, y);
  int const tolerance = 8;
  if (std::abs(actual.red() - expected.red()) <= tolerance &&
      std::abs(actual.green() - expected.green()) <= tolerance &&
      std::abs(actual.blue() - expected.blue()) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.name().toStdString()
                                       << ", expected " << expected.name().toStdString();
}

// Red on the left half, nothing on the right.
Image MakeHalfImage(std::optional<Color> tintQ = std::nullopt) {
  return Testing::MakeDrawnImage(
      20, 20, [](QPainter& painter, int) { painter.fillRect(QRectF(0, 0, 10, 20), QColor(255, 0, 0)); }, tintQ);
}

std::unique_ptr<NativeImageView> MakeView(std::optional<Image> const& imageQ) {
  auto view = std::make_unique<NativeImageView>();
  view->SetFramePt({{0, 0}, {20, 20}});
  view->SetImageQ(imageQ);
  return view;
}

TEST(ImageViewTest, PaintsAsDrawnOrAsATemplateOfTheRightColour) {
  QColor const red(255, 0, 0), white(255, 255, 255), black(0, 0, 0), blue(0, 0, 255), green(0, 160, 0);
  struct Case {
    char const* name;
    std::optional<Color> tintQ;  // the image's own template colour
    int32_t mode;
    std::optional<Color> templateColorQ;
    QColor shapeColor;
  };
  Case const cases[] = {
      {"as drawn", std::nullopt, 0, std::nullopt, red},
      {"template without a colour is black", std::nullopt, 1, std::nullopt, black},
      {"template in its colour", std::nullopt, 1, Color::MakeRgbHexCached(0x0000FF, 1), blue},
      {"a tinted image is a template in its tint", Color::MakeRgbHexCached(0x00A000, 1), 0, std::nullopt, green},
      {"the asked colour wins over the tint", Color::MakeRgbHexCached(0x00A000, 1), 1,
       Color::MakeRgbHexCached(0x0000FF, 1), blue},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<NativeImageView> view = MakeView(MakeHalfImage(c.tintQ));
    view->SetImageRenderingMode(c.mode);
    view->SetTemplateNativeColorQ(c.templateColorQ);
    QImage const image = Render(view.get(), 1);
    EXPECT_TRUE(PixelIs(image, 5, 10, c.shapeColor));
    EXPECT_TRUE(PixelIs(image, 15, 10, white));  // the transparent half stays transparent
  }

  // A tint that depends on the appearance is resolved for the one in force at each paint.
  std::unique_ptr<NativeImageView> tinted =
      MakeView(MakeHalfImage(Color::MakeCustomDynamic({{Appearance::Default, Color::MakeRgbHexCached(0x0000FF, 1)},
                                                       {Appearance::Dark, Color::MakeRgbHexCached(0xFFFF00, 1)}})));
  for (auto const& [appearance, color] :
       {std::pair{Appearance::Default, blue}, {Appearance::Dark, QColor(255, 255, 0)}}) {
    ScopedForcedAppearance forced(appearance);
    EXPECT_TRUE(PixelIs(Render(tinted.get(), 1), 5, 10, color));
  }

  // Template rendering without an image shows nothing.
  std::unique_ptr<NativeImageView> empty = MakeView(std::nullopt);
  empty->SetImageRenderingMode(1);
  EXPECT_TRUE(PixelIs(Render(empty.get(), 1), 5, 10, white));
}

TEST(ImageViewTest, AnimationFramesFillTheTemplateUntilTheColourIsSet) {
  std::unique_ptr<NativeImageView> view = MakeView(MakeHalfImage());
  view->SetImageRenderingMode(1);
  std::shared_ptr<Animator::Layer> const layer = view->GetTemplateColorQLayer();
  EXPECT_EQ(layer, view->GetTemplateColorQLayer());  // one layer: the animator keys by it
  layer->ShowPresentationValue(NativeImageView::TemplateColorKeyPath(), QVariant(QColor(255, 0, 255)));
  EXPECT_TRUE(PixelIs(Render(view.get(), 1), 5, 10, QColor(255, 0, 255)));
  view->SetTemplateNativeColorQ(Color::MakeRgbHexCached(0x0000FF, 1));
  EXPECT_TRUE(PixelIs(Render(view.get(), 1), 5, 10, QColor(0, 0, 255)));
}

TEST(ImageViewDeathTest, TheTemplateLayerExistsOnlyForATemplate) {
  std::unique_ptr<NativeImageView> view = MakeView(MakeHalfImage());
  EXPECT_DEATH(view->GetTemplateColorQLayer(), "Check failed");
}

TEST(ImageViewTest, PaintsTheBitmapOfTheDensityPaintedAt) {
  // Red at 1x, blue at 2x.
  Image const image = Testing::MakeDrawnImage(20, 20, [](QPainter& painter, int scale) {
    painter.fillRect(QRectF(0, 0, 20, 20), scale == 1 ? QColor(255, 0, 0) : QColor(0, 0, 255));
  });
  std::unique_ptr<NativeImageView> view = MakeView(image);
  EXPECT_TRUE(PixelIs(Render(view.get(), 1), 10, 10, QColor(255, 0, 0)));
  EXPECT_TRUE(PixelIs(Render(view.get(), 2), 20, 20, QColor(0, 0, 255)));
  EXPECT_TRUE(PixelIs(Render(view.get(), 3), 30, 30, QColor(0, 0, 255)));  // the densest there is
}

TEST(ImageViewTest, StretchesAStretchableImageBetweenItsCapInsets) {
  // A 10 × 10 frame: a 3-point black border around white.
  auto const paint = [](QPainter& painter, int) {
    painter.fillRect(QRectF(0, 0, 10, 10), Qt::black);
    painter.fillRect(QRectF(3, 3, 4, 4), Qt::white);
  };
  Image const stretchable = Testing::MakeDrawnImage(10, 10, paint, std::nullopt, Inset{3, 3, 3, 3});
  Image const plain = Testing::MakeDrawnImage(10, 10, paint);
  for (double const pixelsPerPoint : {1.0, 2.0}) {
    SCOPED_TRACE(pixelsPerPoint);
    auto const p = [pixelsPerPoint](double pt) { return static_cast<int>(pt * pixelsPerPoint); };
    auto view = std::make_unique<NativeImageView>();
    view->SetFramePt({{0, 0}, {40, 20}});
    view->SetImageQ(stretchable);
    QImage const image = Render(view.get(), pixelsPerPoint);
    EXPECT_TRUE(PixelIs(image, p(1), p(10), Qt::black));     // left cap
    EXPECT_TRUE(PixelIs(image, p(38.5), p(10), Qt::black));  // right cap
    EXPECT_TRUE(PixelIs(image, p(20), p(1), Qt::black));     // top cap
    EXPECT_TRUE(PixelIs(image, p(8), p(10), Qt::white));     // inside the caps: the middle
    // Scaled as a whole, the border would be 12 points wide there.
    view->SetImageQ(plain);
    EXPECT_TRUE(PixelIs(Render(view.get(), pixelsPerPoint), p(8), p(10), Qt::black));
  }
}

}  // namespace
}  // namespace Main::Ui
