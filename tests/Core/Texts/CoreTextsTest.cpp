#include <gtest/gtest.h>

#include <QLocale>

#include <cstdint>
#include <string>
#include <vector>

#include "CommonCpp/Time.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Support/FakeClock.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace Main::Core {
namespace {

using BackupKind = Backuper::ErrorKind;
using ExtractionKind = Extractor::ErrorKind;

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
  EXPECT_EQ(FormatBackupErrorText({BackupKind::BadSourceFileKind, P("/a")}).GetStdString(), "Bad file kind of source path: /a");
  EXPECT_EQ(FormatBackupErrorText({BackupKind::DestinationInsideSource, P("/x %*% y")}).GetStdString(), "Destination path is inside source path: /x %*% y");
  EXPECT_EQ(FormatBackupErrorText({BackupKind::FileNotWritten, P("/w")}).GetStdString(), "Could not write file: /w");
  EXPECT_EQ(FormatExtractionErrorText({ExtractionKind::DirectoryNotCreated, P("/d")}).GetStdString(), "Could not create directory: /d");
  EXPECT_EQ(FormatExtractionErrorText({ExtractionKind::BadSubpathFileKind, P("/d")}).GetStdString(), "Bad subpath file kind: /d");
  EXPECT_EQ(FormatExtractionErrorText({ExtractionKind::EncryptedStreamError, P("/k")}).GetStdString(),
            "Please check that you're using the same secret key that was used to encrypt the backup.\n\n"
            "Stream error: /k");
  EXPECT_EQ(FormatExtractionErrorText({ExtractionKind::FileNotWritten, P("/w")}).GetStdString(), "Could not write file: /w");
  EXPECT_DEATH(FormatExtractionErrorText({static_cast<ExtractionKind>(21), P("/w")}), "Check failed");
  EXPECT_DEATH(FormatBackupErrorText({static_cast<BackupKind>(15), P("/w")}), "Check failed");

  std::vector<Backuper::Error> const readFailure = {{BackupKind::DestinationFileExists, P("/a")},
                                                     {BackupKind::FileNotRead, P("/b")}};
  std::vector<Backuper::Error> const other = {{BackupKind::DestinationFileExists, P("/a")}};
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

// Every kind keeps the number it has always had, and its text.
TEST(CoreTextsTest, ErrorKindsKeepTheirNumbersAndTexts) {
  struct BackupCase {
    BackupKind kind;
    uint32_t number;
    char const* text;
  };
  BackupCase const backupCases[] = {
      {BackupKind::BadSourceFileKind, 0, "Bad file kind of source path"},
      {BackupKind::NoSourceName, 1, "Could not get file name from source path"},
      {BackupKind::SourceIsLoop, 2, "Source path is a loop"},
      {BackupKind::SourceNotAbsolute, 3, "Source path is not absolute"},
      {BackupKind::SourceNotReadable, 4, "Could not read source path"},
      {BackupKind::SourceTildeFailed, 5, "Tilde expansion failed for source path"},
      {BackupKind::DestinationFileExists, 6, "Destination path file exists"},
      {BackupKind::DestinationNotAbsolute, 7, "Destination path is not absolute"},
      {BackupKind::DestinationTildeFailed, 8, "Tilde expansion failed for destination path"},
      {BackupKind::DestinationInsideSource, 9, "Destination path is inside source path"},
      {BackupKind::DirectoryNotCreated, 10, "Could not create directory"},
      {BackupKind::FileNotDeleted, 11, "Could not delete file"},
      {BackupKind::BadKindOfFile, 12, "Bad kind of file"},
      {BackupKind::FileNotRead, 13, "Could not read file"},
      {BackupKind::FileNotWritten, 14, "Could not write file"},
  };
  for (BackupCase const& c : backupCases) {
    EXPECT_EQ(static_cast<uint32_t>(c.kind), c.number) << c.text;
    EXPECT_EQ(FormatBackupErrorText({c.kind, P("/p")}).GetStdString(), std::string(c.text) + ": /p");
  }

  struct ExtractionCase {
    ExtractionKind kind;
    uint32_t number;
    char const* text;
  };
  ExtractionCase const extractionCases[] = {
      {ExtractionKind::DirectoryNotCreated, 0, "Could not create directory: /p"},
      {ExtractionKind::SymbolicLinkNotCreated, 1, "Could not create symbolic link: /p"},
      {ExtractionKind::DangerousSubpath, 2, "Dangerous subpath: /p"},
      {ExtractionKind::FileNotDeleted, 3, "Could not delete file: /p"},
      {ExtractionKind::UnexpectedExtendedAttributesSubpath, 4, "Unexpected extended attributes subpath: /p"},
      {ExtractionKind::SuspiciousExtendedAttributesTarget, 5, "Suspicious extended attributes target: /p"},
      {ExtractionKind::ExtendedAttributesError, 6, "Extended attributes error: /p"},
      {ExtractionKind::FileAlreadyExists, 7, "File already exists: /p"},
      {ExtractionKind::MacAttributesError, 8, "Additional Mac attributes error: /p"},
      {ExtractionKind::ExtendedMacAttributesError, 9, "Extended Mac attributes error: /p"},
      {ExtractionKind::FileNotRead, 10, "Could not read file: /p"},
      {ExtractionKind::SubpathNotRead, 11, "Could not read subpath: /p"},
      {ExtractionKind::BadSubpath, 12, "Bad subpath: /p"},
      {ExtractionKind::BadSubpathFileKind, 13, "Bad subpath file kind: /p"},
      {ExtractionKind::SuspiciousSubpath, 14, "Suspicious subpath: /p"},
      {ExtractionKind::EncryptedStreamError, 15,
       "Please check that you're using the same secret key that was used to encrypt the backup.\n\nStream error: /p"},
      {ExtractionKind::PlaintextStreamError, 16, "Plaintext stream error: /p"},
      {ExtractionKind::UnixAttributesError, 17, "Unix attributes error: /p"},
      {ExtractionKind::SymbolicLinkError, 18, "Symbolic link error: /p"},
      {ExtractionKind::UnsupportedVersion, 19, "Unsupported version: /p"},
      {ExtractionKind::FileNotWritten, 20, "Could not write file: /p"},
  };
  for (ExtractionCase const& c : extractionCases) {
    EXPECT_EQ(static_cast<uint32_t>(c.kind), c.number) << c.text;
    EXPECT_EQ(FormatExtractionErrorText({c.kind, P("/p")}).GetStdString(), c.text);
  }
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
