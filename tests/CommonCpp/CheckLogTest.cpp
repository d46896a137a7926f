/*
 * Checks failure reporting and logging. A failed CHECK must print a backtrace that starts at the
 * failing function. The checked weak-pointer helpers and LogData must stop the program on bad
 * input. FormatBacktrace must cut off deep stacks with a marker line. Each log helper must write
 * exactly one stderr line that ends with the expected text. The helpers here are noinline, sit in
 * a named namespace and use an empty asm statement, so their frames appear under exported names.
 */
#include "CommonCpp/Check.hpp"
#include "CommonCpp/Log.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Outside an anonymous namespace so that the frames carry exported names.
namespace Main::CheckLogTesting {

[[gnu::noinline]] void FailingCheckLevelThree(int depth) {
  // LevelOne passes 2 and LevelTwo adds 1, so depth reaches 3 here and the check fails.
  CHECK(depth < 3);
}

[[gnu::noinline]] void FailingCheckLevelTwo(int depth) {
  FailingCheckLevelThree(depth + 1);
  asm volatile("");  // no tail call: keep this frame on the stack
}

[[gnu::noinline]] void FailingCheckLevelOne() {
  FailingCheckLevelTwo(2);
  asm volatile("");
}

// Recurses to the requested depth and formats the backtrace at the bottom with "head\n" as its
// first line, so the result shows every recursion frame.
[[gnu::noinline]] std::string BacktraceFromDepth(int depth) {
  if (depth == 0) {
    return FormatBacktrace(0, 0, {"head\n"});
  }
  std::string text = BacktraceFromDepth(depth - 1);
  asm volatile("");
  return text;
}

}  // namespace Main::CheckLogTesting

namespace Main {
namespace {

int CountLines(std::string const& text) {
  int lines = 0;
  for (char c : text) {
    lines += c == '\n' ? 1 : 0;
  }
  return lines;
}

std::string CaptureLog(std::function<void()> const& log) {
  testing::internal::CaptureStderr();
  log();
  return testing::internal::GetCapturedStderr();
}

// The pattern requires the frames in order Three, Two, One directly after "Check failed", so the
// report starts at the failing function and not inside CHECK.
TEST(CheckDeathTest, FailedCheckLogsReportStartingAtTheFailingFunction) {
  EXPECT_DEATH(CheckLogTesting::FailingCheckLevelOne(),
               "Check failed\n[^\n]*Main::CheckLogTesting::FailingCheckLevelThree\\(int\\)[^\n]*\n"
               "[^\n]*FailingCheckLevelTwo[^\n]*\n"
               "[^\n]*FailingCheckLevelOne");
}

TEST(CheckDeathTest, BrokenPreconditionsStopTheProgram) {
  std::weak_ptr<int> gone;
  {
    auto shortLived = std::make_shared<int>(1);
    gone = shortLived;
  }
  EXPECT_DEATH(LockWeakDelegateChecked(gone), "Check failed");
  EXPECT_DEATH(LockWeakDelegateChecked(std::weak_ptr<int>()), "Check failed");
  // A delegate given an object that has since died makes GetQ stop the program. A delegate never
  // given one returns null, as the next test shows.
  OptionalWeakDelegate<int> givenAndGone;
  givenAndGone.Set(std::make_shared<int>(2));
  EXPECT_DEATH(givenAndGone.GetQ(), "Check failed");
  // Both calls break LogData's rule: a null data pointer with a nonzero length, and a negative
  // length.
  EXPECT_DEATH(LogData(std::nullopt, nullptr, 2), "Check failed");
  uint8_t const byte = 0;
  EXPECT_DEATH(LogData(std::nullopt, &byte, -1), "Check failed");
}

TEST(CheckTest, LockWeakDelegateKeepsALiveObject) {
  auto live = std::make_shared<int>(7);
  std::weak_ptr<int> weak = live;
  // The locked pointer is a strong reference, so the value survives the reset of the original
  // owner.
  std::shared_ptr<int> locked = LockWeakDelegateChecked(weak);
  live.reset();
  ASSERT_TRUE(locked);
  EXPECT_EQ(*locked, 7);
}

TEST(CheckTest, OptionalWeakDelegateIsNullUntilGivenAndAfterANullOne) {
  OptionalWeakDelegate<int> delegate;
  EXPECT_EQ(delegate.GetQ(), nullptr);
  auto live = std::make_shared<int>(3);
  delegate.Set(live);
  EXPECT_EQ(delegate.GetQ(), live);
  EXPECT_EQ(live.use_count(), 1);  // held weakly
  // Setting null leaves the delegate empty, so GetQ returns null after the object dies and does
  // not stop the program.
  delegate.Set(nullptr);
  live.reset();
  EXPECT_EQ(delegate.GetQ(), nullptr);
}

// Depth 600 overflows the frame table, so the result has 514 lines: the head line, 512 frames and
// the "...more..." line.
TEST(CheckTest, BacktraceOfADeepStackIsCutAtAFullTable) {
  std::string const deep = CheckLogTesting::BacktraceFromDepth(600);
  EXPECT_EQ(deep.rfind("head\n", 0), 0u);
  EXPECT_EQ(CountLines(deep), 1 + 512 + 1);
  EXPECT_TRUE(deep.ends_with("\n...more...\n"));

  std::string const shallow = CheckLogTesting::BacktraceFromDepth(3);
  EXPECT_EQ(shallow.find("...more..."), std::string::npos);
  EXPECT_NE(shallow.find("Main::CheckLogTesting::BacktraceFromDepth"), std::string::npos) << shallow;

  // Called directly with arguments 0 and 1 and no head, FormatBacktrace gives one line that names
  // FormatBacktrace itself.
  std::string const one = FormatBacktrace(0, 1, {});
  EXPECT_EQ(CountLines(one), 1);
  EXPECT_NE(one.find("Main::FormatBacktrace"), std::string::npos);
}

// Each case needs the captured output to end with the given text and to be one line long. Bad
// input appears as the hex of all its bytes in angle brackets, including leading bytes that are
// valid.
TEST(LogTest, EntriesAndBadInput) {
  struct Case {
    char const* name;
    std::function<void()> log;
    std::string expectedEnd;
  };
  std::vector<Case> const cases = {
      {"text", [] { LogStdString("hello"); }, "] hello\n"},
      {"bad UTF-8", [] { LogStdString("\xC3\x28"); },
       "] *** Bad input to LogStdString(): <c328> ***\n"},
      {"BOM then bad UTF-8", [] { LogStdString("\xEF\xBB\xBF\xC3\x28"); },
       "] *** Bad input to LogStdString(): <efbbbfc328> ***\n"},
      {"data with title", [] { LogBytes(String("Key"), {0x00, 0x0F, 0x10, 0xFF}); },
       "] Key: 0x00, 0x0f, 0x10, 0xff\n"},
      {"title, no data", [] { LogData(String("Key"), nullptr, 0); }, "] Key: \n"},
      {"no title, no data", [] { LogBytesWithoutTitle({}); }, "] \n"},
      {"stream", [] { LogStream([](std::ostringstream& s) { s << "n=" << 42; }); }, "] n=42\n"},
      {"blank line", [] { LogBlankLine(); }, "]  \n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const logged = CaptureLog(c.log);
    EXPECT_TRUE(logged.ends_with(c.expectedEnd)) << logged;
    EXPECT_EQ(CountLines(logged), 1) << logged;
  }
}

}  // namespace
}  // namespace Main
