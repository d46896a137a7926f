// Main-menu shortcuts on a real desktop where a screen reader listens to the
// keys: the accessibility bridge holds each key press, asks the reader about
// it and then hands the program a copy. One press still carries out its
// command once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include <QDir>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;
using Atspi::Event;

bool IsShowingAlert(Accessible const& node) {
  return node.Role() == ATSPI_ROLE_ALERT && node.HasState(ATSPI_STATE_SHOWING);
}

bool IsAlertShown(Event const& event) {
  return event.type == "object:state-changed:showing" && event.detail1 == 1 && event.sourceRole == "alert";
}

// An item whose backup runs for much longer than the test: one file of many
// gigabytes of zeros that takes no room on the disk.
void WriteLongBackupItem(RealDesktop& desktop) {
  std::string const source = desktop.Home() + "/Large";
  QDir().mkpath(QString::fromStdString(source));
  int const fd = ::open((source + "/zeros.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{256} << 30), 0);
  ::close(fd);
  std::ofstream(desktop.DataFolder() + "/Places.json")
      << R"({"Version": 1, "Places": [{"Title": "Large", "SourcePath": ")" << source
      << R"(", "DestinationPath": ")" << desktop.Home() << R"(/Backups", "BackupKind": "Zip"}]})";
}

// The item's backup, started by keys, set up with a new user's key; it runs
// when this returns.
void StartLongBackup(RealDesktop& desktop) {
  Atspi::AccessibilityBus& bus = desktop.Bus();
  Accessible const& application = desktop.Application();
  ASSERT_TRUE(bus.WaitForQ(application, Atspi::ShowingRoleAndName(ATSPI_ROLE_CHECK_BOX, "Large")))
      << Atspi::DumpTree(application);
  std::optional<Accessible> const done = desktop.BackUpAllUpToTheNewKeysDoneQ();
  ASSERT_TRUE(done.has_value()) << desktop.failure;
  ASSERT_TRUE(done->DoAction("Press"));
  ASSERT_TRUE(bus.WaitForQ(application, Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Cancel")))
      << Atspi::DumpTree(application) << desktop.Program().Log();
}

struct ShortcutCase {
  char const* name;
  char const* chord;
};

void PrintTo(ShortcutCase const& shortcutCase, std::ostream* out) { *out << shortcutCase.name; }

class ShortcutTest : public ::testing::TestWithParam<ShortcutCase> {};

// Quitting, or closing the window, while a backup runs is refused with an
// alert that runs its own loop inside the command. The user answers it with
// OK: the refusal is not shown again, and the program goes on running.
TEST_P(ShortcutTest, AShortcutWhoseAlertIsAnsweredIsCarriedOutOnceWhileAScreenReaderListensToKeys) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  WriteLongBackupItem(desktop);
  if (HasFatalFailure()) {
    return;
  }
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(bus.ListenToKeys()) << bus.failure;
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  StartLongBackup(desktop);
  if (HasFatalFailure()) {
    return;
  }
  Accessible const& application = desktop.Application();

  size_t const heardBefore = bus.KeyPressesHeard().size();
  size_t const mark = bus.Mark();
  auto const alertsShown = [&] {
    size_t count = 0;
    for (Event const& event : bus.EventsSince(mark)) {
      count += IsAlertShown(event) ? 1 : 0;
    }
    return count;
  };
  ASSERT_TRUE(desktop.Display().PressKey(GetParam().chord));
  std::optional<Accessible> const alert = bus.WaitForQ(application, IsShowingAlert);
  ASSERT_TRUE(alert.has_value()) << bus.DescribeSince(mark) << desktop.Program().Log();
  std::optional<Accessible> const ok = bus.WaitForQ(*alert, Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "OK"));
  ASSERT_TRUE(ok.has_value()) << Atspi::DumpTree(*alert);
  ASSERT_TRUE(bus.WaitUntil([&] { return ok->HasState(ATSPI_STATE_FOCUSED); })) << ok->StateNames();
  ASSERT_EQ(alertsShown(), 1u) << bus.DescribeSince(mark);
  ASSERT_TRUE(desktop.Display().PressKey("Return"));
  ASSERT_TRUE(bus.WaitUntil([&] { return !ok->HasState(ATSPI_STATE_SHOWING); })) << ok->StateNames();

  // Tab comes after the answer and after every copy of the shortcut's key
  // that the bridge hands on: once it has moved the focus in the program's
  // window (or an alert came again), the shortcut had every chance to act a
  // second time.
  size_t const tabMark = bus.Mark();
  ASSERT_TRUE(desktop.Display().PressKey("Tab"));
  ASSERT_TRUE(bus.WaitUntil([&] {
    if (alertsShown() > 1) {
      return true;
    }
    for (Event const& event : bus.EventsSince(tabMark)) {
      if (event.type == "object:state-changed:focused" && event.detail1 == 1 && event.sourceName != "OK") {
        return true;
      }
    }
    return false;
  })) << bus.DescribeSince(tabMark) << Atspi::DumpTree(application) << desktop.Program().Log();
  EXPECT_EQ(alertsShown(), 1u) << bus.DescribeSince(mark);
  EXPECT_FALSE(Atspi::FindQ(application, IsShowingAlert).has_value()) << Atspi::DumpTree(application);
  EXPECT_FALSE(desktop.Program().WaitForEnd(0)) << desktop.Program().Log();
  // The reader heard the shortcut, the answer and the Tab.
  EXPECT_GE(bus.KeyPressesHeard().size(), heardBefore + 3);
}

INSTANTIATE_TEST_SUITE_P(WhileABackupRuns, ShortcutTest,
                         ::testing::Values(ShortcutCase{"Quit", "ctrl+q"}, ShortcutCase{"CloseWindow", "ctrl+w"}),
                         [](::testing::TestParamInfo<ShortcutCase> const& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace Main::Testing
