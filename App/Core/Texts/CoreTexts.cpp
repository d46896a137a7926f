/*
 * Builds the English texts for counts, backup and extraction failures, byte sizes, remaining time
 * and the pruning summary. Most count texts go through CountText, which picks a zero, singular or
 * plural form and fills the number into a "%*%" placeholder with Main::Format. Texts with two
 * numbers use positional placeholders such as "%$1$*%". Failure texts add the system's reason when
 * an error number was given, and backup failures may add a paragraph on full disk access. The
 * switches on error kinds stop at CHECK(false) for a value that matches no case.
 */
#include "Core/Texts/CoreTexts.hpp"

#include <iomanip>
#include <locale>
#include <sstream>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Format.hpp"
#include "Platform/SystemError.hpp"

namespace Main::Core {

namespace {

// A null zero text makes 0 fall through to the plural, so FormatSuccessCountText(0) gives "0 items
// backed up successfully". Negative counts use the plural too.
Main::String CountText(long long n, char const* zero, char const* one, char const* many) {
  if (n == 0 && zero != nullptr) {
    return Main::String(zero);
  }
  if (n == 1) {
    return Main::String(one);
  }
  // The plural text holds one "%*%" placeholder, which gets n, for example "5 backups".
  return Main::Format(Main::String(many), static_cast<int64_t>(n));
}

char const* BackupErrorKindText(Backuper::ErrorKind kind) {
  using Backuper::ErrorKind;
  switch (kind) {
    case ErrorKind::BadSourceFileKind:
      return "Bad file kind of source path";
    case ErrorKind::NoSourceName:
      return "Could not get file name from source path";
    case ErrorKind::SourceIsLoop:
      return "Source path is a loop";
    case ErrorKind::SourceNotAbsolute:
      return "Source path is not absolute";
    case ErrorKind::SourceNotReadable:
      return "Could not read source path";
    case ErrorKind::SourceTildeFailed:
      return "Tilde expansion failed for source path";
    case ErrorKind::DestinationFileExists:
      return "Destination path file exists";
    case ErrorKind::DestinationNotAbsolute:
      return "Destination path is not absolute";
    case ErrorKind::DestinationTildeFailed:
      return "Tilde expansion failed for destination path";
    case ErrorKind::DestinationInsideSource:
      return "Destination path is inside source path";
    case ErrorKind::DirectoryNotCreated:
      return "Could not create directory";
    case ErrorKind::FileNotDeleted:
      return "Could not delete file";
    case ErrorKind::BadKindOfFile:
      return "Bad kind of file";
    case ErrorKind::FileNotRead:
      return "Could not read file";
    case ErrorKind::FileNotWritten:
      return "Could not write file";
  }
  // Reached only for a value outside the enumerators, since every case returns.
  CHECK(false);
  return "";
}

char const* ExtractionErrorFormat(Extractor::ErrorKind kind) {
  using Extractor::ErrorKind;
  switch (kind) {
    case ErrorKind::DirectoryNotCreated:
      // Each format has one "%*%" that FormatExtractionErrorText fills with the error's path.
      return "Could not create directory: %*%";
    case ErrorKind::SymbolicLinkNotCreated:
      return "Could not create symbolic link: %*%";
    case ErrorKind::DangerousSubpath:
      return "Dangerous subpath: %*%";
    case ErrorKind::FileNotDeleted:
      return "Could not delete file: %*%";
    case ErrorKind::UnexpectedExtendedAttributesSubpath:
      return "Unexpected extended attributes subpath: %*%";
    case ErrorKind::SuspiciousExtendedAttributesTarget:
      return "Suspicious extended attributes target: %*%";
    case ErrorKind::ExtendedAttributesError:
      return "Extended attributes error: %*%";
    case ErrorKind::FileAlreadyExists:
      return "File already exists: %*%";
    case ErrorKind::MacAttributesError:
      return "Additional Mac attributes error: %*%";
    case ErrorKind::ExtendedMacAttributesError:
      return "Extended Mac attributes error: %*%";
    case ErrorKind::FileNotRead:
      return "Could not read file: %*%";
    case ErrorKind::SubpathNotRead:
      return "Could not read subpath: %*%";
    case ErrorKind::BadSubpath:
      return "Bad subpath: %*%";
    case ErrorKind::BadSubpathFileKind:
      return "Bad subpath file kind: %*%";
    case ErrorKind::SuspiciousSubpath:
      return "Suspicious subpath: %*%";
    case ErrorKind::EncryptedStreamError:
      return "Please check that you're using the same secret key that was used to encrypt the backup.\n\n"
             "Stream error: %*%";
    case ErrorKind::PlaintextStreamError:
      return "Plaintext stream error: %*%";
    case ErrorKind::UnixAttributesError:
      return "Unix attributes error: %*%";
    case ErrorKind::SymbolicLinkError:
      return "Symbolic link error: %*%";
    case ErrorKind::UnsupportedVersion:
      return "Unsupported version: %*%";
    case ErrorKind::FileNotWritten:
      return "Could not write file: %*%";
  }
  // As above, only a value that matches no case gets here.
  CHECK(false);
  return "";
}

// The full-disk-access setting exists on macOS only.
bool SystemHasFullDiskAccessSetting() {
#if defined(__APPLE__)
  return true;
#else
  return false;
#endif
}

}  // namespace

// "No backups yet" for 0, "1 backup" for 1, and "N backups" otherwise.
Main::String FormatBackupCountText(long long n) { return CountText(n, "No backups yet", "1 backup", "%*% backups"); }

Main::String FormatSelectionCountText(long long n) {
  return CountText(n, "No items selected", "1 item selected", "%*% items selected");
}

Main::String FormatSuccessCountText(long long n) {
  return CountText(n, nullptr, "1 item backed up successfully", "%*% items backed up successfully");
}

Main::String FormatUnmeasuredCountText(long long n) {
  return CountText(n, nullptr, "1 unmeasured item", "%*% unmeasured items");
}

Main::String FormatMinuteCountText(long long n) { return CountText(n, nullptr, "1 minute", "%*% minutes"); }

Main::String FormatHourCountText(long long n) { return CountText(n, nullptr, "1 hour", "%*% hours"); }

Main::String FormatPreparingCountText(long long n) {
  // There is no singular form, so 1 gives "Preparing to back up 1 items".
  return Main::Format(Main::String("Preparing to back up %*% items"), static_cast<int64_t>(n));
}

Main::String FormatPartialSuccessText(long long succeeded, long long total) {
  // Positional placeholders: 3 and 5 give "3 of 5 items backed up successfully".
  return Main::Format(Main::String("%$1$*% of %$2$*% items backed up successfully"), static_cast<int64_t>(succeeded),
                      static_cast<int64_t>(total));
}

namespace {

// The system's reason after a message, when it gave one.
Main::String AppendSystemReason(Main::String const& text, int systemError) {
  if (systemError == 0) {
    return text;
  }
  // For example, "Could not write file: /a/b" with error number 28 becomes "Could not write file:
  // /a/b (<system text for 28>)".
  return Main::Format(Main::String("%*% (%*%)"), text, Main::String(Platform::GetSystemErrorText(systemError)));
}

}  // namespace

Main::String FormatBackupErrorText(Backuper::Error const& error) {
  // The text is the kind's text, ": ", then the path, with the system reason after it when the
  // error carries one.
  return AppendSystemReason(Main::Format(Main::String("%*%: %*%"), Main::String(BackupErrorKindText(error.kind)),
                                         error.path.GetString()),
                            error.systemError);
}

Main::String FormatFailedToBackUpItemText(Main::String const& title, std::vector<Backuper::Error> const& errors) {
  return AppendFullDiskAccessHint(Main::Format(Main::String("Failed to back up \"%*%\"."), title), errors);
}

Main::String FormatFailedToBackUpCountText(long long count, std::vector<Backuper::Error> const& errors) {
  // Only 1 gets the singular; 0 gives "Failed to back up 0 items.".
  Main::String const text = count == 1 ? Main::String("Failed to back up 1 item.")
                                       : Main::Format(Main::String("Failed to back up %*% items."),
                                                      static_cast<int64_t>(count));
  return AppendFullDiskAccessHint(text, errors);
}

Main::String AppendFullDiskAccessHint(Main::String const& text, std::vector<Backuper::Error> const& errors) {
  // The platform decides whether the hint can appear at all; see SystemHasFullDiskAccessSetting.
  return AppendFullDiskAccessHint(text, errors, SystemHasFullDiskAccessSetting());
}

// The setting comes in as a parameter, so the result does not depend on the platform the code runs
// on.
Main::String AppendFullDiskAccessHint(Main::String const& text, std::vector<Backuper::Error> const& errors,
                                      bool systemHasFullDiskAccessSetting) {
  if (!systemHasFullDiskAccessSetting) {
    return text;
  }
  bool readFailure = false;
  // One source or file read failure anywhere in the list is enough for the hint; other kinds never
  // add it.
  for (Backuper::Error const& error : errors) {
    readFailure = readFailure || error.kind == Backuper::ErrorKind::SourceNotReadable ||
                  error.kind == Backuper::ErrorKind::FileNotRead;
  }
  if (!readFailure) {
    return text;
  }
  return Main::Format(
      Main::String("%*%\n\nIf you're trying to back up files from a protected location, please check that Full Disk "
                   "Access is enabled for Quorvane.\n\nFull Disk Access is controlled via the System Preferences "
                   "app, under Security & Privacy > Privacy > Full Disk Access."),
      text);
}

Main::String FormatExtractionErrorText(Extractor::Error const& error) {
  return AppendSystemReason(Main::Format(Main::String(ExtractionErrorFormat(error.kind)), error.path.GetString()),
                            error.systemError);
}

Main::String FormatPruningSummaryText(History::PruningInfo const& summary) {
  // Zero backups give a fixed sentence without a size, so FormatByteSizeText is not called.
  if (summary.backupCount == 0) {
    return Main::String("No matching old backups.");
  }
  Main::String const size = FormatByteSizeText(summary.byteCount);
  if (summary.backupCount == 1) {
    return Main::Format(Main::String("1 backup with a size of %*% will be removed."), size);
  }
  return Main::Format(Main::String("%$1$*% backups with a combined size of %$2$*% will be removed."),
                      static_cast<int64_t>(summary.backupCount), size);
}

Main::String FormatByteSizeText(long long bytes) {
  // Up to 999 the exact count is shown, for example "999 bytes"; from 1000 on, decimal units of
  // 1000 are used.
  if (bytes <= 999) {
    return Main::Format(Main::String("%*% bytes"), static_cast<int64_t>(bytes));
  }
  static char const* const units[] = {"KB", "MB", "GB", "TB", "PB"};
  long long v = bytes;
  long long previous = 0;
  size_t u = 0;
  // Each pass divides by 1000 until the value left is under a million, so previous / 1000 lands in
  // [1, 1000) in units[u]. For example, 2,500,000: previous 2,500,000, v 2,500, u 1; next pass
  // previous 2,500, v 2, stop, giving 2.50 MB.
  for (;;) {
    previous = v;
    v = previous / 1000;
    if (previous < 1000000) {
      break;
    }
    ++u;
    // Past PB the unit stays PB, and the number shown simply grows.
    if (u >= std::size(units)) {
      u = std::size(units) - 1;
      break;
    }
  }
  std::ostringstream stream;
  // The classic locale keeps the decimal point a "." whatever the user's locale is.
  stream.imbue(std::locale::classic());
  // Decimals shrink as the whole part grows: 1500 bytes gives "1.50 KB", 25,000 gives "25.0 KB"
  // and 250,000 gives "250 KB".
  stream << std::fixed << std::setprecision(v <= 9 ? 2 : v <= 99 ? 1 : 0) << (static_cast<double>(previous) / 1000.0);
  return Main::Format(Main::String("%$1$*% %$2$*%"), Main::MakeStringFromStream(stream), Main::String(units[u]));
}

Main::String FormatRemainingTimeText(long long seconds) {
  // Under one minute no number is shown.
  if (seconds <= 59) {
    return Main::String("less than a minute remaining");
  }
  if (seconds <= 3599) {
    // Minutes are truncated, so 119 seconds gives "1 minute remaining".
    return Main::Format(Main::String("%*% remaining"), FormatMinuteCountText(seconds / 60));
  }
  if (seconds <= 86399) {
    // Zero minutes are still written: 3,700 s gives "1 hour 1 minute remaining" and 7,200 s gives
    // "2 hours 0 minutes remaining".
    return Main::Format(Main::String("%$1$*% %$2$*% remaining"), FormatHourCountText(seconds / 3600),
                        FormatMinuteCountText((seconds / 60) % 60));
  }
  // From one day on, minutes are dropped: 90,000 s gives "1 day 1 hour remaining" and 200,000 s
  // gives "2 days 7 hours remaining".
  Main::String const days = seconds < 172800 ? Main::String("1 day")
                                             : Main::Format(Main::String("%*% days"),
                                                            static_cast<int64_t>(seconds / 86400));
  return Main::Format(Main::String("%$1$*% %$2$*% remaining"), days, FormatHourCountText((seconds / 3600) % 24));
}

}  // namespace Main::Core
