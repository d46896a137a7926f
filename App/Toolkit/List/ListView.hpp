// Main::Ui::List::View: the scrolling list of sections and rows. Its core is
// the scroll view core, whose document holds only the row, separator and
// header views of the elements that show in the list's bounds; the list sets
// the document height itself from the source's counts and keeps its place as
// a logical anchor, so that a reload leaves the user where they were. Views
// that scroll out go to a pool and come back for elements of the same kind
// that scroll in. The list implements the core's CoreDelegate: layout and
// scroll reports drive the visible range, presses and hovering drive the
// rows' selected and hovered flags and the clicks that reach the source.
// A row whose view holds the keyboard focus (a control in it) keeps that view
// through a rebuild, wherever the row went, as long as it still shows: the
// focus stays with the row's control instead of leaving the list.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/List/ContentViews.hpp"
#include "Toolkit/List/PointerInteraction.hpp"
#include "Toolkit/List/Position.hpp"
#include "Toolkit/List/Source.hpp"
#include "Toolkit/List/ViewPool.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewImp.hpp"

class QWidget;

namespace Main::Ui::List {

class View : public virtual Ui::View {
 public:
  virtual Inset GetContentInsets() = 0;
  virtual void SetContentInsets(Inset insets, bool keepContentInPlace) = 0;
  virtual bool DoesHandleKeyboardInput() = 0;
  virtual void SetHandlesKeyboardInput(bool handles) = 0;
  virtual bool IsScrollingDisabledIfContentFitsViewport() = 0;
  virtual void SetScrollingDisabledIfContentFitsViewport(bool disabled) = 0;
  virtual ScrollView::AxisFit GetVerticalOverflow(double pixelsPerPoint) = 0;
  virtual double GetVisibleContentExternalPermanentVscrollerWidthPtQz() = 0;
  // A pending rebuild runs first, so that the start is the new content's.
  virtual void ScrollToDocumentStart() = 0;
  virtual void FlashScrollers() = 0;
  // Not owned: the source's owner keeps it alive while it is attached.
  virtual Source* GetSourceQ() = 0;
  // Drops every view and the anchor of the old source; the next layout pass
  // rebuilds. The attached source again does nothing.
  virtual void SetSource(Source* sourceOrNull) = 0;
  // The next layout pass rebuilds; several reloads before it make one rebuild.
  virtual void ReloadData() = 0;
  // Without a source the program stops.
  virtual void ScrollToRow(int64_t section, int64_t row, ScrollToRowMode mode) = 0;
  // Sets each row view's selected flag from the source's selected row.
  virtual void RefreshSelection() = 0;
};

class ViewImp : public Ui::ViewImp, public virtual View, public virtual ScrollView::CoreDelegate {
 public:
  // A list view with its core, hit-testing locked (the list takes the presses
  // over its rows).
  static std::shared_ptr<View> Make();
  // One empty set for every list view: screens place lists by their frames.
  static std::shared_ptr<LayoutAttributes> MakeLayoutAttributes();

  void PostInit() override;
  void Deinit() override;
  void HandleLayout(double pixelsPerPoint) override;

  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  // A list computes no attribute: asking stops the program.
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;

  // View
  Inset GetContentInsets() override;
  void SetContentInsets(Inset insets, bool keepContentInPlace) override;
  bool DoesHandleKeyboardInput() override;
  void SetHandlesKeyboardInput(bool handles) override;
  bool IsScrollingDisabledIfContentFitsViewport() override;
  void SetScrollingDisabledIfContentFitsViewport(bool disabled) override;
  ScrollView::AxisFit GetVerticalOverflow(double pixelsPerPoint) override;
  double GetVisibleContentExternalPermanentVscrollerWidthPtQz() override;
  void ScrollToDocumentStart() override;
  void FlashScrollers() override;
  Source* GetSourceQ() override;
  void SetSource(Source* sourceOrNull) override;
  void ReloadData() override;
  void ScrollToRow(int64_t section, int64_t row, ScrollToRowMode mode) override;
  void RefreshSelection() override;

  // ScrollView::CoreDelegate
  void HandleViewportChanged(double pixelsPerPoint) override;
  void HandleLiveScrollWillStart() override;
  void HandleLiveScrollDidEnd() override;
  bool HandleMousePressBegan(Point positionPt, double pixelsPerPoint) override;
  void HandleMousePressDragged(Point positionPt, double pixelsPerPoint) override;
  void HandleMousePressEnded(Point positionPt, double pixelsPerPoint) override;
  void HandleMousePressCancelled(double pixelsPerPoint) override;
  void HandleHoveringStarted(Point positionPt, double pixelsPerPoint) override;
  void HandleHoveringFinished(double pixelsPerPoint) override;
  void HandleHoveringUpdated(Point positionPt, double pixelsPerPoint) override;

  // The user's click on a row that assistive technology asked for: the same
  // road as a press released on the row. Nothing happens without a source.
  void ClickRowByUser(RowPosition row);
  // Whether a click on the row would select it (the list has selectable rows).
  bool IsRowClickable(RowPosition row);
  // Where the row view shows now, or nothing (a view waiting in the pool).
  std::optional<RowPosition> FindRowOfViewQ(Ui::View const* rowView) const;

  // What the list shows now, for its tests and the benchmark.
  ListState const& GetListState() const { return state_; }
  ViewPool const& GetViewPool() const { return pool_; }
  std::optional<RowPosition> GetSelectedRowQ() const { return selectedRowQ_; }
  // How many rebuilds ran since the list was made.
  uint64_t GetRebuildCount() const { return rebuildCount_; }

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;

 private:
  // The rebuild or the layout pass of one layout report.
  void HandleScrollViewLayout(double pixelsPerPoint);
  void Rebuild(double pixelsPerPoint);
  // Rebuilds now when a rebuild is pending.
  void RunPendingRebuild();
  // Notes the row whose view holds the widget with the keyboard focus, by its
  // logical id, while the shown rows are those of the source's counts.
  void RecordFocusedRow(QWidget* focusQ);
  // The entry of the row whose view holds the keyboard focus, taken out of the
  // shown rows; none when the focus is in no row noted.
  std::optional<RowViewEntry> TakeFocusedRowEntryQ();
  // Puts the taken entry at its row's new place when the row is still there
  // with the same kind of view, else back in the pool.
  void PlaceFocusedRowEntry(ContentContext const& context, RowViewEntry entry);
  void LayoutPass(double pixelsPerPoint);
  ContentContext MakeContentContext(double pixelsPerPoint);
  // The document's height for the content's: at least the visible area's.
  void SetDocumentHeight(double contentHeightPt);
  // The row under the pointer while the core reports hovering, else none.
  std::optional<RowPosition> ComputeHoveredRowFromPointer();
  void ApplyHoveredRow(std::optional<RowPosition> const& hoveredRowQ);
  void HoverAt(Point positionPt);
  void TrackPress(Point positionPt, bool released);
  // Moves the shown selection from the previous row to the candidate; with
  // released, the click ends there and the source hears of it.
  void ApplyPressedRow(std::optional<RowPosition> const& previous, std::optional<RowPosition> const& candidate,
                       bool released);
  void ResetPressState();
  // A list shows its focused row, the selected one, with the keyboard focus
  // ring: the row's view goes to the core, and without a selected row the
  // list, which would show nothing, is no stop of Tab.
  void UpdateKeyboardFocusRow();

  Source* source_ = nullptr;
  ViewPool pool_;
  ListState state_;
  bool programmaticScroll_ = false;
  // Set through a rebuild or layout pass: the core's reports of the document
  // size and offset that the pass sets itself must not start another pass on
  // a half-updated state.
  bool inLayout_ = false;
  std::optional<RowPosition> selectedRowQ_;
  bool rebuildNeeded_ = false;
  PressState press_;
  std::optional<RowPosition> frozenHoveredRowQ_;
  // The row noted by RecordFocusedRow and its view (null for none).
  RowLogicalIdPtr focusedRowId_;
  RowView* focusedRowViewQ_ = nullptr;
  uint64_t rebuildCount_ = 0;
};

}  // namespace Main::Ui::List
