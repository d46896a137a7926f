#include "Support/EventLoop.hpp"

#include <QCoreApplication>
#include <QEventLoop>

#include "Platform/RunLoop.hpp"

namespace TestSupport {

bool PumpEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

bool PumpEventsUntilSettled(std::chrono::milliseconds limit) {
  // Work posted to the main thread is posted before the background task that
  // posts it ends: once the pool is idle, delivering the posted events runs
  // all of it. That may start more work, so the pool must be found idle, with
  // nothing left to deliver, a few times in a row.
  int quietRounds = 0;
  return PumpEventsUntil(
      [&quietRounds] {
        if (!Main::Platform::IsBackgroundPoolIdle()) {
          quietRounds = 0;
          return false;
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!Main::Platform::IsBackgroundPoolIdle()) {
          quietRounds = 0;
          return false;
        }
        quietRounds += 1;
        return quietRounds >= 3;
      },
      limit);
}

}  // namespace TestSupport
