/*
 * Tests the threading helpers: recognising the main thread, starting threads, posting work to the
 * main thread with or without a delay, and blocking a worker until the main thread has run its
 * work. Posted work runs only while TestSupport::PumpEventsUntil drives the event loop until a
 * condition holds, so every test that posts pumps before checking results. Values that workers
 * write are std::atomic, while values touched only on the main thread are plain.
 */
#include "CommonCpp/Threading.hpp"

#include <gtest/gtest.h>

#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "Support/EventLoop.hpp"

namespace {

using Clock = std::chrono::steady_clock;

TEST(ThreadingTest, MainThreadIsKnown) {
  EXPECT_TRUE(Main::IsMainThread());
  EXPECT_FALSE(Main::IsNotMainThread());
  std::atomic<bool> onMain{true};
  // onMain starts true, so a worker that never ran would also fail the check.
  std::thread worker = Main::StartThread([&] { onMain = Main::IsMainThread(); });
  ASSERT_TRUE(worker.joinable());
  worker.join();
  EXPECT_FALSE(onMain.load());
}

TEST(ThreadingTest, PostFromMainThreadRunsLaterInOrder) {
  std::vector<int> order;
  bool delayedRan = false;
  Main::PostToMainThread([&] { order.push_back(1); });
  Main::PostToMainThreadWithDelay([&] { delayedRan = true; }, 0.0);
  Main::PostToMainThread([&] { order.push_back(2); });
  // Nothing runs inside the call, not even with a delay of 0.
  EXPECT_TRUE(order.empty());
  EXPECT_FALSE(delayedRan);
  // Undelayed posts keep their order relative to each other; the delayed post is only required to
  // have run.
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return order.size() == 2 && delayedRan; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(ThreadingTest, PostsFromOneBackgroundThreadKeepTheirOrder) {
  constexpr int kCount = 200;
  std::vector<int> order;
  std::atomic<bool> allOnMain{true};
  Main::RunInBackground([&] {
    for (int i = 0; i < kCount; ++i) {
      // i is captured by value, because by reference every post would read the loop variable after
      // the loop has moved on.
      Main::PostToMainThread([&, i] {
        allOnMain = allOnMain && Main::IsMainThread();
        order.push_back(i);
      });
    }
  });
  // order is written only on the main thread, so the pump condition reads it without a lock.
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return order.size() == kCount; }));
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(order[i], i);
  }
  EXPECT_TRUE(allOnMain.load());
}

TEST(ThreadingTest, RunOnMainThreadAndWait) {
  // On the main thread the work runs inside the call.
  bool ran = false;
  Main::RunOnMainThreadAndWait([&] { ran = true; });
  EXPECT_TRUE(ran);

  // From a worker the call returns only after the main thread has run the work.
  int answer = 0;  // written on the main thread only
  std::atomic<int> seenByWorker{-1};
  std::atomic<bool> done{false};
  Main::RunInBackground([&] {
    EXPECT_TRUE(Main::IsNotMainThread());
    Main::RunOnMainThreadAndWait([&] {
      EXPECT_TRUE(Main::IsMainThread());
      answer = 42;
    });
    // answer is read without atomics because the test relies on RunOnMainThreadAndWait returning
    // only after the work has run.
    seenByWorker = answer;
    done = true;
  });
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return done.load(); }));
  EXPECT_EQ(seenByWorker.load(), 42);
}

TEST(ThreadingTest, DelayedPostsDoNotRunEarly) {
  constexpr double kDelay = 0.05;
  // 50 ms is the 0.05 s delay in chrono form. Each run is measured from its own post, one made on
  // the main thread and one made by a worker.
  const auto minimum = std::chrono::milliseconds(50);

  const auto postedOnMain = Clock::now();
  std::atomic<bool> mainRan{false};
  Clock::time_point mainRanAt;
  Main::PostToMainThreadWithDelay(
      [&] {
        mainRanAt = Clock::now();
        mainRan = true;
      },
      kDelay);

  std::atomic<bool> workerRan{false};
  Clock::time_point postedByWorker;
  Clock::time_point workerRanAt;
  Main::RunInBackground([&] {
    postedByWorker = Clock::now();
    Main::PostToMainThreadWithDelay(
        [&] {
          EXPECT_TRUE(Main::IsMainThread());
          workerRanAt = Clock::now();
          workerRan = true;
        },
        kDelay);
  });
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return mainRan && workerRan; }));
  EXPECT_GE(mainRanAt - postedOnMain, minimum);
  EXPECT_GE(workerRanAt - postedByWorker, minimum);
}

// A nested QEventLoop must serve work posted while it runs: a plain post, a delayed post and a
// blocking call from a worker. The worker's final post quits the nested loop.
TEST(ThreadingTest, PostedWorkRunsInsideNestedEventLoop) {
  bool nestedDone = false;
  int ranInside = 0;
  Main::PostToMainThread([&] {
    QEventLoop nested;
    Main::PostToMainThread([&] { ++ranInside; });
    Main::PostToMainThreadWithDelay([&] { ++ranInside; }, 0.01);
    Main::RunInBackground([&] {
      Main::RunOnMainThreadAndWait([&] { ++ranInside; });
      Main::PostToMainThread([&] { nested.quit(); });
    });
    nested.exec();
    nestedDone = true;
  });
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return nestedDone; }));
  // The delayed post may still be pending when the background post quits the loop.
  ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return ranInside == 3; }));
}

// Every entry point refuses an empty std::function up front with a failed check.
TEST(ThreadingDeathTest, EmptyWorkStopsTheProgram) {
  const std::function<void()> empty;
  EXPECT_DEATH(Main::RunInBackground(empty), "Check failed");
  EXPECT_DEATH(Main::PostToMainThread(empty), "Check failed");
  EXPECT_DEATH(Main::PostToMainThreadWithDelay(empty, 1.0), "Check failed");
  EXPECT_DEATH(Main::RunOnMainThreadAndWait(empty), "Check failed");
  EXPECT_DEATH(Main::StartThread(empty), "Check failed");
}

}  // namespace
