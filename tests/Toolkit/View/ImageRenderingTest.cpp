// An image on screen, end to end: a resource at two densities, found through
// the registry, loaded as an Image, tinted for the appearance in force and
// drawn by a view at the bitmap that suits the density it is drawn at.
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Toolkit/Image.hpp"
#include "Toolkit/TestResourceBundle.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using FileResource::ImageName;

// The least an image view does: draw its image's best bitmap over its bounds,
// tinted when the image says so.
class ImageWidget final : public NativeViewOf<QWidget> {
 public:
  std::optional<Image> image;

 protected:
  void paintEvent(QPaintEvent* event) override {
    NativeViewOf<QWidget>::paintEvent(event);
    if (!image) {
      return;
    }
    Appearance const appearance = GetCurrentAppearance();
    QPainter painter(this);
    // The density of what is painted on: the screen, or an image rendered at 2x.
    double const pixelsPerPoint = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    QImage bitmap;
    double density = 0;
    ImageNs::GetBestBitmap(*ImageNs::GetNativeImageFor(*image, appearance), &bitmap, &density, pixelsPerPoint);
    if (std::optional<Color> const& tint = image->BasicImageFor(appearance).tintColor) {
      bitmap = ImageNs::TintBitmap(bitmap, tint->GetNativeColorForAppearance(appearance));
    }
    painter.drawImage(rect(), bitmap);
  }
};

class ImageCore final : public PlainViewCoreImp {
 public:
  using PlainViewCoreImp::PlainViewCoreImp;
  NativeViewProtocol* MakeNativeView() override { return new ImageWidget(); }
};

class ImageView final : public ViewImp {
 public:
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override { return nullptr; }
  double GetLayoutAttributeValue(LayoutAttributeName const&, std::unordered_map<LayoutAttributeName, double> const&,
                                 double) override {
    return 0;
  }
  void SetImage(Image image) {
    auto* widget = static_cast<ImageWidget*>(ViewCoreImp::FromView(this)->GetNativeView());
    widget->image = std::move(image);
    widget->update();
  }

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override {
    return MakeViewCore<ImageCore>(coreDelegate);
  }
};

QImage Render(QWidget* widget, double pixelsPerPoint) {
  QImage image(widget->size() * pixelsPerPoint, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelsPerPoint);
  image.fill(Qt::white);
  QPainter painter(&image);
  widget->render(&painter);
  return image;
}

TEST(ImageRenderingTest, ViewsDrawTheBitmapOfTheirDensityInTheTintOfTheAppearance) {
  Testing::TestResourceBundle resources;
  resources.WritePng("Dot.png", 10, 10, QColor(255, 0, 0));
  resources.WritePng("Dot@2x.png", 20, 20, QColor(0, 0, 255));
  resources.MakeApplicationRegistry().AddImageEntry("Dot");

  Testing::AnimatorScope animator;
  std::shared_ptr<WindowImp> const window = WindowImp::Make();
  std::shared_ptr<ImageView> const plain = MakeShared<ImageView>();
  std::shared_ptr<ImageView> const tinted = MakeShared<ImageView>();
  Testing::Log log;
  std::shared_ptr<View> const root = Testing::MakeLoggingView("root", &log);
  root->SetBgColorQ(Color::MakeRgbaCached(1, 1, 1, 1));
  plain->SetFramePt({{0, 0}, {10, 10}});
  tinted->SetFramePt({{10, 0}, {10, 10}});
  tinted->SetOpacity(0.5);
  root->SetSubviews({plain, tinted});
  window->SetContentSizePt({20, 10});
  window->SetRootViewQ(root);
  window->GetNativeWindow()->show();
  plain->SetImage(ImageNs::MakeCachedImage(ImageName("Dot")));
  Color const tint = Color::MakeCustomDynamic({{Appearance::Default, Color::MakeRgbaCached(0, 0.5, 0, 1)},
                                               {Appearance::Dark, Color::MakeRgbaCached(1, 1, 0, 1)}});
  tinted->SetImage(ImageNs::MakeTintedImage(ImageName("Dot"), tint));

  {
    ScopedForcedAppearance const light(Appearance::Default);
    QImage const at1 = Render(window->GetNativeWindow(), 1);
    EXPECT_EQ(at1.pixelColor(5, 5), QColor(255, 0, 0));  // the 1x bitmap
    // Through a PNG file, as qvshots writes its pictures.
    QString const png = QString::fromStdString(resources / "rendered.png");
    ASSERT_TRUE(Render(window->GetNativeWindow(), 2).save(png, "PNG"));
    QImage const at2(png);
    ASSERT_EQ(at2.size(), QSize(40, 20));
    EXPECT_EQ(at2.pixelColor(10, 10), QColor(0, 0, 255));  // the 2x bitmap
    QColor const halfGreen = at2.pixelColor(30, 10);  // green at half opacity over white
    EXPECT_NEAR(halfGreen.red(), 128, 2);
    EXPECT_NEAR(halfGreen.green(), 191, 2);
    EXPECT_NEAR(halfGreen.blue(), 128, 2);
  }
  {
    ScopedForcedAppearance const dark(Appearance::Dark);
    QColor const halfYellow = Render(window->GetNativeWindow(), 2).pixelColor(30, 10);
    EXPECT_NEAR(halfYellow.red(), 255, 2);
    EXPECT_NEAR(halfYellow.green(), 255, 2);
    EXPECT_NEAR(halfYellow.blue(), 128, 2);
  }
  window->SetRootViewQ(nullptr);
}

}  // namespace
}  // namespace Main::Ui
