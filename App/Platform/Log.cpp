/*
 * Formats one log entry, made of a local timestamp with milliseconds, the program's short name,
 * the process id and the thread id, followed by the text. It writes the entry to standard error as
 * a single buffer through WriteAll, which keeps writing until every byte is out.
 */
#include "Platform/Log.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include <sys/time.h>
#include <unistd.h>

namespace Main::Platform {

namespace {

// Loops until every byte is written. A partial write advances the pointer and the count, and an
// interrupted call is retried. Any other error drops the rest of the entry.
void WriteAll(int fd, char const* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;  // Nowhere left to report a failing log.
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
}

}  // namespace

void WriteLogEntry(std::string_view text) {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  char stamp[64];
  size_t stampLength = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char prefix[160];
  // With 42,500 µs the milliseconds become 42 and print as ".042", so the prefix reads
  // "<stamp>.042 name[pid:tid] ".
  int prefixLength = std::snprintf(prefix, sizeof prefix, "%.*s.%03ld %s[%ld:%ld] ",
                                   static_cast<int>(stampLength), stamp,
                                   static_cast<long>(now.tv_usec / 1000),
                                   program_invocation_short_name,
                                   static_cast<long>(::getpid()), static_cast<long>(::gettid()));
  // snprintf gives a negative number on error, or the length it would have needed when the text
  // was cut. Clamping to 159 keeps the later append within the bytes actually in the buffer.
  if (prefixLength < 0) {
    prefixLength = 0;
  } else if (prefixLength >= static_cast<int>(sizeof prefix)) {
    prefixLength = sizeof prefix - 1;
  }

  // One write per entry, so entries from several threads do not interleave.
  std::string entry;
  entry.reserve(static_cast<size_t>(prefixLength) + text.size() + 1);
  entry.append(prefix, static_cast<size_t>(prefixLength));
  entry.append(text);
  // The entry can only be empty when both the prefix and the text are empty; it still gets a line
  // feed.
  if (entry.empty() || entry.back() != '\n') {
    entry.push_back('\n');
  }
  WriteAll(STDERR_FILENO, entry.data(), entry.size());
}

}  // namespace Main::Platform
