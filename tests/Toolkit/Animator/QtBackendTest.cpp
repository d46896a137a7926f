#include "Toolkit/Animator/QtBackend.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "FakeAnimation.hpp"
#include "Support/EventLoop.hpp"
#include "Toolkit/Animator/Animator.hpp"

namespace Main::Ui::Animator {
namespace {

using namespace std::chrono_literals;
using Testing::FakeObject;
using Testing::RecordingDelegate;

TEST(AnimatorQtBackendTest, CurvesAreCoreAnimationsTimingFunctions) {
  struct Case {
    Curve curve;
    QList<QPointF> controlPoints;
  } const cases[] = {
      {Curve::Default, {{0.25, 0.1}, {0.25, 1.0}, {1, 1}}},
      {Curve::EaseIn, {{0.42, 0}, {1, 1}, {1, 1}}},
      {Curve::EaseOut, {{0, 0}, {0.58, 1}, {1, 1}}},
      {Curve::EaseInEaseOut, {{0.42, 0}, {0.58, 1}, {1, 1}}},
      {static_cast<Curve>(7), {{0.25, 0.1}, {0.25, 1.0}, {1, 1}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.curve));
    QEasingCurve const easing = EasingCurveFor(c.curve);
    EXPECT_EQ(easing.type(), QEasingCurve::BezierSpline);
    EXPECT_EQ(easing.toCubicSpline(), c.controlPoints);
  }
  EXPECT_EQ(EasingCurveFor(Curve::Linear).type(), QEasingCurve::Linear);
}

TEST(AnimatorQtBackendTest, RepeatCountsBecomeLoopCounts) {
  struct Case {
    float repeatCount;
    int loops;
  } const cases[] = {
      {0, 1}, {1, 1}, {3, 3}, {2.5f, 3}, {-2, 1}, {std::numeric_limits<float>::quiet_NaN(), 1},
      {std::numeric_limits<float>::infinity(), -1}, {1e12f, std::numeric_limits<int>::max()},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(LoopCountFor(c.repeatCount), c.loops) << c.repeatCount;
  }
}

// Records the stop reports that reach an animation's delegate.
class RecordingRedelegate final : public NativeAnimationRedelegate {
 public:
  void AnimationDidStop(std::shared_ptr<BasicAnimation const> const& animation, bool finished) override {
    stops.emplace_back(animation, finished);
  }
  std::vector<std::pair<std::shared_ptr<BasicAnimation const>, bool>> stops;
};

struct BackendWorld {
  std::shared_ptr<Backend> backend = MakeQtBackend();
  std::shared_ptr<FakeObject> view = FakeObject::Make();
  RecordingRedelegate redelegate;
  std::shared_ptr<AnimationDelegateImplementor> implementor =
      std::make_shared<AnimationDelegateImplementor>(&redelegate);

  std::shared_ptr<BasicAnimation const> Opacity(double from, double to, double duration, float repeatCount = 0) {
    auto animation = std::make_shared<BasicAnimation>();
    animation->keyPath = "opacity";
    animation->fromValue = std::make_shared<QVariant const>(from);
    animation->toValue = std::make_shared<QVariant const>(to);
    animation->duration = duration;
    animation->curve = Curve::Linear;
    animation->repeatCount = repeatCount;
    animation->delegate = implementor;
    animation->subanimationId = 1;
    return animation;
  }

  std::shared_ptr<Layer> GetLayer() { return view->GetNativeLayer("Opacity"); }
};

TEST(AnimatorQtBackendTest, AnAnimationShowsItsFramesAndIsReportedFinishedLater) {
  BackendWorld world;
  auto const animation = world.Opacity(0, 1, 0.05);
  world.backend->AddAnimation(world.GetLayer(), animation, "1");
  EXPECT_TRUE(world.redelegate.stops.empty()) << "reports never come from inside a call";
  EXPECT_EQ(world.backend->GetAnimationQ(world.view->GetLayer(), "1"), animation);
  NativeObject const onScreen = world.backend->GetPresentationValueQ(world.view->GetLayer(), "opacity");
  ASSERT_TRUE(onScreen);
  EXPECT_GE(onScreen->toDouble(), 0.0);
  EXPECT_LE(onScreen->toDouble(), 1.0);
  EXPECT_FALSE(world.backend->GetPresentationValueQ(world.view->GetLayer(), "bounds"));

  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !world.redelegate.stops.empty(); }));
  ASSERT_EQ(world.redelegate.stops.size(), 1u);
  EXPECT_EQ(world.redelegate.stops[0].first, animation);
  EXPECT_TRUE(world.redelegate.stops[0].second);
  EXPECT_FALSE(world.backend->GetAnimationQ(world.view->GetLayer(), "1"));
  EXPECT_FALSE(world.backend->GetPresentationValueQ(world.view->GetLayer(), "opacity"));
  ASSERT_FALSE(world.view->frames.empty());
  EXPECT_EQ(world.view->frames.front().first, "opacity");
  EXPECT_DOUBLE_EQ(world.view->frames.back().second.toDouble(), 1.0);
}

TEST(AnimatorQtBackendTest, RemovedAndReplacedAnimationsAreReportedUnfinished) {
  BackendWorld world;
  float const forever = std::numeric_limits<float>::infinity();
  auto const removed = world.Opacity(0, 1, 0.02, forever);
  world.backend->AddAnimation(world.GetLayer(), removed, "1");
  world.backend->RemoveAnimation(world.view->GetLayer(), "1");
  world.backend->RemoveAnimation(world.view->GetLayer(), "1");  // nothing there any more
  EXPECT_FALSE(world.backend->GetAnimationQ(world.view->GetLayer(), "1"));

  auto const replaced = world.Opacity(0, 1, 10);
  auto const replacement = world.Opacity(1, 0, 0.02);
  world.backend->AddAnimation(world.GetLayer(), replaced, "2");
  world.backend->AddAnimation(world.GetLayer(), replacement, "2");
  EXPECT_EQ(world.backend->GetAnimationQ(world.view->GetLayer(), "2"), replacement);
  EXPECT_TRUE(world.redelegate.stops.empty());

  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return world.redelegate.stops.size() >= 3; }));
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  ASSERT_EQ(world.redelegate.stops.size(), 3u);
  EXPECT_EQ(world.redelegate.stops[0], std::make_pair(removed, false));
  EXPECT_EQ(world.redelegate.stops[1], std::make_pair(replaced, false));
  EXPECT_EQ(world.redelegate.stops[2], std::make_pair(replacement, true));
}

TEST(AnimatorQtBackendTest, AnimationsOfATransactionStartAtItsCommit) {
  BackendWorld world;
  world.backend->BeginTransaction();
  world.backend->BeginTransaction();
  world.backend->AddAnimation(world.GetLayer(), world.Opacity(0, 1, 5), "1");
  world.backend->CommitTransaction();
  EXPECT_FALSE(world.backend->GetPresentationValueQ(world.view->GetLayer(), "opacity"));
  EXPECT_TRUE(world.view->frames.empty());
  world.backend->CommitTransaction();
  EXPECT_TRUE(world.backend->GetPresentationValueQ(world.view->GetLayer(), "opacity"));
}

TEST(AnimatorQtBackendTest, ReportsOfAnImplementorCutFromItsAnimatorAreDropped) {
  BackendWorld world;
  world.backend->AddAnimation(world.GetLayer(), world.Opacity(0, 1, 0.01), "1");
  world.implementor->ClearRedelegate();
  EXPECT_EQ(world.implementor->GetRedelegateQ(), nullptr);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !world.backend->GetAnimationQ(world.view->GetLayer(), "1"); }));
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_TRUE(world.redelegate.stops.empty());
}

TEST(AnimatorQtBackendTest, TheProgramsAnimatorRunsOnQtAnimations) {
  std::unique_ptr<Instance> animator = MakeInstance();
  auto view = FakeObject::Make();
  auto delegate = std::make_shared<RecordingDelegate>();
  AnimationParams params;
  params.duration = 0.05;
  params.delegate = delegate;
  uint64_t const id = animator->Animate(params, [&] {
    animator->SetValue(view.get(), "Opacity", MakeFloatValue(0));
    animator->SetValue(view.get(), "TintColor", MakeRgbaColorValue({1, 0, 0, 1}));
  });
  EXPECT_TRUE(animator->IsAnimationRunning(id));
  EXPECT_GE(animator->GetProgress(id), 0.0);
  EXPECT_LE(animator->GetProgress(id), 1.0);

  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !delegate->finished.empty(); }));
  EXPECT_EQ(delegate->finished, std::vector<uint64_t>{id});
  EXPECT_FALSE(animator->IsAnimationRunning(id));
  EXPECT_EQ(view->GetActiveAnimationCount(), 0);
  EXPECT_DOUBLE_EQ(view->ShownOpacity(), 0.0);
  // The frames of each key path ran from the old value to the new one.
  std::vector<QVariant> opacities;
  std::vector<QVariant> colours;
  for (auto const& [keyPath, value] : view->frames) {
    (keyPath == "opacity" ? opacities : colours).push_back(value);
  }
  ASSERT_GE(opacities.size(), 2u);
  EXPECT_DOUBLE_EQ(opacities.front().toDouble(), 1.0);
  EXPECT_DOUBLE_EQ(opacities.back().toDouble(), 0.0);
  ASSERT_GE(colours.size(), 2u);
  EXPECT_EQ(colours.front(), QVariant(QColor::fromRgbF(0, 0, 0, 1)));
  EXPECT_EQ(colours.back(), QVariant(QColor::fromRgbF(1, 0, 0, 1)));
}

}  // namespace
}  // namespace Main::Ui::Animator
