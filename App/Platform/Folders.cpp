/*
 * Finds the program's folders from the environment, the password database and /proc/self/exe. The
 * temporary folder is made once per process under $TMPDIR or /tmp and is used only after
 * IsPrivateFolderOfCurrentUser confirms it; when no private folder can be had, a path under
 * /dev/null is returned instead.
 */
#include "Platform/Folders.hpp"

#include "Platform/PathQueries.hpp"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace Main::Platform {

namespace {

// Keeps a lone "/", so "//" becomes "/" rather than an empty string.
std::string WithoutTrailingSlashes(std::string text) {
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

std::optional<std::string> GetHomeQ() {
  // An empty HOME counts as unset, and the password database is asked instead.
  if (auto home = GetEnvironmentVariableQ("HOME"); home && !home->empty()) {
    return home;
  }
  return FindHomeInPasswordDatabaseQ(std::nullopt);
}

std::string GetTemporaryBase() {
  auto value = GetEnvironmentVariableQ("TMPDIR");
  // A relative or empty TMPDIR is ignored.
  if (value && !value->empty() && value->front() == '/') {
    return WithoutTrailingSlashes(std::move(*value));
  }
  return "/tmp";
}

}  // namespace

std::string MakePrivateTemporaryFolderIn(std::string const& base) {
  // For base "/" the empty prefix avoids a double slash. The user id in the name gives each user a
  // folder of their own.
  std::string const prefix = (base == "/" ? std::string() : base) + "/quorvane-" + std::to_string(getuid());

  // The same folder for every run of this user, when it is trustworthy.
  if (mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) {
    // Checked even after a successful mkdir. On EEXIST the name may be a link, another user's
    // folder or an open one, and lstat in the check rejects all three.
    if (IsPrivateFolderOfCurrentUser(prefix)) {
      return prefix;
    }
  }

  // Somebody else holds the name (or it is not private): a fresh folder of
  // our own for this process.
  std::string pattern = prefix + "-XXXXXX";
  // mkdtemp replaces the XXXXXX and creates the folder with mode 0700.
  if (mkdtemp(pattern.data()) != nullptr && IsPrivateFolderOfCurrentUser(pattern)) {
    return pattern;
  }

  // Nothing private could be made. /dev/null is not a folder, so every
  // attempt to create something below this path fails cleanly.
  std::fprintf(stderr, "Could not make a private temporary folder under %s\n", base.c_str());
  return "/dev/null/quorvane-" + std::to_string(getuid());
}

std::optional<std::string> GetApplicationSupportFolderQ() {
  if (auto data = GetEnvironmentVariableQ("XDG_DATA_HOME"); data && !data->empty() && data->front() == '/') {
    return WithoutTrailingSlashes(std::move(*data));
  }
  auto home = GetHomeQ();
  if (!home) {
    return std::nullopt;
  }
  std::string const base = WithoutTrailingSlashes(std::move(*home));
  // A home of "/" gives "/.local/share".
  return (base == "/" ? std::string() : base) + "/.local/share";
}

bool IsPrivateFolderOfCurrentUser(std::string const& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    return false;
  }
  // The mask 077 holds every group and other bit: 0700 passes, 0750 and 0701 fail.
  return S_ISDIR(status.st_mode) && status.st_uid == getuid() && (status.st_mode & 077) == 0;
}

std::string const& GetPrivateTemporaryFolder() {
  // A function-local static, so the folder is chosen once, on first use, with initialization safe
  // across threads.
  static std::string const folder = MakePrivateTemporaryFolderIn(GetTemporaryBase());
  return folder;
}

std::optional<std::string> GetExecutablePathQ() { return ReadSymbolicLinkQ("/proc/self/exe"); }

std::optional<std::string> const& GetApplicationFolderNameQ() {
  static std::optional<std::string> const name = []() -> std::optional<std::string> {
    auto path = GetExecutablePathQ();
    if (!path) {
      return std::nullopt;
    }
    auto const slash = path->find_last_of('/');
    std::string last = slash == std::string::npos ? *path : path->substr(slash + 1);
    // A path ending in "/" gives an empty last component, reported as none.
    if (last.empty()) {
      return std::nullopt;
    }
    return last;
  }();
  return name;
}

std::optional<std::string> GetMainResourceFolderQ() {
  auto path = GetExecutablePathQ();
  if (!path) {
    return std::nullopt;
  }
  auto const slash = path->find_last_of('/');
  if (slash == std::string::npos) {
    return std::nullopt;
  }
  // The slash is kept: "/opt/x/bin/app" gives "/opt/x/bin/Resources".
  return path->substr(0, slash + 1) + "Resources";
}

}  // namespace Main::Platform
