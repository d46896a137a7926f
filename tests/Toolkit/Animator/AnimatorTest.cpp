/*
 * Tests the animator against a fake backend whose clock moves only when a test calls Advance or
 * sets now, so every finish, interrupt and stop report arrives at a chosen moment. Each test
 * builds a World, makes changes through SetValue, either alone or inside an Animate block, and
 * then checks three things: the animations the backend holds, the journal of set, show, added and
 * removed lines each fake object keeps, and the ids the recording delegate hears as finished. The
 * last test runs each misuse in a death test and expects a failed check.
 */
#include "Toolkit/Animator/Animator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeAnimation.hpp"

namespace Main::Ui::Animator {
namespace {

using Testing::FakeBackend;
using Testing::FakeObject;
using Testing::NumberOf;
using Testing::RecordingDelegate;

// One animator on a fake backend, one view, one delegate.
struct World {
  // The backend is shared because the test reaches into it (entries, Advance, Interrupt) while the
  // animator works on it. It must stay declared before animator: members initialize in declaration
  // order, and the animator is built from it.
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::unique_ptr<Instance> animator = MakeInstanceWithBackend(backend);
  std::shared_ptr<FakeObject> view = FakeObject::Make();
  // The World holds the delegate strongly and Params hands it to every animation. Tests reset this
  // pointer to see that an animation whose delegate has expired reports to nobody, which also
  // shows the animator does not keep the delegate alive.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

  // A count is only meaningful with a repeat mode: an empty count means forever there (an infinite
  // repeatCount for Repeat, endless legs for BackAndForth). startFrom keeps its default, so
  // screen-start tests set it on the returned value.
  AnimationParams Params(double duration, RepeatMode mode = RepeatMode::Once,
                         std::optional<int64_t> count = std::nullopt) const {
    AnimationParams params;
    params.duration = duration;
    params.repeatMode = mode;
    params.count = count;
    params.delegate = delegate;
    return params;
  }

  // The body runs before Animate returns, so capturing object and target by reference is enough.
  // The returned id is the block's id even when nothing ends up animated.
  uint64_t AnimateOpacity(FakeObject& object, double target, AnimationParams const& params) {
    return animator->Animate(params, [&] { animator->SetValue(&object, "Opacity", MakeFloatValue(target)); });
  }
  uint64_t AnimateOpacity(double target, AnimationParams const& params) { return AnimateOpacity(*view, target, params); }

  // The property "Opacity" shows on the layer under the key path "opacity", just as "BoundsPt"
  // shows under "bounds". Tests assert the result before using it.
  std::shared_ptr<BasicAnimation const> OpacityAnimation() { return backend->OnlyAnimationOf(view->GetLayer(), "opacity"); }
};

std::vector<std::string> Journal(std::initializer_list<char const*> lines) { return {lines.begin(), lines.end()}; }

// Counting exact lines is used where only some lines matter, or where the order among removals is
// not fixed.
int CountInJournal(FakeObject const& object, std::string const& line) {
  return static_cast<int>(std::count(object.journal.begin(), object.journal.end(), line));
}

// A SetValue on a property that is animating first removes the animation and shows the model value
// (0, the running target), and only then applies the new value.
TEST(AnimatorTest, OutsideABlockAChangeIsAppliedAtOnceAndEndsARunningAnimation) {
  World world;
  world.animator->SetValue(world.view.get(), "Opacity", MakeFloatValue(0.5));
  EXPECT_EQ(world.view->journal, Journal({"set Opacity 0.5"}));
  EXPECT_TRUE(world.backend->entries.empty());
  EXPECT_FALSE(world.animator->IsAnimating(world.view.get(), "Opacity"));

  uint64_t const id = world.AnimateOpacity(0.0, world.Params(1));
  ASSERT_TRUE(world.animator->IsAnimationRunning(id));
  // Cleared so the comparison below sees only what the second SetValue does.
  world.view->journal.clear();
  world.animator->SetValue(world.view.get(), "Opacity", MakeFloatValue(0.3));
  // The animation leaves the layer, the view shows the model, then takes the new value.
  EXPECT_EQ(world.view->journal, Journal({"removed opacity", "show Opacity 0", "set Opacity 0.3"}));
  EXPECT_FALSE(world.animator->IsAnimationRunning(id));
  EXPECT_EQ(world.view->GetActiveAnimationCount(), 0);
  EXPECT_TRUE(world.backend->entries.empty());
  // Five seconds is well past the one-second duration; because the journal keeps its three lines,
  // the late report changed nothing on the view.
  world.backend->Advance(5);  // the removal's late report is ignored
  EXPECT_TRUE(world.delegate->finished.empty());
  EXPECT_EQ(world.view->journal.size(), 3u);
}

// An object outside a window gets its value applied during the block, and the returned id never
// runs.
TEST(AnimatorTest, InsideABlockAnObjectOutsideAWindowChangesAtOnce) {
  World world;
  world.view->inWindow = false;
  uint64_t const id = world.AnimateOpacity(0.5, world.Params(1));
  EXPECT_EQ(world.view->journal, Journal({"set Opacity 0.5"}));
  EXPECT_TRUE(world.backend->entries.empty());
  EXPECT_FALSE(world.animator->IsAnimationRunning(id));
}

// Ids count up from 1, one per block, even when a block changes nothing. The body runs inside
// exactly one open backend transaction, and each block commits once, hence three commits.
TEST(AnimatorTest, BlocksThatChangeNothingGetIdsInOrderThatNeverRun) {
  World world;
  for (uint64_t expected = 1; expected <= 3; ++expected) {
    bool ran = false;
    uint64_t const id = world.animator->Animate(world.Params(1), [&] {
      ran = true;
      EXPECT_EQ(world.backend->transactionDepth, 1);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(id, expected);
    EXPECT_FALSE(world.animator->IsAnimationRunning(id));
  }
  EXPECT_EQ(world.backend->commits, 3);
  world.backend->Advance(10);
  EXPECT_TRUE(world.delegate->finished.empty());
}

// The second change removes the first animation, shows the model as it then stands (0.5), and
// starts again. The surviving animation still runs from 1.0, the value before the block, not from
// 0.5.
TEST(AnimatorTest, TwoChangesOfOnePropertyInABlockLeaveOneAnimationFromTheFirstStart) {
  World world;
  uint64_t const id = world.animator->Animate(world.Params(1), [&] {
    world.animator->SetValue(world.view.get(), "Opacity", MakeFloatValue(0.5));
    EXPECT_TRUE(world.animator->IsAnimating(world.view.get(), "Opacity"));
    EXPECT_FALSE(world.animator->IsAnimating(world.view.get(), "BoundsPt"));
    world.animator->SetValue(world.view.get(), "Opacity", MakeFloatValue(0.2));
  });
  EXPECT_EQ(world.view->journal, Journal({"set Opacity 0.5", "added opacity", "removed opacity", "show Opacity 0.5",
                                          "set Opacity 0.2", "added opacity"}));
  auto const animation = world.OpacityAnimation();
  ASSERT_TRUE(animation);
  EXPECT_DOUBLE_EQ(NumberOf(animation->fromValue), 1.0);
  EXPECT_DOUBLE_EQ(NumberOf(animation->toValue), 0.2);
  EXPECT_DOUBLE_EQ(animation->duration, 1.0);
  EXPECT_FALSE(animation->autoreverses);
  EXPECT_EQ(animation->repeatCount, 0.0f);
  EXPECT_EQ(world.view->GetActiveAnimationCount(), 1);
  EXPECT_TRUE(world.animator->IsAnimating(world.view.get(), "Opacity"));

  // One second equals the duration, so the animation ends here and the view is left showing the
  // final model value 0.2.
  world.backend->Advance(1);
  EXPECT_EQ(world.delegate->finished, std::vector<uint64_t>{id});
  EXPECT_FALSE(world.animator->IsAnimationRunning(id));
  EXPECT_FALSE(world.animator->IsAnimating(world.view.get(), "Opacity"));
  EXPECT_EQ(world.view->GetActiveAnimationCount(), 0);
  EXPECT_EQ(world.view->journal.back(), "show Opacity 0.2");
  // The backend dropped the finished animation itself: the layer hears nothing of it.
  EXPECT_EQ(CountInJournal(*world.view, "removed opacity"), 1);
}

// Whether a change moves anything: against the start value, and with a start
// from the screen also against what the screen shows. An earlier animation
// runs from 1 to 0 over 4 s and is 1 s in (the screen shows 0.75, the model 0).
TEST(AnimatorTest, NoChangeTestsAndWhereAnAnimationStarts) {
  // In every case with an earlier animation, that animation is gone after the second block, even
  // when the second block animates nothing.
  struct Case {
    char const* name;
    StartFrom startFrom;
    bool earlierRunning;
    double target;
    std::optional<double> expectedFrom;  // empty: no animation
  } const cases[] = {
      {"model start, same value", StartFrom::Model, false, 1.0, std::nullopt},
      {"model start, within the tolerance", StartFrom::Model, false, 1.0005, std::nullopt},
      {"model start, other value", StartFrom::Model, false, 0.5, 1.0},
      {"screen start, nothing on screen but the model", StartFrom::Presentation, false, 1.0, std::nullopt},
      {"model start, back to the running target", StartFrom::Model, true, 0.0, std::nullopt},
      {"screen start, back to the running target", StartFrom::Presentation, true, 0.0, 0.75},
      {"model start redirects from the model", StartFrom::Model, true, 0.5, 0.0},
      {"screen start redirects from the screen", StartFrom::Presentation, true, 0.5, 0.75},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    uint64_t earlier = 0;
    if (c.earlierRunning) {
      // The earlier animation takes opacity from its initial 1 to 0 over four seconds. Advancing
      // one second leaves the screen at 0.75 and the model at 0.
      earlier = world.AnimateOpacity(0.0, world.Params(4));
      world.backend->Advance(1);
    }
    AnimationParams params = world.Params(2);
    params.startFrom = c.startFrom;
    uint64_t const id = world.AnimateOpacity(c.target, params);

    // The model takes the target whether or not an animation is made.
    EXPECT_DOUBLE_EQ(world.view->ModelOpacity(), c.target);
    EXPECT_FALSE(earlier != 0 && world.animator->IsAnimationRunning(earlier));
    EXPECT_EQ(world.animator->IsAnimationRunning(id), c.expectedFrom.has_value());
    EXPECT_EQ(world.view->GetActiveAnimationCount(), c.expectedFrom.has_value() ? 1 : 0);
    if (c.expectedFrom) {
      auto const animation = world.OpacityAnimation();
      ASSERT_TRUE(animation);
      // A tolerance is used because 0.75 is read back from the running clock rather than set
      // directly.
      EXPECT_NEAR(NumberOf(animation->fromValue), *c.expectedFrom, 1e-9);
      EXPECT_DOUBLE_EQ(NumberOf(animation->toValue), c.target);
    } else {
      // With no animation made, nothing stays on the backend and the screen already shows the
      // target.
      EXPECT_TRUE(world.backend->entries.empty());
      EXPECT_DOUBLE_EQ(world.view->ShownOpacity(), c.target);
    }
  }
}

// The first block animates bounds from (0,0,100,50) to (10,20,200,150) over two seconds, so one
// second in the screen is halfway: x 0→10 gives 5, y 0→20 gives 10, width 100→200 gives 150,
// height 50→150 gives 100. The screen start must read that value from "bounds", not from the
// opacity animation running beside it.
TEST(AnimatorTest, ScreenStartReadsTheKeyPathOfTheProperty) {
  World world;
  Rect const start{{0, 0}, {100, 50}};
  Rect const first{{10, 20}, {200, 150}};
  world.animator->Animate(world.Params(2), [&] {
    world.animator->SetValue(world.view.get(), "BoundsPt", MakeRectValue(first));
    world.animator->SetValue(world.view.get(), "Opacity", MakeFloatValue(0.0));
  });
  world.backend->Advance(1);
  AnimationParams params = world.Params(2);
  params.startFrom = StartFrom::Presentation;
  world.animator->Animate(params, [&] {
    world.animator->SetValue(world.view.get(), "BoundsPt", MakeRectValue(start));
  });
  auto const bounds = world.backend->OnlyAnimationOf(world.view->GetLayer(), "bounds");
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->fromValue->toRectF(), QRectF(5, 10, 150, 100));
  EXPECT_EQ(bounds->toValue->toRectF(), QRectF(0, 0, 100, 50));
  // The opacity of the first animation runs on.
  EXPECT_EQ(world.view->GetActiveAnimationCount(), 2);
}

// With a count the model takes the target 0 at once; forever leaves the model at its starting 1.
// Stopping therefore shows 0 or 1 respectively.
TEST(AnimatorTest, RepeatSetsTheRepeatCountAndTheModelOnlyWhenCounted) {
  struct Case {
    std::optional<int64_t> count;
    float repeatCount;
    double model;
  } const cases[] = {
      {3, 3.0f, 0.0},
      {std::nullopt, std::numeric_limits<float>::infinity(), 1.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.count ? "three times" : "forever");
    World world;
    uint64_t const id = world.AnimateOpacity(0.0, world.Params(1, RepeatMode::Repeat, c.count));
    auto const animation = world.OpacityAnimation();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->repeatCount, c.repeatCount);
    EXPECT_DOUBLE_EQ(world.view->ModelOpacity(), c.model);
    // Two seconds is inside three one-second repeats, and inside forever, so the animation still
    // runs here.
    world.backend->Advance(2);
    EXPECT_TRUE(world.animator->IsAnimationRunning(id));
    world.animator->StopAnimation(id);
    EXPECT_FALSE(world.animator->IsAnimationRunning(id));
    EXPECT_DOUBLE_EQ(world.view->ShownOpacity(), c.model);  // stopping shows the model value
    EXPECT_EQ(world.view->GetActiveAnimationCount(), 0);
    // No finish report follows a stop, however far the clock moves.
    world.backend->Advance(5);
    EXPECT_TRUE(world.delegate->finished.empty());
  }
}

// Each leg is a separate one-second animation. Odd legs run 1→0 and even legs run 0→1. The model
// holds where the last leg ends: 1 for two legs or forever, 0 for three.
TEST(AnimatorTest, BackAndForthPlaysItsLegsAndEndsByTheirCount) {
  struct Case {
    std::optional<int64_t> count;
    double model;       // from the start on
    double shownAtEnd;  // after the last leg (forever: after a cancel)
  } const cases[] = {
      {2, 1.0, 1.0},
      {3, 0.0, 0.0},
      {std::nullopt, 1.0, 1.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.count ? std::to_string(*c.count) + " legs" : "forever");
    World world;
    uint64_t const id = world.AnimateOpacity(0.0, world.Params(1, RepeatMode::BackAndForth, c.count));
    EXPECT_DOUBLE_EQ(world.view->ModelOpacity(), c.model);
    // From the start the view already shows where the first leg ends.
    EXPECT_DOUBLE_EQ(world.view->ShownOpacity(), 0.0);  // the first leg's end
    auto const first = world.OpacityAnimation();
    ASSERT_TRUE(first);
    String const key = world.backend->entries.front().key;

    // The forever case is watched for six legs and then stopped.
    int64_t const legs = c.count.value_or(6);
    for (int64_t leg = 1; leg <= legs; ++leg) {
      SCOPED_TRACE(leg);
      auto const playing = world.OpacityAnimation();
      ASSERT_TRUE(playing);
      bool const backward = leg % 2 == 0;
      EXPECT_DOUBLE_EQ(NumberOf(playing->fromValue), backward ? 0.0 : 1.0);
      EXPECT_DOUBLE_EQ(NumberOf(playing->toValue), backward ? 1.0 : 0.0);
      // Every leg keeps the sub-animation id and the backend key of the first leg, and none of
      // them repeats on its own.
      EXPECT_EQ(playing->subanimationId, first->subanimationId);
      EXPECT_EQ(world.backend->entries.front().key, key);
      EXPECT_EQ(playing->repeatCount, 0.0f);
      EXPECT_EQ(world.view->GetActiveAnimationCount(), 1);
      world.backend->Advance(1);
      // After the last counted leg there is no coming leg, so the final shown value is checked
      // after the loop instead.
      if (leg < legs || !c.count) {
        // The view takes the end of the coming leg.
        EXPECT_DOUBLE_EQ(world.view->ShownOpacity(), backward ? 0.0 : 1.0);
      }
    }
    // Forever is still running after six legs, and stopping it reports nothing.
    if (!c.count) {
      EXPECT_TRUE(world.animator->IsAnimationRunning(id));
      world.animator->StopAnimation(id);
    }
    EXPECT_FALSE(world.animator->IsAnimationRunning(id));
    EXPECT_DOUBLE_EQ(world.view->ShownOpacity(), c.shownAtEnd);
    EXPECT_DOUBLE_EQ(world.view->ModelOpacity(), c.model);
    EXPECT_EQ(world.view->GetActiveAnimationCount(), 0);
    // A counted run reports its id once, after the last leg. Forever adds seven legs in all: the
    // six played, plus the seventh started when the sixth ended.
    EXPECT_EQ(world.delegate->finished, c.count ? std::vector<uint64_t>{id} : std::vector<uint64_t>{});
    // Every leg was reported to the layer's delegate as added.
    EXPECT_EQ(CountInJournal(*world.view, "added opacity"), static_cast<int>(c.count.value_or(7)));
  }
}

// The view carries two of the three sub-animations; the tint change belongs to the other object.
TEST(AnimatorTest, DelegateIsToldOnlyWhenTheLastSubanimationFinishes) {
  World world;
  auto other = FakeObject::Make();
  // The weak pointer shows that the animator keeps the other object alive until the block
  // animation ends, and releases it then.
  std::weak_ptr<FakeObject> const otherGone = other;
  uint64_t const id = world.animator->Animate(world.Params(1), [&] {
    world.animator->SetValue(world.view.get(), "Opacity", MakeFloatValue(0.0));
    world.animator->SetValue(world.view.get(), "FramePositionPt", MakePointValue({5, 5}));
    world.animator->SetValue(other.get(), "TintColor", MakeRgbaColorValue({1, 0, 0, 1}));
  });
  other.reset();
  EXPECT_FALSE(otherGone.expired()) << "an animated object is kept alive";
  EXPECT_EQ(world.view->GetActiveAnimationCount(), 2);

  // One sub-animation stopped early by the system: the others go on.
  world.backend->Interrupt(world.view->GetLayer(), "1");  // the first sub-animation's key
  // Delivering the stop report ends only the interrupted sub-animation: the block keeps running
  // and the delegate hears nothing yet.
  world.backend->DeliverStops();
  EXPECT_TRUE(world.animator->IsAnimationRunning(id));
  EXPECT_EQ(world.view->GetActiveAnimationCount(), 1);
  EXPECT_TRUE(world.delegate->finished.empty());

  // The remaining sub-animations reach their end together, so the delegate gets a single report.
  world.backend->Advance(1);
  EXPECT_EQ(world.delegate->finished, std::vector<uint64_t>{id});
  EXPECT_FALSE(world.animator->IsAnimationRunning(id));
  EXPECT_TRUE(otherGone.expired());
  world.animator->StopAnimation(id);  // finished: nothing happens
  EXPECT_EQ(world.delegate->finished.size(), 1u);
}

// Whether the delegate expires before the finish or the animation is interrupted, the view ends up
// showing the model value 0 and nobody is told.
TEST(AnimatorTest, AnAnimationStoppedUnfinishedOrWhoseDelegateIsGoneTellsNobody) {
  for (bool const delegateGone : {false, true}) {
    SCOPED_TRACE(delegateGone ? "delegate gone" : "stopped unfinished");
    World world;
    uint64_t const id = world.AnimateOpacity(0.0, world.Params(1));
    if (delegateGone) {
      world.delegate.reset();
      world.backend->Advance(1);
    } else {
      world.backend->Interrupt(world.view->GetLayer(), world.backend->entries.front().key);
      world.backend->DeliverStops();
      EXPECT_TRUE(world.delegate->finished.empty());
    }
    EXPECT_FALSE(world.animator->IsAnimationRunning(id));
    EXPECT_EQ(world.view->GetActiveAnimationCount(), 0);
    EXPECT_EQ(world.view->journal.back(), "show Opacity 0");
  }
}

TEST(AnimatorTest, StopAnimationCancelsSilentlyAndIgnoresIdsThatDoNotRun) {
  World world;
  // An id that never ran is ignored.
  world.animator->StopAnimation(99);
  uint64_t const id = world.animator->Animate(world.Params(1), [&] {
    world.animator->SetValue(world.view.get(), "Opacity", MakeFloatValue(0.0));
    world.animator->SetValue(world.view.get(), "BoundsPt", MakeRectValue({{0, 0}, {10, 10}}));
  });
  world.view->journal.clear();
  // Stopping removes both sub-animations and shows each model value, and no report comes later.
  world.animator->StopAnimation(id);
  EXPECT_EQ(world.view->GetActiveAnimationCount(), 0);
  EXPECT_EQ(CountInJournal(*world.view, "removed opacity"), 1);
  EXPECT_EQ(CountInJournal(*world.view, "removed bounds"), 1);
  EXPECT_EQ(CountInJournal(*world.view, "show Opacity 0"), 1);
  EXPECT_EQ(CountInJournal(*world.view, "show BoundsPt (0,0,10,10)"), 1);
  EXPECT_TRUE(world.backend->entries.empty());
  world.backend->Advance(2);
  EXPECT_TRUE(world.delegate->finished.empty());
}

// The first StopValueAnimation ends the earlier running animation. The second discards the opacity
// change the block had pending, so the block is left with nothing to run, and both screen and
// model hold 0.5.
TEST(AnimatorTest, StopValueAnimationInsideABlockEndsTheRunningAndTheBlockAnimation) {
  World world;
  uint64_t const earlier = world.AnimateOpacity(0.0, world.Params(1));
  uint64_t const id = world.animator->Animate(world.Params(1), [&] {
    world.animator->StopValueAnimation(world.view.get(), "Opacity");
    world.animator->SetValue(world.view.get(), "Opacity", MakeFloatValue(0.5));
    EXPECT_TRUE(world.animator->IsAnimating(world.view.get(), "Opacity"));
    world.animator->StopValueAnimation(world.view.get(), "Opacity");
    EXPECT_FALSE(world.animator->IsAnimating(world.view.get(), "Opacity"));
  });
  EXPECT_FALSE(world.animator->IsAnimationRunning(earlier));
  EXPECT_FALSE(world.animator->IsAnimationRunning(id));
  EXPECT_EQ(world.view->GetActiveAnimationCount(), 0);
  EXPECT_TRUE(world.backend->entries.empty());
  EXPECT_DOUBLE_EQ(world.view->ShownOpacity(), 0.5);
  EXPECT_DOUBLE_EQ(world.view->ModelOpacity(), 0.5);
}

TEST(AnimatorTest, StopObjectAnimationsEndsOnlyThatObjectsPart) {
  World world;
  auto other = FakeObject::Make();
  uint64_t const both = world.animator->Animate(world.Params(1), [&] {
    world.animator->SetValue(world.view.get(), "Opacity", MakeFloatValue(0.0));
    world.animator->SetValue(other.get(), "Opacity", MakeFloatValue(0.0));
  });
  uint64_t const viewOnly = world.animator->Animate(world.Params(1), [&] {
    world.animator->SetValue(world.view.get(), "BoundsPt", MakeRectValue({{0, 0}, {10, 10}}));
  });
  world.view->journal.clear();
  // The view's parts end in both blocks. Block viewOnly has nothing left, while block both still
  // runs for the other object.
  world.animator->StopObjectAnimations(world.view.get());
  EXPECT_TRUE(world.animator->IsAnimationRunning(both));
  EXPECT_FALSE(world.animator->IsAnimationRunning(viewOnly));
  EXPECT_EQ(world.view->GetActiveAnimationCount(), 0);
  EXPECT_EQ(other->GetActiveAnimationCount(), 1);
  ASSERT_EQ(world.view->journal.size(), 4u);  // two removals, then the model values shown
  EXPECT_EQ(CountInJournal(*world.view, "show Opacity 0"), 1);
  EXPECT_EQ(CountInJournal(*world.view, "show BoundsPt (0,0,10,10)"), 1);
  // Both removals come before either show; the order between the two removals is not fixed, so
  // they are counted rather than compared line by line.
  EXPECT_EQ(world.view->journal[2].substr(0, 5), "show ");

  world.backend->Advance(1);
  // Only the block that still ran reports; the stopped one stays silent.
  EXPECT_EQ(world.delegate->finished, std::vector<uint64_t>{both});
}

TEST(AnimatorTest, AnObjectThatLeavesItsWindowLosesItsAnimations) {
  World world;
  auto other = FakeObject::Make();
  uint64_t const id = world.animator->Animate(world.Params(1), [&] {
    world.animator->SetValue(world.view.get(), "Opacity", MakeFloatValue(0.0));
    world.animator->SetValue(world.view.get(), "FramePositionPt", MakePointValue({3, 4}));
    world.animator->SetValue(other.get(), "Opacity", MakeFloatValue(0.0));
  });
  // Entering a window keeps the view's animations.
  world.animator->ObjectWindowDidChange(world.view.get(), nullptr, FakeObject::TheWindow());
  EXPECT_EQ(world.view->GetActiveAnimationCount(), 2);

  // Leaving the window removes the view's opacity and position animations and shows their model
  // values. The other object's part keeps the block running.
  world.animator->ObjectWindowDidChange(world.view.get(), FakeObject::TheWindow(), nullptr);
  EXPECT_EQ(world.view->GetActiveAnimationCount(), 0);
  EXPECT_FALSE(world.animator->IsAnimating(world.view.get(), "Opacity"));
  EXPECT_EQ(CountInJournal(*world.view, "show Opacity 0"), 1);
  EXPECT_EQ(CountInJournal(*world.view, "show FramePositionPt (3,4)"), 1);
  EXPECT_TRUE(world.animator->IsAnimationRunning(id));  // the other object's part goes on
}

// Animations a and c share the World's delegate, b has its own, and d's delegate has already
// expired. Only the animations of the named delegate stop, and they stop silently.
TEST(AnimatorTest, StopAnimationsOfDelegateEndsItsAnimationsOnly) {
  World world;
  auto second = std::make_shared<RecordingDelegate>();
  auto gone = std::make_shared<RecordingDelegate>();
  auto objectA = FakeObject::Make();
  auto objectB = FakeObject::Make();
  auto objectC = FakeObject::Make();
  auto objectD = FakeObject::Make();
  AnimationParams params = world.Params(1);
  uint64_t const a = world.AnimateOpacity(*objectA, 0.0, params);
  params.delegate = second;
  uint64_t const b = world.AnimateOpacity(*objectB, 0.0, params);
  params.delegate = gone;
  uint64_t const d = world.AnimateOpacity(*objectD, 0.0, params);
  gone.reset();
  params.delegate = world.delegate;
  uint64_t const c = world.AnimateOpacity(*objectC, 0.0, params);

  world.animator->StopAnimationsOfDelegate(world.delegate.get());
  EXPECT_FALSE(world.animator->IsAnimationRunning(a));
  EXPECT_FALSE(world.animator->IsAnimationRunning(c));
  EXPECT_TRUE(world.animator->IsAnimationRunning(b));
  EXPECT_TRUE(world.animator->IsAnimationRunning(d));  // an expired delegate matches nothing
  EXPECT_EQ(objectA->GetActiveAnimationCount() + objectC->GetActiveAnimationCount(), 0);
  EXPECT_EQ(objectA->journal.back(), "show Opacity 0");

  world.backend->Advance(1);
  EXPECT_TRUE(world.delegate->finished.empty());
  EXPECT_EQ(second->finished, std::vector<uint64_t>{b});
}

// Values are clamped to the duration: at 1 s of 4, elapsed is 1, remaining 3 and progress 0.25; at
// 10 s elapsed stops at 4; a clock behind the start counts as 0. A zero duration reports full
// progress, and 0.0005 s also reports full progress while still giving its remaining time.
TEST(AnimatorTest, TimeQueriesStayWithinTheDuration) {
  struct Case {
    double duration;
    double clockOffset;
    double elapsed;
    double remaining;
    double progress;
    double remainingProgress;
  } const cases[] = {
      {4, 0, 0, 4, 0, 1},     {4, 1, 1, 3, 0.25, 0.75}, {4, 10, 4, 0, 1, 0},
      {4, -1, 0, 4, 0, 1},    {0, 0, 0, 0, 1, 0},       {0.0005, 0, 0, 0.0005, 1, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duration << " s at " << c.clockOffset);
    World world;
    uint64_t const id = world.AnimateOpacity(0.0, world.Params(c.duration));
    // Moving the clock this way delivers no report, so the animation still counts as running and
    // can be queried even past its end.
    world.backend->now += c.clockOffset;  // without delivering anything
    EXPECT_DOUBLE_EQ(world.animator->GetElapsedTime(id), c.elapsed);
    EXPECT_DOUBLE_EQ(world.animator->GetRemainingTime(id), c.remaining);
    EXPECT_DOUBLE_EQ(world.animator->GetProgress(id), c.progress);
    EXPECT_DOUBLE_EQ(world.animator->GetRemainingProgress(id), c.remainingProgress);
  }
}

// With adoption on, the view records both additions and the removal caused by the replacement, but
// not the finish the backend handles alone. Only the second animation reports, since the first was
// replaced.
TEST(AnimatorTest, LayerDelegateHearsOfTheAnimatorsAdditionsAndRemovalsWhenItAdopts) {
  for (bool const adopts : {true, false}) {
    SCOPED_TRACE(adopts);
    World world;
    world.view->adoptsLayerDelegate = adopts;
    world.AnimateOpacity(0.0, world.Params(2));
    world.backend->Advance(1);
    world.AnimateOpacity(0.5, world.Params(2));  // replaces the first
    world.backend->Advance(2);                   // finishes: the backend drops it
    EXPECT_EQ(CountInJournal(*world.view, "added opacity"), adopts ? 2 : 0);
    EXPECT_EQ(CountInJournal(*world.view, "removed opacity"), adopts ? 1 : 0);
    EXPECT_EQ(world.delegate->finished.size(), 1u);
  }
}

// IsAnimating is true only for the animated property of the animated object, and only until the
// animation finishes.
TEST(AnimatorTest, IsAnimatingFollowsTheBlockAndTheRunningAnimations) {
  World world;
  EXPECT_FALSE(world.animator->IsAnimating(world.view.get(), "Opacity"));
  world.AnimateOpacity(0.0, world.Params(1));
  EXPECT_TRUE(world.animator->IsAnimating(world.view.get(), "Opacity"));
  EXPECT_FALSE(world.animator->IsAnimating(world.view.get(), "BoundsPt"));
  auto other = FakeObject::Make();
  EXPECT_FALSE(world.animator->IsAnimating(other.get(), "Opacity"));
  world.backend->Advance(1);
  EXPECT_FALSE(world.animator->IsAnimating(world.view.get(), "Opacity"));
}

// Destroying the animator leaves its animations on their layers, and their finish reports reach
// nobody.
TEST(AnimatorTest, ReportsAfterTheAnimatorIsGoneAreDropped) {
  World world;
  world.AnimateOpacity(0.0, world.Params(1));
  world.animator.reset();
  EXPECT_EQ(world.backend->entries.size(), 1u) << "animations stay on their layers";
  world.backend->Advance(1);
  EXPECT_TRUE(world.delegate->finished.empty());
}

// Clearing with nullptr lets the same instance be installed again; installing a second one without
// clearing is a misuse (see the death test).
TEST(AnimatorTest, ProcessInstanceIsInstalledAndCleared) {
  World world;
  SetProcessInstance(world.animator.get());
  EXPECT_EQ(&GetProcessInstance(), world.animator.get());
  SetProcessInstance(nullptr);
  SetProcessInstance(world.animator.get());
  SetProcessInstance(nullptr);
}

// A view type that is no animatable object.
struct PlainView {
  // The virtual destructor makes the type polymorphic, yet it derives from no animatable object
  // type.
  virtual ~PlainView() = default;
};

TEST(AnimatorDeathTest, MisuseStopsTheProgram) {
  struct Case {
    char const* name;
    std::function<void(World&)> misuse;
  };
  // Wraps a misuse so that it runs inside an Animate body, which tests the calls forbidden while a
  // block is open.
  auto inBlock = [](std::function<void(World&)> inner) {
    return [inner](World& world) { world.animator->Animate(world.Params(1), [&] { inner(world); }); };
  };
  // Screen start combined with either repeat mode is refused. The back-and-forth case calls
  // CheckAnimationParams directly instead of Animate.
  auto presentation = [](RepeatMode mode) {
    AnimationParams params;
    params.startFrom = StartFrom::Presentation;
    params.repeatMode = mode;
    params.count = 2;
    return params;
  };
  std::vector<Case> const cases = {
      // Arguments.
      {"null object, IsAnimating", [](World& w) { w.animator->IsAnimating(nullptr, "Opacity"); }},
      {"null object, SetValue", [](World& w) { w.animator->SetValue(nullptr, "Opacity", MakeFloatValue(0)); }},
      {"null value", [](World& w) { w.animator->SetValue(w.view.get(), "Opacity", nullptr); }},
      {"null object, StopValueAnimation", [](World& w) { w.animator->StopValueAnimation(nullptr, "Opacity"); }},
      {"null object, StopObjectAnimations", [](World& w) { w.animator->StopObjectAnimations(nullptr); }},
      {"null delegate", [](World& w) { w.animator->StopAnimationsOfDelegate(nullptr); }},
      {"empty body", [](World& w) { w.animator->Animate(w.Params(1), {}); }},
      {"a view that is no object",
       [](World& w) {
         PlainView view;
         w.animator->StopValueAnimationOfView(&view, "Opacity");
       }},
      {"a null view",
       [](World& w) { w.animator->StopObjectAnimationsOfView(static_cast<PlainView*>(nullptr)); }},
      // Parameters.
      {"screen start, repeated", [=](World& w) { w.animator->Animate(presentation(RepeatMode::Repeat), [] {}); }},
      {"screen start, back and forth",
       [=](World&) { CheckAnimationParams(presentation(RepeatMode::BackAndForth)); }},
      // Block state.
      {"Animate in a block", inBlock([](World& w) { w.animator->Animate(w.Params(1), [] {}); })},
      {"StopObjectAnimations in a block", inBlock([](World& w) { w.animator->StopObjectAnimations(w.view.get()); })},
      {"StopAnimation in a block", inBlock([](World& w) { w.animator->StopAnimation(1); })},
      {"StopAnimationsOfDelegate in a block",
       inBlock([](World& w) { w.animator->StopAnimationsOfDelegate(w.delegate.get()); })},
      {"IsAnimationRunning in a block", inBlock([](World& w) { w.animator->IsAnimationRunning(1); })},
      {"time query in a block", inBlock([](World& w) { w.animator->GetRemainingProgress(1); })},
      // Time queries.
      {"time query, not running", [](World& w) { w.animator->GetElapsedTime(5); }},
      {"time query, repeated",
       [](World& w) { w.animator->GetProgress(w.AnimateOpacity(0, w.Params(1, RepeatMode::Repeat, 2))); }},
      {"time query, back and forth",
       [](World& w) {
         w.animator->GetRemainingTime(w.AnimateOpacity(0, w.Params(1, RepeatMode::BackAndForth, 2)));
       }},
      // The object.
      {"no layer",
       [](World& w) {
         w.view->hasLayer = false;
         w.AnimateOpacity(0, w.Params(1));
       }},
      {"window to window",
       [](World& w) {
         w.animator->ObjectWindowDidChange(w.view.get(), FakeObject::TheWindow(), FakeObject::OtherWindow());
       }},
      {"no window to no window", [](World& w) { w.animator->ObjectWindowDidChange(w.view.get(), nullptr, nullptr); }},
      // The backend.
      {"stop report without a sub-animation id",
       [](World& w) {
         w.AnimateOpacity(0, w.Params(1));
         // The copy carries the real animation's delegate but no sub-animation id, so the stop
         // report it sends cannot be matched to any sub-animation.
         auto copy = std::make_shared<BasicAnimation>(*w.OpacityAnimation());
         copy->subanimationId.reset();
         copy->delegate->AnimationDidStop(copy, true);
       }},
      // The process instance.
      {"no process instance", [](World&) { GetProcessInstance(); }},
      {"a second process instance",
       [](World& w) {
         // Installing another instance while one is still installed fails a check.
         SetProcessInstance(w.animator.get());
         auto another = MakeInstanceWithBackend(std::make_shared<FakeBackend>());
         SetProcessInstance(another.get());
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds its World inside the death statement, so every misuse starts from a fresh
    // animator and backend.
    EXPECT_DEATH(
        {
          World world;
          c.misuse(world);
        },
        "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui::Animator
