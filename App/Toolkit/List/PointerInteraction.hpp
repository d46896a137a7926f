// What the list does with the pointer, as plain functions over the list
// state: which row a document point hits, applying the hover and selection
// flags to the row views, and where ScrollToRow scrolls. The list view
// (ListView.hpp) drives them from its core's reports. Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "Toolkit/Geometry.hpp"
#include "Toolkit/List/ContentViews.hpp"
#include "Toolkit/List/Position.hpp"
#include "Toolkit/List/Source.hpp"

namespace Main::Ui::List {

// Where ScrollToRow puts the row.
enum class ScrollToRowMode : uint32_t {
  // Scrolls only as far as needed to show the whole row.
  Visible = 0,
  Top = 1,
  Center = 2,
  Bottom = 3,
};

// The tracking of one left press.
struct PressState {
  bool active = false;
  // The row showing as pressed (starts as the selected row).
  std::optional<RowPosition> pressedRowQ;
  // The last hit, tried first by the next hit test.
  std::optional<RowPosition> rowUnderPointerQ;
};

// The row whose view contains the document point: the previous hit first,
// then every row view; with includeSeparators a separator gives the row above
// it. Separators are keyed by the row they precede, so one keyed with row 0
// stops the program.
std::optional<RowPosition> HitTestRow(ListState const& state, Point point, bool includeSeparators,
                                      std::optional<RowPosition> const& previousHitQ);

// Sets each row view's hovered flag (true only at the row), touching only the
// views whose flag differs.
void ApplyHoveredRowToViews(ListState& state, std::optional<RowPosition> const& hoveredRowQ);
// The same with the selected flag.
void ApplySelectedRowToViews(ListState& state, std::optional<RowPosition> const& selectedRowQ);

// What ScrollToRow reads of the list.
struct ScrollToRowInput {
  double rowSlotTopPt = 0;     // ComputeRowTopPt of the row (its separator's top when it has one)
  double rowSlotHeightPt = 0;  // the separator before it and the row
  double topInsetPt = 0;
  double visibleHeightPt = 0;  // the viewport less the insets
  double scrollYPt = 0;        // the current offset
  double pixelsPerPoint = 1;
};

// The vertical offset that shows the row as the mode asks (not yet clamped):
// Top puts the slot's top at the top inset, Bottom the row's bottom at the
// bottom of the visible area, Center halfway (on the pixel grid), Visible
// scrolls to whichever edge the row lies beyond, or not at all.
double ComputeScrollToRowTargetY(ScrollToRowInput const& input, ScrollToRowMode mode);

}  // namespace Main::Ui::List
