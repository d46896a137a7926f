// Entry point of every test binary: a core application for the event loop (a
// widgets application for the layers that show views, on the offscreen
// platform), and a private HOME and XDG folders so that no test touches the
// user's own files.
#include "Support/ScratchFolder.hpp"

#ifdef QUORVANE_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string MakeFolder(std::string pattern) {
  char* made = mkdtemp(pattern.data());
  if (!made) {
    std::abort();
  }
  return made;
}

std::string MakePrivateHome() {
  const char* tmp = std::getenv("TMPDIR");
  return MakeFolder(std::string((tmp && *tmp) ? tmp : "/tmp") + "/quorvane-test-home-XXXXXX");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");

  // A death test runs in a child process that starts this binary again: it
  // inherits the parent's private HOME, which the parent alone removes.
  const char* inherited = std::getenv("QUORVANE_TEST_HOME");
  const bool owner = !(inherited && *inherited);
  const std::string home = owner ? MakePrivateHome() : std::string(inherited);
  setenv("QUORVANE_TEST_HOME", home.c_str(), 1);
  // Daemons that tests start bind their sockets below this folder. A socket's
  // path holds about a hundred bytes, too few below a deep TMPDIR, so it lies
  // directly in /tmp; like the home, its owner alone removes it.
  const char* inheritedSockets = std::getenv("QUORVANE_TEST_SOCKETS");
  std::string sockets = "/tmp";
  if (owner) {
    sockets = MakeFolder("/tmp/quorvane-XXXXXX");
  } else if (inheritedSockets && *inheritedSockets) {
    sockets = inheritedSockets;
  }
  setenv("QUORVANE_TEST_SOCKETS", sockets.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  // No test may reach the developer's own session bus (and keyring); tests that
  // need one start a private bus of their own.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-test-bus", 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  std::filesystem::create_directories(home + "/.local/share");
  // Qt wants a private runtime folder of the user's.
  std::filesystem::create_directories(home + "/runtime");
  std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
  // The program's temporary folder is one per user under TMPDIR: test processes running at
  // the same time get one each, so that what a test finds there is its own.
  if (owner) {
    std::filesystem::create_directories(home + "/tmp");
    std::filesystem::permissions(home + "/tmp", std::filesystem::perms::owner_all);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
  }

#ifdef QUORVANE_TEST_GUI
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  const int status = RUN_ALL_TESTS();
  // Also when no test ran (CTest lists the tests by running the binary).
  if (owner) {
    Main::Testing::RemoveTree(home);
    Main::Testing::RemoveTree(sockets);
  }
  return status;
}
