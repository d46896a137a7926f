/*
 * Tests the appearance helpers. MatchAppearance and ConsiderAppearanceMatch pick the best entry of
 * a map for a target appearance. ResolveAppearanceMatch keeps that pick for as long as the target
 * is unchanged. AppearanceFromPalette classifies a palette by the lightness of its window colour.
 * GetCurrentAppearance follows the application palette unless a ScopedForcedAppearance is active.
 * Tests that change the palette or force an appearance undo it, so each test starts from the
 * offscreen platform's light palette with nothing forced.
 */
#include "Toolkit/Appearance.hpp"

#include "Toolkit/ColorCore.hpp"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <unordered_map>

namespace Main::Ui {
namespace {

using Map = std::unordered_map<Appearance, int>;

// Sets the application palette for the test's duration.
class ScopedApplicationPalette {
 public:
  // The palette in use is saved before it is replaced, so the destructor can restore it even when
  // an expectation fails and the test goes on.
  explicit ScopedApplicationPalette(QPalette const& palette) : saved_(QGuiApplication::palette()) {
    QApplication::setPalette(palette);
  }
  ~ScopedApplicationPalette() { QApplication::setPalette(saved_); }

 private:
  QPalette const saved_;
};

// An entry for the target wins; without one, the other appearance's entry is chosen.
TEST(AppearanceTest, MatchPrefersTheTargetAndElseTheOtherAppearance) {
  struct Case {
    Map map;
    Appearance target;
    Appearance expected;
  } const cases[] = {
      {{{Appearance::Default, 1}, {Appearance::Dark, 2}}, Appearance::Default, Appearance::Default},
      {{{Appearance::Default, 1}, {Appearance::Dark, 2}}, Appearance::Dark, Appearance::Dark},
      {{{Appearance::Default, 1}}, Appearance::Dark, Appearance::Default},
      {{{Appearance::Default, 1}}, Appearance::Default, Appearance::Default},
      {{{Appearance::Dark, 2}}, Appearance::Default, Appearance::Dark},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(MatchAppearance(c.map, c.target), c.expected)
        << "target " << static_cast<int>(c.target) << " over " << c.map.size() << " entries";
  }
}

// A mismatch scores -1 and an exact match scores 0. An equal score leaves the first pick in place,
// a better score replaces it, and a worse one never does.
TEST(AppearanceTest, ConsiderKeepsTheFirstOfEqualScoresAndAnyBetterOne) {
  std::optional<Appearance> best;
  std::optional<int32_t> score;
  ConsiderAppearanceMatch(Appearance::Dark, Appearance::Default, &best, &score);
  EXPECT_EQ(best, Appearance::Default);
  EXPECT_EQ(score, -1);
  ConsiderAppearanceMatch(Appearance::Dark, Appearance::Default, &best, &score);
  EXPECT_EQ(best, Appearance::Default);
  ConsiderAppearanceMatch(Appearance::Dark, Appearance::Dark, &best, &score);
  EXPECT_EQ(best, Appearance::Dark);
  EXPECT_EQ(score, 0);
  ConsiderAppearanceMatch(Appearance::Dark, Appearance::Default, &best, &score);
  EXPECT_EQ(best, Appearance::Dark);
}

TEST(AppearanceTest, ResolveRemembersTheMatchUntilTheTargetChanges) {
  Map const map{{Appearance::Default, 1}};
  std::optional<AppearanceMatch<int>> match;
  // Resolving fills the empty match with the target, the appearance chosen and a pointer to the
  // map's value.
  EXPECT_EQ(ResolveAppearanceMatch<int>(map, Appearance::Dark, match), 1);
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->targetAppearance, Appearance::Dark);
  EXPECT_EQ(match->bestAvailableAppearance, Appearance::Default);
  EXPECT_EQ(match->bestAvailableValue, &map.at(Appearance::Default));

  // A remembered match is trusted while the target is the same.
  int const elsewhere = 7;
  // Pointing the cached value elsewhere shows that, while the target is unchanged, the cached
  // pointer is returned without consulting the map.
  match->bestAvailableValue = &elsewhere;
  EXPECT_EQ(&ResolveAppearanceMatch<int>(map, Appearance::Dark, match), &elsewhere);
  // A new target makes the match be recomputed, and the cached pointer goes back into the map.
  EXPECT_EQ(&ResolveAppearanceMatch<int>(map, Appearance::Default, match), &map.at(Appearance::Default));
  EXPECT_EQ(match->targetAppearance, Appearance::Default);
}

TEST(AppearanceDeathTest, BrokenMatchesStopTheProgram) {
  // The value 2 names none of the appearances used here.
  auto const reserved = static_cast<Appearance>(2);
  std::optional<Appearance> best;
  std::optional<int32_t> score;
  struct Case {
    char const* what;
    std::function<void()> run;
  } const cases[] = {
      {"empty map", [] { MatchAppearance(Map{}, Appearance::Default); }},
      {"no best out", [&] { ConsiderAppearanceMatch(Appearance::Dark, Appearance::Dark, nullptr, &score); }},
      {"no score out", [&] { ConsiderAppearanceMatch(Appearance::Dark, Appearance::Dark, &best, nullptr); }},
      {"0 and 2", [&] { ConsiderAppearanceMatch(Appearance::Default, reserved, &best, &score); }},
      {"1 and 2", [&] { ConsiderAppearanceMatch(reserved, Appearance::Dark, &best, &score); }},
      {"no pair for 2", [&] { MatchAppearance(Map{{Appearance::Dark, 1}}, reserved); }},
  };
  // Each case runs in a death-test child, which must print "Check failed": an empty map, a null
  // out-pointer, pairing 2 with 0 or 1, or no entry usable for 2.
  for (Case const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.what;
  }
  // The reserved value still matches itself.
  EXPECT_EQ(MatchAppearance(std::unordered_map<Appearance, int>{{reserved, 1}}, reserved), reserved);
}

// Lightness is the HSL value (max + min) / 2 over 255. Pure blue gives (255 + 0) / 510 = 0.5,
// which is not dark, so the threshold is strict. 0xF0 blue gives 240 / 510 ≈ 0.47, which is dark.
TEST(AppearanceTest, PaletteWindowLightnessBelowAHalfIsDark) {
  struct Case {
    QColor window;
    Appearance expected;
  } const cases[] = {
      {QColor(127, 127, 127), Appearance::Dark},     // lightness 0.498
      {QColor(128, 128, 128), Appearance::Default},  // lightness 0.502
      {QColor(0x24, 0x24, 0x24), Appearance::Dark},
      {QColor(0x00, 0x00, 0xFF), Appearance::Default},  // HSL lightness of pure blue is 0.5
      {QColor(0x00, 0x00, 0xF0), Appearance::Dark},
      {QColor(0xEF, 0xEF, 0xEF), Appearance::Default},
  };
  for (Case const& c : cases) {
    QPalette palette;
    palette.setColor(QPalette::Window, c.window);
    EXPECT_EQ(AppearanceFromPalette(palette), c.expected) << c.window.name().toStdString();
  }
}

TEST(AppearanceTest, CurrentAppearanceFollowsTheApplicationPalette) {
  // This test needs earlier tests to have left no forced appearance.
  ASSERT_FALSE(GetForcedAppearanceQ().has_value());
  EXPECT_EQ(GetCurrentAppearance(), Appearance::Default);  // the offscreen platform's palette is light
  {
    ScopedApplicationPalette const dark(ColorNs::GetStandardPalette(Appearance::Dark));
    EXPECT_EQ(GetCurrentAppearance(), Appearance::Dark);
    // Changing only the window colour to a light grey flips the result, so the palette is read
    // again on each call.
    QPalette changed = QGuiApplication::palette();
    changed.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(changed);
    EXPECT_EQ(GetCurrentAppearance(), Appearance::Default);
    QApplication::setPalette(ColorNs::GetStandardPalette(Appearance::Dark));
    EXPECT_EQ(GetCurrentAppearance(), Appearance::Dark);
  }
  // The scoped palette's destructor has restored the light palette.
  EXPECT_EQ(GetCurrentAppearance(), Appearance::Default);
}

TEST(AppearanceTest, ForcedAppearanceOverridesThePaletteAndIsRestored) {
  {
    ScopedForcedAppearance const forced(Appearance::Dark);
    EXPECT_EQ(GetCurrentAppearance(), Appearance::Dark);
    {
      // The inner forced value wins over both the outer forced value and a dark application
      // palette.
      ScopedForcedAppearance const nested(Appearance::Default);
      ScopedApplicationPalette const dark(ColorNs::GetStandardPalette(Appearance::Dark));
      EXPECT_EQ(GetCurrentAppearance(), Appearance::Default);
    }
    // Ending the inner scope brings back the outer forced value, not the palette's appearance.
    EXPECT_EQ(GetCurrentAppearance(), Appearance::Dark);
  }
  EXPECT_FALSE(GetForcedAppearanceQ().has_value());
  EXPECT_EQ(GetCurrentAppearance(), Appearance::Default);
}

}  // namespace
}  // namespace Main::Ui
