// Termination signals: the built program as a child process, offscreen, with a
// home of its own, ends cleanly with the exit status 0; in-process, a signal
// that comes while an alert is up, or while handed-over files wait to open,
// still ends the run cleanly.
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Ui/App/AppTestSupport.hpp"
#include "Ui/App/DesktopSession.hpp"

namespace Main::Ui::App {
namespace {

namespace fs = std::filesystem;

pid_t StartProgram(std::string const& log) {
  pid_t const pid = ::fork();
  if (pid == 0) {
    int const fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No session bus: a Quorvane the user has open would take the launch.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-test-bus", 1);
    char const* const argv[] = {QUORVANE_PROGRAM, nullptr};
    ::execv(QUORVANE_PROGRAM, const_cast<char* const*>(argv));
    ::_exit(127);
  }
  return pid;
}

// The child's wait status once it has ended, or none after the limit (the
// child is then killed).
std::optional<int> WaitForExit(pid_t pid, std::chrono::seconds limit) {
  auto const end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

// Raises SIGTERM once, as soon as a modal window (an alert, a sheet) is up.
struct SignalOnModal {
  SignalOnModal() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (!raised && QApplication::activeModalWidget() != nullptr) {
        raised = true;
        ::raise(SIGTERM);
      }
    });
    timer.start(2);
  }
  bool raised = false;
  QTimer timer;
};

TEST(ProgramSignalTest, ATerminationSignalEndsTheProgramWithStatusZero) {
  for (int const signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Testing::PrivateHomeScope home;
    std::string const log = home.Scratch() / "program.log";
    pid_t const pid = StartProgram(log);
    ASSERT_GT(pid, 0);
    // The data folder is made while launching, after the handlers are in place.
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(home.DataFolder()) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(home.DataFolder()));
    ::kill(pid, signal);
    std::optional<int> const status = WaitForExit(pid, std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value());
    std::ifstream in(log);
    std::string const output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(*status)) << output;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << output;
  }
}

// A signal while an alert or a sheet is up: it is answered with its cancel
// (an alert's loop must not end unanswered; a sheet ignores a reject and
// cancels on Escape), and the run ends without asking.
TEST(ProgramSignalTest, ASignalWhileAnAlertIsUpAnswersItAndEndsTheRun) {
  enum class Modal { StartupError, Alert, Sheet };
  struct Case {
    char const* name;
    Modal modal;
  };
  for (Case const c : {Case{"start-up error", Modal::StartupError}, Case{"running", Modal::Alert},
                       Case{"New Item sheet", Modal::Sheet}}) {
    SCOPED_TRACE(c.name);
    Testing::PrivateHomeScope home;
    bool const failStartUp = c.modal == Modal::StartupError;
    if (failStartUp) {
      fs::create_directories(home.DataHome());
      std::ofstream(home.DataFolder()) << "not a folder";
    }
    auto app = std::make_shared<Testing::TestInstance>();
    SignalOnModal sigterm;
    {
      DesktopSession session(app.get());
      Testing::RunApplication(app, [&] {
        // The run's place on the desktop.
        EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.quorvane.Quorvane"));
        EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
        if (c.modal == Modal::Alert) {
          app->ShowSecretKeyPreparationErrorAlert({1u, 1001});
        } else if (c.modal == Modal::Sheet) {
          // A folder handed to the program opens the New Item sheet.
          fs::create_directories(home.Scratch() / "Documents");
          app->OpenFileNamedWhenRunning(QString::fromStdString(home.Scratch() / "Documents"));
        }
      });
    }
    EXPECT_TRUE(sigterm.raised);
    EXPECT_TRUE(app->HasAcceptedQuit());
    EXPECT_EQ(app->GetCoreQ(), nullptr);
  }
}

// Counts the files it is asked to open, and those asked once the end of the
// run has begun.
class CountingInstance final : public Testing::TestInstance {
 public:
  bool ending = false;
  size_t asked = 0;
  size_t askedWhileEnding = 0;

  bool HandleOpenFile(FileSystem::Path const& path) override {
    ++asked;
    if (ending) {
      ++askedWhileEnding;
    }
    return TestInstance::HandleOpenFile(path);
  }
};

// Files handed over in bulk: the first (a folder) opens the New Item sheet,
// the others are refused one per turn while it is up. A signal then drops
// those still waiting, none is opened once the end has begun (a cancelled
// sheet is not opened again), and the run ends cleanly.
TEST(ProgramSignalTest, ASignalWhileHandedOverFilesWaitDropsThemAndEndsTheRun) {
  Testing::PrivateHomeScope home;
  std::string const folder = home.Scratch() / "Documents";
  fs::create_directories(folder);
  std::vector<QString> const names(100000, QString::fromStdString(folder));
  auto app = std::make_shared<CountingInstance>();
  SignalOnModal sigterm;
  {
    for (QString const& name : names) {
      app->OpenFileNamedWhenRunning(name);
    }
    // As the program wires them.
    DesktopSession session(app.get(), [&] {
      app->ending = true;
      app->StopOpeningFiles();
    });
    Testing::RunApplication(app, {});
  }
  EXPECT_TRUE(sigterm.raised);
  EXPECT_TRUE(app->HasAcceptedQuit());
  EXPECT_EQ(app->GetCoreQ(), nullptr);
  EXPECT_TRUE(app->ending);
  EXPECT_GE(app->asked, 1u);
  EXPECT_LT(app->asked, names.size());
  EXPECT_EQ(app->askedWhileEnding, 0u);
}

}  // namespace
}  // namespace Main::Ui::App
