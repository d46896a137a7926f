#include "Toolkit/Font.hpp"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

namespace Main::Ui {
namespace {

// Tests that measure glyphs use this family (Debian's fonts-dejavu-core), so
// they give the same numbers on every machine.
constexpr char kPinnedFamily[] = "DejaVu Sans";

bool HasPinnedFamily() {
  return QFontDatabase::families().contains(QString::fromLatin1(kPinnedFamily));
}

struct Factory {
  char const* name;
  std::function<Font(int64_t)> make;
};

std::vector<Factory> const& Factories() {
  static std::vector<Factory> const factories{
      {"system", Font::MakeSystem},
      {"bold", Font::MakeBoldSystem},
      {"italic", Font::MakeItalicSystem},
      {"medium", Font::MakeMediumSystem},
      {"monospaced digits", Font::MakeMonospacedDigitSystem},
      {"bold monospaced digits", Font::MakeBoldMonospacedDigitSystem},
      {"named", [](int64_t size) { return Font::MakeNamed(kPinnedFamily, size); }},
  };
  return factories;
}

TEST(FontTest, EachFactoryCachesPerSizeAndMakesTheSizeAsked) {
  for (Factory const& factory : Factories()) {
    Font const a = factory.make(13);
    EXPECT_EQ(a.GetCore(), factory.make(13).GetCore()) << factory.name;
    Font const b = factory.make(20);
    EXPECT_NE(a.GetCore(), b.GetCore()) << factory.name;
    EXPECT_EQ(a.GetPointSize(), 13) << factory.name;
    EXPECT_EQ(b.GetPointSize(), 20) << factory.name;
    // One of our points is one pixel at 96 dots per inch: 0.75 typographic points.
    EXPECT_DOUBLE_EQ(b.GetNativeFont().pointSizeF(), 15.0) << factory.name;
  }
  EXPECT_NE(Font::MakeSystem(13).GetCore(), Font::MakeBoldSystem(13).GetCore());
  EXPECT_NE(Font::MakeSystem(13).GetCore(), Font::MakeMediumSystem(13).GetCore());
}

TEST(FontTest, StylesAreTheSystemFontWithWeightOrSlant) {
  QString const family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  struct Case {
    char const* what;
    Font font;
    int weight;
    bool italic;
    bool systemFamily;  // a font with digits of mixed widths gives way to the fixed-width one
  } const cases[] = {
      {"system", Font::MakeSystem(13), QFont::Normal, false, true},
      {"bold", Font::MakeBoldSystem(13), QFont::Bold, false, true},
      {"italic", Font::MakeItalicSystem(13), QFont::Normal, true, true},
      {"medium", Font::MakeMediumSystem(13), QFont::Medium, false, true},
      {"bold monospaced digits", Font::MakeBoldMonospacedDigitSystem(13), QFont::Bold, false, false},
  };
  for (Case const& c : cases) {
    QFont const& native = c.font.GetNativeFont();
    EXPECT_EQ(native.weight(), c.weight) << c.what;
    EXPECT_EQ(native.italic(), c.italic) << c.what;
    if (c.systemFamily) {
      EXPECT_EQ(native.family(), family) << c.what;
    }
  }
}

TEST(FontTest, DefaultFontIsTheSystemFontAtTheSystemSize) {
  Font const a;
  Font const b;
  EXPECT_EQ(a.GetCore(), b.GetCore());
  int64_t const size = Font::GetSystemFontSizePt();
  EXPECT_GT(size, 0);
  EXPECT_EQ(a.GetPointSize(), size);
  EXPECT_EQ(Font::MakeDefaultSystem().GetCore(), Font::MakeSystem(size).GetCore());
  EXPECT_EQ(a.GetNativeFont().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());

  Font c = Font::MakeBoldSystem(30);
  c.Assign(a);
  EXPECT_EQ(c.GetCore(), a.GetCore());
}

TEST(FontTest, UnknownNamesFallBackToTheSystemFontUnderTheirName) {
  Font const unknown = Font::MakeNamed("No Such Family Anywhere", 17);
  EXPECT_EQ(unknown.GetNativeFont().family(), Font::MakeSystem(17).GetNativeFont().family());
  EXPECT_EQ(unknown.GetPointSize(), 17);
  EXPECT_EQ(Font::MakeNamed("No Such Family Anywhere", 17).GetCore(), unknown.GetCore());
  EXPECT_NE(unknown.GetCore(), Font::MakeSystem(17).GetCore());
}

TEST(FontTest, NativeFontsAreWrappedUncachedAndSizedInWholePoints) {
  QFont fractional(kPinnedFamily);
  fractional.setPointSizeF(12.7 * Font::kQtPointsPerPoint);
  Font const a = Font::FromNativeFont(fractional);
  EXPECT_EQ(a.GetPointSize(), 12);
  EXPECT_NE(Font::FromNativeFont(fractional).GetCore(), a.GetCore());

  // A font sized in pixels: at the offscreen platform's 96 dots per inch one
  // pixel is one point.
  QFont pixels(kPinnedFamily);
  pixels.setPixelSize(22);
  ASSERT_DOUBLE_EQ(QFontMetricsF(pixels).fontDpi(), 96.0);
  EXPECT_EQ(Font::FromNativeFont(pixels).GetPointSize(), 22);
}

TEST(FontTest, MetricsOfThePinnedFamily) {
  if (!HasPinnedFamily()) {
    GTEST_SKIP() << kPinnedFamily << " is not installed (Debian package fonts-dejavu-core)";
  }
  Font const font = Font::MakeNamed(kPinnedFamily, 20);
  ASSERT_EQ(QFontInfo(font.GetNativeFont()).family(), QString::fromLatin1(kPinnedFamily));
  // The family's design units per em are 2048: ascender 1901, descender 483,
  // cap height 1493, x height 1120. Hinting may round each to a whole pixel.
  EXPECT_NEAR(font.GetAscender(), 20 * 1901 / 2048.0, 1.0);
  EXPECT_NEAR(font.GetDescender(), 20 * 483 / 2048.0, 1.0);
  EXPECT_NEAR(font.GetCapHeight(), 20 * 1493 / 2048.0, 1.0);
  EXPECT_NEAR(font.GetXHeight(), 20 * 1120 / 2048.0, 1.0);
  // Twice the size, twice the metrics.
  Font const large = Font::MakeNamed(kPinnedFamily, 40);
  EXPECT_NEAR(large.GetAscender(), 2 * font.GetAscender(), 1.0);
  EXPECT_NEAR(large.GetDescender(), 2 * font.GetDescender(), 1.0);
}

TEST(FontTest, MonospacedDigitFontsGiveEveryDigitOneWidth) {
  if (!HasPinnedFamily()) {
    GTEST_SKIP() << kPinnedFamily << " is not installed (Debian package fonts-dejavu-core)";
  }
  for (Font const& font : {Font::MakeMonospacedDigitSystem(13), Font::MakeBoldMonospacedDigitSystem(13)}) {
    QFontMetricsF const metrics(font.GetNativeFont());
    double const width = metrics.horizontalAdvance(QLatin1Char('0'));
    EXPECT_GT(width, 0);
    for (char digit = '1'; digit <= '9'; ++digit) {
      EXPECT_NEAR(metrics.horizontalAdvance(QLatin1Char(digit)), width, 0.01) << digit;
    }
  }
}

TEST(FontDeathTest, SizesBelowOneAndNullCoresStopTheProgram) {
  for (Factory const& factory : Factories()) {
    EXPECT_DEATH(factory.make(0), "Check failed") << factory.name;
    EXPECT_DEATH(factory.make(-3), "Check failed") << factory.name;
  }
  EXPECT_DEATH(Font::FromCore(nullptr), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
