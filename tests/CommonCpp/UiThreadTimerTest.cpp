#include "CommonCpp/UiThreadTimer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <thread>
#include <vector>

#include "Support/EventLoop.hpp"
#include "Support/FakeClock.hpp"

namespace {

using namespace std::chrono_literals;

TEST(UiThreadTimerTest, ShortRunningFiresOnceAfterTheDelay) {
  auto timer = Main::UiThreadTimer::Create();
  const auto start = std::chrono::steady_clock::now();
  int fired = 0;
  std::chrono::steady_clock::duration waited{};
  timer->ScheduleShortRunning(0.03, [&] {
    ++fired;
    waited = std::chrono::steady_clock::now() - start;
  });
  EXPECT_EQ(fired, 0);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return fired == 1; }));
  EXPECT_GE(waited, 30ms);
  // A second firing would be due before this later timer fires.
  auto fence = Main::UiThreadTimer::Create();
  bool fenced = false;
  fence->ScheduleShortRunning(0.06, [&] { fenced = true; });
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return fenced; }));
  EXPECT_EQ(fired, 1);
}

TEST(UiThreadTimerTest, CancelledOrDestroyedTimersDoNotFire) {
  int oldFired = 0;
  int newFired = 0;
  int destroyedFired = 0;
  auto timer = Main::UiThreadTimer::Create();
  timer->ScheduleShortRunning(0.0, [&] { ++oldFired; });
  timer->Cancel();
  timer->Cancel();  // idle: nothing happens
  // A new schedule right after cancelling is not disturbed by the old step.
  timer->ScheduleShortRunning(0.01, [&] { ++newFired; });

  auto doomed = Main::UiThreadTimer::Create();
  doomed->ScheduleLongRunning(0.0, [&] { ++destroyedFired; });
  doomed.reset();

  // The others were due first: they would have fired by now.
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return newFired == 1; }));
  EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(oldFired, 0);
  EXPECT_EQ(newFired, 1);
  EXPECT_EQ(destroyedFired, 0);
}

TEST(UiThreadTimerTest, WorkMayScheduleItsTimerAgain) {
  auto timer = Main::UiThreadTimer::Create();
  int fired = 0;
  std::function<void()> work = [&] {
    if (++fired < 3) {
      timer->ScheduleShortRunning(0.0, work);
    }
  };
  timer->ScheduleShortRunning(0.0, work);
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return fired == 3; }));
}

// Runs the legs of long-running schedules by hand, with a fake wall clock.
class UiThreadTimerLongRunningTest : public ::testing::Test {
 protected:
  struct Post {
    std::function<void()> step;
    double seconds;
  };

  Main::UiThreadTimerImp timer{[this](std::function<void()> step, double seconds) {
    posts.push_back({std::move(step), seconds});
  }};
  std::deque<Post> posts;
  TestSupport::FakeClock clock{1'700'000'000.0};
  int fired = 0;

  // Runs the pending post and returns its delay.
  double RunNextLeg() {
    EXPECT_EQ(posts.size(), 1u);  // one pending post per schedule
    return RunFront();
  }

  double RunFront() {
    Post post = std::move(posts.front());
    posts.pop_front();
    post.step();
    return post.seconds;
  }
};

TEST_F(UiThreadTimerLongRunningTest, WaitsInLegsAndChecksTheWallClockAfterEach) {
  timer.ScheduleLongRunning(2000.0, [this] { ++fired; });
  std::vector<double> legs;
  while (!posts.empty()) {
    clock.Advance(posts.front().seconds);
    legs.push_back(RunNextLeg());
    EXPECT_EQ(fired, posts.empty() ? 1 : 0);
  }
  EXPECT_EQ(legs, (std::vector<double>{900.0, 900.0, 200.0}));
  EXPECT_EQ(fired, 1);
}

TEST_F(UiThreadTimerLongRunningTest, FiresAtTheEndOfTheLegInWhichTheDeadlinePassed) {
  timer.ScheduleLongRunning(2000.0, [this] { ++fired; });
  clock.Advance(5000.0);  // the computer slept
  EXPECT_EQ(RunNextLeg(), 900.0);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(posts.empty());
}

TEST_F(UiThreadTimerLongRunningTest, FiresOnceTheBudgetIsUsedUpEvenWhenTheClockWentBack) {
  timer.ScheduleLongRunning(1000.0, [this] { ++fired; });
  clock.Advance(-3600.0);
  EXPECT_EQ(RunNextLeg(), 900.0);
  EXPECT_EQ(fired, 0);
  EXPECT_NEAR(RunNextLeg(), 100.0, 1e-9);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(posts.empty());
}

TEST_F(UiThreadTimerLongRunningTest, ZeroNegativeAndNotANumberDelaysFireAfterAZeroLeg) {
  for (double delay : {0.0, -5.0, std::nan("")}) {
    fired = 0;
    timer.ScheduleLongRunning(delay, [this] { ++fired; });
    EXPECT_EQ(RunNextLeg(), 0.0);
    EXPECT_EQ(fired, 1);
  }
}

TEST_F(UiThreadTimerLongRunningTest, CancelledScheduleStartsNoFurtherLeg) {
  timer.ScheduleLongRunning(2000.0, [this] { ++fired; });
  timer.Cancel();
  timer.ScheduleShortRunning(1.0, [this] { fired += 10; });
  // The old leg, then the new schedule's post.
  ASSERT_EQ(posts.size(), 2u);
  RunFront();
  EXPECT_EQ(fired, 0);
  ASSERT_EQ(posts.size(), 1u);
  RunNextLeg();
  EXPECT_EQ(fired, 10);
}

TEST(UiThreadTimerDeathTest, MisuseStopsTheProgram) {
  EXPECT_DEATH(
      {
        auto timer = Main::UiThreadTimer::Create();
        timer->ScheduleShortRunning(10.0, [] {});
        timer->ScheduleShortRunning(10.0, [] {});
      },
      "Check failed");
  EXPECT_DEATH(Main::UiThreadTimer::Create()->ScheduleLongRunning(1.0, {}), "Check failed");
  EXPECT_DEATH(
      {
        auto timer = Main::UiThreadTimer::Create();
        std::thread([&] { timer->ScheduleShortRunning(1.0, [] {}); }).join();
      },
      "Check failed");
}

}  // namespace
