/*
 * Tests conversion between seconds since the Unix epoch and broken-down DateTime values in UTC and
 * local time, as well as the clocks and UUID formatting. Local-time tests switch the process time
 * zone with TestSupport::ScopedTimeZone and need tzdata installed. Clock tests replace the real
 * clock with TestSupport::FakeClock. Results that may be absent are compared through Show, which
 * prints "none" for nullopt.
 */
#include "CommonCpp/Time.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Support/FakeClock.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace {

using Main::DateTime;

// Prints without zero padding, so expected strings can be written as plain numbers and a mismatch
// shows every field.
std::string Show(const std::optional<DateTime>& d) {
  if (!d) {
    return "none";
  }
  return std::to_string(d->year) + "-" + std::to_string(d->month) + "-" + std::to_string(d->day) + " " +
         std::to_string(d->hour) + ":" + std::to_string(d->minute) + ":" + std::to_string(d->second);
}

TEST(TimeTest, UtcConversions) {
  EXPECT_EQ(Show(Main::MakeUtcDateTimeQ(0)), "1970-1-1 0:0:0");
  const DateTime leapDay{2024, 2, 29, 12, 30, 15};
  const std::optional<int64_t> seconds = Main::MakeTimeFromUtcDateTimeQ(leapDay);
  ASSERT_TRUE(seconds);
  // The leap day makes a round trip: to seconds and back gives the same DateTime.
  EXPECT_EQ(*seconds, 1709209815);
  EXPECT_EQ(Main::MakeUtcDateTimeQ(*seconds), leapDay);
  // -1 is how the system reports failure.
  EXPECT_FALSE(Main::MakeTimeFromUtcDateTimeQ({1969, 12, 31, 23, 59, 59}));
  // One second earlier, -2, is a valid answer, so only the instant -1 itself is lost.
  EXPECT_EQ(Main::MakeTimeFromUtcDateTimeQ({1969, 12, 31, 23, 59, 58}), -2);
  // Out-of-range fields are normalised, not refused.
  EXPECT_EQ(Show(Main::MakeUtcDateTimeQ(*Main::MakeTimeFromUtcDateTimeQ({2023, 13, 1, 0, 0, 0}))),
            "2024-1-1 0:0:0");
  // Local conversion normalises month 13 the same way UTC conversion does.
  EXPECT_EQ(Main::MakeTimeFromLocalDateTimeQ({2023, 13, 1, 0, 0, 0}),
            Main::MakeTimeFromLocalDateTimeQ({2024, 1, 1, 0, 0, 0}));
  // Fields beyond the C library's range give nothing rather than a wrong time.
  EXPECT_FALSE(Main::MakeTimeFromUtcDateTimeQ({int64_t{1} << 40, 1, 1, 0, 0, 0}));
  EXPECT_FALSE(Main::MakeTimeFromLocalDateTimeQ({2024, 1, int64_t{1} << 40, 0, 0, 0}));
}

// One zone, local reading and expected UTC text per row.
struct LocalCase {
  const char* zone;
  DateTime local;
  const char* utc;  // expected UTC reading
};

// Readings on both sides of daylight-saving changes, east and west of UTC.
const LocalCase kLocalCases[] = {
    {"Europe/Berlin", {2024, 1, 15, 12, 0, 0}, "2024-1-15 11:0:0"},
    {"Europe/Berlin", {2024, 7, 1, 12, 0, 0}, "2024-7-1 10:0:0"},
    {"Europe/Berlin", {2024, 3, 31, 1, 30, 0}, "2024-3-31 0:30:0"},   // just before clocks go forward
    {"Europe/Berlin", {2024, 3, 31, 3, 30, 0}, "2024-3-31 1:30:0"},   // just after
    {"Europe/Berlin", {2024, 10, 27, 1, 30, 0}, "2024-10-26 23:30:0"}, // summer time, before going back
    {"Europe/Berlin", {2024, 10, 27, 2, 30, 0}, "2024-10-27 1:30:0"},  // occurs twice: the later one
    {"Europe/Berlin", {2024, 10, 27, 3, 30, 0}, "2024-10-27 2:30:0"},
    {"America/New_York", {2024, 3, 10, 1, 30, 0}, "2024-3-10 6:30:0"},
    {"America/New_York", {2024, 3, 10, 3, 30, 0}, "2024-3-10 7:30:0"},
    {"America/New_York", {2024, 11, 3, 0, 30, 0}, "2024-11-3 4:30:0"},
    {"America/New_York", {2024, 11, 3, 1, 30, 0}, "2024-11-3 5:30:0"}, // occurs twice: the earlier one
    {"America/New_York", {2024, 11, 3, 2, 30, 0}, "2024-11-3 7:30:0"},
};

// Each case also converts back, so the local reading must come out unchanged, including readings
// that occur twice.
TEST(TimeTest, LocalToUtcAcrossDaylightSavingChanges) {
  for (const LocalCase& c : kLocalCases) {
    SCOPED_TRACE(std::string(c.zone) + " " + Show(c.local));
    ASSERT_TRUE(TestSupport::ScopedTimeZone::IsAvailable(c.zone)) << "tzdata is missing";
    TestSupport::ScopedTimeZone zone(c.zone);
    const std::optional<DateTime> utc = Main::ConvertLocalDateTimeToUtcQ(c.local);
    EXPECT_EQ(Show(utc), c.utc);
    if (utc) {
      EXPECT_EQ(Main::ConvertUtcDateTimeToLocalQ(*utc), c.local);
    }
  }
}

TEST(TimeTest, EveryLocalReadingNearAChangeConvertsBack) {
  // Every 15 minutes from six hours before to six hours after each change: the
  // local reading of the instant converts back to the same instant, except
  // where the reading occurs twice; there it gives an instant with that reading.
  const struct {
    const char* zone;
    int64_t change;
  } changes[] = {{"Europe/Berlin", 1711846800},    {"Europe/Berlin", 1729990800},
                 {"America/New_York", 1710054000}, {"America/New_York", 1730613600},
                 {"Australia/Sydney", 1712419200}, {"Australia/Sydney", 1728144000}};
  for (const auto& c : changes) {
    ASSERT_TRUE(TestSupport::ScopedTimeZone::IsAvailable(c.zone)) << "tzdata is missing";
    TestSupport::ScopedTimeZone zone(c.zone);
    // Steps of 900 seconds over twelve hours give 49 instants per change.
    for (int64_t t = c.change - 6 * 3600; t <= c.change + 6 * 3600; t += 900) {
      SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(t));
      const std::optional<DateTime> local = Main::MakeLocalDateTimeQ(t);
      ASSERT_TRUE(local);
      const std::optional<int64_t> back = Main::MakeTimeFromLocalDateTimeQ(*local);
      ASSERT_TRUE(back);
      EXPECT_EQ(Main::MakeLocalDateTimeQ(*back), local);
      // A reading occurs twice when the instant an hour away shows the same local time. That
      // happens only in the hour repeated when clocks go back.
      const bool occursTwice = Main::MakeLocalDateTimeQ(t - 3600) == local ||
                               Main::MakeLocalDateTimeQ(t + 3600) == local;
      if (!occursTwice) {
        EXPECT_EQ(*back, t);
      }
    }
  }
}

TEST(TimeTest, ClocksAgreeAndCanBeReplaced) {
  const double precise = Main::GetUnixTimePrecise();
  const int64_t whole = Main::GetUnixTime();
  // Read one after the other, the precise and whole clocks differ by under a second.
  EXPECT_LE(std::abs(precise - static_cast<double>(whole)), 1.0);
  {
    // The fake clock takes fractional seconds, and GetUnixTime drops the .75.
    TestSupport::FakeClock clock(1709209815.75);
    EXPECT_EQ(Main::GetUnixTime(), 1709209815);
    EXPECT_EQ(Main::GetUnixTimePrecise(), 1709209815.75);
    EXPECT_EQ(Main::GetUtcDateTimeNow(), (DateTime{2024, 2, 29, 12, 30, 15}));
    TestSupport::ScopedTimeZone zone("Europe/Berlin");
    // Berlin is one hour ahead of UTC in February.
    EXPECT_EQ(Main::GetLocalDateTimeNow(), (DateTime{2024, 2, 29, 13, 30, 15}));
  }
  // With the fake clock gone, the real clock is back and has not gone behind the earlier reading.
  EXPECT_GE(Main::GetUnixTime(), whole);
}

TEST(UuidTest, TextAndRandomUuids) {
  Main::Uuid counting;
  for (int i = 0; i < 16; ++i) {
    counting.bytes[i] = static_cast<uint8_t>(i);
  }
  // Formats as 32 lowercase hex digits with no dashes, byte 0 first.
  EXPECT_EQ(Main::UuidToStdString(counting), "000102030405060708090a0b0c0d0e0f");
  EXPECT_EQ(Main::UuidToString(counting).GetStdString(), "000102030405060708090a0b0c0d0e0f");
  Main::Uuid high;
  high.bytes.fill(0xAB);
  std::string abs;
  for (int i = 0; i < 16; ++i) {
    abs += "ab";
  }
  EXPECT_EQ(Main::UuidToStdString(high), abs);
  EXPECT_EQ(std::hash<Main::Uuid>{}(high), 0u);  // equal halves cancel out

  // Two random UUIDs must differ, and the version and variant bits are fixed by the generator.
  const Main::Uuid a = Main::MakeRandomUuid();
  const Main::Uuid b = Main::MakeRandomUuid();
  EXPECT_NE(a, b);
  EXPECT_EQ(a.bytes[6] >> 4, 4);       // version 4: random
  EXPECT_EQ(a.bytes[8] & 0xC0, 0x80);  // RFC 4122 variant
  const std::string text = Main::UuidToStdString(a);
  EXPECT_EQ(text.size(), 32u);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
