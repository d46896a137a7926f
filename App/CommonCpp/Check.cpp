#include "CommonCpp/Check.hpp"

#include "CommonCpp/Log.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace Main {

namespace {

constexpr int kMaxBacktraceFrames = 512;
// Frames a sanitizer's interceptor of backtrace() may add above FormatBacktrace.
constexpr int kInterceptorFrames = 4;

}  // namespace

void TerminateAfterFailedCheck() {
  std::terminate();
}

[[gnu::noinline]] std::string FormatBacktrace(int64_t skipFrames, uint64_t maxFrames,
                                              LogMessageParts const& parts) {
  void* frames[kMaxBacktraceFrames + kInterceptorFrames];
  int const captured = ::backtrace(frames, kMaxBacktraceFrames + kInterceptorFrames);
  // Frames are counted from this function's own: under AddressSanitizer the
  // interceptor of backtrace() comes first.
  int own = 0;
  for (int i = 0; i < captured && i < kInterceptorFrames; ++i) {
    Dl_info self{};
    if (::dladdr(frames[i], &self) != 0 &&
        self.dli_saddr == reinterpret_cast<void*>(&FormatBacktrace)) {
      own = i;
      break;
    }
  }
  int const count = captured < own + kMaxBacktraceFrames ? captured : own + kMaxBacktraceFrames;
  char** const lines = ::backtrace_symbols(frames, count);

  std::string text;
  for (char const* part : parts) {
    if (part != nullptr) {
      text += part;
    }
  }

  int64_t const n = count;
  int64_t const first = own + (skipFrames < 0 ? 0 : skipFrames);
  int64_t limit = n;
  if (maxFrames != 0 && static_cast<uint64_t>(first) + maxFrames < static_cast<uint64_t>(n)) {
    limit = first + static_cast<int64_t>(maxFrames);
  }

  for (int64_t i = first; i < limit; ++i) {
    std::string line = lines != nullptr ? lines[i] : "???";
    Dl_info info{};
    if (::dladdr(frames[i], &info) == 0 || info.dli_sname == nullptr || info.dli_sname[0] != '_') {
      text += line;
      text += '\n';
      continue;
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr) {
      std::free(demangled);
      text += line;
      text += '\n';
      continue;
    }
    size_t const at = line.rfind(info.dli_sname);
    if (at != std::string::npos) {
      line.replace(at, std::strlen(info.dli_sname), demangled);
      text += line;
    } else {
      text += line;
      text += " // ";
      text += demangled;
    }
    text += '\n';
    std::free(demangled);
  }

  if (maxFrames == 0 && count - own == kMaxBacktraceFrames) {
    text += "...more...\n";
  }
  std::free(lines);
  return text;
}

[[gnu::noinline]] void LogWithBacktrace(int64_t skipFrames, LogMessageParts const& parts) {
  std::string text = FormatBacktrace(skipFrames, 0, parts);
  LogStdString(text);
}

}  // namespace Main
