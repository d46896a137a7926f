#include "Toolkit/View/Hovering.hpp"

#include <QApplication>
#include <QCursor>
#include <gtest/gtest.h>

#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Testing::Log;

class RecordingHoverDelegate : public HoveringHandlerDelegate {
 public:
  QWidget* widget = nullptr;
  Window* window = nullptr;
  bool enabled = true;
  bool allows = true;
  Log log;

  QWidget* HoveringHandler_GetNativeView() override { return widget; }
  Window* HoveringHandler_GetWindowQ() override { return window; }
  bool HoveringHandler_IsHoveringEnabled() override { return enabled; }
  bool HoveringHandler_DoesViewAllowHovering() override { return allows; }
  void HoveringHandler_HandleHoveringStarted(Point p) override { log.push_back("started " + Text(p)); }
  void HoveringHandler_HandleHoveringFinished() override { log.push_back("finished"); }
  void HoveringHandler_HandleHoveringUpdated(Point p) override { log.push_back("updated " + Text(p)); }

 private:
  static std::string Text(Point p) {
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
  }
};

class HoveringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->SetContentSizePt({100, 100});
    window->SetRootViewQ(root);
    root->AddSubviewPtr(view.get());
    view->SetFramePt({{10, 10}, {20, 20}});
    window->GetNativeWindow()->show();
    QApplication::setActiveWindow(window->GetNativeWindow());
    delegate.widget = Testing::WidgetOf(view);
    delegate.window = window.get();
    handler.Install(&delegate);
    handler.UpdateTrackingArea();
  }
  // Puts the pointer at a point of the window and returns that point.
  QPointF PointerAt(double x, double y) {
    QCursor::setPos(window->GetNativeWindow()->mapToGlobal(QPoint(static_cast<int>(x), static_cast<int>(y))));
    return QPointF(x, y);
  }

  Testing::AnimatorScope animator;
  Log views;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Testing::MakeLoggingView("root", &views);
  std::shared_ptr<View> view = Testing::MakeLoggingView("view", &views);
  RecordingHoverDelegate delegate;
  HoveringHandler handler;
};

TEST_F(HoveringTest, StartsMovesAndEndsWithThePointer) {
  ASSERT_TRUE(window->IsMain());
  EXPECT_TRUE(delegate.widget->hasMouseTracking());
  PointerAt(15, 15);
  handler.HandleMouseEntered();
  EXPECT_TRUE(handler.IsHoveringInProgress());
  handler.HandleMouseMoved(PointerAt(20, 25));
  handler.HandleMouseExited();  // spurious: the pointer is still over the view
  EXPECT_TRUE(handler.IsHoveringInProgress());
  PointerAt(50, 50);
  handler.HandleMouseExited();
  EXPECT_FALSE(handler.IsHoveringInProgress());
  EXPECT_EQ(delegate.log, (Log{"started 5,5", "updated 10,15", "finished"}));

  // The view's bounds origin counts in its positions.
  view->SetBoundsOriginPt(100, 200);
  handler.HandleMouseMoved(PointerAt(15, 16));
  EXPECT_EQ(delegate.log.back(), "started 105,206");
}

TEST_F(HoveringTest, EndsWhenTheViewOrWindowNoLongerAllowsIt) {
  PointerAt(15, 15);
  handler.HandleMouseEntered();
  delegate.log.clear();

  view->SetVisible(false);
  handler.ReevaluateAtCurrentPointer();
  EXPECT_EQ(delegate.log, (Log{"finished"}));
  view->SetVisible(true);
  handler.ReevaluateAtCurrentPointer();
  EXPECT_EQ(delegate.log.back(), "started 5,5");

  window->SetHoveringBlockedFlags(false, true);
  handler.ReevaluateAtCurrentPointer();
  EXPECT_EQ(delegate.log.back(), "finished");
  window->SetHoveringBlockedFlags(false, false);
  delegate.allows = false;
  handler.ReevaluateAtCurrentPointer();
  EXPECT_FALSE(handler.IsHoveringInProgress());
  delegate.allows = true;
  handler.ReevaluateAtCurrentPointer();
  EXPECT_TRUE(handler.IsHoveringInProgress());

  // Disabled while hovering: the state clears without a message.
  delegate.log.clear();
  delegate.enabled = false;
  handler.HandleHoveringEnabledChanged();
  EXPECT_FALSE(handler.IsHoveringInProgress());
  EXPECT_FALSE(delegate.widget->hasMouseTracking());
  EXPECT_TRUE(delegate.log.empty());
}

TEST(HoveringGeometryTest, ContainmentAndRecordComparison) {
  Rect const bounds{{0, 0}, {10, 10}};
  struct Case {
    Point point;
    bool inside;
  } const cases[] = {
      {{5, 5}, true},     {{10, 5}, false},     {{5, 10}, false},
      {{-0.0005, 5}, true}, {{-0.002, 5}, false}, {{9.9995, 5}, false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(RectContainsPointInset(bounds, c.point), c.inside) << c.point.x << "," << c.point.y;
  }

  using Record = HoveringHandler::Record;
  EXPECT_FALSE(HoveringHandler::IsNotEqual(Record{1, std::nullopt}, Record{1.0005, std::nullopt}));
  EXPECT_TRUE(HoveringHandler::IsNotEqual(Record{1, std::nullopt}, Record{1.002, std::nullopt}));
  EXPECT_TRUE(HoveringHandler::IsNotEqual(Record{1, std::pair{2.0, 3.0}}, Record{1, std::nullopt}));
  EXPECT_FALSE(HoveringHandler::IsNotEqual(Record{1, std::pair{2.0, 3.0}}, Record{1, std::pair{2.0005, 3.0}}));
  EXPECT_TRUE(HoveringHandler::IsNotEqual(Record{1, std::pair{2.0, 3.0}}, Record{1, std::pair{2.0, 3.01}}));
}

TEST(HoveringDeathTest, InstallsOnceWithADelegate) {
  RecordingHoverDelegate delegate;
  EXPECT_DEATH(HoveringHandler().Install(nullptr), "Check failed");
  EXPECT_DEATH(
      {
        HoveringHandler handler;
        handler.Install(&delegate);
        handler.Install(&delegate);
      },
      "Check failed");
  EXPECT_DEATH(HoveringHandler().ReevaluateAtCurrentPointer(), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
