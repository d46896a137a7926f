/*
 * Builds a throwaway Resources folder of PNG files, registers image entries over it, and checks
 * how images are loaded, cached, sized, inset, tinted and chosen per appearance. Each test asks
 * for images by resource name through the registry made in SetUp, so the files must exist before
 * the registry and the entries are added. Sizes are checked at two pixels per point to show the
 * scaling step: the @2x file supplies the pixels and point sizes stay at the 1x values. The death
 * test gathers the inputs that stop the process instead of returning an error.
 */
#include "Toolkit/Image.hpp"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/TestResourceBundle.hpp"

namespace Main::Ui {
namespace {

using namespace ImageNs;
using FileResource::ImageName;

// A Resources folder with a few images, and the application's registry over it.
class ImageTest : public ::testing::Test {
 protected:
  // The files are written before the registry is made and the entries are added after, so every
  // entry names a file that is already on disk.
  void SetUp() override {
    resources_.WritePng("Icon.png", 16, 10, Qt::red);
    resources_.WritePng("Icon@2x.png", 32, 20, Qt::green);
    resources_.WritePng("Frame.png", 20, 20, Qt::blue);
    resources_.WritePng("list--Badge.png", 8, 8, Qt::black);
    FileResource::Registry& registry = resources_.MakeApplicationRegistry();
    registry.AddImageEntry("Icon");
    // The insets are in points and are scaled to pixels on request, as the 8, 8, 12, 12 check
    // below shows at two pixels per point.
    registry.AddImageEntryWithInsets("Frame", Inset{4, 4, 6, 6});
    registry.AddImageEntry("list/Badge");
  }

  // Each fixture gets its own folder and registry, so images cached in one test do not carry over
  // to the next.
  Testing::TestResourceBundle resources_;
};

// Returns an opaque colour with only red set, so a tint can be told apart from another by its red
// value alone.
Color Fixed(double red) { return Color::MakeRgbaCached(red, 0, 0, 1); }

TEST_F(ImageTest, CachedImagesShareTheirCoreAndReportSizesAndInsets) {
  Image const icon = MakeCachedImage(ImageName("Icon"));
  // Asking again for the same plain name gives the same core, but the stretchable variant of that
  // name keeps a separate one.
  EXPECT_EQ(MakeCachedImage(ImageName("Icon")).GetCore(), icon.GetCore());
  Image const stretchableIcon = MakeCachedStretchableImage(ImageName("Icon"));
  EXPECT_NE(stretchableIcon.GetCore(), icon.GetCore());
  EXPECT_EQ(icon.NameQ()->GetStdString(), "Icon");

  Size size;
  double ppp = 0;
  // At two pixels per point the Icon@2x file is picked: 32 by 20 pixels, which is 16 by 10 points
  // for either appearance.
  icon.PixelSizeFor(Appearance::Default, &size, &ppp, 2.0);
  EXPECT_EQ(size, (Size{32, 20}));
  EXPECT_EQ(ppp, 2.0);
  EXPECT_EQ(SizePtForPixelsPerPoint(icon, Appearance::Dark, 2.0), (Size{16, 10}));

  Image const plainFrame = MakeCachedImage(ImageName("Frame"));
  Image const frame = MakeCachedStretchableImage(ImageName("Frame"));
  EXPECT_EQ(plainFrame.StretchAxisMaskFor(Appearance::Default), AxisMask::None);
  EXPECT_EQ(frame.StretchAxisMaskFor(Appearance::Default), AxisMask::Both);
  Inset insets;
  // The frame's 4, 4, 6, 6 point insets become 8, 8, 12, 12 pixels at two pixels per point, and an
  // image with no registered insets reports zeros.
  frame.InsetsPxFor(Appearance::Default, &insets, &ppp, 2.0);
  EXPECT_EQ(insets, (Inset{8, 8, 12, 12}));
  EXPECT_EQ(frame.InsetsPtFor(Appearance::Default, 2.0), (Inset{4, 4, 6, 6}));
  icon.InsetsPxFor(Appearance::Default, &insets, &ppp, 2.0);
  EXPECT_EQ(insets, (Inset{0, 0, 0, 0}));
  EXPECT_EQ(ppp, 2.0);

  // "/" in a resource name is "--" in its file name.
  EXPECT_EQ(GetNativeImageFor(MakeCachedImage(ImageName("list/Badge")), Appearance::Default)->sizePt,
            (Size{8, 8}));
}

// A fixed tint gives a basic image, while a dynamic colour gives a custom dynamic one that carries
// a tint for each appearance.
TEST_F(ImageTest, TintsAndAppearanceVariants) {
  Image const fixed = MakeTintedImage(ImageName("Icon"), Fixed(1));
  EXPECT_EQ(fixed.GetCore()->GetKind(), Kind::Basic);
  EXPECT_FALSE(fixed.DependsOnAppearance());

  Color const dynamic = Color::MakeCustomDynamic({{Appearance::Default, Fixed(0.2)}, {Appearance::Dark, Fixed(0.8)}});
  Image const tinted = MakeTintedStretchableImage(ImageName("Frame"), dynamic);
  ASSERT_EQ(tinted.GetCore()->GetKind(), Kind::CustomDynamic);
  EXPECT_TRUE(tinted.DependsOnAppearance());
  BasicImage const& light = tinted.BasicImageFor(Appearance::Default);
  BasicImage const& dark = tinted.BasicImageFor(Appearance::Dark);
  // Both appearances point at the same loaded image and differ only in their tint colour.
  EXPECT_EQ(light.nativeImage, dark.nativeImage);  // one loaded image, two tints
  EXPECT_NEAR(light.tintColor->GetRgbaComponents(Appearance::Default).red, 0.2, 1e-9);
  EXPECT_NEAR(dark.tintColor->GetRgbaComponents(Appearance::Dark).red, 0.8, 1e-9);
  EXPECT_EQ(light.stretchable, 1);

  // A map over the light appearance alone answers for dark too.
  Image const onlyLight = MakeAppearanceImage({{Appearance::Default, MakeCachedImage(ImageName("Icon"))}});
  // The dark lookup falls back to the Default entry, so it resolves to the same native image as
  // the plain Icon.
  EXPECT_EQ(GetNativeImageFor(onlyLight, Appearance::Dark),
            GetNativeImageFor(MakeCachedImage(ImageName("Icon")), Appearance::Default));

  // Every pixel of the 16 by 10 bitmap takes the blue tint, so pixel 3, 3 comes out pure blue
  // whatever its first colour was.
  QImage const tintedBitmap = TintBitmap(GetNativeImageFor(fixed, Appearance::Default)->representations[0].bitmap,
                                         QColor(0, 0, 255));
  EXPECT_EQ(tintedBitmap.pixelColor(3, 3), QColor(0, 0, 255));
}

TEST_F(ImageTest, TheBestBitmapForTheScreen) {
  // Makes an image with one 10-point representation for each density, each 10 times that density
  // in pixels wide.
  auto const make = [](std::initializer_list<int> densities) {
    NativeImage image;
    for (int density : densities) {
      image.representations.push_back({QImage(10 * density, 10 * density, QImage::Format_ARGB32), 10});
    }
    return image;
  };
  struct Case {
    std::initializer_list<int> densities;
    double target;
    double chosen;
  } const cases[] = {
      {{1, 2}, 2, 2}, {{1, 2}, 1.5, 2}, {{1, 2}, 3, 2}, {{1, 3, 2}, 1.5, 2}, {{1, 2}, 1, 1}, {{2, 1}, 0.5, 1},
  };
  for (Case const& c : cases) {
    QImage bitmap;
    double density = 0;
    GetBestBitmap(make(c.densities), &bitmap, &density, c.target);
    EXPECT_EQ(density, c.chosen) << c.target;
    EXPECT_EQ(bitmap.width(), static_cast<int>(10 * c.chosen));
  }
  QWidget view;
  // A bare widget with no screen scaling reports one pixel per point.
  EXPECT_EQ(GetNativeViewPixelsPerPoint(&view), 1.0);
}

using ImageDeathTest = ImageTest;

TEST_F(ImageDeathTest, BrokenMapsAndMissingImagesStop) {
  Image const plain = MakeCachedImage(ImageName("Icon"));
  Image const stretchable = MakeCachedStretchableImage(ImageName("Icon"));
  Image const tinted = MakeTintedImage(ImageName("Icon"), Fixed(1));
  Color const dynamic = Color::MakeCustomDynamic({{Appearance::Default, Fixed(0.2)}, {Appearance::Dark, Fixed(0.8)}});
  Image const dependent = MakeTintedImage(ImageName("Icon"), dynamic);
  // Stops on an empty map, on entries that mix plain and stretchable or plain and tinted images,
  // on an entry that itself depends on appearance, on an unregistered name, on reading the map of
  // a plain image, and on a null view.
  EXPECT_DEATH(MakeAppearanceImage({}), "");
  EXPECT_DEATH(MakeAppearanceImage({{Appearance::Default, plain}, {Appearance::Dark, stretchable}}), "");
  EXPECT_DEATH(MakeAppearanceImage({{Appearance::Default, plain}, {Appearance::Dark, tinted}}), "");
  EXPECT_DEATH(MakeAppearanceImage({{Appearance::Default, dependent}}), "");
  EXPECT_DEATH(MakeCachedImage(ImageName("Missing")), "");
  EXPECT_DEATH(plain.AppearanceToImageMap(), "");
  EXPECT_DEATH(GetNativeViewPixelsPerPoint(nullptr), "");
}

}  // namespace
}  // namespace Main::Ui
