/*
 * Implements the list view on top of the scroll view core: the list owns the source pointer, the
 * pool of recycled views and the ListState of shown elements, while the core owns the document and
 * the offset. SetSource and ReloadData only set rebuildNeeded_ and invalidate layout; the core's
 * layout and viewport reports then reach HandleScrollViewLayout, which runs either a full Rebuild
 * or the cheaper LayoutPass. Rebuild recycles every view, resizes the document, moves the offset
 * to the logical anchor and refills the visible range; LayoutPass compares the bounds with the
 * LayoutKey of the last pass and redoes only what changed. Presses go through TrackPress and
 * ApplyPressedRow to the source's HandleRowClicked. The programmaticScroll_ and inLayout_ flags
 * drop the reports that the list's own document changes cause.
 */
#include "Toolkit/List/ListView.hpp"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/List/Anchor.hpp"
#include "Toolkit/List/Geometry.hpp"
#include "Toolkit/List/ListAccessibility.hpp"
#include "Toolkit/List/Metrics.hpp"
#include "Toolkit/List/RowView.hpp"
#include "Toolkit/View/ViewCore.hpp"

namespace Main::Ui::List {

namespace {

// True when the gap reaches the tolerance, so values closer than kNearlyEqualTolerance count as
// unchanged and start no new work.
bool DiffersBeyondTolerance(double a, double b) { return std::fabs(a - b) >= kNearlyEqualTolerance; }

// Sets a flag for the life of a scope.
class FlagScope {
 public:
  // The destructor sets the flag back to false, not to its old value, so nesting two scopes on one
  // flag would clear it too early; the CHECK stops the program instead.
  explicit FlagScope(bool* flag) : flag_(flag) {
    CHECK(!*flag_);
    *flag_ = true;
  }
  ~FlagScope() { *flag_ = false; }
  FlagScope(FlagScope const&) = delete;
  FlagScope& operator=(FlagScope const&) = delete;

 private:
  bool* flag_;
};

}  // namespace

std::shared_ptr<View> ViewImp::Make() { return MakeShared<ViewImp>(); }

std::shared_ptr<LayoutAttributes> ViewImp::MakeLayoutAttributes() {
  // A function-local static: one shared set, made on the first call and handed to every list.
  static std::shared_ptr<LayoutAttributes> const attributes = EmptyLayoutAttributes();
  return attributes;
}

// The accessibility factory goes in before the base PostInit; the core calls that follow need the
// core the base has made.
void ViewImp::PostInit() {
  InstallListAccessibility();
  Ui::ViewImp::PostInit();
  CoreAs<ScrollView::Core>()->SetLocksHitTesting(true);
  // With no source yet, this removes the tab stop and clears the core's focus item.
  UpdateKeyboardFocusRow();
  // The connection goes with the list's widget.
  QObject::connect(qApp, &QApplication::focusChanged, ViewCoreImp::FromView(this)->GetNativeView(),
                   [this](QWidget*, QWidget* now) { RecordFocusedRow(now); });
}

void ViewImp::Deinit() {
  // The core takes the document's views down with it; the list only lets go
  // of its references (its tree may already be coming down: no removals).
  state_ = ListState{};
  pool_.Clear();
  source_ = nullptr;
  // A raw pointer into the row views just dropped with state_, so it must not outlive them.
  focusedRowViewQ_ = nullptr;
  Ui::ViewImp::Deinit();
}

UniquePtr<ViewCoreImp> ViewImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  // The list itself is the core's delegate, so its layout, scroll and pointer reports come back to
  // the handlers below.
  return ScrollView::MakeCore(coreDelegate, this);
}

std::shared_ptr<LayoutAttributes> ViewImp::GetLayoutAttributes() { return MakeLayoutAttributes(); }

double ViewImp::GetLayoutAttributeValue(LayoutAttributeName const&,
                                        std::unordered_map<LayoutAttributeName, double> const&, double) {
  return EmptyLayoutAttributeValue();
}

// The base layout runs first, then the list's own rebuild or layout pass.
void ViewImp::HandleLayout(double pixelsPerPoint) {
  Ui::ViewImp::HandleLayout(pixelsPerPoint);
  HandleScrollViewLayout(pixelsPerPoint);
}

// View

Inset ViewImp::GetContentInsets() { return CoreAs<ScrollView::Core>()->GetContentInsets(); }
// These accessors pass straight to the scroll view core; the list keeps no copy of any of these
// settings.
void ViewImp::SetContentInsets(Inset insets, bool keepContentInPlace) {
  CoreAs<ScrollView::Core>()->SetContentInsets(insets, keepContentInPlace);
}
bool ViewImp::DoesHandleKeyboardInput() { return CoreAs<ScrollView::Core>()->DoesHandleKeyboardInput(); }
void ViewImp::SetHandlesKeyboardInput(bool handles) { CoreAs<ScrollView::Core>()->SetHandlesKeyboardInput(handles); }
bool ViewImp::IsScrollingDisabledIfContentFitsViewport() {
  return CoreAs<ScrollView::Core>()->IsScrollingDisabledIfContentFitsViewport();
}
void ViewImp::SetScrollingDisabledIfContentFitsViewport(bool disabled) {
  CoreAs<ScrollView::Core>()->SetScrollingDisabledIfContentFitsViewport(disabled);
}
ScrollView::AxisFit ViewImp::GetVerticalOverflow(double pixelsPerPoint) {
  return CoreAs<ScrollView::Core>()->GetVerticalOverflow(pixelsPerPoint);
}
double ViewImp::GetVisibleContentExternalPermanentVscrollerWidthPtQz() {
  return CoreAs<ScrollView::Core>()->GetVisibleContentExternalPermanentVscrollerWidthPtQz();
}

void ViewImp::ScrollToDocumentStart() {
  ScrollView::Core* const core = CoreAs<ScrollView::Core>();
  // Otherwise the core would scroll within the old document height and the pending rebuild would
  // then move the offset to the anchor.
  RunPendingRebuild();
  core->ScrollToDocumentStart();
}

void ViewImp::FlashScrollers() { CoreAs<ScrollView::Core>()->FlashScrollers(); }

Source* ViewImp::GetSourceQ() { return source_; }

void ViewImp::SetSource(Source* sourceOrNull) {
  // Setting the attached source again returns here, so the place, selection and views stay as they
  // are.
  if (sourceOrNull == source_) {
    return;
  }
  ScrollView::Core* const core = CoreAs<ScrollView::Core>();
  source_ = sourceOrNull;
  // Everything that names rows of the old source is reset, including the last layout key, so
  // nothing compares against the old geometry.
  selectedRowQ_.reset();
  state_.anchor.reset();
  state_.lastLayoutKey = LayoutKey{};
  state_.lastScrollerRecord = ScrollView::AxisFit{};
  ReleaseAllViews(state_, pool_, *core);
  // A press or a frozen hover names rows of the old source.
  press_ = PressState{};
  frozenHoveredRowQ_.reset();
  focusedRowViewQ_ = nullptr;
  focusedRowId_.reset();
  // Without a source, hovering is turned off; with one, the source's metrics decide.
  if (source_ == nullptr) {
    core->SetHoveringEnabled(false);
  } else {
    // Rebuild CHECKs that an anchor exists, so every attached source gets a fresh one here, made
    // from the source's own logical ids.
    state_.anchor = std::make_unique<LogicalAnchor>(source_->MakeSectionLogicalId(), source_->MakeRowLogicalId());
    // An empty row id that RecordFocusedRow fills in later.
    focusedRowId_ = source_->MakeRowLogicalId();
    core->SetHoveringEnabled(source_->GetMetrics().hoveringEnabled);
  }
  // The selection was just reset, so this removes the tab stop until a rebuild reads the source's
  // selected row.
  UpdateKeyboardFocusRow();
  ReloadData();
}

void ViewImp::ReloadData() {
  // Further reloads before the next layout return here: many reloads make one rebuild.
  if (rebuildNeeded_) {
    return;
  }
  rebuildNeeded_ = true;
  InvalidateLayout();
}

void ViewImp::RunPendingRebuild() {
  if (!rebuildNeeded_) {
    return;
  }
  // The flag is cleared even without a source, so a pending rebuild is dropped when no source is
  // attached.
  rebuildNeeded_ = false;
  if (source_ != nullptr) {
    Rebuild(GetPixelsPerPoint());
  }
}

void ViewImp::ScrollToRow(int64_t section, int64_t row, ScrollToRowMode mode) {
  CHECK(source_ != nullptr);
  // The row's place is that of the new content: a pending rebuild runs first,
  // or it would put the old place back right after.
  RunPendingRebuild();
  ScrollView::Core* const core = CoreAs<ScrollView::Core>();
  double const p = GetPixelsPerPoint();
  Lengths const lengths = MakeLengths(source_->GetMetrics(), p);
  Point const offset = core->GetContentOffsetPt();
  ScrollToRowInput input;
  input.rowSlotTopPt = ComputeRowTopPt(*source_, section, row, p);
  // Row 0 of a section is the row alone; from row 1 on, the slot adds one separator, e.g. a 44 pt
  // row with a 1 pt separator gives 44 pt for row 0 and 45 pt for row 3.
  input.rowSlotHeightPt = lengths.rowPt + (row >= 1 ? lengths.separatorPt : 0);
  input.topInsetPt = core->GetContentInsets().top;
  input.visibleHeightPt = core->GetVisibleContentSizePt().height;
  input.scrollYPt = offset.y;
  input.pixelsPerPoint = p;
  double const target = ComputeScrollToRowTargetY(input, mode);
  // The target is fitted into the scroll range while the horizontal offset is kept.
  Point const fitted = core->FitContentOffsetPt(offset.x, target);
  core->SetContentOffsetPt(fitted.x, fitted.y);
  // After the scroll a different row may be under the pointer.
  ApplyHoveredRow(ComputeHoveredRowFromPointer());
}

void ViewImp::RefreshSelection() {
  // While a rebuild is pending the rows are stale and the rebuild reads the selected row itself.
  if (source_ == nullptr || rebuildNeeded_) {
    return;
  }
  selectedRowQ_ = source_->GetSelectedRowQ();
  for (auto const& [position, entry] : state_.rowViews) {
    entry.view->SetSelected(selectedRowQ_ == position);
  }
  UpdateKeyboardFocusRow();
}

void ViewImp::UpdateKeyboardFocusRow() {
  ScrollView::Core* const core = CoreAs<ScrollView::Core>();
  // The list is a Tab stop whenever a row is selected, even when that row's view is scrolled out;
  // then only the focus item is cleared.
  core->SetTakesTabStop(source_ != nullptr && selectedRowQ_.has_value());
  RowView* rowQ = nullptr;
  if (source_ != nullptr && selectedRowQ_) {
    if (auto const found = state_.rowViews.find(*selectedRowQ_); found != state_.rowViews.end()) {
      rowQ = found->second.view.get();
    }
  }
  if (rowQ == nullptr) {
    core->SetKeyboardFocusItemQ(nullptr, Rect{});
    return;
  }
  // The focus ring rectangle is the row's bounds shrunk by the row's own focus inset.
  core->SetKeyboardFocusItemQ(rowQ, InsetRect(rowQ->GetBoundsPt(), rowQ->GetKeyboardFocusInsetPt()));
}

// Layout

void ViewImp::SetDocumentHeight(double contentHeightPt) {
  // A Qt widget clips its children: a document shorter than the visible area
  // would hide the fillers that continue the rows below the content. The
  // scroll range is the same either way (nothing to scroll while the content
  // fits).
  ScrollView::Core* const core = CoreAs<ScrollView::Core>();
  // For example, 120 pt of content in a 300 pt visible area gives a 300 pt document.
  core->SetDocumentSizeQ(std::nullopt, std::max(contentHeightPt, core->GetVisibleContentSizePt().height));
}

ContentContext ViewImp::MakeContentContext(double pixelsPerPoint) {
  CHECK(source_ != nullptr);
  // The context only holds references to the list's members and the core, so it is valid only
  // while the list lives.
  return ContentContext{*source_, pool_, state_, *CoreAs<ScrollView::Core>(), pixelsPerPoint};
}

void ViewImp::HandleScrollViewLayout(double pixelsPerPoint) {
  // The list's own changes of the document size and offset report back from
  // the core: the pass that made them reads the new geometry itself.
  if (programmaticScroll_ || inLayout_) {
    return;
  }
  // Held across both branches and cleared on return, so nothing inside starts a nested pass.
  FlagScope const inLayout(&inLayout_);
  if (rebuildNeeded_) {
    // Cleared before Rebuild runs: a ReloadData from inside the rebuild sets it again, and that
    // reload waits for the next layout report because inLayout_ blocks this one.
    rebuildNeeded_ = false;
    if (source_ != nullptr) {
      Rebuild(pixelsPerPoint);
    }
    return;
  }
  if (source_ != nullptr) {
    LayoutPass(pixelsPerPoint);
  }
}

void ViewImp::Rebuild(double pixelsPerPoint) {
  CHECK(source_ != nullptr);
  CHECK(state_.anchor != nullptr);
  ScrollView::Core* const core = CoreAs<ScrollView::Core>();
  double const p = pixelsPerPoint;
  // Only counted, for tests and the benchmark.
  ++rebuildCount_;
  // The rows move in a rebuild, so a hover frozen by a live scroll no longer names the right row.
  frozenHoveredRowQ_.reset();
  selectedRowQ_ = source_->GetSelectedRowQ();
  ContentContext const context = MakeContentContext(p);
  LogicalAnchor& anchor = *state_.anchor;

  double const visibleHeight = core->GetVisibleContentSizePt().height;
  // Taken out before recycling, so the view holding the keyboard focus is not pooled and removed
  // with the others.
  std::optional<RowViewEntry> focusedQ = TakeFocusedRowEntryQ();
  RecycleAllViews(context);
  double const contentHeight = ComputeContentHeightPt(*source_, p);
  double const topInset = core->GetContentInsets().top;
  {
    // Setting the height may pull the offset into the new range: that report
    // is ours.
    FlagScope const programmatic(&programmaticScroll_);
    SetDocumentHeight(contentHeight);
  }
  // The anchor is first matched to the source's new content, then kept from pointing past what the
  // content and visible heights allow, then normalized before its scroll offset is computed.
  ReconcileAnchor(*source_, anchor, p);
  ClampAnchorToContent(*source_, anchor, contentHeight, visibleHeight, p);
  NormalizeAnchor(*source_, anchor, p);

  double const x = core->GetContentOffsetPt().x;
  double const y = ComputeAnchorTargetScrollY(*source_, anchor, p, topInset);
  {
    FlagScope const programmatic(&programmaticScroll_);
    core->SetContentOffsetPt(x, y);
    // Proves that no nested scope cleared the flag while the core reported the new offset.
    CHECK(programmaticScroll_);
  }

  Rect const bounds = core->GetBoundsPt();
  std::optional<Position> const anchorElement = anchor.GetElementPositionQ();
  // An anchor with no element has nothing to show, so the visible range is empty.
  if (!anchorElement) {
    state_.firstVisibleQ.reset();
    state_.lastVisibleQ.reset();
  } else {
    double const anchorTop = ComputeAnchorTopInViewPt(anchor.GetPosition(), topInset);
    state_.firstVisibleQ = FindFirstVisiblePosition(*source_, anchorTop, p, *anchorElement);
    // The last visible element is searched over the height below the anchor's top: with bounds 400
    // pt high and the anchor's top at 30 pt, 370 pt.
    state_.lastVisibleQ = FindLastVisiblePosition(*source_, bounds.size.height - anchorTop, p, *anchorElement);
  }
  if (focusedQ) {
    // Placed before UpdateViews, which finds it among the shown rows and, when it lies outside the
    // range, pools it with the others.
    PlaceFocusedRowEntry(context, std::move(*focusedQ));
  }
  UpdateViews(context, true, selectedRowQ_);
  // Recorded so the next LayoutPass sees no change from this rebuild's geometry.
  state_.lastLayoutKey = LayoutKey{p, bounds.origin.y, bounds.size.width, bounds.size.height};
  state_.lastScrollerRecord = core->GetVerticalOverflow(p);
  if (state_.firstVisibleQ) {
    PlaceViews(context);
  } else {
    // Nothing to place (no sections): the fillers go.
    UpdateFillers(context);
  }
  ApplyHoveredRow(ComputeHoveredRowFromPointer());
  UpdateKeyboardFocusRow();
  // The row views were replaced, so the focused row is noted again from the current focus widget.
  RecordFocusedRow(QApplication::focusWidget());
}

void ViewImp::RecordFocusedRow(QWidget* focusQ) {
  // Cleared first, so any early return leaves no row noted.
  focusedRowViewQ_ = nullptr;
  if (source_ == nullptr || rebuildNeeded_ || focusQ == nullptr) {
    return;
  }
  for (auto const& [position, entry] : state_.rowViews) {
    QWidget* const rowWidget = ViewCoreImp::FromView(entry.view.get())->GetNativeView();
    if (rowWidget != nullptr && rowWidget->isAncestorOf(focusQ)) {
      // The shown rows may lag the source's counts; a row past them is not noted, and the loop
      // still ends at the first row that holds the focus.
      if (position.section < source_->GetSectionCount() && position.row < source_->GetRowCount(position.section)) {
        source_->FillRowLogicalId(focusedRowId_.get(), position.section, position.row);
        focusedRowViewQ_ = entry.view.get();
      }
      return;
    }
  }
}

std::optional<RowViewEntry> ViewImp::TakeFocusedRowEntryQ() {
  QWidget* const focus = QApplication::focusWidget();
  // Both a noted view and a current focus widget are needed, and the focus must still be inside
  // that view's widget.
  if (focusedRowViewQ_ == nullptr || focus == nullptr) {
    return std::nullopt;
  }
  for (auto it = state_.rowViews.begin(); it != state_.rowViews.end(); ++it) {
    if (it->second.view.get() != focusedRowViewQ_) {
      continue;
    }
    QWidget* const rowWidget = ViewCoreImp::FromView(focusedRowViewQ_)->GetNativeView();
    if (rowWidget == nullptr || !rowWidget->isAncestorOf(focus)) {
      return std::nullopt;
    }
    // The entry leaves the shown rows, so the recycling that follows cannot reach it.
    RowViewEntry entry = std::move(it->second);
    state_.rowViews.erase(it);
    return entry;
  }
  return std::nullopt;
}

void ViewImp::PlaceFocusedRowEntry(ContentContext const& context, RowViewEntry entry) {
  std::optional<RowPosition> positionQ;
  // The id is checked before it is looked up, so a row that left the source gets no position.
  if (source_->IsRowLogicalIdValid(focusedRowId_.get())) {
    positionQ = source_->FindRowPosition(focusedRowId_.get());
  }
  // A row out of the shown range goes back to the pool with the others once
  // the range is known (UpdateViews).
  if (positionQ && source_->GetRowViewKind(positionQ->section, positionQ->row) == entry.kind) {
    state_.rowViews.emplace(*positionQ, std::move(entry));
    return;
  }
  // Otherwise it leaves the document and waits in the pool under its kind, like any recycled row.
  context.core.RemoveSubviewPtr(entry.view.get());
  context.pool.PutView(ViewCategory::Row, entry.kind, std::move(entry.view));
}

void ViewImp::LayoutPass(double pixelsPerPoint) {
  CHECK(source_ != nullptr);
  // Without an anchor, or with an anchor naming nothing, there is no range to update.
  if (state_.anchor == nullptr || state_.anchor->IsNone()) {
    return;
  }
  ScrollView::Core* const core = CoreAs<ScrollView::Core>();
  double const p = pixelsPerPoint;
  LogicalAnchor& anchor = *state_.anchor;
  LayoutKey const key = state_.lastLayoutKey;
  Rect bounds = core->GetBoundsPt();
  ScrollView::AxisFit const scroller = core->GetVerticalOverflow(p);

  bool const pixelsChanged = DiffersBeyondTolerance(p, key.pixelsPerPoint);
  bool yChanged = DiffersBeyondTolerance(bounds.origin.y, key.boundsY);
  bool const widthChanged = DiffersBeyondTolerance(bounds.size.width, key.boundsWidth);
  bool const heightChanged = DiffersBeyondTolerance(bounds.size.height, key.boundsHeight);
  bool const scrollerChanged = !(scroller == state_.lastScrollerRecord);

  // The document must still cover the visible area at the new height or scale; the offset is set
  // only when fitting actually moves it, and inLayout_, set by the caller, drops the core's report
  // of that change.
  if (heightChanged || pixelsChanged) {
    Point const offset = core->GetContentOffsetPt();
    // The height too: the document covers at least the visible area.
    SetDocumentHeight(ComputeContentHeightPt(*source_, p));
    Point const fitted = core->FitContentOffsetPt(offset.x, offset.y);
    if (DiffersBeyondTolerance(fitted.x, offset.x) || DiffersBeyondTolerance(fitted.y, offset.y)) {
      core->SetContentOffsetPt(fitted.x, fitted.y);
    }
    // The new size may have pulled the offset back into range as well.
    bounds = core->GetBoundsPt();
    yChanged = DiffersBeyondTolerance(bounds.origin.y, key.boundsY);
  }
  // Recorded after the refit, so the next pass compares against the bounds this pass ends with.
  state_.lastLayoutKey = LayoutKey{p, bounds.origin.y, bounds.size.width, bounds.size.height};
  state_.lastScrollerRecord = scroller;

  // Each document view keeps its y and height but starts at x 0 and takes the scroller's extent as
  // its width.
  if (scrollerChanged || widthChanged || pixelsChanged) {
    ForEachDocumentView(state_, [&](Ui::View& view) {
      Rect const frame = view.GetFramePt();
      view.SetFramePt(Rect{{0, frame.origin.y}, {scroller.extentPt, frame.size.height}});
    });
  }

  bool updateRange = true;
  double const topInset = core->GetContentInsets().top;
  // A scroll or a scale change moves the anchor to the new offset; a height change alone keeps the
  // anchor but changes the range; a width change alone leaves the range as it is.
  if (pixelsChanged || yChanged) {
    UpdateAnchorFromScroll(*source_, anchor, bounds.origin.y, topInset, p);
    NormalizeAnchor(*source_, anchor, p);
  } else if (!heightChanged) {
    updateRange = false;
  }
  if (updateRange) {
    ContentContext const context = MakeContentContext(p);
    std::optional<Position> const anchorElement = anchor.GetElementPositionQ();
    // The anchor was checked not to be none above, so it must name an element here.
    CHECK(anchorElement.has_value());
    double const anchorTop = ComputeAnchorTopInViewPt(anchor.GetPosition(), topInset);
    Position const first = FindFirstVisiblePosition(*source_, anchorTop, p, *anchorElement);
    Position const last = FindLastVisiblePosition(*source_, bounds.size.height - anchorTop, p, *anchorElement);
    // With the same range, only a scale change needs the views placed again; otherwise only the
    // fillers, when there are separators, follow the scroll.
    if (state_.firstVisibleQ == first && state_.lastVisibleQ == last) {
      if (pixelsChanged) {
        PlaceViews(context);
      } else if (source_->GetMetrics().hasSeparators) {
        UpdateFillers(context);
      }
    } else {
      state_.firstVisibleQ = first;
      state_.lastVisibleQ = last;
      UpdateViews(context, false, selectedRowQ_);
      PlaceViews(context);
    }
    Metrics const& metrics = source_->GetMetrics();
    // Floating headers follow the offset, so they move on every pass that reaches the range.
    if (metrics.hasSectionHeaders && metrics.floatingSectionHeaders) {
      PositionFloatingHeaders(context);
    }
  }
  // During a live scroll the hover frozen at its start wins over the row now under the pointer.
  ApplyHoveredRow(frozenHoveredRowQ_ ? frozenHoveredRowQ_ : ComputeHoveredRowFromPointer());
  UpdateKeyboardFocusRow();
}

// Pointer

std::optional<RowPosition> ViewImp::ComputeHoveredRowFromPointer() {
  // With hovering not in progress there is no hovered row, even when the pointer is over the list.
  if (!CoreAs<ScrollView::Core>()->IsHoveringInProgress()) {
    return std::nullopt;
  }
  // The pointer in the list's bounds: a document point.
  std::optional<Point> const pointer = GetMousePositionPtQ();
  if (!pointer) {
    return std::nullopt;
  }
  return HitTestRow(state_, *pointer, true, std::nullopt);
}

void ViewImp::ApplyHoveredRow(std::optional<RowPosition> const& hoveredRowQ) {
  ApplyHoveredRowToViews(state_, hoveredRowQ);
}

void ViewImp::HoverAt(Point positionPt) {
  if (source_ == nullptr) {
    return;
  }
  // As in LayoutPass, a frozen hover wins over the pointer.
  ApplyHoveredRow(frozenHoveredRowQ_ ? frozenHoveredRowQ_ : HitTestRow(state_, positionPt, true, std::nullopt));
}

void ViewImp::ResetPressState() { press_ = PressState{}; }

void ViewImp::TrackPress(Point positionPt, bool released) {
  if (source_ == nullptr) {
    return;
  }
  // The first report of a press starts from the selected row, so the press moves the shown
  // selection away from it.
  if (!press_.active) {
    press_.active = true;
    press_.pressedRowQ = selectedRowQ_;
  }
  std::optional<RowPosition> const previous = press_.pressedRowQ;
  std::optional<RowPosition> const hit = HitTestRow(state_, positionPt, true, press_.rowUnderPointerQ);
  press_.rowUnderPointerQ = hit;
  // A move within the same row, before release, changes nothing.
  if (hit == previous && !released) {
    return;
  }
  // The source decides which row the press would select, given the row it leaves and the row hit;
  // when it keeps the previous row, the move is ignored until release.
  std::optional<RowPosition> const candidate = source_->ResolvePressedRowQ(previous, hit);
  if (candidate == previous && !released) {
    return;
  }
  ApplyPressedRow(previous, candidate, released);
}

void ViewImp::ApplyPressedRow(std::optional<RowPosition> const& previous, std::optional<RowPosition> const& candidate,
                              bool released) {
  // Only the views' flags change while dragging; selectedRowQ_ changes only on release.
  if (previous && candidate != previous) {
    if (auto const found = state_.rowViews.find(*previous); found != state_.rowViews.end()) {
      found->second.view->SetSelected(false);
    }
  }
  if (candidate) {
    if (auto const found = state_.rowViews.find(*candidate); found != state_.rowViews.end()) {
      found->second.view->SetSelected(true);
    }
  }
  if (!released) {
    press_.pressedRowQ = candidate;
    return;
  }
  // True when the click lands on the row that was already selected; the source hears it as same.
  bool const same = selectedRowQ_.has_value() && candidate.has_value() && *selectedRowQ_ == *candidate;
  // Updated before the source hears of the click, so a RefreshSelection or reload from the handler
  // starts from the new row.
  selectedRowQ_ = candidate;
  UpdateKeyboardFocusRow();
  // The click may reload, detach the source or close the screen that owns the list.
  std::shared_ptr<Ui::ViewImp> const keepAlive = shared_from_this();
  source_->HandleRowClicked(same, candidate);
}

void ViewImp::ClickRowByUser(RowPosition row) {
  if (source_ == nullptr) {
    return;
  }
  // Any press in progress is dropped, so this click starts from the selected row.
  ResetPressState();
  std::optional<RowPosition> const previous = selectedRowQ_;
  ApplyPressedRow(previous, source_->ResolvePressedRowQ(previous, row), true);
}

bool ViewImp::IsRowClickable(RowPosition row) {
  // A row is clickable when resolving a press from no row gives that same row; e.g. a row the
  // source resolves to nothing or to another row is not.
  return source_ != nullptr && source_->ResolvePressedRowQ(std::nullopt, row) == row;
}

std::optional<RowPosition> ViewImp::FindRowOfViewQ(Ui::View const* rowView) const {
  // A linear search over the shown rows; a pooled view is in none of them.
  for (auto const& [position, entry] : state_.rowViews) {
    if (static_cast<Ui::View const*>(entry.view.get()) == rowView) {
      return position;
    }
  }
  return std::nullopt;
}

// Viewport reports take the same path, and so the same guards, as layout reports.
void ViewImp::HandleViewportChanged(double pixelsPerPoint) { HandleScrollViewLayout(pixelsPerPoint); }

// Frozen for the whole live scroll, so rows sliding under a still pointer do not take the hover;
// HandleLiveScrollDidEnd clears it.
void ViewImp::HandleLiveScrollWillStart() { frozenHoveredRowQ_ = ComputeHoveredRowFromPointer(); }

void ViewImp::HandleLiveScrollDidEnd() { frozenHoveredRowQ_.reset(); }

bool ViewImp::HandleMousePressBegan(Point positionPt, double) {
  ResetPressState();
  frozenHoveredRowQ_.reset();
  // With hoverOnPress the press only shows the hover on the pressed row and tracks no selection;
  // otherwise the press tracks a selection and clears the hover.
  if (source_ != nullptr && source_->GetMetrics().hoverOnPress) {
    ApplyHoveredRow(HitTestRow(state_, positionPt, true, std::nullopt));
    return true;
  }
  TrackPress(positionPt, false);
  ApplyHoveredRow(std::nullopt);
  return true;
}

void ViewImp::HandleMousePressDragged(Point positionPt, double) { TrackPress(positionPt, false); }

void ViewImp::HandleMousePressEnded(Point positionPt, double) {
  // HandleRowClicked may destroy the list, yet ResetPressState writes to a member after it.
  std::shared_ptr<Ui::ViewImp> const keepAlive = shared_from_this();
  TrackPress(positionPt, true);
  ResetPressState();
}

void ViewImp::HandleMousePressCancelled(double) {
  ResetPressState();
  // Puts back the selected flags from selectedRowQ_, undoing the selection that the cancelled
  // press showed.
  ApplySelectedRowToViews(state_, selectedRowQ_);
  UpdateKeyboardFocusRow();
  if (source_ != nullptr) {
    // The frozen hover is none outside a live scroll, so this clears the hover then.
    ApplyHoveredRow(frozenHoveredRowQ_);
  }
}

void ViewImp::HandleHoveringStarted(Point positionPt, double) { HoverAt(positionPt); }

void ViewImp::HandleHoveringFinished(double) {
  if (source_ != nullptr) {
    // Outside a live scroll the frozen hover is none, so leaving the list clears the hover.
    ApplyHoveredRow(frozenHoveredRowQ_);
  }
}

void ViewImp::HandleHoveringUpdated(Point positionPt, double) { HoverAt(positionPt); }

}  // namespace Main::Ui::List
