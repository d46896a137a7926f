// The content views of a list: the state the list view keeps of its visible
// range and of the row, separator and header views in its scroll view's
// document, and the functions that keep those views in step with the range.
// Only the elements of the range [first, last] have views; views that leave
// it wait in the pool and return for elements of the same kind. Frames are
// set where the content geometry (Geometry.hpp) puts each element: the
// separator above row r (r >= 1) fills the first S points of row r's slot, so
// views sit exactly where the anchor and the scroll position are computed
// from. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/List/Anchor.hpp"
#include "Toolkit/List/Position.hpp"
#include "Toolkit/List/RowView.hpp"
#include "Toolkit/List/Source.hpp"
#include "Toolkit/List/ViewPool.hpp"

namespace Main::Ui::List {

struct RowViewEntry {
  uint64_t kind = 0;
  std::shared_ptr<RowView> view;
};

struct HeaderViewEntry {
  uint64_t kind = 0;
  std::shared_ptr<SectionHeaderView> view;
};

// What the last layout was made for.
struct LayoutKey {
  double pixelsPerPoint = 0;
  double boundsY = 0;
  double boundsWidth = 0;
  double boundsHeight = 0;
};

struct ListState {
  // Both set or both empty.
  std::optional<Position> firstVisibleQ;
  std::optional<Position> lastVisibleQ;
  std::unordered_map<int64_t, HeaderViewEntry> headerViews;
  std::unordered_map<RowPosition, RowViewEntry> rowViews;
  // Keyed by the row the separator precedes (row >= 1).
  std::unordered_map<RowPosition, std::shared_ptr<SeparatorView>> separatorViews;
  // Separators above the content while it is pulled down, and continuing the
  // row grid below the content.
  std::vector<std::shared_ptr<SeparatorView>> topFillers;
  std::vector<std::shared_ptr<SeparatorView>> bottomFillers;
  // Null while no source is attached.
  LogicalAnchorPtr anchor;
  LayoutKey lastLayoutKey;
  ScrollView::AxisFit lastScrollerRecord;
};

// What the content functions work on: the list's source, pool and state, the
// scroll view core whose document holds the views, and the pixels per point.
struct ContentContext {
  Source& source;
  ViewPool& pool;
  ListState& state;
  ScrollView::Core& core;
  double pixelsPerPoint = 1;
};

// Every view leaves the document for the pool (at a rebuild).
void RecycleAllViews(ContentContext const& context);
// Every view leaves the document and is released, the range is emptied and
// the pool cleared (a new source: its views are never given to another).
void ReleaseAllViews(ListState& state, ViewPool& pool, ScrollView::Core& core);
// Views for the elements of the stored range: those outside it go to the
// pool, missing ones are taken from the pool or made, then configured; with
// reconfigure, the ones already there are configured again too.
void UpdateViews(ContentContext const& context, bool reconfigure, std::optional<RowPosition> const& selectedRowQ);
// Frames of the range's views, then the floating headers and the fillers.
void PlaceViews(ContentContext const& context);
// With floating headers: each header sits in its place, sticks to the top
// edge while its section scrolls by, and is pushed up by the next section.
void PositionFloatingHeaders(ContentContext const& context);
// With separators: separators continuing the row grid in the empty space
// below the content, and one above it while it is pulled down.
void UpdateFillers(ContentContext const& context);

// Every view in the document (headers, rows, separators, fillers).
void ForEachDocumentView(ListState const& state, std::function<void(Ui::View& view)> const& function);

}  // namespace Main::Ui::List
