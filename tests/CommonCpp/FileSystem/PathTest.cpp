/*
 * Tests Path: how GetPathEdges splits text into a root, a body and a trailing separator run, how
 * components are enumerated, and how the separator-run finders search optional ranges. It also
 * checks that the makers refuse empty or NUL-containing text, that equality and hashing follow the
 * exact text, that literals are cached per thread, and that programming errors die. Components
 * collects an enumeration into a vector so each case compares one list.
 */
#include <gtest/gtest.h>

#include <thread>

#include "CommonCpp/FileSystem/Path.hpp"

namespace Main::FileSystem {
namespace {

Path P(char const* text) {
  return MakePath(std::string(text));
}

std::vector<std::string> Components(Path const& path) {
  std::vector<std::string> found;
  // The stop flag is ignored, so enumeration runs to the end.
  EnumeratePathComponents(path, [&](Path const& component, bool&) { found.push_back(component.GetStdString()); });
  return found;
}

// An empty optional means the path has no such edge; body is a (start, length) pair.
struct EdgesCase {
  char const* text;
  std::optional<int64_t> rootLength;
  std::optional<int64_t> trailingStart;
  std::optional<std::pair<int64_t, int64_t>> body;
  std::vector<std::string> components;
};

TEST(PathTest, EdgesAndComponents) {
  using Body = std::pair<int64_t, int64_t>;
  // For "//a//b//" the root is 2 long, the body "a//b" starts at 2 and is 4 long, and the trailing
  // run starts at 6. A root alone has no body, and runs inside the body give no empty components.
  std::vector<EdgesCase> const cases = {
      {"/", 1, {}, {}, {}},
      {"//", 2, {}, {}, {}},
      {"/a", 1, {}, Body{1, 1}, {"a"}},
      {"//a//b//", 2, 6, Body{2, 4}, {"a", "b"}},
      {"a", {}, {}, Body{0, 1}, {"a"}},
      {"a/", {}, 1, Body{0, 1}, {"a"}},
      {"a//b", {}, {}, Body{0, 4}, {"a", "b"}},
      {"./a/..", {}, {}, Body{0, 6}, {".", "a", ".."}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    Path const path = P(c.text);
    PathEdges const edges = GetPathEdges(path);
    ASSERT_EQ(edges.root.has_value(), c.rootLength.has_value());
    if (edges.root) {
      EXPECT_EQ(edges.root->length, *c.rootLength);
      // Every root here has kind 0 and includes its separator.
      EXPECT_EQ(edges.root->kind, 0u);
      EXPECT_TRUE(edges.root->endsWithSeparator);
    }
    EXPECT_EQ(edges.trailingSeparatorStart, c.trailingStart);
    ASSERT_EQ(edges.body.has_value(), c.body.has_value());
    if (edges.body) {
      EXPECT_EQ(edges.body->start, c.body->first);
      EXPECT_EQ(edges.body->length, c.body->second);
    }
    EXPECT_EQ(Components(path), c.components);
    EXPECT_EQ(GetPathComponentCount(path), static_cast<int64_t>(c.components.size()));
  }
}

TEST(PathTest, SeparatorRunFinders) {
  // IndexRange is (start, length), and nullopt searches the whole text. The leading finder matches
  // only a run at the range's start, so the whole text, which begins with 'a', has none. The
  // trailing finder on (0,3), "a//", finds (1,2).
  std::string const text = "a//b/c///";
  EXPECT_EQ(FindFirstSeparatorRunQ(text, std::nullopt), IndexRange(1, 2));
  EXPECT_EQ(FindLastSeparatorRunQ(text, std::nullopt), IndexRange(6, 3));
  EXPECT_EQ(FindLastSeparatorRunQ(text, IndexRange(0, 5)), IndexRange(4, 1));
  EXPECT_EQ(FindLeadingSeparatorRunQ(text, IndexRange(1, 5)), IndexRange(1, 2));
  EXPECT_EQ(FindLeadingSeparatorRunQ(text, std::nullopt), std::nullopt);
  EXPECT_EQ(FindTrailingSeparatorRunQ(text, IndexRange(0, 3)), IndexRange(1, 2));
  EXPECT_EQ(FindTrailingSeparatorRunQ(text, IndexRange(3, 0)), std::nullopt);
  EXPECT_EQ(FindFirstSeparatorRunQ("abc", std::nullopt), std::nullopt);
}

TEST(PathTest, MakersRefuseEmptyAndNulText) {
  EXPECT_FALSE(MakePathQ(std::string()));
  // The length argument keeps the embedded NUL in the string.
  EXPECT_FALSE(MakePathQ(std::string("a\0b", 3)));
  EXPECT_FALSE(MakePathQ(Main::String()));
  EXPECT_FALSE(MakePathQ(Main::String(std::string("a\0", 2))));
  EXPECT_FALSE(MakePathQFromBytes(std::string("x\0", 2)));
  EXPECT_FALSE(MakePathQFromBytes(std::string()));

  // Bytes from the system need not be UTF-8; text from JSON files must be.
  std::string const invalid("\xC3\x28", 2);
  ASSERT_TRUE(MakePathQ(invalid));
  EXPECT_EQ(MakePathQ(invalid)->GetStdString(), invalid);
  EXPECT_FALSE(MakePathQFromBytes(invalid));
  EXPECT_EQ(MakePathQFromBytes("caf\xC3\xA9")->GetStdString(), "caf\xC3\xA9");
}

TEST(PathTest, EqualityAndHashFollowTheText) {
  EXPECT_EQ(P("a//b"), P("a//b"));
  // Separator runs are not merged, so they change equality.
  EXPECT_NE(P("a/b"), P("a//b"));
  EXPECT_EQ(std::hash<Path>{}(P("x/y")), std::hash<Path>{}(P("x/y")));
}

TEST(PathTest, EnumerationStopsWhenAsked) {
  int calls = 0;
  EnumeratePathComponents(P("a/b/c"), [&](Path const& component, bool& stop) {
    ++calls;
    EXPECT_EQ(component.GetStdString(), "a");
    // Setting stop ends enumeration after the first component.
    stop = true;
  });
  EXPECT_EQ(calls, 1);
}

TEST(PathTest, LiteralsAreCachedPerThread) {
  auto make = [] { return MakePathFromLiteral("Settings.json"); };
  Path const first = make();
  Path const second = make();
  EXPECT_EQ(first.GetStdString(), "Settings.json");
  // Both calls on one thread get the same cached core; the other thread gets an equal Path with a
  // core of its own.
  EXPECT_TRUE(first.SharesCoreWith(second));

  std::optional<Path> other;
  // join() returns before other is read, so the thread's assignment is visible.
  std::thread([&] { other = make(); }).join();
  ASSERT_TRUE(other);
  EXPECT_EQ(*other, first);
  EXPECT_FALSE(other->SharesCoreWith(first));

  EXPECT_EQ(GetPathSeparator().GetStdString(), "/");
  EXPECT_EQ(GetRootPath().GetStdString(), "/");
  EXPECT_EQ(GetPathSeparators().size(), 1u);
}

TEST(PathDeathTest, ProgrammingErrorsStop) {
  EXPECT_DEATH(MakePath(std::string()), "Check failed");
  EXPECT_DEATH(MakePath(std::string("a\0b", 3)), "Check failed");
  EXPECT_DEATH(MakePath(Main::String()), "Check failed");
  static char const literal[] = "abcd";
  // The two calls pass the same address with lengths 3 and 4, and the block as a whole must fail a
  // check.
  EXPECT_DEATH(
      {
        MakePathFromLiteral(literal, 3);
        MakePathFromLiteral(literal, 4);
      },
      "Check failed");
  // The range (2,2) runs past the end of the 3-byte text.
  EXPECT_DEATH(FindFirstSeparatorRunQ("abc", IndexRange(2, 2)), "Check failed");
  EXPECT_DEATH(EnumeratePathComponents(P("a"), PathComponentCallback()), "Check failed");
}

}  // namespace
}  // namespace Main::FileSystem
