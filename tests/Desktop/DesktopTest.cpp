// The program on a real desktop, met from outside: it is read over the
// accessibility bus, answers the keyboard, and ends with the status 0.
#include <gtest/gtest.h>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;

TEST(DesktopTest, TheProgramIsReadTypedOnAndEndsOnItsQuitKey) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  // On an empty Files screen the focus rests on Add.
  std::optional<Accessible> add =
      bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Add"));
  ASSERT_TRUE(add.has_value()) << Atspi::DumpTree(desktop.Application());
  EXPECT_TRUE(add->HasState(ATSPI_STATE_FOCUSED)) << add->StateNames();
  // Shift+Tab takes the focus back from Add, to the sidebar.
  size_t const mark = bus.Mark();
  std::optional<Accessible> const focused = desktop.PressKeyForFocusQ("shift+Tab");
  ASSERT_TRUE(focused.has_value()) << bus.DescribeSince(mark);
  EXPECT_FALSE(add->HasState(ATSPI_STATE_FOCUSED));
  ASSERT_TRUE(desktop.Display().PressKey("ctrl+q"));
  EXPECT_EQ(desktop.Program().WaitForExitCode(), std::optional<int>(0)) << desktop.Program().Log();
}

}  // namespace
}  // namespace Main::Testing
