// A one-shot timer of the main thread: runs one piece of work after a delay
// unless cancelled first. Used on the main thread only.
#pragma once

#include <functional>
#include <memory>

#include "CommonCpp/Interface.hpp"

namespace Main {

class UiThreadTimer : public virtual Interface {
 public:
  // An idle timer.
  static std::unique_ptr<UiThreadTimer> Create();

  // Runs the work after the delay, with one delayed main-thread post.
  virtual void ScheduleShortRunning(double seconds, std::function<void()> work) = 0;
  // Runs the work once the wall clock reaches now + delay: waits in legs of at
  // most 900 seconds and looks at the wall clock after each, so that time
  // spent asleep counts. It runs at the latest when the delay has been waited
  // out in legs, even if the wall clock was set back.
  virtual void ScheduleLongRunning(double seconds, std::function<void()> work) = 0;
  // Drops the schedule, if any: its work will not run. Destruction cancels too.
  virtual void Cancel() = 0;
};

// A timer holds at most one schedule: scheduling while one is live, off the
// main thread or with empty work stops the program. The timer is idle again
// before its work runs, so the work may schedule it anew.
class UiThreadTimerImp final : public UiThreadTimer {
 public:
  // Posts `work` to the main thread after `seconds`.
  using DelayedPoster = std::function<void(std::function<void()> work, double seconds)>;

  UiThreadTimerImp();
  // With a poster of its own in place of the main-thread post (tests).
  explicit UiThreadTimerImp(DelayedPoster poster);
  ~UiThreadTimerImp() override;
  UiThreadTimerImp(const UiThreadTimerImp&) = delete;
  UiThreadTimerImp& operator=(const UiThreadTimerImp&) = delete;

  void ScheduleShortRunning(double seconds, std::function<void()> work) override;
  void ScheduleLongRunning(double seconds, std::function<void()> work) override;
  void Cancel() override;

  static constexpr double kLongestLeg = 900.0;

 private:
  // One schedule. It is kept alive by the pending post of its schedule (one at
  // a time); `owner` is null once the schedule was cancelled or has fired.
  struct Agent {
    UiThreadTimerImp* owner = nullptr;
    std::function<void()> work;
    DelayedPoster poster;
  };

  std::shared_ptr<Agent> MakeAgent(std::function<void()> work);
  static void RunLeg(const std::shared_ptr<Agent>& agent, double deadline, double budget);
  static void Step(const std::shared_ptr<Agent>& agent, double deadline, double budget);
  static void Finish(const std::shared_ptr<Agent>& agent);

  DelayedPoster poster_;
  std::weak_ptr<Agent> current_;
};

}  // namespace Main
