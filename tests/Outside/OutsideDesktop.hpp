// The built program run from outside, as a desktop runs it: a process of its
// own with a private HOME, XDG folders, temporary folder and session bus, on a
// private display (Qt's "vnc" platform on a loopback port) that a test can look
// at and type on. Nothing here reaches into the program: what a test knows of
// it is its exit status, its log, its screen, its bus name and its files.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>

#include "Support/ScratchFolder.hpp"

namespace Main::Testing {

class OutsideDesktop {
 public:
  // Makes the folders and starts the session bus (see ready and failure).
  OutsideDesktop();
  // Stops the bus; the folders go with the scratch folder.
  ~OutsideDesktop();
  OutsideDesktop(OutsideDesktop const&) = delete;
  OutsideDesktop& operator=(OutsideDesktop const&) = delete;

  bool ready = false;
  bool missingBusDaemon = false;
  std::string failure;

  // The folder that holds everything the program may see of the desktop:
  // home, data, config, cache, runtime and tmp (each an XDG folder or the
  // temporary folder). Logs live beside it, never inside.
  std::string const& Root() const { return root_; }
  std::string Home() const { return root_ + "/home"; }

  // The program's environment on this desktop, on the given Qt platform.
  QProcessEnvironment Environment(QString const& platform) const;
  // A variable every later program of the desktop gets (a display, say),
  // set after the desktop's own.
  void AddToEnvironment(QString const& name, QString const& value) { extraEnvironment_.insert(name, value); }
  QString const& BusAddress() const { return busAddress_; }

  // Every file and folder below the root, as paths relative to it.
  std::set<std::string> ListFiles() const;

  // Processes other than this one whose environment has this desktop's HOME:
  // the program and anything it started.
  std::set<pid_t> FindProcessesOfTheDesktop() const;

  // The unique name of the connection that owns the well-known name on the
  // session bus; none when it has no owner.
  std::optional<QString> NameOwnerQ(QString const& name);
  // The process of a connection on the session bus; none when it is gone.
  std::optional<pid_t> ConnectionProcessQ(QString const& connection);

  // A place for the logs of the runs (outside the root).
  std::string LogPath(std::string const& name) const { return scratch_ / name; }

 private:
  ScratchFolder scratch_;
  std::string root_;
  QProcess busDaemon_;
  QString busAddress_;
  QString connectionName_;
  QProcessEnvironment extraEnvironment_;
};

// One run of the built program on the desktop.
class ProgramRun {
 public:
  ProgramRun(OutsideDesktop& desktop, std::string const& logName);
  // Kills a program that is still running (a failed test leaves nothing).
  ~ProgramRun();
  ProgramRun(ProgramRun const&) = delete;
  ProgramRun& operator=(ProgramRun const&) = delete;

  // Starts the program on a private display and waits until the display takes
  // connections (another port is tried when the first is taken). False, with
  // the log, when it does not.
  bool StartOnDisplay(QStringList const& arguments = {});
  // Starts the program with no display to look at (a later launch).
  bool StartOffscreen(QStringList const& arguments);
  // Starts the program on the X display its desktop's environment names.
  bool StartOnX11(QStringList const& arguments = {});

  pid_t Pid() const { return static_cast<pid_t>(process_.processId()); }
  int DisplayPort() const { return port_; }

  // Waits until a line of the log contains the text.
  bool WaitForLog(std::string const& text, int milliseconds = 30000) const;
  std::string Log() const;

  // Whether the program has ended within the time (it keeps running if not).
  bool WaitForEnd(int milliseconds);

  // The exit code once the program has ended normally; none when it crashed
  // or did not end in time (it is killed then).
  std::optional<int> WaitForExitCode(int milliseconds = 30000);

 private:
  bool Start(QString const& platform, QStringList const& arguments);

  OutsideDesktop& desktop_;
  std::string const logPath_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace Main::Testing

// Starts the desktop's session bus; skips the test when dbus-daemon is not
// installed and fails it when it is but does not start.
#define QUORVANE_REQUIRE_OUTSIDE_DESKTOP(desktop)                                         \
  do {                                                                                    \
    if ((desktop).missingBusDaemon) {                                                     \
      GTEST_SKIP() << "dbus-daemon is not installed (tools/install-deps.sh installs it)"; \
    }                                                                                     \
    ASSERT_TRUE((desktop).ready) << (desktop).failure;                                    \
  } while (false)
