#include "Platform/RunLoop.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

#include <cmath>
#include <limits>
#include <utility>

#include <sys/syscall.h>
#include <unistd.h>

namespace Main::Platform {

namespace {

// Background work may block on the main thread (progress reports that wait for
// an answer) or on slow disks, so the pool grows beyond the number of cores.
constexpr int kBackgroundThreadLimit = 64;

QThreadPool& BackgroundPool() {
  // Never destroyed: at exit a pool would wait for workers that may be
  // blocked on a main loop that no longer runs.
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool();
    made->setMaxThreadCount(std::max(kBackgroundThreadLimit, QThread::idealThreadCount()));
    return made;
  }();
  return *pool;
}

int DelayToTimerMilliseconds(double seconds) {
  if (!(seconds > 0.0)) {  // negative or not a number
    return 0;
  }
  const double ms = std::ceil(seconds * 1000.0);
  if (ms >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(ms);
}

}  // namespace

bool IsMainThread() {
  return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

bool HasMainRunLoop() {
  return QCoreApplication::instance() != nullptr;
}

void PostToMainRunLoop(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void ArmMainThreadTimer(double seconds, std::function<void()> work) {
  QTimer::singleShot(DelayToTimerMilliseconds(seconds), Qt::PreciseTimer,
                     QCoreApplication::instance(), std::move(work));
}

void RunOnMainRunLoopAndWait(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work),
                            Qt::BlockingQueuedConnection);
}

void RunOnBackgroundPool(std::function<void()> work) {
  BackgroundPool().start(std::move(work));
}

bool IsBackgroundPoolIdle() {
  return BackgroundPool().activeThreadCount() == 0;
}

}  // namespace Main::Platform
