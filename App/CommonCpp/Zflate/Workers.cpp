/*
 * Decides how many threads compress or decompress one archive. A positive count set at run time
 * wins. Otherwise a default is used, worked out once from the environment variable or the
 * processor count, and capped at 64.
 */
#include "CommonCpp/Zflate/Workers.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace Main::Zflate {

namespace {

// More threads than this only add memory: the writer cannot take their output any faster.
constexpr int kMaximumWorkers = 64;

std::atomic<int> setCount{0};

int GetDefaultCount() {
  static int const count = [] {
    if (char const* text = std::getenv("QUORVANE_WORKERS")) {
      char* end = nullptr;
      long const value = std::strtol(text, &end, 10);
      // The whole text must be a decimal number of at least 1, so "8x" or "0" falls back to the
      // processor count.
      if (end != text && *end == '\0' && value >= 1) {
        return static_cast<int>(std::min<long>(value, kMaximumWorkers));
      }
    }
    // A processor count of 0 (unknown) becomes 1.
    return static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaximumWorkers));
  }();
  return count;
}

}  // namespace

int GetWorkerCount() {
  int const count = setCount.load(std::memory_order_relaxed);
  return count >= 1 ? count : GetDefaultCount();
}

void SetWorkerCount(int count) {
  // A negative count becomes 0 and so selects the default.
  setCount.store(std::clamp(count, 0, kMaximumWorkers), std::memory_order_relaxed);
}

}  // namespace Main::Zflate
