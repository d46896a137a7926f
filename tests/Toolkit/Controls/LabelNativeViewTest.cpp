// The native label: its measurements against the pinned font's metrics,
// truncation with "…", wrapping up to a maximum line count, alignment, what it
// draws in light and dark, and its accessibility.
#include <QAccessible>
#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "Toolkit/Appearance.hpp"
#include "Toolkit/ColorCore.hpp"
#include "Toolkit/Controls/NativeLabelView.hpp"

namespace Main::Ui {
namespace {

constexpr char kLongText[] = "The quick brown fox jumps over the lazy dog";

Font PinnedFont() { return Font::MakeNamed("DejaVu Sans", 13); }

double Up(double value, double ppp) { return RoundToPixelsNearestOrUp(value, ppp); }

bool IsOnGrid(double value, double ppp) { return std::abs(value * ppp - std::round(value * ppp)) < 1e-6; }

// The columns and rows holding ink, in image pixels.
struct InkBox {
  int left = -1;
  int right = -1;
  int top = -1;
  int bottom = -1;
  bool IsEmpty() const { return left < 0; }
};

InkBox FindInk(QImage const& image) {
  InkBox box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).alpha() > 60) {
        box.left = box.left < 0 ? x : std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = box.top < 0 ? y : box.top;
        box.bottom = y;
      }
    }
  }
  return box;
}

// The label drawn alone at two pixels per point on a transparent image.
QImage Render(NativeLabelView& label) {
  QImage image(label.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

class LabelNativeViewTest : public ::testing::Test {
 protected:
  LabelNativeViewTest() { label.SetFont(PinnedFont()); }

  Size Natural(double ppp) {
    Size size;
    label.ComputeUnboundedGeometry(ppp, &size, nullptr);
    return size;
  }
  double HeightFor(double width, double ppp) {
    double height = 0;
    label.ComputeWidthBoundedGeometry(width, ppp, &height, nullptr);
    return height;
  }

  NativeLabelView label;
  QFontMetricsF metrics{PinnedFont().GetNativeFont()};
};

TEST_F(LabelNativeViewTest, OneLineMeasuresItsTextOnThePixelGridAndBaselinesFollowTheFont) {
  Font const font = PinnedFont();
  for (double const ppp : {1.0, 2.0}) {
    // An empty text is one line high, with its baseline at the ascender.
    label.SetText("");
    EXPECT_EQ(Natural(ppp).width, 0);
    EXPECT_EQ(Natural(ppp).height, Up(font.GetAscender(), ppp) + Up(font.GetDescender(), ppp));
    EXPECT_EQ(label.ComputeFirstBaselineYPt(ppp), Up(font.GetAscender(), ppp));

    label.SetText("Hello, World");
    Size const size = Natural(ppp);
    EXPECT_NEAR(size.width, metrics.horizontalAdvance("Hello, World"), 1.0) << ppp;
    EXPECT_TRUE(IsOnGrid(size.width, ppp) && IsOnGrid(size.height, ppp)) << size.width << " " << size.height;
    EXPECT_EQ(size.height, Up(font.GetAscender(), ppp) + Up(font.GetDescender(), ppp));
    double const baseline = label.ComputeFirstBaselineYPt(ppp);
    EXPECT_EQ(baseline, RoundPtToPixels(font.GetAscender(), ppp));
    EXPECT_EQ(label.ComputeFirstCenterlineYPt(ppp),
              baseline - ComputeCenterlineOffsetPt(font.GetCapHeight(), font.GetXHeight(), ppp));

    // The ink lies inside the size: below the ascender's top (capitals are
    // lower), above the bottom (no descender in this text), never outside.
    Inset inset;
    label.ComputeUnboundedGeometry(ppp, nullptr, &inset);
    EXPECT_GE(inset.left, 0);
    EXPECT_GE(inset.right, 0);
    EXPECT_GT(inset.top, 0);
    EXPECT_GT(inset.bottom, 0);
    EXPECT_LT(inset.left + inset.right, 3);
  }
  // A trailing line break adds nothing to a one-line label's width.
  label.SetText("Hello, World");
  double const width = Natural(1).width;
  label.SetText("Hello, World\nmore");
  EXPECT_EQ(Natural(1).width, width);
}

TEST_F(LabelNativeViewTest, ALabelFramedAtItsNaturalSizeShowsItsWholeText) {
  label.SetEllipsisize(true);
  for (Font const& font : {PinnedFont(), Font::MakeItalicSystem(15), Font::MakeSystem(11), Font::MakeBoldSystem(22)}) {
    label.SetFont(font);
    for (char const* text : {"Show in Files", "Regular system text at the system size", "Italic, 15 points"}) {
      label.SetText(text);
      for (double const ppp : {1.0, 2.0}) {
        label.SetFramePt({{0, 0}, Natural(ppp)});
        EXPECT_EQ(label.ComputeDrawnText(ppp).GetStdString(), text)
            << font.GetNativeFont().toString().toStdString() << " @" << ppp;
      }
    }
  }
}

TEST_F(LabelNativeViewTest, AUnilineLabelTooNarrowEndsWithAnEllipsisInsideItsFrame) {
  label.SetText(kLongText);
  label.SetEllipsisize(true);
  double const naturalWidth = Natural(2).width;
  label.SetFramePt({{0, 0}, {120, Natural(2).height}});
  String const drawn = label.ComputeDrawnText(2);
  std::string const& text = drawn.GetStdString();
  ASSERT_GT(text.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 3), "…");
  EXPECT_EQ(text.substr(0, 10), "The quick ");
  EXPECT_NE(text[text.size() - 4], ' ');
  Inset const inset = label.ComputeVisibleTextInsetPt(2);
  EXPECT_GE(inset.right, 0);
  EXPECT_LT(inset.left, 2);

  QImage const image = Render(label);
  InkBox const ink = FindInk(image);
  ASSERT_FALSE(ink.IsEmpty());
  // The ink ends where the layout says, inside the frame (the widget would
  // clip anything further, so the layout's own inset is what proves it).
  EXPECT_NEAR((ink.right + 1) / 2.0, 120 - inset.right, 2.0);
  EXPECT_GT(ink.right, 2 * 60);  // the line still fills most of the frame
  EXPECT_LT(ink.left, 4);

  // A word longer than the frame is cut inside it.
  label.SetText("Incomprehensibilities");
  label.SetFramePt({{0, 0}, {60, Natural(2).height}});
  EXPECT_EQ(label.ComputeDrawnText(2).GetStdString().substr(0, 3), "Inc");
  EXPECT_EQ(label.ComputeDrawnText(2).GetStdString().substr(label.ComputeDrawnText(2).GetSize() - 3), "…");
  EXPECT_LT(FindInk(Render(label)).right, 2 * 60);

  // Without the ellipsis the label shows the words that fit.
  label.SetText(kLongText);
  label.SetEllipsisize(false);
  label.SetFramePt({{0, 0}, {120, Natural(2).height}});
  EXPECT_EQ(label.ComputeDrawnText(2).GetStdString(), "The quick brown ");
  EXPECT_GT(naturalWidth, 200);
}

TEST_F(LabelNativeViewTest, ALineBreakEndsAUnilineLabelsFirstLineWithTheEllipsisRightAfterItsWords) {
  label.SetText("Two words\nsecond line");
  label.SetEllipsisize(true);
  label.SetFramePt({{0, 0}, Natural(1)});
  EXPECT_EQ(label.ComputeDrawnText(1).GetStdString(), "Two words…");
  EXPECT_NEAR(Natural(1).width, metrics.horizontalAdvance(QString("Two words") + QChar(0x2026)), 2.0);
  label.SetEllipsisize(false);
  label.SetFramePt({{0, 0}, Natural(1)});
  EXPECT_EQ(label.ComputeDrawnText(1).GetStdString(), "Two words");
  // A break at the very end starts no line of its own: nothing is cut.
  label.SetEllipsisize(true);
  label.SetText("Two words\n");
  label.SetFramePt({{0, 0}, Natural(1)});
  EXPECT_EQ(label.ComputeDrawnText(1).GetStdString(), "Two words");
  label.SetMaxLineCountQ(std::nullopt);
  EXPECT_EQ(Natural(1).height, Up(PinnedFont().GetAscender(), 1) + Up(PinnedFont().GetDescender(), 1));
}

TEST_F(LabelNativeViewTest, AMultilineLabelGrowsAsItNarrowsUpToItsMaximumLineCount) {
  label.SetText(kLongText);
  label.SetMaxLineCountQ(std::nullopt);
  double const lineHeight = Natural(1).height;
  EXPECT_EQ(HeightFor(1000, 1), lineHeight);
  double const at200 = HeightFor(200, 1);
  double const at100 = HeightFor(100, 1);
  EXPECT_GT(at200, lineHeight);
  EXPECT_GT(at100, at200);
  EXPECT_TRUE(IsOnGrid(HeightFor(100, 2), 2));

  label.SetMaxLineCountQ(2);
  double const twoLines = HeightFor(100, 1);
  EXPECT_EQ(twoLines, at200);  // 200 points hold the text in two lines
  EXPECT_EQ(HeightFor(60, 1), twoLines);  // narrower still: no taller
  EXPECT_LT(twoLines, at100);

  // Drawn at that size, the second line ends with the ellipsis.
  label.SetEllipsisize(true);
  label.SetFramePt({{0, 0}, {100, twoLines}});
  String const drawn = label.ComputeDrawnText(1);
  EXPECT_EQ(std::count(drawn.GetStdString().begin(), drawn.GetStdString().end(), '\n'), 1) << drawn.GetStdString();
  EXPECT_EQ(drawn.GetStdString().substr(drawn.GetSize() - 3), "…");
  // Bounds too short for the second line show the first, cut.
  label.SetFramePt({{0, 0}, {100, lineHeight}});
  EXPECT_EQ(label.ComputeDrawnText(1).GetStdString().find('\n'), std::string::npos);
  EXPECT_EQ(label.ComputeDrawnText(1).GetStdString().substr(label.ComputeDrawnText(1).GetSize() - 3), "…");
}

TEST_F(LabelNativeViewTest, AlignmentPlacesTheInkInTheFrame) {
  label.SetText("Backups");
  Size const natural = Natural(1);
  label.SetFramePt({{0, 0}, {natural.width + 100, natural.height}});
  struct Case {
    Halignment alignment;
    double leftMin;
    double leftMax;
  };
  for (Case const& c : {Case{Halignment::Left, 0, 2}, Case{Halignment::Center, 48, 52},
                        Case{Halignment::Right, 98, 102}, Case{static_cast<Halignment>(9), 0, 2}}) {
    label.SetHalignment(c.alignment);
    Inset const inset = label.ComputeVisibleTextInsetPt(1);
    EXPECT_GE(inset.left, c.leftMin) << static_cast<int>(c.alignment);
    EXPECT_LE(inset.left, c.leftMax) << static_cast<int>(c.alignment);
    InkBox const ink = FindInk(Render(label));
    EXPECT_NEAR(ink.left / 2.0, inset.left, 1.0) << static_cast<int>(c.alignment);
    EXPECT_NEAR(natural.width + 100 - (ink.right + 1) / 2.0, inset.right, 2.0) << static_cast<int>(c.alignment);
  }
}

TEST_F(LabelNativeViewTest, TextColourFollowsTheAppearanceAndUnderlineSpansTheText) {
  label.SetText("Settings");
  Size const natural = Natural(2);
  label.SetFramePt({{0, 0}, natural});
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    ScopedForcedAppearance const forced(appearance);
    QImage const image = Render(label);
    // The most opaque pixel of the text is the label colour of the appearance.
    QColor strongest(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        QColor const pixel = image.pixelColor(x, y);
        if (pixel.alpha() > strongest.alpha()) {
          strongest = pixel;
        }
      }
    }
    QColor const expected = StandardLabelColor().GetNativeColor();
    EXPECT_GT(strongest.alpha(), 240);
    EXPECT_NEAR(strongest.lightness(), expected.lightness(), 30) << static_cast<int>(appearance);
    if (appearance == Appearance::Dark) {
      EXPECT_GT(strongest.lightness(), 180);
    } else {
      EXPECT_LT(strongest.lightness(), 80);
    }
  }

  // Underlined, a row below the baseline carries ink across most of the text.
  InkBox const plain = FindInk(Render(label));
  label.SetUnderline(true);
  QImage const underlined = Render(label);
  InkBox const ink = FindInk(underlined);
  int bestRun = 0;
  for (int y = static_cast<int>(label.ComputeFirstBaselineYPt(2) * 2); y < underlined.height(); ++y) {
    int run = 0;
    for (int x = 0; x < underlined.width(); ++x) {
      run += underlined.pixelColor(x, y).alpha() > 60 ? 1 : 0;
    }
    bestRun = std::max(bestRun, run);
  }
  EXPECT_GT(bestRun, (plain.right - plain.left) * 8 / 10);
  EXPECT_GE(ink.bottom, plain.bottom);
}

TEST_F(LabelNativeViewTest, IsStaticTextNamedByItsTextAndLetsClicksThrough) {
  label.SetText("Destination");
  EXPECT_EQ(label.GetHitTestingMode(), 1u);
  EXPECT_TRUE(label.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(&label);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::StaticText);
  EXPECT_EQ(accessible->text(QAccessible::Name), QString("Destination"));
  label.SetText("History");
  EXPECT_EQ(accessible->text(QAccessible::Name), QString("History"));
  EXPECT_FALSE(accessible->state().focusable);
}

TEST(LabelNativeViewDeathTest, AMaximumLineCountBelowOneStopsTheProgram) {
  NativeLabelView label;
  EXPECT_DEATH(label.SetMaxLineCountQ(0), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
