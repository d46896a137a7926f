// What a screen reader is told of outcomes on a real desktop, driven by keys,
// over the accessibility bus: the big button that turns from "Back Up" into
// "Cancel" and "Done" under the focus tells each new title with the change;
// after a run each row's Edit button, the one control of the row left to the
// keyboard, is described by the row's result and last backup; the pruning
// sheet tells its new summary with each choice, and its end tells how many
// backups went to the Trash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

namespace fs = std::filesystem;
using Atspi::Accessible;
using Atspi::Event;

bool IsNewName(Event const& event, Accessible const& source, std::string const& name) {
  return event.type == "object:property-change:accessible-name" && event.source == source && event.text == name;
}

// The label of the row (the parent of the row's controls) whose text holds the part.
std::optional<Accessible> RowLabelQ(Accessible const& row, std::string const& part) {
  for (Accessible const& child : row.Children()) {
    if (child.Role() == ATSPI_ROLE_LABEL && child.HasState(ATSPI_STATE_SHOWING) &&
        child.Name().find(part) != std::string::npos) {
      return child;
    }
  }
  return std::nullopt;
}

TEST(OutcomesAreHeardTest, TheBigButtonsNewTitleIsToldAndEachRowsEditIsDescribedByItsResult) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  desktop.WriteNoteItems({"Letters", "Photos"});
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_CHECK_BOX, "Photos")))
      << Atspi::DumpTree(desktop.Application());

  // The first run sets up a new user's key on the way.
  std::optional<Accessible> const keyDone = desktop.BackUpAllUpToTheNewKeysDoneQ();
  ASSERT_TRUE(keyDone.has_value()) << desktop.failure;
  size_t const runMark = bus.Mark();
  ASSERT_TRUE(keyDone->DoAction("Press"));
  ASSERT_TRUE(bus.WaitForEventQ(runMark, [](Event const& event) {
    return IsNotificationShown(event) && event.sourceName.find("backed up successfully") != std::string::npos;
  })) << bus.DescribeSince(runMark);

  // The results: each row's Edit, reached by Tab, says what its row shows
  // (the status image, the kind and the backup just made).
  for (char const* title : {"Letters", "Photos"}) {
    SCOPED_TRACE(title);
    std::optional<Accessible> const edit =
        desktop.MoveFocusToQ("Tab", ATSPI_ROLE_PUSH_BUTTON, std::string("Edit ") + title);
    ASSERT_TRUE(edit.has_value()) << bus.DescribeSince(runMark);
    Accessible const row = edit->Parent();
    std::optional<Accessible> date;
    std::optional<Accessible> size;
    ASSERT_TRUE(bus.WaitUntil([&] {
      date = RowLabelQ(row, ":");
      size = RowLabelQ(row, "bytes");
      return date && size;
    })) << Atspi::DumpTree(row);
    EXPECT_TRUE(bus.WaitUntil([&] {
      return edit->Description() == "Backed up, Zip Archive, " + date->Name() + ", " + size->Name();
    })) << edit->Description();
  }

  // "Done" ends the run; the items are ticked again for a second one.
  ASSERT_TRUE(desktop.MoveFocusToQ("Tab", ATSPI_ROLE_PUSH_BUTTON, "Done").has_value()) << bus.DescribeSince(runMark);
  ASSERT_TRUE(desktop.Display().PressKey("space"));
  std::optional<Accessible> const backUp =
      bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Back Up"));
  ASSERT_TRUE(backUp.has_value()) << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(desktop.Display().PressKey("ctrl+a"));
  ASSERT_TRUE(bus.WaitUntil([&] { return backUp->HasState(ATSPI_STATE_SENSITIVE); }));
  if (!backUp->HasState(ATSPI_STATE_FOCUSED)) {
    ASSERT_TRUE(desktop.MoveFocusToQ("Tab", ATSPI_ROLE_PUSH_BUTTON, "Back Up").has_value());
  }

  // Under the focus, the button turns into "Cancel", then into "Done": each
  // change carries the new title, which is what a screen reader says of it.
  size_t const mark = bus.Mark();
  ASSERT_TRUE(desktop.Display().PressKey("space"));
  for (char const* title : {"Cancel", "Done"}) {
    SCOPED_TRACE(title);
    EXPECT_TRUE(bus.WaitForEventQ(mark, [&](Event const& event) { return IsNewName(event, *backUp, title); }))
        << bus.DescribeSince(mark);
  }
  EXPECT_TRUE(backUp->HasState(ATSPI_STATE_FOCUSED)) << backUp->StateNames();
  for (Event const& event : bus.EventsSince(mark)) {
    if (event.type == "object:property-change:accessible-name" && event.source == *backUp) {
      EXPECT_FALSE(event.text.empty()) << "a change without its name: " << event.Describe();
    }
  }
}

TEST(OutcomesAreHeardTest, PruningTellsTheSummaryOfEachChoiceAndHowManyBackupsWentToTheTrash) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  std::string const home = desktop.Home();
  desktop.WritePhotosWithBackups({"01", "02", "03", "04"});
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  std::optional<Accessible> const keep = desktop.OpenPruningSheetQ();
  ASSERT_TRUE(keep.has_value()) << desktop.failure;

  // Each choice (Up keeps one backup fewer) is followed by the summary it
  // shows, as a notification.
  struct Case {
    char const* shown;
    char const* summary;
  };
  for (Case const& c : {Case{"2 most recent backups for each item", "2 backups with a combined size of "},
                        Case{"1 most recent backup for each item", "3 backups with a combined size of "}}) {
    SCOPED_TRACE(c.shown);
    size_t const mark = bus.Mark();
    ASSERT_TRUE(desktop.Display().PressKey("Up"));
    ASSERT_TRUE(bus.WaitUntil([&] { return keep->TextQ() == std::optional<std::string>(c.shown); }))
        << keep->TextQ().value_or("");
    std::optional<Accessible> const summary = bus.WaitForQ(desktop.Application(), [&](Accessible const& node) {
      return node.Role() == ATSPI_ROLE_LABEL && node.HasState(ATSPI_STATE_SHOWING) &&
             node.Name().starts_with(c.summary) && node.Name().ends_with(" will be removed.");
    });
    ASSERT_TRUE(summary.has_value()) << Atspi::DumpTree(desktop.Application());
    std::optional<Event> const told = bus.WaitForEventQ(mark, IsNotificationShown, std::chrono::seconds(5));
    EXPECT_TRUE(told.has_value()) << bus.DescribeSince(mark);
    EXPECT_EQ(told ? told->sourceName : "(nothing)", summary->Name());
  }

  // "Remove Old Backups": the end says how many went to the Trash.
  ASSERT_TRUE(desktop.MoveFocusToQ("Tab", ATSPI_ROLE_PUSH_BUTTON, "Remove Old Backups").has_value());
  size_t const mark = bus.Mark();
  ASSERT_TRUE(desktop.Display().PressKey("space"));
  std::optional<Event> const end = bus.WaitForEventQ(mark, IsNotificationShown);
  ASSERT_TRUE(end.has_value()) << bus.DescribeSince(mark);
  EXPECT_EQ(end->sourceName, "3 backups moved to the Trash.");
  EXPECT_EQ(FileNames(home + "/Backups"), std::set<std::string>{"Photos-20240305-1004.zip"});
}

}  // namespace
}  // namespace Main::Testing
