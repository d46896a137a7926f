// The theme's colours and fonts: every accessor's value in each appearance and
// frontness, which accessors hand out one object and which separate ones, and
// the system colours following the desktop's palette.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include <functional>
#include <string>
#include <vector>

#include "Toolkit/ColorCore.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::Theme {
namespace {

constexpr WindowFrontness kFront = WindowFrontness::Main;
constexpr WindowFrontness kBack = WindowFrontness::NotMain;
auto const kBadFrontness = static_cast<WindowFrontness>(7);

// Equal red, green and blue at `level`; alpha defaults to opaque, so Gray(0.0) is opaque black and
// Gray(0.0, 0.2) is black at 20% opacity.
RgbaColor Gray(double level, double alpha = 1.0) { return {level, level, level, alpha}; }
// Splits a 0xRRGGBB value into channels scaled to 0..1, always opaque. For 0x8592A6, red is 0x85 =
// 133, so 133/255 ≈ 0.522; green is 146/255 ≈ 0.573 and blue is 166/255 ≈ 0.651. Any bits above
// the low 24 are masked off.
RgbaColor Hex(uint32_t rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0};
}

// One checked colour: the call that yields it and the values expected under the Default (light)
// and Dark appearances.
struct ColorCase {
  std::string name;
  // A std::function rather than a plain pointer, so both argument-free accessors and the lambdas
  // that bind a frontness below fit in one table.
  std::function<Color const&()> get;
  RgbaColor light;
  RgbaColor dark;
};

// Builds the table in two parts. The fixed colours are listed as they are. Each
// frontness-dependent colour is expanded into two cases, one per frontness, so every test below
// can treat all of them alike.
std::vector<ColorCase> ThemedColorCases() {
  std::vector<ColorCase> cases = {
      {"EmptyListTitleColor", EmptyListTitleColor, Gray(0.75), Gray(0.4)},
      {"EmptyListSubtitleColor", EmptyListSubtitleColor, Gray(0.5), Gray(0.5)},
      {"ListBgColor", ListBgColor, Hex(0xFFFFFF), Hex(0x1E1E1E)},
      {"ListRowBgColor", ListRowBgColor, Hex(0xF7F7F7), Hex(0x303030)},
      {"PlacesRowSecondaryBgColor", PlacesRowSecondaryBgColor, Hex(0xEBEBEB), Hex(0x404040)},
      {"ListSeparatorColor", ListSeparatorColor, Gray(0.95), Gray(0.25)},
      {"ListButtonTitleColor", ListButtonTitleColor, Gray(0.2), Gray(0.8)},
      {"ListWarningTextColor", ListWarningTextColor, Hex(0xFF0000), Hex(0xFF0000)},
      {"PlacesRowTitleColor", PlacesRowTitleColor, Hex(0x000000), Hex(0xFFFFFF)},
      {"SectionHeaderBgColor", SectionHeaderBgColor, Hex(0x8592A6), Hex(0x2D3F59)},
      {"SectionHeaderTextColor", SectionHeaderTextColor, Gray(1.0), Gray(0.8)},
      {"ProgressSubtitleColor", ProgressSubtitleColor, Gray(0.25), Gray(0.75)},
      {"NavigatorProgressSubtitleColor", NavigatorProgressSubtitleColor, Gray(0.25), Gray(0.75)},
      {"NavigatorRightBorderColor", NavigatorRightBorderColor, Gray(0.0, 0.2), Gray(0.0, 0.5)},
      {"NavigatorBottomCoverColor", NavigatorBottomCoverColor, Gray(0.75, 0.15), Gray(0.75, 0.15)},
      {"IntroTextColor", IntroTextColor, Hex(0x000000), Hex(0xFFFFFF)},
      {"LinkColor", LinkColor, Hex(0x0068DA), Hex(0x419CFF)},
      {"ToolbarOnImageTintColor", ToolbarOnImageTintColor, Gray(0.45), Gray(1.0)},
  };
  // For colours that take a frontness: the expected light and dark values for the front (Main)
  // window and for a window behind (NotMain).
  struct FrontnessCase {
    std::string name;
    Color const& (*get)(WindowFrontness);
    RgbaColor frontLight, frontDark, backLight, backDark;
  };
  std::vector<FrontnessCase> const frontness = {
      {"ToolbarBgColor", ToolbarBgColor, Hex(0xE6E6E6), Hex(0x424242), Hex(0xF6F6F6), Hex(0x363636)},
      {"ToolbarBorderColor", ToolbarBorderColor, Gray(0.65), Gray(0.0), Gray(0.7), Gray(0.0)},
      {"ToolbarButtonTitleColor", ToolbarButtonTitleColor, Gray(0.18), Gray(0.83), Gray(0.83), Gray(0.53)},
      {"ToolbarButtonDisabledTitleColor", ToolbarButtonDisabledTitleColor, Gray(0.75), Gray(0.61), Gray(0.83),
       Gray(0.37)},
      {"ToolbarLabelTextColor", ToolbarLabelTextColor, Gray(0.18), Gray(0.73), Gray(0.67), Gray(0.47)},
      {"ToolbarDisabledLabelTextColor", ToolbarDisabledLabelTextColor, Gray(0.54), Gray(0.5), Gray(0.82),
       Gray(0.35)},
      {"ToolbarImageTintColor", ToolbarImageTintColor, Gray(0.45), Gray(1.0), Gray(0.83), Gray(0.53)},
      {"ToolbarDisabledImageTintColor", ToolbarDisabledImageTintColor, Gray(0.75), Gray(0.61), Gray(0.83),
       Gray(0.37)},
      {"BigButtonTitleColor", BigButtonTitleColor, Gray(1.0), Gray(1.0), Gray(0.4), Gray(0.9)},
      {"BigButtonDisabledTitleColor", BigButtonDisabledTitleColor, Gray(0.5), Gray(0.45), Gray(0.6), Gray(0.35)},
      {"NavigatorIconColor", NavigatorIconColor, Gray(0.0, 0.4), Gray(1.0, 0.7), Gray(0.25, 0.5), Gray(0.8, 0.6)},
  };
  // Each entry becomes a "(Main)" case and a "(NotMain)" case. For example, ToolbarBgColor(Main)
  // expects 0xE6E6E6 in light and 0x424242 in dark, while ToolbarBgColor(NotMain) expects 0xF6F6F6
  // and 0x363636.
  for (FrontnessCase const& c : frontness) {
    // The function pointer is copied out and captured by value. The lambdas then outlive
    // `frontness`, which is destroyed when this function returns.
    auto* const get = c.get;
    cases.push_back({c.name + "(Main)", [get]() -> Color const& { return get(kFront); }, c.frontLight, c.frontDark});
    cases.push_back({c.name + "(NotMain)", [get]() -> Color const& { return get(kBack); }, c.backLight, c.backDark});
  }
  return cases;
}

// The same eleven accessors as the frontness table above, listed again without values for the
// out-of-range frontness test.
std::vector<Color const& (*)(WindowFrontness)> FrontnessAccessors() {
  return {ToolbarBgColor,         ToolbarBorderColor,          ToolbarButtonTitleColor,
          ToolbarButtonDisabledTitleColor, ToolbarLabelTextColor, ToolbarDisabledLabelTextColor,
          ToolbarImageTintColor,  ToolbarDisabledImageTintColor, BigButtonTitleColor,
          BigButtonDisabledTitleColor, NavigatorIconColor};
}

// Forces `appearance` for the duration of the call and resolves the colour to a QColor. It then
// compares all four channels, alpha included, with `expected`. `what` labels any failure.
void ExpectDrawnAs(Color const& color, Appearance appearance, RgbaColor const& expected, std::string const& what) {
  // Undone when `forced` leaves scope, so one check's appearance never carries into the next.
  ScopedForcedAppearance const forced(appearance);
  QColor const drawn = color.GetNativeColor();
  // Drawn colours have 16-bit channels; the table's values are exact.
  constexpr double kTolerance = 0.5 / 255.0;
  EXPECT_NEAR(drawn.redF(), expected.red, kTolerance) << what;
  EXPECT_NEAR(drawn.greenF(), expected.green, kTolerance) << what;
  EXPECT_NEAR(drawn.blueF(), expected.blue, kTolerance) << what;
  EXPECT_NEAR(drawn.alphaF(), expected.alpha, kTolerance) << what;
}

TEST(ThemeColorsTest, EveryThemedColourDrawsItsValueInEachAppearance) {
  for (ColorCase const& c : ThemedColorCases()) {
    // The reference is taken once and used for every check; the accessor hands out a lasting
    // object, as a later test checks.
    Color const& color = c.get();
    // Both entries are present even where they are equal.
    ASSERT_TRUE(color.IsCustomDynamic()) << c.name;
    EXPECT_EQ(color.GetAppearanceToColorMap().size(), 2u) << c.name;
    ExpectDrawnAs(color, Appearance::Default, c.light, c.name + " light");
    ExpectDrawnAs(color, Appearance::Dark, c.dark, c.name + " dark");
  }
}

// For a frontness other than Main and NotMain, every accessor must give a colour that is not
// custom dynamic and is opaque black in both appearances.
TEST(ThemeColorsTest, AnyOtherFrontnessGivesOpaqueBlack) {
  for (auto* const get : FrontnessAccessors()) {
    Color const& color = get(kBadFrontness);
    // Two calls give the same address, so the fallback is one stored object and not a fresh
    // temporary per call.
    EXPECT_EQ(&color, &get(kBadFrontness));
    EXPECT_FALSE(color.IsCustomDynamic());
    ExpectDrawnAs(color, Appearance::Default, Gray(0.0), "light");
    ExpectDrawnAs(color, Appearance::Dark, Gray(0.0), "dark");
  }
}

TEST(ThemeColorsTest, AccessorsHandOutOneObjectEachAndSeparateEqualOnes) {
  for (ColorCase const& c : ThemedColorCases()) {
    // Every themed accessor, including each frontness case, returns the same object on repeated
    // calls.
    EXPECT_EQ(&c.get(), &c.get()) << c.name;
  }
  // The system colours take no argument, so they sit outside the themed table.
  for (auto* const get : {ProgressTitleColor, NavigatorProgressTitleColor, FormBgColor, WindowBgColor}) {
    EXPECT_EQ(&get(), &get());
  }
  // The disabled title of a toolbar button is the disabled image tint itself.
  for (WindowFrontness const f : {kFront, kBack, kBadFrontness}) {
    EXPECT_EQ(&ToolbarButtonDisabledTitleColor(f), &ToolbarDisabledImageTintColor(f));
  }
  // Equal values of different accessors are not merged.
  EXPECT_NE(&ProgressTitleColor(), &NavigatorProgressTitleColor());
  EXPECT_NE(&FormBgColor(), &WindowBgColor());
  EXPECT_NE(&ProgressSubtitleColor(), &NavigatorProgressSubtitleColor());
  // Beyond being separate objects, the two subtitle colours also have different cores, although
  // both are Gray(0.25) light and Gray(0.75) dark.
  EXPECT_NE(ProgressSubtitleColor().GetCore(), NavigatorProgressSubtitleColor().GetCore());
  // Per the tables above, both are Gray(0.45) light and Gray(1.0) dark, yet they stay two objects.
  EXPECT_NE(&ToolbarImageTintColor(kFront), &ToolbarOnImageTintColor());
  // One frontness does not stand for the other.
  EXPECT_NE(&ToolbarBgColor(kFront), &ToolbarBgColor(kBack));
}

TEST(ThemeColorsTest, AHandleCopiedOnceFollowsLaterAppearanceSwitches) {
  // A by-value copy taken once. Drawing it light, then dark, then light again shows that it
  // resolves per appearance each time, not from a value fixed when copied or when first drawn.
  Color const copy = ListBgColor();
  ExpectDrawnAs(copy, Appearance::Default, Hex(0xFFFFFF), "light");
  ExpectDrawnAs(copy, Appearance::Dark, Hex(0x1E1E1E), "dark");
  ExpectDrawnAs(copy, Appearance::Default, Hex(0xFFFFFF), "light again");
}

// The system colours are the palette's window text and window colours: the
// standard ones of a forced appearance, and the application palette's, read
// again when it changes.
TEST(ThemeColorsTest, SystemColoursFollowThePalette) {
  struct SystemCase {
    Color const& (*get)();
    QPalette::ColorRole role;
  };
  // Two accessors read the WindowText role and two read the Window role.
  std::vector<SystemCase> const cases = {{ProgressTitleColor, QPalette::WindowText},
                                         {NavigatorProgressTitleColor, QPalette::WindowText},
                                         {FormBgColor, QPalette::Window},
                                         {WindowBgColor, QPalette::Window}};
  // Under each forced appearance, the colour must equal the standard palette's colour for its role
  // in the Active group.
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    ScopedForcedAppearance const forced(appearance);
    for (SystemCase const& c : cases) {
      EXPECT_TRUE(c.get().IsSystemDynamic());
      EXPECT_EQ(c.get().GetNativeColor(), ColorNs::GetStandardPalette(appearance).color(QPalette::Active, c.role));
    }
  }
  // The application palette is saved and put back at the end so later tests see the original one.
  // EXPECT failures do not return early, so the restore always runs.
  QPalette const saved = QApplication::palette();
  // Starts from the dark standard palette and replaces only Window and WindowText. No appearance
  // is forced here, so the accessors must pick up the new application palette by themselves.
  QPalette custom = ColorNs::GetStandardPalette(Appearance::Dark);
  custom.setColor(QPalette::Window, QColor(0x20, 0x24, 0x30));
  custom.setColor(QPalette::WindowText, QColor(0xE0, 0xD0, 0xC0));
  QApplication::setPalette(custom);
  // Both Window-role accessors follow the new palette, and one WindowText accessor is checked as
  // well.
  EXPECT_EQ(FormBgColor().GetNativeColor(), QColor(0x20, 0x24, 0x30));
  EXPECT_EQ(WindowBgColor().GetNativeColor(), QColor(0x20, 0x24, 0x30));
  EXPECT_EQ(ProgressTitleColor().GetNativeColor(), QColor(0xE0, 0xD0, 0xC0));
  QApplication::setPalette(saved);
}

TEST(ThemeColorsTest, EmptyListFonts) {
  // The title font is one stored object, at 26 points and medium weight.
  EXPECT_EQ(&EmptyListTitleFont(), &EmptyListTitleFont());
  EXPECT_EQ(EmptyListTitleFont().GetPointSize(), 26);
  EXPECT_EQ(EmptyListTitleFont().GetNativeFont().weight(), QFont::Medium);
  // The subtitle is the system font at the desktop's size.
  EXPECT_EQ(EmptyListSubtitleFont().GetCore(), Font::MakeDefaultSystem().GetCore());
  EXPECT_EQ(EmptyListSubtitleFont().GetPointSize(), Font::GetSystemFontSizePt());
}

}  // namespace
}  // namespace Main::Ui::Theme
