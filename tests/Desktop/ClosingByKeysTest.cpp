// Closing by keys on a real desktop where a screen reader listens to the
// keys: Escape on the key's set-up sheet does what its Cancel does wherever
// the focus is in it, and after an item is removed from its screen the focus
// goes on in the Files list, where the removed row was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;
using Atspi::Event;

bool IsFocusGained(Event const& event) {
  return event.type == "object:state-changed:focused" && event.detail1 == 1;
}

constexpr char kNewUser[] = "I'm a new user - generate a new secret key";
constexpr char kExistingUser[] = "I'm an existing user - import an existing secret key";

TEST(ClosingByKeysTest, EscapeCancelsTheKeysSheetWhereverTheFocusIsInIt) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  desktop.WriteNoteItems({"Photos"});
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(bus.ListenToKeys()) << bus.failure;
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Accessible const& application = desktop.Application();
  std::optional<Accessible> const box =
      bus.WaitForQ(application, Atspi::ShowingRoleAndName(ATSPI_ROLE_CHECK_BOX, "Photos"));
  ASSERT_TRUE(box.has_value()) << Atspi::DumpTree(application);
  ASSERT_TRUE(desktop.Display().PressKey("ctrl+a"));
  ASSERT_TRUE(bus.WaitUntil([&] { return box->HasState(ATSPI_STATE_CHECKED); })) << box->StateNames();

  struct Case {
    AtspiRole role;
    char const* name;
  };
  for (Case const& c : {Case{ATSPI_ROLE_RADIO_BUTTON, kNewUser}, Case{ATSPI_ROLE_RADIO_BUTTON, kExistingUser},
                        Case{ATSPI_ROLE_PUSH_BUTTON, "Cancel"}}) {
    SCOPED_TRACE(c.name);
    std::optional<Accessible> const before = Atspi::FocusedQ(application);
    ASSERT_TRUE(before.has_value()) << Atspi::DumpTree(application);
    // Back Up asks for a key first: the sheet comes with its first choice focused.
    std::optional<Accessible> const first = desktop.PressKeyForFocusQ("ctrl+Return");
    ASSERT_TRUE(first.has_value()) << bus.DescribeSince(0);
    ASSERT_EQ(first->Name(), kNewUser) << first->Describe();
    if (c.name != std::string(kNewUser)) {
      ASSERT_TRUE(desktop.MoveFocusToQ("Tab", c.role, c.name).has_value()) << Atspi::DumpTree(application);
    }
    size_t const mark = bus.Mark();
    ASSERT_TRUE(desktop.Display().PressKey("Escape"));
    EXPECT_TRUE(bus.WaitUntil([&] {
      return !Atspi::FindQ(application, Atspi::ShowingRoleAndName(ATSPI_ROLE_RADIO_BUTTON, kNewUser)).has_value();
    })) << bus.DescribeSince(mark) << desktop.Program().Log();
    // The focus is back where it was.
    std::optional<Event> const back = bus.WaitForEventQ(mark, IsFocusGained);
    ASSERT_TRUE(back.has_value()) << bus.DescribeSince(mark);
    EXPECT_EQ(back->source, *before) << back->Describe() << "\n" << before->Describe();
  }
  EXPECT_FALSE(desktop.Program().WaitForEnd(0)) << desktop.Program().Log();
}

TEST(ClosingByKeysTest, AfterRemovingAnItemTheFocusGoesToTheRowInItsPlace) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  desktop.WriteNoteItems({"Letters", "Notes", "Photos"});
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(bus.ListenToKeys()) << bus.failure;
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Accessible const& application = desktop.Application();
  ASSERT_TRUE(bus.WaitForQ(application, Atspi::ShowingRoleAndName(ATSPI_ROLE_CHECK_BOX, "Photos")))
      << Atspi::DumpTree(application);

  struct Case {
    char const* removed;
    // The button that has the focus after the removal.
    char const* focused;
  };
  for (Case const& c : {Case{"Notes", "Edit Photos"}, Case{"Photos", "Edit Letters"},
                        // No row is left: the screen's first control.
                        Case{"Letters", "Add"}}) {
    SCOPED_TRACE(c.removed);
    ASSERT_TRUE(desktop.MoveFocusToQ("Tab", ATSPI_ROLE_PUSH_BUTTON, std::string("Edit ") + c.removed))
        << Atspi::DumpTree(application);
    ASSERT_TRUE(desktop.Display().PressKey("space"));
    ASSERT_TRUE(desktop.MoveFocusToQ("Tab", ATSPI_ROLE_PUSH_BUTTON, "Remove")) << Atspi::DumpTree(application);
    // The alert's "Cancel" has the focus; its "Remove" removes.
    ASSERT_TRUE(desktop.Display().PressKey("space"));
    ASSERT_TRUE(bus.WaitForQ(application, [](Accessible const& node) {
      return node.Role() == ATSPI_ROLE_PUSH_BUTTON && node.Name() == "Cancel" && node.HasState(ATSPI_STATE_FOCUSED);
    })) << Atspi::DumpTree(application);
    ASSERT_TRUE(desktop.MoveFocusToQ("Tab", ATSPI_ROLE_PUSH_BUTTON, "Remove")) << Atspi::DumpTree(application);
    size_t const mark = bus.Mark();
    ASSERT_TRUE(desktop.Display().PressKey("space"));
    std::optional<Event> const told = bus.WaitForEventQ(mark, IsNotificationShown);
    ASSERT_TRUE(told.has_value()) << bus.DescribeSince(mark);
    EXPECT_EQ(told->sourceName, "Item removed.");
    EXPECT_TRUE(bus.WaitUntil([&] {
      std::optional<Accessible> const focused = Atspi::FocusedQ(application);
      return focused && focused->Role() == ATSPI_ROLE_PUSH_BUTTON && focused->Name() == c.focused;
    })) << bus.DescribeSince(mark);
    // Straight there from the item's screen: its "Remove" took the focus back
    // from the alert, and nothing else had it on the way.
    std::vector<std::string> heard;
    for (Event const& event : bus.EventsSince(mark)) {
      if (IsFocusGained(event) && event.sourceName != "Remove") {
        heard.push_back(event.sourceName);
      }
    }
    EXPECT_EQ(heard, std::vector<std::string>{c.focused}) << bus.DescribeSince(mark);
  }
}

}  // namespace
}  // namespace Main::Testing
