#include <gtest/gtest.h>

#include "CommonCpp/FileSystem/PathOperations.hpp"

namespace Main::FileSystem {
namespace {

// Takes the text by value and moves it into MakePath.
Path P(std::string text) {
  return MakePath(std::move(text));
}

std::string Text(std::optional<Path> const& path) {
  return path ? path->GetStdString() : "<none>";
}

TEST(PathOperationsTest, NameParentAndExtension) {
  struct Case {
    char const* path;
    char const* name;
    char const* parent;
    char const* extension;
    char const* withoutExtension;
  };
  // Trailing separators are ignored when taking the name. A root has no name and is its own
  // parent. A leading dot alone, a trailing dot, or .. gives no extension, but removing the
  // extension still drops a trailing dot, so a. becomes a.
  Case const cases[] = {
      {"/", "<none>", "/", "<none>", "/"},
      {"//", "<none>", "//", "<none>", "//"},
      {"/a", "a", "/", "<none>", "/a"},
      {"/a/b.txt/", "b.txt", "/a", "txt", "/a/b"},
      {"a", "a", "<none>", "<none>", "a"},
      {"a/b/", "b", "a", "<none>", "a/b"},
      {"/a//b", "b", "/a", "<none>", "/a//b"},
      {".hidden", ".hidden", "<none>", "<none>", ".hidden"},
      {"a.", "a.", "<none>", "<none>", "a"},
      {"x/..", "..", "x", "<none>", "x/.."},
      {"a.b.c", "a.b.c", "<none>", "c", "a.b"},
      {"//x//y.z//", "y.z", "//x", "z", "//x//y"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.path);
    Path const path = P(c.path);
    EXPECT_EQ(Text(GetPathNameQ(path)), c.name);
    EXPECT_EQ(Text(GetParentPathQ(path)), c.parent);
    EXPECT_EQ(Text(GetPathExtensionQ(path)), c.extension);
    EXPECT_EQ(MakePathWithoutExtension(path).GetStdString(), c.withoutExtension);
  }
  // The dotted form reports a trailing dot as '.', and for r.tar.gz only the last extension.
  EXPECT_EQ(Text(GetPathDotExtensionQ(P("a."))), ".");
  EXPECT_EQ(Text(GetPathDotExtensionQ(P("/d/r.tar.gz"))), ".gz");
  EXPECT_EQ(Text(GetPathDotExtensionQ(P("x/.."))), "<none>");
}

TEST(PathOperationsTest, TidyAndCompactForms) {
  // Tidying collapses repeated separators and drops a trailing one but keeps . components, so //
  // becomes /.
  std::pair<char const*, char const*> const tidy[] = {
      {"//a//b/", "/a/b"}, {"//", "/"}, {"a/./b/", "a/./b"}, {"a", "a"}, {"/", "/"}, {"a//", "a"},
  };
  for (auto const& [in, out] : tidy) {
    EXPECT_EQ(Text(MakeTidyPathQ(P(in))), out) << in;
  }
  // Compacting also resolves . and .. as text. A .. above a relative start is kept and one above
  // the root is dropped. A path reduced to nothing becomes '.', and a leading // stays.
  std::pair<char const*, char const*> const compact[] = {
      {"a/./b", "a/b"}, {"a/../b", "b"},   {"../a", "../a"}, {"a/../..", ".."}, {"/../a", "/a"},
      {"a/..", "."},    {"/a/..", "/"},    {"//a/../b", "//b"}, {"/", "/"},    {"//", "//"},
      {"a/b/", "a/b"},  {"../../x/../y", "../../y"}, {"./.", "."},
  };
  for (auto const& [in, out] : compact) {
    EXPECT_EQ(Text(MakeCompactPathQ(P(in))), out) << in;
  }
}

TEST(PathOperationsTest, TrailingSeparatorsAndPrefixes) {
  // One separator is added unless the path already ends in one, so a// stays as it is.
  EXPECT_EQ(MakeDirectoryPrefix(P("/a")).GetStdString(), "/a/");
  EXPECT_EQ(MakeDirectoryPrefix(P("/a/")).GetStdString(), "/a/");
  EXPECT_EQ(MakeDirectoryPrefix(P("/")).GetStdString(), "/");
  EXPECT_EQ(MakeDirectoryPrefix(P("a//")).GetStdString(), "a//");
  // Every trailing separator goes, unless nothing would be left, as with //.
  EXPECT_EQ(MakePathWithoutTrailingSeparator(P("a//")).GetStdString(), "a");
  EXPECT_EQ(MakePathWithoutTrailingSeparator(P("//")).GetStdString(), "//");

  std::pair<char const*, bool> const endsWith[] = {{"/", true}, {"//", true}, {"a/", true}, {"a", false}, {"/a", false}};
  for (auto const& [in, expected] : endsWith) {
    EXPECT_EQ(EndsWithSeparator(P(in)), expected) << in;
  }
  // A leading separator makes a path absolute.
  EXPECT_TRUE(IsAbsolutePath(P("//x")));
  EXPECT_FALSE(IsAbsolutePath(P("x/")));
  EXPECT_TRUE(ContainsSeparator(P("a/")));
  EXPECT_FALSE(ContainsSeparator(P("a.b")));
}

TEST(PathOperationsTest, Joins) {
  // Joining never doubles a separator and leaves .. unresolved.
  EXPECT_EQ(AppendPathComponent(P("/"), P("a")).GetStdString(), "/a");
  EXPECT_EQ(AppendPathComponent(P("x/"), P("a")).GetStdString(), "x/a");
  EXPECT_EQ(AppendPathComponent(P("x"), P("..")).GetStdString(), "x/..");
  EXPECT_EQ(JoinPathComponents({P("a"), P("b"), P("c")}).GetStdString(), "a/b/c");
  EXPECT_EQ(AppendPathComponents(P("/r"), {P("a"), P("b")}).GetStdString(), "/r/a/b");
  // The suffix goes onto the name after trailing separators are dropped. The root has no name, so
  // it gives nothing.
  EXPECT_EQ(Text(AppendToPathNameQ(P("/d/file/"), P("-2"))), "/d/file-2");
  EXPECT_EQ(Text(AppendToPathNameQ(P("/"), P("-2"))), "<none>");
}

TEST(PathOperationsTest, InsideAndPlainNames) {
  struct Case {
    char const* outer;
    char const* inner;
    std::optional<bool> inside;
  };
  // Inside means strictly below on whole components, so /a/bc is not inside /a/b and an equal path
  // is not inside. Mixing relative and absolute paths gives no answer.
  Case const cases[] = {
      {"/a", "/a/b", true},    {"/a", "/a", false},     {"/a/b", "/a", false}, {"/", "/x", true},
      {"/", "/", false},       {"/a/b", "/a/bc", false}, {"a", "/a/b", {}},     {"/a", "a/b", {}},
      {"/a", "/a//b", true},   {"/a/", "/a/b/c", true},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(IsInsidePathQ(P(c.outer), P(c.inner)), c.inside) << c.outer << " " << c.inner;
  }

  // A plain name has no separator and is neither . nor .., so ... counts as plain.
  std::pair<char const*, bool> const plain[] = {{"name", true}, {".", false}, {"..", false},
                                                {"a/b", false}, {"/a", false}, {"a/", false}, {"...", true}};
  for (auto const& [in, expected] : plain) {
    EXPECT_EQ(IsPlainComponentName(P(in)), expected) << in;
  }
}

TEST(PathOperationsDeathTest, ComponentsWithSeparatorsStop) {
  // A component holding a separator, an empty component list, and a suffix holding a separator
  // each stop with a check failure.
  EXPECT_DEATH(AppendPathComponent(P("x"), P("a/b")), "Check failed");
  EXPECT_DEATH(JoinPathComponents(std::vector<Path>{}), "Check failed");
  EXPECT_DEATH(AppendToPathNameQ(P("x"), P("-/2")), "Check failed");
}

}  // namespace
}  // namespace Main::FileSystem
