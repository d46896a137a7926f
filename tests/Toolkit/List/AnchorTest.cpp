// The scroll anchor: its kinds and ids, reconciling it after the data changed,
// clamping, stepping and normalising it, and the visible range found from it.
// The walks are checked against a plain one-element-at-a-time reference, so
// that the jumps across a section's rows give the same answers.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "FakeSource.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/List/Anchor.hpp"
#include "Toolkit/List/Geometry.hpp"
#include "Toolkit/List/Metrics.hpp"

namespace Main::Ui::List {
namespace {

using Testing::FakeSource;

constexpr double kEps = kNearlyEqualTolerance;

LogicalAnchor MakeAnchor(Source& source) {
  return LogicalAnchor(source.MakeSectionLogicalId(), source.MakeRowLogicalId());
}

AnchorPosition RowAt(int64_t section, int64_t row, double offset) {
  return AnchorPosition{AnchorKind::Row, section, row, offset};
}
AnchorPosition SectionAt(int64_t section, double offset) {
  return AnchorPosition{AnchorKind::Section, section, 0, offset};
}

// Where the anchor puts the visible top in the document (no insets).
double VisibleTop(Source& source, LogicalAnchor const& anchor, double p) {
  return ComputeAnchorTargetScrollY(source, anchor, p, 0);
}

void Place(Source& source, LogicalAnchor& anchor, AnchorPosition const& position) {
  anchor.AssignPosition(position);
  source.FillSectionLogicalId(anchor.GetSectionLogicalId(), position.section);
  if (position.kind == AnchorKind::Row) {
    source.FillRowLogicalId(anchor.GetRowLogicalId(), position.section, position.row);
  }
}

TEST(ListAnchorTest, OperationsClearTheIdsTheyNoLongerUse) {
  FakeSource source(Testing::MakeFlatMetrics(40, false), {3, 2});
  LogicalAnchor anchor = MakeAnchor(source);
  EXPECT_TRUE(anchor.IsNone());
  EXPECT_EQ(anchor.GetElementPositionQ(), std::nullopt);

  Place(source, anchor, RowAt(1, 1, 7));
  EXPECT_EQ(anchor.GetRowPosition(), (RowPosition{1, 1}));
  EXPECT_EQ(anchor.GetElementPositionQ(), Position::MakeRow(1, 1));
  anchor.ReduceToSection();
  EXPECT_FALSE(anchor.GetSectionLogicalId()->IsEmpty());
  EXPECT_EQ(anchor.GetPosition(), SectionAt(1, 7));
  EXPECT_EQ(anchor.GetElementPositionQ(), Position::MakeSectionHeader(1));

  anchor.ExtendToRow(0);
  EXPECT_EQ(anchor.GetPosition(), RowAt(1, 0, 7));
  EXPECT_TRUE(anchor.GetRowLogicalId()->IsEmpty());
  EXPECT_FALSE(anchor.GetSectionLogicalId()->IsEmpty());

  Place(source, anchor, RowAt(0, 2, 3));
  anchor.SetRow(1, 0);
  EXPECT_TRUE(anchor.GetSectionLogicalId()->IsEmpty());
  EXPECT_TRUE(anchor.GetRowLogicalId()->IsEmpty());
  EXPECT_EQ(anchor.GetPosition(), RowAt(1, 0, 0));

  Place(source, anchor, RowAt(0, 2, 3));
  anchor.Reset();
  EXPECT_TRUE(anchor.IsNone());
  EXPECT_EQ(anchor.GetPosition(), AnchorPosition{});
  anchor.SetSection(1);
  EXPECT_TRUE(anchor.GetSectionLogicalId()->IsEmpty());
  EXPECT_EQ(anchor.GetPosition(), SectionAt(1, 0));
}

TEST(ListAnchorDeathTest, MisusesStopTheProgram) {
  struct Case {
    char const* name;
    std::function<void()> run;
  };
  auto withAnchor = [](AnchorKind kind, std::function<void(Source&, LogicalAnchor&)> body) {
    return [kind, body] {
      FakeSource source(Testing::MakeFlatMetrics(40, false), {3, 2});
      LogicalAnchor anchor = MakeAnchor(source);
      if (kind == AnchorKind::Section) {
        anchor.SetSection(1);
      } else if (kind == AnchorKind::Row) {
        anchor.SetRow(1, 1);
      }
      body(source, anchor);
    };
  };
  std::vector<Case> const cases = {
      {"null section id",
       [] {
         FakeSource source(Testing::MakeFlatMetrics(40, false), {1});
         LogicalAnchor anchor(nullptr, source.MakeRowLogicalId());
       }},
      {"null row id",
       [] {
         FakeSource source(Testing::MakeFlatMetrics(40, false), {1});
         LogicalAnchor anchor(source.MakeSectionLogicalId(), nullptr);
       }},
      {"filled id",
       [] {
         FakeSource source(Testing::MakeFlatMetrics(40, false), {1});
         SectionLogicalIdPtr id = source.MakeSectionLogicalId();
         source.FillSectionLogicalId(id.get(), 0);
         LogicalAnchor anchor(std::move(id), source.MakeRowLogicalId());
       }},
      {"extend a row", withAnchor(AnchorKind::Row, [](Source&, LogicalAnchor& a) { a.ExtendToRow(0); })},
      {"extend none", withAnchor(AnchorKind::None, [](Source&, LogicalAnchor& a) { a.ExtendToRow(0); })},
      {"reduce a section", withAnchor(AnchorKind::Section, [](Source&, LogicalAnchor& a) { a.ReduceToSection(); })},
      {"row id of a section", withAnchor(AnchorKind::Section, [](Source&, LogicalAnchor& a) { a.GetRowLogicalId(); })},
      {"row index of a section", withAnchor(AnchorKind::Section, [](Source&, LogicalAnchor& a) { a.GetRowIndex(); })},
      {"offset of none", withAnchor(AnchorKind::None, [](Source&, LogicalAnchor& a) { a.GetOffsetPt(); })},
      {"section id of none", withAnchor(AnchorKind::None, [](Source&, LogicalAnchor& a) { a.GetSectionLogicalId(); })},
      {"update none",
       withAnchor(AnchorKind::None, [](Source& s, LogicalAnchor& a) { UpdateAnchorFromScroll(s, a, 0, 0, 1); })},
      {"classify none",
       withAnchor(AnchorKind::None, [](Source& s, LogicalAnchor&) { ClassifyAnchorOffset(s, AnchorPosition{}, 1); })},
      {"reconcile with an empty section id",
       withAnchor(AnchorKind::Row, [](Source& s, LogicalAnchor& a) { ReconcileAnchor(s, a, 1); })},
      {"step a section without headers",
       withAnchor(AnchorKind::None, [](Source& s, LogicalAnchor&) { StepAnchorForward(s, SectionAt(0, 50), 1); })},
  };
  for (Case const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.name;
  }
}

TEST(ListAnchorTest, ScrollPositionAndAnchorConvertBothWaysWithATopInset) {
  FakeSource source(Testing::MakeHeaderMetrics(20, 36, true, false), {2, 3});
  double const p = 2;
  LogicalAnchor anchor = MakeAnchor(source);
  EXPECT_EQ(ComputeAnchorTargetScrollY(source, anchor, p, 10), -10);  // None: the document start

  Place(source, anchor, RowAt(1, 1, 0));
  for (double const inset : {0.0, 10.0}) {
    UpdateAnchorFromScroll(source, anchor, 140, inset, p);
    // Row (1, 1) starts at 112.5 + 36 + 0.5.
    EXPECT_DOUBLE_EQ(anchor.GetOffsetPt(), 140 + inset - 149) << inset;
    EXPECT_DOUBLE_EQ(ComputeAnchorTargetScrollY(source, anchor, p, inset), 140) << inset;
    // The row's top as seen from the top of the list's bounds.
    EXPECT_DOUBLE_EQ(ComputeAnchorTopInViewPt(anchor.GetPosition(), inset), 9) << inset;
  }
}

TEST(ListAnchorTest, ResetPutsTheContentAtTheTop) {
  FakeSource withHeaders(Testing::MakeHeaderMetrics(20, 36, true, false), {2});
  LogicalAnchor anchor = MakeAnchor(withHeaders);
  ResetAnchorToTop(withHeaders, anchor, 2);
  EXPECT_EQ(anchor.GetPosition(), RowAt(0, 0, -20));
  EXPECT_FALSE(anchor.GetRowLogicalId()->IsEmpty());
  EXPECT_EQ(VisibleTop(withHeaders, anchor, 2), 0);

  FakeSource emptyFirst(Testing::MakeHeaderMetrics(20, 36, true, false), {0, 2});
  LogicalAnchor sectionAnchor = MakeAnchor(emptyFirst);
  ResetAnchorToTop(emptyFirst, sectionAnchor, 2);
  EXPECT_EQ(sectionAnchor.GetPosition(), SectionAt(0, 0));
  EXPECT_FALSE(sectionAnchor.GetSectionLogicalId()->IsEmpty());
}

// Where the list places an element's view: a row below the separator that
// precedes it, a header at its section's top.
double FrameTop(Source& source, Position const& position, double p) {
  if (!position.IsRow()) {
    return ComputeSectionTopPt(source, position.GetSection(), p);
  }
  double const separator = position.GetRow() >= 1 ? GetSeparatorThicknessPt(source.GetMetrics(), p) : 0;
  return ComputeRowTopPt(source, position.GetSection(), position.GetRow(), p) + separator;
}

// What must not move on screen across a reload.
enum class Keeps {
  AnchoredView,  // the anchored element's view stays where it showed
  DocumentTop,   // nothing changed above: the visible top stays in the document
  Nothing,       // the anchored element went
};

// The shapes a reload can take, each with where the anchor lands.
TEST(ListAnchorTest, ReconcileFindsTheAnchoredElementAgain) {
  double const p = 2;
  Metrics const flat = Testing::MakeFlatMetrics(40, true);
  Metrics const headers = Testing::MakeHeaderMetrics(20, 36, true, false);
  struct Case {
    char const* name;
    Metrics metrics;
    std::vector<int64_t> rows;
    AnchorPosition before;
    std::function<void(FakeSource&)> change;
    AnchorPosition after;
    Keeps keeps;
  };
  std::vector<Case> const cases = {
      {"nothing changed", flat, {10}, RowAt(0, 4, 12), [](FakeSource&) {}, RowAt(0, 4, 12), Keeps::AnchoredView},
      {"rows inserted above",
       flat,
       {10},
       RowAt(0, 4, 12),
       [](FakeSource& s) { s.InsertRows(0, 1, 3); },
       RowAt(0, 7, 12),
       Keeps::AnchoredView},
      {"the first row becomes the second",
       flat,
       {10},
       RowAt(0, 0, 12),
       [](FakeSource& s) { s.InsertRows(0, 0, 1); },
       RowAt(0, 1, 12),
       Keeps::AnchoredView},
      {"the second row becomes the first",
       flat,
       {10},
       RowAt(0, 1, -0.25),
       [](FakeSource& s) { s.RemoveRows(0, 0, 1); },
       RowAt(0, 0, -0.25),
       Keeps::AnchoredView},
      {"rows removed below",
       flat,
       {10},
       RowAt(0, 4, 12),
       [](FakeSource& s) { s.RemoveRows(0, 6, 2); },
       RowAt(0, 4, 12),
       Keeps::DocumentTop},
      {"anchored row removed",
       flat,
       {10},
       RowAt(0, 4, 12),
       [](FakeSource& s) { s.RemoveRows(0, 4, 1); },
       RowAt(0, 4, 12),
       Keeps::DocumentTop},
      {"anchored last rows removed",
       flat,
       {10},
       RowAt(0, 8, 12),
       [](FakeSource& s) { s.RemoveRows(0, 5, 5); },
       RowAt(0, 4, 12),
       Keeps::Nothing},
      {"section inserted above",
       headers,
       {2, 3},
       RowAt(1, 2, 5),
       [](FakeSource& s) { s.InsertSection(0, 4); },
       RowAt(2, 2, 5),
       Keeps::AnchoredView},
      {"anchored section removed",
       headers,
       {2, 3, 1},
       RowAt(1, 2, 5),
       [](FakeSource& s) { s.RemoveSection(1); },
       RowAt(1, 0, -20),
       Keeps::Nothing},
      {"anchored last section removed",
       headers,
       {2, 3},
       RowAt(1, 2, 5),
       [](FakeSource& s) { s.RemoveSection(1); },
       RowAt(0, 0, -20),
       Keeps::Nothing},
      {"anchored section removed, next empty",
       headers,
       {2, 3, 0},
       RowAt(1, 2, 5),
       [](FakeSource& s) { s.RemoveSection(1); },
       SectionAt(1, 0),
       Keeps::Nothing},
      // The row is followed into its new section, where the index stays inside the count.
      {"anchored row moved to another section",
       headers,
       {6, 2},
       RowAt(1, 1, 5),
       [](FakeSource& s) { s.MoveRow(1, 1, 0, 5); },
       RowAt(0, 5, 5),
       Keeps::AnchoredView},
      {"empty section gets rows",
       headers,
       {2, 0, 1},
       SectionAt(1, 8),
       [](FakeSource& s) { s.InsertRows(1, 0, 2); },
       RowAt(1, 0, -12),
       Keeps::DocumentTop},
      {"anchored section emptied",
       headers,
       {2, 3},
       RowAt(1, 1, 5),
       [](FakeSource& s) { s.RemoveRows(1, 0, 3); },
       SectionAt(1, 0),
       Keeps::Nothing},
      {"everything removed",
       headers,
       {2, 3},
       RowAt(1, 1, 5),
       [](FakeSource& s) {
         s.RemoveSection(1);
         s.RemoveSection(0);
       },
       AnchorPosition{},
       Keeps::Nothing},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSource source(c.metrics, c.rows);
    LogicalAnchor anchor = MakeAnchor(source);
    Place(source, anchor, c.before);
    double const topBefore = VisibleTop(source, anchor, p);
    double const viewBefore = FrameTop(source, *ToElementPositionQ(c.before), p) - topBefore;
    c.change(source);
    ReconcileAnchor(source, anchor, p);
    EXPECT_EQ(anchor.GetPosition(), c.after);
    if (c.keeps == Keeps::AnchoredView) {
      EXPECT_DOUBLE_EQ(FrameTop(source, *anchor.GetElementPositionQ(), p) - VisibleTop(source, anchor, p), viewBefore);
    } else if (c.keeps == Keeps::DocumentTop) {
      EXPECT_DOUBLE_EQ(VisibleTop(source, anchor, p), topBefore);
    }
    if (!anchor.IsNone()) {
      // The ids name the anchored element again.
      EXPECT_TRUE(source.IsSectionLogicalIdValid(anchor.GetSectionLogicalId()));
      EXPECT_EQ(source.FindSectionIndex(anchor.GetSectionLogicalId()), c.after.section);
      if (anchor.GetKind() == AnchorKind::Row) {
        EXPECT_EQ(source.FindRowPosition(anchor.GetRowLogicalId()), (RowPosition{c.after.section, c.after.row}));
      }
    }
  }
}

TEST(ListAnchorTest, ReconcileOfANoneAnchor) {
  FakeSource empty(Testing::MakeFlatMetrics(40, false), {});
  LogicalAnchor anchor = MakeAnchor(empty);
  ReconcileAnchor(empty, anchor, 1);
  EXPECT_TRUE(anchor.IsNone());
  empty.InsertSection(0, 3);
  ReconcileAnchor(empty, anchor, 1);
  EXPECT_EQ(anchor.GetPosition(), RowAt(0, 0, 0));
}

TEST(ListAnchorTest, ClampKeepsTheContentDownToTheViewportBottom) {
  double const p = 1;
  FakeSource source(Testing::MakeFlatMetrics(40, false), {10});  // 400 points
  struct Case {
    AnchorPosition before;
    double viewport;
    double visibleTopAfter;
  };
  std::vector<Case> const cases = {
      {RowAt(0, 2, 10), 200, 90},    // enough content below: unchanged
      {RowAt(0, 8, 10), 200, 200},   // would end above the bottom: pulled down to 400 - 200
      {RowAt(0, 5, 0), 200, 200},    // ends exactly at the bottom
      {RowAt(0, 1, 0), 500, 0},      // shorter than the viewport: starts at the top
      {RowAt(0, 0, -30), 500, -30},  // pulled below the top: left alone
  };
  for (Case const& c : cases) {
    LogicalAnchor anchor = MakeAnchor(source);
    Place(source, anchor, c.before);
    ClampAnchorToContent(source, anchor, ComputeContentHeightPt(source, p), c.viewport, p);
    EXPECT_DOUBLE_EQ(VisibleTop(source, anchor, p), c.visibleTopAfter) << c.before.row;
    EXPECT_EQ(anchor.GetRowPosition(), (RowPosition{0, c.before.row}));
  }
}

TEST(ListAnchorTest, ClassifyPlacesTheScrollPositionAgainstTheElement) {
  FakeSource headers(Testing::MakeHeaderMetrics(20, 36, true, false), {0, 1});
  FakeSource flat(Testing::MakeFlatMetrics(40, false), {0, 1});
  using C = AnchorOffsetClass;
  struct Case {
    Source* source;
    AnchorPosition position;
    C expected;
  };
  std::vector<Case> const cases = {
      {&headers, RowAt(1, 0, -0.01), C::Above}, {&headers, RowAt(1, 0, -0.0005), C::Inside},
      {&headers, RowAt(1, 0, 35.9), C::Inside}, {&headers, RowAt(1, 0, 35.9995), C::Past},
      {&headers, SectionAt(0, -1), C::Above},   {&headers, SectionAt(0, 19.9), C::Inside},
      {&headers, SectionAt(0, 20), C::Past},    {&flat, SectionAt(0, 0.0005), C::Inside},
      {&flat, SectionAt(0, 0.01), C::Past},     {&flat, SectionAt(0, -0.01), C::Above},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(ClassifyAnchorOffset(*c.source, c.position, 2), c.expected)
        << static_cast<int>(c.position.kind) << " " << c.position.offset;
  }
}

TEST(ListAnchorTest, StepsDescribeTheSameScrollPosition) {
  FakeSource source(Testing::MakeHeaderMetrics(20, 36, true, false), {2, 3, 0, 1});
  double const p = 2;
  // The worked case: the last row of section 0, 50 points in.
  EXPECT_EQ(StepAnchorForward(source, RowAt(0, 1, 50), p), RowAt(1, 0, -6));
  EXPECT_EQ(StepAnchorBackward(source, RowAt(1, 0, -6), p), RowAt(0, 1, 50));
  EXPECT_EQ(StepAnchorBackward(source, RowAt(0, 0, 3), p), std::nullopt);
  EXPECT_EQ(StepAnchorForward(source, RowAt(3, 0, 3), p), std::nullopt);

  // Every step keeps the scroll position, and back undoes forth.
  std::vector<AnchorPosition> const positions = {RowAt(0, 0, 5), RowAt(0, 1, 5),  RowAt(1, 0, 5), RowAt(1, 1, 5),
                                                 RowAt(1, 2, 5), SectionAt(2, 5), RowAt(3, 0, 5)};
  for (size_t i = 0; i + 1 < positions.size(); ++i) {
    std::optional<AnchorPosition> const next = StepAnchorForward(source, positions[i], p);
    ASSERT_TRUE(next.has_value()) << i;
    EXPECT_EQ(next->section, positions[i + 1].section) << i;
    EXPECT_EQ(next->kind, positions[i + 1].kind) << i;
    EXPECT_EQ(next->row, positions[i + 1].row) << i;
    double const before = ComputeElementTopPt(source, *ToElementPositionQ(positions[i]), p) + positions[i].offset;
    double const after = ComputeElementTopPt(source, *ToElementPositionQ(*next), p) + next->offset;
    EXPECT_DOUBLE_EQ(after, before) << i;
    EXPECT_EQ(StepAnchorBackward(source, *next, p), positions[i]) << i;
  }
}

// NormalizeAnchor as the walk states it, one element at a time.
std::optional<AnchorPosition> ReferenceNormalize(Source& source, AnchorPosition const& start, double p) {
  AnchorOffsetClass const k = ClassifyAnchorOffset(source, start, p);
  if (k == AnchorOffsetClass::Inside) {
    return std::nullopt;
  }
  std::optional<AnchorPosition> remembered;
  AnchorPosition x = start;
  for (;;) {
    std::optional<AnchorPosition> const candidate =
        k == AnchorOffsetClass::Past ? StepAnchorForward(source, x, p) : StepAnchorBackward(source, x, p);
    if (!candidate) {
      return remembered;
    }
    AnchorOffsetClass const c = ClassifyAnchorOffset(source, *candidate, p);
    if (c == k) {
      remembered = candidate;
      x = *candidate;
    } else {
      return c == AnchorOffsetClass::Inside ? candidate : remembered;
    }
  }
}

TEST(ListAnchorTest, NormalizeMovesOntoTheElementUnderTheScrollPosition) {
  double const p = 2;
  {
    // 30 points into a 40-point row, then 50 points down.
    FakeSource source(Testing::MakeFlatMetrics(40, true), {10});
    LogicalAnchor anchor = MakeAnchor(source);
    Place(source, anchor, RowAt(0, 3, 30 + 50));
    NormalizeAnchor(source, anchor, p);
    EXPECT_EQ(anchor.GetPosition(), RowAt(0, 4, 39.5));
    EXPECT_EQ(source.FindRowPosition(anchor.GetRowLogicalId()), (RowPosition{0, 4}));
  }
  // Against the reference walk, over shapes and offsets far in both directions.
  struct Shape {
    Metrics metrics;
    std::vector<int64_t> rows;
    AnchorPosition start;
  };
  std::vector<Shape> const shapes = {
      {Testing::MakeFlatMetrics(40, true), {10}, RowAt(0, 4, 0)},
      {Testing::MakeFlatMetrics(40, false), {7}, RowAt(0, 0, 0)},
      {Testing::MakeFlatMetrics(30, true), {3, 5, 4}, RowAt(1, 2, 0)},
      {Testing::MakeHeaderMetrics(20, 36, true, false), {2, 3, 0, 1, 6}, RowAt(1, 1, 0)},
      {Testing::MakeHeaderMetrics(20, 36, true, false), {0, 4, 0, 0, 5}, SectionAt(2, 0)},
      {Testing::MakeHeaderMetrics(24, 36.3, false, false), {9, 1, 12}, RowAt(2, 5, 0)},
  };
  for (Shape const& shape : shapes) {
    FakeSource source(shape.metrics, shape.rows);
    for (double const density : {1.0, 1.5, 2.0}) {
      for (double delta = -700; delta <= 700; delta += 0.25) {
        SCOPED_TRACE(density);
        AnchorPosition start = shape.start;
        start.offset = delta;
        LogicalAnchor anchor = MakeAnchor(source);
        Place(source, anchor, start);
        NormalizeAnchor(source, anchor, density);
        std::optional<AnchorPosition> const expected = ReferenceNormalize(source, start, density);
        AnchorPosition const wanted = expected.value_or(start);
        ASSERT_EQ(anchor.GetKind(), wanted.kind) << delta;
        ASSERT_EQ(anchor.GetPosition().section, wanted.section) << delta;
        ASSERT_EQ(anchor.GetPosition().row, wanted.row) << delta;
        ASSERT_NEAR(anchor.GetPosition().offset, wanted.offset, 1e-9) << delta;
      }
    }
  }
}

TEST(ListAnchorTest, NormalizeCrossesAHugeSectionWithoutVisitingItsRows) {
  FakeSource source(Testing::MakeFlatMetrics(20, true), {100000});
  LogicalAnchor anchor = MakeAnchor(source);
  Place(source, anchor, RowAt(0, 0, 0));
  source.rowCountCalls = 0;
  anchor.SetOffsetPt(75000 * 21.0 + 3);
  NormalizeAnchor(source, anchor, 1);
  EXPECT_EQ(anchor.GetPosition(), RowAt(0, 75000, 3));
  anchor.SetOffsetPt(-75000 * 21.0 + 4);
  NormalizeAnchor(source, anchor, 1);
  EXPECT_EQ(anchor.GetPosition(), RowAt(0, 0, 4));
  anchor.SetOffsetPt(1e9);
  NormalizeAnchor(source, anchor, 1);
  EXPECT_EQ(anchor.GetRowIndex(), 99999);
  EXPECT_LE(source.rowCountCalls, 20);
}

// The visible-range walks as stated, one element at a time.
Position ReferenceFirst(Source& source, double d, double p, Position x) {
  while (d >= kEps) {
    std::optional<Position> const q = GetPreviousPositionQ(source, x);
    if (!q) {
      break;
    }
    d -= ComputeSeparatorBeforePt(source, x, p);
    if (d < kEps) {
      break;
    }
    d -= ComputeElementHeightPt(source, *q, p);
    x = *q;
  }
  return x;
}

Position ReferenceLast(Source& source, double e, double p, Position x) {
  if (e >= kEps) {
    e -= ComputeElementHeightPt(source, x, p);
    while (e >= kEps) {
      std::optional<Position> const q = GetNextPositionQ(source, x);
      if (!q) {
        break;
      }
      e -= ComputeSeparatorBeforePt(source, *q, p);
      if (e < kEps) {
        break;
      }
      x = *q;
      e -= ComputeElementHeightPt(source, *q, p);
    }
  }
  return x;
}

TEST(ListAnchorTest, VisibleRangeCoversEveryElementThatShowsInTheBounds) {
  double const p = 2;
  {
    // Row 5 starts 10 points above the top of a 100-point list: rows 5 to 7 show.
    FakeSource source(Testing::MakeFlatMetrics(40, true), {20});
    EXPECT_EQ(FindFirstVisiblePosition(source, -10, p, Position::MakeRow(0, 5)), Position::MakeRow(0, 5));
    EXPECT_EQ(FindLastVisiblePosition(source, 110, p, Position::MakeRow(0, 5)), Position::MakeRow(0, 7));
    // Only the separator below row 6 shows under row 6: the next row stays out.
    EXPECT_EQ(FindLastVisiblePosition(source, 80.75, p, Position::MakeRow(0, 5)), Position::MakeRow(0, 6));
    // Row 5 starts 0.25 below the top: the separator above it shows, row 4 does not.
    EXPECT_EQ(FindFirstVisiblePosition(source, 0.25, p, Position::MakeRow(0, 5)), Position::MakeRow(0, 5));
    EXPECT_EQ(FindFirstVisiblePosition(source, 0.75, p, Position::MakeRow(0, 5)), Position::MakeRow(0, 4));
  }
  struct Shape {
    Metrics metrics;
    std::vector<int64_t> rows;
    Position anchor;
  };
  std::vector<Shape> const shapes = {
      {Testing::MakeFlatMetrics(40, true), {30}, Position::MakeRow(0, 15)},
      {Testing::MakeFlatMetrics(30, false), {4, 6, 5}, Position::MakeRow(1, 3)},
      {Testing::MakeHeaderMetrics(20, 36, true, false), {3, 0, 0, 7, 2}, Position::MakeRow(3, 2)},
      {Testing::MakeHeaderMetrics(20, 36, true, false), {3, 0, 0, 7, 2}, Position::MakeSectionHeader(2)},
  };
  for (Shape const& shape : shapes) {
    FakeSource source(shape.metrics, shape.rows);
    for (double const density : {1.0, 1.5, 2.0}) {
      for (double d = -400; d <= 400; d += 0.25) {
        ASSERT_EQ(FindFirstVisiblePosition(source, d, density, shape.anchor),
                  ReferenceFirst(source, d, density, shape.anchor))
            << d << " at " << density;
        ASSERT_EQ(FindLastVisiblePosition(source, d, density, shape.anchor),
                  ReferenceLast(source, d, density, shape.anchor))
            << d << " at " << density;
      }
    }
  }
}

TEST(ListAnchorTest, VisibleRangeOfAHugeSectionCostsNoWalkOverItsRows) {
  FakeSource source(Testing::MakeFlatMetrics(20, true), {100000});
  source.rowCountCalls = 0;
  EXPECT_EQ(FindLastVisiblePosition(source, 1e9, 1, Position::MakeRow(0, 0)), Position::MakeRow(0, 99999));
  EXPECT_EQ(FindFirstVisiblePosition(source, 1e9, 1, Position::MakeRow(0, 99999)), Position::MakeSectionHeader(0));
  EXPECT_EQ(FindLastVisiblePosition(source, 21 * 500 + 5, 1, Position::MakeRow(0, 100)), Position::MakeRow(0, 600));
  EXPECT_LE(source.rowCountCalls, 20);
}

TEST(ListAnchorTest, ShortContentEndsWithTheAnchorAtTheTop) {
  // A rebuild of a list with less content than its viewport.
  double const p = 1;
  FakeSource source(Testing::MakeFlatMetrics(40, true), {3});
  LogicalAnchor anchor = MakeAnchor(source);
  Place(source, anchor, RowAt(0, 2, 15));
  ReconcileAnchor(source, anchor, p);
  ClampAnchorToContent(source, anchor, ComputeContentHeightPt(source, p), 300, p);
  NormalizeAnchor(source, anchor, p);
  EXPECT_EQ(anchor.GetPosition(), RowAt(0, 0, 0));
  EXPECT_EQ(VisibleTop(source, anchor, p), 0);
}

}  // namespace
}  // namespace Main::Ui::List
