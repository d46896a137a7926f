// The theme's images: each accessor's variant per appearance (and frontness),
// loaded plain or stretchable, from the built Resources folder; and a
// stretched button background drawn in nine parts.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Support/BuiltResources.hpp"
#include "Toolkit/Controls/NativeImageView.hpp"
#include "Toolkit/TestResourceBundle.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::Theme {
namespace {

constexpr WindowFrontness kFront = WindowFrontness::Main;
constexpr WindowFrontness kBack = WindowFrontness::NotMain;
// Cast from an integer, to check what the frontness accessors give for a value other than Main and
// NotMain.
auto const kBadFrontness = static_cast<WindowFrontness>(7);

// One checked image: its accessor and the catalogue names expected for the Default (light) and
// Dark variants. `stretchable` records whether the drawn bitmap must be marked for stretching.
struct ImageCase {
  std::string name;
  std::function<Image const&()> get;
  std::string light;
  std::string dark;
  bool stretchable;
};

// Builds the table from the fixed images as listed. Each frontness image is then expanded into
// three cases, for Main, NotMain and the out-of-range value.
std::vector<ImageCase> ImageCases() {
  std::vector<ImageCase> cases = {
      {"BackupKindEncryptedImage", BackupKindEncryptedImage, "BackupKindEncrypted-Default",
       "BackupKindEncrypted-Dark", false},
      {"BackupKindZipImage", BackupKindZipImage, "BackupKindZip-Default", "BackupKindZip-Dark", false},
      {"EmptyPlacesImage", EmptyPlacesImage, "EmptyPlaces-Default", "EmptyPlaces-Dark", false},
      {"EmptyHistoryImage", EmptyHistoryImage, "EmptyHistory-Default", "EmptyHistory-Dark", false},
      {"EmptyExistingPlaceBackupsImage", EmptyExistingPlaceBackupsImage, "EmptyExistingPlaceBackups-Default",
       "EmptyExistingPlaceBackups-Dark", false},
      {"ListButtonBgImage", ListButtonBgImage, "ListButtonBg-Default", "ListButtonBg-Dark", true},
      {"ListButtonBgPressedImage", ListButtonBgPressedImage, "ListButtonBgPressed-Default",
       "ListButtonBgPressed-Dark", true},
      {"ListDetailsImage", ListDetailsImage, "ListDetails-Default", "ListDetails-Dark", false},
      {"ListDetailsPressedImage", ListDetailsPressedImage, "ListDetailsPressed-Default", "ListDetailsPressed-Dark",
       false},
      {"ListWarningImage", ListWarningImage, "ListWarning-Default", "ListWarning-Dark", false},
      {"PlacesPlaceCurrentImage", PlacesPlaceCurrentImage, "Places-Place-Current-Default",
       "Places-Place-Current-Dark", false},
      {"PlacesPlaceSucceededImage", PlacesPlaceSucceededImage, "Places-Place-Succeeded-Default",
       "Places-Place-Succeeded-Dark", false},
      {"PlacesPlaceFailedImage", PlacesPlaceFailedImage, "Places-Place-Failed-Default", "Places-Place-Failed-Dark",
       false},
      {"PlacesResultSuccessImage", PlacesResultSuccessImage, "Places-Result-Success-Default",
       "Places-Result-Success-Dark", false},
      // No dark drawing: the light one in both appearances.
      {"PlacesResultFailureImage", PlacesResultFailureImage, "Places-Result-Failure-Default",
       "Places-Result-Failure-Default", false},
      {"RegularInfoImage", RegularInfoImage, "Regular-Info-Default", "Regular-Info-Dark", false},
      {"RegularWarningImage", RegularWarningImage, "Regular-Warning-Default", "Regular-Warning-Dark", false},
      {"BigButtonPrimaryBgImage", BigButtonPrimaryBgImage, "BigButtonPrimaryBg-Default", "BigButtonPrimaryBg-Dark",
       true},
      {"BigButtonPrimaryPressedBgImage", BigButtonPrimaryPressedBgImage, "BigButtonPrimaryPressedBg-Default",
       "BigButtonPrimaryPressedBg-Dark", true},
      {"BigButtonSecondaryBgImage", BigButtonSecondaryBgImage, "BigButtonSecondaryBg-Default",
       "BigButtonSecondaryBg-Dark", true},
      {"BigButtonSecondaryPressedBgImage", BigButtonSecondaryPressedBgImage, "BigButtonSecondaryPressedBg-Default",
       "BigButtonSecondaryPressedBg-Dark", true},
      {"BigButtonInactiveBgImage", BigButtonInactiveBgImage, "BigButtonInactiveBg-Default",
       "BigButtonInactiveBg-Dark", true},
      {"ToolbarButtonPressedBgImage", ToolbarButtonPressedBgImage, "ToolbarButtonPressedBg-Default",
       "ToolbarButtonPressedBg-Dark", true},
      {"ToolbarButtonPressedBgLeftImage", ToolbarButtonPressedBgLeftImage, "ToolbarButtonPressedBgLeft-Default",
       "ToolbarButtonPressedBgLeft-Dark", true},
      {"ToolbarButtonPressedBgRightImage", ToolbarButtonPressedBgRightImage, "ToolbarButtonPressedBgRight-Default",
       "ToolbarButtonPressedBgRight-Dark", true},
      {"ToolbarFilterOnImage", ToolbarFilterOnImage, "ToolbarFilterOn-Default", "ToolbarFilterOn-Dark", false},
  };
  // `frontStem` applies to Main only and `backStem` to every other frontness. "-Default" and
  // "-Dark" are appended per appearance.
  struct FrontnessCase {
    std::string name;
    Image const& (*get)(WindowFrontness);
    std::string frontStem, backStem;
  };
  std::vector<FrontnessCase> const frontness = {
      {"BigButtonDisabledBgImage", BigButtonDisabledBgImage, "BigButtonDisabledBg", "BigButtonDisabledInactiveBg"},
      {"ToolbarButtonBgImage", ToolbarButtonBgImage, "ToolbarButtonBg-Default", "ToolbarButtonBg-Inactive"},
      {"ToolbarButtonBgLeftImage", ToolbarButtonBgLeftImage, "ToolbarButtonBgLeft-Default",
       "ToolbarButtonBgLeft-Inactive"},
      {"ToolbarButtonBgRightImage", ToolbarButtonBgRightImage, "ToolbarButtonBgRight-Default",
       "ToolbarButtonBgRight-Inactive"},
  };
  // Each accessor gets three cases. For example, ToolbarButtonBgImage(7) takes the back stem and
  // expects ToolbarButtonBg-Inactive-Default and ToolbarButtonBg-Inactive-Dark. All of these are
  // expected to be stretchable.
  for (FrontnessCase const& c : frontness) {
    auto* const get = c.get;
    for (auto const& [f, label] :
         {std::pair{kFront, "Main"}, std::pair{kBack, "NotMain"}, std::pair{kBadFrontness, "7"}}) {
      std::string const& stem = f == kFront ? c.frontStem : c.backStem;
      // A plain local is captured instead of the structured binding `f`, which a lambda may
      // capture only from C++20 on.
      WindowFrontness const value = f;
      cases.push_back({c.name + "(" + label + ")", [get, value]() -> Image const& { return get(value); },
                       stem + "-Default", stem + "-Dark", true});
    }
  }
  return cases;
}

// Each test gets a fresh BuiltResourcesScope for its whole lifetime, so the image accessors below
// have resources to load from.
class ThemeImagesTest : public ::testing::Test {
 protected:
  ToolbarTesting::BuiltResourcesScope resources;
};

TEST_F(ThemeImagesTest, EveryImageDrawsItsNamedVariantInEachAppearance) {
  for (ImageCase const& c : ImageCases()) {
    Image const& image = c.get();
    // Repeated calls hand out the same object.
    EXPECT_EQ(&image, &c.get()) << c.name;
    ASSERT_TRUE(image.DependsOnAppearance()) << c.name;
    // Two entries even for PlacesResultFailureImage, whose two entries carry the same name.
    EXPECT_EQ(image.AppearanceToImageMap().size(), 2u) << c.name;
    for (auto const& [appearance, expected] :
         {std::pair{Appearance::Default, c.light}, std::pair{Appearance::Dark, c.dark}}) {
      // `at` is used because the map is const. A missing appearance throws, and gtest reports that
      // as a failure of this test.
      Image const& variant = image.AppearanceToImageMap().at(appearance);
      // ASSERT stops the test before `NameQ()` is dereferenced on the next line when the variant
      // has no name.
      ASSERT_TRUE(variant.NameQ().has_value()) << c.name;
      EXPECT_EQ(variant.NameQ()->GetStdString(), expected) << c.name;
      // What is drawn for the appearance is that variant's bitmap, plain or stretched.
      ImageNs::BasicImage const& drawn = image.BasicImageFor(appearance);
      // The composite image must draw exactly the bitmap its variant draws, compared by the native
      // image.
      EXPECT_EQ(drawn.nativeImage, variant.BasicImageFor(appearance).nativeImage) << c.name;
      // Compared with exactly 1 or 0, so any other non-zero value in `stretchable` fails.
      EXPECT_EQ(drawn.stretchable, c.stretchable ? 1 : 0) << c.name;
      // No tint is set by the theme on any of these images.
      EXPECT_FALSE(drawn.tintColor.has_value()) << c.name;
    }
  }
  // The inactive variant is one image for every frontness but the front one.
  EXPECT_EQ(&ToolbarButtonBgImage(kBack), &ToolbarButtonBgImage(kBadFrontness));
  // The front variant is a separate object from the one shared by all other frontnesses.
  EXPECT_NE(&ToolbarButtonBgImage(kBack), &ToolbarButtonBgImage(kFront));
  // BigButtonDisabledBgImage shares its back object the same way as ToolbarButtonBgImage.
  EXPECT_EQ(&BigButtonDisabledBgImage(kBack), &BigButtonDisabledBgImage(kBadFrontness));
}

// The image drawn over a width of `width` points at 2 pixels per point.
QImage DrawStretched(Image const& image, Appearance appearance, double width, double height) {
  // The pixel size is twice the point size, truncated toward zero. A width of 45.3 points gives 90
  // pixels.
  QImage canvas(static_cast<int>(width * 2), static_cast<int>(height * 2), QImage::Format_ARGB32_Premultiplied);
  // A device pixel ratio of 2 lets the painter work in points, so the rect (0, 0, width, height)
  // covers the whole canvas.
  canvas.setDevicePixelRatio(2);
  // Pixels left undrawn keep alpha 0, which the middle-pixel check in the stretch test relies on.
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  DrawImageInRect(painter, QRectF(0, 0, width, height), image, appearance, std::nullopt);
  // The painter is ended before the image is returned, so all drawing is finished and no painter
  // is still open on it.
  painter.end();
  return canvas;
}

// The button background keeps its rounded ends at any width: the left and
// right caps of a stretched drawing are those of the image at its own size.
TEST_F(ThemeImagesTest, AStretchedListButtonBackgroundKeepsItsCorners) {
  Image const& image = ListButtonBgImage();
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    // The image's own size in points at 2 pixels per point. The reference is drawn at exactly that
    // size.
    Size const natural = ImageNs::SizePtForPixelsPerPoint(image, appearance, 2);
    // The stretch insets in points. Only the left and right ones are compared below.
    Inset const caps = image.InsetsPtFor(appearance, 2);
    // Zero-width caps would make the pixel loops compare nothing, so the test stops here instead.
    ASSERT_GT(caps.left, 0);
    ASSERT_GT(caps.right, 0);
    QImage const reference = DrawStretched(image, appearance, natural.width, natural.height);
    // Caps are converted to pixels and truncated. A 5.5 pt cap covers 11 px, while a 5.25 pt cap
    // covers 10 px.
    int const capLeftPx = static_cast<int>(caps.left * 2);
    int const capRightPx = static_cast<int>(caps.right * 2);
    // Widths of natural + 10 points plus two fixed widths of 90 and 300 points. All are drawn at
    // the natural height, so rows line up with the reference.
    for (double const width : {natural.width + 10, 90.0, 300.0}) {
      QImage const drawn = DrawStretched(image, appearance, width, natural.height);
      int mismatches = 0;
      for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < capLeftPx; ++x) {
          mismatches += drawn.pixel(x, y) != reference.pixel(x, y);
        }
        for (int x = 0; x < capRightPx; ++x) {
          // Right caps are compared inward from each image's last column. At x = 0 the last column
          // of `drawn` is matched with the last column of `reference`.
          mismatches += drawn.pixel(drawn.width() - 1 - x, y) != reference.pixel(reference.width() - 1 - x, y);
        }
      }
      EXPECT_EQ(mismatches, 0) << "width " << width;
      // The middle is stretched, not left empty.
      EXPECT_NE(qAlpha(drawn.pixel(drawn.width() / 2, drawn.height() / 2)), 0) << "width " << width;
    }
  }
}

// Both variants load on the first call: a shipped folder that lacks the dark
// drawing stops the program even in the light appearance.
TEST(ThemeImagesDeathTest, AMissingVariantStopsTheFirstCallInEitherAppearance) {
  // A temporary resource folder, filled by hand below.
  Testing::TestResourceBundle bundle;
  std::filesystem::path const built = Main::Testing::BuiltResources();
  // Copies only the catalogue and the light variant's two files. The dark variant's files stay
  // absent.
  for (char const* file : {"Images.cat", "Regular-Info-Default.png", "Regular-Info-Default@2x.png"}) {
    std::filesystem::copy_file(built / file, bundle / file);
  }
  // Loads the catalogue from the partial folder in place of the built one.
  bundle.MakeApplicationRegistry().LoadImageCatalogue();
  // Forced light, so only the light variant would be drawn, yet the call must still stop the
  // program.
  ScopedForcedAppearance const light(Appearance::Default);
  EXPECT_DEATH(RegularInfoImage(), "Check failed");
}

}  // namespace
}  // namespace Main::Ui::Theme
