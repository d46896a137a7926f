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

// A client delegate that may be left out: GetQ() answers null while none was
// given (or after a null one), and stops the program when the given one is gone.
template <class T>
class OptionalWeakDelegate {
 public:
  void Set(std::shared_ptr<T> const& delegate) {
    given_ = delegate != nullptr;
    delegate_ = delegate;
  }

  std::shared_ptr<T> GetQ() const { return given_ ? LockWeakDelegateChecked(delegate_) : nullptr; }

 private:
  bool given_ = false;
  std::weak_ptr<T> delegate_;
};

}  // namespace Main
