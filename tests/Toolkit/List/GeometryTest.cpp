// Where the elements of a list lie in its document, from counts and metrics only.
#include <gtest/gtest.h>

#include "FakeSource.hpp"
#include "Toolkit/List/Geometry.hpp"

namespace Main::Ui::List {
namespace {

using Testing::FakeSource;

TEST(ListGeometryTest, FlatListWithSeparators) {
  FakeSource source(Testing::MakeFlatMetrics(40, true), {10});
  double const p = 2;
  EXPECT_EQ(ComputeRowTopPt(source, 0, 0, p), 0);
  EXPECT_EQ(ComputeRowTopPt(source, 0, 1, p), 40);
  EXPECT_EQ(ComputeRowTopPt(source, 0, 2, p), 80.5);
  EXPECT_EQ(ComputeContentHeightPt(source, p), 404.5);
  EXPECT_EQ(ComputeSectionTopPt(source, 0, p), 0);
  // A row itself starts below the separator that precedes it.
  EXPECT_EQ(ComputeElementTopPt(source, Position::MakeRow(0, 0), p), 0);
  EXPECT_EQ(ComputeElementTopPt(source, Position::MakeRow(0, 2), p), 81);
  EXPECT_EQ(ComputeSeparatorBeforePt(source, Position::MakeRow(0, 2), p), 0.5);
  EXPECT_EQ(ComputeSeparatorBeforePt(source, Position::MakeRow(0, 0), p), 0);
  // Without headers the header element has no height.
  EXPECT_EQ(ComputeElementHeightPt(source, Position::MakeSectionHeader(0), p), 0);
  EXPECT_EQ(ComputeElementHeightPt(source, Position::MakeRow(0, 3), p), 40);
}

TEST(ListGeometryTest, SectionsWithHeadersAndEmptySections) {
  FakeSource source(Testing::MakeHeaderMetrics(20, 36, true, true), {2, 3, 0, 1});
  double const p = 2;
  EXPECT_EQ(ComputeSectionTopPt(source, 1, p), 92.5);
  EXPECT_EQ(ComputeRowTopPt(source, 1, 0, p), 112.5);
  EXPECT_EQ(ComputeRowTopPt(source, 1, 2, p), 112.5 + 72.5);
  EXPECT_EQ(ComputeSectionTopPt(source, 2, p), 221.5);
  EXPECT_EQ(ComputeSectionTopPt(source, 3, p), 241.5);
  EXPECT_EQ(ComputeRowTopPt(source, 3, 0, p), 261.5);
  EXPECT_EQ(ComputeContentHeightPt(source, p), 297.5);
  EXPECT_EQ(ComputeElementHeightPt(source, Position::MakeSectionHeader(2), p), 20);
  EXPECT_EQ(ComputeElementTopPt(source, Position::MakeSectionHeader(2), p), 221.5);
}

TEST(ListGeometryTest, LengthsAreRoundedBeforeTheyAreMultiplied) {
  // 36.3 becomes 36.5 at two pixels per point; 10.2 becomes 10.
  FakeSource source(Testing::MakeHeaderMetrics(10.2, 36.3, true, false), {4, 4});
  EXPECT_EQ(ComputeSectionTopPt(source, 1, 2), 10 + 4 * 36.5 + 3 * 0.5);
  EXPECT_EQ(ComputeContentHeightPt(source, 2), 2 * (10 + 4 * 36.5 + 3 * 0.5));
  EXPECT_EQ(ComputeContentHeightPt(source, 1), 2 * (10 + 4 * 36 + 3 * 1));
}

TEST(ListGeometryTest, CostDependsOnSectionsNotRows) {
  FakeSource source(Testing::MakeFlatMetrics(20, true), {100000});
  EXPECT_EQ(ComputeRowTopPt(source, 0, 99999, 1), 99999 * 20.0 + 99998);
  EXPECT_EQ(ComputeContentHeightPt(source, 1), 100000 * 20.0 + 99999);
  EXPECT_LE(source.rowCountCalls, 2);
}

}  // namespace
}  // namespace Main::Ui::List
