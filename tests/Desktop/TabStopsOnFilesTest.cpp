// The Files screen on a real desktop, met with the keyboard: with two items,
// all selected, the focus starts on the first control in reading order, Tab
// goes through the controls in reading order (each split control's main part
// before its menu part) and back, and every stop shows its whole keyboard
// focus ring on the display: on each side a band at least 2 pixels wide
// whose pixels changed by 3:1 or more from the screen before the first Tab.
// The menu parts are menu buttons.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Desktop/RealDesktop.hpp"
#include "Support/FocusRingFinder.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;

// How far beyond a control's extents its ring may lie, in pixels.
constexpr int kRingReachPx = 12;

// The narrowest band of changed pixels round the rectangle: along three lines
// through the middle of each side, from the rectangle's middle outward, the
// first run of pixels changed by 3:1 or more. 0 when a side has none.
int NarrowestRingBand(QImage const& shot, QImage const& before, QRect const& rect, std::string* sideOut) {
  struct Side {
    char const* name;
    QPoint step;
    QPoint along;
    int halfLength;  // from the middle to the rectangle's edge
    int length;      // of the side
  };
  QPoint const middle = rect.center();
  Side const sides[] = {{"left", {-1, 0}, {0, 1}, rect.width() / 2, rect.height()},
                        {"right", {1, 0}, {0, 1}, rect.width() / 2, rect.height()},
                        {"top", {0, -1}, {1, 0}, rect.height() / 2, rect.width()},
                        {"bottom", {0, 1}, {1, 0}, rect.height() / 2, rect.width()}};
  int narrowest = kRingReachPx + 1;
  for (Side const& side : sides) {
    for (int const tenth : {-1, 0, 1}) {
      QPoint const origin = middle + side.along * (side.length * tenth / 10);
      int run = 0;
      for (int i = 0; i <= side.halfLength + kRingReachPx; ++i) {
        QPoint const p = origin + side.step * i;
        if (!shot.rect().contains(p)) {
          break;
        }
        if (TestSupport::ContrastRatio(shot.pixelColor(p), before.pixelColor(p)) >= 3.0) {
          ++run;
        } else if (run > 0) {
          break;
        }
      }
      if (run < narrowest) {
        narrowest = run;
        *sideOut = side.name;
      }
    }
  }
  return narrowest;
}

// Where a stop's ring goes round: the control, or a list's selected row.
QRect RingedExtents(Accessible const& stop) {
  if (stop.Role() == ATSPI_ROLE_LIST || stop.Role() == ATSPI_ROLE_TABLE || stop.Role() == ATSPI_ROLE_TREE_TABLE) {
    std::optional<Accessible> const row = Atspi::FindQ(stop, [&](Accessible const& item) {
      return !(item == stop) && item.HasState(ATSPI_STATE_SELECTED) && item.HasState(ATSPI_STATE_SHOWING);
    });
    if (row) {
      return row->Extents();
    }
  }
  return stop.Extents();
}

TEST(TabStopsOnFilesTest, EveryStopInReadingOrderShowsItsWholeRingOnTheDisplay) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  desktop.WriteNoteItems({"Photos", "Letters"});
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();

  // The focus starts on the first control: the box of "Select".
  std::optional<Accessible> const select =
      bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_CHECK_BOX, "Select"));
  ASSERT_TRUE(select.has_value()) << Atspi::DumpTree(desktop.Application());
  EXPECT_TRUE(bus.WaitUntil([&] { return select->HasState(ATSPI_STATE_FOCUSED); }, std::chrono::seconds(5)))
      << "focused: " << (Atspi::FocusedQ(desktop.Application()) ? Atspi::FocusedQ(desktop.Application())->Describe() : std::string("nothing"));
  // Every item selected: the controls that act on the selection take stops.
  select->DoAction(select->ActionNames().empty() ? std::string() : select->ActionNames().front());
  ASSERT_TRUE(bus.WaitUntil([&] { return select->HasState(ATSPI_STATE_CHECKED); })) << select->StateNames();
  std::optional<Accessible> const backUp =
      bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Back Up"));
  ASSERT_TRUE(backUp.has_value());
  ASSERT_TRUE(bus.WaitUntil([&] { return backUp->HasState(ATSPI_STATE_SENSITIVE); }));
  std::optional<Accessible> const focusedAtStart = Atspi::FocusedQ(desktop.Application());
  ASSERT_TRUE(focusedAtStart.has_value());
  // No ring yet: the focus came with the window, not from the keyboard.
  QImage const before = desktop.Display().GrabScreen();

  // Round the screen and back to the first stop, whose ring is looked at
  // last, once Tab has come back to it.
  std::vector<std::string> order{focusedAtStart->Describe()};
  for (int press = 0; press < 30; ++press) {
    size_t const mark = bus.Mark();
    std::optional<Accessible> const stop = desktop.PressKeyForFocusQ("Tab");
    ASSERT_TRUE(stop.has_value()) << bus.DescribeSince(mark);
    bool const round = *stop == *focusedAtStart;
    if (!round) {
      order.push_back(stop->Describe());
    }
    SCOPED_TRACE(stop->Describe());
    QRect const rect = RingedExtents(*stop);
    // The ring is painted soon after the focus moves.
    int width = 0;
    std::string side;
    bus.WaitUntil(
        [&] {
          width = NarrowestRingBand(desktop.Display().GrabScreen(), before, rect, &side);
          return width >= 2;
        },
        std::chrono::seconds(3));
    EXPECT_GE(width, 2) << "narrowest on the " << side << ", round " << rect.x() << "," << rect.y() << " "
                        << rect.width() << "x" << rect.height();
    if (round) {
      break;
    }
  }
  std::vector<std::string> const expected = {"check box 'Select'", "push button 'Select Menu'",
                                             "push button 'Filter'", "push button 'Filter Menu'",
                                             "push button 'Add'", "push button 'Refresh'",
                                             "check box 'Letters'", "push button 'Edit Letters'",
                                             "check box 'Photos'", "push button 'Edit Photos'",
                                             "push button 'Back Up'", "list 'Sidebar'"};
  EXPECT_EQ(order, expected);

  // The menu parts say that they open a menu.
  for (char const* name : {"Select Menu", "Filter Menu"}) {
    std::optional<Accessible> const menu =
        Atspi::FindQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, name));
    ASSERT_TRUE(menu.has_value()) << name;
    char* const localized = atspi_accessible_get_localized_role_name(menu->Raw(), nullptr);
    EXPECT_EQ(std::string(localized != nullptr ? localized : ""), "button menu") << name;
    g_free(localized);
  }
}

}  // namespace
}  // namespace Main::Testing
