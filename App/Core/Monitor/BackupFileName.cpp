#include "Core/Monitor/BackupFileName.hpp"

#include <iomanip>
#include <sstream>
#include <string>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/StringOps.hpp"

namespace Main::Core::Monitor {

namespace {

bool IsSeparator(char c) { return c == '-' || c == '_'; }

// The first `count` bytes of text from `position` as a decimal number, when
// there are that many and all are ASCII digits.
std::optional<long long> ReadDigitsQ(std::string const& text, size_t position, size_t count) {
  if (text.size() < position + count) {
    return std::nullopt;
  }
  long long value = 0;
  for (size_t i = position; i < position + count; ++i) {
    char const c = text[i];
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

long long MakeMinuteKey(long long year, long long month, long long day, long long hour, long long minute) {
  return (((year * 100 + month) * 100 + day) * 100 + hour) * 100 + minute;
}

}  // namespace

FileSystem::Path MakeBackupFileName(FileSystem::Path const& base, Main::DateTime const& localTime, BackupKind kind) {
  CHECK(kind == BackupKind::Encrypted || kind == BackupKind::Zip);
  std::ostringstream stream;
  stream << base.GetStdString() << '-' << std::setfill('0') << std::setw(4) << localTime.year << std::setw(2)
         << localTime.month << std::setw(2) << localTime.day << '-' << std::setw(2) << localTime.hour << std::setw(2)
         << localTime.minute << '.' << MakeBackupKindToExtensionDmap().Get(kind).GetStdString();
  return FileSystem::MakePath(stream.str());
}

bool IsWrittenBackupFileName(FileSystem::Path const& fileName, FileSystem::Path const& base) {
  std::optional<BackupFileNameFields> const fields = ParseBackupFileNameQ(fileName, base);
  if (!fields) {
    return false;
  }
  Main::DateTime const time{fields->year, fields->month, fields->day, fields->hour, fields->minute, 0};
  std::string expected = MakeBackupFileName(base, time, fields->kind).GetStdString();
  if (fields->suffix) {
    // The collision number of the output-name chooser: 2 to 999, as
    // std::to_string writes it.
    std::string const& number = fields->suffix->GetStdString();
    std::optional<long long> const value = ReadDigitsQ(number, 0, number.size());
    if (number.empty() || number.size() > 3 || number[0] == '0' || !value || *value < 2) {
      return false;
    }
    size_t const dot = expected.rfind('.');
    CHECK(dot != std::string::npos);
    expected.insert(dot, "-" + number);
  }
  return expected == fileName.GetStdString();
}

FileSystem::Path MakeTemporaryBackupFileName(FileSystem::Path const& name, FileSystem::Path const& base, int attempt,
                                             size_t limit) {
  CHECK(attempt >= 1 && attempt <= 100);
  CHECK(IsWrittenBackupFileName(name, base));
  std::string const& baseText = base.GetStdString();
  std::string const tail = name.GetStdString().substr(baseText.size());
  std::string const ending = (attempt > 1 ? "." + std::to_string(attempt) : std::string()) + ".partial";
  size_t const fixed = 1 + tail.size() + ending.size();
  size_t kept = baseText.size();
  if (fixed + kept > limit) {
    kept = limit > fixed ? limit - fixed : 0;
    // Never half a UTF-8 character: back off while the first byte cut continues one.
    while (kept > 0 && (static_cast<unsigned char>(baseText[kept]) & 0xC0) == 0x80) {
      --kept;
    }
  }
  return FileSystem::MakePath("." + baseText.substr(0, kept) + tail + ending);
}

bool IsTemporaryBackupFileName(FileSystem::Path const& fileName, FileSystem::Path const& base, size_t limit) {
  static std::string const partial = ".partial";
  std::string const& text = fileName.GetStdString();
  if (text.size() <= 1 + partial.size() || text[0] != '.' || !text.ends_with(partial)) {
    return false;
  }
  std::string inner = text.substr(1, text.size() - 1 - partial.size());
  int attempt = 1;
  // A backup name ends with its extension, never with digits: a last
  // extension of digits is the attempt number.
  size_t const dot = inner.rfind('.');
  if (dot != std::string::npos && dot + 1 < inner.size() && inner.size() - dot - 1 <= 3) {
    if (std::optional<long long> const number = ReadDigitsQ(inner, dot + 1, inner.size() - dot - 1)) {
      if (*number < 2 || *number > 100) {
        return false;
      }
      attempt = static_cast<int>(*number);
      inner.resize(dot);
    }
  }
  // The inner name is a prefix of the base (all of it unless cut) and the
  // written tail; each possible split is checked by making the name again.
  std::string const& baseText = base.GetStdString();
  size_t common = 0;
  while (common < baseText.size() && common < inner.size() && baseText[common] == inner[common]) {
    ++common;
  }
  for (size_t kept = common + 1; kept-- > 0;) {
    std::optional<FileSystem::Path> const candidate = FileSystem::MakePathQ(baseText + inner.substr(kept));
    if (candidate && IsWrittenBackupFileName(*candidate, base) &&
        MakeTemporaryBackupFileName(*candidate, base, attempt, limit) == fileName) {
      return true;
    }
  }
  return false;
}

bool ParseBackupFileStem(Main::String const& stem, Main::String const& base, BackupFileNameFields& fields) {
  std::string const& text = stem.GetStdString();
  std::string const& prefix = base.GetStdString();
  if (text.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  size_t position = prefix.size();
  if (position >= text.size() || !IsSeparator(text[position])) {
    return false;
  }
  ++position;

  std::optional<long long> const date = ReadDigitsQ(text, position, 8);
  if (!date) {
    return false;
  }
  position += 8;
  long long const day = *date % 100;
  long long const month = (*date / 100) % 100;
  long long const year = *date / 10000;
  if (day < 1 || day > 31 || month < 1 || month > 12 || *date < 19000000) {
    return false;
  }

  if (position >= text.size() || !IsSeparator(text[position])) {
    return false;
  }
  ++position;

  std::optional<long long> const time = ReadDigitsQ(text, position, 4);
  if (!time) {
    return false;
  }
  position += 4;
  long long const minute = *time % 100;
  long long const hour = *time / 100;
  if (minute > 59 || hour > 23) {
    return false;
  }

  std::optional<Main::String> suffix;
  if (position < text.size()) {
    if (!IsSeparator(text[position])) {
      return false;
    }
    suffix = Main::String(text.substr(position + 1));
  }

  fields.year = year;
  fields.month = month;
  fields.day = day;
  fields.hour = hour;
  fields.minute = minute;
  fields.suffix = std::move(suffix);
  return true;
}

std::optional<BackupFileNameFields> ParseBackupFileNameQ(FileSystem::Path const& fileName,
                                                         FileSystem::Path const& base) {
  std::optional<FileSystem::Path> const extension = FileSystem::GetPathExtensionQ(fileName);
  if (!extension) {
    return std::nullopt;
  }
  std::optional<BackupKind> const kind = FindBackupKindByText(MakeBackupKindToExtensionDmap(), *extension);
  if (!kind) {
    return std::nullopt;
  }
  BackupFileNameFields fields;
  fields.kind = *kind;
  if (!ParseBackupFileStem(FileSystem::MakePathWithoutExtension(fileName).GetString(), base.GetString(), fields)) {
    return std::nullopt;
  }
  return fields;
}

bool IsNewerBackup(long long yearA, long long monthA, long long dayA, long long hourA, long long minuteA,
                   std::optional<Main::String> const& suffixA, long long yearB, long long monthB, long long dayB,
                   long long hourB, long long minuteB, std::optional<Main::String> const& suffixB) {
  long long const keyA = MakeMinuteKey(yearA, monthA, dayA, hourA, minuteA);
  long long const keyB = MakeMinuteKey(yearB, monthB, dayB, hourB, minuteB);
  if (keyA != keyB) {
    return keyA > keyB;
  }
  if (suffixA.has_value() != suffixB.has_value()) {
    return suffixA.has_value();
  }
  if (!suffixA) {
    return false;
  }
  std::optional<int64_t> const numberA = Main::ParseInt64Q(*suffixA);
  std::optional<int64_t> const numberB = Main::ParseInt64Q(*suffixB);
  if (numberA.has_value() != numberB.has_value()) {
    return numberA.has_value();
  }
  if (numberA && *numberA != *numberB) {
    return *numberA > *numberB;
  }
  return suffixA->GetStdString() > suffixB->GetStdString();
}

bool IsNewerBackup(BackupFileNameFields const& a, BackupFileNameFields const& b) {
  return IsNewerBackup(a.year, a.month, a.day, a.hour, a.minute, a.suffix, b.year, b.month, b.day, b.hour, b.minute,
                       b.suffix);
}

}  // namespace Main::Core::Monitor
