// The native half of the scroll view, on QAbstractScrollArea. Its viewport is
// the clip view (NativeScrollClipView) and the document view
// (NativeScrollDocumentView by default) sits inside the clip view. The
// content offset is the clip view's bounds origin: moving it moves the
// document view's Qt position (NativeViewOf keeps bounds with an origin), so
// Qt's own widget scrolling is not used; the scroll bars only mirror the
// offset and, when the user moves them, set it. Content insets are margins
// inside the clip view: the document scrolls under them, and at the document
// start the offset is (-left, -top).
//
// Scroll bars: Qt's bars take room beside the viewport unless the style makes
// them transient (overlaid on the content, like overlay scrollers); a style
// without transient bars counts as "legacy scrollers". A bar is shown only
// for an axis with a document extent of its own, and only while the document
// overflows there. The bars draw themselves flat (a rounded handle in the
// label colour of the appearance in force on a faint track, no arrow
// buttons) at the thickness the style gives them.
//
// It reports to its delegate: bounds changes of the clip view (every scroll),
// live scrolls (a scroll bar dragged, a trackpad gesture), left presses with
// their drag and release (in document coordinates, rounded to the pixel
// grid), hovering (in document coordinates), a change of the scroll bar style
// and, while it handles keyboard input, Home, End, Page Up and Page Down.
// While scrolling is disabled for content that fits, wheel events are dropped
// when the document fits inside the insets.
#pragma once

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>

#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/KeyboardFocusFrame.hpp"
#include "Toolkit/Controls/NativeBoxView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/Hovering.hpp"
#include "Toolkit/View/NativeView.hpp"

namespace Main::Ui {

class Window;
class NativeScrollView;

// The viewport: a native view whose bounds origin is the content offset. Qt's
// scroll area places it; its frame follows that placement.
class NativeScrollClipView : public NativeViewOf<QWidget> {
 public:
  using Base = NativeViewOf<QWidget>;

  explicit NativeScrollClipView(NativeScrollView* owner);

  void SetBoundsPt(Rect bounds) override;
  // Qt's scroll area sets the geometry.
  void ApplyNativeGeometry() override {}

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void AdoptQtGeometry();

  NativeScrollView* owner_;
};

class NativeScrollView : public NativeViewOf<QAbstractScrollArea>, private HoveringHandlerDelegate {
 public:
  using Base = NativeViewOf<QAbstractScrollArea>;

  // What the scroll view tells its owner. Positions are in document
  // coordinates, in points.
  class Delegate : public virtual Interface {
   public:
    virtual Window* GetWindowQ() = 0;
    virtual void HandleScrollerStyleChanged() = 0;
    virtual void HandleContentViewBoundsChanged(double pixelsPerPoint) = 0;
    virtual void HandleLiveScrollWillStart() = 0;
    virtual void HandleLiveScrollDidEnd() = 0;
    virtual void ScrollToTop() = 0;
    virtual void ScrollToBottom() = 0;
    virtual void ScrollPageUp() = 0;
    virtual void ScrollPageDown() = 0;
    virtual void HandleMouseDown(Point positionPt, double pixelsPerPoint) = 0;
    virtual void HandleMouseDragged(Point positionPt, double pixelsPerPoint) = 0;
    virtual void HandleMouseUp(Point positionPt, double pixelsPerPoint) = 0;
    virtual void HandleHoveringStarted(Point positionPt, double pixelsPerPoint) = 0;
    virtual void HandleHoveringFinished(double pixelsPerPoint) = 0;
    virtual void HandleHoveringUpdated(Point positionPt, double pixelsPerPoint) = 0;
    virtual void HandleHoveringEnabledChanged(bool enabled) = 0;
  };

  // A null delegate stops the program. Without a document view of its own
  // (a subclass's), it makes a NativeScrollDocumentView.
  explicit NativeScrollView(Delegate* delegate, NativeViewProtocol* documentViewQ = nullptr);
  ~NativeScrollView() override;
  NativeScrollView(NativeScrollView const&) = delete;
  NativeScrollView& operator=(NativeScrollView const&) = delete;

  // Without a delegate, stops the program.
  void ClearDelegate();
  bool IsDelegateValid() const { return delegate_ != nullptr; }
  Delegate* GetDelegate() const;

  NativeScrollClipView* GetClipView() const { return clipView_; }
  // The widget the content's widgets go into.
  NativeViewProtocol* GetDocumentView() const { return documentView_; }

  void SetBgColorQ(std::optional<Color> const& color) override;

  bool DoesHandleKeyboardInput() const { return handlesKeyboardInput_; }
  // The focus policy follows: a scroll view that answers keys takes the focus,
  // by Tab too while it takes a Tab stop.
  void SetHandlesKeyboardInput(bool handles);
  bool TakesTabStop() const { return takesTabStop_; }
  void SetTakesTabStop(bool takes);
  // The item (a widget of the document: a list's focused row) and its
  // rectangle (the item's coordinates) that the keyboard focus ring goes round
  // while the keyboard put the focus here (KeyboardFocusRing); null for none.
  // To assistive technology the item is the focused one while the scroll view
  // has the focus: it hears of the item when the scroll view takes the focus
  // and whenever the focus moves to another item.
  void SetKeyboardFocusItemQ(QWidget* itemQ, QRectF const& rectInItem);
  QWidget* GetKeyboardFocusItemQ() const { return keyboardFocusItemQ_.data(); }
  bool IsKeyboardFocusRingShown() const { return keyboardFocusRing_.IsShown(); }
  bool IsHoveringEnabled() const { return hoveringEnabled_; }
  void SetHoveringEnabled(bool enabled);
  bool IsHoveringEnabledWhileLiveScrolling() const { return hoveringEnabledWhileLiveScrolling_; }
  void SetHoveringEnabledWhileLiveScrolling(bool enabled);
  bool IsScrollingDisabledIfContentFitsViewport() const { return scrollingDisabledIfContentFitsViewport_; }
  void SetScrollingDisabledIfContentFitsViewport(bool disabled);
  // Qt scrolls along the axis of the wheel's larger delta either way; kept for the model.
  bool UsesPredominantAxisScrolling() const { return usesPredominantAxisScrolling_; }
  void SetUsesPredominantAxisScrolling(bool uses) { usesPredominantAxisScrolling_ = uses; }
  bool IsHoveringInProgress() const { return hoveringHandler_.IsHoveringInProgress(); }
  void HandleWindowFrontnessChanged();
  void HandleWindowHoveringBlockedFlagChanged() override;
  void HandleSubviewMousePressEnded() override;

  Inset GetContentInsets() const { return contentInsets_; }
  virtual void SetContentInsets(Inset insets);
  // A bar exists (shown while the document overflows) or never shows.
  void SetHasHorizontalScroller(bool has);
  void SetHasVerticalScroller(bool has);
  // Sets the document view's frame (nothing without a document view).
  void SetDocumentFramePt(Rect frame);
  Rect GetDocumentFramePt() const;

  // Whether the style's scroll bars take room beside the content.
  bool HasLegacyScrollers() const;
  // The view's size less the insets, at least 0.
  double GetViewportWidthPt();
  double GetViewportHeightPt();
  double GetVscrollerThicknessPt() const;
  double GetHscrollerThicknessPt() const;
  // The width a permanent (legacy) vertical bar takes beside the content while
  // the content overflows; 0 for none.
  double GetVisibleContentExternalPermanentVscrollerWidthPtQz();
  // Strictly larger than the size less the insets, along either axis.
  bool IsContentGreaterThanViewport();
  // Qt's page step of the vertical bar.
  void PageUp();
  void PageDown();

  double GetPixelsPerPointNow() const;

  // From the clip view: its bounds changed (a scroll or a resize).
  void HandleClipBoundsChanged();
  // From the clip view: its size changed. A kind whose document view follows
  // the clip view's size places it here, then runs this.
  virtual void HandleClipViewResized();

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // Qt sends the viewport's paint events here: the background is painted on the viewport.
  void paintEvent(QPaintEvent* event) override;

 private:
  // HoveringHandlerDelegate
  QWidget* HoveringHandler_GetNativeView() override;
  Window* HoveringHandler_GetWindowQ() override;
  bool HoveringHandler_IsHoveringEnabled() override;
  bool HoveringHandler_DoesViewAllowHovering() override;
  void HoveringHandler_HandleHoveringStarted(Point positionInViewPt) override;
  void HoveringHandler_HandleHoveringFinished() override;
  void HoveringHandler_HandleHoveringUpdated(Point positionInViewPt) override;

  Point PositionInDocumentFromGlobal(QPointF globalPosition) const;
  Point HoveringPositionInDocument(Point positionInViewPt) const;
  // The bars' ranges, steps and values from the offset, insets and sizes.
  void SyncScrollBars();
  void BeginLiveScroll();
  void EndLiveScroll();
  void CheckScrollerStyle();
  void ApplyFocusPolicy();
  void UpdateKeyboardFocusFrame();
  void NotifyAccessibilityFocusOfItem();

  Delegate* delegate_;
  NativeScrollClipView* clipView_ = nullptr;
  NativeViewProtocol* documentView_ = nullptr;
  bool handlesKeyboardInput_ = false;
  bool takesTabStop_ = true;
  KeyboardFocusRing keyboardFocusRing_;
  QPointer<QWidget> keyboardFocusItemQ_;
  QRectF keyboardFocusItemRect_;
  // Beside the focused item (a child of the document) while the ring shows.
  QPointer<KeyboardFocusFrame> keyboardFocusFrameQ_;
  bool hoveringEnabled_ = false;
  bool hoveringEnabledWhileLiveScrolling_ = false;
  bool scrollingDisabledIfContentFitsViewport_ = false;
  bool usesPredominantAxisScrolling_ = true;
  bool lastLegacyScrollers_ = true;
  bool liveScrolling_ = false;
  bool syncingScrollBars_ = false;
  bool leftPressReported_ = false;
  Inset contentInsets_{};
  std::optional<Color> bgColorQ_;
  HoveringHandler hoveringHandler_;
};

}  // namespace Main::Ui
