// Pumping the main event loop from a test on the main thread.
#pragma once

#include <chrono>
#include <functional>

namespace TestSupport {

// Processes events of the main thread until the condition holds or the time
// limit passes; returns whether the condition held.
bool PumpEventsUntil(const std::function<bool()>& condition,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));

// Processes events of the main thread until the program's background work is
// done and what it handed back to the main thread has run, including the work
// that started in turn, however long a busy machine takes for it. Timers armed
// for later are not waited for. Returns false when the limit passed first.
// A test that checks that something did not happen waits for this, not for a
// while.
bool PumpEventsUntilSettled(std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace TestSupport
