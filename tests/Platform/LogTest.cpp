/*
 * Captures standard error around two writes and checks that each message becomes one entry: a date
 * with millisecond time, a name, two bracketed numbers, then the text.
 */
#include "Platform/Log.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace Main::Platform {
namespace {

TEST(PlatformLogTest, OneTimestampedEntryPerMessage) {
  testing::internal::CaptureStderr();
  WriteLogEntry("first");
  // The inner newline is kept and the trailing one is not doubled.
  WriteLogEntry("two\nlines\n");
  std::string const logged = testing::internal::GetCapturedStderr();
  std::regex const expected(
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} [^ \\[]+\\[\\d+:\\d+\\] first\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} [^ \\[]+\\[\\d+:\\d+\\] two\nlines\n");
  EXPECT_TRUE(std::regex_match(logged, expected)) << logged;
}

}  // namespace
}  // namespace Main::Platform
