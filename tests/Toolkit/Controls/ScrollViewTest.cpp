// The scroll view: the content offset as the bounds origin, insets that keep
// the content in place, fitting and clamping offsets, the document's fitted
// extents, wheel and keyboard scrolling, press tracking through the core
// delegate, the facade's delegate and defaults, the scroll bar without arrow
// buttons, and the rendering (scroll bar drawn with a visible handle, content
// clipped) in light and dark.
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Testing::Log;

std::string Describe(Point p) {
  return std::to_string(static_cast<int>(std::lround(p.x))) + "," + std::to_string(static_cast<int>(std::lround(p.y)));
}

// An owner that sits on the core as the list view does: it records the core's
// reports and answers presses as told.
class RecordingOwner : public ViewImp, public ScrollView::CoreDelegate {
 public:
  explicit RecordingOwner(Log* log) : log_(log) {}

  ScrollView::CoreImp* Core() { return CoreAs<ScrollView::CoreImp>(); }

  std::shared_ptr<LayoutAttributes> GetLayoutAttributes() override { return nullptr; }
  double GetLayoutAttributeValue(LayoutAttributeName const&, std::unordered_map<LayoutAttributeName, double> const&,
                                 double) override {
    return 0;
  }

  void HandleViewportChanged(double) override { log_->push_back("viewport"); }
  void HandleLiveScrollWillStart() override { log_->push_back("live start"); }
  void HandleLiveScrollDidEnd() override { log_->push_back("live end"); }
  bool HandleMousePressBegan(Point positionPt, double) override {
    log_->push_back("began " + Describe(positionPt));
    return acceptsPresses;
  }
  void HandleMousePressDragged(Point positionPt, double) override { log_->push_back("dragged " + Describe(positionPt)); }
  void HandleMousePressEnded(Point positionPt, double) override { log_->push_back("ended " + Describe(positionPt)); }
  void HandleMousePressCancelled(double) override { log_->push_back("cancelled"); }
  void HandleHoveringStarted(Point positionPt, double) override { log_->push_back("hover " + Describe(positionPt)); }
  void HandleHoveringFinished(double) override { log_->push_back("hover end"); }
  void HandleHoveringUpdated(Point positionPt, double) override { log_->push_back("hover at " + Describe(positionPt)); }

  bool acceptsPresses = false;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override {
    return ScrollView::MakeCore(coreDelegate, this);
  }

 private:
  Log* log_;
};

NativeScrollView* NativeOf(View* view) { return static_cast<NativeScrollView*>(Testing::WidgetOf(view)); }

// A shown window whose root is the view, sized to its frame.
std::shared_ptr<WindowImp> ShowInWindow(std::shared_ptr<View> const& view, Size size) {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  view->SetFramePt({{0, 0}, size});
  window->SetContentSizePt(size);
  window->SetRootViewQ(view);
  window->GetNativeWindow()->show();
  view->LayoutSubtreeIfNeeded();
  QApplication::processEvents();
  return window;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

bool SendWheel(QWidget* widget, int deltaY) {
  QPointF const local(20, 20);
  QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
  return event.isAccepted();
}

TEST(ScrollViewTest, OffsetIsTheBoundsOriginAndInsetsKeepTheContentInPlace) {
  Testing::AnimatorScope animator;
  std::shared_ptr<ScrollView::Instance> view = ScrollView::Make();
  view->SetFramePt({{0, 0}, {100, 80}});
  EXPECT_TRUE(IsNearlyEqual(view->GetContentOffsetPt(), Point{0, 0}));

  // Set before the document has a size: the start is applied with the size.
  view->SetContentInsets({10, 5, 20, 8});
  EXPECT_TRUE(IsNearlyEqual(view->GetContentOffsetPt(), Point{0, 0}));
  view->SetDocumentSizeQ(std::nullopt, 500);
  EXPECT_EQ(Describe(view->GetContentOffsetPt()), "-10,-20");
  EXPECT_EQ(Describe({view->GetBoundsPt().origin}), "-10,-20");
  EXPECT_TRUE(IsNearlyEqual(view->GetVisibleContentSizePt(), Size{85, 52}));

  // The offset is the clip view's bounds origin: the document moves by it.
  NativeScrollView* const native = NativeOf(view.get());
  EXPECT_EQ(Describe(native->GetClipView()->GetBoundsPt().origin), "-10,-20");
  EXPECT_EQ(native->GetDocumentView()->GetWidget()->pos(), QPoint(10, 20));

  view->SetContentOffsetPt(-10, 100);
  EXPECT_EQ(native->GetDocumentView()->GetWidget()->pos(), QPoint(10, -100));
  // The document point just inside the top inset stays just inside it.
  view->SetContentInsets({10, 5, 40, 8});
  EXPECT_EQ(Describe(view->GetContentOffsetPt()), "-10,80");
  // A change within the tolerance moves nothing; a repeated size applies nothing.
  view->SetContentInsets({10.0005, 5, 40.0005, 8});
  view->SetDocumentSizeQ(std::nullopt, 500.0005);
  EXPECT_EQ(Describe(view->GetContentOffsetPt()), "-10,80");
  EXPECT_TRUE(IsNearlyEqual(view->GetContentInsets().top, 40));

  view->ScrollToDocumentStart();
  EXPECT_EQ(Describe(view->GetContentOffsetPt()), "-10,-40");

  // A shorter document pulls an offset past its end back into range.
  view->SetContentOffsetPt(-10, 400);
  view->SetDocumentSizeQ(std::nullopt, 100);
  EXPECT_EQ(Describe(view->GetContentOffsetPt()), "-10,28");  // -40 + (40 + 100 + 8 - 80)
}

TEST(ScrollViewTest, FitContentOffsetRoundsToPixelsAndClampsIntoTheRange) {
  Testing::AnimatorScope animator;
  std::shared_ptr<ScrollView::Instance> view = ScrollView::Make();
  view->SetFramePt({{0, 0}, {100, 80}});
  view->SetContentInsets({4, 6, 10, 10});
  view->SetDocumentSizeQ(std::nullopt, 300);
  ASSERT_EQ(view->GetPixelsPerPoint(), 1.0);
  struct Case {
    Point asked;
    Point fitted;
  };
  // y lies in [-10, -10 + (10 + 300 + 10 - 80)] = [-10, 230]; without a
  // document width x is always -left.
  for (Case const& c : std::vector<Case>{{{0, 10.4}, {-4, 10}},
                                         {{0, 10.6}, {-4, 11}},
                                         {{50, -30}, {-4, -10}},
                                         {{-9, 500}, {-4, 230}},
                                         {{0, 229.7}, {-4, 230}}}) {
    Point const fitted = view->FitContentOffsetPt(c.asked.x, c.asked.y);
    EXPECT_TRUE(IsNearlyEqual(fitted, c.fitted)) << Describe(c.asked) << " -> " << fitted.x << "," << fitted.y;
  }
  // Fitting in place scrolls; the fit alone does not.
  view->SetContentOffsetPt(30, 99.6);
  EXPECT_TRUE(IsNearlyEqual(view->GetContentOffsetPt(), Point{30, 99.6}));
  view->FitContentOffset();
  EXPECT_TRUE(IsNearlyEqual(view->GetContentOffsetPt(), Point{-4, 100}));

  // With a document width x scrolls too.
  view->SetDocumentSizeQ(400, 300);
  EXPECT_TRUE(IsNearlyEqual(view->FitContentOffsetPt(150.2, 0), Point{150, 0}));
  EXPECT_TRUE(IsNearlyEqual(view->FitContentOffsetPt(900, 0), Point{306, 0}));  // -4 + (4 + 400 + 6 - 100)
}

TEST(ScrollViewTest, AnExtentLeftOpenFollowsTheViewport) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<RecordingOwner> owner = MakeShared<RecordingOwner>(&log);
  ScrollView::CoreImp* const core = owner->Core();
  NativeScrollView* const native = NativeOf(owner.get());
  owner->SetFramePt({{0, 0}, {100, 80}});
  owner->LayoutSubtreeIfNeeded();
  core->SetContentInsets({10, 10, 5, 5}, false);
  auto documentSize = [&] { return native->GetDocumentFramePt().size; };
  EXPECT_TRUE(IsNearlyEqual(documentSize(), Size{80, 70}));

  // The style's scroll bars take room (no transient bars): a taller document
  // leaves the width less the bar's thickness, a document taller by less than
  // the tolerance the whole width.
  ASSERT_TRUE(core->HasLegacyScrollers());
  double const thickness = native->GetVscrollerThicknessPt();
  ASSERT_GT(thickness, 0);
  core->SetDocumentSizeQ(std::nullopt, 70.0005);
  EXPECT_TRUE(IsNearlyEqual(documentSize(), Size{80, 70.0005}));
  EXPECT_EQ(core->GetVisibleContentExternalPermanentVscrollerWidthPtQz(), 0);
  core->SetDocumentSizeQ(std::nullopt, 400);
  EXPECT_TRUE(IsNearlyEqual(documentSize(), Size{80 - thickness, 400}));
  ScrollView::AxisFit const fit = core->MakeHorizontalFitForContent();
  EXPECT_TRUE(IsNearlyEqual(fit.extentPt, 80 - thickness));
  EXPECT_FALSE(fit.overlayScrollerShown);
  EXPECT_EQ(fit.trailingReservePt, 0);
  EXPECT_TRUE(fit == core->GetVerticalOverflow(1));
  EXPECT_EQ(core->GetVisibleContentExternalPermanentVscrollerWidthPt(), thickness);
  EXPECT_EQ(core->GetDocumentWidthForViewportPt(false), 80);

  // A new size reaches the document at the next layout pass.
  log.clear();
  owner->SetFramePt({{0, 0}, {140, 80}});
  owner->LayoutSubtreeIfNeeded();
  EXPECT_TRUE(IsNearlyEqual(documentSize(), Size{120 - thickness, 400}));
  EXPECT_EQ(log, (Log{"viewport"}));
  EXPECT_TRUE(IsNearlyEqual(core->GetVisibleContentSizePt(), Size{120, 70}));
}

TEST(ScrollViewDeathTest, AFitNeedsTheAxisWithoutADocumentExtent) {
  Testing::AnimatorScope animator;
  std::shared_ptr<ScrollView::Instance> view = ScrollView::Make();
  view->SetDocumentSizeQ(300, 300);
  EXPECT_DEATH(view->GetDocumentWidthForViewportPt(true), "Check failed");
  EXPECT_DEATH(view->GetDocumentHeightForViewportPt(true), "Check failed");
  EXPECT_DEATH(view->GetVerticalOverflow(1), "Check failed");
  EXPECT_DEATH(view->GetHorizontalScrollerInfo(false, 1), "Check failed");
  EXPECT_DEATH(ScrollView::MakeCore(nullptr, nullptr), "Check failed");
}

TEST(ScrollViewTest, WheelAndKeysScrollAndEachScrollReportsTheViewportOnce) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<RecordingOwner> owner = MakeShared<RecordingOwner>(&log);
  ScrollView::CoreImp* const core = owner->Core();
  core->SetDocumentSizeQ(std::nullopt, 500);
  std::shared_ptr<WindowImp> window = ShowInWindow(owner, {100, 80});
  NativeScrollView* const native = NativeOf(owner.get());
  QWidget* const clip = native->GetClipView();
  EXPECT_TRUE(native->verticalScrollBar()->isVisible());
  EXPECT_FALSE(native->horizontalScrollBar()->isVisible());

  log.clear();
  EXPECT_TRUE(SendWheel(clip, -120));
  double const y = core->GetContentOffsetPt().y;
  EXPECT_GT(y, 0);
  EXPECT_EQ(log, (Log{"viewport"}));
  EXPECT_EQ(native->verticalScrollBar()->value(), static_cast<int>(y));

  // While the content fits, the wheel is dropped only with scrolling disabled.
  core->SetDocumentSizeQ(std::nullopt, 60);
  core->ScrollToTopLeft();
  core->SetScrollingDisabledIfContentFitsViewport(true);
  log.clear();
  EXPECT_TRUE(SendWheel(clip, -120));
  EXPECT_TRUE(log.empty());
  core->SetDocumentSizeQ(std::nullopt, 500);
  SendWheel(clip, -120);
  EXPECT_GT(core->GetContentOffsetPt().y, 0);

  // The keys scroll only when the view handles keyboard input, and without modifiers.
  core->ScrollToTopLeft();
  EXPECT_EQ(native->focusPolicy(), Qt::NoFocus);
  Testing::SendKey(native, Qt::Key_End);
  EXPECT_EQ(core->GetContentOffsetPt().y, 0);
  core->SetHandlesKeyboardInput(true);
  EXPECT_EQ(native->focusPolicy(), Qt::StrongFocus);
  Testing::SendKey(native, Qt::Key_End);
  EXPECT_EQ(core->GetContentOffsetPt().y, 420);
  Testing::SendKey(native, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(core->GetContentOffsetPt().y, 420);
  Testing::SendKey(native, Qt::Key_PageUp);
  EXPECT_EQ(core->GetContentOffsetPt().y, 340);
  Testing::SendKey(native, Qt::Key_Home);
  EXPECT_EQ(core->GetContentOffsetPt().y, 0);
  window->GetNativeWindow()->hide();
}

TEST(ScrollViewTest, APressIsTrackedOnlyWhenTheOwnerTakesIt) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<RecordingOwner> owner = MakeShared<RecordingOwner>(&log);
  ScrollView::CoreImp* const core = owner->Core();
  core->SetDocumentSizeQ(std::nullopt, 500);
  std::shared_ptr<WindowImp> window = ShowInWindow(owner, {100, 80});
  core->SetContentOffsetPt(0, 120);
  QWidget* const clip = NativeOf(owner.get())->GetClipView();
  auto pressDragRelease = [&] {
    log.clear();
    SendMouse(clip, QEvent::MouseButtonPress, {30, 40}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(clip, QEvent::MouseMove, {35, 50}, Qt::NoButton, Qt::LeftButton);
    SendMouse(clip, QEvent::MouseButtonRelease, {36, 52}, Qt::LeftButton, Qt::NoButton);
  };
  pressDragRelease();
  EXPECT_EQ(log, (Log{"began 30,160"}));
  owner->acceptsPresses = true;
  pressDragRelease();
  // Positions are in document coordinates: the offset is added.
  EXPECT_EQ(log, (Log{"began 30,160", "dragged 35,170", "ended 36,172"}));

  // A press cancelled when the view is no longer shown: the release is nobody's.
  log.clear();
  SendMouse(clip, QEvent::MouseButtonPress, {30, 40}, Qt::LeftButton, Qt::LeftButton);
  owner->SetVisible(false);
  SendMouse(clip, QEvent::MouseButtonRelease, {30, 40}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(log, (Log{"began 30,160", "cancelled"}));
  window->GetNativeWindow()->hide();
}

TEST(ScrollViewTest, HoveringAndLiveScrollsReachTheOwnerInDocumentCoordinates) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<RecordingOwner> owner = MakeShared<RecordingOwner>(&log);
  ScrollView::CoreImp* const core = owner->Core();
  core->SetDocumentSizeQ(std::nullopt, 500);
  std::shared_ptr<WindowImp> window = ShowInWindow(owner, {100, 80});
  core->SetContentOffsetPt(0, 120);
  NativeScrollView* const native = NativeOf(owner.get());
  QWidget* const clip = native->GetClipView();

  log.clear();
  SendMouse(clip, QEvent::MouseMove, {30, 40}, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(log.empty()) << "hovering is off";
  core->SetHoveringEnabled(true);
  EXPECT_TRUE(core->IsObservingWindowFrontness());
  // Enabling re-reads wherever the pointer is: only the moves' reports are checked.
  log.clear();
  SendMouse(clip, QEvent::MouseMove, {30, 40}, Qt::NoButton, Qt::NoButton);
  SendMouse(clip, QEvent::MouseMove, {31, 42}, Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find(" 30,160"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "hover at 31,162");
  EXPECT_TRUE(core->IsHoveringInProgress());

  // Dragging the bar is a live scroll.
  log.clear();
  native->verticalScrollBar()->setSliderDown(true);
  native->verticalScrollBar()->setSliderDown(false);
  auto const start = std::find(log.begin(), log.end(), "live start");
  EXPECT_NE(start, log.end());
  EXPECT_NE(std::find(start, log.end(), "live end"), log.end());
  core->SetHoveringEnabled(false);
  EXPECT_FALSE(core->IsObservingWindowFrontness());
  window->GetNativeWindow()->hide();
}

class LayoutCounter : public ScrollView::Delegate {
 public:
  void HandleScrollViewLayout(ScrollView::Instance*, double pixelsPerPoint) override {
    ++layouts;
    lastPixelsPerPoint = pixelsPerPoint;
  }
  int layouts = 0;
  double lastPixelsPerPoint = 0;
};

// The bar has no arrow buttons: its handle drags the content, and a press at
// either end of it lands on the track, not on a one-step arrow.
TEST(ScrollViewTest, TheBarsHandleDragsAndItsEndsAreTrack) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<RecordingOwner> owner = MakeShared<RecordingOwner>(&log);
  ScrollView::CoreImp* const core = owner->Core();
  core->SetDocumentSizeQ(std::nullopt, 500);
  std::shared_ptr<WindowImp> window = ShowInWindow(owner, {100, 80});
  QScrollBar* const bar = NativeOf(owner.get())->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  int const middle = bar->width() / 2;

  log.clear();
  Testing::SendLeftMouse(bar, QEvent::MouseButtonPress, QPointF(middle, 4));
  Testing::SendLeftMouse(bar, QEvent::MouseMove, QPointF(middle, 24));
  Testing::SendLeftMouse(bar, QEvent::MouseButtonRelease, QPointF(middle, 24));
  EXPECT_GT(core->GetContentOffsetPt().y, 20);
  EXPECT_NE(std::find(log.begin(), log.end(), "live start"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "live end"), log.end());

  double const dragged = core->GetContentOffsetPt().y;
  Testing::SendLeftClick(bar, QPointF(middle, bar->height() - 2));
  EXPECT_GT(core->GetContentOffsetPt().y, dragged + bar->singleStep());
  window->GetNativeWindow()->hide();
}

TEST(ScrollViewTest, TheFacadeStartsPlainReportsLayoutsAndNeverTracksPresses) {
  Testing::AnimatorScope animator;
  std::shared_ptr<ScrollView::Instance> view = ScrollView::Make();
  EXPECT_FALSE(view->DoesHandleKeyboardInput());
  EXPECT_FALSE(view->IsHoveringEnabled());
  EXPECT_FALSE(view->IsHoveringEnabledWhileLiveScrolling());
  EXPECT_FALSE(view->LocksHitTesting());
  EXPECT_FALSE(view->IsScrollingDisabledIfContentFitsViewport());
  EXPECT_TRUE(view->UsesPredominantAxisScrolling());
  EXPECT_FALSE(view->IsHoveringInProgress());
  EXPECT_EQ(view->GetDelegate(), nullptr);

  LayoutCounter counter;
  view->SetDelegate(&counter);
  view->SetFramePt({{0, 0}, {50, 50}});
  view->LayoutSubtreeIfNeeded();
  EXPECT_EQ(counter.layouts, 1);
  EXPECT_EQ(counter.lastPixelsPerPoint, 1);
  view->SetDelegate(nullptr);
  view->SetFramePt({{0, 0}, {60, 50}});
  view->LayoutSubtreeIfNeeded();
  EXPECT_EQ(counter.layouts, 1);

  auto* const facade = dynamic_cast<ScrollView::CoreDelegate*>(view.get());
  ASSERT_NE(facade, nullptr);
  EXPECT_FALSE(facade->HandleMousePressBegan({1, 1}, 1));

  // Qt's scroll area interface: a scroll bar among its children while the document overflows.
  std::shared_ptr<WindowImp> window = ShowInWindow(view, {60, 50});
  view->SetDocumentSizeQ(std::nullopt, 400);
  QApplication::processEvents();
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(NativeOf(view.get()));
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Client);
  std::function<bool(QAccessibleInterface*)> const hasScrollBar = [&](QAccessibleInterface* node) {
    for (int i = 0; i < node->childCount(); ++i) {
      if (node->child(i)->role() == QAccessible::ScrollBar || hasScrollBar(node->child(i))) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(hasScrollBar(accessible));
  EXPECT_EQ(NativeOf(view.get())->focusPolicy(), Qt::NoFocus);
  window->GetNativeWindow()->hide();
}

// Where the bar's style lays out one of its parts, in the bar's coordinates.
QRect ScrollBarPartRect(QScrollBar* bar, QStyle::SubControl part) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.subControls = QStyle::SC_All;
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

TEST(ScrollViewTest, TheScrollBarIsDrawnAndTheContentClippedInBothAppearances) {
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    Testing::ScopedAppearancePalette const palette(appearance);
    Testing::AnimatorScope animator;
    std::shared_ptr<WindowImp> window = WindowImp::Make();
    std::shared_ptr<BoxView::Instance> root = BoxView::Make();
    root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
    std::shared_ptr<ScrollView::Instance> scroll = ScrollView::Make();
    scroll->SetFramePt({{20, 20}, {100, 80}});
    scroll->SetDocumentSizeQ(std::nullopt, 400);
    // Wider than the scroll view on both sides: only the part inside shows.
    std::shared_ptr<BoxView::Instance> red = BoxView::Make();
    red->SetBgColorQ(Color::MakeRgbaCached(1, 0, 0, 1));
    red->SetFramePt({{-40, 0}, {200, 400}});
    scroll->AddSubviewPtr(red.get());
    root->AddSubviewPtr(scroll.get());
    window->SetContentSizePt({140, 120});
    window->SetRootViewQ(root);
    window->GetNativeWindow()->show();
    root->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
    scroll->SetContentOffsetPt(0, 100);
    QImage const image = window->GetNativeWindow()->grab().toImage();

    QColor const window_ = Color::MakeSystemWindowBackground(1).GetNativeColor();
    auto isRed = [&](int x, int y) { return image.pixelColor(x, y) == QColor(255, 0, 0); };
    EXPECT_TRUE(isRed(30, 50));
    EXPECT_EQ(image.pixelColor(10, 50).rgb(), window_.rgb()) << "clipped on the left";
    EXPECT_EQ(image.pixelColor(60, 110).rgb(), window_.rgb()) << "clipped below";
    // The vertical bar sits at the right edge, over none of the red.
    int const barX = 20 + 100 - NativeOf(scroll.get())->verticalScrollBar()->width() / 2;
    EXPECT_FALSE(isRed(barX, 60));
    QColor const bar = image.pixelColor(barX, 60);
    if (appearance == Appearance::Dark) {
      EXPECT_LT(bar.lightness(), 128);
    } else {
      EXPECT_GT(bar.lightness(), 128);
    }
    // The bar is as thick as the scroll view reports it, and its handle
    // stands out from the track below it.
    QScrollBar* const vbar = NativeOf(scroll.get())->verticalScrollBar();
    EXPECT_EQ(vbar->width(), NativeOf(scroll.get())->GetVscrollerThicknessPt());
    auto lightnessAt = [&](QStyle::SubControl part) {
      QPoint const inWindow = vbar->mapTo(window->GetNativeWindow(), ScrollBarPartRect(vbar, part).center());
      return image.pixelColor(inWindow).lightness();
    };
    EXPECT_GE(std::abs(lightnessAt(QStyle::SC_ScrollBarSlider) - lightnessAt(QStyle::SC_ScrollBarAddPage)), 50)
        << "the handle hardly shows on its track";
    window->GetNativeWindow()->hide();
  }
}

}  // namespace
}  // namespace Main::Ui
