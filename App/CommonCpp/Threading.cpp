#include "CommonCpp/Threading.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Platform/RunLoop.hpp"

namespace Main {

bool IsMainThread() {
  return Platform::IsMainThread();
}

bool IsNotMainThread() {
  return !Platform::IsMainThread();
}

void RunInBackground(const std::function<void()>& work) {
  CHECK(work);
  Platform::RunOnBackgroundPool(work);
}

// Without an application object there is no main loop (it has ended, or the
// program is shutting down): posted work is dropped, as nothing would run it.

void PostToMainThread(std::function<void()> work) {
  CHECK(work);
  if (!Platform::HasMainRunLoop()) {
    return;
  }
  Platform::PostToMainRunLoop(std::move(work));
}

void PostToMainThreadWithDelay(std::function<void()> work, double seconds) {
  CHECK(work);
  if (!Platform::HasMainRunLoop()) {
    return;
  }
  if (Platform::IsMainThread()) {
    Platform::ArmMainThreadTimer(seconds, std::move(work));
    return;
  }
  // The delay starts once the main thread takes up the request.
  Platform::PostToMainRunLoop([seconds, work = std::move(work)]() mutable {
    Platform::ArmMainThreadTimer(seconds, std::move(work));
  });
}

void RunOnMainThreadAndWait(std::function<void()> work) {
  CHECK(work);
  if (Platform::IsMainThread()) {
    work();
    return;
  }
  if (!Platform::HasMainRunLoop()) {
    return;
  }
  Platform::RunOnMainRunLoopAndWait(std::move(work));
}

std::thread StartThread(std::function<void()> work) {
  CHECK(work);
  return std::thread(std::move(work));
}

}  // namespace Main
