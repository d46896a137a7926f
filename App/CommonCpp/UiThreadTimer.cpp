/*
 * Implements the one-shot main-thread timer by wrapping each schedule in a shared Agent. The
 * pending delayed post keeps the Agent alive, while the timer holds only a weak reference to it.
 * Cancelling just nulls the agent's owner, so the later post finds it orphaned and drops the work.
 * Short schedules make one post that ends in Finish. Long schedules chain RunLeg and Step against
 * a deadline fixed at the start.
 */
#include "CommonCpp/UiThreadTimer.hpp"

#include <algorithm>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Threading.hpp"
#include "CommonCpp/Time.hpp"

namespace Main {

std::unique_ptr<UiThreadTimer> UiThreadTimer::Create() {
  return std::make_unique<UiThreadTimerImp>();
}

UiThreadTimerImp::UiThreadTimerImp()
    : UiThreadTimerImp([](std::function<void()> work, double seconds) {
        PostToMainThreadWithDelay(std::move(work), seconds);
      }) {}

UiThreadTimerImp::UiThreadTimerImp(DelayedPoster poster) : poster_(std::move(poster)) {
  CHECK(poster_);
}

UiThreadTimerImp::~UiThreadTimerImp() {
  Cancel();
}

std::shared_ptr<UiThreadTimerImp::Agent> UiThreadTimerImp::MakeAgent(std::function<void()> work) {
  CHECK(IsMainThread());
  // An expired weak pointer means no live schedule: the last one fired, was cancelled, or its post
  // already ran.
  CHECK(current_.expired());
  CHECK(work);
  auto agent = std::make_shared<Agent>();
  agent->owner = this;
  agent->work = std::move(work);
  // Legs post through the agent's own copy, so they never reach back into the timer.
  agent->poster = poster_;
  current_ = agent;
  return agent;
}

void UiThreadTimerImp::ScheduleShortRunning(double seconds, std::function<void()> work) {
  std::shared_ptr<Agent> agent = MakeAgent(std::move(work));
  agent->poster([agent] { Finish(agent); }, seconds);
}

void UiThreadTimerImp::ScheduleLongRunning(double seconds, std::function<void()> work) {
  std::shared_ptr<Agent> agent = MakeAgent(std::move(work));
  // A NaN fails the comparison and becomes 0 as well.
  const double budget = seconds > 0.0 ? seconds : 0.0;  // negative or not a number: 0
  RunLeg(agent, GetUnixTimePrecise() + budget, budget);
}

void UiThreadTimerImp::RunLeg(const std::shared_ptr<Agent>& agent, double deadline, double budget) {
  // A 2000-second budget waits in legs of 900, 900 and 200 seconds, leaving 1100, 200 and 0.
  const double leg = std::min(kLongestLeg, budget);
  const double rest = budget - leg;
  agent->poster([agent, deadline, rest] { Step(agent, deadline, rest); }, leg);
}

void UiThreadTimerImp::Step(const std::shared_ptr<Agent>& agent, double deadline, double budget) {
  if (GetUnixTimePrecise() >= deadline) {
    Finish(agent);
  } else if (budget >= 0.01 && agent->owner != nullptr) {
    RunLeg(agent, deadline, budget);
  } else {
    Finish(agent);
  }
}

void UiThreadTimerImp::Finish(const std::shared_ptr<Agent>& agent) {
  if (agent->owner == nullptr) {
    agent->work = nullptr;
    return;
  }
  // Idle before the work runs, so that the work may schedule the timer again.
  agent->owner->current_.reset();
  agent->owner = nullptr;
  std::function<void()> work = std::move(agent->work);
  agent->work = nullptr;
  work();
}

void UiThreadTimerImp::Cancel() {
  if (std::shared_ptr<Agent> agent = current_.lock()) {
    // A pending post then releases the work unrun. The destructor relies on this.
    agent->owner = nullptr;
  }
  current_.reset();
}

}  // namespace Main
