// The native text area in its scroll view, offscreen: focus without scrolling
// or undo steps, what leaving it does, Tab, the filter on pasted text, a text
// view that grows with its text while the scroll view scrolls it, and the
// text container's origin.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/EventLoop.hpp"
#include "Toolkit/Controls/NativeTextAreaView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowCoreImp.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Testing::SendKey;

// A scroll view delegate that takes no notice of anything.
class QuietScrollViewDelegate : public virtual NativeScrollView::Delegate {
 public:
  Window* GetWindowQ() override { return nullptr; }
  void HandleScrollerStyleChanged() override {}
  void HandleContentViewBoundsChanged(double) override {}
  void HandleLiveScrollWillStart() override {}
  void HandleLiveScrollDidEnd() override {}
  void ScrollToTop() override {}
  void ScrollToBottom() override {}
  void ScrollPageUp() override {}
  void ScrollPageDown() override {}
  void HandleMouseDown(Point, double) override {}
  void HandleMouseDragged(Point, double) override {}
  void HandleMouseUp(Point, double) override {}
  void HandleHoveringStarted(Point, double) override {}
  void HandleHoveringFinished(double) override {}
  void HandleHoveringUpdated(Point, double) override {}
  void HandleHoveringEnabledChanged(bool) override {}
};

class RecordingDelegate : public NativeTextAreaView::TextAreaScrollViewDelegate, public QuietScrollViewDelegate {
 public:
  std::vector<std::string> events;
  void HandleTextAreaEditingBegan() override { events.push_back("began"); }
  void HandleTextAreaTextChanged() override { events.push_back("changed"); }
  void HandleTextAreaEditingEnded() override { events.push_back("ended"); }
};

class RecordingNativeDelegate : public NativeViewDelegate {
 public:
  View* GetView() override { return nullptr; }
  void HandleBfGeometryChange(QWidget*, Rect, Rect frame) override { frames.push_back(frame); }
  void HandleNativeLayout(QWidget*) override { ++layouts; }
  std::vector<Rect> frames;
  int layouts = 0;
};

// The scroll view's frame in its parent widget.
constexpr Rect kAreaFrame{{0, 0}, {200, 80}};

// A shown, active window with the text area and a line edit to move the focus to.
class AreaWindow {
 public:
  AreaWindow() {
    top.resize(300, 200);
    scrollView = new NativeTextAreaScrollView(&delegate);
    scrollView->setParent(&top);
    scrollView->SetFramePt(kAreaFrame);
    area = scrollView->GetTextAreaView();
    other = new QLineEdit(&top);
    other->setGeometry(0, 100, 200, 24);
    top.show();
    top.activateWindow();
    QApplication::processEvents();
    // Nothing holds the focus at first.
    if (QWidget* focused = top.focusWidget()) {
      focused->clearFocus();
    }
    delegate.events.clear();
  }

  NativeScrollClipView* Clip() const { return scrollView->GetClipView(); }
  double ClipY() const { return Clip()->GetBoundsPt().origin.y; }
  void ScrollClipTo(double y) const { Clip()->SetBoundsPt({{0, y}, Clip()->GetBoundsPt().size}); }

  RecordingDelegate delegate;
  QWidget top;
  NativeTextAreaScrollView* scrollView = nullptr;
  NativeTextAreaView* area = nullptr;
  QLineEdit* other = nullptr;
};

// The text area in a program window's root view, shown and active, so that it
// can ask the window's flags.
class AreaInProgramWindow {
 public:
  AreaInProgramWindow() {
    root = Testing::MakeLoggingView("root", &log);
    window->SetContentSizePt({300, 200});
    window->SetRootViewQ(root);
    auto* scrollView = new NativeTextAreaScrollView(&delegate);
    scrollView->setParent(Testing::WidgetOf(root.get()));
    scrollView->SetFramePt(kAreaFrame);
    area = scrollView->GetTextAreaView();
    window->GetNativeWindow()->show();
    window->GetNativeWindow()->activateWindow();
    QApplication::processEvents();
    delegate.events.clear();
  }

  Testing::AnimatorScope animator;
  Testing::Log log;
  RecordingDelegate delegate;
  // Outlives the window, and the area in it.
  std::shared_ptr<View> root;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  NativeTextAreaView* area = nullptr;
};

QString ManyLines() {
  QString text;
  for (int i = 0; i < 60; ++i) {
    text += QString("line %1\n").arg(i);
  }
  return text;
}

// Whether the widget took the wheel. A wheel the text view leaves goes on up
// to the scroll view's clip view (a wheel sent from here stays where it is sent).
bool SendWheel(QWidget* widget, int deltaY) {
  QPointF const position(10, 10);
  QWheelEvent wheel(position, widget->mapToGlobal(position), QPoint(), QPoint(0, deltaY), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
  return wheel.isAccepted();
}

// Where the cursor's line lies in the clip view's coordinates.
Rect CursorInDocument(NativeTextAreaView* area) {
  QRect const cursor = area->cursorRect().translated(area->viewport()->pos());
  Point const origin = area->GetFramePt().origin;
  return Rect{{origin.x + cursor.x(), origin.y + cursor.y()},
              {static_cast<double>(cursor.width()), static_cast<double>(cursor.height())}};
}

TEST(TextAreaViewTest, FocusNeitherScrollsNorAddsAnUndoStep) {
  AreaWindow window;
  window.area->SetAreaText(ManyLines());
  ASSERT_GT(window.area->GetFramePt().size.height, 3 * kAreaFrame.size.height);
  // Scrolled away from the cursor, which is at the start.
  window.ScrollClipTo(200);
  ASSERT_EQ(window.ClipY(), 200);
  bool focused = false;
  bool temporaryFailure = true;
  window.area->FocusIfPossible(&focused, &temporaryFailure);
  EXPECT_TRUE(focused);
  EXPECT_FALSE(temporaryFailure);
  EXPECT_TRUE(window.area->IsFocused());
  EXPECT_EQ(window.ClipY(), 200);
  EXPECT_EQ(window.scrollView->verticalScrollBar()->value(), 200);
  EXPECT_FALSE(window.area->document()->isUndoAvailable());
  EXPECT_EQ(window.delegate.events, (std::vector<std::string>{"began"}));
}

TEST(TextAreaViewTest, TheTextViewGrowsWithItsTextAndTheScrollViewScrollsIt) {
  AreaWindow window;
  NativeTextAreaScrollView* const scrollView = window.scrollView;
  NativeTextAreaView* const area = window.area;
  EXPECT_FALSE(scrollView->DoesHandleKeyboardInput());
  EXPECT_TRUE(scrollView->IsScrollingDisabledIfContentFitsViewport());
  EXPECT_TRUE(scrollView->UsesPredominantAxisScrolling());
  Size const clip = window.Clip()->GetBoundsPt().size;
  ASSERT_GT(clip.width, 0);
  ASSERT_GT(clip.height, 0);

  // A short text: the text view fills the clip view, and nothing scrolls.
  area->SetAreaText("short");
  EXPECT_EQ(area->GetFramePt(), (Rect{{0, 0}, clip}));
  EXPECT_FALSE(scrollView->IsContentGreaterThanViewport());
  EXPECT_FALSE(SendWheel(area->viewport(), -120));
  SendWheel(window.Clip(), -120);
  EXPECT_EQ(window.ClipY(), 0);

  // Typed lines make it taller, one line at a time, with the cursor in sight.
  area->FocusIfPossible(nullptr, nullptr);
  SendKey(area, Qt::Key_End, Qt::ControlModifier);
  double height = area->GetFramePt().size.height;
  for (int i = 0; i < 12; ++i) {
    SendKey(area, Qt::Key_Return, Qt::NoModifier, "\r");
    SendKey(area, 0, Qt::NoModifier, "x");
    double const grown = area->GetFramePt().size.height;
    EXPECT_GE(grown, height);
    height = grown;
    Rect const cursor = CursorInDocument(area);
    EXPECT_GE(cursor.origin.y, window.ClipY());
    EXPECT_LE(cursor.origin.y + cursor.size.height, window.ClipY() + clip.height);
  }
  EXPECT_GT(height, 2 * clip.height);
  EXPECT_GT(window.ClipY(), 0);
  // The scroll view scrolls, with its bar (beside the text where the style
  // gives bars room of their own); the text view never does.
  EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return scrollView->verticalScrollBar()->isVisible(); }));
  EXPECT_EQ(area->GetFramePt().size.width, window.Clip()->GetBoundsPt().size.width);
  EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(area->verticalScrollBar()->value(), 0);
  double const bottom = window.ClipY();
  EXPECT_FALSE(SendWheel(area->viewport(), 120));
  EXPECT_TRUE(SendWheel(window.Clip(), 120));
  EXPECT_LT(window.ClipY(), bottom);

  // Page Up goes a page back, cursor and all.
  window.ScrollClipTo(bottom);
  int const before = area->textCursor().blockNumber();
  SendKey(area, Qt::Key_PageUp);
  EXPECT_LE(window.ClipY(), bottom - clip.height / 2);
  EXPECT_LT(area->textCursor().blockNumber(), before - 1);

  // Shorter again: back to the clip view's height, scrolled to the start,
  // with the new frame and a layout pass reported.
  RecordingNativeDelegate native;
  area->SetNativeViewDelegateQ(&native);
  area->SetAreaText("short");
  EXPECT_EQ(window.ClipY(), 0);
  EXPECT_TRUE(TestSupport::PumpEventsUntil([&] {
    return !scrollView->verticalScrollBar()->isVisible() && area->GetFramePt() == Rect{{0, 0}, clip};
  }));
  ASSERT_FALSE(native.frames.empty());
  EXPECT_EQ(native.frames.back(), (Rect{{0, 0}, clip}));
  EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return native.layouts > 0; }));
  area->SetNativeViewDelegateQ(nullptr);
}

TEST(TextAreaViewTest, TheOriginAdjustmentMovesTheTextAndItsFirstBaseline) {
  AreaWindow window;
  NativeTextAreaView* const area = window.area;
  area->SetAreaFont(Font::MakeNamed("DejaVu Sans", 20));
  area->SetTextColor(Color::MakeRgbaCached(0, 0, 0, 1));
  window.scrollView->SetBgColorQ(Color::MakeRgbaCached(1, 1, 1, 1));
  area->SetAreaText("Hg");
  // The top left corner of the drawn text, in the scroll view.
  auto inkOrigin = [&] {
    QImage const image = window.scrollView->grab().toImage();
    QPoint origin(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) < 128) {
          origin.setX(std::min(origin.x(), x));
          origin.setY(std::min(origin.y(), y));
        }
      }
    }
    return origin;
  };
  QPoint const ink = inkOrigin();
  ASSERT_LT(ink.x(), area->width());
  double const baseline = area->ComputeFirstBaselineYPt(1);
  struct Case {
    Point adjustment;
  };
  for (Case const& c : {Case{{3, 5}}, Case{{-2, -3}}, Case{{0, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.adjustment.x << ", " << c.adjustment.y);
    area->SetTextContainerOriginAdjustmentPt(c.adjustment);
    EXPECT_EQ(area->GetTextContainerOriginAdjustmentPt(), c.adjustment);
    EXPECT_EQ(area->ComputeFirstBaselineYPt(1), baseline + c.adjustment.y);
    EXPECT_EQ(inkOrigin(), ink + QPoint(static_cast<int>(c.adjustment.x), static_cast<int>(c.adjustment.y)));
  }
}

TEST(TextAreaViewTest, LeavingCollapsesTheSelectionAndForgetsUndo) {
  AreaWindow window;
  window.area->SetAreaText("hello");
  window.area->FocusIfPossible(nullptr, nullptr);
  SendKey(window.area, Qt::Key_End, Qt::ControlModifier);
  SendKey(window.area, 0, Qt::NoModifier, "!");
  EXPECT_TRUE(window.area->document()->isUndoAvailable());
  window.area->selectAll();
  window.other->setFocus();
  EXPECT_FALSE(window.area->IsFocused());
  EXPECT_FALSE(window.area->textCursor().hasSelection());
  EXPECT_EQ(window.area->textCursor().position(), 0);
  EXPECT_FALSE(window.area->document()->isUndoAvailable());
  EXPECT_EQ(window.area->toPlainText(), "hello!");
  EXPECT_EQ(window.delegate.events, (std::vector<std::string>{"began", "changed", "ended"}));
}

TEST(TextAreaViewTest, AWindowBeingTakenDownEndsNoEditing) {
  AreaInProgramWindow window;
  window.area->SetAreaText("hello");
  window.area->FocusIfPossible(nullptr, nullptr);
  SendKey(window.area, Qt::Key_End, Qt::ControlModifier);
  SendKey(window.area, 0, Qt::NoModifier, "!");
  window.area->selectAll();
  ASSERT_TRUE(window.area->IsFocused());
  window.window.reset();
  // The focus went with the window, and the area was left as it was.
  EXPECT_FALSE(window.area->hasFocus());
  EXPECT_TRUE(window.area->textCursor().hasSelection());
  EXPECT_TRUE(window.area->document()->isUndoAvailable());
  EXPECT_EQ(window.delegate.events, (std::vector<std::string>{"began", "changed"}));
}

TEST(TextAreaViewTest, WhileTheWindowIsBeingShownOnlyTheProgramsRequestFocuses) {
  AreaInProgramWindow window;
  ASSERT_FALSE(window.area->IsFocused());
  WindowCoreImp::FromWindow(window.window.get())->NativeWindowRootController_HandleViewWillAppear();
  window.area->setFocus(Qt::OtherFocusReason);
  EXPECT_FALSE(window.area->IsFocused());
  bool focused = false;
  window.area->FocusIfPossible(&focused, nullptr);
  EXPECT_TRUE(focused);
  window.area->clearFocus();
  WindowCoreImp::FromWindow(window.window.get())->NativeWindowRootController_HandleViewDidAppear();
  // Once the window is up any focus is taken.
  window.area->setFocus(Qt::OtherFocusReason);
  EXPECT_TRUE(window.area->IsFocused());
  EXPECT_EQ(window.delegate.events, (std::vector<std::string>{"began", "ended", "began"}));
}

TEST(TextAreaViewTest, TabLeavesOnlyWhileTabbingOutIsSupported) {
  AreaWindow window;
  window.area->SetAreaText("text");
  EXPECT_TRUE(window.area->GetSupportsTabbingOut());
  window.area->SetSupportsTabbingOut(false);
  window.area->FocusIfPossible(nullptr, nullptr);
  SendKey(window.area, Qt::Key_Tab, Qt::NoModifier, "\t");
  SendKey(window.area, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(window.area->IsFocused());
  EXPECT_EQ(window.area->toPlainText(), "text");  // swallowed, not typed
  window.area->SetSupportsTabbingOut(true);
  SendKey(window.area, Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_TRUE(window.other->hasFocus());
  EXPECT_EQ(window.area->toPlainText(), "text");
}

TEST(TextAreaViewTest, PastedTextIsCleanedAndTheProgramsTextIsNotReported) {
  AreaWindow window;
  window.area->SetAreaText("x");
  window.area->FocusIfPossible(nullptr, nullptr);
  EXPECT_EQ(window.delegate.events, (std::vector<std::string>{"began"}));
  SendKey(window.area, Qt::Key_End, Qt::ControlModifier);
  QApplication::clipboard()->setText("a\tb\x01\nc\r");
  SendKey(window.area, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(window.area->toPlainText(), "xa b\nc");
  EXPECT_EQ(window.area->textCursor().position(), 6);
  // One undo step takes the whole paste back.
  window.area->undo();
  EXPECT_EQ(window.area->toPlainText(), "x");
}

TEST(TextAreaViewTest, FocusOutsideAWindowIsATemporaryFailure) {
  RecordingDelegate delegate;
  NativeTextAreaScrollView scrollView(&delegate);
  NativeTextAreaView* const area = scrollView.GetTextAreaView();
  bool focused = true;
  bool temporaryFailure = false;
  area->FocusIfPossible(&focused, &temporaryFailure);
  EXPECT_FALSE(focused);
  EXPECT_TRUE(temporaryFailure);
  area->hide();
  area->FocusIfPossible(&focused, &temporaryFailure);
  EXPECT_FALSE(temporaryFailure);
}

TEST(TextAreaViewDeathTest, MissingOrWrongDelegatesStopTheProgram) {
  struct Case {
    char const* name;
    std::function<void()> make;
  };
  std::vector<Case> const cases = {
      {"text view without a delegate", [] { NativeTextAreaView area(nullptr); }},
      {"scroll view without a delegate", [] { NativeTextAreaScrollView scrollView(nullptr); }},
      {"scroll view with a plain scroll view delegate",
       [] {
         QuietScrollViewDelegate delegate;
         NativeTextAreaScrollView scrollView(&delegate);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.make(), "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui
