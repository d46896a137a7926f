#include "CommonCpp/Time.hpp"

#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "CommonCpp/Check.hpp"
#include "Platform/Uuid.hpp"

namespace Main {

namespace {

std::atomic<const WallClock*> gWallClock{nullptr};

DateTime FromTm(const std::tm& tm) {
  return DateTime{static_cast<int64_t>(tm.tm_year) + 1900, static_cast<int64_t>(tm.tm_mon) + 1,
                  static_cast<int64_t>(tm.tm_mday),        static_cast<int64_t>(tm.tm_hour),
                  static_cast<int64_t>(tm.tm_min),         static_cast<int64_t>(tm.tm_sec)};
}

bool FitsInt(int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// The broken-down time with the calendar fields of `dateTime`, every other field
// 0; empty when a field does not fit the C library's int.
std::optional<std::tm> ToTm(const DateTime& dateTime) {
  const int64_t year = dateTime.year - 1900;
  const int64_t month = dateTime.month - 1;
  if (!FitsInt(year) || !FitsInt(month) || !FitsInt(dateTime.day) || !FitsInt(dateTime.hour) ||
      !FitsInt(dateTime.minute) || !FitsInt(dateTime.second)) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = static_cast<int>(year);
  tm.tm_mon = static_cast<int>(month);
  tm.tm_mday = static_cast<int>(dateTime.day);
  tm.tm_hour = static_cast<int>(dateTime.hour);
  tm.tm_min = static_cast<int>(dateTime.minute);
  tm.tm_sec = static_cast<int>(dateTime.second);
  return tm;
}

bool SameReading(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
         a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// mktime of the reading with a daylight-saving flag; the instant only when its
// local reading is the requested one (the flag was right for that reading).
std::optional<int64_t> LocalInstantWithFlag(const std::tm& reading, int isDst) {
  std::tm attempt = reading;
  attempt.tm_isdst = isDst;
  const std::time_t made = std::mktime(&attempt);
  if (made == static_cast<std::time_t>(-1)) {
    return std::nullopt;
  }
  std::tm back{};
  if (localtime_r(&made, &back) == nullptr || !SameReading(back, reading)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(made);
}

const char kHexDigits[] = "0123456789abcdef";

}  // namespace

std::optional<DateTime> MakeUtcDateTimeQ(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (gmtime_r(&time, &tm) == nullptr) {
    return std::nullopt;
  }
  return FromTm(tm);
}

std::optional<DateTime> MakeLocalDateTimeQ(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&time, &tm) == nullptr) {
    return std::nullopt;
  }
  return FromTm(tm);
}

std::optional<int64_t> MakeTimeFromUtcDateTimeQ(DateTime utc) {
  std::optional<std::tm> tm = ToTm(utc);
  if (!tm) {
    return std::nullopt;
  }
  const std::time_t made = timegm(&*tm);
  if (made == static_cast<std::time_t>(-1)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(made);
}

std::optional<int64_t> MakeTimeFromLocalDateTimeQ(DateTime local) {
  // The instant whose UTC reading has these numbers: it normalises the fields
  // and lies within a day of the wanted instant.
  const std::optional<int64_t> near = MakeTimeFromUtcDateTimeQ(local);
  if (!near) {
    return std::nullopt;
  }
  const std::time_t nearTime = static_cast<std::time_t>(*near);
  std::tm reading{};
  std::tm hint{};
  if (gmtime_r(&nearTime, &reading) == nullptr || localtime_r(&nearTime, &hint) == nullptr) {
    return std::nullopt;
  }
  // The daylight-saving state of the nearby instant is only a hint: next to a
  // change it can be the wrong one, and mktime would then be an hour off. Try
  // the hint first (it decides a reading that occurs twice), then the other state.
  const int hintDst = hint.tm_isdst > 0 ? 1 : 0;
  if (std::optional<int64_t> found = LocalInstantWithFlag(reading, hintDst)) {
    return found;
  }
  if (std::optional<int64_t> found = LocalInstantWithFlag(reading, 1 - hintDst)) {
    return found;
  }
  // The reading does not occur in this zone (skipped when clocks went forward).
  std::tm attempt = reading;
  attempt.tm_isdst = hint.tm_isdst;
  const std::time_t made = std::mktime(&attempt);
  if (made == static_cast<std::time_t>(-1)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(made);
}

std::optional<DateTime> ConvertUtcDateTimeToLocalQ(DateTime utc) {
  const std::optional<int64_t> seconds = MakeTimeFromUtcDateTimeQ(utc);
  if (!seconds) {
    return std::nullopt;
  }
  return MakeLocalDateTimeQ(*seconds);
}

std::optional<DateTime> ConvertLocalDateTimeToUtcQ(DateTime local) {
  const std::optional<int64_t> seconds = MakeTimeFromLocalDateTimeQ(local);
  if (!seconds) {
    return std::nullopt;
  }
  return MakeUtcDateTimeQ(*seconds);
}

DateTime GetLocalDateTimeNow() {
  const std::optional<DateTime> now = MakeLocalDateTimeQ(GetUnixTime());
  CHECK(now.has_value());
  return *now;
}

DateTime GetUtcDateTimeNow() {
  const std::optional<DateTime> now = MakeUtcDateTimeQ(GetUnixTime());
  CHECK(now.has_value());
  return *now;
}

int64_t GetUnixTime() {
  if (const WallClock* clock = gWallClock.load(std::memory_order_acquire)) {
    return static_cast<int64_t>(std::floor(clock->GetUnixTimePrecise()));
  }
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

double GetUnixTimePrecise() {
  if (const WallClock* clock = gWallClock.load(std::memory_order_acquire)) {
    return clock->GetUnixTimePrecise();
  }
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void SetWallClockForTesting(const WallClock* clock) {
  gWallClock.store(clock, std::memory_order_release);
}

Uuid MakeRandomUuid() {
  return Uuid{Platform::MakeRandomUuidBytes()};
}

std::string UuidToStdString(const Uuid& uuid) {
  std::string text;
  text.reserve(32);
  for (const uint8_t byte : uuid.bytes) {
    text.push_back(kHexDigits[byte >> 4]);
    text.push_back(kHexDigits[byte & 0x0f]);
  }
  return text;
}

String UuidToString(const Uuid& uuid) {
  return String(UuidToStdString(uuid));
}

}  // namespace Main

size_t std::hash<Main::Uuid>::operator()(const Main::Uuid& uuid) const noexcept {
  uint64_t first = 0;
  uint64_t second = 0;
  std::memcpy(&first, uuid.bytes.data(), 8);
  std::memcpy(&second, uuid.bytes.data() + 8, 8);
  return static_cast<size_t>(first ^ second);
}
