/*
 * Checks ScanDestination, which looks in a place's destination folder for backups of that place's
 * source and reports them with sizes, kinds and a byte total, or an error saying why it could not
 * look. Each test builds files in a ScratchFolder, wraps source and destination in a Place through
 * MakePlace, and compares the ScanResult's items, as names relative to the destination, with an
 * expected list. The first test covers which names count as backups and in what order. The second
 * covers an empty destination and each ScanErrorKind with the path it must name.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Monitor/Scanner.hpp"
#include "Support/ScratchFolder.hpp"

namespace Main::Core::Monitor {
namespace {

// Every test place gets the same title and the Zip kind; only the two paths vary between cases.
Place MakePlace(std::string const& source, std::string const& destination) {
  return Place{Main::String("Title"), FileSystem::MakePath(source), FileSystem::MakePath(destination),
               BackupKind::Zip};
}

// Only the byte count matters, since the first test checks item sizes and the total against these
// counts.
void WriteBytes(std::string const& path, size_t count) {
  std::ofstream stream(path, std::ios::binary);
  stream << std::string(count, 'x');
}

// Removes the folder and the one separator after it from each item path, so expectations can be
// plain names; it assumes every item sits directly inside folder.
std::vector<std::string> ListNames(ScanResult const& result, std::string const& folder) {
  std::vector<std::string> names;
  for (BackupItem const& item : result.items) {
    names.push_back(item.path->GetStdString().substr(folder.size() + 1));
  }
  return names;
}

TEST(ScannerTest, ListsOnlyTheItemsBackupsNewestFirst) {
  Main::Testing::ScratchFolder folder;
  folder.MakeFolder("Documents");
  folder.MakeFolder("out");
  std::string const out = folder / "out";
  // The four files expected as backups: in the expected order their sizes are 5, 20, 10 and 1,
  // which sum to the 36 that totalBytes must report.
  WriteBytes(out + "/Documents-20240315-0907.zip", 10);
  WriteBytes(out + "/Documents-20240315-0907-2.encrypted", 20);
  WriteBytes(out + "/Documents_20240316_1200-.zip", 5);
  WriteBytes(out + "/Documents-19991231-2359.zip", 1);
  // Not backups of this item.
  WriteBytes(out + "/Documents-20240315-0907.ZIP", 1);
  WriteBytes(out + "/Documents-18991231-2359.zip", 1);
  WriteBytes(out + "/Doc-20240315-0907.zip", 1);
  WriteBytes(out + "/Documents2-20240315-0907.zip", 1);
  WriteBytes(out + "/.Documents-20240317-0800.zip.partial", 1);
  WriteBytes(out + "/notes.txt", 1);
  // A folder and a symbolic link with backup-style names must be left out too, since only four
  // names appear in the result.
  folder.MakeFolder("out/Documents-20240401-0000.zip");
  folder.MakeLink("out/Documents-20240402-0000.zip", out + "/Documents-20240315-0907.zip");

  ScanResult const result = ScanDestination(MakePlace(folder / "Documents", out));
  ASSERT_FALSE(result.error);
  EXPECT_EQ(ListNames(result, out),
            (std::vector<std::string>{"Documents_20240316_1200-.zip", "Documents-20240315-0907-2.encrypted",
                                      "Documents-20240315-0907.zip", "Documents-19991231-2359.zip"}));
  // Index 1 is the encrypted file because the list is compared in order just above.
  EXPECT_EQ(result.items[1].kind, BackupKind::Encrypted);
  EXPECT_EQ(result.items[1].size, 20);
  // The name ending in a dash must give an empty suffix, not an absent one.
  EXPECT_EQ(result.items[0].suffix, std::optional<Main::String>(Main::String("")));
  EXPECT_EQ(result.totalBytes, 36);
  // No item may be marked as in progress, even with the hidden .partial file present.
  EXPECT_FALSE(result.inProgressIndex);

  // A source written with "." or ".." is the folder it means.
  for (std::string const& source : {folder / "Documents/.", folder / "Documents/sub/.."}) {
    ScanResult const same = ScanDestination(MakePlace(source, out));
    EXPECT_EQ(ListNames(same, out), ListNames(result, out)) << source;
  }
}

TEST(ScannerTest, ReportsWhyItCouldNotLook) {
  Main::Testing::ScratchFolder folder;
  folder.MakeFolder("Documents");
  folder.MakeFolder("empty");
  folder.MakeFile("file");
  std::string const source = folder / "Documents";

  // An existing but empty destination is not an error; the result just has no items.
  ScanResult const empty = ScanDestination(MakePlace(source, folder / "empty"));
  EXPECT_FALSE(empty.error);
  EXPECT_TRUE(empty.items.empty());

  struct Case {
    std::string source;
    std::string destination;
    ScanErrorKind kind;
    std::string path;
  };
  // Each case gives the error kind and the path the error must name: the destination for the first
  // four, and the source as written for the rest, including a relative source and the root.
  std::vector<Case> const cases = {
      {source, folder / "missing", ScanErrorKind::DestinationMissing, folder / "missing"},
      {source, "relative/out", ScanErrorKind::DestinationNotValid, "relative/out"},
      {source, source + "/inside", ScanErrorKind::DestinationNotValid, source + "/inside"},
      {source, folder / "file", ScanErrorKind::FolderNotReadable, folder / "file"},
      {"Documents", folder / "empty", ScanErrorKind::SourceNotValid, "Documents"},
      {"/", folder / "empty", ScanErrorKind::SourceNotValid, "/"},
      {"/..", folder / "empty", ScanErrorKind::SourceNotValid, "/.."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.destination);
    ScanResult const result = ScanDestination(MakePlace(c.source, c.destination));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, c.kind);
    EXPECT_EQ(result.error->path.GetStdString(), c.path);
    EXPECT_TRUE(result.items.empty());
    // A failed scan must also leave totalBytes at zero rather than a partial sum.
    EXPECT_EQ(result.totalBytes, 0);
  }
}

}  // namespace
}  // namespace Main::Core::Monitor
