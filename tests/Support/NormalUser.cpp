/*
 * Reruns the current test as the user nobody when the test binary runs as root. RunAsNormalUser
 * makes a scratch folder owned by nobody, under a temporary base that every user can pass through.
 * If the build folder is closed to others, it copies the binary and the resources folder into that
 * scratch folder. It then builds a filtered environment, forks, drops to nobody and runs only this
 * test through a gtest filter. The parent collects the child's combined output through a pipe,
 * waits for the child, removes the scratch folder, and turns the exit status and gtest summary
 * lines into Skipped or RanElsewhere, adding failures where needed.
 */
#include "Support/NormalUser.hpp"

#include "Support/BuiltResources.hpp"
#include "Support/ScratchFolder.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Read by ChildEnvironment to copy the inherited variables.
extern char** environ;

namespace Main::Testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// True when every folder on the way to path (path included) lets others in.
bool OthersCanReach(fs::path const& path) {
  std::error_code error;
  // canonical resolves symlinks, so the real folders are checked; a missing path fails here.
  fs::path const real = fs::canonical(path, error);
  if (error) {
    return false;
  }
  fs::path walked;
  // A path iterates as "/" and then each name, so walked grows "/", "/tmp", "/tmp/x". Each step
  // must be a folder with the others-execute bit set: for /home/u/build with /home/u at mode 0700,
  // the check fails at /home/u.
  for (fs::path const& part : real) {
    walked /= part;
    struct stat status {};
    if (::stat(walked.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || (status.st_mode & S_IXOTH) == 0) {
      return false;
    }
  }
  return true;
}

// A fresh folder that nobody owns, below a temporary folder nobody can reach.
std::string MakeFolderForNobody() {
  std::vector<std::string> bases;
  // TMPDIR is tried first, and only when it is set and non-empty; the fixed bases follow.
  if (char const* tmp = std::getenv("TMPDIR"); tmp && *tmp) {
    bases.emplace_back(tmp);
  }
  bases.emplace_back("/tmp");
  bases.emplace_back("/var/tmp");
  for (std::string const& base : bases) {
    if (!OthersCanReach(base)) {
      continue;
    }
    std::string pattern = base + "/quorvane-normal-user-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so on success pattern holds the new folder's path.
    if (::mkdtemp(pattern.data()) == nullptr) {
      continue;
    }
    // The folder is given to nobody so the child can write there, and 0755 lets others read it. If
    // either call fails, the folder is removed and the next base is tried; an empty string means
    // no base worked.
    if (::chmod(pattern.c_str(), 0755) == 0 && ::chown(pattern.c_str(), kNobody, kNogroup) == 0) {
      return pattern;
    }
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
  }
  return {};
}

// Lets others read what root copied for nobody, and run what its owner can
// run (chmod -R o+rX), whatever the umask the build ran under.
void LetOthersRead(fs::path const& copy, std::error_code& error) {
  // Permissions are only ever added. Folders and owner-executable files get o+rx, other files o+r.
  // A stat error stays in error and skips the change.
  auto const open = [&error](fs::path const& path) {
    fs::file_status const status = fs::status(path, error);
    bool const runnable = status.type() == fs::file_type::directory ||
                          (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
    if (!error) {
      fs::permissions(path, runnable ? fs::perms::others_read | fs::perms::others_exec : fs::perms::others_read,
                      fs::perm_options::add, error);
    }
  };
  open(copy);
  // The walk stops at the first error and leaves it in error for the caller.
  for (auto it = fs::recursive_directory_iterator(copy, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    open(it->path());
  }
}

// The running test binary, or a copy of it that nobody can run when the
// build folder is closed to others. Empty, with the reason, when no copy can
// be made.
std::string ExecutableForNobody(std::string const& folder, std::string& failure) {
  std::error_code error;
  fs::path const self = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    failure = "cannot read the test binary's path: " + error.message();
    return {};
  }
  struct stat status {};
  // The binary is used in place only when its whole folder chain is passable and the file is both
  // readable and executable by others.
  if (OthersCanReach(self.parent_path()) && ::stat(self.c_str(), &status) == 0 &&
      (status.st_mode & S_IXOTH) != 0 && (status.st_mode & S_IROTH) != 0) {
    return self.string();
  }
  // The copy goes to folder/bin, and LetOthersRead is applied to that bin folder so the folder and
  // the copy both open up.
  fs::path const copy = fs::path(folder) / "bin" / self.filename();
  fs::create_directories(copy.parent_path(), error);
  if (!error) {
    fs::copy_file(self, copy, error);
  }
  if (!error) {
    LetOthersRead(copy.parent_path(), error);
  }
  if (error) {
    failure = "cannot copy " + self.string() + " for the user nobody: " + error.message();
    return {};
  }
  return copy.string();
}

// The build's Resources folder, or a copy of it that nobody can read when the
// build folder is closed to others (the tests find it by their absolute path,
// which nobody cannot follow there). Empty, with the reason, when no copy can
// be made.
std::string ResourcesForNobody(std::string const& folder, std::string& failure) {
  std::string const resources = BuiltResources();
  std::error_code error;
  // A resources path that is not a folder, or cannot be checked, is returned unchanged without
  // copying.
  if (!fs::is_directory(resources, error) || OthersCanReach(resources)) {
    return resources;
  }
  fs::path const copy = fs::path(folder) / "Resources";
  fs::copy(resources, copy, fs::copy_options::recursive, error);
  if (!error) {
    LetOthersRead(copy, error);
  }
  if (error) {
    failure = "cannot copy " + resources + " for the user nobody: " + error.message();
    return {};
  }
  return copy.string();
}

// Drops inherited home, temp, XDG, gtest output and resources variables, then sets TMPDIR to the
// scratch folder, the resources path, and the child marker; HOME is left unset.
std::vector<std::string> ChildEnvironment(std::string const& folder, std::string const& resources) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string const text(*entry);
    std::string const name = text.substr(0, text.find('='));
    if (name == "QUORVANE_TEST_HOME" || name == "HOME" || name == "TMPDIR" || name.rfind("XDG_", 0) == 0 ||
        name == "GTEST_OUTPUT" || name == kTestResourcesVariable) {
      continue;
    }
    result.push_back(text);
  }
  result.push_back("TMPDIR=" + folder);
  result.push_back(std::string(kTestResourcesVariable) + "=" + resources);
  result.push_back("QUORVANE_NORMAL_USER_CHILD=1");
  return result;
}

}  // namespace

NormalUserRun RunAsNormalUser() {
  if (::geteuid() != 0) {
    return NormalUserRun::RunHere;
  }
  // Only ChildEnvironment sets this marker, so seeing it while still root means the drop to nobody
  // did not happen; running on would fork yet again.
  if (std::getenv("QUORVANE_NORMAL_USER_CHILD") != nullptr) {
    ADD_FAILURE() << "the child process still runs as root";
    return NormalUserRun::RanElsewhere;
  }
  ::testing::TestInfo const* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string const filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();

  std::string const folder = MakeFolderForNobody();
  if (folder.empty()) {
    ADD_FAILURE() << "no temporary folder that the user nobody can reach";
    return NormalUserRun::RanElsewhere;
  }
  std::string failure;
  std::string const executable = ExecutableForNobody(folder, failure);
  // Resources are only tried once the executable is found, so failure keeps the first reason.
  std::string const resources = executable.empty() ? std::string() : ResourcesForNobody(folder, failure);
  if (executable.empty() || resources.empty()) {
    RemoveTree(folder);
    ADD_FAILURE() << failure;
    return NormalUserRun::RanElsewhere;
  }
  std::vector<std::string> environment = ChildEnvironment(folder, resources);
  std::vector<std::string> arguments = {executable, filter, "--gtest_color=no"};

  // argv and envp point into the strings of arguments and environment, which must outlive execve.
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);

  int pipeEnds[2];
  // Both ends are close-on-exec, but the dup2 copies on stdout and stderr are not, so after exec
  // the child keeps only those two. The parent then closes its write end, so its reads see end of
  // file when the child finishes.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    RemoveTree(folder);
    ADD_FAILURE() << "cannot start the test as the user nobody: " << std::strerror(errno);
    return NormalUserRun::RanElsewhere;
  }
  pid_t const child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::dup2(pipeEnds[1], STDERR_FILENO);
    // Groups go before the gid, and the gid before the uid, because once running as nobody the
    // process can no longer change them. Exit 126 marks a failed setup and 127 a failed execve.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0 || ::chdir(folder.c_str()) != 0) {
      ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  std::string output;
  char buffer[4096];
  for (;;) {
    // Reads until end of file or a non-EINTR error; EINTR just retries the read.
    ssize_t const got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipeEnds[0]);
  int status = 0;
  // A failed fork leaves child negative and skips the wait; waitpid is retried on EINTR.
  while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  RemoveTree(folder);

  if (child < 0) {
    ADD_FAILURE() << "cannot start the test as the user nobody: " << std::strerror(errno);
    return NormalUserRun::RanElsewhere;
  }
  bool const exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // A skip counts only when the child exited with 0 and gtest reported a skipped test; the child's
  // output is printed so the skip reason shows here.
  if (exitedCleanly && output.find("[  SKIPPED ] 1 test") != std::string::npos) {
    std::printf("%s", output.c_str());
    return NormalUserRun::Skipped;
  }
  // Anything other than exit 0 with the passed summary adds one failure carrying the raw status
  // and all of the child's output.
  if (!exitedCleanly || output.find("[  PASSED  ] 1 test.") == std::string::npos) {
    ADD_FAILURE() << "the test failed as the user nobody (status " << status << "):\n" << output;
  }
  return NormalUserRun::RanElsewhere;
}

}  // namespace Main::Testing
