#include <gtest/gtest.h>

#include <QLocale>

#include <string>
#include <vector>

#include "CommonCpp/Time.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Support/FakeClock.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace Main::Core {
namespace {

FileSystem::Path P(char const* text) { return FileSystem::MakePath(Main::String(text)); }

TEST(CoreTextsTest, Counts) {
  struct Case {
    Main::String (*function)(long long);
    long long n;
    char const* text;
  };
  std::vector<Case> const cases = {
      {FormatBackupCountText, 0, "No backups yet"},
      {FormatBackupCountText, 1, "1 backup"},
      {FormatBackupCountText, 1234567, "1234567 backups"},
      {FormatBackupCountText, -2, "-2 backups"},
      {FormatSelectionCountText, 0, "No items selected"},
      {FormatSelectionCountText, 1, "1 item selected"},
      {FormatSelectionCountText, 2, "2 items selected"},
      {FormatSuccessCountText, 0, "0 items backed up successfully"},
      {FormatSuccessCountText, 1, "1 item backed up successfully"},
      {FormatUnmeasuredCountText, 1, "1 unmeasured item"},
      {FormatUnmeasuredCountText, 3, "3 unmeasured items"},
      {FormatMinuteCountText, 0, "0 minutes"},
      {FormatHourCountText, 1, "1 hour"},
      {FormatHourCountText, 23, "23 hours"},
      {FormatPreparingCountText, 1, "Preparing to back up 1 items"},
      {FormatPreparingCountText, 4, "Preparing to back up 4 items"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.function(c.n).GetStdString(), c.text);
  }
  EXPECT_EQ(FormatPartialSuccessText(2, 5).GetStdString(), "2 of 5 items backed up successfully");
}

TEST(CoreTextsTest, ByteSizesAndRemainingTime) {
  std::vector<std::pair<long long, char const*>> const sizes = {
      {0, "0 bytes"},          {999, "999 bytes"},        {1000, "1.00 KB"},           {5000, "5.00 KB"},
      {45678, "45.7 KB"},      {999999, "1000 KB"},       {1000000, "1.00 MB"},        {1234567, "1.23 MB"},
      {123456789, "123 MB"},   {1000000000000000000LL, "1000 PB"}, {9223372036854775807LL, "9223 PB"},
  };
  for (auto const& [bytes, text] : sizes) {
    EXPECT_EQ(FormatByteSizeText(bytes).GetStdString(), text) << bytes;
  }
  std::vector<std::pair<long long, char const*>> const times = {
      {-5, "less than a minute remaining"},   {59, "less than a minute remaining"},
      {60, "1 minute remaining"},             {3599, "59 minutes remaining"},
      {3600, "1 hour 0 minutes remaining"},   {7320, "2 hours 2 minutes remaining"},
      {86400, "1 day 0 hours remaining"},     {172799, "1 day 23 hours remaining"},
      {172800, "2 days 0 hours remaining"},
  };
  for (auto const& [seconds, text] : times) {
    EXPECT_EQ(FormatRemainingTimeText(seconds).GetStdString(), text) << seconds;
  }
  EXPECT_EQ(FormatPruningSummaryText({0, 0}).GetStdString(), "No matching old backups.");
  EXPECT_EQ(FormatPruningSummaryText({1, 5000}).GetStdString(), "1 backup with a size of 5.00 KB will be removed.");
  EXPECT_EQ(FormatPruningSummaryText({3, 1234567}).GetStdString(),
            "3 backups with a combined size of 1.23 MB will be removed.");
}

TEST(CoreTextsTest, FailureTexts) {
  EXPECT_EQ(FormatBackupErrorText({0, P("/a")}).GetStdString(), "Bad file kind of source path: /a");
  EXPECT_EQ(FormatBackupErrorText({9, P("/x %*% y")}).GetStdString(), "Destination path is inside source path: /x %*% y");
  EXPECT_EQ(FormatBackupErrorText({14, P("/w")}).GetStdString(), "Could not write file: /w");
  EXPECT_EQ(FormatExtractionErrorText({0, P("/d")}).GetStdString(), "Could not create directory: /d");
  EXPECT_EQ(FormatExtractionErrorText({13, P("/d")}).GetStdString(), "Bad subpath file kind: /d");
  EXPECT_EQ(FormatExtractionErrorText({15, P("/k")}).GetStdString(),
            "Please check that you're using the same secret key that was used to encrypt the backup.\n\n"
            "Stream error: /k");
  EXPECT_EQ(FormatExtractionErrorText({20, P("/w")}).GetStdString(), "Could not write file: /w");
  EXPECT_DEATH(FormatExtractionErrorText({21, P("/w")}), "Check failed");
  EXPECT_DEATH(FormatBackupErrorText({15, P("/w")}), "Check failed");

  std::vector<Backuper::Error> const readFailure = {{6, P("/a")}, {13, P("/b")}};
  std::vector<Backuper::Error> const other = {{6, P("/a")}};
  // The hint names a macOS setting: never added here.
  EXPECT_EQ(FormatFailedToBackUpItemText(Main::String("Fotos \"1\""), readFailure).GetStdString(),
            "Failed to back up \"Fotos \"1\"\".");
  EXPECT_EQ(FormatFailedToBackUpCountText(1, readFailure).GetStdString(), "Failed to back up 1 item.");
  EXPECT_EQ(FormatFailedToBackUpCountText(3, other).GetStdString(), "Failed to back up 3 items.");
  EXPECT_EQ(AppendFullDiskAccessHint(Main::String("X."), readFailure, true).GetStdString(),
            "X.\n\nIf you're trying to back up files from a protected location, please check that Full Disk Access "
            "is enabled for Quorvane.\n\nFull Disk Access is controlled via the System Preferences app, under "
            "Security & Privacy > Privacy > Full Disk Access.");
  EXPECT_EQ(AppendFullDiskAccessHint(Main::String("X."), other, true).GetStdString(), "X.");
}

TEST(CoreTextsTest, DaysAndTimesFollowTheClockAndTheLocale) {
  ASSERT_TRUE(TestSupport::ScopedTimeZone::IsAvailable("Europe/Berlin"));
  TestSupport::ScopedTimeZone zone("Europe/Berlin");
  // 2024-04-01 00:30 in Berlin, the day after the clocks went forward: 86,400
  // seconds earlier is 2024-03-30 23:30 local, so "Yesterday" is the 30th and
  // the 31st, only 23 hours long, is written as a plain date.
  TestSupport::FakeClock clock(1711924200.0);
  QLocale const german(QLocale::German, QLocale::Germany);
  QLocale const american(QLocale::English, QLocale::UnitedStates);
  SetTextLocaleForTesting(&german);

  EXPECT_EQ(FormatDayText({2024, 4, 1}).GetStdString(), "Today");
  EXPECT_EQ(FormatDayText({2024, 3, 31}).GetStdString(), "31. M\xC3\xA4rz 2024");
  EXPECT_EQ(FormatDayText({2024, 3, 30}).GetStdString(), "Yesterday");
  EXPECT_EQ(FormatDayText({2024, 4, 2}).GetStdString(), "2. April 2024");  // tomorrow is a plain date
  EXPECT_EQ(FormatDayText({2024, 3, 15}).GetStdString(), "15. M\xC3\xA4rz 2024");
  EXPECT_EQ(FormatTimeText({2024, 3, 15, 9, 7}).GetStdString(), "09:07");
  EXPECT_EQ(FormatDateTimeListText({2024, 3, 15, 21, 5}).GetStdString(), "15. M\xC3\xA4rz 2024, 21:05");
  EXPECT_EQ(FormatDateTimeListText({2024, 4, 1, 21, 5}).GetStdString(), "Today, 21:05");

  SetTextLocaleForTesting(&american);
  EXPECT_EQ(FormatDayText({2024, 3, 15}).GetStdString(), "March 15, 2024");
  // The day period ("AM") and its spacing depend on the locale data.
  EXPECT_EQ(FormatDateTimeText({2024, 3, 15, 9, 7}).GetStdString().rfind("Mar 15, 2024, 9:07 ", 0), 0u);

  // Hours and minutes alone, also where the locale's short style has seconds.
  QLocale const plain = QLocale::c();
  SetTextLocaleForTesting(&plain);
  EXPECT_EQ(FormatTimeText({2024, 3, 15, 9, 7}).GetStdString(), "09:07");
  EXPECT_EQ(FormatDateTimeListText({2024, 4, 1, 21, 5}).GetStdString(), "Today, 21:05");
  SetTextLocaleForTesting(nullptr);
}

}  // namespace
}  // namespace Main::Core
