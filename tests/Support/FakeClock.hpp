// A wall clock that a test sets by hand; it replaces the system clock while it
// lives.
#pragma once

#include <atomic>

#include "CommonCpp/Time.hpp"

namespace TestSupport {

class FakeClock final : public Main::WallClock {
 public:
  explicit FakeClock(double unixTime) : now_(unixTime) { Main::SetWallClockForTesting(this); }
  ~FakeClock() override { Main::SetWallClockForTesting(nullptr); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  double GetUnixTimePrecise() const override { return now_.load(); }
  void Set(double unixTime) { now_.store(unixTime); }
  void Advance(double seconds) { now_.store(now_.load() + seconds); }

 private:
  std::atomic<double> now_;
};

}  // namespace TestSupport
