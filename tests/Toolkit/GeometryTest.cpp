#include "Toolkit/Geometry.hpp"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Main::Ui {
namespace {

TEST(GeometryTest, NearlyEqualUsesTheSinglePrecisionTolerance) {
  EXPECT_TRUE(IsNearlyEqual(1.0, 1.0009));
  EXPECT_TRUE(IsNearlyEqual(1.0, 1.001));  // 0.001 is below the widened single-precision constant
  EXPECT_FALSE(IsNearlyEqual(1.0, 1.0011));
  EXPECT_TRUE(IsNearlyEqual(Rect{{0, 0}, {10, 10}}, Rect{{0.0005, 0}, {10, 9.9995}}));
  EXPECT_FALSE(IsNearlyEqual(Rect{{0, 0}, {10, 10}}, Rect{{0, 0}, {10, 10.01}}));
}

TEST(GeometryTest, RoundsToThePixelGrid) {
  struct Case {
    double value;
    double pixelsPerPoint;
    double expected;
  } const cases[] = {
      {10.2, 1, 10}, {10.5, 1, 11}, {10.499, 1, 11},  // the nudge carries 10.499 over the half
      {10.25, 2, 10.5}, {10.2, 2, 10}, {-10.5, 1, -10}, {-10.6, 1, -11}, {0.3333, 3, 1.0 / 3},
  };
  for (Case const& c : cases) {
    EXPECT_DOUBLE_EQ(RoundPtToPixels(c.value, c.pixelsPerPoint), c.expected) << c.value << " at " << c.pixelsPerPoint;
  }
  EXPECT_TRUE(std::isnan(RoundPtToPixels(std::numeric_limits<double>::quiet_NaN(), 2)));
  EXPECT_TRUE(std::isinf(RoundPtToPixels(std::numeric_limits<double>::infinity(), 2)));
  EXPECT_EQ(CenterSizeInRectOnPixels({{10, 20}, {101, 50}}, 20, 10, 2), (Rect{{50.5, 40}, {20, 10}}));
}

TEST(GeometryTest, DirectionalRoundingMovesOnlyPastTheTolerance) {
  struct Case {
    double value;
    double pixelsPerPoint;
    double up;
    double down;
  } const cases[] = {
      {1.3, 1, 2, 1},         {1.0005, 1, 1, 1},   {1.7, 1, 2, 1},         {1.9995, 1, 2, 2},
      {10.0004, 1, 10, 10},   {10.3, 1, 11, 10},   {1.3, 2, 1.5, 1.0},     {1.2, 2, 1.5, 1.0},
      {-1.3, 1, -1, -2},      {0.5, 1, 1, 0},  // a half rounds away from zero, then the rule decides
      {2.0, 3, 2.0, 2.0},
  };
  for (Case const& c : cases) {
    EXPECT_DOUBLE_EQ(RoundToPixelsNearestOrUp(c.value, c.pixelsPerPoint), c.up)
        << c.value << " at " << c.pixelsPerPoint;
    EXPECT_DOUBLE_EQ(RoundToPixelsNearestOrDown(c.value, c.pixelsPerPoint), c.down)
        << c.value << " at " << c.pixelsPerPoint;
  }
}

TEST(GeometryTest, RectanglesGrowShrinkCentreAndContain) {
  Rect const r{{10, 20}, {4, 30}};
  EXPECT_EQ(OutsetRect(r, {1, 2, 3, 4}), (Rect{{9, 17}, {7, 37}}));
  EXPECT_EQ(InsetRect(r, {1, 2, 3, 4}), (Rect{{11, 23}, {1, 23}}));
  // Shrinking past nothing leaves an empty side, never a negative one.
  EXPECT_EQ(InsetRect(r, {3, 3, 20, 20}), (Rect{{13, 40}, {0, 0}}));
  EXPECT_EQ(CenterRectInRectOnPixels({{-5, -5}, {20, 10}}, {{10, 20}, {101, 50}}, 2), (Rect{{50.5, 40}, {20, 10}}));
  EXPECT_EQ(CenterRectInRectOnPixels({{0, 0}, {3, 3}}, {{0, 0}, {10, 10}}, 1), (Rect{{4, 4}, {3, 3}}));

  // The left and top edges are inside, the right and bottom ones outside; the
  // tolerance moves all four edges up and to the left.
  Rect const square{{0, 0}, {10, 10}};
  EXPECT_TRUE(RectContainsPointInset(square, {0, 0}));
  EXPECT_FALSE(RectContainsPointInset(square, {10, 5}));
  EXPECT_TRUE(RectContainsPointInset(square, {-0.5, 5}, 1.0));
  EXPECT_FALSE(RectContainsPointInset(square, {9.5, 5}, 1.0));
}

TEST(GeometryTest, RunsOnTheOffscreenPlatform) {
  ASSERT_NE(QGuiApplication::instance(), nullptr);
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

}  // namespace
}  // namespace Main::Ui
