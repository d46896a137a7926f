#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <gtest/gtest.h>

#include <stdexcept>

#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Testing::Log;
using Testing::MakeLoggingView;
using Testing::WidgetOf;

class ViewTreeTest : public ::testing::Test {
 protected:
  std::shared_ptr<View> Make(std::string name) { return MakeLoggingView(std::move(name), &log); }

  // The managed and unmanaged child widgets of a view, back to front.
  static std::vector<QWidget*> ChildWidgets(std::shared_ptr<View> const& view) {
    std::vector<QWidget*> widgets;
    for (QObject* child : WidgetOf(view)->children()) {
      if (auto* widget = qobject_cast<QWidget*>(child)) {
        widgets.push_back(widget);
      }
    }
    return widgets;
  }
  static std::vector<QWidget*> WidgetsOf(std::vector<std::shared_ptr<View>> const& views) {
    std::vector<QWidget*> widgets;
    for (auto const& view : views) {
      widgets.push_back(WidgetOf(view));
    }
    return widgets;
  }

  Testing::AnimatorScope animator;
  Log log;
};

TEST_F(ViewTreeTest, FreshViewHasTheInitialState) {
  std::shared_ptr<View> view = Make("v");
  EXPECT_EQ(view->GetBoundsPt(), (Rect{}));
  EXPECT_EQ(view->GetFramePt(), (Rect{}));
  EXPECT_EQ(view->GetOpacity(), 1.0);
  EXPECT_TRUE(view->IsVisible());
  EXPECT_EQ(view->GetHitTestingMode(), 0u);
  EXPECT_FALSE(view->GetBgColorQ());
  EXPECT_FALSE(view->HasParent());
  EXPECT_EQ(view->GetSuperviewQ(), nullptr);
  EXPECT_EQ(view->GetWindowQ(), nullptr);
  EXPECT_TRUE(view->GetSubviews().empty());
  EXPECT_EQ(view->GetDelegateQ(), nullptr);
  EXPECT_FALSE(view->GetPropertyQ(MakeStringFromLiteral("key")));
  EXPECT_FALSE(view->GetMousePositionPtQ());
  EXPECT_FALSE(view->IsInMainWindow());
  EXPECT_EQ(view->GetPixelsPerPoint(), 1.0);
  EXPECT_EQ(view->GetSharedPtr(), view);
  QWidget* widget = WidgetOf(view);
  EXPECT_EQ(widget->graphicsEffect(), nullptr);
  EXPECT_EQ(widget->geometry(), QRect(0, 0, 0, 0));
  EXPECT_EQ(widget->parentWidget(), nullptr);
  std::shared_ptr<View> root = Make("root");
  root->AddSubviewPtr(view.get());
  EXPECT_FALSE(widget->isHidden());
}

TEST_F(ViewTreeTest, FramesAreRoundedToPixelsAndMovedByTheBoundsOrigin) {
  std::shared_ptr<View> root = Make("root");
  std::shared_ptr<View> child = Make("child");
  std::shared_ptr<View> grandchild = Make("grandchild");
  root->SetFramePt({{0, 0}, {200, 100}});
  root->AddSubviewPtr(child.get());
  child->AddSubviewPtr(grandchild.get());

  struct Case {
    Rect frame;
    QRect expected;
  } const cases[] = {
      {{{10, 20}, {30, 40}}, QRect(10, 20, 30, 40)},
      {{{10.4, 10.6}, {20.3, 20.2}}, QRect(10, 11, 21, 20)},  // each edge to the nearest pixel
      {{{0.5, 0.499}, {10, 10}}, QRect(1, 1, 10, 10)},  // the nudge carries 0.499 over the half
      {{{-5.5, -3}, {4, 2}}, QRect(-5, -3, 4, 2)},
  };
  for (Case const& c : cases) {
    child->SetFramePt(c.frame);
    EXPECT_EQ(child->GetFramePt(), c.frame);
    EXPECT_EQ(child->GetBoundsPt(), (Rect{{0, 0}, c.frame.size}));
    EXPECT_EQ(WidgetOf(child)->geometry(), c.expected) << c.frame.origin.x;
  }

  child->SetFramePt({{10, 10}, {100, 80}});
  grandchild->SetFramePt({{20, 30}, {10, 10}});
  EXPECT_EQ(WidgetOf(grandchild)->geometry(), QRect(20, 30, 10, 10));
  // Scrolling the child moves what it shows, and keeps its size and frame.
  child->SetBoundsOriginPt(5, 12.4);
  EXPECT_EQ(child->GetBoundsPt(), (Rect{{5, 12.4}, {100, 80}}));
  EXPECT_EQ(child->GetFramePt(), (Rect{{10, 10}, {100, 80}}));
  EXPECT_EQ(WidgetOf(grandchild)->geometry(), QRect(15, 18, 10, 10));
  // Resizing keeps the scroll offset.
  child->SetFramePt({{10, 10}, {90, 70}});
  EXPECT_EQ(child->GetBoundsPt(), (Rect{{5, 12.4}, {90, 70}}));

  // Changes under the tolerance are not changes.
  child->SetFramePt({{10.0009, 10}, {90, 70.0009}});
  EXPECT_EQ(child->GetFramePt(), (Rect{{10, 10}, {90, 70}}));
  child->SetFramePt({{10.0011, 10}, {90, 70}});
  EXPECT_EQ(child->GetFramePt().origin.x, 10.0011);
}

TEST_F(ViewTreeTest, GeometryChangedOnTheWidgetSideIsTakenIntoTheModel) {
  std::shared_ptr<View> view = Make("v");
  view->SetFramePt({{1, 2}, {3, 4}});
  NativeViewProtocol* native = ViewCoreImp::FromView(view.get())->GetNativeViewProtocol();
  native->SetFramePt({{5, 6}, {70, 80}});
  EXPECT_EQ(view->GetFramePt(), (Rect{{5, 6}, {70, 80}}));
  native->SetBoundsPt({{3, 4}, {70, 80}});
  EXPECT_EQ(view->GetBoundsPt(), (Rect{{3, 4}, {70, 80}}));

  // What the animator shows goes to the widget only.
  ViewCoreImp* core = ViewCoreImp::FromView(view.get());
  core->ApplyNativeValue(ViewCoreImp::FramePositionPtProperty(), *Animator::MakePointValue({50, 60}));
  core->ApplyNativeValue(ViewCoreImp::OpacityProperty(), *Animator::MakeFloatValue(0.25));
  EXPECT_EQ(native->GetFramePt(), (Rect{{50, 60}, {70, 80}}));
  EXPECT_EQ(native->GetAlphaValue(), 0.25);
  EXPECT_EQ(view->GetFramePt(), (Rect{{5, 6}, {70, 80}}));
  EXPECT_EQ(view->GetOpacity(), 1.0);

  EXPECT_EQ(core->GetCoreAnimationKeyPath(ViewCoreImp::BoundsPtProperty()), MakeStringFromLiteral("bounds"));
  EXPECT_EQ(core->GetCoreAnimationKeyPath(ViewCoreImp::FramePositionPtProperty()), MakeStringFromLiteral("position"));
  EXPECT_EQ(core->GetCoreAnimationKeyPath(ViewCoreImp::OpacityProperty()), MakeStringFromLiteral("opacity"));
  EXPECT_EQ(Animator::PointFromValue(core->GetModelValue(ViewCoreImp::FramePositionPtProperty())), (Point{5, 6}));
}

TEST_F(ViewTreeTest, VisibilityOpacityColourAndHitTestingReachTheWidget) {
  std::shared_ptr<View> root = Make("root");
  std::shared_ptr<View> view = Make("v");
  root->AddSubviewPtr(view.get());
  QWidget* widget = WidgetOf(view);

  view->SetVisible(false);
  EXPECT_TRUE(widget->isHidden());
  view->SetVisible(true);
  EXPECT_FALSE(widget->isHidden());

  view->SetOpacity(0.9995);  // under the tolerance
  EXPECT_EQ(widget->graphicsEffect(), nullptr);
  view->SetOpacity(0.5);
  EXPECT_EQ(view->GetOpacity(), 0.5);
  auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  ASSERT_NE(effect, nullptr);
  EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
  view->SetOpacity(1);
  EXPECT_EQ(widget->graphicsEffect(), nullptr);

  view->SetHitTestingMode(1);
  EXPECT_TRUE(widget->testAttribute(Qt::WA_TransparentForMouseEvents));
  view->SetHitTestingMode(0);
  EXPECT_FALSE(widget->testAttribute(Qt::WA_TransparentForMouseEvents));

  view->SetBgColorQ(Color::MakeStandardRed(1));
  ASSERT_TRUE(view->GetBgColorQ());
  view->SetBgColorQ(std::nullopt);
  EXPECT_FALSE(view->GetBgColorQ());

  String const key = MakeStringFromLiteral("key");
  view->SetProperty(key, MakeStringFromLiteral("one"));
  view->SetProperty(key, MakeStringFromLiteral("two"));
  EXPECT_TRUE(OptionalStringEquals(view->GetPropertyQ(key), MakeStringFromLiteral("two")));
  EXPECT_FALSE(view->GetPropertyQ(MakeStringFromLiteral("other")));
}

TEST_F(ViewTreeTest, SubviewOrderIsTheWidgetStackingOrder) {
  std::shared_ptr<View> root = Make("root");
  QWidget unmanaged(WidgetOf(root));  // a widget of the container's own keeps its place
  std::shared_ptr<View> a = Make("a"), b = Make("b"), c = Make("c"), d = Make("d");
  auto expectOrder = [&](std::vector<std::shared_ptr<View>> const& views, std::vector<QWidget*> widgets) {
    EXPECT_EQ(root->GetSubviews(), views);
    EXPECT_EQ(ChildWidgets(root), widgets);
    for (auto const& view : views) {
      EXPECT_EQ(view->GetSuperviewQ(), root.get());
    }
  };

  // Index 0 goes below every widget of the container, the unmanaged one too;
  // any other index right above the widget of the subview before it.
  root->AddSubviewPtr(a.get());
  root->AddSubviewPtr(b.get());
  expectOrder({a, b}, {WidgetOf(a), WidgetOf(b), &unmanaged});
  root->InsertSubviewPtrAtIndex(c.get(), 0);
  expectOrder({c, a, b}, {WidgetOf(c), WidgetOf(a), WidgetOf(b), &unmanaged});
  root->InsertSubviewPtrAtIndex(d.get(), 2);
  expectOrder({c, a, d, b}, {WidgetOf(c), WidgetOf(a), WidgetOf(d), WidgetOf(b), &unmanaged});
  root->MoveSubviewPtrToFront(c.get());
  expectOrder({a, d, b, c}, {WidgetOf(a), WidgetOf(d), WidgetOf(b), WidgetOf(c), &unmanaged});
  root->MoveSubviewPtrToBack(b.get());
  expectOrder({b, a, d, c}, {WidgetOf(b), WidgetOf(a), WidgetOf(d), WidgetOf(c), &unmanaged});
  root->ExchangeSubviewsAtIndices(0, 3);
  expectOrder({c, a, d, b}, {WidgetOf(c), WidgetOf(a), WidgetOf(d), WidgetOf(b), &unmanaged});
  root->RemoveSubviewPtr(a.get());
  expectOrder({c, d, b}, {WidgetOf(c), WidgetOf(d), WidgetOf(b), &unmanaged});
  EXPECT_FALSE(a->HasParent());
  EXPECT_EQ(WidgetOf(a)->parentWidget(), nullptr);
  // A new list is added on top, in order.
  root->SetSubviews({b, a});
  expectOrder({b, a}, {&unmanaged, WidgetOf(b), WidgetOf(a)});
  EXPECT_FALSE(c->HasParent());
  EXPECT_FALSE(d->HasParent());
  EXPECT_THROW(root->RemoveSubviewAtIndex(2), std::out_of_range);
  EXPECT_THROW(root->ExchangeSubviewsAtIndices(0, -1), std::out_of_range);
  root->RemoveAllSubviews();
  expectOrder({}, {&unmanaged});
  EXPECT_FALSE(b->HasParent());
}

TEST_F(ViewTreeTest, MovingATreeIntoAndOutOfAWindowNotifiesEachViewOnceParentsFirst) {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Make("root");
  std::shared_ptr<View> a = Make("a"), a1 = Make("a1"), b = Make("b");
  auto delegate = std::make_shared<Testing::LoggingDelegate>(&log);
  a->SetDelegate(delegate);
  root->AddSubviewPtr(a.get());
  a->AddSubviewPtr(a1.get());
  root->AddSubviewPtr(b.get());
  EXPECT_TRUE(log.empty());

  window->SetRootViewQ(root);
  EXPECT_EQ(log, (Log{"core root+", "facade root+", "core a+", "facade a+", "delegate+", "core a1+", "facade a1+",
                      "core b+", "facade b+"}));
  EXPECT_EQ(a1->GetWindowQ(), window.get());
  EXPECT_EQ(root->GetWindowQ(), window.get());
  EXPECT_EQ(root->GetSuperviewQ(), nullptr);
  EXPECT_EQ(WidgetOf(root)->parentWidget(), window->GetNativeWindow());

  // Moves within the window tell nobody.
  log.clear();
  root->MoveSubviewPtrToBack(b.get());
  root->ExchangeSubviewsAtIndices(0, 1);
  root->SetSubviews({a, b});
  EXPECT_TRUE(log.empty());

  // A tree added to a view in the window: only its own views hear of it.
  std::shared_ptr<View> c = Make("c"), c1 = Make("c1");
  c->AddSubviewPtr(c1.get());
  b->AddSubviewPtr(c.get());
  EXPECT_EQ(log, (Log{"core c+", "facade c+", "core c1+", "facade c1+"}));

  log.clear();
  root->RemoveSubviewPtr(a.get());
  EXPECT_EQ(log, (Log{"core a-", "facade a-", "delegate-", "core a1-", "facade a1-"}));
  EXPECT_EQ(a1->GetWindowQ(), nullptr);

  log.clear();
  window->SetRootViewQ(nullptr);
  EXPECT_EQ(log, (Log{"core root-", "facade root-", "core b-", "facade b-", "core c-", "facade c-", "core c1-",
                      "facade c1-"}));
  EXPECT_FALSE(root->HasParent());

  // A window being taken down no longer counts as the parent: its tree goes quietly.
  window->SetRootViewQ(root);
  log.clear();
  window.reset();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(root->HasParent());
  EXPECT_EQ(WidgetOf(root)->parentWidget(), nullptr);
}

TEST_F(ViewTreeTest, SubviewsOfAViewBeingTakenDownHaveNoSuperviewOrWindow) {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Make("root");
  std::shared_ptr<View> child = Make("child");
  root->AddSubviewPtr(child.get());
  window->SetRootViewQ(root);
  ViewCoreImp::FromView(root.get())->SetStage(2);
  EXPECT_EQ(child->GetSuperviewQ(), nullptr);
  EXPECT_EQ(child->GetWindowQ(), nullptr);
  EXPECT_TRUE(child->HasParent());
  ViewCoreImp::FromView(root.get())->SetStage(1);
}

TEST_F(ViewTreeTest, VisibilityChangesInAWindowReachTheWholeSubtree) {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Make("root");
  std::shared_ptr<View> a = Make("a"), a1 = Make("a1");
  root->AddSubviewPtr(a.get());
  a->AddSubviewPtr(a1.get());
  a->SetVisible(false);
  a->SetVisible(false);
  EXPECT_TRUE(log.empty());  // outside a window, and then no change
  a->SetVisible(true);
  window->SetRootViewQ(root);
  log.clear();
  a->SetVisible(false);
  EXPECT_EQ(log, (Log{"visibility a", "visibility a1"}));
  EXPECT_TRUE(WidgetOf(a)->isHidden());
  EXPECT_FALSE(IsViewShownInWindow(a1.get()));
  EXPECT_FALSE(a1->GetMousePositionPtQ());
  EXPECT_TRUE(IsViewShownInWindow(root.get()));
  EXPECT_TRUE(root->GetMouseLocalPositionPtQ());
}

TEST_F(ViewTreeTest, FrontnessListenersFollowTheViewFromWindowToWindow) {
  std::shared_ptr<WindowImp> first = WindowImp::Make();
  std::shared_ptr<WindowImp> second = WindowImp::Make();
  std::shared_ptr<View> root1 = Make("root1"), root2 = Make("root2"), v = Make("v");
  first->SetRootViewQ(root1);
  second->SetRootViewQ(root2);
  auto delegate = std::make_shared<Testing::LoggingDelegate>(&log);
  v->SetDelegate(delegate);

  v->BeginObservingWindowFrontness();
  v->BeginObservingWindowFrontness();
  v->EndObservingWindowFrontness();
  EXPECT_TRUE(v->IsObservingWindowFrontness());
  root1->AddSubviewPtr(v.get());
  log.clear();
  first->NotifyFrontnessChanged();
  EXPECT_EQ(log, (Log{"core frontness v1", "facade frontness v", "delegate frontness"}));

  root1->RemoveSubviewPtr(v.get());
  root2->AddSubviewPtr(v.get());
  log.clear();
  first->NotifyFrontnessChanged();
  EXPECT_TRUE(log.empty());
  second->NotifyFrontnessChanged();
  EXPECT_EQ(log.size(), 3u);

  v->EndObservingWindowFrontness();
  EXPECT_FALSE(v->IsObservingWindowFrontness());
  log.clear();
  second->NotifyFrontnessChanged();
  EXPECT_TRUE(log.empty());
}

TEST_F(ViewTreeTest, KeyboardListenerIsOfferedInputOnlyWhileShown) {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Make("root");
  ViewCoreImp* core = ViewCoreImp::FromView(root.get());
  core->SetObservingKeyboardInput(true);
  core->SetObservingKeyboardInput(true);
  EXPECT_TRUE(core->IsObservingKeyboardInput());
  EXPECT_FALSE(core->CanHandleKeyboardInput());
  window->SetRootViewQ(root);
  EXPECT_TRUE(core->CanHandleKeyboardInput());
  KeyboardInput const input = KeyboardInput::MakeCharText(MakeStringFromLiteral("a"));
  EXPECT_FALSE(window->DeliverKeyboardInput(input, KeyboardInputExtraState{}));
  core->SetObservingKeyboardInput(false);
  EXPECT_FALSE(core->IsObservingKeyboardInput());
}

TEST_F(ViewTreeTest, LayoutPassesReachCoreFacadeAndDelegate) {
  std::shared_ptr<View> view = Make("v");
  auto delegate = std::make_shared<Testing::LoggingDelegate>(&log);
  view->SetDelegate(delegate);
  view->SetFramePt({{0, 0}, {10, 10}});  // a resize asks for a layout pass
  view->LayoutSubtreeIfNeeded();
  EXPECT_EQ(log, (Log{"layout v 1", "delegate layout"}));
  log.clear();
  view->LayoutSubtreeIfNeeded();
  EXPECT_TRUE(log.empty());
  view->InvalidateLayout();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(log.size(), 2u);

  std::weak_ptr<ViewDelegate> none;
  view->SetDelegate(none);
  EXPECT_EQ(view->GetDelegateQ(), nullptr);
}

TEST_F(ViewTreeTest, AnimationsOfAViewStopWhenItLeavesItsWindow) {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Make("root"), view = Make("v");
  root->AddSubviewPtr(view.get());
  window->SetRootViewQ(root);
  view->SetFramePt({{0, 0}, {10, 10}});
  Animator::AnimationParams params;
  params.duration = 100;
  Animator::GetProcessInstance().Animate(params, [&] {
    view->SetFramePt({{50, 0}, {20, 10}});
    view->SetOpacity(0.5);
  });
  EXPECT_EQ(view->GetFramePt(), (Rect{{50, 0}, {20, 10}}));
  EXPECT_EQ(view->GetOpacity(), 0.5);
  EXPECT_GT(ViewCoreImp::FromView(view.get())->GetActiveAnimationCount(), 0);

  root->RemoveSubviewPtr(view.get());
  EXPECT_EQ(ViewCoreImp::FromView(view.get())->GetActiveAnimationCount(), 0);
  NativeViewProtocol* native = ViewCoreImp::FromView(view.get())->GetNativeViewProtocol();
  EXPECT_EQ(native->GetFramePt(), (Rect{{50, 0}, {20, 10}}));
  EXPECT_EQ(native->GetAlphaValue(), 0.5);
}

TEST_F(ViewTreeTest, ReplacedWidgetTakesTheOldOnesPlaceAndState) {
  std::shared_ptr<View> root = Make("root"), a = Make("a"), v = Make("v"), b = Make("b"), inner = Make("inner");
  root->SetSubviews({a, v, b});
  v->AddSubviewPtr(inner.get());
  v->SetFramePt({{10, 20}, {30, 40}});
  v->SetOpacity(0.5);
  QPointer<QWidget> old = WidgetOf(v);
  ViewCoreImp::FromView(v.get())->ReplaceNativeViewInSuperview();
  EXPECT_TRUE(old.isNull());
  QWidget* widget = WidgetOf(v);
  EXPECT_EQ(ChildWidgets(root), (std::vector<QWidget*>{WidgetOf(a), widget, WidgetOf(b)}));
  EXPECT_EQ(widget->geometry(), QRect(10, 20, 30, 40));
  EXPECT_NE(widget->graphicsEffect(), nullptr);
  EXPECT_EQ(WidgetOf(inner)->parentWidget(), widget);
  // The new widget reports to the core again.
  ViewCoreImp::FromView(v.get())->GetNativeViewProtocol()->SetFramePt({{1, 2}, {3, 4}});
  EXPECT_EQ(v->GetFramePt(), (Rect{{1, 2}, {3, 4}}));
}

TEST_F(ViewTreeTest, MousePositionIsInTheViewsCoordinates) {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Make("root"), view = Make("v");
  window->SetContentSizePt({100, 100});
  window->SetRootViewQ(root);
  root->AddSubviewPtr(view.get());
  view->SetFramePt({{10, 20}, {30, 30}});
  view->SetBoundsOriginPt(100, 0);
  window->GetNativeWindow()->show();
  QCursor::setPos(window->GetNativeWindow()->mapToGlobal(QPoint(15, 25)));
  EXPECT_EQ(view->GetMouseLocalPositionPtQ(), (Point{5, 5}));
  EXPECT_EQ(view->GetMousePositionPtQ(), (Point{105, 5}));
  root->SetVisible(false);
  EXPECT_FALSE(view->GetMousePositionPtQ());
}

TEST_F(ViewTreeTest, WindowSizesItsRootView) {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Make("root");
  window->SetContentSizePt({120, 80});
  window->SetRootViewQ(root);
  EXPECT_EQ(root->GetFramePt(), (Rect{{0, 0}, {120, 80}}));
  window->SetContentSizePt({60, 40});
  EXPECT_EQ(root->GetFramePt(), (Rect{{0, 0}, {60, 40}}));
  EXPECT_EQ(WidgetOf(root)->geometry(), QRect(0, 0, 60, 40));
}

}  // namespace
}  // namespace Main::Ui
