#include "Toolkit/Controls/ScrollView.hpp"

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/View/NativeHelpers.hpp"

namespace Main::Ui::ScrollView {

namespace {

// The reserve a transient vertical bar keeps at the trailing edge.
constexpr double kOverlayScrollerReservePt = 11.0;

bool OptionalExtentsEqual(std::optional<double> const& a, std::optional<double> const& b) {
  if (a.has_value() != b.has_value()) {
    return false;
  }
  return !a.has_value() || IsNearlyEqual(*a, *b);
}

// How far the offset moves along an axis: 0 without a document extent.
double ScrollRange(std::optional<double> const& extentQ, double leadingInset, double trailingInset,
                   double viewExtent) {
  return extentQ ? std::max(0.0, leadingInset + *extentQ + trailingInset - viewExtent) : 0.0;
}

}  // namespace

bool operator==(AxisFit const& a, AxisFit const& b) {
  if (!IsNearlyEqual(a.extentPt, b.extentPt) || a.overlayScrollerShown != b.overlayScrollerShown) {
    return false;
  }
  return !a.overlayScrollerShown ||
         (IsNearlyEqual(a.leadingReservePt, b.leadingReservePt) &&
          IsNearlyEqual(a.trailingReservePt, b.trailingReservePt));
}

// Core

CoreImp::CoreImp(ViewCoreDelegate* viewCoreDelegate, CoreDelegate* coreDelegate)
    : ViewCoreImp(viewCoreDelegate), delegate_(coreDelegate) {
  CHECK(coreDelegate != nullptr);
}

void CoreImp::Deinit() {
  delegate_ = nullptr;
  if (NativeScrollView* native = NativeQ(); native != nullptr && native->IsDelegateValid()) {
    native->ClearDelegate();
  }
  ViewCoreImp::Deinit();
}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeScrollView(this); }

NativeScrollView* CoreImp::NativeQ() const { return dynamic_cast<NativeScrollView*>(GetNativeViewProtocol()); }

CoreDelegate* CoreImp::DelegateOrDie() const {
  CHECK(delegate_ != nullptr);
  return delegate_;
}

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  NativeScrollView* const native = NativeQ();
  CHECK(native != nullptr);
  native->SetContentInsets(contentInsets_);
  ApplyScrollerSettings();
  LayOutDocumentView();
  native->SetHandlesKeyboardInput(handlesKeyboardInput_);
  native->SetTakesTabStop(takesTabStop_);
  native->SetHoveringEnabled(hoveringEnabled_);
  native->SetHoveringEnabledWhileLiveScrolling(hoveringEnabledWhileLiveScrolling_);
  native->SetScrollingDisabledIfContentFitsViewport(scrollingDisabledIfContentFitsViewport_);
  native->SetUsesPredominantAxisScrolling(usesPredominantAxisScrolling_);
  native->SetLocksHitTesting(locksHitTesting_);
}

NativeViewProtocol* CoreImp::GetNativeBoundsOriginView() {
  NativeScrollView* const native = NativeQ();
  return native != nullptr ? native->GetClipView() : nullptr;
}

NativeViewProtocol* CoreImp::GetAuxiliaryNativeViewQ() {
  NativeScrollView* const native = NativeQ();
  return native != nullptr ? native->GetDocumentView() : nullptr;
}

QWidget* CoreImp::GetNativeSubviewContainer() {
  NativeScrollView* const native = NativeQ();
  CHECK(native != nullptr && native->GetDocumentView() != nullptr);
  return native->GetDocumentView()->GetWidget();
}

void CoreImp::HandleLayout(double pixelsPerPoint) {
  ViewCoreImp::HandleLayout(pixelsPerPoint);
  // A new scale, or a new size that no clip view resize reported (the widget
  // is not shown, say), refreshes the document.
  bool const scaleChanged = !lastPixelsPerPointQ_ || !IsNearlyEqual(*lastPixelsPerPointQ_, pixelsPerPoint);
  Size const size = GetBoundsPt().size;
  bool const sizeChanged = !lastViewportSizeQ_ || !IsNearlyEqual(size, *lastViewportSizeQ_);
  if (scaleChanged || sizeChanged) {
    Refresh(pixelsPerPoint);
  }
}

void CoreImp::HandleWindowChanged(Window* newWindowOrNull) {
  ViewCoreImp::HandleWindowChanged(newWindowOrNull);
  CancelMousePress();
}

void CoreImp::HandleFrontnessChanged(WindowFrontness frontness) {
  ViewCoreImp::HandleFrontnessChanged(frontness);
  if (observesWindowFrontness_) {
    if (NativeScrollView* native = NativeQ()) {
      native->HandleWindowFrontnessChanged();
    }
  }
}

void CoreImp::HandleVisibilityChangedInTree() {
  ViewCoreImp::HandleVisibilityChangedInTree();
  if (mousePressInProgress_ && !IsViewShownInWindow(GetView())) {
    CancelMousePress();
  }
}

void CoreImp::CancelMousePress() {
  if (!mousePressInProgress_) {
    return;
  }
  mousePressInProgress_ = false;
  DelegateOrDie()->HandleMousePressCancelled(GetPixelsPerPoint());
}

void CoreImp::Refresh(double pixelsPerPoint) {
  DelegateOrDie()->HandleViewportChanged(pixelsPerPoint);
  lastPixelsPerPointQ_ = pixelsPerPoint;
  Size const size = GetBoundsPt().size;
  bool const sizeChanged = !lastViewportSizeQ_ || !IsNearlyEqual(size, *lastViewportSizeQ_);
  if (sizeChanged) {
    lastViewportSizeQ_ = size;
  }
  bool const legacy = HasLegacyScrollers();
  if (lastLegacyScrollersQ_ == legacy) {
    if (sizeChanged) {
      LayOutDocumentView();
    }
  } else {
    lastLegacyScrollersQ_ = legacy;
    LayOutDocumentView();
  }
}

double CoreImp::ComputeFittedWidthPt() { return GetDocumentWidthForViewportPt(IsOtherAxisOverflowing(true)); }

double CoreImp::ComputeFittedHeightPt() { return GetDocumentHeightForViewportPt(IsOtherAxisOverflowing(false)); }

bool CoreImp::IsOtherAxisOverflowing(bool horizontal) {
  NativeScrollView* const native = NativeQ();
  CHECK(native != nullptr);
  if (horizontal) {
    return documentHeightQ_ && *documentHeightQ_ - kNearlyEqualTolerance > native->GetViewportHeightPt();
  }
  return documentWidthQ_ && *documentWidthQ_ - kNearlyEqualTolerance > native->GetViewportWidthPt();
}

AxisFit CoreImp::MakeFit(bool horizontal, bool shown) {
  CHECK(horizontal ? !documentWidthQ_ : !documentHeightQ_);
  AxisFit fit;
  fit.extentPt = horizontal ? ComputeFittedWidthPt() : ComputeFittedHeightPt();
  if (!HasLegacyScrollers()) {
    bool const otherAxisScrolls = horizontal ? documentHeightQ_.has_value() : documentWidthQ_.has_value();
    fit.overlayScrollerShown = otherAxisScrolls && shown;
    fit.trailingReservePt = kOverlayScrollerReservePt;
  }
  return fit;
}

Point CoreImp::ClampOffset(Point offset, Inset insets, Size viewSize) const {
  double const rangeX = ScrollRange(documentWidthQ_, insets.left, insets.right, viewSize.width);
  double const rangeY = ScrollRange(documentHeightQ_, insets.top, insets.bottom, viewSize.height);
  return Point{std::clamp(offset.x, -insets.left, -insets.left + rangeX),
               std::clamp(offset.y, -insets.top, -insets.top + rangeY)};
}

void CoreImp::ApplyScrollerSettings() {
  NativeScrollView* const native = NativeQ();
  if (native == nullptr) {
    return;
  }
  native->SetHasHorizontalScroller(documentWidthQ_.has_value());
  native->SetHasVerticalScroller(documentHeightQ_.has_value());
}

void CoreImp::LayOutDocumentView() {
  NativeScrollView* const native = NativeQ();
  if (native == nullptr || native->GetDocumentView() == nullptr) {
    return;
  }
  Size const size{documentWidthQ_ ? *documentWidthQ_ : ComputeFittedWidthPt(),
                  documentHeightQ_ ? *documentHeightQ_ : ComputeFittedHeightPt()};
  if (!IsNearlyEqual(native->GetDocumentFramePt().size, size)) {
    native->SetDocumentFramePt(Rect{{0, 0}, size});
  }
}

Inset CoreImp::GetContentInsets() { return contentInsets_; }

void CoreImp::SetContentInsets(Inset insets, bool keepContentInPlace) {
  if (IsNearlyEqual(insets, contentInsets_)) {
    return;
  }
  NativeScrollView* const native = NativeQ();
  Size const documentSize = native != nullptr ? native->GetDocumentFramePt().size : Size{};
  bool const documentEmpty = IsNearlyEqual(documentSize.width, 0) && IsNearlyEqual(documentSize.height, 0);
  Point anchor{};
  Size const viewSize = GetBoundsPt().size;
  if (keepContentInPlace) {
    Point const base = pendingContentOffsetQ_ ? *pendingContentOffsetQ_ : GetContentOffsetPt();
    anchor = Point{base.x + contentInsets_.left, base.y + contentInsets_.top};
  }
  pendingContentOffsetQ_.reset();
  contentInsets_ = insets;
  if (native != nullptr) {
    native->SetContentInsets(insets);
  }
  // The extents fitted to the viewport lie inside the insets.
  LayOutDocumentView();
  if (keepContentInPlace) {
    Point const target = ClampOffset(Point{anchor.x - insets.left, anchor.y - insets.top}, insets, viewSize);
    if (documentEmpty) {
      pendingContentOffsetQ_ = target;
    } else {
      SetBoundsOriginPt(target.x, target.y);
    }
  } else {
    // The offset stays where it was as long as the new range allows it.
    Point const offset = GetContentOffsetPt();
    Point const clamped = ClampOffset(offset, insets, viewSize);
    if (!IsNearlyEqual(offset, clamped)) {
      SetBoundsOriginPt(clamped.x, clamped.y);
    }
  }
}

Point CoreImp::GetContentOffsetPt() { return GetBoundsPt().origin; }

void CoreImp::SetContentOffsetPt(double x, double y) { SetBoundsOriginPt(x, y); }

void CoreImp::FitContentOffset() {
  Point const offset = GetContentOffsetPt();
  Point const fitted = FitContentOffsetPt(offset.x, offset.y);
  SetBoundsOriginPt(fitted.x, fitted.y);
}

Point CoreImp::FitContentOffsetPt(double x, double y) {
  double const pixelsPerPoint = GetPixelsPerPoint();
  return ClampOffset(Point{RoundPtToPixels(x, pixelsPerPoint), RoundPtToPixels(y, pixelsPerPoint)}, contentInsets_,
                     GetBoundsPt().size);
}

std::optional<double> CoreImp::GetDocumentWidthQ() { return documentWidthQ_; }
std::optional<double> CoreImp::GetDocumentHeightQ() { return documentHeightQ_; }

void CoreImp::SetDocumentSizeQ(std::optional<double> widthQ, std::optional<double> heightQ) {
  if (OptionalExtentsEqual(widthQ, documentWidthQ_) && OptionalExtentsEqual(heightQ, documentHeightQ_)) {
    return;
  }
  documentWidthQ_ = widthQ;
  documentHeightQ_ = heightQ;
  ApplyScrollerSettings();
  LayOutDocumentView();
  if (pendingContentOffsetQ_) {
    Point const pending = *pendingContentOffsetQ_;
    pendingContentOffsetQ_.reset();
    SetBoundsOriginPt(pending.x, pending.y);
    return;
  }
  Point const offset = GetContentOffsetPt();
  Point const clamped = ClampOffset(offset, contentInsets_, GetBoundsPt().size);
  if (!IsNearlyEqual(offset, clamped)) {
    SetBoundsOriginPt(clamped.x, clamped.y);
  }
}

bool CoreImp::DoesHandleKeyboardInput() { return handlesKeyboardInput_; }

void CoreImp::SetHandlesKeyboardInput(bool handles) {
  if (handles == handlesKeyboardInput_) {
    return;
  }
  handlesKeyboardInput_ = handles;
  if (NativeScrollView* native = NativeQ()) {
    native->SetHandlesKeyboardInput(handles);
  }
}

bool CoreImp::TakesTabStop() { return takesTabStop_; }

void CoreImp::SetTakesTabStop(bool takes) {
  if (takes == takesTabStop_) {
    return;
  }
  takesTabStop_ = takes;
  if (NativeScrollView* native = NativeQ()) {
    native->SetTakesTabStop(takes);
  }
}

void CoreImp::SetKeyboardFocusItemQ(View* itemQ, Rect rectInItemPt) {
  NativeScrollView* const native = NativeQ();
  if (native == nullptr) {
    return;
  }
  QWidget* const item = itemQ != nullptr ? ViewCoreImp::FromView(itemQ)->GetNativeView() : nullptr;
  native->SetKeyboardFocusItemQ(
      item, QRectF(rectInItemPt.origin.x, rectInItemPt.origin.y, rectInItemPt.size.width, rectInItemPt.size.height));
}

bool CoreImp::IsHoveringEnabled() { return hoveringEnabled_; }

void CoreImp::SetHoveringEnabled(bool enabled) {
  if (enabled == hoveringEnabled_) {
    return;
  }
  hoveringEnabled_ = enabled;
  if (NativeScrollView* native = NativeQ()) {
    native->SetHoveringEnabled(enabled);
  }
}

bool CoreImp::IsHoveringEnabledWhileLiveScrolling() { return hoveringEnabledWhileLiveScrolling_; }

void CoreImp::SetHoveringEnabledWhileLiveScrolling(bool enabled) {
  if (enabled == hoveringEnabledWhileLiveScrolling_) {
    return;
  }
  hoveringEnabledWhileLiveScrolling_ = enabled;
  if (NativeScrollView* native = NativeQ()) {
    native->SetHoveringEnabledWhileLiveScrolling(enabled);
  }
}

bool CoreImp::LocksHitTesting() { return locksHitTesting_; }

void CoreImp::SetLocksHitTesting(bool locks) {
  if (locks == locksHitTesting_) {
    return;
  }
  locksHitTesting_ = locks;
  if (NativeScrollView* native = NativeQ()) {
    native->SetLocksHitTesting(locks);
  }
}

bool CoreImp::IsScrollingDisabledIfContentFitsViewport() { return scrollingDisabledIfContentFitsViewport_; }

void CoreImp::SetScrollingDisabledIfContentFitsViewport(bool disabled) {
  if (disabled == scrollingDisabledIfContentFitsViewport_) {
    return;
  }
  scrollingDisabledIfContentFitsViewport_ = disabled;
  if (NativeScrollView* native = NativeQ()) {
    native->SetScrollingDisabledIfContentFitsViewport(disabled);
  }
}

bool CoreImp::UsesPredominantAxisScrolling() { return usesPredominantAxisScrolling_; }

void CoreImp::SetUsesPredominantAxisScrolling(bool uses) {
  if (uses == usesPredominantAxisScrolling_) {
    return;
  }
  usesPredominantAxisScrolling_ = uses;
  if (NativeScrollView* native = NativeQ()) {
    native->SetUsesPredominantAxisScrolling(uses);
  }
}

bool CoreImp::HasLegacyScrollers() {
  NativeScrollView* const native = NativeQ();
  CHECK(native != nullptr);
  return native->HasLegacyScrollers();
}

double CoreImp::GetDocumentWidthForViewportPt(bool withVerticalScroller) {
  CHECK(!documentWidthQ_);
  NativeScrollView* const native = NativeQ();
  CHECK(native != nullptr);
  double const width = native->GetViewportWidthPt();
  if (native->HasLegacyScrollers() && withVerticalScroller) {
    return std::max(0.0, width - native->GetVscrollerThicknessPt());
  }
  return width;
}

double CoreImp::GetDocumentHeightForViewportPt(bool withHorizontalScroller) {
  CHECK(!documentHeightQ_);
  NativeScrollView* const native = NativeQ();
  CHECK(native != nullptr);
  double const height = native->GetViewportHeightPt();
  if (native->HasLegacyScrollers() && withHorizontalScroller) {
    return std::max(0.0, height - native->GetHscrollerThicknessPt());
  }
  return height;
}

AxisFit CoreImp::GetVerticalScrollerInfo(bool shown, double) { return MakeFit(true, shown); }

AxisFit CoreImp::GetHorizontalScrollerInfo(bool shown, double) { return MakeFit(false, shown); }

AxisFit CoreImp::GetVerticalOverflow(double) {
  CHECK(!documentWidthQ_);
  return MakeFit(true, !HasLegacyScrollers() && IsOtherAxisOverflowing(true));
}

AxisFit CoreImp::GetHorizontalOverflow(double) {
  CHECK(!documentHeightQ_);
  return MakeFit(false, !HasLegacyScrollers() && IsOtherAxisOverflowing(false));
}

AxisFit CoreImp::MakeHorizontalFitForContent() { return GetVerticalOverflow(GetPixelsPerPoint()); }

double CoreImp::GetVisibleContentExternalPermanentVscrollerWidthPtQz() {
  NativeScrollView* const native = NativeQ();
  CHECK(native != nullptr);
  return native->GetVisibleContentExternalPermanentVscrollerWidthPtQz();
}

double CoreImp::GetVisibleContentExternalPermanentVscrollerWidthPt() {
  return GetVisibleContentExternalPermanentVscrollerWidthPtQz();
}

Size CoreImp::GetVisibleContentSizePt() {
  Size const size = GetBoundsPt().size;
  return Size{std::max(0.0, size.width - contentInsets_.left - contentInsets_.right),
              std::max(0.0, size.height - contentInsets_.top - contentInsets_.bottom)};
}

void CoreImp::ScrollToDocumentStart() {
  NativeScrollView* const native = NativeQ();
  CHECK(native != nullptr);
  ScrollNativeScrollViewToInsetsOrigin(native, contentInsets_);
  // The bars count whole pixels and leave an axis without a bar alone: the
  // offset itself goes to the exact start.
  SetBoundsOriginPt(-contentInsets_.left, -contentInsets_.top);
}

void CoreImp::ScrollToTopLeft() { ScrollToDocumentStart(); }

void CoreImp::FlashScrollers() {
  NativeScrollView* const native = NativeQ();
  CHECK(native != nullptr);
  FlashNativeScrollViewScrollers(native);
}

bool CoreImp::IsHoveringInProgress() {
  NativeScrollView* const native = NativeQ();
  return native != nullptr && native->IsHoveringInProgress();
}

// NativeScrollView::Delegate

Window* CoreImp::GetWindowQ() { return ViewCoreImp::GetWindowQ(); }

void CoreImp::HandleScrollerStyleChanged() { Refresh(GetPixelsPerPoint()); }

void CoreImp::HandleContentViewBoundsChanged(double pixelsPerPoint) { Refresh(pixelsPerPoint); }

void CoreImp::HandleLiveScrollWillStart() { DelegateOrDie()->HandleLiveScrollWillStart(); }

void CoreImp::HandleLiveScrollDidEnd() { DelegateOrDie()->HandleLiveScrollDidEnd(); }

void CoreImp::ScrollToTop() { SetBoundsOriginPt(GetContentOffsetPt().x, -contentInsets_.top); }

void CoreImp::ScrollToBottom() {
  double const rangeY =
      ScrollRange(documentHeightQ_, contentInsets_.top, contentInsets_.bottom, GetBoundsPt().size.height);
  SetBoundsOriginPt(GetContentOffsetPt().x, -contentInsets_.top + rangeY);
}

void CoreImp::ScrollPageUp() {
  if (NativeScrollView* native = NativeQ()) {
    native->PageUp();
  }
}

void CoreImp::ScrollPageDown() {
  if (NativeScrollView* native = NativeQ()) {
    native->PageDown();
  }
}

void CoreImp::HandleMouseDown(Point positionPt, double pixelsPerPoint) {
  mousePressInProgress_ = DelegateOrDie()->HandleMousePressBegan(positionPt, pixelsPerPoint);
}

void CoreImp::HandleMouseDragged(Point positionPt, double pixelsPerPoint) {
  if (mousePressInProgress_) {
    DelegateOrDie()->HandleMousePressDragged(positionPt, pixelsPerPoint);
  }
}

void CoreImp::HandleMouseUp(Point positionPt, double pixelsPerPoint) {
  if (mousePressInProgress_) {
    mousePressInProgress_ = false;
    DelegateOrDie()->HandleMousePressEnded(positionPt, pixelsPerPoint);
  }
}

void CoreImp::HandleHoveringStarted(Point positionPt, double pixelsPerPoint) {
  DelegateOrDie()->HandleHoveringStarted(positionPt, pixelsPerPoint);
}

void CoreImp::HandleHoveringFinished(double pixelsPerPoint) {
  DelegateOrDie()->HandleHoveringFinished(pixelsPerPoint);
}

void CoreImp::HandleHoveringUpdated(Point positionPt, double pixelsPerPoint) {
  DelegateOrDie()->HandleHoveringUpdated(positionPt, pixelsPerPoint);
}

void CoreImp::HandleHoveringEnabledChanged(bool enabled) {
  if (enabled == observesWindowFrontness_) {
    return;
  }
  observesWindowFrontness_ = enabled;
  if (enabled) {
    BeginObservingWindowFrontness();
  } else {
    EndObservingWindowFrontness();
  }
}

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* viewCoreDelegate, CoreDelegate* coreDelegate) {
  return MakeViewCore<CoreImp>(viewCoreDelegate, coreDelegate);
}

// Facade

void Delegate::HandleScrollViewLayout(Instance*, double) {}
void Delegate::HandleScrollViewViewportChanged(Instance*, double) {}

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() { return EmptyLayoutAttributes(); }

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const&,
                                            std::unordered_map<LayoutAttributeName, double> const&, double) {
  return EmptyLayoutAttributeValue();
}

void InstanceImp::HandleLayout(double pixelsPerPoint) {
  ViewImp::HandleLayout(pixelsPerPoint);
  if (delegate_ != nullptr) {
    delegate_->HandleScrollViewLayout(this, pixelsPerPoint);
  }
}

Inset InstanceImp::GetContentInsets() { return CoreAs<Core>()->GetContentInsets(); }
void InstanceImp::SetContentInsets(Inset insets) { CoreAs<Core>()->SetContentInsets(insets, true); }
Point InstanceImp::GetContentOffsetPt() { return CoreAs<Core>()->GetContentOffsetPt(); }
void InstanceImp::SetContentOffsetPt(double x, double y) { CoreAs<Core>()->SetContentOffsetPt(x, y); }
void InstanceImp::FitContentOffset() { CoreAs<Core>()->FitContentOffset(); }
Point InstanceImp::FitContentOffsetPt(double x, double y) { return CoreAs<Core>()->FitContentOffsetPt(x, y); }
std::optional<double> InstanceImp::GetDocumentWidthQ() { return CoreAs<Core>()->GetDocumentWidthQ(); }
std::optional<double> InstanceImp::GetDocumentHeightQ() { return CoreAs<Core>()->GetDocumentHeightQ(); }
void InstanceImp::SetDocumentSizeQ(std::optional<double> widthQ, std::optional<double> heightQ) {
  CoreAs<Core>()->SetDocumentSizeQ(widthQ, heightQ);
}
Delegate* InstanceImp::GetDelegate() { return delegate_; }
void InstanceImp::SetDelegate(Delegate* delegate) { delegate_ = delegate; }
bool InstanceImp::DoesHandleKeyboardInput() { return CoreAs<Core>()->DoesHandleKeyboardInput(); }
void InstanceImp::SetHandlesKeyboardInput(bool handles) { CoreAs<Core>()->SetHandlesKeyboardInput(handles); }
bool InstanceImp::IsHoveringEnabled() { return CoreAs<Core>()->IsHoveringEnabled(); }
void InstanceImp::SetHoveringEnabled(bool enabled) { CoreAs<Core>()->SetHoveringEnabled(enabled); }
bool InstanceImp::IsHoveringEnabledWhileLiveScrolling() {
  return CoreAs<Core>()->IsHoveringEnabledWhileLiveScrolling();
}
void InstanceImp::SetHoveringEnabledWhileLiveScrolling(bool enabled) {
  CoreAs<Core>()->SetHoveringEnabledWhileLiveScrolling(enabled);
}
bool InstanceImp::LocksHitTesting() { return CoreAs<Core>()->LocksHitTesting(); }
void InstanceImp::SetLocksHitTesting(bool locks) { CoreAs<Core>()->SetLocksHitTesting(locks); }
bool InstanceImp::IsScrollingDisabledIfContentFitsViewport() {
  return CoreAs<Core>()->IsScrollingDisabledIfContentFitsViewport();
}
void InstanceImp::SetScrollingDisabledIfContentFitsViewport(bool disabled) {
  CoreAs<Core>()->SetScrollingDisabledIfContentFitsViewport(disabled);
}
bool InstanceImp::UsesPredominantAxisScrolling() { return CoreAs<Core>()->UsesPredominantAxisScrolling(); }
void InstanceImp::SetUsesPredominantAxisScrolling(bool uses) { CoreAs<Core>()->SetUsesPredominantAxisScrolling(uses); }
bool InstanceImp::HasLegacyScrollers() { return CoreAs<Core>()->HasLegacyScrollers(); }
double InstanceImp::GetDocumentWidthForViewportPt(bool withVerticalScroller) {
  return CoreAs<Core>()->GetDocumentWidthForViewportPt(withVerticalScroller);
}
double InstanceImp::GetDocumentHeightForViewportPt(bool withHorizontalScroller) {
  return CoreAs<Core>()->GetDocumentHeightForViewportPt(withHorizontalScroller);
}
AxisFit InstanceImp::GetVerticalScrollerInfo(bool shown, double pixelsPerPoint) {
  return CoreAs<Core>()->GetVerticalScrollerInfo(shown, pixelsPerPoint);
}
AxisFit InstanceImp::GetHorizontalScrollerInfo(bool shown, double pixelsPerPoint) {
  return CoreAs<Core>()->GetHorizontalScrollerInfo(shown, pixelsPerPoint);
}
AxisFit InstanceImp::GetVerticalOverflow(double pixelsPerPoint) {
  return CoreAs<Core>()->GetVerticalOverflow(pixelsPerPoint);
}
AxisFit InstanceImp::GetHorizontalOverflow(double pixelsPerPoint) {
  return CoreAs<Core>()->GetHorizontalOverflow(pixelsPerPoint);
}
double InstanceImp::GetVisibleContentExternalPermanentVscrollerWidthPtQz() {
  return CoreAs<Core>()->GetVisibleContentExternalPermanentVscrollerWidthPtQz();
}
Size InstanceImp::GetVisibleContentSizePt() { return CoreAs<Core>()->GetVisibleContentSizePt(); }
void InstanceImp::ScrollToDocumentStart() { CoreAs<Core>()->ScrollToDocumentStart(); }
void InstanceImp::FlashScrollers() { CoreAs<Core>()->FlashScrollers(); }
bool InstanceImp::IsHoveringInProgress() { return CoreAs<Core>()->IsHoveringInProgress(); }

void InstanceImp::HandleViewportChanged(double pixelsPerPoint) {
  if (delegate_ != nullptr) {
    delegate_->HandleScrollViewViewportChanged(this, pixelsPerPoint);
  }
}
void InstanceImp::HandleLiveScrollWillStart() {}
void InstanceImp::HandleLiveScrollDidEnd() {}
bool InstanceImp::HandleMousePressBegan(Point, double) { return false; }
void InstanceImp::HandleMousePressDragged(Point, double) {}
void InstanceImp::HandleMousePressEnded(Point, double) {}
void InstanceImp::HandleMousePressCancelled(double) {}
void InstanceImp::HandleHoveringStarted(Point, double) {}
void InstanceImp::HandleHoveringFinished(double) {}
void InstanceImp::HandleHoveringUpdated(Point, double) {}

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return ScrollView::MakeCore(coreDelegate, this);
}

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::ScrollView
