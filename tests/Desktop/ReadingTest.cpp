// What a screen reader reads of the program on a real desktop, over AT-SPI: a
// drop-down reads as its label and the entry it shows and tells every new
// entry, the progress bars are named for what they measure, and the controls
// of a row are described by what the row shows beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

namespace fs = std::filesystem;
using Atspi::Accessible;

void WriteFile(std::string const& path, std::string const& contents) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

// "Photos", a Zip item with one backup of 5 March 2024, 10:30, and, when
// asked, "Mail", an encrypted item whose source is missing.
void WriteItems(RealDesktop& desktop, bool withMail) {
  std::string const home = desktop.Home();
  fs::create_directories(home + "/Photos");
  WriteFile(home + "/Backups/Photos-20240305-1030.zip", std::string(2500, 'z'));
  std::string places = R"({"Version": 1, "Places": [{"Title": "Photos", "SourcePath": ")" + home +
                       R"(/Photos", "DestinationPath": ")" + home + R"(/Backups", "BackupKind": "Zip"})";
  if (withMail) {
    places += R"(, {"Title": "Mail", "SourcePath": ")" + home + R"(/Mail", "DestinationPath": ")" + home +
              R"(/Backups", "BackupKind": "Encrypted"})";
  }
  WriteFile(desktop.DataFolder() + "/Places.json", places + "]}");
}

// Starts the program on the items and waits for the showing object.
std::optional<Accessible> StartAndFind(RealDesktop& desktop, AtspiRole role, std::string const& name) {
  EXPECT_TRUE(desktop.StartProgram()) << desktop.failure;
  std::optional<Accessible> found =
      desktop.Bus().WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(role, name));
  EXPECT_TRUE(found.has_value()) << Atspi::DumpTree(desktop.Application());
  return found;
}

// Presses the showing object's action and waits for the showing object it brings.
std::optional<Accessible> PressFor(RealDesktop& desktop, Accessible const& pressed, std::string const& action,
                                   AtspiRole role, std::string const& name) {
  EXPECT_TRUE(pressed.DoAction(action)) << pressed.Describe();
  std::optional<Accessible> found =
      desktop.Bus().WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(role, name));
  EXPECT_TRUE(found.has_value()) << Atspi::DumpTree(desktop.Application());
  return found;
}

// Tab until the object has the focus (at most a screen's worth of Tabs).
bool TabTo(RealDesktop& desktop, Accessible const& target) {
  for (int i = 0; i < 30; ++i) {
    if (target.HasState(ATSPI_STATE_FOCUSED)) {
      return true;
    }
    desktop.PressKeyForFocusQ("Tab");
  }
  return target.HasState(ATSPI_STATE_FOCUSED);
}

std::optional<Accessible> ChildWithRole(Accessible const& parent, AtspiRole role,
                                        std::function<bool(std::string const&)> const& nameTest) {
  for (Accessible const& child : parent.Children()) {
    if (child.Role() == role && nameTest(child.Name())) {
      return child;
    }
  }
  return std::nullopt;
}

bool Contains(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

TEST(ReadingTest, ADropdownReadsAsItsLabelAndShownEntryAndTellsEveryNewEntry) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  WriteItems(desktop, false);
  std::optional<Accessible> const edit = StartAndFind(desktop, ATSPI_ROLE_PUSH_BUTTON, "Edit Photos");
  ASSERT_TRUE(edit.has_value());
  std::optional<Accessible> const dropdown = PressFor(desktop, *edit, "Press", ATSPI_ROLE_COMBO_BOX, "Back up as");
  ASSERT_TRUE(dropdown.has_value());
  ASSERT_TRUE(TabTo(desktop, *dropdown)) << dropdown->StateNames();
  // The label is the name, the entry shown its text.
  EXPECT_EQ(dropdown->TextQ(), std::optional<std::string>("Zip Archive"));
  Atspi::AccessibilityBus& bus = desktop.Bus();

  // Each change while the drop-down has the focus and its list is closed
  // gives the accessible focus to the entry shown, named by it.
  struct Case {
    char const* road;
    std::function<void()> change;
    char const* shown;
  };
  Case const cases[] = {
      {"Up while closed", [&] { ASSERT_TRUE(desktop.Display().PressKey("Up")); }, "Encrypted"},
      {"Down while closed", [&] { ASSERT_TRUE(desktop.Display().PressKey("Down")); }, "Zip Archive"},
      {"the entry's toggle through accessibility",
       [&] {
         std::optional<Accessible> const entry =
             Atspi::FindQ(*dropdown, Atspi::RoleAndName(ATSPI_ROLE_LIST_ITEM, "Encrypted"));
         ASSERT_TRUE(entry.has_value()) << Atspi::DumpTree(*dropdown);
         ASSERT_TRUE(entry->DoAction("Toggle"));
       },
       "Encrypted"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.road);
    size_t const mark = bus.Mark();
    c.change();
    std::optional<Atspi::Event> const told = bus.WaitForEventQ(mark, [&](Atspi::Event const& event) {
      return event.type == "object:state-changed:focused" && event.detail1 == 1 &&
             event.sourceRole == "list item" && event.sourceName == c.shown;
    });
    EXPECT_TRUE(told.has_value()) << bus.DescribeSince(mark);
    EXPECT_EQ(dropdown->TextQ(), std::optional<std::string>(c.shown));
    EXPECT_EQ(dropdown->Name(), "Back up as");
  }

  // A pick in the open list: the focus comes back to the drop-down, which
  // shows the entry picked.
  size_t const mark = bus.Mark();
  std::optional<Accessible> const opened = desktop.PressKeyForFocusQ("space");
  ASSERT_TRUE(opened.has_value() && opened->Name() == "Encrypted") << bus.DescribeSince(mark);
  std::optional<Accessible> const next = desktop.PressKeyForFocusQ("Down");
  ASSERT_TRUE(next.has_value() && next->Name() == "Zip Archive") << bus.DescribeSince(mark);
  ASSERT_TRUE(desktop.Display().PressKey("Return"));
  std::optional<Atspi::Event> const back = bus.WaitForEventQ(mark, [&](Atspi::Event const& event) {
    return event.type == "object:state-changed:focused" && event.detail1 == 1 && event.source == *dropdown;
  });
  ASSERT_TRUE(back.has_value()) << bus.DescribeSince(mark);
  ASSERT_TRUE(bus.WaitUntil([&] { return dropdown->TextQ() == std::optional<std::string>("Zip Archive"); }))
      << bus.DescribeSince(mark);
  // The pick gives the focus to no entry of the closed list after that.
  std::optional<Atspi::Event> lastFocus;
  for (Atspi::Event const& event : bus.EventsSince(mark)) {
    if (event.type == "object:state-changed:focused" && event.detail1 == 1) {
      lastFocus = event;
    }
  }
  ASSERT_TRUE(lastFocus.has_value());
  EXPECT_EQ(lastFocus->source, *dropdown) << bus.DescribeSince(mark);
}

TEST(ReadingTest, ProgressBarsAreNamedForWhatTheyMeasure) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  // The Files screen and the sidebar hold both bars, shown while their work runs.
  std::vector<Accessible> const bars = Atspi::FindAll(
      desktop.Application(), [](Accessible const& node) { return node.Role() == ATSPI_ROLE_PROGRESS_BAR; });
  ASSERT_FALSE(bars.empty()) << Atspi::DumpTree(desktop.Application());
  std::vector<std::string> names;
  for (Accessible const& bar : bars) {
    names.push_back(bar.Name());
  }
  for (std::string const& name : names) {
    EXPECT_TRUE(name == "Backup progress" || name == "Extraction progress") << "'" << name << "'";
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "Backup progress"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Extraction progress"), names.end());
}

TEST(ReadingTest, RowControlsAreDescribedByWhatTheirRowShows) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  WriteItems(desktop, true);
  std::optional<Accessible> const photos = StartAndFind(desktop, ATSPI_ROLE_CHECK_BOX, "Photos");
  ASSERT_TRUE(photos.has_value());

  // Files: a row's check box, by the row's kind and last backup (or note).
  Accessible const photosRow = photos->Parent().Parent();
  std::optional<Accessible> const date =
      ChildWithRole(photosRow, ATSPI_ROLE_LABEL, [](std::string const& name) { return Contains(name, "2024"); });
  std::optional<Accessible> const size =
      ChildWithRole(photosRow, ATSPI_ROLE_LABEL, [](std::string const& name) { return Contains(name, "KB"); });
  ASSERT_TRUE(date.has_value() && size.has_value()) << Atspi::DumpTree(photosRow);
  EXPECT_EQ(photos->Description(), "Zip Archive, " + date->Name() + ", " + size->Name());
  std::optional<Accessible> const mail =
      desktop.Bus().WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_CHECK_BOX, "Mail"));
  ASSERT_TRUE(mail.has_value());
  EXPECT_TRUE(desktop.Bus().WaitUntil([&] { return Contains(mail->Description(), "No backups yet"); }))
      << mail->Description();
  EXPECT_EQ(mail->Description(), "Source file does not exist, Encrypted, No backups yet");

  // History: Extract…, by the day it stands under, the kind and the size.
  std::optional<Accessible> const history =
      desktop.Bus().WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_LIST_ITEM, "History"));
  ASSERT_TRUE(history.has_value());
  ASSERT_TRUE(history->DoAction("Press"));
  std::optional<Accessible> const extract = desktop.Bus().WaitForQ(desktop.Application(), [](Accessible const& node) {
    return node.Role() == ATSPI_ROLE_PUSH_BUTTON && node.HasState(ATSPI_STATE_SHOWING) &&
           node.Name().rfind("Extract\xE2\x80\xA6 Photos, ", 0) == 0;
  });
  ASSERT_TRUE(extract.has_value()) << Atspi::DumpTree(desktop.Application());
  std::optional<Accessible> const day = Atspi::FindQ(extract->Parent().Parent(), [](Accessible const& node) {
    return node.Role() == ATSPI_ROLE_LABEL && Contains(node.Name(), "2024");
  });
  std::optional<Accessible> const historySize =
      ChildWithRole(extract->Parent(), ATSPI_ROLE_LABEL, [](std::string const& name) { return Contains(name, "KB"); });
  ASSERT_TRUE(day.has_value() && historySize.has_value()) << Atspi::DumpTree(extract->Parent().Parent());
  EXPECT_EQ(extract->Description(), day->Name() + ", Zip Archive, " + historySize->Name());
}

}  // namespace
}  // namespace Main::Testing
