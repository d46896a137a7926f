// Pumping the main event loop from a test on the main thread.
#pragma once

#include <chrono>
#include <functional>

namespace TestSupport {

// Processes events of the main thread until the condition holds or the time
// limit passes; returns whether the condition held.
bool PumpEventsUntil(const std::function<bool()>& condition,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));

// Processes events of the main thread for the given time.
void PumpEventsFor(std::chrono::milliseconds duration);

}  // namespace TestSupport
