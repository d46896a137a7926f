// The built program from outside: started as a process of its own on a private
// display with a private HOME, XDG folders and session bus, it shows its
// window, takes a later launch's file and raises its window, ends with the
// status 0 on its Quit command and on SIGTERM, and leaves nothing behind: no
// process, no name on the bus, no file outside its own folders.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "DisplayClient.hpp"
#include "OutsideDesktop.hpp"

namespace Main::Testing {
namespace {

constexpr char kApplicationId[] = "org.quorvane.Quorvane";

// The program's own log lines at the moments a user would see from outside.
constexpr char kWindowPainted[] = "Primary window painted";
constexpr char kFilesHandedOver[] = "Files from another launch: 1";
constexpr char kWindowRaised[] = "Raised window \"Quorvane\"";

// Where the program may leave files, below the desktop's root: its data folder
// and its settings.
bool IsOwnFile(std::string const& path) {
  for (std::string const folder : {"data/Quorvane", "config/Quorvane"}) {
    if (path == folder || path.starts_with(folder + "/")) {
      return true;
    }
  }
  return false;
}

struct Ending {
  char const* name;
  std::function<void(ProgramRun&, DisplayClient&)> end;
};

TEST(ProgramOutsideTest, ShowsItsWindowTakesALaterLaunchsFileAndEndsLeavingNothingBehind) {
  Ending const endings[] = {
      // The New Item sheet the handed-over folder opened is cancelled first,
      // as a user would; then the application menu's shortcut, typed again
      // until the program answers (the sheet takes a moment to go). The
      // display is the program's own: once it has ended, typing fails.
      {"Quit command",
       [](ProgramRun& run, DisplayClient& display) {
         ASSERT_TRUE(display.TypeKey(kKeyEscape));
         for (int attempt = 0; attempt < 60; ++attempt) {
           if (!display.TypeKey('q', {kKeyControl})) {
             ASSERT_TRUE(run.WaitForEnd(30000)) << "the display stopped answering while the program ran";
             break;
           }
           if (run.WaitForEnd(500)) {
             break;
           }
         }
       }},
      // With the sheet still up.
      {"SIGTERM", [](ProgramRun& run, DisplayClient&) { ASSERT_EQ(::kill(run.Pid(), SIGTERM), 0); }},
  };
  for (Ending const& ending : endings) {
    SCOPED_TRACE(ending.name);
    OutsideDesktop desktop;
    QUORVANE_REQUIRE_OUTSIDE_DESKTOP(desktop);
    std::string const folder = desktop.Home() + "/Documents";
    std::filesystem::create_directories(folder);
    std::set<std::string> const before = desktop.ListFiles();

    ProgramRun first(desktop, "first.log");
    ASSERT_TRUE(first.StartOnDisplay()) << first.Log();
    ASSERT_TRUE(first.WaitForLog(kWindowPainted)) << first.Log();
    std::string failure;
    std::unique_ptr<DisplayClient> display = DisplayClient::ConnectQ(first.DisplayPort(), failure);
    ASSERT_NE(display, nullptr) << failure;
    // The screen shows a window at least as large as the primary window's
    // smallest size, with text and controls drawn in it.
    std::optional<Screen> const screen = display->GrabScreenQ();
    ASSERT_TRUE(screen.has_value());
    PaintedArea const window = FindPaintedArea(*screen);
    EXPECT_GE(window.width, 800);
    EXPECT_GE(window.height, 400);
    EXPECT_GE(window.colours, 16u);

    // It owns the application id on its session bus.
    std::optional<QString> const owner = desktop.NameOwnerQ(QString::fromLatin1(kApplicationId));
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(desktop.ConnectionProcessQ(*owner), std::optional<pid_t>(first.Pid()));

    // A later launch with a folder hands it over and ends at once, without a
    // window of its own; the first opens it and raises its window.
    ProgramRun second(desktop, "second.log");
    ASSERT_TRUE(second.StartOffscreen({QStringLiteral("Documents")}));
    EXPECT_EQ(second.WaitForExitCode(), std::optional<int>(0)) << second.Log();
    EXPECT_EQ(second.Log().find(kWindowPainted), std::string::npos) << second.Log();
    EXPECT_TRUE(first.WaitForLog(kFilesHandedOver)) << first.Log();
    EXPECT_TRUE(first.WaitForLog("Opening \"" + folder + "\"")) << first.Log();
    EXPECT_TRUE(first.WaitForLog(kWindowRaised)) << first.Log();

    ending.end(first, *display);
    EXPECT_EQ(first.WaitForExitCode(), std::optional<int>(0)) << first.Log();

    // Nothing is left: no process of the desktop, no name on its bus, no file
    // outside the program's own folders.
    EXPECT_EQ(desktop.FindProcessesOfTheDesktop(), std::set<pid_t>{});
    EXPECT_FALSE(desktop.NameOwnerQ(QString::fromLatin1(kApplicationId)).has_value());
    EXPECT_FALSE(desktop.ConnectionProcessQ(*owner).has_value());
    for (std::string const& path : desktop.ListFiles()) {
      EXPECT_TRUE(before.contains(path) || IsOwnFile(path)) << "left behind: " << path;
    }
  }
}

}  // namespace
}  // namespace Main::Testing
