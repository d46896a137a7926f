// Puts the process in another local time zone (an IANA name such as
// "Europe/Berlin") while it lives. The C library's local-time conversions follow
// it; change zones only while no other thread converts times.
#pragma once

#include <optional>
#include <string>

namespace TestSupport {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // Whether the system knows the zone (its tzdata file exists).
  static bool IsAvailable(const std::string& zone);

 private:
  std::optional<std::string> previous_;
};

}  // namespace TestSupport
