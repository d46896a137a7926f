// Closing by keys on a real desktop where a screen reader listens to the
// keys: Escape on the key's set-up sheet does what its Cancel does wherever
// the focus is in it, and after an item is removed from its screen the focus
// goes on in the Files list, where the removed row was.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;
using Atspi::Event;

bool IsFocusGained(Event const& event) {
  return event.type == "object:state-changed:focused" && event.detail1 == 1;
}

// Presses the key until the focus goes to the object of that role and name;
// that object, or none.
std::optional<Accessible> MoveFocusToQ(RealDesktop& desktop, std::string const& key, AtspiRole role,
                                       std::string const& name) {
  for (int press = 0; press < 25; ++press) {
    std::optional<Accessible> const focused = desktop.PressKeyForFocusQ(key);
    if (focused && focused->Role() == role && focused->Name() == name) {
      return focused;
    }
  }
  return std::nullopt;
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
      ASSERT_TRUE(MoveFocusToQ(desktop, "Tab", c.role, c.name).has_value()) << Atspi::DumpTree(application);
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

}  // namespace
}  // namespace Main::Testing
