// Moving round the program with the keyboard on a real desktop, as a screen
// reader follows it over the accessibility bus: the primary window is a frame;
// the sidebar's selected entry takes the focus with the list and each arrow
// key moves it to the new entry; a tab list's selected tab (Settings, an
// item's screen) takes the focus with it and each arrow key moves it to the
// new selected tab; a row's Edit opens the item's screen at its first control
// and Back returns to that Edit, with no stop on the way. The About window
// says what it shows (version, copyright and licence) as it opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;
using Atspi::Event;

bool IsFocusOn(Event const& event, std::string const& role, std::string const& name) {
  return event.type == "object:state-changed:focused" && event.detail1 == 1 && event.sourceRole == role &&
         event.sourceName == name;
}

// Presses the key, then waits for the focus to go to the object of that role
// and name (after whatever took it on the way); that object, or none.
std::optional<Accessible> PressForFocusOnQ(RealDesktop& desktop, std::string const& key, std::string const& role,
                                           std::string const& name) {
  size_t const mark = desktop.Bus().Mark();
  if (!desktop.Display().PressKey(key)) {
    return std::nullopt;
  }
  std::optional<Event> const event = desktop.Bus().WaitForEventQ(
      mark, [&](Event const& candidate) { return IsFocusOn(candidate, role, name); }, std::chrono::seconds(5));
  return event ? std::optional<Accessible>(event->source) : std::nullopt;
}

// Every object but the pressed control that took the focus from the mark on,
// in order, one each time it took it: "list 'Sidebar', push button 'Back'".
std::string FocusStopsSince(Atspi::AccessibilityBus const& bus, size_t mark, std::string const& pressed) {
  std::string stops;
  for (Event const& event : bus.EventsSince(mark)) {
    std::string const stop = event.sourceRole + " '" + event.sourceName + "'";
    if (event.type == "object:state-changed:focused" && event.detail1 == 1 && stop != pressed) {
      stops += (stops.empty() ? "" : ", ") + stop;
    }
  }
  return stops;
}

// Presses the key until the focus goes to the object of that role and name
// (Tab or shift+Tab round the window); whether it did.
bool MoveFocusTo(RealDesktop& desktop, std::string const& key, std::string const& role, std::string const& name) {
  for (int press = 0; press < 25; ++press) {
    std::optional<Accessible> const focused = desktop.PressKeyForFocusQ(key);
    if (focused && focused->RoleName() == role && focused->Name() == name) {
      return true;
    }
  }
  return false;
}

TEST(NavigationIsHeardTest, ThePrimaryWindowIsAFrameNamedByItsTitle) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  std::vector<Accessible> const windows = desktop.Application().Children();
  ASSERT_EQ(windows.size(), 1u) << Atspi::DumpTree(desktop.Application());
  EXPECT_EQ(windows.front().Role(), ATSPI_ROLE_FRAME) << windows.front().Describe();
  EXPECT_EQ(windows.front().Name(), "Quorvane");
}

// Of a window that opens a screen reader reads its title and the control that
// takes the focus, its link; the rest of what it shows is told after them (what
// comes before, they cut short), in its own words.
TEST(NavigationIsHeardTest, TheAboutWindowSaysItsVersionCopyrightAndLicenceAsItOpens) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  std::optional<Accessible> const item =
      bus.WaitForQ(desktop.Application(), Atspi::RoleAndName(ATSPI_ROLE_MENU_ITEM, "About Quorvane"));
  ASSERT_TRUE(item.has_value()) << Atspi::DumpTree(desktop.Application());
  size_t const mark = bus.Mark();
  ASSERT_TRUE(item->DoAction("Press"));

  std::optional<Event> const said = bus.WaitForEventQ(mark, [](Event const& event) {
    return event.type == "object:state-changed:showing" && event.detail1 == 1 && event.sourceRole == "notification";
  });
  ASSERT_TRUE(said.has_value()) << bus.DescribeSince(mark);
  // In the About window, in the words of its labels.
  Accessible window = said->source;
  while (!window.IsNull() && window.Role() != ATSPI_ROLE_FRAME) {
    window = window.Parent();
  }
  std::optional<Accessible> const version = Atspi::FindQ(window, [](Accessible const& node) {
    return node.Role() == ATSPI_ROLE_LABEL && node.Name().starts_with("Version ");
  });
  std::optional<Accessible> const copyright = Atspi::FindQ(window, [](Accessible const& node) {
    return node.Role() == ATSPI_ROLE_LABEL && node.Name().starts_with("Copyright ");
  });
  std::optional<Accessible> const link = Atspi::FindQ(
      window, [](Accessible const& node) { return node.Role() == ATSPI_ROLE_PUSH_BUTTON; });
  ASSERT_TRUE(version.has_value() && copyright.has_value() && link.has_value()) << Atspi::DumpTree(window);
  EXPECT_NE(copyright->Name().find("licence"), std::string::npos) << copyright->Name();
  EXPECT_EQ(said->sourceName, version->Name() + ". " + copyright->Name());

  bool activated = false;
  bool linkFocused = false;
  for (Event const& event : bus.EventsSince(mark)) {
    if (event.type == "window:activate" && event.source == window) {
      activated = true;
    } else if (event.type == "object:state-changed:focused" && event.detail1 == 1 && event.source == *link) {
      linkFocused = true;
    } else if (event.source == said->source && event.type == said->type) {
      break;
    }
  }
  EXPECT_TRUE(activated && linkFocused) << bus.DescribeSince(mark);
}

TEST(NavigationIsHeardTest, TheSidebarsSelectedEntryHasTheFocusAndEachArrowMovesItToTheNewEntry) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Add")))
      << Atspi::DumpTree(desktop.Application());

  size_t const mark = bus.Mark();
  ASSERT_TRUE(MoveFocusTo(desktop, "shift+Tab", "list", "Sidebar")) << bus.DescribeSince(mark);
  std::optional<Event> const first = bus.WaitForEventQ(
      mark, [](Event const& event) { return IsFocusOn(event, "list item", "Files"); }, std::chrono::seconds(5));
  ASSERT_TRUE(first.has_value()) << bus.DescribeSince(mark);
  EXPECT_TRUE(first->source.HasState(ATSPI_STATE_SELECTED)) << first->source.StateNames();

  for (auto const& [key, entry] : {std::pair{"Down", "History"}, {"Down", "Settings"}, {"Up", "History"}}) {
    SCOPED_TRACE(std::string(key) + " to " + entry);
    size_t const moveMark = bus.Mark();
    std::optional<Accessible> const row = PressForFocusOnQ(desktop, key, "list item", entry);
    ASSERT_TRUE(row.has_value()) << bus.DescribeSince(moveMark);
    EXPECT_TRUE(row->HasState(ATSPI_STATE_SELECTED)) << row->StateNames();
    EXPECT_TRUE(row->HasState(ATSPI_STATE_FOCUSED)) << row->StateNames();
  }
}

TEST(NavigationIsHeardTest, TheSettingsTabListGivesTheFocusToItsSelectedTab) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Add")));
  ASSERT_TRUE(MoveFocusTo(desktop, "shift+Tab", "list", "Sidebar"));
  ASSERT_TRUE(desktop.Display().PressKey("Down"));
  ASSERT_TRUE(desktop.Display().PressKey("Down"));
  ASSERT_TRUE(bus.WaitForQ(desktop.Application(),
                           Atspi::ShowingRoleAndName(ATSPI_ROLE_PAGE_TAB_LIST, "Settings Sections")))
      << Atspi::DumpTree(desktop.Application());

  size_t const mark = bus.Mark();
  std::optional<Accessible> const tab = PressForFocusOnQ(desktop, "Tab", "page tab", "Secret Key");
  ASSERT_TRUE(tab.has_value()) << bus.DescribeSince(mark);
  EXPECT_TRUE(tab->HasState(ATSPI_STATE_SELECTED)) << tab->StateNames();
}

TEST(NavigationIsHeardTest, AnItemsScreenOpensAtItsFirstControlItsTabsFollowTheArrowsAndBackReturnsToEdit) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  desktop.WriteNoteItems({"Photos"});
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Edit Photos")))
      << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(MoveFocusTo(desktop, "Tab", "push button", "Edit Photos"));

  // Edit: the item's screen, at its first control, with no stop on the way.
  size_t mark = bus.Mark();
  ASSERT_TRUE(PressForFocusOnQ(desktop, "space", "push button", "Back")) << bus.DescribeSince(mark);
  EXPECT_EQ(FocusStopsSince(bus, mark, "push button 'Edit Photos'"), "push button 'Back'") << bus.DescribeSince(mark);

  // The tab list: its selected tab, then each tab the arrows select.
  mark = bus.Mark();
  std::optional<Accessible> const tabList = desktop.PressKeyForFocusQ("Tab");
  ASSERT_TRUE(tabList.has_value()) << bus.DescribeSince(mark);
  ASSERT_EQ(tabList->Describe(), "page tab list 'Item Sections'");
  std::optional<Event> const selectedTab = bus.WaitForEventQ(
      mark, [](Event const& event) { return IsFocusOn(event, "page tab", "Settings"); }, std::chrono::seconds(5));
  ASSERT_TRUE(selectedTab.has_value()) << bus.DescribeSince(mark);
  EXPECT_TRUE(selectedTab->source.HasState(ATSPI_STATE_SELECTED)) << selectedTab->source.StateNames();
  for (auto const& [key, tab] : {std::pair{"Right", "Backups"}, {"Left", "Settings"}}) {
    SCOPED_TRACE(std::string(key) + " to " + tab);
    size_t const moveMark = bus.Mark();
    std::optional<Accessible> const shown = PressForFocusOnQ(desktop, key, "page tab", tab);
    ASSERT_TRUE(shown.has_value()) << bus.DescribeSince(moveMark);
    EXPECT_TRUE(bus.WaitUntil([&] { return shown->HasState(ATSPI_STATE_SELECTED); }, std::chrono::seconds(5)))
        << shown->StateNames();
  }

  // Back: the row's Edit again.
  ASSERT_TRUE(MoveFocusTo(desktop, "shift+Tab", "push button", "Back"));
  mark = bus.Mark();
  ASSERT_TRUE(PressForFocusOnQ(desktop, "space", "push button", "Edit Photos")) << bus.DescribeSince(mark);
  EXPECT_EQ(FocusStopsSince(bus, mark, "push button 'Back'"), "push button 'Edit Photos'") << bus.DescribeSince(mark);
}

}  // namespace
}  // namespace Main::Testing
