// The menu parts of the Files screen's split controls as a screen reader meets
// them on a real desktop: each says that it opens a menu by the states the
// desktop's bridge passes on (expandable, collapsed while its menu is not
// shown), and opening its menu from the keyboard, then closing it, is heard as
// a change to expanded and back, with the states read then agreeing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;

// Waits for the change of the part's expanded state to that value from the
// mark on; whether it came.
bool HearsExpanded(Atspi::AccessibilityBus& bus, size_t mark, Accessible const& part, bool expanded) {
  return bus
      .WaitForEventQ(mark,
                     [&](Atspi::Event const& event) {
                       return event.type == "object:state-changed:expanded" && event.source == part &&
                              event.detail1 == (expanded ? 1 : 0);
                     })
      .has_value();
}

TEST(MenuButtonsTest, AMenuPartIsCollapsedAndIsHeardExpandingWhileItsMenuShows) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  desktop.WriteNoteItems({"Photos", "Letters"});
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();

  // Every item selected: both menu parts take the focus.
  std::optional<Accessible> const select =
      bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_CHECK_BOX, "Select"));
  ASSERT_TRUE(select.has_value()) << Atspi::DumpTree(desktop.Application());
  if (!select->HasState(ATSPI_STATE_CHECKED)) {
    select->DoAction(select->ActionNames().empty() ? std::string() : select->ActionNames().front());
  }
  ASSERT_TRUE(bus.WaitUntil([&] { return select->HasState(ATSPI_STATE_CHECKED); })) << select->StateNames();

  for (char const* name : {"Select Menu", "Filter Menu"}) {
    SCOPED_TRACE(name);
    std::optional<Accessible> const part =
        bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, name));
    ASSERT_TRUE(part.has_value()) << Atspi::DumpTree(desktop.Application());
    EXPECT_TRUE(part->HasState(ATSPI_STATE_EXPANDABLE)) << part->StateNames();
    EXPECT_TRUE(part->HasState(ATSPI_STATE_COLLAPSED)) << part->StateNames();
    EXPECT_FALSE(part->HasState(ATSPI_STATE_EXPANDED)) << part->StateNames();

    // Tab to it, as the user does.
    for (int press = 0; press < 12 && !part->HasState(ATSPI_STATE_FOCUSED); ++press) {
      ASSERT_TRUE(desktop.PressKeyForFocusQ("Tab").has_value());
    }
    ASSERT_TRUE(part->HasState(ATSPI_STATE_FOCUSED));

    size_t const opening = bus.Mark();
    ASSERT_TRUE(desktop.Display().PressKey("space"));
    EXPECT_TRUE(HearsExpanded(bus, opening, *part, true)) << bus.DescribeSince(opening);
    EXPECT_TRUE(part->HasState(ATSPI_STATE_EXPANDED)) << part->StateNames();
    EXPECT_FALSE(part->HasState(ATSPI_STATE_COLLAPSED)) << part->StateNames();

    size_t const closing = bus.Mark();
    ASSERT_TRUE(desktop.Display().PressKey("Escape"));
    EXPECT_TRUE(HearsExpanded(bus, closing, *part, false)) << bus.DescribeSince(closing);
    EXPECT_TRUE(part->HasState(ATSPI_STATE_COLLAPSED)) << part->StateNames();
    EXPECT_FALSE(part->HasState(ATSPI_STATE_EXPANDED)) << part->StateNames();
    // The focus is back on the part.
    EXPECT_TRUE(bus.WaitUntil([&] { return part->HasState(ATSPI_STATE_FOCUSED); })) << bus.DescribeSince(closing);
  }
}

}  // namespace
}  // namespace Main::Testing
