// The program on a real desktop ends cleanly on a termination signal.
#include <gtest/gtest.h>

#include <signal.h>

#include <optional>
#include <string>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;

// A signal while the secret key's set-up sheet is up over Settings, its first
// choice focused: the sheet is answered with Escape, and the end goes on after
// a while with the sheet still up if it did not go; the status is 0.
TEST(TerminationTest, ASignalWhileTheKeySetupSheetIsUpEndsWithStatusZero) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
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
  ASSERT_EQ(::kill(desktop.Program().Pid(), SIGTERM), 0);
  EXPECT_EQ(desktop.Program().WaitForExitCode(), std::optional<int>(0)) << desktop.Program().Log();
}

}  // namespace
}  // namespace Main::Testing
