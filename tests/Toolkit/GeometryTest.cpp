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

TEST(GeometryTest, RunsOnTheOffscreenPlatform) {
  ASSERT_NE(QGuiApplication::instance(), nullptr);
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

}  // namespace
}  // namespace Main::Ui
