// Main::Ui::ScrollView: a view that shows a document larger than itself. The
// core (CoreImp) keeps the scroll model (content insets, an optional document
// width and height, the behaviour flags), sizes the document view, computes
// and clamps content offsets and turns the native scroll view's reports
// (NativeScrollView) into calls on its owner's CoreDelegate. Two owners sit on
// a core: the facade (InstanceImp), the root view of a scrolling screen, which
// reports its layout passes to a one-operation Delegate, and the list view,
// which implements CoreDelegate itself.
//
// The model: a view scrolls along an axis only while a document extent is set
// for it; without one the document is fitted to the viewport along that axis.
// The content offset is the origin of the view's bounds (the clip view's
// bounds origin): the document point at the view's top-left corner; at the
// document start it is (-left inset, -top inset). The offset along an axis
// lies in [-leading, -leading + range], range = max(0, leading + extent +
// trailing - the view's size), 0 without an extent. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include "Toolkit/Controls/NativeScrollView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::ScrollView {

// The room an axis without a document extent gives its document, and what a
// scroll bar does beside it.
struct AxisFit {
  double extentPt = 0;
  bool overlayScrollerShown = false;
  double leadingReservePt = 0;
  // 11 with transient (overlay) scroll bars, else 0.
  double trailingReservePt = 0;
};
// Equal when the extents are within the tolerance, the flags equal and, with
// the flag set, both reserves within the tolerance.
bool operator==(AxisFit const& a, AxisFit const& b);

// What the core reports to its owner. Positions are in document coordinates, in points.
class CoreDelegate : public virtual Interface {
 public:
  // The scale, the offset, the view's size or the scroll bar style may have changed.
  virtual void HandleViewportChanged(double pixelsPerPoint) = 0;
  virtual void HandleLiveScrollWillStart() = 0;
  virtual void HandleLiveScrollDidEnd() = 0;
  // True accepts the press: only an accepted press gets the three reports after it.
  virtual bool HandleMousePressBegan(Point positionPt, double pixelsPerPoint) = 0;
  virtual void HandleMousePressDragged(Point positionPt, double pixelsPerPoint) = 0;
  virtual void HandleMousePressEnded(Point positionPt, double pixelsPerPoint) = 0;
  virtual void HandleMousePressCancelled(double pixelsPerPoint) = 0;
  virtual void HandleHoveringStarted(Point positionPt, double pixelsPerPoint) = 0;
  virtual void HandleHoveringFinished(double pixelsPerPoint) = 0;
  virtual void HandleHoveringUpdated(Point positionPt, double pixelsPerPoint) = 0;
};

class Core : public virtual ViewCore {
 public:
  virtual Inset GetContentInsets() = 0;
  // Changes count only beyond the tolerance on some side. With
  // keepContentInPlace the document point just inside the old insets' top-left
  // corner stays just inside the new ones (applied once the document has a
  // size when it has none yet).
  virtual void SetContentInsets(Inset insets, bool keepContentInPlace) = 0;
  virtual Point GetContentOffsetPt() = 0;
  // As given, neither rounded nor clamped.
  virtual void SetContentOffsetPt(double x, double y) = 0;
  // Rounds the current offset to the pixel grid and clamps it into the range.
  virtual void FitContentOffset() = 0;
  // The same for a given offset, without scrolling.
  virtual Point FitContentOffsetPt(double x, double y) = 0;
  virtual std::optional<double> GetDocumentWidthQ() = 0;
  virtual std::optional<double> GetDocumentHeightQ() = 0;
  // An empty extent follows the viewport. Applies a pending offset left by
  // SetContentInsets; otherwise keeps the offset in range.
  virtual void SetDocumentSizeQ(std::optional<double> widthQ, std::optional<double> heightQ) = 0;
  virtual bool DoesHandleKeyboardInput() = 0;
  virtual void SetHandlesKeyboardInput(bool handles) = 0;
  // Whether a view that handles keyboard input is a stop of Tab; without, it
  // takes the focus by click only. True at first.
  virtual bool TakesTabStop() = 0;
  virtual void SetTakesTabStop(bool takes) = 0;
  // The subview of the document (a list's focused row) and the rectangle in
  // its bounds that the keyboard focus ring goes round while the keyboard put
  // the focus on the view; null for none. Nothing before the native view exists.
  virtual void SetKeyboardFocusItemQ(View* itemQ, Rect rectInItemPt) = 0;
  virtual bool IsHoveringEnabled() = 0;
  virtual void SetHoveringEnabled(bool enabled) = 0;
  virtual bool IsHoveringEnabledWhileLiveScrolling() = 0;
  virtual void SetHoveringEnabledWhileLiveScrolling(bool enabled) = 0;
  virtual bool LocksHitTesting() = 0;
  virtual void SetLocksHitTesting(bool locks) = 0;
  virtual bool IsScrollingDisabledIfContentFitsViewport() = 0;
  virtual void SetScrollingDisabledIfContentFitsViewport(bool disabled) = 0;
  virtual bool UsesPredominantAxisScrolling() = 0;
  virtual void SetUsesPredominantAxisScrolling(bool uses) = 0;
  // The scroll bars take room beside the content (the style's bars are not transient).
  virtual bool HasLegacyScrollers() = 0;
  // The fitted extent of an axis without a document extent (else the program
  // stops): the viewport's, less the other bar's thickness with legacy
  // scroll bars when the flag is set.
  virtual double GetDocumentWidthForViewportPt(bool withVerticalScroller) = 0;
  virtual double GetDocumentHeightForViewportPt(bool withHorizontalScroller) = 0;
  // The fit of the width (vertical bar beside it) and of the height, with the
  // given shown flag; each needs the axis without a document extent.
  virtual AxisFit GetVerticalScrollerInfo(bool shown, double pixelsPerPoint) = 0;
  virtual AxisFit GetHorizontalScrollerInfo(bool shown, double pixelsPerPoint) = 0;
  // The same for the current state: the flag is set when transient bars show
  // because the other axis overflows.
  virtual AxisFit GetVerticalOverflow(double pixelsPerPoint) = 0;
  virtual AxisFit GetHorizontalOverflow(double pixelsPerPoint) = 0;
  // GetVerticalOverflow under the list's name.
  virtual AxisFit MakeHorizontalFitForContent() = 0;
  virtual double GetVisibleContentExternalPermanentVscrollerWidthPtQz() = 0;
  // The same, under the list's name.
  virtual double GetVisibleContentExternalPermanentVscrollerWidthPt() = 0;
  // The view's size less the insets, each at least 0.
  virtual Size GetVisibleContentSizePt() = 0;
  // The offset becomes (-left inset, -top inset), held in range.
  virtual void ScrollToDocumentStart() = 0;
  // The same, under the list's name.
  virtual void ScrollToTopLeft() = 0;
  virtual void FlashScrollers() = 0;
  virtual bool IsHoveringInProgress() = 0;
};

class CoreImp : public ViewCoreImp, public virtual Core, public virtual NativeScrollView::Delegate {
 public:
  // A null core delegate stops the program.
  CoreImp(ViewCoreDelegate* viewCoreDelegate, CoreDelegate* coreDelegate);

  void Deinit() override;
  NativeViewProtocol* MakeNativeView() override;
  void ApplyNativeViewState() override;
  NativeViewProtocol* GetNativeBoundsOriginView() override;
  NativeViewProtocol* GetAuxiliaryNativeViewQ() override;
  QWidget* GetNativeSubviewContainer() override;
  void HandleLayout(double pixelsPerPoint) override;
  void HandleWindowChanged(Window* newWindowOrNull) override;
  void HandleFrontnessChanged(WindowFrontness frontness) override;
  void HandleVisibilityChangedInTree() override;

  // Core
  Inset GetContentInsets() override;
  void SetContentInsets(Inset insets, bool keepContentInPlace) override;
  Point GetContentOffsetPt() override;
  void SetContentOffsetPt(double x, double y) override;
  void FitContentOffset() override;
  Point FitContentOffsetPt(double x, double y) override;
  std::optional<double> GetDocumentWidthQ() override;
  std::optional<double> GetDocumentHeightQ() override;
  void SetDocumentSizeQ(std::optional<double> widthQ, std::optional<double> heightQ) override;
  bool DoesHandleKeyboardInput() override;
  void SetHandlesKeyboardInput(bool handles) override;
  bool TakesTabStop() override;
  void SetTakesTabStop(bool takes) override;
  void SetKeyboardFocusItemQ(View* itemQ, Rect rectInItemPt) override;
  bool IsHoveringEnabled() override;
  void SetHoveringEnabled(bool enabled) override;
  bool IsHoveringEnabledWhileLiveScrolling() override;
  void SetHoveringEnabledWhileLiveScrolling(bool enabled) override;
  bool LocksHitTesting() override;
  void SetLocksHitTesting(bool locks) override;
  bool IsScrollingDisabledIfContentFitsViewport() override;
  void SetScrollingDisabledIfContentFitsViewport(bool disabled) override;
  bool UsesPredominantAxisScrolling() override;
  void SetUsesPredominantAxisScrolling(bool uses) override;
  bool HasLegacyScrollers() override;
  double GetDocumentWidthForViewportPt(bool withVerticalScroller) override;
  double GetDocumentHeightForViewportPt(bool withHorizontalScroller) override;
  AxisFit GetVerticalScrollerInfo(bool shown, double pixelsPerPoint) override;
  AxisFit GetHorizontalScrollerInfo(bool shown, double pixelsPerPoint) override;
  AxisFit GetVerticalOverflow(double pixelsPerPoint) override;
  AxisFit GetHorizontalOverflow(double pixelsPerPoint) override;
  AxisFit MakeHorizontalFitForContent() override;
  double GetVisibleContentExternalPermanentVscrollerWidthPtQz() override;
  double GetVisibleContentExternalPermanentVscrollerWidthPt() override;
  Size GetVisibleContentSizePt() override;
  void ScrollToDocumentStart() override;
  void ScrollToTopLeft() override;
  void FlashScrollers() override;
  bool IsHoveringInProgress() override;

  // NativeScrollView::Delegate
  Window* GetWindowQ() override;
  void HandleScrollerStyleChanged() override;
  void HandleContentViewBoundsChanged(double pixelsPerPoint) override;
  void HandleLiveScrollWillStart() override;
  void HandleLiveScrollDidEnd() override;
  void ScrollToTop() override;
  void ScrollToBottom() override;
  void ScrollPageUp() override;
  void ScrollPageDown() override;
  void HandleMouseDown(Point positionPt, double pixelsPerPoint) override;
  void HandleMouseDragged(Point positionPt, double pixelsPerPoint) override;
  void HandleMouseUp(Point positionPt, double pixelsPerPoint) override;
  void HandleHoveringStarted(Point positionPt, double pixelsPerPoint) override;
  void HandleHoveringFinished(double pixelsPerPoint) override;
  void HandleHoveringUpdated(Point positionPt, double pixelsPerPoint) override;
  void HandleHoveringEnabledChanged(bool enabled) override;

  // The native scroll view (null before the core made it and after Deinit).
  NativeScrollView* NativeQ() const;

 private:
  CoreDelegate* DelegateOrDie() const;
  // The fitted width or height of an axis without a document extent.
  double ComputeFittedWidthPt();
  double ComputeFittedHeightPt();
  AxisFit MakeFit(bool horizontal, bool shown);
  bool IsOtherAxisOverflowing(bool horizontal);
  Point ClampOffset(Point offset, Inset insets, Size viewSize) const;
  void ApplyScrollerSettings();
  void LayOutDocumentView();
  void Refresh(double pixelsPerPoint);
  void CancelMousePress();

  CoreDelegate* delegate_;
  Inset contentInsets_{};
  std::optional<double> documentWidthQ_;
  std::optional<double> documentHeightQ_;
  bool handlesKeyboardInput_ = false;
  bool takesTabStop_ = true;
  bool hoveringEnabled_ = false;
  bool hoveringEnabledWhileLiveScrolling_ = false;
  bool locksHitTesting_ = false;
  bool scrollingDisabledIfContentFitsViewport_ = false;
  bool usesPredominantAxisScrolling_ = true;
  std::optional<Size> lastViewportSizeQ_;
  std::optional<bool> lastLegacyScrollersQ_;
  std::optional<double> lastPixelsPerPointQ_;
  std::optional<Point> pendingContentOffsetQ_;
  bool mousePressInProgress_ = false;
  bool observesWindowFrontness_ = false;
};

// Makes the core for a facade (or the list view) with the owner's core delegate.
UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* viewCoreDelegate, CoreDelegate* coreDelegate);

class Instance;

// What the facade tells the screen that owns it; each default does nothing.
class Delegate : public virtual Interface {
 public:
  // On each layout pass of the scroll view.
  virtual void HandleScrollViewLayout(Instance* scrollView, double pixelsPerPoint);
  // After the offset, the size, the scale or the scroll bar style changed.
  virtual void HandleScrollViewViewportChanged(Instance* scrollView, double pixelsPerPoint);
};

class Instance : public virtual View {
 public:
  virtual Inset GetContentInsets() = 0;
  // Keeps the content in place.
  virtual void SetContentInsets(Inset insets) = 0;
  virtual Point GetContentOffsetPt() = 0;
  virtual void SetContentOffsetPt(double x, double y) = 0;
  virtual void FitContentOffset() = 0;
  virtual Point FitContentOffsetPt(double x, double y) = 0;
  virtual std::optional<double> GetDocumentWidthQ() = 0;
  virtual std::optional<double> GetDocumentHeightQ() = 0;
  virtual void SetDocumentSizeQ(std::optional<double> widthQ, std::optional<double> heightQ) = 0;
  // Not owned: a delegate that goes away first sets null.
  virtual Delegate* GetDelegate() = 0;
  virtual void SetDelegate(Delegate* delegate) = 0;
  virtual bool DoesHandleKeyboardInput() = 0;
  virtual void SetHandlesKeyboardInput(bool handles) = 0;
  virtual bool IsHoveringEnabled() = 0;
  virtual void SetHoveringEnabled(bool enabled) = 0;
  virtual bool IsHoveringEnabledWhileLiveScrolling() = 0;
  virtual void SetHoveringEnabledWhileLiveScrolling(bool enabled) = 0;
  virtual bool LocksHitTesting() = 0;
  virtual void SetLocksHitTesting(bool locks) = 0;
  virtual bool IsScrollingDisabledIfContentFitsViewport() = 0;
  virtual void SetScrollingDisabledIfContentFitsViewport(bool disabled) = 0;
  virtual bool UsesPredominantAxisScrolling() = 0;
  virtual void SetUsesPredominantAxisScrolling(bool uses) = 0;
  virtual bool HasLegacyScrollers() = 0;
  virtual double GetDocumentWidthForViewportPt(bool withVerticalScroller) = 0;
  virtual double GetDocumentHeightForViewportPt(bool withHorizontalScroller) = 0;
  virtual AxisFit GetVerticalScrollerInfo(bool shown, double pixelsPerPoint) = 0;
  virtual AxisFit GetHorizontalScrollerInfo(bool shown, double pixelsPerPoint) = 0;
  virtual AxisFit GetVerticalOverflow(double pixelsPerPoint) = 0;
  virtual AxisFit GetHorizontalOverflow(double pixelsPerPoint) = 0;
  virtual double GetVisibleContentExternalPermanentVscrollerWidthPtQz() = 0;
  virtual Size GetVisibleContentSizePt() = 0;
  virtual void ScrollToDocumentStart() = 0;
  virtual void FlashScrollers() = 0;
  virtual bool IsHoveringInProgress() = 0;
};

class InstanceImp : public ViewImp, public virtual Instance, public virtual CoreDelegate {
 public:
  // Placed only by its frame: no attribute of its own.
  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override;
  // Computes no attribute: asking stops the program.
  double GetLayoutAttributeValue(LayoutAttributeName const& name,
                                 std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                 double pixelsPerPoint) override;
  void HandleLayout(double pixelsPerPoint) override;

  Inset GetContentInsets() override;
  void SetContentInsets(Inset insets) override;
  Point GetContentOffsetPt() override;
  void SetContentOffsetPt(double x, double y) override;
  void FitContentOffset() override;
  Point FitContentOffsetPt(double x, double y) override;
  std::optional<double> GetDocumentWidthQ() override;
  std::optional<double> GetDocumentHeightQ() override;
  void SetDocumentSizeQ(std::optional<double> widthQ, std::optional<double> heightQ) override;
  Delegate* GetDelegate() override;
  void SetDelegate(Delegate* delegate) override;
  using ViewImp::SetDelegate;
  bool DoesHandleKeyboardInput() override;
  void SetHandlesKeyboardInput(bool handles) override;
  bool IsHoveringEnabled() override;
  void SetHoveringEnabled(bool enabled) override;
  bool IsHoveringEnabledWhileLiveScrolling() override;
  void SetHoveringEnabledWhileLiveScrolling(bool enabled) override;
  bool LocksHitTesting() override;
  void SetLocksHitTesting(bool locks) override;
  bool IsScrollingDisabledIfContentFitsViewport() override;
  void SetScrollingDisabledIfContentFitsViewport(bool disabled) override;
  bool UsesPredominantAxisScrolling() override;
  void SetUsesPredominantAxisScrolling(bool uses) override;
  bool HasLegacyScrollers() override;
  double GetDocumentWidthForViewportPt(bool withVerticalScroller) override;
  double GetDocumentHeightForViewportPt(bool withHorizontalScroller) override;
  AxisFit GetVerticalScrollerInfo(bool shown, double pixelsPerPoint) override;
  AxisFit GetHorizontalScrollerInfo(bool shown, double pixelsPerPoint) override;
  AxisFit GetVerticalOverflow(double pixelsPerPoint) override;
  AxisFit GetHorizontalOverflow(double pixelsPerPoint) override;
  double GetVisibleContentExternalPermanentVscrollerWidthPtQz() override;
  Size GetVisibleContentSizePt() override;
  void ScrollToDocumentStart() override;
  void FlashScrollers() override;
  bool IsHoveringInProgress() override;

  // CoreDelegate: the viewport change goes to the delegate; presses are
  // never taken, hovering and live scrolls are ignored.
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

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;

 private:
  Delegate* delegate_ = nullptr;
};

std::shared_ptr<Instance> Make();

}  // namespace Main::Ui::ScrollView
