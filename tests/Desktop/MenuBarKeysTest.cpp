// The menu bar by keyboard on a real desktop where a screen reader listens to
// the keys, as the desktop's conventions have it: F10 opens the first menu,
// Alt with a title's underlined letter opens that menu, Alt alone takes the
// keyboard to the bar, the arrows move through items and menus, Return
// carries the item out and Escape steps back. The reader hears each menu and
// item as the focus, and nothing else meanwhile.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Desktop/RealDesktop.hpp"
#include "Support/FocusRingFinder.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;
using Atspi::Event;

// What a focus event is heard as, "menu item 'About Quorvane'"; a control of
// the window (outside the menus) is "a control".
std::string Heard(Event const& event) {
  if (event.sourceRole == "menu item" || event.sourceRole == "menu" || event.sourceRole == "menu bar") {
    return event.sourceRole + " '" + event.sourceName + "'";
  }
  return "a control";
}

bool IsFocusGained(Event const& event) {
  return event.type == "object:state-changed:focused" && event.detail1 == 1;
}

struct Step {
  char const* key;
  // The focus events the key brings, in order.
  std::vector<std::string> heard;
};

struct Walk {
  char const* name;
  std::vector<Step> steps;
};

void PrintTo(Walk const& walk, std::ostream* out) { *out << walk.name; }

std::string Item(std::string const& name) { return "menu item '" + name + "'"; }

class MenuBarKeysTest : public ::testing::TestWithParam<Walk> {};

TEST_P(MenuBarKeysTest, EachKeyTakesTheFocusToTheMenuOrItemItNames) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(bus.ListenToKeys()) << bus.failure;
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  // The window's first control has the focus.
  ASSERT_TRUE(desktop.PressKeyForFocusQ("Tab").has_value()) << bus.DescribeSince(0);

  size_t const mark = bus.Mark();
  auto const heardSince = [&](size_t from) {
    std::vector<std::string> heard;
    for (Event const& event : bus.EventsSince(from)) {
      // A control of the window and its part (a list and its row) are heard as one.
      if (IsFocusGained(event) && (heard.empty() || Heard(event) != "a control" || heard.back() != "a control")) {
        heard.push_back(Heard(event));
      }
    }
    return heard;
  };
  std::vector<std::string> expected;
  for (Step const& step : GetParam().steps) {
    expected.insert(expected.end(), step.heard.begin(), step.heard.end());
    ASSERT_TRUE(desktop.Display().PressKey(step.key));
    // The key's last focus event has come (and any other that came with it).
    ASSERT_TRUE(bus.WaitUntil([&] {
      std::vector<std::string> const heard = heardSince(mark);
      return heard.size() >= expected.size() && heard.back() == expected.back();
    })) << step.key << "\n"
        << bus.DescribeSince(mark);
  }
  EXPECT_EQ(heardSince(mark), expected) << bus.DescribeSince(mark);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, MenuBarKeysTest,
    ::testing::Values(
        Walk{"F10AndTheArrows",
             {{"F10", {Item("Quorvane"), Item("About Quorvane")}},
              {"Down", {Item("License Agreement")}},
              {"Right", {Item("File"), Item("Add File\tCtrl+N")}},
              {"Left", {Item("Quorvane"), Item("About Quorvane")}},
              {"Escape", {Item("Quorvane")}},
              {"Escape", {"a control"}}}},
        Walk{"AltAndAnUnderlinedLetter",
             {{"alt+v", {Item("View"), Item("Show Files\tCtrl+1")}},
              {"Down", {Item("Show History\tCtrl+2")}},
              {"Escape", {Item("View")}},
              {"Escape", {"a control"}},
              {"alt+h", {Item("Help"), Item("Quorvane Website")}},
              {"Escape", {Item("Help")}},
              {"Escape", {"a control"}}}},
        // Alt with a letter typed while the keyboard is in the bar, and the
        // way back out of it.
        Walk{"AltAndALetterInTheBar",
             {{"F10", {Item("Quorvane"), Item("About Quorvane")}},
              {"Right", {Item("File"), Item("Add File\tCtrl+N")}},
              {"Escape", {Item("File")}},
              {"alt+h", {Item("Help"), Item("Quorvane Website")}},
              {"Escape", {Item("Help")}},
              {"Escape", {"a control"}}}},
        Walk{"AltAlone",
             {{"Alt_L", {Item("Quorvane")}},
              {"Right", {Item("File")}},
              {"Down", {Item("Add File\tCtrl+N")}},
              {"Escape", {Item("File")}},
              {"Escape", {"a control"}}}}),
    [](::testing::TestParamInfo<Walk> const& info) { return std::string(info.param.name); });

// An item with no shortcut is reached and carried out by keys alone.
TEST(MenuBarChoiceTest, ReturnCarriesOutTheItemTheKeysReached) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(bus.ListenToKeys()) << bus.failure;
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Accessible const& application = desktop.Application();
  size_t const mark = bus.Mark();
  ASSERT_TRUE(desktop.Display().PressKey("F10"));
  ASSERT_TRUE(bus.WaitForEventQ(mark, [](Event const& event) {
    return IsFocusGained(event) && Heard(event) == Item("About Quorvane");
  })) << bus.DescribeSince(mark);
  ASSERT_TRUE(desktop.Display().PressKey("Return"));
  std::optional<Accessible> const version = bus.WaitForQ(application, [](Accessible const& node) {
    return node.Role() == ATSPI_ROLE_LABEL && node.Name().rfind("Version ", 0) == 0 &&
           node.HasState(ATSPI_STATE_SHOWING);
  });
  EXPECT_TRUE(version.has_value()) << Atspi::DumpTree(application);
}

// The share of the rectangle's pixels changed by 3:1 or more between the shots.
double ChangedShare(QImage const& shot, QImage const& before, QRect const& rect) {
  int changed = 0;
  int all = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (!shot.rect().contains(x, y)) {
        continue;
      }
      ++all;
      changed += TestSupport::ContrastRatio(shot.pixelColor(x, y), before.pixelColor(x, y)) >= 3.0 ? 1 : 0;
    }
  }
  return all == 0 ? 0.0 : static_cast<double>(changed) / all;
}

// With the keyboard in the bar and no menu open, the title it is on is shown
// chosen, as an open menu's title is; the title it left is shown as before.
TEST(MenuBarLookTest, TheTitleTheKeyboardIsOnIsShownChosen) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Accessible const& application = desktop.Application();
  std::optional<Accessible> const first =
      bus.WaitForQ(application, Atspi::ShowingRoleAndName(ATSPI_ROLE_MENU_ITEM, "Quorvane"));
  std::optional<Accessible> const file = bus.WaitForQ(application, Atspi::ShowingRoleAndName(ATSPI_ROLE_MENU_ITEM, "File"));
  ASSERT_TRUE(first.has_value() && file.has_value()) << Atspi::DumpTree(application);
  QImage const before = desktop.Display().GrabScreen();
  auto const pressFor = [&](char const* key, Accessible const& title) {
    size_t const mark = bus.Mark();
    ASSERT_TRUE(desktop.Display().PressKey(key));
    ASSERT_TRUE(bus.WaitForEventQ(mark, [&](Event const& event) {
      return IsFocusGained(event) && event.source == title;
    })) << key << "\n" << bus.DescribeSince(mark);
  };
  // Shown once painted: the share is read until it holds or the time is up.
  auto const chosenShare = [&](Accessible const& title) {
    double share = 0;
    bus.WaitUntil([&] {
      share = ChangedShare(desktop.Display().GrabScreen(), before, title.Extents());
      return share >= 0.5;
    });
    return share;
  };
  pressFor("Alt_L", *first);
  EXPECT_GE(chosenShare(*first), 0.5);
  pressFor("Right", *file);
  EXPECT_GE(chosenShare(*file), 0.5);
  EXPECT_LT(ChangedShare(desktop.Display().GrabScreen(), before, first->Extents()), 0.1);
}

}  // namespace
}  // namespace Main::Testing
