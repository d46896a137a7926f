/*
 * Tests the file names of backups in a destination, each made of a base, date, time, optional
 * suffix and an extension per kind. ParseBackupFileNameQ reads every name the grammar allows for a
 * given base. IsWrittenBackupFileName narrows that to the form the program itself writes and may
 * prune, and MakeBackupFileName writes that form. MakeTemporaryBackupFileName and
 * IsTemporaryBackupFileName cover the hidden names used while a backup is still being written.
 * IsNewerBackup orders parsed names newest first, and the tests check that each writer's output
 * parses back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Monitor/BackupFileName.hpp"

namespace Main::Core::Monitor {
namespace {

// Wraps text as a path, since file names and bases are passed as paths.
FileSystem::Path P(std::string const& text) { return FileSystem::MakePath(text); }

// One parse expectation. Kind, date, time and suffix are compared only when parses is true, and a
// null suffix means none is expected.
struct ParseCase {
  char const* fileName;
  char const* base;
  bool parses;
  BackupKind kind = BackupKind::Zip;
  long long date = 0;  // YYYYMMDD
  long long time = 0;  // HHMM
  char const* suffix = nullptr;
};

TEST(BackupFileNameTest, ParsesWhatTheGrammarAcceptsOnly) {
  // The base must match exactly and be followed by '-' or '_'. Then comes an 8-digit date from
  // 1900, with month 1 to 12 and day 1 to 31, then '-' or '_', then a 4-digit time with hour 0 to
  // 23 and minute 0 to 59. An optional suffix after '-' or '_' may be any text or empty, and the
  // name ends in a lower-case '.zip' or '.encrypted'. A character glued to the time, as in
  // '0907x', is refused.
  std::vector<ParseCase> const cases = {
      {"Documents-20240315-0907.zip", "Documents", true, BackupKind::Zip, 20240315, 907},
      {"Documents_20240315_0907.zip", "Documents", true, BackupKind::Zip, 20240315, 907},
      {"Documents-20240315_0907.encrypted", "Documents", true, BackupKind::Encrypted, 20240315, 907},
      {"Documents-20240315-0907-2.zip", "Documents", true, BackupKind::Zip, 20240315, 907, "2"},
      {"Documents-20240315-0907_999.zip", "Documents", true, BackupKind::Zip, 20240315, 907, "999"},
      {"Documents-20240315-0907-.zip", "Documents", true, BackupKind::Zip, 20240315, 907, ""},
      {"Documents-20240315-0907-old.zip", "Documents", true, BackupKind::Zip, 20240315, 907, "old"},
      {"Documents-19991231-2359.zip", "Documents", true, BackupKind::Zip, 19991231, 2359},
      {"Documents-19000101-0000.zip", "Documents", true, BackupKind::Zip, 19000101, 0},
      {"Documents-20240231-1200.zip", "Documents", true, BackupKind::Zip, 20240231, 1200},  // day not checked per month
      {"my.docs-20240315-0907.zip", "my.docs", true, BackupKind::Zip, 20240315, 907},
      {"Dokumente für Ärzte-20240315-0907.zip", "Dokumente für Ärzte", true, BackupKind::Zip, 20240315, 907},
      {"写真-20261213-1405-3.encrypted", "写真", true, BackupKind::Encrypted, 20261213, 1405, "3"},
      {".config-20240315-0907.zip", ".config", true, BackupKind::Zip, 20240315, 907},
      // Refused.
      {"Documents-20240315-0907.tar", "Documents", false},
      {"Documents-20240315-0907.ZIP", "Documents", false},
      {"Documents-20240315-0907.Encrypted", "Documents", false},
      {"Documents-20240315-0907", "Documents", false},
      {"Documents2-20240315-0907.zip", "Documents", false},
      {"Doc-20240315-0907.zip", "Documents", false},
      {"Documents-20240315-0907.zip", "Doc", false},
      {"Documents-2024031-0907.zip", "Documents", false},
      {"Documents-20241315-0907.zip", "Documents", false},
      {"Documents-20240015-0907.zip", "Documents", false},
      {"Documents-20240300-0907.zip", "Documents", false},
      {"Documents-20240332-0907.zip", "Documents", false},
      {"Documents-18991231-2359.zip", "Documents", false},
      {"Documents-20240315-0960.zip", "Documents", false},
      {"Documents-20240315-2400.zip", "Documents", false},
      {"Documents-20240315-907.zip", "Documents", false},
      {"Documents-20240315-0907x.zip", "Documents", false},
      {"Documents.20240315-0907.zip", "Documents", false},
      {"Documents-2024O315-0907.zip", "Documents", false},
      {"Documents-20240315.zip", "Documents", false},
      // Names a backup is written under until it is complete.
      {".Documents-20240315-0907.zip.partial", "Documents", false},
      {".Documents-20240315-0907.zip.partial", ".Documents", false},
      {".Documents-20240315-0907.zip.2.partial", "Documents", false},
  };
  // SCOPED_TRACE names the file in every failure message, and a case that does not parse skips the
  // field checks.
  for (ParseCase const& c : cases) {
    SCOPED_TRACE(c.fileName);
    std::optional<BackupFileNameFields> const fields = ParseBackupFileNameQ(P(c.fileName), P(c.base));
    ASSERT_EQ(fields.has_value(), c.parses);
    if (!fields) {
      continue;
    }
    EXPECT_EQ(fields->kind, c.kind);
    // The fields are folded back into the table's numbers: year 2024, month 3 and day 15 give
    // 2024*10000 + 3*100 + 15 = 20240315, and hour 9 with minute 7 gives 907.
    EXPECT_EQ(fields->year * 10000 + fields->month * 100 + fields->day, c.date);
    EXPECT_EQ(fields->hour * 100 + fields->minute, c.time);
    // An empty suffix, as in '-.zip', is present and empty, which is not the same as a name with
    // no suffix.
    ASSERT_EQ(fields->suffix.has_value(), c.suffix != nullptr);
    if (c.suffix) {
      EXPECT_EQ(fields->suffix->GetStdString(), c.suffix);
    }
  }
}

TEST(BackupFileNameTest, WritesNamesThatParseBack) {
  struct Case {
    Main::DateTime time;
    BackupKind kind;
    char const* expected;
  };
  // Writing uses '-' separators, zero-pads every field and drops the seconds, so 9:07:42 becomes
  // '0907'.
  std::vector<Case> const cases = {
      {{2024, 3, 15, 9, 7, 42}, BackupKind::Zip, "Documents-20240315-0907.zip"},
      {{2024, 12, 31, 23, 59, 0}, BackupKind::Encrypted, "Documents-20241231-2359.encrypted"},
      {{1999, 1, 1, 0, 0, 0}, BackupKind::Zip, "Documents-19990101-0000.zip"},
  };
  for (Case const& c : cases) {
    // Each written name must parse back under the same base with the same kind and minute, and
    // with no suffix.
    FileSystem::Path const name = MakeBackupFileName(P("Documents"), c.time, c.kind);
    EXPECT_EQ(name.GetStdString(), c.expected);
    std::optional<BackupFileNameFields> const fields = ParseBackupFileNameQ(name, P("Documents"));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->kind, c.kind);
    EXPECT_EQ(fields->minute, c.time.minute);
    EXPECT_FALSE(fields->suffix);
  }
}

TEST(BackupFileNameTest, PrunesOnlyTheWritersForm) {
  // Every name here parses. Only names with '-' separators and a suffix that is a plain decimal
  // number from 2 to 999, with no sign or leading zero, count as written; 1, 1000, '007', text and
  // an empty suffix do not.
  std::vector<std::pair<char const*, bool>> const cases = {
      {"Documents-20240315-0907.zip", true},
      {"Documents-20240315-0907.encrypted", true},
      {"Documents-20240315-0907-2.zip", true},
      {"Documents-20240315-0907-10.zip", true},
      {"Documents-20240315-0907-999.encrypted", true},
      // Read as backups, but never written by the program.
      {"Documents-20240315-0907-1.zip", false},
      {"Documents-20240315-0907-0.zip", false},
      {"Documents-20240315-0907-007.zip", false},
      {"Documents-20240315-0907-02.zip", false},
      {"Documents-20240315-0907-1000.zip", false},
      {"Documents-20240315-0907-+5.zip", false},
      {"Documents-20240315-0907--5.zip", false},
      {"Documents-20240315-0907-.zip", false},
      {"Documents-20240315-0907-final.zip", false},
      {"Documents-20240315-0907-2-final.zip", false},
      {"Documents-20240315-0907_2.zip", false},
      {"Documents_20240315-0907.zip", false},
      {"Documents-20240315_0907.zip", false},
  };
  for (auto const& [name, written] : cases) {
    SCOPED_TRACE(name);
    // Pruning is stricter than reading, so each case first shows that the name is read as a
    // backup.
    EXPECT_TRUE(ParseBackupFileNameQ(P(name), P("Documents")));
    EXPECT_EQ(IsWrittenBackupFileName(P(name), P("Documents")), written);
  }
  // A name with another base is neither read nor counted as written for this base.
  EXPECT_FALSE(IsWrittenBackupFileName(P("Documents-20240315-0907.zip"), P("Doc")));
}

TEST(BackupFileNameTest, TemporaryNamesAreHiddenFitAndBelongToOneItem) {
  // A temporary name is the final name with a '.' in front and '.partial' at the end. Attempt 1
  // adds nothing more, while a later attempt adds '.' and its number.
  EXPECT_EQ(MakeTemporaryBackupFileName(P("Docs-20261213-1405.zip"), P("Docs"), 1).GetStdString(),
            ".Docs-20261213-1405.zip.partial");
  EXPECT_EQ(MakeTemporaryBackupFileName(P("Docs-20261213-1405-2.encrypted"), P("Docs"), 100).GetStdString(),
            ".Docs-20261213-1405-2.encrypted.100.partial");

  // A base whose final name takes exactly 255 bytes: the temporary name cuts
  // the base, not the date, and takes 255 bytes too; a cut never splits a
  // character ("é" is two bytes).
  for (std::string const& base : {std::string(237, 'a'), std::string(1, 'b') + [] {
         std::string text;
         for (int i = 0; i < 118; ++i) {
           text += "é";
         }
         return text;
       }()}) {
    // Both bases take 237 bytes: 237 letters, or 'b' plus 118 two-byte characters. With the
    // 18-byte '-20261213-1405.zip' the final name is 255 bytes. The leading '.' and '.partial' add
    // 9 bytes and an attempt number adds more, so the base must lose at least that much. In the
    // second base a cut may lose one more byte to land on a character boundary, which is why 254
    // is allowed.
    SCOPED_TRACE(base.size());
    std::string const name = base + "-20261213-1405.zip";
    ASSERT_EQ(name.size(), 255u);
    for (int attempt : {1, 2, 100}) {
      std::string const temporary = MakeTemporaryBackupFileName(P(name), P(base), attempt).GetStdString();
      EXPECT_LE(temporary.size(), 255u);
      EXPECT_GE(temporary.size(), 254u);
      EXPECT_EQ(temporary.front(), '.');
      // The attempt number appears only from attempt 2 on.
      EXPECT_TRUE(temporary.ends_with("-20261213-1405.zip" + (attempt > 1 ? "." + std::to_string(attempt) : "") +
                                      ".partial"));
      // kept is what remains of the base between the leading '.' and the date; it must be a proper
      // prefix of the base.
      std::string const kept = temporary.substr(1, temporary.find("-20261213") - 1);
      EXPECT_TRUE(base.starts_with(kept) && kept.size() < base.size());
      // The first dropped byte must not be a UTF-8 continuation byte (10xxxxxx), so the cut falls
      // between characters.
      EXPECT_NE(static_cast<unsigned char>(base[kept.size()]) & 0xC0, 0x80);
      EXPECT_FALSE(ParseBackupFileNameQ(P(temporary), P(base)));
      EXPECT_TRUE(IsTemporaryBackupFileName(P(temporary), P(base)));
      // Another item's base that is a shorter prefix takes it only when its
      // own temporary name is that very name.
      EXPECT_FALSE(IsTemporaryBackupFileName(P(temporary), P(base.substr(0, 100))));
    }
    // A folder that takes fewer bytes cuts more.
    std::string const shorter = MakeTemporaryBackupFileName(P(name), P(base), 1, 143).GetStdString();
    // The fourth argument is the byte limit for names in the folder. A name cut to fit 143 bytes
    // is recognised only when checked with that same limit.
    EXPECT_LE(shorter.size(), 143u);
    EXPECT_TRUE(IsTemporaryBackupFileName(P(shorter), P(base), 143));
    EXPECT_FALSE(IsTemporaryBackupFileName(P(shorter), P(base)));
  }

  struct Case {
    char const* name;
    bool isTemporary;
  };
  // Inside a temporary name only the writer's form is accepted, with an attempt number from 2 to
  // 100 and no leading zero, so '.1', '.02' and '.101' are refused.
  std::vector<Case> const cases = {
      {".Documents-20240315-0907.zip.partial", true},
      {".Documents-20240315-0907-2.encrypted.partial", true},
      {".Documents-20240315-0907.zip.2.partial", true},
      {".Documents-20240315-0907-999.zip.100.partial", true},
      {".Documents-20240315-0907.zip.1.partial", false},
      {".Documents-20240315-0907.zip.02.partial", false},
      {".Documents-20240315-0907.zip.101.partial", false},
      {".Documents-20240315-0907-final.zip.partial", false},
      {".Documents-20240315-0907-007.zip.partial", false},
      {".Documents_20240315_0907.zip.partial", false},
      {".Documents-20240315-0907.zip", false},
      {"Documents-20240315-0907.zip.partial", false},
      {".Documents2-20240315-0907.zip.partial", false},
      // A shorter base is a cut only where the name would not fit otherwise.
      {".Doc-20240315-0907.zip.partial", false},
      {".Documents-20240315-0907.zip.partial.partial", false},
  };
  // Each name is also checked not to parse as a backup, so a temporary file never counts as a
  // finished one.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsTemporaryBackupFileName(P(c.name), P("Documents")), c.isTemporary);
    EXPECT_FALSE(ParseBackupFileNameQ(P(c.name), P("Documents")));
  }
}

TEST(BackupFileNameTest, SortsNewestFirstWithSuffixesBeforeThePlainName) {
  // Expected order, newest first; every name of the same minute as its
  // neighbours unless the minute differs.
  std::vector<std::string> const expected = {
      "D-20240316-0000.zip",      // a later day
      "D-20240315-0908.zip",      // a later minute
      "D-20240315-0907-10.zip",   // numbers, larger first
      "D-20240315-0907-9.zip",    //
      "D-20240315-0907-2x.zip",   // same number: greater text first
      "D-20240315-0907-2.zip",    //
      "D-20240315-0907-old.zip",  // no number: bytes, greater first
      "D-20240315-0907-ol.zip",   // a prefix after the longer text
      "D-20240315-0907-.zip",     // empty suffix: no number, smallest text
      "D-20240315-0907.zip",      // no suffix last
      "D-20231231-2359-3.zip",
  };
  std::vector<BackupFileNameFields> fields;
  for (std::string const& name : expected) {
    // Each expected name must parse under base 'D' before the sort is tried.
    std::optional<BackupFileNameFields> const parsed = ParseBackupFileNameQ(P(name), P("D"));
    ASSERT_TRUE(parsed) << name;
    fields.push_back(*parsed);
  }
  // Reversing and then rotating by four gives an order that is neither sorted nor simply reversed,
  // so the sort has real work to do.
  std::vector<BackupFileNameFields> shuffled(fields.rbegin(), fields.rend());
  std::rotate(shuffled.begin(), shuffled.begin() + 4, shuffled.end());
  // IsNewerBackup acts as a strict less-than for newest first, and sorting with it must restore
  // the listed order.
  std::sort(shuffled.begin(), shuffled.end(),
            [](BackupFileNameFields const& a, BackupFileNameFields const& b) { return IsNewerBackup(a, b); });
  EXPECT_EQ(shuffled, fields);

  // A Zip and an encrypted backup of one minute without suffixes are equal.
  BackupFileNameFields const zip = *ParseBackupFileNameQ(P("D-20240315-0907.zip"), P("D"));
  BackupFileNameFields const encrypted = *ParseBackupFileNameQ(P("D-20240315-0907.encrypted"), P("D"));
  // Neither is newer than the other, so the kind plays no part in the order.
  EXPECT_FALSE(IsNewerBackup(zip, encrypted));
  EXPECT_FALSE(IsNewerBackup(encrypted, zip));
}

}  // namespace
}  // namespace Main::Core::Monitor
