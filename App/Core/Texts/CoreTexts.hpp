// The English texts the screens show for core results: counts, failures, byte
// sizes, remaining time, days and times of backups and the pruning summary.
// Numbers are plain decimal (no grouping). Days and times follow the user's
// locale; those functions run on the main thread.
#pragma once

#include <QLocale>

#include <vector>

#include "CommonCpp/String.hpp"
#include "Core/Backuper/Error.hpp"
#include "Core/Extractor/Error.hpp"
#include "Core/History/Date.hpp"
#include "Core/History/PruningInfo.hpp"

namespace Main::Core {

// A backup's date and time as its file name gives them.
struct BackupDateTime {
  long long year = 0;
  long long month = 0;
  long long day = 0;
  long long hour = 0;
  long long minute = 0;
};

Main::String FormatBackupCountText(long long n);      // "No backups yet", "1 backup", "N backups"
Main::String FormatSelectionCountText(long long n);   // "No items selected", "1 item selected", ...
Main::String FormatSuccessCountText(long long n);     // "1 item backed up successfully", ...
Main::String FormatUnmeasuredCountText(long long n);  // "1 unmeasured item", ...
Main::String FormatMinuteCountText(long long n);      // "1 minute", "N minutes"
Main::String FormatHourCountText(long long n);        // "1 hour", "N hours"
Main::String FormatPreparingCountText(long long n);   // "Preparing to back up N items"
Main::String FormatPartialSuccessText(long long succeeded, long long total);

Main::String FormatBackupErrorText(Backuper::Error const& error);
Main::String FormatFailedToBackUpItemText(Main::String const& title, std::vector<Backuper::Error> const& errors);
Main::String FormatFailedToBackUpCountText(long long count, std::vector<Backuper::Error> const& errors);
// Adds the paragraph on the system's full-disk-access setting when an error
// is a read failure and the system has that setting (this one does not).
Main::String AppendFullDiskAccessHint(Main::String const& text, std::vector<Backuper::Error> const& errors);
Main::String AppendFullDiskAccessHint(Main::String const& text, std::vector<Backuper::Error> const& errors,
                                      bool systemHasFullDiskAccessSetting);
Main::String FormatExtractionErrorText(Extractor::Error const& error);

Main::String FormatPruningSummaryText(History::PruningInfo const& summary);
Main::String FormatByteSizeText(long long bytes);
Main::String FormatRemainingTimeText(long long seconds);

// "Today", "Yesterday" (the local date 86,400 seconds ago), or the long date.
Main::String FormatDayText(History::Date const& date);
// Day text (long date), ", ", short time.
Main::String FormatDateTimeListText(BackupDateTime const& dateTime);
// Day text (medium date), ", ", short time.
Main::String FormatDateTimeText(BackupDateTime const& dateTime);
// Short time only.
Main::String FormatTimeText(BackupDateTime const& dateTime);

// Makes the date and time texts use the locale instead of the user's; null
// restores the user's. The locale must stay alive until replaced. For tests.
void SetTextLocaleForTesting(QLocale const* locale);

}  // namespace Main::Core
