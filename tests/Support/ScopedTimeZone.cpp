/*
 * Swaps the TZ variable for the object's lifetime and restores the earlier value, or its absence,
 * afterwards.
 */
#include "Support/ScopedTimeZone.hpp"

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace TestSupport {

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
  if (const char* previous = std::getenv("TZ")) {
    previous_ = previous;
  }
  // The leading colon makes the C library read the zone from a tzdata file.
  setenv("TZ", (":" + zone).c_str(), 1);
  // tzset makes later conversions use the new TZ.
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (previous_) {
    setenv("TZ", previous_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

bool ScopedTimeZone::IsAvailable(const std::string& zone) {
  const char* dir = std::getenv("TZDIR");
  const std::string base = (dir && *dir) ? dir : "/usr/share/zoneinfo";
  std::error_code ec;
  return std::filesystem::is_regular_file(base + "/" + zone, ec);
}

}  // namespace TestSupport
