/*
 * Pointer and scrolling helpers over ListState. HitTestRow scans the row views, and the separator
 * views if asked, for the one containing a point. The two Apply functions push the hover and
 * selection flags onto the row views. ComputeScrollToRowTargetY turns a row's slot and the
 * viewport into a scroll offset.
 */
#include "Toolkit/List/PointerInteraction.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/List/RowView.hpp"

namespace Main::Ui::List {

namespace {

bool ViewContains(Ui::View& view, Point point) {
  return RectContainsPointInset(view.GetFramePt(), point, kNearlyEqualTolerance);
}

}  // namespace

std::optional<RowPosition> HitTestRow(ListState const& state, Point point, bool includeSeparators,
                                      std::optional<RowPosition> const& previousHitQ) {
  // The previous hit is checked first, so where two views both contain the point, the earlier
  // answer stands rather than whichever view the scan meets first.
  if (previousHitQ) {
    auto const found = state.rowViews.find(*previousHitQ);
    if (found != state.rowViews.end() && ViewContains(*found->second.view, point)) {
      return previousHitQ;
    }
  }
  for (auto const& [position, entry] : state.rowViews) {
    if (ViewContains(*entry.view, point)) {
      return position;
    }
  }
  if (includeSeparators) {
    for (auto const& [position, separator] : state.separatorViews) {
      if (ViewContains(*separator, point)) {
        // A separator belongs to the row above it for the pointer.
        CHECK(position.row >= 1);
        return RowPosition{position.section, position.row - 1};
      }
    }
  }
  return std::nullopt;
}

void ApplyHoveredRowToViews(ListState& state, std::optional<RowPosition> const& hoveredRowQ) {
  for (auto const& [position, entry] : state.rowViews) {
    bool const wanted = hoveredRowQ == position;
    // SetHovered reruns the row's HandleStateChanged even when nothing changes, so rows already in
    // the wanted state are skipped.
    if (entry.view->IsHovered() != wanted) {
      entry.view->SetHovered(wanted);
    }
  }
}

void ApplySelectedRowToViews(ListState& state, std::optional<RowPosition> const& selectedRowQ) {
  for (auto const& [position, entry] : state.rowViews) {
    bool const wanted = selectedRowQ == position;
    if (entry.view->IsSelected() != wanted) {
      entry.view->SetSelected(wanted);
    }
  }
}

double ComputeScrollToRowTargetY(ScrollToRowInput const& input, ScrollToRowMode mode) {
  // a: the slot's top at the top inset; b: the row's bottom at the bottom of
  // the visible area.
  double const a = input.rowSlotTopPt - input.topInsetPt;
  // Example: slot top 400, inset 20, slot height 44 and visible height 300 give a = 380 and b =
  // 124. Visible returns 124 at scroll 50 and keeps 200 at scroll 200; Center returns 380 +
  // round(-128) = 252.
  double const b = a + input.rowSlotHeightPt - input.visibleHeightPt;
  switch (mode) {
    case ScrollToRowMode::Visible:
      if (a < input.scrollYPt - kNearlyEqualTolerance) {
        return a;
      }
      if (b > input.scrollYPt + kNearlyEqualTolerance) {
        return b;
      }
      return input.scrollYPt;
    case ScrollToRowMode::Top:
      return a;
    case ScrollToRowMode::Center:
      return a + RoundPtToPixels((b - a) * 0.5, input.pixelsPerPoint);
    case ScrollToRowMode::Bottom:
      return b;
  }
  return 0;
}

}  // namespace Main::Ui::List
