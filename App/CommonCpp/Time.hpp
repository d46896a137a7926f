// Calendar time, clocks and UUIDs. Every operation is reentrant and may be
// called on any thread.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CommonCpp/String.hpp"

namespace Main {

// A broken-down calendar time, read as UTC or as local time depending on the
// operation that made it. Month 1-12, day 1-31, hour 0-23, minute 0-59,
// second 0-60.
struct DateTime {
  int64_t year = 0;
  int64_t month = 0;
  int64_t day = 0;
  int64_t hour = 0;
  int64_t minute = 0;
  int64_t second = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Seconds since 1970 to calendar time; empty when the system cannot convert.
std::optional<DateTime> MakeUtcDateTimeQ(int64_t seconds);
std::optional<DateTime> MakeLocalDateTimeQ(int64_t seconds);

// Calendar time to seconds since 1970. Out-of-range fields are normalised
// (month 13 of 2023 is January 2024). Empty on failure, including the instant
// -1 (1969-12-31 23:59:59 UTC), which the system uses to report failure.
std::optional<int64_t> MakeTimeFromUtcDateTimeQ(DateTime utc);
// A local reading that occurs twice (clocks set back) gives the instant whose
// daylight-saving state matches the instant with the same UTC reading; one that
// does not occur (clocks set forward) is resolved by the C library's mktime.
std::optional<int64_t> MakeTimeFromLocalDateTimeQ(DateTime local);

std::optional<DateTime> ConvertUtcDateTimeToLocalQ(DateTime utc);
std::optional<DateTime> ConvertLocalDateTimeToUtcQ(DateTime local);

DateTime GetLocalDateTimeNow();
DateTime GetUtcDateTimeNow();

// Whole seconds since 1970-01-01 00:00:00 UTC.
int64_t GetUnixTime();
// Fractional seconds since 1970; cheap enough for every progress report.
double GetUnixTimePrecise();

// A wall clock that tests put in place of the system's.
class WallClock {
 public:
  virtual ~WallClock() = default;
  // Fractional seconds since 1970.
  virtual double GetUnixTimePrecise() const = 0;
};

// Makes GetUnixTime, GetUnixTimePrecise and the "now" operations read the
// given clock; null restores the system clock. The clock must stay alive until
// it is replaced. For tests.
void SetWallClockForTesting(const WallClock* clock);

// A UUID as its 16 bytes, compared bytewise.
struct Uuid {
  std::array<uint8_t, 16> bytes{};

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

// A new random UUID.
Uuid MakeRandomUuid();

// 32 lowercase hexadecimal digits, no dashes.
String UuidToString(const Uuid& uuid);
std::string UuidToStdString(const Uuid& uuid);

}  // namespace Main

template <>
struct std::hash<Main::Uuid> {
  // The exclusive or of the two 64-bit halves.
  size_t operator()(const Main::Uuid& uuid) const noexcept;
};
