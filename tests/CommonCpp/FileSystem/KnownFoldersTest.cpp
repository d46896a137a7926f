/*
 * Tests how known folders are found: the application-support folder from XDG_DATA_HOME or HOME,
 * the private temporary folder and its per-program child, which folders count as private to the
 * current user, and bundle resource lookup. ScopedEnvironment sets or clears a variable for one
 * scope and then puts back the earlier state, so cases do not leak settings into each other.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "Platform/Folders.hpp"
#include "Support/ScratchFolder.hpp"

namespace Main::FileSystem {
namespace {

using Main::Testing::ScratchFolder;

std::string Text(std::optional<Path> const& path) {
  return path ? path->GetStdString() : "<none>";
}

class ScopedEnvironment {
 public:
  ScopedEnvironment(char const* name, char const* value) : name_(name) {
    if (char const* old = std::getenv(name)) {
      old_ = old;
    }
    // A null value unsets the variable rather than setting it empty.
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // A variable that was unset before is unset again, not left empty.
  ~ScopedEnvironment() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  // Points at the caller's string, which must outlive this object; only literals are passed here.
  char const* name_;
  // Empty when the variable was unset at construction.
  std::optional<std::string> old_;
};

TEST(KnownFoldersTest, ApplicationSupportFollowsXdgDataHome) {
  ScopedEnvironment home("HOME", "/home/u");
  {
    ScopedEnvironment data("XDG_DATA_HOME", "/data/home/");
    // The trailing separator is dropped from the result.
    EXPECT_EQ(Text(GetApplicationSupportFolderQ()), "/data/home");
  }
  // Unset, empty or relative values are ignored, and the folder falls back to HOME plus
  // .local/share.
  for (char const* ignored : {static_cast<char const*>(nullptr), "", "relative/data"}) {
    ScopedEnvironment data("XDG_DATA_HOME", ignored);
    EXPECT_EQ(Text(GetApplicationSupportFolderQ()), "/home/u/.local/share");
  }
}

TEST(KnownFoldersTest, TemporaryFolderIsPrivate) {
  Path const system = GetSystemTemporaryFolder();
  EXPECT_TRUE(IsAbsolutePath(system));
  EXPECT_FALSE(EndsWithSeparator(system));
  struct stat status {};
  ASSERT_EQ(lstat(system.GetCString(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_uid, getuid());
  // Only the owner may read, write or enter the folder.
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  Path const temporary = GetTemporaryFolder();
  // The temporary folder is a direct child of the system one.
  EXPECT_EQ(Text(GetParentPathQ(temporary)), system.GetStdString());
  EXPECT_EQ(Text(GetPathNameQ(temporary)), program_invocation_short_name);  // the executable's name
}

TEST(KnownFoldersTest, OnlyPrivateFoldersOfTheUserAreTrusted) {
  ScratchFolder scratch;
  scratch.MakeFolder("private");
  scratch.MakeFolder("open");
  ASSERT_EQ(chmod((scratch / "private").c_str(), 0700), 0);
  ASSERT_EQ(chmod((scratch / "open").c_str(), 0755), 0);
  scratch.MakeLink("link", scratch / "private");
  scratch.MakeFile("file");
  // Only a real folder owned by the user with no group or other access qualifies. A link to such a
  // folder, a plain file and a missing path do not.
  EXPECT_TRUE(Platform::IsPrivateFolderOfCurrentUser(scratch / "private"));
  EXPECT_FALSE(Platform::IsPrivateFolderOfCurrentUser(scratch / "open"));
  EXPECT_FALSE(Platform::IsPrivateFolderOfCurrentUser(scratch / "link"));
  EXPECT_FALSE(Platform::IsPrivateFolderOfCurrentUser(scratch / "file"));
  EXPECT_FALSE(Platform::IsPrivateFolderOfCurrentUser(scratch / "missing"));
  // Skipped for root, who owns /.
  if (getuid() != 0) {
    EXPECT_FALSE(Platform::IsPrivateFolderOfCurrentUser("/"));  // owned by root
  }
}

TEST(KnownFoldersTest, ForeignOrOpenTemporaryFoldersAreNotUsed) {
  ScratchFolder scratch;
  std::string const stable = scratch / ("quorvane-" + std::to_string(getuid()));
  // The name is the prefix plus the user id. The second call finds the folder it made and returns
  // it again.
  EXPECT_EQ(Platform::MakePrivateTemporaryFolderIn(scratch.Get()), stable);  // made fresh
  EXPECT_EQ(Platform::MakePrivateTemporaryFolderIn(scratch.Get()), stable);  // ours: used again

  // The same name left open to others (or as a link) is not trusted: a fresh
  // private folder of this process is used instead.
  ASSERT_EQ(chmod(stable.c_str(), 0777), 0);
  std::string const fresh = Platform::MakePrivateTemporaryFolderIn(scratch.Get());
  EXPECT_NE(fresh, stable);
  // The fresh folder's name begins with the stable name and a dash.
  EXPECT_EQ(fresh.rfind(stable + "-", 0), 0u);
  EXPECT_TRUE(Platform::IsPrivateFolderOfCurrentUser(fresh));

  ScratchFolder other;
  other.MakeFolder("elsewhere");
  ASSERT_EQ(chmod((other / "elsewhere").c_str(), 0700), 0);
  // A link with the stable name is not used, even one leading to a private folder.
  other.MakeLink("quorvane-" + std::to_string(getuid()), other / "elsewhere");
  EXPECT_NE(Platform::MakePrivateTemporaryFolderIn(other.Get()), other / ("quorvane-" + std::to_string(getuid())));
}

TEST(KnownFoldersTest, FindsBundleResources) {
  ScratchFolder scratch;
  scratch.MakeFile("Images.cat");
  scratch.MakeFile("README");
  auto const bundle = std::make_shared<Bundle const>(MakePath(scratch.Get()));
  EXPECT_EQ(Text(FindBundleResourceQ(bundle, "Images", "cat")), scratch / "Images.cat");
  // A resource can be named by base name and extension or by its whole file name.
  EXPECT_EQ(Text(FindBundleResourceQ(bundle, MakePathFromLiteral("Images.cat"))), scratch / "Images.cat");
  EXPECT_EQ(Text(FindBundleResourceQ(bundle, MakePathFromLiteral("README"))), scratch / "README");
  EXPECT_EQ(Text(FindBundleResourceQ(bundle, "Missing", "layout")), "<none>");
  // The resource folder is the path the bundle was made with.
  EXPECT_EQ(GetBundleResourceFolder(bundle).GetStdString(), scratch.Get());

  Path const mainFolder = GetMainBundleResourceFolder();
  // The main bundle's resources are in a folder named Resources.
  EXPECT_EQ(Text(GetPathNameQ(mainFolder)), "Resources");
}

TEST(KnownFoldersDeathTest, MissingBundleOrResourceStops) {
  // A null bundle stops with a check failure, and so does a resource missing from a folder that
  // does not exist.
  EXPECT_DEATH(FindBundleResourceQ(BundleRef(), "a", "b"), "Check failed");
  auto const bundle = std::make_shared<Bundle const>(MakePathFromLiteral("/nonexistent-quorvane-resources"));
  EXPECT_DEATH(GetBundleResource(bundle, "Missing", "layout"), "Check failed");
}

}  // namespace
}  // namespace Main::FileSystem
