// Days and times of backups, written in the user's locale: the long date style
// (the locale's long date without the weekday), the medium style (the same
// with an abbreviated month name) and the short time style.
#include <QDate>
#include <QTime>

#include <atomic>
#include <optional>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/String.hpp"
#include "CommonCpp/Time.hpp"
#include "Core/Texts/CoreTexts.hpp"

namespace Main::Core {

namespace {

std::atomic<QLocale const*> testLocale{nullptr};

QLocale GetTextLocale() {
  QLocale const* const locale = testLocale.load();
  return locale != nullptr ? *locale : QLocale();
}

enum class DateStyle { Long, Medium };

bool IsLetterRun(QString const& pattern, qsizetype at, QChar letter, qsizetype& length) {
  length = 0;
  while (at + length < pattern.size() && pattern[at + length] == letter) {
    ++length;
  }
  return length > 0;
}

bool IsSeparator(QChar c) { return c.isSpace() || c == u',' || c == u'\u060C' || c == u'\u3001'; }

// The locale's long date pattern without its weekday; for the medium style the
// month name is abbreviated as well. Quoted literal text stays as it is.
QString MakeDatePattern(QLocale const& locale, DateStyle style) {
  QString pattern = locale.dateFormat(QLocale::LongFormat);
  QString result;
  bool quoted = false;
  for (qsizetype i = 0; i < pattern.size();) {
    QChar const c = pattern[i];
    if (c == u'\'') {
      quoted = !quoted;
      result.append(c);
      ++i;
      continue;
    }
    qsizetype run = 0;
    if (!quoted && IsLetterRun(pattern, i, u'd', run) && run >= 3) {
      // A weekday name: drop it with the separators after it, or, at the end
      // of the pattern, with the separators before it.
      i += run;
      qsizetype after = i;
      while (after < pattern.size() && IsSeparator(pattern[after])) {
        ++after;
      }
      if (after == pattern.size()) {
        while (!result.isEmpty() && IsSeparator(result.back())) {
          result.chop(1);
        }
      }
      i = after;
      continue;
    }
    if (!quoted && style == DateStyle::Medium && IsLetterRun(pattern, i, u'M', run) && run == 4) {
      result.append(QStringLiteral("MMM"));
      i += run;
      continue;
    }
    if (!quoted && IsLetterRun(pattern, i, c, run) && c.isLetter()) {
      result.append(pattern.mid(i, run));
      i += run;
      continue;
    }
    result.append(c);
    ++i;
  }
  return result.trimmed();
}

// The locale's short time pattern with hours and minutes alone: some locales
// (the C locale among them) put seconds in it, and backups are timed to the
// minute. A seconds field goes with the separator before it.
QString MakeTimePattern(QLocale const& locale) {
  QString const pattern = locale.timeFormat(QLocale::ShortFormat);
  QString result;
  bool quoted = false;
  for (qsizetype i = 0; i < pattern.size();) {
    QChar const c = pattern[i];
    if (c == u'\'') {
      quoted = !quoted;
      result.append(c);
      ++i;
      continue;
    }
    qsizetype run = 0;
    if (!quoted && (IsLetterRun(pattern, i, u's', run) || IsLetterRun(pattern, i, u'z', run))) {
      while (!result.isEmpty() && (result.back() == u':' || result.back() == u'.')) {
        result.chop(1);
      }
      i += run;
      continue;
    }
    result.append(c);
    ++i;
  }
  return result.trimmed();
}

Main::String FormatDate(History::Date const& date, DateStyle style) {
  QDate const day(static_cast<int>(date.year), static_cast<int>(date.month), static_cast<int>(date.day));
  if (!day.isValid() || date.year < 1 || date.year > 9999) {
    // Not a calendar day: show the numbers rather than nothing.
    return Main::String(QStringLiteral("%1-%2-%3")
                            .arg(date.year, 4, 10, QLatin1Char('0'))
                            .arg(date.month, 2, 10, QLatin1Char('0'))
                            .arg(date.day, 2, 10, QLatin1Char('0'))
                            .toStdString());
  }
  QLocale const locale = GetTextLocale();
  return Main::MakeString(locale.toString(day, MakeDatePattern(locale, style)));
}

Main::String FormatDay(History::Date const& date, DateStyle style) {
  int64_t const now = Main::GetUnixTime();
  std::optional<Main::DateTime> const today = Main::MakeLocalDateTimeQ(now);
  std::optional<Main::DateTime> const yesterday = Main::MakeLocalDateTimeQ(now - 86400);
  CHECK(today && yesterday);
  if (date.year == today->year && date.month == today->month && date.day == today->day) {
    return Main::MakeStringFromLiteral("Today");
  }
  if (date.year == yesterday->year && date.month == yesterday->month && date.day == yesterday->day) {
    return Main::MakeStringFromLiteral("Yesterday");
  }
  return FormatDate(date, style);
}

}  // namespace

void SetTextLocaleForTesting(QLocale const* locale) { testLocale.store(locale); }

Main::String FormatDayText(History::Date const& date) { return FormatDay(date, DateStyle::Long); }

Main::String FormatTimeText(BackupDateTime const& dateTime) {
  QTime const time(static_cast<int>(dateTime.hour), static_cast<int>(dateTime.minute));
  if (!time.isValid()) {
    return Main::String(QStringLiteral("%1:%2")
                            .arg(dateTime.hour, 2, 10, QLatin1Char('0'))
                            .arg(dateTime.minute, 2, 10, QLatin1Char('0'))
                            .toStdString());
  }
  QLocale const locale = GetTextLocale();
  return Main::MakeString(locale.toString(time, MakeTimePattern(locale)));
}

Main::String FormatDateTimeListText(BackupDateTime const& dateTime) {
  return Main::String(FormatDay({dateTime.year, dateTime.month, dateTime.day}, DateStyle::Long).GetStdString() +
                      ", " + FormatTimeText(dateTime).GetStdString());
}

Main::String FormatDateTimeText(BackupDateTime const& dateTime) {
  return Main::String(FormatDay({dateTime.year, dateTime.month, dateTime.day}, DateStyle::Medium).GetStdString() +
                      ", " + FormatTimeText(dateTime).GetStdString());
}

}  // namespace Main::Core
