/*
 * Tests Color. Fixed colours made from a core or from the hex, grey, rgba and standard factories
 * keep their components and give a matching QColor. The cached factories share one core only when
 * keys hash alike and fall within the tolerance. System colours have no components and resolve
 * through the application palette, or the standard palette, for the current or forced appearance.
 * Custom dynamic colours hold an appearance-to-colour map of fixed colours and are never cached.
 * Misuse is shown to stop the program through checks.
 */
#include "Toolkit/Color.hpp"

#include "Toolkit/ColorCore.hpp"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <functional>

namespace Main::Ui {
namespace {

constexpr Appearance kLight = Appearance::Default;
constexpr Appearance kDark = Appearance::Dark;

// The ASSERT returns from this helper only, so a colour without components skips the component
// checks while the caller's test goes on.
void ExpectComponents(Color const& color, RgbaColor const& expected, Appearance appearance = kLight) {
  ASSERT_TRUE(color.HasRgbaComponents(appearance));
  RgbaColor const got = color.GetRgbaComponents(appearance);
  EXPECT_DOUBLE_EQ(got.red, expected.red);
  EXPECT_DOUBLE_EQ(got.green, expected.green);
  EXPECT_DOUBLE_EQ(got.blue, expected.blue);
  EXPECT_DOUBLE_EQ(got.alpha, expected.alpha);
}

// 0xFF8000 splits into FF → 1.0, 80 → 128/255 and 00 → 0. In 0xFF345678 the top byte is dropped
// and only 34, 56 and 78 are used.
TEST(ColorTest, Rgb24SplitsIntoComponentsAndIgnoresHigherBits) {
  struct Case {
    uint32_t rgb;
    double red, green, blue;
  } const cases[] = {
      {0xFF8000, 1.0, 128 / 255.0, 0.0},
      {0x996633, 0.6, 0.4, 0.2},
      {0x000000, 0.0, 0.0, 0.0},
      {0xFF345678, 0x34 / 255.0, 0x56 / 255.0, 0x78 / 255.0},
  };
  for (Case const& c : cases) {
    // The outputs start at -1, so an output left unwritten shows up as a mismatch.
    double red = -1, green = -1, blue = -1;
    ColorComponentsFromRgb24(c.rgb, &red, &green, &blue);
    EXPECT_DOUBLE_EQ(red, c.red) << std::hex << c.rgb;
    EXPECT_DOUBLE_EQ(green, c.green) << std::hex << c.rgb;
    EXPECT_DOUBLE_EQ(blue, c.blue) << std::hex << c.rgb;
  }
}

TEST(ColorTest, FixedColoursKeepTheirComponentsAndNativeColour) {
  // Components are compared by double equality, so they must be exactly the values given.
  ExpectComponents(Color::FromCore(ColorNs::MakeRgb24Core(0xFF8000, 0.5)), {1.0, 128 / 255.0, 0.0, 0.5});
  // 0x99, 0x66 and 0x33 are 153, 102 and 51 out of 255, which gives exactly 0.6, 0.4 and 0.2.
  ExpectComponents(Color::MakeRgbHexCached(0x996633, 1), {0.6, 0.4, 0.2, 1.0});
  ExpectComponents(Color::MakeStandardBrown(1), {0.6, 0.4, 0.2, 1.0});
  ExpectComponents(Color::MakeGrayCached(0.25, 1), {0.25, 0.25, 0.25, 1.0});
  // Fixed rgba components are the same under the dark appearance.
  ExpectComponents(Color::MakeRgbaCached(0.1, 0.2, 0.3, 0.4), {0.1, 0.2, 0.3, 0.4}, kDark);

  Color const color = Color::MakeRgbaCached(0.2, 0.4, 0.6, 0.8);
  EXPECT_FALSE(color.IsSystemDynamic());
  EXPECT_FALSE(color.IsCustomDynamic());
  EXPECT_DOUBLE_EQ(color.GetAlpha(kDark), 0.8);
  QColor const native = color.GetNativeColor();
  // A QColor keeps its channels at a coarser precision than a double, hence the 1e-4 margin.
  EXPECT_NEAR(native.redF(), 0.2, 1e-4);
  EXPECT_NEAR(native.greenF(), 0.4, 1e-4);
  EXPECT_NEAR(native.blueF(), 0.6, 1e-4);
  EXPECT_NEAR(native.alphaF(), 0.8, 1e-4);
  // A fixed colour gives one native colour for every appearance.
  EXPECT_EQ(color.GetNativeColorForAppearance(kDark), native);

  // Qt refuses an alpha above 1; the native colour is clamped, the components are not.
  Color const over = Color::MakeRgbaCached(0.5, 0.5, 0.5, 1.5);
  EXPECT_TRUE(over.GetNativeColor().isValid());
  EXPECT_DOUBLE_EQ(over.GetRgbaComponents(kLight).alpha, 1.5);
}

TEST(ColorTest, DefaultColourIsOneSharedOpaqueBlack) {
  Color const a;
  Color const b;
  // Default-made colours share one core, and that core is not the one MakeStandardBlack returns,
  // although both are opaque black.
  EXPECT_EQ(a.GetCore(), b.GetCore());
  ExpectComponents(a, {0, 0, 0, 1});
  Color const black = Color::MakeStandardBlack(1);
  ExpectComponents(black, {0, 0, 0, 1});
  EXPECT_NE(a.GetCore(), black.GetCore());
  EXPECT_EQ(ColorNs::GetBlackCore(), ColorNs::GetBlackCore());
}

// Two requests share a core only when their keys hash alike and their values lie within the
// tolerance. The hex and rgba caches are separate even for equal values, while a standard colour
// shares the hex cache's core. MakeSystemLabel is system index 3.
TEST(ColorTest, CachesShareCoresOnlyForKeysOfOneHashWithinTheTolerance) {
  struct Case {
    char const* what;
    std::function<Color()> a;
    std::function<Color()> b;
    bool shared;
  } const cases[] = {
      {"grey twice", [] { return Color::MakeGrayCached(0.5, 1.0); }, [] { return Color::MakeGrayCached(0.5, 1.0); },
       true},
      {"grey within tolerance, other hash (50100, 50140)", [] { return Color::MakeGrayCached(0.5, 1.0); },
       [] { return Color::MakeGrayCached(0.5004, 1.0); }, false},
      {"grey alpha within tolerance, same hash", [] { return Color::MakeGrayCached(0.5, 1.0); },
       [] { return Color::MakeGrayCached(0.5, 1.0005); }, true},
      {"rgba red 0.0005 away moves the hash", [] { return Color::MakeRgbaCached(0.3, 0.2, 0.1, 1.0); },
       [] { return Color::MakeRgbaCached(0.3005, 0.2, 0.1, 1.0); }, false},
      {"rgba alpha 0.0004 away keeps the hash", [] { return Color::MakeRgbaCached(0.3, 0.2, 0.1, 0.5); },
       [] { return Color::MakeRgbaCached(0.3, 0.2, 0.1, 0.5004); }, true},
      {"rgba same hash, beyond tolerance", [] { return Color::MakeRgbaCached(0.3, 0.2, 0.1, 0.502); },
       [] { return Color::MakeRgbaCached(0.3, 0.2, 0.1, 0.5); }, false},
      {"hex twice", [] { return Color::MakeRgbHexCached(0x123456, 1.0); },
       [] { return Color::MakeRgbHexCached(0x123456, 1.0); }, true},
      {"hex other alpha", [] { return Color::MakeRgbHexCached(0x123456, 1.0); },
       [] { return Color::MakeRgbHexCached(0x123456, 0.9); }, false},
      {"standard and hex", [] { return Color::MakeStandardOrange(1.0); },
       [] { return Color::MakeRgbHexCached(0xFF8000, 1.0); }, true},
      {"hex and rgba of equal value", [] { return Color::MakeRgbHexCached(0xFFFFFF, 1.0); },
       [] { return Color::MakeRgbaCached(1, 1, 1, 1); }, false},
      {"system twice", [] { return Color::MakeSystemLabel(1.0); }, [] { return Color::MakeSystemCached(3, 1.0); },
       true},
      {"system other index", [] { return Color::MakeSystemLabel(1.0); },
       [] { return Color::MakeSystemSecondaryLabel(1.0); }, false},
  };
  for (Case const& c : cases) {
    // Sharing is judged by comparing core pointers, not colour values.
    EXPECT_EQ(c.a().GetCore() == c.b().GetCore(), c.shared) << c.what;
  }
  // "rgba same hash, beyond tolerance": both hashes truncate alpha × 100 to 50,
  // yet the values are two entries.
  ExpectComponents(Color::MakeRgbaCached(0.3, 0.2, 0.1, 0.502), {0.3, 0.2, 0.1, 0.502});
}

// An alpha of 0.9995 counts as opaque and 0.998 does not. An invalid QColor is never opaque.
TEST(ColorTest, OpaqueMeansAlphaWithinTheToleranceOfOne) {
  struct Case {
    QColor color;
    bool opaque;
  } const cases[] = {
      {QColor::fromRgbF(1, 0, 0, 1), true},
      {QColor::fromRgbF(1, 0, 0, 0.9995f), true},
      {QColor::fromRgbF(1, 0, 0, 0.998f), false},
      {QColor::fromRgbF(1, 0, 0, 0), false},
      {QColor(), false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(IsNativeColorOpaque(c.color), c.opaque) << c.color.alphaF();
  }
  // An empty optional colour gives an invalid QColor.
  EXPECT_FALSE(Color::GetNativeColorQ(std::nullopt).isValid());
  EXPECT_EQ(Color::GetNativeColorQ(Color::MakeStandardRed(1)), QColor(Qt::red));
}

TEST(ColorTest, SystemColoursHaveNoComponentsAndFollowTheForcedAppearance) {
  Color const label = Color::MakeSystemLabel(1);
  Color const window = Color::MakeSystemWindowBackground(1);
  EXPECT_TRUE(label.IsSystemDynamic());
  EXPECT_FALSE(label.IsCustomDynamic());
  // A system colour has no components for any appearance; asking for them is a checked failure
  // (see the death test).
  EXPECT_FALSE(label.HasRgbaComponents(kLight));
  {
    // A forced appearance picks the standard palette's values, whatever the application palette
    // is.
    ScopedForcedAppearance const light(kLight);
    EXPECT_EQ(window.GetNativeColor(), QColor(0xFA, 0xFA, 0xFA));
    EXPECT_LT(label.GetNativeColor().lightnessF(), window.GetNativeColor().lightnessF());
  }
  {
    ScopedForcedAppearance const dark(kDark);
    EXPECT_EQ(window.GetNativeColor(), QColor(0x24, 0x24, 0x24));
    EXPECT_GT(label.GetNativeColor().lightnessF(), window.GetNativeColor().lightnessF());
    // Every label tone stands apart from the window, the lesser ones less so.
    double const windowLightness = window.GetNativeColor().lightnessF();
    double const secondary = Color::MakeSystemSecondaryLabel(1).GetNativeColor().lightnessF() - windowLightness;
    double const tertiary = Color::MakeSystemTertiaryLabel(1).GetNativeColor().lightnessF() - windowLightness;
    EXPECT_GT(label.GetNativeColor().lightnessF() - windowLightness, secondary);
    EXPECT_GT(secondary, tertiary);
    EXPECT_GT(tertiary, 0);
    // The alpha given to the factory applies to the resolved colour.
    EXPECT_NEAR(Color::MakeSystemLabel(0.5).GetAlpha(kDark), 0.5, 1e-3);
    EXPECT_DOUBLE_EQ(label.GetAlpha(kDark), 1.0);
  }
}

TEST(ColorTest, SystemColoursComeFromTheApplicationPaletteForItsAppearance) {
  QPalette const saved = QGuiApplication::palette();
  QPalette palette = saved;
  // This window colour has lightness (48 + 16) / 510 ≈ 0.13, so the palette counts as dark.
  palette.setColor(QPalette::Active, QPalette::Window, QColor(0x10, 0x20, 0x30));
  palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0xE0, 0x1B, 0x24));
  // The tertiary label is read from the disabled window-text colour. Window background and accent
  // are read from the active Window and Highlight colours.
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x55, 0x55, 0x55));
  QApplication::setPalette(palette);
  ASSERT_EQ(GetCurrentAppearance(), kDark);
  EXPECT_EQ(Color::MakeSystemWindowBackground(1).GetNativeColor(), QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(Color::MakeSystemControlAccent(1).GetNativeColorForAppearance(kDark), QColor(0xE0, 0x1B, 0x24));
  EXPECT_EQ(Color::MakeSystemTertiaryLabel(1).GetNativeColor(), QColor(0x55, 0x55, 0x55));
  // The palette is dark: the light values come from the standard light palette.
  EXPECT_EQ(Color::MakeSystemWindowBackground(1).GetNativeColorForAppearance(kLight), QColor(0xFA, 0xFA, 0xFA));
  // The saved palette is restored before the last check, so later tests see the light default
  // again.
  QApplication::setPalette(saved);
  EXPECT_NE(Color::MakeSystemWindowBackground(1).GetNativeColor(), QColor(0x10, 0x20, 0x30));
}

TEST(ColorTest, CustomDynamicColoursSwitchWithTheAppearance) {
  Color const white = Color::MakeStandardWhite(1);
  Color const black = Color::MakeStandardBlack(1);
  // The map keeps the given colours' cores as they are.
  Color const both = Color::MakeCustomDynamic({{kLight, white}, {kDark, black}});
  EXPECT_TRUE(both.IsCustomDynamic());
  EXPECT_FALSE(both.IsSystemDynamic());
  ExpectComponents(both, {0, 0, 0, 1}, kDark);
  ExpectComponents(both, {1, 1, 1, 1}, kLight);
  EXPECT_EQ(both.GetNativeColorForAppearance(kDark), QColor(Qt::black));
  AppearanceToColorMap const& map = both.GetAppearanceToColorMap();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(kDark).GetCore(), black.GetCore());

  Color const half = Color::MakeCustomDynamic({{kLight, Color::MakeGrayCached(0.5, 0.25)}});
  Color const darkOnly = Color::MakeCustomDynamic({{kDark, black}});
  {
    // Under light, darkOnly falls back to its only entry, the dark one.
    ScopedForcedAppearance const light(kLight);
    EXPECT_EQ(both.GetNativeColor(), QColor(Qt::white));
    EXPECT_EQ(darkOnly.GetNativeColor(), QColor(Qt::black));
  }
  {
    ScopedForcedAppearance const dark(kDark);
    EXPECT_EQ(both.GetNativeColor(), QColor(Qt::black));
    // half has only a light entry, so the dark appearance also resolves to it, including its
    // alpha.
    EXPECT_DOUBLE_EQ(half.GetAlpha(kDark), 0.25);  // one entry serves both appearances
    ExpectComponents(half, {0.5, 0.5, 0.5, 0.25}, kDark);
  }
  // Each custom colour has its own core; nothing is cached.
  EXPECT_NE(Color::MakeCustomDynamic({{kDark, black}}).GetCore(), darkOnly.GetCore());
}

// Each case must stop in its death-test child with "Check failed". The failures are: a map or
// components asked of a colour without them, an empty map, a system or custom colour inside a map,
// a null component output, system index 7 in either factory, and a null core.
TEST(ColorDeathTest, MisuseStopsTheProgram) {
  Color const fixed = Color::MakeStandardRed(1);
  Color const system = Color::MakeSystemLabel(1);
  Color const custom = Color::MakeCustomDynamic({{Appearance::Default, fixed}});
  double value = 0;
  struct Case {
    char const* what;
    std::function<void()> run;
  } const cases[] = {
      {"map of a fixed colour", [&] { fixed.GetAppearanceToColorMap(); }},
      {"map of a system colour", [&] { system.GetAppearanceToColorMap(); }},
      {"components of a system colour", [&] { system.GetRgbaComponents(Appearance::Default); }},
      {"empty map", [] { Color::MakeCustomDynamic({}); }},
      {"system colour in a map",
       [&] { Color::MakeCustomDynamic({{Appearance::Default, fixed}, {Appearance::Dark, system}}); }},
      {"custom colour in a map", [&] { CheckAppearanceToColorMap({{Appearance::Dark, custom}}); }},
      {"no red out", [&] { ColorComponentsFromRgb24(0, nullptr, &value, &value); }},
      {"no green out", [&] { ColorComponentsFromRgb24(0, &value, nullptr, &value); }},
      {"no blue out", [&] { ColorComponentsFromRgb24(0, &value, &value, nullptr); }},
      {"system index 7", [] { Color::MakeSystemCached(7, 1); }},
      {"system core index 7", [] { ColorNs::MakeSystemCore(7, 1); }},
      {"null core", [] { Color::FromCore(nullptr); }},
  };
  for (Case const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.what;
  }
}

}  // namespace
}  // namespace Main::Ui
