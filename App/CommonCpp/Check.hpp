// Checks: the one failure policy for programming errors. A failed check logs
// "Check failed\n" with a demangled backtrace of the failing thread as one log
// entry and terminates the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Main {

// Message parts handed to the logger ahead of the backtrace.
using LogMessageParts = std::vector<char const*>;

// Calls the standard terminate handler; never returns.
[[noreturn]] void TerminateAfterFailedCheck();

// Logs the parts followed by the backtrace. With skipFrames 2 the trace starts
// at the function that called this one.
void LogWithBacktrace(int64_t skipFrames, LogMessageParts const& parts);

// The parts followed by one line per captured frame from skipFrames on (at most
// maxFrames lines; 0 means all). A full table of 512 frames ends with "...more...\n".
std::string FormatBacktrace(int64_t skipFrames, uint64_t maxFrames, LogMessageParts const& parts);

}  // namespace Main

#define CHECK(condition)                                              \
  do {                                                                \
    if (!(condition)) [[unlikely]] {                                  \
      ::Main::LogWithBacktrace(2, ::Main::LogMessageParts{"Check failed\n"}); \
      ::Main::TerminateAfterFailedCheck();                            \
    }                                                                 \
  } while (false)

namespace Main {

// Locks a weak delegate or observed node that must still be alive.
template <class T>
std::shared_ptr<T> LockWeakDelegateChecked(std::weak_ptr<T> const& weak) {
  std::shared_ptr<T> strong = weak.lock();
  CHECK(strong);
  return strong;
}

}  // namespace Main
