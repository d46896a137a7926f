#include "Platform/RunLoop.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

void PumpUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < limit) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
}

TEST(RunLoopTest, MainThreadAndTimers) {
  ASSERT_TRUE(Main::Platform::HasMainRunLoop());
  EXPECT_TRUE(Main::Platform::IsMainThread());
  std::atomic<bool> workerIsMain{true};
  std::thread([&] { workerIsMain = Main::Platform::IsMainThread(); }).join();
  EXPECT_FALSE(workerIsMain.load());

  // A fraction of a millisecond is rounded up, never down.
  const auto start = std::chrono::steady_clock::now();
  bool fired = false;
  std::chrono::steady_clock::duration waited{};
  Main::Platform::ArmMainThreadTimer(0.0101, [&] {
    waited = std::chrono::steady_clock::now() - start;
    fired = true;
  });
  PumpUntil([&] { return fired; });
  ASSERT_TRUE(fired);
  EXPECT_GE(waited, std::chrono::microseconds(10100));
}

}  // namespace
