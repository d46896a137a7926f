// The list view in a window: only the visible elements have views, reused
// through the pool as the list scrolls; reloads keep the visible rows where
// they were and coalesce into one rebuild; attaching sources; floating
// headers; filler separators; resizing.
#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "FakeSource.hpp"
#include "ListTestSupport.hpp"
#include "Toolkit/List/ListView.hpp"

namespace Main::Ui::List {
namespace {

using Testing::FakeRowView;
using Testing::FakeSource;
using Testing::ShownList;

// Rows of 40 points with one-point separators: row r's view starts at 41 r.
constexpr double kPitch = 41;

std::set<int64_t> ShownRows(ShownList const& shown) {
  std::set<int64_t> rows;
  for (auto const& [position, entry] : shown.State().rowViews) {
    rows.insert(position.row);
  }
  return rows;
}

std::set<int64_t> RowRange(int64_t first, int64_t last) {
  std::set<int64_t> rows;
  for (int64_t r = first; r <= last; ++r) {
    rows.insert(r);
  }
  return rows;
}

TEST(ListViewTest, OnlyVisibleRowsHaveViewsPlacedOnTheGeometryAndReusedWhileScrolling) {
  FakeSource source(Testing::MakeFlatMetrics(40, true), {1000});
  ShownList shown(&source, {200, 300});
  ASSERT_EQ(shown.list->GetPixelsPerPoint(), 1.0);
  double const width = shown.list->GetVerticalOverflow(1).extentPt;

  // 300 points show rows 0 to 7 (row 7 ends at 327), the separator below row
  // 7 and those between them.
  EXPECT_EQ(ShownRows(shown), RowRange(0, 7));
  EXPECT_EQ(shown.State().separatorViews.size(), 8u);
  EXPECT_EQ(shown.DocumentSubviewCount(), 16u);
  EXPECT_EQ(*shown.Core()->GetDocumentHeightQ(), 1000 * 40 + 999);
  for (int64_t r = 0; r <= 7; ++r) {
    FakeRowView* const view = shown.RowViewAt(0, r);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->configuredRow, (RowPosition{0, r}));
    EXPECT_EQ(view->GetFramePt(), (Rect{{0, kPitch * r}, {width, 40}})) << r;
  }
  for (int64_t r = 1; r <= 8; ++r) {
    auto const found = shown.State().separatorViews.find(RowPosition{0, r});
    ASSERT_NE(found, shown.State().separatorViews.end()) << r;
    EXPECT_EQ(found->second->GetFramePt(), (Rect{{0, kPitch * r - 1}, {width, 1}})) << r;
  }
  EXPECT_EQ(source.rowViewsMade, 8);

  // Three rows down: the three views that left come back for the new rows.
  // The separator above row 3 lies just above the bounds and stays too.
  shown.ScrollTo(3 * kPitch);
  EXPECT_EQ(ShownRows(shown), RowRange(3, 10));
  EXPECT_EQ(source.rowViewsMade, 8);
  EXPECT_EQ(shown.RowViewAt(0, 10)->configuredRow, (RowPosition{0, 10}));
  EXPECT_EQ(shown.DocumentSubviewCount(), 17u);

  // Less than a row: the range stays, nothing is made or configured.
  int64_t const configures = source.rowConfigures;
  shown.ScrollTo(3 * kPitch + 10);
  EXPECT_EQ(ShownRows(shown), RowRange(3, 10));
  EXPECT_EQ(source.rowConfigures, configures);
  EXPECT_EQ(shown.DocumentSubviewCount(), 17u);

  // Exactly one row: the top row's view becomes the new bottom row's.
  shown.ScrollTo(3 * kPitch);
  FakeRowView* const top = shown.RowViewAt(0, 3);
  shown.ScrollTo(4 * kPitch);
  EXPECT_EQ(ShownRows(shown), RowRange(4, 11));
  EXPECT_EQ(shown.RowViewAt(0, 11), top);
  EXPECT_EQ(source.rowViewsMade, 8);

  // Far down and back: still no more views than fit, and the pool stays small.
  shown.ScrollTo(500 * kPitch);
  EXPECT_EQ(ShownRows(shown), RowRange(500, 507));
  shown.ScrollTo(0);
  EXPECT_EQ(ShownRows(shown), RowRange(0, 7));
  EXPECT_EQ(source.rowViewsMade, 8);
  EXPECT_LE(shown.Imp()->GetViewPool().GetCount(ViewCategory::Row, 0), 3u);
}

TEST(ListViewTest, RowsOfAnotherKindComeOnlyFromTheirOwnPool) {
  FakeSource source(Testing::MakeFlatMetrics(40, false), {100});
  source.rowKindOf = [](int64_t, int64_t row) -> uint64_t { return row % 10 == 9 ? 1 : 0; };
  ShownList shown(&source, {200, 300});
  for (double y : {0.0, 200.0, 400.0, 1200.0, 40.0}) {
    shown.ScrollTo(y);
    for (auto const& [position, entry] : shown.State().rowViews) {
      auto* const view = dynamic_cast<FakeRowView*>(entry.view.get());
      EXPECT_EQ(view->GetKind(), source.rowKindOf(position.section, position.row)) << position.row << " at " << y;
      EXPECT_EQ(entry.kind, view->GetKind());
    }
  }
}

TEST(ListViewTest, AReloadKeepsTheVisibleRowsWhereTheyWere) {
  FakeSource source(Testing::MakeFlatMetrics(40, true), {1000});
  ShownList shown(&source, {200, 300});
  shown.ScrollTo(50 * kPitch + 10);
  ASSERT_EQ(shown.RowTopInView(0, 50), -10);

  struct Step {
    char const* what;
    std::function<void()> change;
    int64_t anchoredRow;  // where the row shown at the top is now
  };
  for (Step const& step : std::vector<Step>{
           {"rows inserted above", [&] { source.InsertRows(0, 10, 5); }, 55},
           {"rows removed above", [&] { source.RemoveRows(0, 0, 20); }, 35},
           {"the anchored row removed: the next takes its place", [&] { source.RemoveRows(0, 35, 1); }, 35},
           {"rows inserted below", [&] { source.InsertRows(0, 200, 50); }, 35},
       }) {
    step.change();
    shown.list->ReloadData();
    shown.Settle();
    EXPECT_EQ(shown.RowTopInView(0, step.anchoredRow), -10) << step.what;
    EXPECT_EQ(shown.State().firstVisibleQ, Position::MakeRow(0, step.anchoredRow)) << step.what;
    EXPECT_EQ(shown.RowViewAt(0, step.anchoredRow)->configuredRow, (RowPosition{0, step.anchoredRow})) << step.what;
  }
}

TEST(ListViewTest, AReloadWithSectionsInsertedAboveKeepsTheirRowsInPlace) {
  FakeSource source(Testing::MakeHeaderMetrics(20, 36, true, false), {5, 5, 5, 5});
  ShownList shown(&source, {200, 150});
  // Section 2 starts at 2 * (20 + 5 * 36 + 4): its row 1 a header and a row lower.
  double const rowTop = 2 * 204 + 20 + 36 + 1;
  shown.ScrollTo(rowTop - 7);
  ASSERT_EQ(shown.RowTopInView(2, 1), 7);
  source.InsertSection(0, 3);
  source.InsertSection(1, 0);
  shown.list->ReloadData();
  shown.Settle();
  EXPECT_EQ(shown.RowTopInView(4, 1), 7);
  EXPECT_EQ(shown.RowViewAt(4, 1)->configuredRow, (RowPosition{4, 1}));
}

TEST(ListViewTest, ReloadsCoalesceIntoOneRebuildThatConfiguresEveryView) {
  FakeSource source(Testing::MakeFlatMetrics(40, true), {50});
  ShownList shown(&source, {200, 300});
  uint64_t const rebuilds = shown.Imp()->GetRebuildCount();
  std::vector<int> counts;
  for (auto const& [position, entry] : shown.State().rowViews) {
    counts.push_back(dynamic_cast<FakeRowView*>(entry.view.get())->configureCount);
  }
  shown.list->ReloadData();
  shown.list->ReloadData();
  shown.Settle();
  EXPECT_EQ(shown.Imp()->GetRebuildCount(), rebuilds + 1);
  // Every visible row configured again, also those that showed the same row.
  EXPECT_EQ(source.rowViewsMade, 8);
  int64_t total = 0;
  for (auto const& [position, entry] : shown.State().rowViews) {
    FakeRowView* const view = dynamic_cast<FakeRowView*>(entry.view.get());
    EXPECT_EQ(view->configuredRow, position);
    total += view->configureCount;
  }
  int64_t before = 0;
  for (int count : counts) {
    before += count;
  }
  EXPECT_EQ(total, before + 8);

  // The attached source again changes nothing.
  shown.list->SetSource(&source);
  shown.Settle();
  EXPECT_EQ(shown.Imp()->GetRebuildCount(), rebuilds + 1);

  // The document start after a reload is the new content's.
  shown.ScrollTo(300);
  source.RemoveRows(0, 0, 45);
  shown.list->ReloadData();
  shown.list->ScrollToDocumentStart();
  EXPECT_EQ(shown.Imp()->GetRebuildCount(), rebuilds + 2);
  EXPECT_EQ(shown.ScrollY(), 0);
  EXPECT_EQ(ShownRows(shown), RowRange(0, 4));
}

TEST(ListViewTest, AttachingAnotherSourceDropsEveryViewAndTheHoveringFollowsTheSource) {
  Metrics metrics = Testing::MakeHeaderMetrics(20, 40, true, true);
  metrics.hoveringEnabled = true;
  FakeSource first(metrics, {3, 3});
  FakeSource second(Testing::MakeFlatMetrics(30, false), {4});
  ShownList shown(&first, {200, 300});
  EXPECT_TRUE(shown.Core()->IsHoveringEnabled());
  EXPECT_TRUE(shown.Core()->LocksHitTesting());
  ASSERT_GT(shown.DocumentSubviewCount(), 0u);

  shown.list->SetSource(&second);
  EXPECT_EQ(shown.DocumentSubviewCount(), 0u) << "views go at once";
  EXPECT_FALSE(shown.Core()->IsHoveringEnabled());
  shown.Settle();
  EXPECT_EQ(ShownRows(shown), RowRange(0, 3));
  EXPECT_EQ(first.rowViewsMade, 6);
  EXPECT_EQ(second.rowViewsMade, 4) << "no view of the first source is reused";

  shown.list->SetSource(nullptr);
  EXPECT_EQ(shown.DocumentSubviewCount(), 0u);
  EXPECT_FALSE(shown.Core()->IsHoveringEnabled());
  EXPECT_EQ(shown.list->GetSourceQ(), nullptr);
  shown.Settle();
  EXPECT_EQ(shown.DocumentSubviewCount(), 0u);
}

TEST(ListViewTest, FloatingHeadersStickToTheTopUntilTheNextSectionPushesThem) {
  // Sections of 10 rows of 36 with one-point separators: each is 20 + 360 + 9 = 389 high.
  FakeSource source(Testing::MakeHeaderMetrics(20, 36, true, true), {10, 10, 0, 10});
  ShownList shown(&source, {200, 200});
  auto headerTop = [&](int64_t section) -> std::optional<double> {
    auto const found = shown.State().headerViews.find(section);
    if (found == shown.State().headerViews.end()) {
      return std::nullopt;
    }
    return found->second.view->GetFramePt().origin.y;
  };
  EXPECT_EQ(headerTop(0), 0);

  struct Case {
    double scrollY;
    int64_t section;
    std::optional<double> top;
  };
  for (Case const& c : std::vector<Case>{
           {100, 0, 100},           // stuck to the top edge
           {389 + 50, 1, 389 + 50},  // section 1 scrolled in: its header at the top
           {389 + 50, 0, std::nullopt},
           // The header's bottom meets its section's end, then leaves with it.
           {2 * 389 - 20, 1, 2 * 389 - 20},
           {2 * 389 - 10, 1, 2 * 389 - 20},
           // Section 2 has no rows: its header sits in its place below the top.
           {2 * 389 - 10, 2, 2 * 389},
       }) {
    shown.ScrollTo(c.scrollY);
    EXPECT_EQ(headerTop(c.section), c.top) << c.scrollY << " section " << c.section;
  }
  // Headers lie in front of the rows and separators.
  shown.ScrollTo(389 + 50);
  auto const& subviews = shown.list->GetSubviews();
  auto const header = shown.State().headerViews.at(1).view;
  EXPECT_EQ(subviews.back().get(), dynamic_cast<Ui::View*>(header.get()));
}

TEST(ListViewTest, FillersContinueTheRowGridBelowAndAboveTheContent) {
  FakeSource source(Testing::MakeFlatMetrics(40, true), {3});
  ShownList shown(&source, {200, 300});
  // The content is 3 * 40 + 2 = 122 high; separators every 41 points fill the rest.
  auto const& fillers = shown.State().bottomFillers;
  ASSERT_EQ(fillers.size(), 5u);
  for (size_t i = 0; i < fillers.size(); ++i) {
    EXPECT_EQ(fillers[i]->GetFramePt().origin.y, 122 + kPitch * static_cast<double>(i)) << i;
    EXPECT_EQ(fillers[i]->GetFramePt().size.height, 1);
  }
  EXPECT_TRUE(shown.State().topFillers.empty());

  // A top inset pulls the content down: one separator above it.
  shown.list->SetContentInsets({0, 0, 20, 0}, false);
  shown.list->ReloadData();
  shown.Settle();
  ASSERT_EQ(shown.ScrollY(), -20);
  ASSERT_EQ(shown.State().topFillers.size(), 1u);
  EXPECT_EQ(shown.State().topFillers[0]->GetFramePt().origin.y, -1);

  // More rows than fit: no fillers.
  source.InsertRows(0, 0, 20);
  shown.list->ReloadData();
  shown.Settle();
  EXPECT_TRUE(shown.State().bottomFillers.empty());
  EXPECT_TRUE(shown.State().topFillers.empty());

  // No sections at all: no views.
  FakeSource empty(Testing::MakeFlatMetrics(40, true), {});
  shown.list->SetSource(&empty);
  shown.Settle();
  EXPECT_EQ(shown.DocumentSubviewCount(), 0u);
}

TEST(ListViewTest, AWidthChangeKeepsEachViewsHeightAndPlace) {
  FakeSource source(Testing::MakeHeaderMetrics(20, 36, true, false), {4, 4});
  ShownList shown(&source, {200, 300});
  shown.ScrollTo(30);
  std::vector<Rect> before;
  ForEachDocumentView(shown.State(), [&](Ui::View& view) { before.push_back(view.GetFramePt()); });
  shown.list->SetFramePt({{0, 0}, {320, 300}});
  shown.window->SetContentSizePt({320, 300});
  shown.Settle();
  double const width = shown.list->GetVerticalOverflow(1).extentPt;
  ASSERT_GT(width, 200);
  std::vector<Rect> after;
  ForEachDocumentView(shown.State(), [&](Ui::View& view) { after.push_back(view.GetFramePt()); });
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i], (Rect{{0, before[i].origin.y}, {width, before[i].size.height}})) << i;
  }
}

TEST(ListViewTest, AShorterListKeepsItsContentAtTheTopAfterAReload) {
  FakeSource source(Testing::MakeFlatMetrics(40, false), {100});
  ShownList shown(&source, {200, 300});
  shown.ScrollTo(3700);  // the end: 4000 - 300
  source.RemoveRows(0, 5, 90);
  shown.list->ReloadData();
  shown.Settle();
  // 10 rows of 40 in 300 points: the content ends at the bottom edge.
  EXPECT_EQ(shown.ScrollY(), 100);
  source.RemoveRows(0, 0, 5);
  shown.list->ReloadData();
  shown.Settle();
  EXPECT_EQ(shown.ScrollY(), 0);
  EXPECT_EQ(ShownRows(shown), RowRange(0, 4));
}

TEST(ListViewDeathTest, MisuseStopsTheProgram) {
  Ui::Testing::AnimatorScope animator;
  std::shared_ptr<View> list = ViewImp::Make();
  EXPECT_DEATH(list->ScrollToRow(0, 0, ScrollToRowMode::Top), "Check failed");
  std::shared_ptr<LayoutAttributes> const attributes = list->GetLayoutAttributes();
  EXPECT_EQ(attributes, ViewImp::MakeLayoutAttributes());
  EXPECT_DEATH(list->GetLayoutAttributeValue(attributes->MakeName(StandardLayoutAttributeName::ActualX), {}, 1),
               "Check failed");
}

}  // namespace
}  // namespace Main::Ui::List

namespace Main::Ui::List {
namespace {

// A list that answers keys takes a stop of Tab only while it has a focused
// row to show (its selected row); otherwise it would take the focus and show
// nothing, and takes it by click only.
TEST(ListViewTest, TakesATabStopOnlyWhileItHasASelectedRowToShowFocused) {
  FakeSource source(Testing::MakeFlatMetrics(40, true), {5});
  ShownList shown(&source, {200, 300});
  shown.list->SetHandlesKeyboardInput(true);
  QWidget* const native = ViewCoreImp::FromView(shown.list.get())->GetNativeView();
  struct Step {
    char const* what;
    std::optional<RowPosition> selectedRowQ;
    Qt::FocusPolicy policy;
  };
  Step const steps[] = {
      {"no selected row", std::nullopt, Qt::ClickFocus},
      {"row 2 selected", RowPosition{0, 2}, Qt::StrongFocus},
      {"row 4 selected", RowPosition{0, 4}, Qt::StrongFocus},
      {"the selection gone", std::nullopt, Qt::ClickFocus},
  };
  for (Step const& step : steps) {
    source.selectedRow = step.selectedRowQ;
    shown.list->RefreshSelection();
    EXPECT_EQ(native->focusPolicy(), step.policy) << step.what;
  }
  shown.list->SetHandlesKeyboardInput(false);
  EXPECT_EQ(native->focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace Main::Ui::List
