/*
 * Tests the model helpers around a place: the fixed tables that map each BackupKind to its
 * extension, name and title, the Dmap and OrderedIdSet containers, and the path checks used when a
 * place is set up. AnalyzePlacePath turns a source text into an absolute folder path and a name,
 * or into an issue that keeps the original text. CheckPlacePaths judges a destination, alone or
 * against a source, and resolves links before comparing. Several tests build real folders and
 * links in a scratch folder, because '..' and links are resolved through the file system.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Core/Model/OrderedIdSet.hpp"
#include "Core/Model/Place.hpp"
#include "Support/ScratchFolder.hpp"

namespace Main::Core {
namespace {

// Both overloads wrap text as a FileSystem::Path; the std::string one accepts the results of
// ScratchFolder's '/' operator.
FileSystem::Path P(char const* text) { return FileSystem::MakePath(Main::String(text)); }
FileSystem::Path P(std::string const& text) { return FileSystem::MakePath(Main::String(text.c_str())); }

TEST(BackupKindTest, TablesAndOrder) {
  // The callback sees Encrypted first and Zip second, and no other kind.
  std::vector<BackupKind> kinds;
  EnumerateBackupKinds([&kinds](BackupKind kind) { kinds.push_back(kind); });
  EXPECT_EQ(kinds, (std::vector<BackupKind>{BackupKind::Encrypted, BackupKind::Zip}));

  auto const& extensions = MakeBackupKindToExtensionDmap();
  EXPECT_EQ(extensions.Get(BackupKind::Zip).GetStdString(), "zip");
  EXPECT_EQ(extensions.Get(BackupKind::Encrypted), BackupKindExtension_Encrypted());
  // Lookup by text is exact and case-sensitive, so 'ZIP' and 'Zip' find no kind among the
  // extensions.
  EXPECT_EQ(FindBackupKindByText(extensions, P("encrypted")), BackupKind::Encrypted);
  EXPECT_FALSE(FindBackupKindByText(extensions, P("ZIP")).has_value());
  EXPECT_FALSE(FindBackupKindByText(extensions, P("Zip")).has_value());

  EXPECT_EQ(MakeBackupKindToStringDmap().Get(BackupKind::Zip).GetStdString(), "Zip");
  EXPECT_EQ(MakeBackupKindToTitleDmap().Get(BackupKind::Zip).GetStdString(), "Zip Archive");
  EXPECT_EQ(MakeBackupKindToTitleDmap().Get(BackupKind::Encrypted).GetStdString(), "Encrypted");
  // Each table is searched on its own: the string table knows 'Zip' but not the title 'Zip
  // Archive'.
  EXPECT_EQ(FindBackupKindByText(MakeBackupKindToStringDmap(), Main::String("Zip")), BackupKind::Zip);
  EXPECT_FALSE(FindBackupKindByText(MakeBackupKindToStringDmap(), Main::String("Zip Archive")).has_value());

  EXPECT_TRUE(BackupKindNeedsSecretKey(BackupKind::Encrypted));
  EXPECT_FALSE(BackupKindNeedsSecretKey(BackupKind::Zip));
  // EndMarker is not a usable kind and an empty callback is refused; each fails a check and ends
  // the process.
  EXPECT_DEATH(BackupKindNeedsSecretKey(BackupKind::EndMarker), "Check failed");
  EXPECT_DEATH(EnumerateBackupKinds({}), "Check failed");
}

TEST(BackupKindTest, DmapAndOrderedIdSetRefuseDuplicates) {
  // A Dmap maps both ways, so a repeated key and a repeated value are each refused.
  Dmap<int, Main::String> table;
  table.Insert(1, Main::String("a"));
  EXPECT_DEATH(table.Insert(1, Main::String("b")), "Check failed");
  EXPECT_DEATH(table.Insert(2, Main::String("a")), "Check failed");

  // OrderedIdSet keeps insertion order, and removal leaves the rest in place: adding 3, 1, 2 and
  // removing 1 gives 3, 2. Adding an id already present, or removing one that is absent, fails a
  // check.
  OrderedIdSet set;
  set.Add(3);
  set.Add(1);
  set.Add(2);
  set.Remove(1);
  EXPECT_EQ(set.GetIds(), (std::vector<int64_t>{3, 2}));
  EXPECT_DEATH(set.Add(3), "Check failed");
  EXPECT_DEATH(set.Remove(1), "Check failed");
}

TEST(PlacePathTest, AnalyzesSources) {
  std::string const home = std::getenv("HOME");
  // Root has no last component to name the place, so it is an issue; the issue path is the text as
  // given.
  PlacePathAnalysis const root = AnalyzePlacePath(P("/"));
  ASSERT_TRUE(root.issue);
  EXPECT_EQ(root.issue->kind, static_cast<uint32_t>(SourcePathIssueKind::NoName));
  EXPECT_EQ(root.issue->path.GetStdString(), "/");

  PlacePathAnalysis const relative = AnalyzePlacePath(P("Documents/x"));
  ASSERT_TRUE(relative.issue);
  EXPECT_EQ(relative.issue->kind, static_cast<uint32_t>(SourcePathIssueKind::NotAbsolute));
  EXPECT_EQ(relative.issue->path.GetStdString(), "Documents/x");

  // '~' expands to HOME, and the name is the last component of the expanded path.
  PlacePathAnalysis const pictures = AnalyzePlacePath(P("~/Pictures"));
  ASSERT_FALSE(pictures.issue);
  EXPECT_EQ(pictures.path->GetStdString(), home + "/Pictures");
  EXPECT_EQ(pictures.name->GetStdString(), "Pictures");

  // An unknown user after '~' cannot be expanded, and the issue keeps the unexpanded text.
  PlacePathAnalysis const nobody = AnalyzePlacePath(P("~no-such-user-here-4711/x"));
  ASSERT_TRUE(nobody.issue);
  EXPECT_EQ(nobody.issue->kind, static_cast<uint32_t>(SourcePathIssueKind::TildeExpansionFailed));
  EXPECT_EQ(nobody.issue->path.GetStdString(), "~no-such-user-here-4711/x");

  // The default title is the last component even of a relative path; root has none, so its title
  // is the whole text.
  EXPECT_EQ(MakeDefaultPlaceTitle(P("/Users/a/Projects")).GetStdString(), "Projects");
  EXPECT_EQ(MakeDefaultPlaceTitle(P("/")).GetStdString(), "/");
  EXPECT_EQ(MakeDefaultPlaceTitle(P("rel/name")).GetStdString(), "name");
}

TEST(PlacePathTest, AnalyzesASourceWithDotComponentsAsTheFolderItMeans) {
  Main::Testing::ScratchFolder folder;
  folder.MakeFolder("a/b");
  folder.MakeFolder("elsewhere/target");
  folder.MakeLink("a/link", folder / "elsewhere/target");
  // scratchName is the last component of the scratch folder, the name expected when '..' climbs
  // back up to it.
  std::string const scratchName = folder.Get().substr(folder.Get().rfind('/') + 1);
  struct Case {
    std::string source;
    std::string path;  // empty: no name
  };
  // Each source must reduce to the folder it names. Cases with an empty path have no last
  // component left; they report NoName with the source text unchanged.
  std::vector<Case> const cases = {
      {folder / "a/.", folder / "a"},
      {folder / "a/./", folder / "a"},
      {folder / "a/./b/.", folder / "a/b"},
      {folder / "a/b/..", folder / "a"},
      {folder / "a/b/../..", folder.Get()},
      // ".." of a link is the parent of its target, as the system reads it.
      {folder / "a/link/..", folder / "elsewhere"},
      {folder / "a/link/../target/.", folder / "elsewhere/target"},
      // Where nothing can be resolved, ".." folds by text.
      {folder / "a/missing/..", folder / "a"},
      {folder / "missing/deeper/../..", folder.Get()},
      {"/.", ""},
      {"/..", ""},
      {"/./..", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.source);
    PlacePathAnalysis const analysis = AnalyzePlacePath(P(c.source));
    if (c.path.empty()) {
      ASSERT_TRUE(analysis.issue);
      EXPECT_EQ(analysis.issue->kind, static_cast<uint32_t>(SourcePathIssueKind::NoName));
      EXPECT_EQ(analysis.issue->path.GetStdString(), c.source);
      continue;
    }
    ASSERT_FALSE(analysis.issue);
    EXPECT_EQ(analysis.path->GetStdString(), c.path);
    EXPECT_EQ(analysis.name->GetStdString(), c.path.substr(c.path.rfind('/') + 1));
    // The title follows the same resolution, so 'a/b/..' is titled 'a'.
    EXPECT_EQ(MakeDefaultPlaceTitle(P(c.source)).GetStdString(), c.path.substr(c.path.rfind('/') + 1));
  }
  EXPECT_EQ(AnalyzePlacePath(P(folder / "a/b/../..")).name->GetStdString(), scratchName);
  std::string const home = std::getenv("HOME");
  PlacePathAnalysis const homeDot = AnalyzePlacePath(P("~/."));
  // Only checked when HOME has a last component to name; a HOME of '/' or one ending in '/' gives
  // no such name.
  if (home.size() > 1 && !home.ends_with('/')) {
    ASSERT_FALSE(homeDot.issue);
    EXPECT_EQ(homeDot.name->GetStdString(), home.substr(home.rfind('/') + 1));
  }
  // A path without a name is titled with its own text, so '/..' stays '/..'.
  EXPECT_EQ(MakeDefaultPlaceTitle(P("/..")).GetStdString(), "/..");
}

// CheckPlacePaths takes the destination first and the source second. A destination equal to the
// source, or one reaching into it through a link or '..', is InsideSource.
TEST(PlacePathTest, ChecksDestinationsAgainstTheSource) {
  Main::Testing::ScratchFolder folder;
  folder.MakeFolder("src/sub");
  folder.MakeFolder("srcs");
  folder.MakeLink("link", "src/sub");
  auto const kindOf = [](PlacePathsCheck const& check) {
    return check.issue ? static_cast<int>(check.issue->kind) : -1;
  };
  auto const inside = static_cast<int>(DestinationPathIssueKind::InsideSource);

  PlacePathsCheck const same = CheckPlacePaths(P(folder / "src"), P(folder / "src/"));
  EXPECT_EQ(kindOf(same), inside);
  PlacePathsCheck const throughLink = CheckPlacePaths(P(folder / "link"), P(folder / "src"));
  EXPECT_EQ(kindOf(throughLink), inside);
  // The issue reports the resolved destination, here the link's target src/sub.
  EXPECT_EQ(throughLink.issue->path.GetStdString(), folder / "src/sub");
  // The last component 'new' does not exist, yet the resolved prefix src/sub is enough to place it
  // inside src.
  EXPECT_EQ(kindOf(CheckPlacePaths(P(folder / "src/sub/../sub/new"), P(folder / "src"))), inside);

  // A sibling whose name merely starts with the source's is not inside it.
  PlacePathsCheck const sibling = CheckPlacePaths(P(folder / "srcs"), P(folder / "src"));
  // -1 means no issue: the comparison is by whole components, so 'srcs' is not under 'src'.
  EXPECT_EQ(kindOf(sibling), -1);
  PlacePathsCheck const outside = CheckPlacePaths(P(folder / "link"), P(folder / "srcs"));
  // Resolution is used only for the check; the accepted destination keeps its link text.
  EXPECT_EQ(outside.destination->GetStdString(), folder / "link");  // returned unresolved

  // With no source, only the destination itself is checked: it must be absolute and any '~' in it
  // must expand.
  EXPECT_EQ(CheckPlacePaths(P("/anywhere"), std::nullopt).destination->GetStdString(), "/anywhere");
  EXPECT_EQ(kindOf(CheckPlacePaths(P("rel"), std::nullopt)), static_cast<int>(DestinationPathIssueKind::NotAbsolute));
  EXPECT_EQ(kindOf(CheckPlacePaths(P("~no-such-user-here-4711"), std::nullopt)),
            static_cast<int>(DestinationPathIssueKind::TildeExpansionFailed));
}

// Places compare field by field and paths by their bytes, so '/d' and '/d/' differ. A default
// Place has an empty title, no paths and kind Encrypted.
TEST(PlaceTest, EqualityIsByteEqualityOfAllFields) {
  Place const a{Main::String("t"), P("/s"), P("/d"), BackupKind::Zip};
  EXPECT_EQ(a, (Place{Main::String("t"), P("/s"), P("/d"), BackupKind::Zip}));
  EXPECT_NE(a, (Place{Main::String("t"), P("/s"), P("/d/"), BackupKind::Zip}));
  EXPECT_NE(a, (Place{Main::String("t"), P("/s"), std::nullopt, BackupKind::Zip}));
  EXPECT_NE(a, (Place{Main::String("t"), P("/s"), P("/d"), BackupKind::Encrypted}));
  EXPECT_EQ(Place{}, (Place{Main::String(""), std::nullopt, std::nullopt, BackupKind::Encrypted}));
}

}  // namespace
}  // namespace Main::Core
