/*
 * Keeps the row, section header and separator views in the scroll view's document in step with the
 * visible range stored in ListState. UpdateViews sends views whose elements have left [first,
 * last] to the pool, then walks the range, taking or making a view for each element and
 * configuring it. PlaceViews walks the same range again, starting at the geometry of the first
 * element and adding each element's height, so every frame lands where Geometry computes it.
 * Floating headers are then placed against the scroll offset, and filler separators extend the row
 * grid above and below the content. UpdateViews must run before PlaceViews for the same range,
 * because placing CHECKs that every element already has its view.
 */
#include "Toolkit/List/ContentViews.hpp"

#include <algorithm>
#include <cmath>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/List/Geometry.hpp"
#include "Toolkit/List/Metrics.hpp"

namespace Main::Ui::List {

namespace {

void AppendToDocument(ScrollView::Core& core, Ui::View* view) {
  // Inserting at an index equal to the subview count appends the view after all existing subviews.
  // Floating headers are moved to the front afterwards.
  core.InsertSubviewPtrAtIndex(view, static_cast<int64_t>(core.GetSubviews().size()));
}

void RemoveFromDocument(ScrollView::Core& core, Ui::View* view) { core.RemoveSubviewPtr(view); }

void SetFrameAndInvalidate(Ui::View& view, Rect frame) {
  view.SetFramePt(frame);
  view.InvalidateLayout();
}

// The document width the views span: beside the vertical scroll bar.
double DocumentWidthPt(ContentContext const& context) {
  return context.core.GetVerticalOverflow(context.pixelsPerPoint).extentPt;
}

bool IsLastRowOfSection(Source& source, RowPosition position) {
  // A section of 3 rows has row 2 as its last. With 0 rows the bound is -1, so every row counts as
  // last.
  return position.row >= source.GetRowCount(position.section) - 1;
}

// The walk over the range: each position from first to last.
template <class Function>
void ForEachPositionInRange(Source& source, Position const& first, Position const& last, Function const& function) {
  // The callback always runs for first, even when first equals last. The walk also stops when no
  // next position exists, so a last beyond the end cannot loop forever.
  Position x = first;
  while (true) {
    function(x);
    if (x == last) {
      return;
    }
    std::optional<Position> const next = GetNextPositionQ(source, x);
    if (!next) {
      return;
    }
    x = *next;
  }
}

std::shared_ptr<SeparatorView> TakeOrMakeSeparator(ContentContext const& context) {
  // Every separator shares kind 0 in the pool.
  std::shared_ptr<Ui::View> pooled = context.pool.TakeView(ViewCategory::Separator, 0);
  std::shared_ptr<SeparatorView> separator =
      pooled ? std::dynamic_pointer_cast<SeparatorView>(pooled) : SeparatorViewImp::Make();
  // Fails if the pool returns a view under the Separator category that is not a SeparatorView.
  CHECK(separator != nullptr);
  return separator;
}

void ColorSeparator(ContentContext const& context, SeparatorView& separator) {
  separator.SetBgColorQ(context.source.GetMetrics().separatorColor);
}

void EnsureSeparator(ContentContext const& context, RowPosition position, bool reconfigure) {
  // Row 0 of a section has no separator above it, because separators are keyed by the row they
  // precede.
  CHECK(position.row >= 1);
  auto found = context.state.separatorViews.find(position);
  if (found == context.state.separatorViews.end()) {
    std::shared_ptr<SeparatorView> separator = TakeOrMakeSeparator(context);
    AppendToDocument(context.core, separator.get());
    found = context.state.separatorViews.emplace(position, std::move(separator)).first;
  } else if (!reconfigure) {
    return;
  }
  ColorSeparator(context, *found->second);
}

// A pooled view of the kind, else a new one from the source's maker; a maker
// must deliver a view of the class its category stands for.
template <class T>
std::shared_ptr<T> TakeOrMakeView(ContentContext const& context, ViewCategory category, uint64_t kind,
                                  ViewMaker (Source::*makerOfKind)(uint64_t)) {
  std::shared_ptr<Ui::View> view = context.pool.TakeView(category, kind);
  if (!view) {
    // The maker is fetched through a member pointer on the source, so rows and headers share this
    // path.
    ViewMaker const maker = (context.source.*makerOfKind)(kind);
    CHECK(maker != nullptr);
    view = maker();
  }
  std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(view);
  CHECK(typed != nullptr);
  return typed;
}

void ConfigureRow(ContentContext const& context, RowViewEntry const& entry, RowPosition position,
                  std::optional<RowPosition> const& selectedRowQ) {
  context.source.ConfigureRowView(entry.view, position.section, position.row);
  // Optional equality: with no selected row, nothing is selected. A reused view may still carry
  // hover or selection from its previous element, so both are reset.
  entry.view->SetSelected(selectedRowQ == position);
  entry.view->SetHovered(false);
}

void EnsureRow(ContentContext const& context, RowPosition position, bool reconfigure,
               std::optional<RowPosition> const& selectedRowQ) {
  auto found = context.state.rowViews.find(position);
  if (found == context.state.rowViews.end()) {
    // The kind is asked only when a view is missing. The entry records it so the view returns to
    // the pool under the same kind.
    uint64_t const kind = context.source.GetRowViewKind(position.section, position.row);
    std::shared_ptr<RowView> rowView =
        TakeOrMakeView<RowView>(context, ViewCategory::Row, kind, &Source::GetRowViewMaker);
    AppendToDocument(context.core, rowView.get());
    found = context.state.rowViews.emplace(position, RowViewEntry{kind, std::move(rowView)}).first;
  } else if (!reconfigure) {
    return;
  }
  ConfigureRow(context, found->second, position, selectedRowQ);
}

void EnsureHeader(ContentContext const& context, int64_t section, bool reconfigure) {
  auto found = context.state.headerViews.find(section);
  if (found == context.state.headerViews.end()) {
    uint64_t const kind = context.source.GetSectionHeaderKind(section);
    std::shared_ptr<SectionHeaderView> header = TakeOrMakeView<SectionHeaderView>(
        context, ViewCategory::SectionHeader, kind, &Source::GetSectionHeaderViewMaker);
    AppendToDocument(context.core, header.get());
    found = context.state.headerViews.emplace(section, HeaderViewEntry{kind, std::move(header)}).first;
  } else if (!reconfigure) {
    return;
  }
  context.source.ConfigureSectionHeaderView(found->second.view, section);
}

// Removes the entries the predicate picks from the document into the pool.
template <class Map, class Pick, class KindOf>
void PoolEntriesWhere(ContentContext const& context, Map& map, ViewCategory category, Pick const& pick,
                      KindOf const& kindOf) {
  // Erasing returns the following iterator, so entries can be removed while the loop walks the
  // map.
  for (auto it = map.begin(); it != map.end();) {
    if (pick(it->first)) {
      std::shared_ptr<Ui::View> view = it->second.view;
      RemoveFromDocument(context.core, view.get());
      // The kind stored in the entry is the pool key, so the view is reused only for an element of
      // the same kind.
      context.pool.PutView(category, kindOf(it->second), std::move(view));
      it = map.erase(it);
    } else {
      ++it;
    }
  }
}

void ResizeFillers(ContentContext const& context, std::vector<std::shared_ptr<SeparatorView>>& fillers, size_t count) {
  // Surplus fillers leave from the back into the pool. Missing ones are colored on arrival,
  // because UpdateFillers only sets their frames.
  while (fillers.size() > count) {
    std::shared_ptr<SeparatorView> separator = std::move(fillers.back());
    fillers.pop_back();
    RemoveFromDocument(context.core, separator.get());
    context.pool.PutView(ViewCategory::Separator, 0, std::move(separator));
  }
  while (fillers.size() < count) {
    std::shared_ptr<SeparatorView> separator = TakeOrMakeSeparator(context);
    AppendToDocument(context.core, separator.get());
    ColorSeparator(context, *separator);
    fillers.push_back(std::move(separator));
  }
}

}  // namespace

// Order: headers, then rows, then keyed separators, then top fillers, then bottom fillers.
void ForEachDocumentView(ListState const& state, std::function<void(Ui::View& view)> const& function) {
  for (auto const& [section, entry] : state.headerViews) {
    function(*entry.view);
  }
  for (auto const& [position, entry] : state.rowViews) {
    function(*entry.view);
  }
  for (auto const& [position, separator] : state.separatorViews) {
    function(*separator);
  }
  for (std::shared_ptr<SeparatorView> const& separator : state.topFillers) {
    function(*separator);
  }
  for (std::shared_ptr<SeparatorView> const& separator : state.bottomFillers) {
    function(*separator);
  }
}

// Each shared pointer is moved into the pool, leaving null pointers in the maps and vectors;
// clearing them below removes those. Unlike ReleaseAllViews, the visible range is kept.
void RecycleAllViews(ContentContext const& context) {
  ListState& state = context.state;
  auto const recycleSeparator = [&](std::shared_ptr<SeparatorView> separator) {
    RemoveFromDocument(context.core, separator.get());
    context.pool.PutView(ViewCategory::Separator, 0, std::move(separator));
  };
  for (auto& [position, separator] : state.separatorViews) {
    recycleSeparator(std::move(separator));
  }
  for (std::shared_ptr<SeparatorView>& separator : state.topFillers) {
    recycleSeparator(std::move(separator));
  }
  for (std::shared_ptr<SeparatorView>& separator : state.bottomFillers) {
    recycleSeparator(std::move(separator));
  }
  for (auto& [position, entry] : state.rowViews) {
    RemoveFromDocument(context.core, entry.view.get());
    context.pool.PutView(ViewCategory::Row, entry.kind, std::move(entry.view));
  }
  for (auto& [section, entry] : state.headerViews) {
    RemoveFromDocument(context.core, entry.view.get());
    context.pool.PutView(ViewCategory::SectionHeader, entry.kind, std::move(entry.view));
  }
  state.separatorViews.clear();
  state.topFillers.clear();
  state.bottomFillers.clear();
  state.rowViews.clear();
  state.headerViews.clear();
}

// Views are only removed from the document, not put in the pool, and the pool itself is then
// emptied.
void ReleaseAllViews(ListState& state, ViewPool& pool, ScrollView::Core& core) {
  ForEachDocumentView(state, [&](Ui::View& view) { RemoveFromDocument(core, &view); });
  state.separatorViews.clear();
  state.topFillers.clear();
  state.bottomFillers.clear();
  state.rowViews.clear();
  state.headerViews.clear();
  state.firstVisibleQ.reset();
  state.lastVisibleQ.reset();
  pool.Clear();
}

void UpdateViews(ContentContext const& context, bool reconfigure, std::optional<RowPosition> const& selectedRowQ) {
  ListState& state = context.state;
  // With no range there is nothing to update, and any existing views stay where they are.
  if (!state.firstVisibleQ && !state.lastVisibleQ) {
    return;
  }
  CHECK(state.firstVisibleQ && state.lastVisibleQ);
  Position const first = *state.firstVisibleQ;
  Position const last = *state.lastVisibleQ;
  Source& source = context.source;
  Metrics const& metrics = source.GetMetrics();
  bool const floating = metrics.hasSectionHeaders && metrics.floatingSectionHeaders;

  if (metrics.hasSeparators) {
    // The separator below the last row shows too: it ends the range of separators.
    Position separatorEnd = last;
    // If the last visible row is not its section's last, the separator keyed by the next row is
    // kept too. Example: last = (0,4) in a 10-row section gives separatorEnd = (0,5).
    if (last.IsRow() && !IsLastRowOfSection(source, last.GetRowPosition())) {
      std::optional<Position> const next = GetNextPositionQ(source, last);
      CHECK(next.has_value());
      separatorEnd = *next;
    }
    for (auto it = state.separatorViews.begin(); it != state.separatorViews.end();) {
      Position const at = Position::MakeRow(it->first);
      // A separator keyed by the first row itself sits at the top of that row's slot, so it stays.
      if (at < first || at > separatorEnd) {
        std::shared_ptr<SeparatorView> separator = std::move(it->second);
        RemoveFromDocument(context.core, separator.get());
        context.pool.PutView(ViewCategory::Separator, 0, std::move(separator));
        it = state.separatorViews.erase(it);
      } else {
        ++it;
      }
    }
  }
  PoolEntriesWhere(
      context, state.rowViews, ViewCategory::Row,
      [&](RowPosition const& position) {
        Position const at = Position::MakeRow(position);
        return at < first || at > last;
      },
      [](RowViewEntry const& entry) { return entry.kind; });
  PoolEntriesWhere(
      context, state.headerViews, ViewCategory::SectionHeader,
      [&](int64_t section) {
        // With floating headers, a header stays while any position of its section is in the range,
        // even if the header element itself has scrolled above first.
        if (floating) {
          return section < first.GetSection() || section > last.GetSection();
        }
        Position const at = Position::MakeSectionHeader(section);
        return at < first || at > last;
      },
      [](HeaderViewEntry const& entry) { return entry.kind; });

  ForEachPositionInRange(source, first, last, [&](Position const& x) {
    if (x.IsRow()) {
      RowPosition const position = x.GetRowPosition();
      EnsureRow(context, position, reconfigure, selectedRowQ);
      if (metrics.hasSeparators) {
        if (position.row >= 1) {
          EnsureSeparator(context, position, reconfigure);
        }
        // This matches the separatorEnd kept above: the separator that closes the last visible
        // row.
        if (x == last && !IsLastRowOfSection(source, position)) {
          EnsureSeparator(context, RowPosition{position.section, position.row + 1}, reconfigure);
        }
      }
    } else if (metrics.hasSectionHeaders) {
      EnsureHeader(context, x.GetSection(), reconfigure);
    }
  });

  if (floating) {
    // The header of the section at the top floats above its rows.
    if (first.IsRow()) {
      // When first is a header, the walk has already ensured it.
      EnsureHeader(context, first.GetSection(), reconfigure);
    }
    for (auto const& [section, entry] : state.headerViews) {
      // Bringing headers to the front lets them draw over the rows scrolling beneath them.
      context.core.MoveSubviewPtrToFront(entry.view.get());
    }
  }
  context.pool.TrimViews();
}

void PlaceViews(ContentContext const& context) {
  ListState& state = context.state;
  CHECK(state.firstVisibleQ && state.lastVisibleQ);
  Position const first = *state.firstVisibleQ;
  Position const last = *state.lastVisibleQ;
  Source& source = context.source;
  Metrics const& metrics = source.GetMetrics();
  double const p = context.pixelsPerPoint;
  Lengths const lengths = MakeLengths(metrics, p);
  bool const floating = metrics.hasSectionHeaders && metrics.floatingSectionHeaders;
  double const width = DocumentWidthPt(context);
  // For a row, ComputeRowTopPt is where the separator above it starts, so the walk adds S before
  // rows numbered 1 and up.
  double y = first.IsRow() ? ComputeRowTopPt(source, first.GetSection(), first.GetRow(), p)
                           : ComputeSectionTopPt(source, first.GetSection(), p);
  auto const placeSeparator = [&](RowPosition position, double top) {
    auto const found = state.separatorViews.find(position);
    CHECK(found != state.separatorViews.end());
    SetFrameAndInvalidate(*found->second, Rect{{0, top}, {width, lengths.separatorPt}});
  };
  ForEachPositionInRange(source, first, last, [&](Position const& x) {
    if (x.IsRow()) {
      RowPosition const position = x.GetRowPosition();
      if (metrics.hasSeparators && position.row >= 1) {
        placeSeparator(position, y);
        y += lengths.separatorPt;
      }
      auto const found = state.rowViews.find(position);
      CHECK(found != state.rowViews.end());
      // Example with R = 44, S = 1, y = T for row (0,1): the separator is placed at T, the row at
      // T+1, and y ends at T+45.
      SetFrameAndInvalidate(*found->second.view, Rect{{0, y}, {width, lengths.rowPt}});
      y += lengths.rowPt;
      // The trailing separator is framed at y, but y is not advanced because nothing in the range
      // follows it.
      if (metrics.hasSeparators && x == last && !IsLastRowOfSection(source, position)) {
        placeSeparator(RowPosition{position.section, position.row + 1}, y);
      }
    } else if (metrics.hasSectionHeaders) {
      // Floating headers are framed by PositionFloatingHeaders, but y still advances by H so the
      // rows below keep their places.
      if (!floating) {
        auto const found = state.headerViews.find(x.GetSection());
        CHECK(found != state.headerViews.end());
        SetFrameAndInvalidate(*found->second.view, Rect{{0, y}, {width, lengths.headerPt}});
      }
      y += lengths.headerPt;
    }
  });
  if (floating) {
    PositionFloatingHeaders(context);
  }
  UpdateFillers(context);
}

void PositionFloatingHeaders(ContentContext const& context) {
  Source& source = context.source;
  double const p = context.pixelsPerPoint;
  Lengths const lengths = MakeLengths(source.GetMetrics(), p);
  double const width = DocumentWidthPt(context);
  // The visible top in document coordinates is the offset plus the top inset. Clamping at 0 keeps
  // headers from rising above their place while the content is pulled down.
  double const topY = std::max(0.0, context.core.GetContentOffsetPt().y + context.core.GetContentInsets().top);
  for (auto const& [section, entry] : context.state.headerViews) {
    double const top = ComputeSectionTopPt(source, section, p);
    // The header's bottom meets the section's end, separators included, once
    // the section has scrolled by.
    int64_t const rows = source.GetRowCount(section);
    // The limit is where the section's rows end, so a header placed there has its bottom at the
    // next section's top.
    double const limit = top + static_cast<double>(rows) * lengths.rowPt +
                         static_cast<double>(std::max<int64_t>(rows - 1, 0)) * lengths.separatorPt;
    // y is clamped to [top, limit]. Example: top = 100, 3 rows, R = 44, S = 1 gives limit = 234.
    // topY = 50 gives 100, topY = 150 gives 150, topY = 300 gives 234.
    double const y = std::max(top, std::min(topY, limit));
    SetFrameAndInvalidate(*entry.view, Rect{{0, y}, {width, lengths.headerPt}});
  }
}

void UpdateFillers(ContentContext const& context) {
  Source& source = context.source;
  Metrics const& metrics = source.GetMetrics();
  if (!metrics.hasSeparators) {
    return;
  }
  ListState& state = context.state;
  int64_t const sections = source.GetSectionCount();
  // With no sections, every filler goes back to the pool.
  if (sections == 0) {
    ResizeFillers(context, state.topFillers, 0);
    ResizeFillers(context, state.bottomFillers, 0);
    return;
  }
  double const p = context.pixelsPerPoint;
  Lengths const lengths = MakeLengths(metrics, p);
  // The pitch is the spacing of the row grid: one row plus one separator.
  double const pitch = lengths.rowPt + lengths.separatorPt;
  // Where the content ends (the document itself may be taller: it covers the
  // visible area).
  double const documentHeight = ComputeContentHeightPt(source, p);
  double const scrollY = context.core.GetContentOffsetPt().y;
  double const boundsHeight = context.core.GetBoundsPt().size.height;
  bool const lastSectionHasRows = source.GetRowCount(sections - 1) > 0;

  // A top filler appears only without headers, and only while the offset is negative beyond the
  // tolerance (the content is pulled down).
  size_t const topCount = scrollY < -kNearlyEqualTolerance && !metrics.hasSectionHeaders ? 1 : 0;
  size_t bottomCount = 0;
  double const contentBelowTop = documentHeight - scrollY;
  // Fillers are needed only when the content ends above the bottom of the bounds and the pitch is
  // positive, which avoids dividing by zero.
  if (boundsHeight - kNearlyEqualTolerance > contentBelowTop && pitch > 0) {
    double const gap = boundsHeight - contentBelowTop;
    // Example: gap 100, R = 44, S = 1, pitch 45. If the last section has rows: trunc(99/45) + 1 =
    // 3 fillers, the first closing the last row. If it has none: trunc(100/45) = 2.
    bottomCount = lastSectionHasRows
                      ? static_cast<size_t>(std::max(0.0, std::trunc((gap - lengths.separatorPt) / pitch))) + 1
                      : static_cast<size_t>(std::max(0.0, std::trunc(gap / pitch)));
  }
  ResizeFillers(context, state.topFillers, topCount);
  ResizeFillers(context, state.bottomFillers, bottomCount);
  // No frames are set when there are no fillers.
  if (topCount == 0 && bottomCount == 0) {
    return;
  }
  double const width = DocumentWidthPt(context);
  for (size_t i = 0; i < state.topFillers.size(); ++i) {
    // Filler i sits S above the content and then one pitch higher for each further filler. With at
    // most one top filler, its y is -S.
    double const y = -lengths.separatorPt - static_cast<double>(i) * pitch;
    SetFrameAndInvalidate(*state.topFillers[i], Rect{{0, y}, {width, lengths.separatorPt}});
  }
  // If the last section has no rows, fillers start one row below the content's end, where
  // separators between imagined rows would fall.
  double const bottomStart = lastSectionHasRows ? documentHeight : documentHeight + lengths.rowPt;
  for (size_t i = 0; i < state.bottomFillers.size(); ++i) {
    double const y = bottomStart + static_cast<double>(i) * pitch;
    SetFrameAndInvalidate(*state.bottomFillers[i], Rect{{0, y}, {width, lengths.separatorPt}});
  }
}

}  // namespace Main::Ui::List
