// The program on a real desktop ends cleanly on a termination signal, whatever
// modal window is up when it comes.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include <QDir>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;

// The secret key's set-up sheet over Settings, its first choice focused.
void ShowKeySetupSheet(RealDesktop& desktop) {
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  Accessible const& application = desktop.Application();
  ASSERT_TRUE(desktop.Display().PressKey("ctrl+comma"));
  std::optional<Accessible> const setUp =
      bus.WaitForQ(application, Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Set up Secret Key…"));
  ASSERT_TRUE(setUp.has_value()) << Atspi::DumpTree(application);
  ASSERT_TRUE(setUp->DoAction("Press"));
  std::optional<Accessible> const choice = bus.WaitForQ(
      application, Atspi::ShowingRoleAndName(ATSPI_ROLE_RADIO_BUTTON, "I'm a new user - generate a new secret key"));
  ASSERT_TRUE(choice.has_value()) << Atspi::DumpTree(application);
  ASSERT_TRUE(bus.WaitUntil([&] { return choice->HasState(ATSPI_STATE_FOCUSED); })) << choice->StateNames();
}

// A backup of an item whose destination folder cannot be made (its parent is
// a file) ends with the "Backing up failed." alert, which has no cancelling
// button.
void ShowBackupFailedAlert(RealDesktop& desktop) {
  std::string const source = desktop.Home() + "/Notes";
  std::string const destination = desktop.Home() + "/Backups/Notes";
  QDir().mkpath(QString::fromStdString(source));
  std::ofstream(source + "/note.txt") << "A note\n";
  std::ofstream(desktop.Home() + "/Backups") << "Not a folder\n";
  std::ofstream(desktop.DataFolder() + "/Places.json")
      << R"({"Version": 1, "Places": [{"Title": "Notes", "SourcePath": ")" << source
      << R"(", "DestinationPath": ")" << destination << R"(", "BackupKind": "Zip"}]})";
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  ASSERT_TRUE(desktop.BackUpAllUpToTheFailureAlertQ("Notes").has_value()) << desktop.failure;
}

struct ModalCase {
  char const* name;
  // Starts the program and brings the modal window up.
  void (*bringUp)(RealDesktop& desktop);
};

void PrintTo(ModalCase const& modalCase, std::ostream* out) { *out << modalCase.name; }

class TerminationTest : public ::testing::TestWithParam<ModalCase> {};

// A signal while a modal window is up: the window is answered with its
// cancel, or the end goes on after a while with it still up; the status is 0.
TEST_P(TerminationTest, ASignalWhileAModalWindowIsUpEndsWithStatusZero) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  GetParam().bringUp(desktop);
  if (HasFatalFailure()) {
    return;
  }
  ASSERT_EQ(::kill(desktop.Program().Pid(), SIGTERM), 0);
  EXPECT_EQ(desktop.Program().WaitForExitCode(), std::optional<int>(0)) << desktop.Program().Log();
}

INSTANTIATE_TEST_SUITE_P(Modals, TerminationTest,
                         ::testing::Values(ModalCase{"KeySetupSheet", ShowKeySetupSheet},
                                           ModalCase{"BackupFailedAlert", ShowBackupFailedAlert}),
                         [](::testing::TestParamInfo<ModalCase> const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Main::Testing
