#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"
#include "Platform/PathQueries.hpp"
#include "Support/ScratchFolder.hpp"

namespace Main::FileSystem {
namespace {

using Main::Testing::ScratchFolder;

Path P(std::string text) {
  return MakePath(std::move(text));
}

std::string Text(std::optional<Path> const& path) {
  return path ? path->GetStdString() : "<none>";
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(char const* name, char const* value) : name_(name) {
    // The old value is copied into a string before setenv runs, because a later setenv may
    // overwrite the text that getenv returned.
    if (char const* old = std::getenv(name)) {
      old_ = old;
    }
    // A null value unsets the variable, which is how the test reaches the no-HOME case.
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // With no old value the variable is unset, not set to empty, because the tests treat an empty
  // HOME differently from a missing one.
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the caller's name must outlive this object; string literals do.
  char const* name_;
  std::optional<std::string> old_;
};

// Changes the current directory for one scope.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(std::string const& path) {
    char buffer[4096];
    old_ = getcwd(buffer, sizeof buffer);
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  // A failure to return to the old folder is reported through EXPECT_EQ rather than thrown from
  // the destructor.
  ~ScopedCurrentDirectory() { EXPECT_EQ(chdir(old_.c_str()), 0); }

 private:
  std::string old_;
};

TEST(PathResolutionTest, ParsesTildePrefixes) {
  // length counts the tilde and the user name, so "~bob" gives 4 and a bare "~" gives 1; a tilde
  // that is not first is no prefix.
  TildePrefix const bob = ParseTildeQ(P("~bob/x"));
  EXPECT_TRUE(bob.isTilde);
  EXPECT_EQ(bob.length, 4);
  EXPECT_EQ(Text(bob.userName), "bob");
  TildePrefix const own = ParseTildeQ(P("~/x"));
  EXPECT_TRUE(own.isTilde);
  EXPECT_EQ(own.length, 1);
  EXPECT_FALSE(own.userName);
  EXPECT_FALSE(ParseTildeQ(P("/~x")).isTilde);
  EXPECT_TRUE(IsTildePath(P("~")));
}

TEST(PathResolutionTest, ExpandsTildeFromHome) {
  ScopedEnvironment home("HOME", "/home/u");
  // Separators right after the tilde merge into the home folder's ("~//docs" gives
  // "/home/u/docs"), later runs are kept, and an unknown user or a tilde that is not first gives
  // no result.
  std::pair<char const*, char const*> const cases[] = {
      {"~", "/home/u"},       {"~/", "/home/u/"},     {"~//docs", "/home/u/docs"},
      {"~/a//b/", "/home/u/a//b/"}, {"~nosuchuser-qv/x", "<none>"}, {"docs/~", "<none>"},
  };
  for (auto const& [in, out] : cases) {
    EXPECT_EQ(Text(ExpandTildeQ(P(in))), out) << in;
  }
  {
    // With a trailing slash in HOME, "~" keeps it, while "~/x" still gets one separator.
    ScopedEnvironment slashHome("HOME", "/home/u/");
    EXPECT_EQ(Text(ExpandTildeQ(P("~"))), "/home/u/");
    EXPECT_EQ(Text(ExpandTildeQ(P("~/x"))), "/home/u/x");
  }
  // Without HOME the password database gives the current user's home folder;
  // an empty HOME is no home folder at all.
  ScopedEnvironment noHome("HOME", nullptr);
  EXPECT_FALSE(GetHomeFolderQ());
  // Expansion succeeds exactly when the password database knows the current user, so this holds on
  // any system.
  EXPECT_EQ(ExpandTildeQ(P("~/x")).has_value(), Platform::FindHomeInPasswordDatabaseQ(std::nullopt).has_value());
  ScopedEnvironment emptyHome("HOME", "");
  EXPECT_FALSE(GetHomeFolderQ());
}

TEST(PathResolutionTest, ExpandsTildeOfANamedUser) {
  // root exists on every system this runs on.
  auto const expanded = ExpandTildeQ(P("~root/x"));
  // Only absoluteness and the final name are checked, because root's home folder differs between
  // systems.
  ASSERT_TRUE(expanded);
  EXPECT_TRUE(IsAbsolutePath(*expanded));
  EXPECT_EQ(Text(GetPathNameQ(*expanded)), "x");
}

TEST(PathResolutionTest, MakesPathsAbsolute) {
  ScratchFolder scratch;
  // Declared after scratch, so it is destroyed first and leaves the folder before scratch goes
  // away.
  ScopedCurrentDirectory cd(scratch.Get());
  EXPECT_EQ(Text(GetCurrentDirectoryQ()), scratch.Get());
  EXPECT_EQ(Text(MakeAbsolutePathQ(P("docs"))), scratch / "docs");
  // No normalizing happens: "." and ".." stay in the joined text.
  EXPECT_EQ(Text(MakeAbsolutePathQ(P("./a/../b"))), scratch / "./a/../b");
  EXPECT_EQ(Text(MakeAbsolutePathQ(P("/x"))), "/x");
}

TEST(PathResolutionTest, ReadsAndPlacesLinkTargets) {
  ScratchFolder scratch;
  scratch.MakeLink("l", "../t");
  EXPECT_EQ(Text(ReadSymbolicLinkQ(P(scratch / "l"))), "../t");
  EXPECT_FALSE(ReadSymbolicLinkQ(P(scratch.Get())));
  // A relative target is joined to the link's parent folder without normalizing; an absolute
  // target replaces it.
  EXPECT_EQ(Text(ResolveLinkTargetQ(P("/d/e/l"), P("../t"))), "/d/e/../t");
  EXPECT_EQ(Text(ResolveLinkTargetQ(P("/d/e/l"), P("/abs"))), "/abs");
  EXPECT_FALSE(ResolveAliasFileQ(P(scratch / "l")));
}

TEST(PathResolutionTest, ResolvesThroughLinks) {
  ScratchFolder scratch;
  scratch.MakeFolder("real/c");
  scratch.MakeFolder("d/e");
  scratch.MakeFolder("d/t");
  scratch.MakeLink("a", scratch / "real");       // absolute target
  scratch.MakeLink("d/e/l", "../t");               // relative target, counts from d/e
  scratch.MakeLink("chain", "a/c");                // a link through a link
  scratch.MakeLink("dangling", "nowhere/x");
  FullyResolvePathOptions const all;

  struct Case {
    std::string path;
    std::string resolved;
  };
  // Missing parts after a resolved link are kept ("a/missing/deeper"), a dangling link yields its
  // target, and trailing separators are dropped.
  Case const cases[] = {
      {scratch / "a/./b/../c", scratch / "real/c"},
      {scratch / "d/e/l", scratch / "d/t"},
      {scratch / "d/e/l//", scratch / "d/t"},
      {scratch / "chain", scratch / "real/c"},
      {scratch / "a/missing/deeper", scratch / "real/missing/deeper"},
      {scratch / "dangling", scratch / "nowhere/x"},
      {"/", "/"},
  };
  for (auto const& c : cases) {
    FullyResolvePathResult const result = FullyResolvePath(P(c.path), all);
    EXPECT_EQ(Text(result.path), c.resolved) << c.path;
    EXPECT_FALSE(result.tooManyPasses);
  }

  {
    ScopedCurrentDirectory cd(scratch.Get());
    // A relative input is resolved against the current directory.
    EXPECT_EQ(Text(FullyResolvePath(P("a/c/"), all).path), scratch / "real/c");
  }
  {
    ScopedEnvironment home("HOME", scratch.Get().c_str());
    EXPECT_EQ(Text(FullyResolvePath(P("~/a"), all).path), scratch / "real");
  }
}

TEST(PathResolutionTest, MissingComponentsNeedAcceptMissing) {
  ScratchFolder scratch;
  scratch.MakeFolder("existing");
  FullyResolvePathOptions strict;
  strict.acceptMissing = false;
  std::string const missing = scratch / "existing/missing/deeper";
  // The default options accept missing parts. strict refuses them with no path and tooManyPasses
  // false, which tells this case apart from a cycle.
  EXPECT_EQ(Text(FullyResolvePath(P(missing + "/"), FullyResolvePathOptions{}).path), missing);
  FullyResolvePathResult const refused = FullyResolvePath(P(missing), strict);
  EXPECT_FALSE(refused.path);
  EXPECT_FALSE(refused.tooManyPasses);
  EXPECT_EQ(Text(FullyResolvePath(P(scratch / "existing"), strict).path), scratch / "existing");
}

TEST(PathResolutionTest, LinkCyclesAndLongChainsHitThePassLimit) {
  ScratchFolder scratch;
  scratch.MakeLink("x", "y");
  scratch.MakeLink("y", "x");
  // x and y point at each other, so resolution never settles and is stopped by the pass limit.
  FullyResolvePathResult const cycle = FullyResolvePath(P(scratch / "x/z"), FullyResolvePathOptions{});
  EXPECT_FALSE(cycle.path);
  EXPECT_TRUE(cycle.tooManyPasses);

  // link0 -> link1 -> ... -> linkN -> target: N + 1 links. 98 links resolve,
  // 99 do not.
  scratch.MakeFolder("target");
  // Makes link0 through link98, with link98 pointing at target. Starting at link1 crosses 98 links
  // and starting at link0 crosses 99, which places the limit between them.
  for (int i = 0; i < 99; ++i) {
    scratch.MakeLink("link" + std::to_string(i), i == 98 ? "target" : "link" + std::to_string(i + 1));
  }
  FullyResolvePathResult const ninetyEight = FullyResolvePath(P(scratch / "link1"), FullyResolvePathOptions{});
  EXPECT_EQ(Text(ninetyEight.path), scratch / "target");
  FullyResolvePathResult const ninetyNine = FullyResolvePath(P(scratch / "link0"), FullyResolvePathOptions{});
  EXPECT_FALSE(ninetyNine.path);
  EXPECT_TRUE(ninetyNine.tooManyPasses);
}

TEST(PathResolutionTest, OtherKindsNeedAcceptOtherKinds) {
  ScratchFolder scratch;
  // A FIFO is neither a file, a folder nor a link, so it counts as another kind.
  ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
  FullyResolvePathOptions strict;
  strict.acceptOtherKinds = false;
  EXPECT_EQ(Text(FullyResolvePath(P(scratch / "fifo"), FullyResolvePathOptions{}).path), scratch / "fifo");
  EXPECT_FALSE(FullyResolvePath(P(scratch / "fifo"), strict).path);
}

}  // namespace
}  // namespace Main::FileSystem
