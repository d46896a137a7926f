// The list's pointer handling: presses, drags and releases that reach the
// source as clicks, separators that count as the row above, press-to-hover
// lists, cancelled presses, hovering and its freezing during live scrolls,
// and ScrollToRow's modes.
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeSource.hpp"
#include "ListTestSupport.hpp"
#include "Toolkit/Controls/NativeScrollView.hpp"
#include "Toolkit/List/ListView.hpp"

namespace Main::Ui::List {
namespace {

using Testing::FakeSource;
using Testing::PressPolicy;
using Testing::ShownList;
using Click = std::pair<bool, std::optional<RowPosition>>;

// Rows of 40 points with one-point separators: row r's view starts at 41 r,
// the separator above it at 41 r - 1.
double RowMiddle(int64_t row) { return 41.0 * static_cast<double>(row) + 20; }

std::vector<int64_t> RowsWhere(ShownList const& shown, bool (RowView::*flag)()) {
  std::vector<int64_t> rows;
  for (int64_t r = 0; r < 30; ++r) {
    if (Testing::FakeRowView* view = shown.RowViewAt(0, r); view != nullptr && (view->*flag)()) {
      rows.push_back(r);
    }
  }
  return rows;
}
std::vector<int64_t> SelectedRows(ShownList const& shown) { return RowsWhere(shown, &RowView::IsSelected); }
std::vector<int64_t> HoveredRows(ShownList const& shown) { return RowsWhere(shown, &RowView::IsHovered); }

void SendMouse(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

TEST(ListPointerTest, PressDragAndReleaseWithTheMouseClickTheRowThePressSettledOn) {
  FakeSource source(Testing::MakeFlatMetrics(40, true), {30});
  ShownList shown(&source, {200, 300});
  shown.ScrollTo(41);
  QWidget* const clip = static_cast<NativeScrollView*>(shown.Core()->GetNativeView())->GetClipView();
  // In the clip view's coordinates: the offset of 41 adds one row.
  SendMouse(clip, QEvent::MouseButtonPress, {10, RowMiddle(0)}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(SelectedRows(shown), (std::vector<int64_t>{1}));
  SendMouse(clip, QEvent::MouseMove, {12, RowMiddle(2)}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(SelectedRows(shown), (std::vector<int64_t>{3})) << "the press follows the pointer";
  EXPECT_TRUE(source.clicks.empty());
  SendMouse(clip, QEvent::MouseButtonRelease, {12, RowMiddle(2)}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(source.clicks, (std::vector<Click>{{false, RowPosition{0, 3}}}));
  EXPECT_EQ(shown.Imp()->GetSelectedRowQ(), (RowPosition{0, 3}));
  EXPECT_EQ(SelectedRows(shown), (std::vector<int64_t>{3}));
}

TEST(ListPointerTest, WhatAPressReportsDependsOnWhereItEndsAndOnTheSource) {
  struct Case {
    char const* what;
    PressPolicy policy;
    std::optional<RowPosition> selected;
    Point press;
    Point release;
    Click click;
    std::vector<int64_t> selectedAfter;
  };
  Point const offTheRows{500, RowMiddle(1)};
  for (Case const& c : std::vector<Case>{
           {"a drag to another row", PressPolicy::KeepSelection, std::nullopt, {10, RowMiddle(1)},
            {10, RowMiddle(2)}, {false, RowPosition{0, 2}}, {2}},
           {"the selected row again", PressPolicy::KeepSelection, RowPosition{0, 1}, {10, RowMiddle(1)},
            {10, RowMiddle(1)}, {true, RowPosition{0, 1}}, {1}},
           {"a separator is the row above", PressPolicy::KeepSelection, std::nullopt, {10, 40.5},
            {10, 41 * 3 - 0.5}, {false, RowPosition{0, 2}}, {2}},
           {"off the rows, following the pointer", PressPolicy::FollowPointer, RowPosition{0, 1}, offTheRows,
            offTheRows, {false, std::nullopt}, {}},
           {"off the rows, keeping the selection", PressPolicy::KeepSelection, RowPosition{0, 1}, offTheRows,
            offTheRows, {true, RowPosition{0, 1}}, {1}},
           {"rows that never show as pressed", PressPolicy::Never, std::nullopt, {10, RowMiddle(1)},
            {10, RowMiddle(1)}, {false, std::nullopt}, {}},
       }) {
    FakeSource source(Testing::MakeFlatMetrics(40, true), {30});
    source.pressPolicy = c.policy;
    source.selectedRow = c.selected;
    ShownList shown(&source, {200, 300});
    ViewImp* const list = shown.Imp();
    EXPECT_TRUE(list->HandleMousePressBegan(c.press, 1)) << c.what;
    list->HandleMousePressDragged(c.release, 1);
    EXPECT_TRUE(source.clicks.empty()) << c.what;
    list->HandleMousePressEnded(c.release, 1);
    EXPECT_EQ(source.clicks, (std::vector<Click>{c.click})) << c.what;
    EXPECT_EQ(list->GetSelectedRowQ(), c.click.second) << c.what;
    EXPECT_EQ(SelectedRows(shown), c.selectedAfter) << c.what;
  }
}

TEST(ListPointerTest, ACancelledPressRestoresTheSelectionAndClicksNothing) {
  FakeSource source(Testing::MakeFlatMetrics(40, true), {30});
  source.selectedRow = RowPosition{0, 0};
  ShownList shown(&source, {200, 300});
  ViewImp* const list = shown.Imp();
  ASSERT_EQ(SelectedRows(shown), (std::vector<int64_t>{0}));
  list->HandleMousePressBegan({10, RowMiddle(2)}, 1);
  EXPECT_EQ(SelectedRows(shown), (std::vector<int64_t>{2}));
  list->HandleMousePressCancelled(1);
  EXPECT_EQ(SelectedRows(shown), (std::vector<int64_t>{0}));
  EXPECT_TRUE(source.clicks.empty());
  // The next press starts afresh from the selected row.
  list->HandleMousePressBegan({10, RowMiddle(0)}, 1);
  list->HandleMousePressEnded({10, RowMiddle(0)}, 1);
  EXPECT_EQ(source.clicks, (std::vector<Click>{{true, RowPosition{0, 0}}}));
}

TEST(ListPointerTest, RefreshSelectionShowsTheSourcesSelectionUnlessARebuildIsPending) {
  FakeSource source(Testing::MakeFlatMetrics(40, true), {30});
  ShownList shown(&source, {200, 300});
  source.selectedRow = RowPosition{0, 2};
  shown.list->RefreshSelection();
  EXPECT_EQ(SelectedRows(shown), (std::vector<int64_t>{2}));
  EXPECT_EQ(shown.Imp()->GetSelectedRowQ(), (RowPosition{0, 2}));
  source.selectedRow = RowPosition{0, 4};
  shown.list->ReloadData();
  shown.list->RefreshSelection();
  EXPECT_EQ(SelectedRows(shown), (std::vector<int64_t>{2})) << "the rebuild will read it";
  shown.Settle();
  EXPECT_EQ(SelectedRows(shown), (std::vector<int64_t>{4}));
}

TEST(ListPointerTest, APressToHoverListHighlightsUnderThePointerUntilTheButtonMoves) {
  Metrics metrics = Testing::MakeFlatMetrics(40, true);
  metrics.hoverOnPress = true;
  FakeSource source(metrics, {30});
  source.pressPolicy = PressPolicy::FollowPointer;
  ShownList shown(&source, {200, 300});
  ViewImp* const list = shown.Imp();
  list->HandleMousePressBegan({10, RowMiddle(1)}, 1);
  EXPECT_EQ(HoveredRows(shown), (std::vector<int64_t>{1}));
  EXPECT_TRUE(SelectedRows(shown).empty());
  list->HandleMousePressDragged({10, RowMiddle(2)}, 1);
  EXPECT_EQ(SelectedRows(shown), (std::vector<int64_t>{2}));
  list->HandleMousePressEnded({10, RowMiddle(2)}, 1);
  EXPECT_EQ(source.clicks, (std::vector<Click>{{false, RowPosition{0, 2}}}));
}

TEST(ListPointerTest, HoveringFollowsThePointerAndFreezesDuringALiveScroll) {
  Metrics metrics = Testing::MakeFlatMetrics(40, true);
  metrics.hoveringEnabled = true;
  FakeSource source(metrics, {30});
  ShownList shown(&source, {200, 300});
  ViewImp* const list = shown.Imp();
  list->HandleHoveringStarted({10, RowMiddle(2)}, 1);
  EXPECT_EQ(HoveredRows(shown), (std::vector<int64_t>{2}));
  list->HandleHoveringUpdated({10, 41 * 4 - 0.5}, 1);
  EXPECT_EQ(HoveredRows(shown), (std::vector<int64_t>{3})) << "a separator hovers the row above";
  list->HandleHoveringFinished(1);
  EXPECT_TRUE(HoveredRows(shown).empty());

  // The real pointer over row 2 of a list scrolled by a row, then a live
  // scroll: row 2 stays highlighted until the scroll ends.
  shown.ScrollTo(41);
  auto* const native = static_cast<NativeScrollView*>(shown.Core()->GetNativeView());
  QWidget* const clip = native->GetClipView();
  QPointF const pointer(10, RowMiddle(1));
  QCursor::setPos(clip->mapToGlobal(pointer.toPoint()));
  SendMouse(clip, QEvent::MouseMove, pointer, Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(shown.Core()->IsHoveringInProgress());
  ASSERT_EQ(HoveredRows(shown), (std::vector<int64_t>{2}));
  native->verticalScrollBar()->setSliderDown(true);
  shown.ScrollTo(4 * 41);
  EXPECT_EQ(HoveredRows(shown), (std::vector<int64_t>{})) << "row 2 scrolled out, no other row is hovered";
  shown.ScrollTo(2 * 41);
  EXPECT_EQ(HoveredRows(shown), (std::vector<int64_t>{2})) << "back in view, still the frozen row";
  native->verticalScrollBar()->setSliderDown(false);
  EXPECT_EQ(HoveredRows(shown), (std::vector<int64_t>{3})) << "after the scroll: the row under the pointer";
}

TEST(ListPointerTest, ScrollToRowPutsTheRowWhereTheModeAsks) {
  // 100 rows in 300 points; row 20's slot starts at 20 * 40 + 19 = 819 and is 41 high.
  struct Case {
    int64_t row;
    ScrollToRowMode mode;
    double from;
    double expected;
  };
  FakeSource source(Testing::MakeFlatMetrics(40, true), {100});
  ShownList shown(&source, {200, 300});
  for (Case const& c : std::vector<Case>{
           {20, ScrollToRowMode::Top, 0, 819},
           {20, ScrollToRowMode::Bottom, 0, 819 + 41 - 300},
           {20, ScrollToRowMode::Center, 0, 690},  // 819 + round((41 - 300) / 2)
           {20, ScrollToRowMode::Visible, 0, 560},  // below: to the bottom edge
           {20, ScrollToRowMode::Visible, 900, 819},  // above: to the top edge
           {20, ScrollToRowMode::Visible, 700, 700},  // shown whole: no scroll
           {0, ScrollToRowMode::Bottom, 500, 0},  // clamped at the start
           {99, ScrollToRowMode::Top, 0, 100 * 40 + 99 - 300},  // clamped at the end
       }) {
    shown.ScrollTo(c.from);
    shown.list->ScrollToRow(0, c.row, c.mode);
    EXPECT_EQ(shown.ScrollY(), c.expected) << c.row << " mode " << static_cast<int>(c.mode) << " from " << c.from;
    EXPECT_NE(shown.RowViewAt(0, c.row), nullptr) << "the layout followed";
  }

  // With a top inset the slot starts at the inset's edge.
  shown.list->SetContentInsets({0, 0, 10, 0}, false);
  shown.list->ScrollToRow(0, 20, ScrollToRowMode::Top);
  EXPECT_EQ(shown.ScrollY(), 819 - 10);
  shown.list->SetContentInsets({}, false);

  // A pending reload is applied first: the row is found in the new content.
  source.InsertRows(0, 0, 10);
  shown.list->ReloadData();
  shown.list->ScrollToRow(0, 30, ScrollToRowMode::Top);
  EXPECT_EQ(shown.ScrollY(), 30 * 41 - 1);
  shown.Settle();
  EXPECT_EQ(shown.ScrollY(), 30 * 41 - 1);
  EXPECT_NE(shown.RowViewAt(0, 30), nullptr);
}

TEST(ListContentDeathTest, BrokenStatesStopTheProgram) {
  Ui::Testing::AnimatorScope animator;
  FakeSource source(Testing::MakeFlatMetrics(40, true), {5});
  std::shared_ptr<View> list = ViewImp::Make();
  auto* const core = dynamic_cast<ScrollView::Core*>(ViewCoreImp::FromView(list.get()));
  ViewPool pool;
  struct Case {
    char const* what;
    std::function<void(ListState&)> run;
  };
  for (Case const& c : std::vector<Case>{
           {"a range with one end", [&](ListState& state) {
              state.firstVisibleQ = Position::MakeRow(0, 0);
              UpdateViews(ContentContext{source, pool, state, *core, 1}, false, std::nullopt);
            }},
           {"placing a row without its view", [&](ListState& state) {
              state.firstVisibleQ = state.lastVisibleQ = Position::MakeRow(0, 0);
              PlaceViews(ContentContext{source, pool, state, *core, 1});
            }},
           {"a separator keyed with row 0", [&](ListState& state) {
              std::shared_ptr<SeparatorView> separator = SeparatorViewImp::Make();
              separator->SetFramePt({{0, 0}, {100, 1}});
              state.separatorViews[RowPosition{0, 0}] = separator;
              HitTestRow(state, {10, 0.5}, true, std::nullopt);
            }},
       }) {
    ListState state;
    EXPECT_DEATH(c.run(state), "Check failed") << c.what;
  }
}

}  // namespace
}  // namespace Main::Ui::List
