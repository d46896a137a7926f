/*
 * Scrolls a document view inside a Qt scroll area and paints its bars with its own shared style.
 * The clip view is the scroll area's viewport, and the origin of its bounds is the scroll offset;
 * the document view is its child. When the clip bounds change, HandleClipBoundsChanged re-syncs
 * both bars from the insets, document frame and offset, and tells the delegate. When the user
 * moves a bar, scrollContentsBy writes the bar value back into the clip bounds; syncingScrollBars_
 * keeps these two paths from feeding each other. Presses, drags, keys, wheel phases and hovering
 * reach the delegate in document coordinates, and all delegate calls stop once the delegate is
 * cleared.
 */
#include "Toolkit/Controls/NativeScrollView.hpp"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui {

namespace {

// Qt's scroll bars count whole device-independent pixels.
int ToBarUnits(double valuePt) { return static_cast<int>(std::lround(valuePt)); }

// What a bar shows for one axis: the range of offsets from minus the leading
// inset to the end of the document plus the trailing inset.
void SyncScrollBar(QScrollBar* bar, double leadingInset, double trailingInset, double documentExtent,
                   double clipExtent, double offset) {
  // Example: insets 10 and 10, document 500, clip 200 give range 320, so the bar runs from -10 to
  // 310. A document that fits gives range 0, and the bar then has a single value.
  double const range = std::max(0.0, leadingInset + documentExtent + trailingInset - clipExtent);
  int const minimum = ToBarUnits(-leadingInset);
  // Rounding the two ends separately could put the maximum below the minimum, so it is raised to
  // the minimum.
  int const maximum = std::max(minimum, ToBarUnits(-leadingInset + range));
  bar->setRange(minimum, maximum);
  // A clip of zero extent still gives a page step of 1.
  bar->setPageStep(std::max(1, ToBarUnits(clipExtent)));
  bar->setSingleStep(20);
  // Setting the value can make Qt call scrollContentsBy, which ignores the call while
  // syncingScrollBars_ is set.
  bar->setValue(ToBarUnits(offset));
}

// The scroll view's bars: a rounded handle in the label colour, translucent,
// on a faint track, without arrow buttons. The handle and track rectangles
// are laid out here as well, so pressing and dragging hit what is drawn. The
// colours are resolved at each paint, so the bars follow the appearance in
// force; the thickness stays the base style's.
class ScrollBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  // One for every scroll view, living as long as the application.
  static ScrollBarStyle* Get() {
    // Built on first use only. The base is a new instance of the application style's kind, owned
    // by the proxy. The parent qApp deletes the proxy with the application.
    static ScrollBarStyle* const style = [] {
      auto* made = new ScrollBarStyle(QStyleFactory::create(QApplication::style()->name()));
      made->setParent(qApp);
      return made;
    }();
    return style;
  }

  QRect subControlRect(ComplexControl control, QStyleOptionComplex const* option, SubControl subControl,
                       QWidget const* widget) const override {
    // Null when the option is not a slider option; the base style then handles it.
    auto const* bar = qstyleoption_cast<QStyleOptionSlider const*>(option);
    if (control != CC_ScrollBar || bar == nullptr) {
      return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
    bool const horizontal = bar->orientation == Qt::Horizontal;
    QRect const groove = bar->rect;
    int const grooveLength = horizontal ? groove.width() : groove.height();
    // Span is the number of values the handle can take, not counting the page it shows.
    int const span = bar->maximum - bar->minimum;
    // With span 0 the handle fills the groove.
    int handleLength = grooveLength;
    if (span > 0) {
      // The handle's share of the groove is the page over the whole content. Example: groove 200,
      // page 200, span 320 give 200*200/520 = 76. The product is taken in 64 bits so long grooves
      // with large pages do not overflow.
      qint64 const proportional = static_cast<qint64>(grooveLength) * bar->pageStep / (span + bar->pageStep);
      int const minimum = proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget);
      // The handle is kept no shorter than the style's minimum and no longer than the groove.
      handleLength = std::min(grooveLength, std::max(static_cast<int>(proportional), minimum));
    }
    // Maps the slider position onto the groove length the handle does not cover, reversed when
    // upsideDown is set.
    int const handleStart = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                    grooveLength - handleLength, bar->upsideDown);
    auto along = [&](int start, int length) {
      return horizontal ? QRect(groove.x() + start, groove.y(), length, groove.height())
                        : QRect(groove.x(), groove.y() + start, groove.width(), length);
    };
    switch (subControl) {
      case SC_ScrollBarGroove:
        return groove;
      case SC_ScrollBarSlider:
        return along(handleStart, handleLength);
      // The stretches before and after the handle are the page areas that page up and down when
      // pressed.
      case SC_ScrollBarSubPage:
        return along(0, handleStart);
      case SC_ScrollBarAddPage:
        return along(handleStart + handleLength, grooveLength - handleStart - handleLength);
      default:
        // Empty rectangles for the other sub-controls leave nothing there to draw or hit.
        return {};  // no arrow buttons, no first/last buttons
    }
  }

  void drawComplexControl(ComplexControl control, QStyleOptionComplex const* option, QPainter* painter,
                          QWidget const* widget) const override {
    auto const* bar = qstyleoption_cast<QStyleOptionSlider const*>(option);
    if (control != CC_ScrollBar || bar == nullptr) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // The colour is read at every paint, so a change of appearance shows at the next repaint.
    QColor const label = StandardLabelColor().GetNativeColor();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor track = label;
    // The track is the label colour at 6% of its own alpha.
    track.setAlphaF(label.alphaF() * 0.06f);
    painter->fillRect(bar->rect, track);
    // No handle when there is nothing to scroll or the bar is disabled.
    if (bar->maximum > bar->minimum && (bar->state & State_Enabled) != 0) {
      bool const onHandle = (bar->activeSubControls & SC_ScrollBarSlider) != 0;
      // The handle darkens only while the pointer is over it or it is pressed.
      bool const emphasised = onHandle && (bar->state & (State_MouseOver | State_Sunken)) != 0;
      QColor handle = label;
      handle.setAlphaF(label.alphaF() * (emphasised ? 0.55f : 0.38f));
      // A gap around the handle inside the bar's thickness and at its ends.
      QRectF const rect = QRectF(subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget)).adjusted(3, 3, -3, -3);
      // A radius of half the shorter side rounds the ends fully.
      double const radius = std::min(rect.width(), rect.height()) / 2;
      painter->setBrush(handle);
      painter->drawRoundedRect(rect, radius, radius);
    }
    painter->restore();
  }
};

}  // namespace

// Clip view

NativeScrollClipView::NativeScrollClipView(NativeScrollView* owner) : owner_(owner) {
  // A clip view without an owner stops the program.
  CHECK(owner != nullptr);
  setFocusPolicy(Qt::NoFocus);
}

// The old bounds are read first, so the owner hears only of a real change.
void NativeScrollClipView::SetBoundsPt(Rect bounds) {
  Rect const old = GetBoundsPt();
  Base::SetBoundsPt(bounds);
  if (!IsNearlyEqual(old, GetBoundsPt())) {
    owner_->HandleClipBoundsChanged();
  }
}

// Geometry that Qt sets on the viewport, for instance when the scroll area lays it out, is adopted
// into the view's frame.
void NativeScrollClipView::resizeEvent(QResizeEvent* event) {
  Base::resizeEvent(event);
  AdoptQtGeometry();
}

void NativeScrollClipView::moveEvent(QMoveEvent* event) {
  Base::moveEvent(event);
  AdoptQtGeometry();
}

void NativeScrollClipView::AdoptQtGeometry() {
  Rect const frame{{static_cast<double>(x()), static_cast<double>(y())},
                   {static_cast<double>(width()), static_cast<double>(height())}};
  // An event that reports the frame already held does nothing.
  if (IsNearlyEqual(frame, GetFramePt())) {
    return;
  }
  // Only a change of size tells the owner; a move alone does not.
  bool const resized = !IsNearlyEqual(frame.size, GetFramePt().size);
  Base::SetFramePt(frame);
  if (resized) {
    owner_->HandleClipViewResized();
  }
}

// Scroll view

NativeScrollView::NativeScrollView(Delegate* delegate, NativeViewProtocol* documentViewQ) : delegate_(delegate) {
  // A null delegate stops the program.
  CHECK(delegate != nullptr);
  hoveringHandler_.Install(this);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  clipView_ = new NativeScrollClipView(this);
  // The clip view becomes the scroll area's viewport, so the scroll area manages it from here on.
  setViewport(clipView_);
  // The clip view shows the view's background colour, or nothing.
  clipView_->setAutoFillBackground(false);
  clipView_->setBackgroundRole(QPalette::Window);
  // Without a document view given, an empty document view is made.
  documentView_ = documentViewQ != nullptr ? documentViewQ : new NativeScrollDocumentView();
  documentView_->GetWidget()->setParent(clipView_);
  // A child added after its parent is shown stays hidden unless shown.
  documentView_->GetWidget()->show();
  // Both bars start off; SetHasHorizontalScroller and SetHasVerticalScroller turn them on as
  // needed.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Cached so CheckScrollerStyle reports only a change.
  lastLegacyScrollers_ = HasLegacyScrollers();
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    bar->setStyle(ScrollBarStyle::Get());
    // Dragging a bar's handle counts as a live scroll, from press to release.
    QObject::connect(bar, &QAbstractSlider::sliderPressed, this, [this] { BeginLiveScroll(); });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this] { EndLiveScroll(); });
  }
  // The bars start out matching the empty insets and the initial document frame.
  SyncScrollBars();
}

NativeScrollView::~NativeScrollView() {
  // Cleared first, so teardown reaches no delegate. The focus frame is deleted only if it still
  // exists.
  delegate_ = nullptr;
  delete keyboardFocusFrameQ_.data();
}

void NativeScrollView::ClearDelegate() {
  // Clearing a delegate that is already cleared stops the program.
  CHECK(delegate_ != nullptr);
  delegate_ = nullptr;
}

NativeScrollView::Delegate* NativeScrollView::GetDelegate() const {
  // Asking after the delegate was cleared stops the program.
  CHECK(delegate_ != nullptr);
  return delegate_;
}

void NativeScrollView::SetBgColorQ(std::optional<Color> const& color) {
  bgColorQ_ = color;
  // The background is painted on the viewport, so that is what gets repainted.
  viewport()->update();
}

void NativeScrollView::paintEvent(QPaintEvent*) {
  // Without a colour, or with a fully transparent one, nothing is painted and what lies behind
  // shows through.
  if (!bgColorQ_) {
    return;
  }
  QColor const color = bgColorQ_->GetNativeColor();
  if (color.isValid() && color.alpha() > 0) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), color);
  }
}

void NativeScrollView::SetHandlesKeyboardInput(bool handles) {
  handlesKeyboardInput_ = handles;
  ApplyFocusPolicy();
}

void NativeScrollView::SetTakesTabStop(bool takes) {
  takesTabStop_ = takes;
  ApplyFocusPolicy();
}

// Without keyboard input there is no focus at all. With it, Tab reaches the view only when it
// takes a tab stop; otherwise only a click gives it focus.
void NativeScrollView::ApplyFocusPolicy() {
  if (!handlesKeyboardInput_) {
    setFocusPolicy(Qt::NoFocus);
    return;
  }
  setFocusPolicy(takesTabStop_ ? Qt::StrongFocus : Qt::ClickFocus);
}

void NativeScrollView::SetKeyboardFocusItemQ(QWidget* itemQ, QRectF const& rectInItem) {
  // Compared before the assignment: only a change of item counts as a move.
  bool const moved = keyboardFocusItemQ_.data() != itemQ;
  keyboardFocusItemQ_ = itemQ;
  keyboardFocusItemRect_ = rectInItem;
  UpdateKeyboardFocusFrame();
  // Assistive technology hears of the item only while the scroll view has focus.
  if (moved && hasFocus()) {
    NotifyAccessibilityFocusOfItem();
  }
}

void NativeScrollView::NotifyAccessibilityFocusOfItem() {
  // Nothing is sent when there is no item or no assistive technology listening.
  if (keyboardFocusItemQ_ != nullptr && QAccessible::isActive()) {
    QAccessibleEvent event(keyboardFocusItemQ_.data(), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  }
}

void NativeScrollView::focusInEvent(QFocusEvent* event) {
  keyboardFocusRing_.HandleFocusIn(event->reason());
  UpdateKeyboardFocusFrame();
  Base::focusInEvent(event);
  // Qt tells assistive technology of the scroll view's focus once this
  // handler returns; the focused item (a list's selected row), which the user
  // acts on, comes after it, as a native list's current item does.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Focus may have left again before the queued call runs.
        if (hasFocus()) {
          NotifyAccessibilityFocusOfItem();
        }
      },
      Qt::QueuedConnection);
}

void NativeScrollView::focusOutEvent(QFocusEvent* event) {
  keyboardFocusRing_.HandleFocusOut(event->reason());
  UpdateKeyboardFocusFrame();
  Base::focusOutEvent(event);
}

void NativeScrollView::UpdateKeyboardFocusFrame() {
  // The frame rings the item only while the focus ring says it is shown; otherwise a null item
  // takes the frame away.
  QWidget* const ringedQ = keyboardFocusRing_.IsShown() ? keyboardFocusItemQ_.data() : nullptr;
  RingWithKeyboardFocusFrame(keyboardFocusFrameQ_, this, ringedQ, keyboardFocusItemRect_, 0, 0);
}

void NativeScrollView::SetHoveringEnabled(bool enabled) {
  // Repeating the current setting does nothing and notifies no one.
  if (enabled == hoveringEnabled_) {
    return;
  }
  hoveringEnabled_ = enabled;
  // Pointer moves over the content reach the scroll view through its viewport.
  clipView_->setMouseTracking(enabled);
  // Once the delegate is cleared, tracking still follows the setting but no one is told.
  if (delegate_ == nullptr) {
    return;
  }
  hoveringHandler_.HandleHoveringEnabledChanged();
  delegate_->HandleHoveringEnabledChanged(enabled);
}

void NativeScrollView::SetHoveringEnabledWhileLiveScrolling(bool enabled) {
  hoveringEnabledWhileLiveScrolling_ = enabled;
}

void NativeScrollView::SetScrollingDisabledIfContentFitsViewport(bool disabled) {
  scrollingDisabledIfContentFitsViewport_ = disabled;
}

void NativeScrollView::HandleWindowFrontnessChanged() { hoveringHandler_.ReevaluateAtCurrentPointer(); }

void NativeScrollView::HandleWindowHoveringBlockedFlagChanged() { hoveringHandler_.ReevaluateAtCurrentPointer(); }

void NativeScrollView::HandleSubviewMousePressEnded() { hoveringHandler_.ReevaluateAtCurrentPointer(); }

void NativeScrollView::SetContentInsets(Inset insets) {
  contentInsets_ = insets;
  SyncScrollBars();
}

void NativeScrollView::SetHasHorizontalScroller(bool has) {
  setHorizontalScrollBarPolicy(has ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void NativeScrollView::SetHasVerticalScroller(bool has) {
  setVerticalScrollBarPolicy(has ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void NativeScrollView::SetDocumentFramePt(Rect frame) {
  if (documentView_ == nullptr) {
    return;
  }
  documentView_->SetFramePt(frame);
  SyncScrollBars();
}

Rect NativeScrollView::GetDocumentFramePt() const {
  return documentView_ != nullptr ? documentView_->GetFramePt() : Rect{};
}

bool NativeScrollView::HasLegacyScrollers() const {
  // A style hint of zero means bars that stay on screen rather than appear only while scrolling.
  return style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this) == 0;
}

// Example: width 300 with insets 10 and 10 gives 280; insets wider than the view give 0.
double NativeScrollView::GetViewportWidthPt() {
  return std::max(0.0, GetBoundsPt().size.width - contentInsets_.left - contentInsets_.right);
}

double NativeScrollView::GetViewportHeightPt() {
  return std::max(0.0, GetBoundsPt().size.height - contentInsets_.top - contentInsets_.bottom);
}

// The bars have a style of their own: their thickness is what it gives them.
double NativeScrollView::GetVscrollerThicknessPt() const {
  QScrollBar* bar = verticalScrollBar();
  CHECK(bar != nullptr);
  return bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
}

double NativeScrollView::GetHscrollerThicknessPt() const {
  QScrollBar* bar = horizontalScrollBar();
  CHECK(bar != nullptr);
  return bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
}

// Only bars that stay on screen take width, and then only when the content overflows.
double NativeScrollView::GetVisibleContentExternalPermanentVscrollerWidthPtQz() {
  if (!lastLegacyScrollers_ || !IsContentGreaterThanViewport()) {
    return 0;
  }
  return GetVscrollerThicknessPt();
}

// Compared against the scroll view's bounds less the insets, not against the clip view.
bool NativeScrollView::IsContentGreaterThanViewport() {
  Size const document = GetDocumentFramePt().size;
  Size const bounds = GetBoundsPt().size;
  return document.width > bounds.width - contentInsets_.left - contentInsets_.right ||
         document.height > bounds.height - contentInsets_.top - contentInsets_.bottom;
}

// The bar's page step is the clip extent, so this moves by one visible height.
void NativeScrollView::PageUp() { verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub); }

void NativeScrollView::PageDown() { verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); }

double NativeScrollView::GetPixelsPerPointNow() const { return kViewPixelsPerPoint; }

// The bars are synced before the delegate hears, so the delegate reads bars that already match the
// new offset.
void NativeScrollView::HandleClipBoundsChanged() {
  SyncScrollBars();
  if (delegate_ == nullptr) {
    return;
  }
  delegate_->HandleContentViewBoundsChanged(GetPixelsPerPointNow());
  // Under a still pointer the content moved: what it hovers over changed.
  if (delegate_ != nullptr && (!liveScrolling_ || hoveringEnabledWhileLiveScrolling_)) {
    hoveringHandler_.ReevaluateAtCurrentPointer();
  }
}

void NativeScrollView::HandleClipViewResized() { HandleClipBoundsChanged(); }

void NativeScrollView::SyncScrollBars() {
  // A sync is skipped while another is in progress, and before the clip view exists.
  if (syncingScrollBars_ || clipView_ == nullptr) {
    return;
  }
  syncingScrollBars_ = true;
  // The clip bounds' origin is the current offset on each axis.
  Rect const clip = clipView_->GetBoundsPt();
  Size const document = GetDocumentFramePt().size;
  SyncScrollBar(horizontalScrollBar(), contentInsets_.left, contentInsets_.right, document.width, clip.size.width,
                clip.origin.x);
  SyncScrollBar(verticalScrollBar(), contentInsets_.top, contentInsets_.bottom, document.height, clip.size.height,
                clip.origin.y);
  syncingScrollBars_ = false;
}

void NativeScrollView::scrollContentsBy(int, int) {
  // Bar values set by SyncScrollBars come from the offset already, so nothing is written back.
  if (syncingScrollBars_) {
    return;
  }
  // The user moved a bar (or the wheel did): the offset follows it along the
  // axes that scroll.
  Rect bounds = clipView_->GetBoundsPt();
  // An axis whose bar is off keeps its offset whatever that bar's value says.
  if (horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
    bounds.origin.x = horizontalScrollBar()->value();
  }
  if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
    bounds.origin.y = verticalScrollBar()->value();
  }
  clipView_->SetBoundsPt(bounds);
}

void NativeScrollView::BeginLiveScroll() {
  // A hidden view, or one already live scrolling, starts nothing.
  if (delegate_ == nullptr || isHidden() || liveScrolling_) {
    return;
  }
  delegate_->HandleLiveScrollWillStart();
  liveScrolling_ = true;
}

void NativeScrollView::EndLiveScroll() {
  if (delegate_ == nullptr || !liveScrolling_) {
    return;
  }
  // The flag is cleared before the delegate hears, so hovering is allowed again when the pointer
  // is re-checked. The delegate is checked again because the call may have cleared it.
  liveScrolling_ = false;
  delegate_->HandleLiveScrollDidEnd();
  if (delegate_ != nullptr) {
    hoveringHandler_.ReevaluateAtCurrentPointer();
  }
}

void NativeScrollView::CheckScrollerStyle() {
  bool const legacy = HasLegacyScrollers();
  // The delegate hears only when the kind of bars really changes.
  if (delegate_ == nullptr || legacy == lastLegacyScrollers_) {
    return;
  }
  lastLegacyScrollers_ = legacy;
  delegate_->HandleScrollerStyleChanged();
}

bool NativeScrollView::event(QEvent* event) {
  // The hovering handler sees each event before the base class handles it.
  hoveringHandler_.HandleNativeEvent(event);
  bool const handled = Base::event(event);
  // The style change is checked after the base has applied the new style.
  if (event->type() == QEvent::StyleChange) {
    CheckScrollerStyle();
  }
  return handled;
}

bool NativeScrollView::viewportEvent(QEvent* event) {
  // Pointer moves over the viewport go on up to the scroll view (its
  // handlers leave them), whose event() hands them to the hovering handler.
  switch (event->type()) {
    // Unlike moves, presses and releases over the content go to the hovering handler here.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
      hoveringHandler_.HandleNativeEvent(event);
      break;
    default:
      break;
  }
  return Base::viewportEvent(event);
}

Point NativeScrollView::PositionInDocumentFromGlobal(QPointF globalPosition) const {
  // Example: a pointer 40 points into the clip with offset 100 is at 140 in the document, rounded
  // to the pixel grid.
  QPointF const inClip = clipView_->mapFromGlobal(globalPosition);
  Point const origin = clipView_->GetBoundsPt().origin;
  double const pixelsPerPoint = GetPixelsPerPointNow();
  return Point{RoundPtToPixels(inClip.x() + origin.x, pixelsPerPoint),
               RoundPtToPixels(inClip.y() + origin.y, pixelsPerPoint)};
}

// Unlike PositionInDocumentFromGlobal, this adds the offset without rounding.
Point NativeScrollView::HoveringPositionInDocument(Point positionInViewPt) const {
  Point const origin = clipView_->GetBoundsPt().origin;
  return Point{positionInViewPt.x + origin.x, positionInViewPt.y + origin.y};
}

void NativeScrollView::mousePressEvent(QMouseEvent* event) {
  // Read before the base handler runs.
  bool const passesToAncestor = NativeViewPassesMouseToLockingAncestor(this);
  Base::mousePressEvent(event);
  // Only a left press is reported, and none when an ancestor takes the mouse.
  if (passesToAncestor || event->button() != Qt::LeftButton) {
    return;
  }
  event->accept();
  // Drags and the release are reported only after their press was.
  leftPressReported_ = true;
  if (delegate_ != nullptr) {
    delegate_->HandleMouseDown(PositionInDocumentFromGlobal(event->globalPosition()), GetPixelsPerPointNow());
  }
}

void NativeScrollView::mouseMoveEvent(QMouseEvent* event) {
  Base::mouseMoveEvent(event);
  // A drag needs the reported press and the left button still held.
  if (!leftPressReported_ || (event->buttons() & Qt::LeftButton) == 0) {
    return;
  }
  event->accept();
  if (delegate_ != nullptr) {
    delegate_->HandleMouseDragged(PositionInDocumentFromGlobal(event->globalPosition()), GetPixelsPerPointNow());
  }
}

void NativeScrollView::mouseReleaseEvent(QMouseEvent* event) {
  Base::mouseReleaseEvent(event);
  if (!leftPressReported_ || event->button() != Qt::LeftButton) {
    return;
  }
  event->accept();
  leftPressReported_ = false;
  if (delegate_ != nullptr) {
    delegate_->HandleMouseUp(PositionInDocumentFromGlobal(event->globalPosition()), GetPixelsPerPointNow());
    // After the release, what the pointer hovers over is checked again.
    hoveringHandler_.ReevaluateAtCurrentPointer();
  }
}

void NativeScrollView::keyPressEvent(QKeyEvent* event) {
  // Only bare keys count; a keypad modifier is ignored, and any other modifier leaves the key to
  // the base class.
  if (handlesKeyboardInput_ && delegate_ != nullptr && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
    switch (event->key()) {
      case Qt::Key_Home:
        delegate_->ScrollToTop();
        event->accept();
        return;
      case Qt::Key_End:
        delegate_->ScrollToBottom();
        event->accept();
        return;
      case Qt::Key_PageUp:
        delegate_->ScrollPageUp();
        event->accept();
        return;
      case Qt::Key_PageDown:
        delegate_->ScrollPageDown();
        event->accept();
        return;
      default:
        break;
    }
  }
  // Any other key, or any key while keyboard input is off, goes to the base class.
  Base::keyPressEvent(event);
}

void NativeScrollView::wheelEvent(QWheelEvent* event) {
  // While the content fits, the wheel event is swallowed here rather than passed on.
  if (scrollingDisabledIfContentFitsViewport_ && !IsContentGreaterThanViewport()) {
    event->accept();  // dropped: nothing further up scrolls either
    return;
  }
  // Only wheel events with begin and end phases, such as trackpad scrolls, bracket a live scroll.
  if (event->phase() == Qt::ScrollBegin) {
    BeginLiveScroll();
  }
  Base::wheelEvent(event);
  if (event->phase() == Qt::ScrollEnd) {
    EndLiveScroll();
  }
}

QWidget* NativeScrollView::HoveringHandler_GetNativeView() { return this; }

Window* NativeScrollView::HoveringHandler_GetWindowQ() {
  return delegate_ != nullptr ? delegate_->GetWindowQ() : nullptr;
}

bool NativeScrollView::HoveringHandler_IsHoveringEnabled() { return hoveringEnabled_; }

bool NativeScrollView::HoveringHandler_DoesViewAllowHovering() {
  return !liveScrolling_ || hoveringEnabledWhileLiveScrolling_;
}

void NativeScrollView::HoveringHandler_HandleHoveringStarted(Point positionInViewPt) {
  if (delegate_ != nullptr) {
    delegate_->HandleHoveringStarted(HoveringPositionInDocument(positionInViewPt), GetPixelsPerPointNow());
  }
}

void NativeScrollView::HoveringHandler_HandleHoveringFinished() {
  if (delegate_ != nullptr) {
    delegate_->HandleHoveringFinished(GetPixelsPerPointNow());
  }
}

void NativeScrollView::HoveringHandler_HandleHoveringUpdated(Point positionInViewPt) {
  if (delegate_ != nullptr) {
    delegate_->HandleHoveringUpdated(HoveringPositionInDocument(positionInViewPt), GetPixelsPerPointNow());
  }
}

}  // namespace Main::Ui
