// Work on a real desktop, driven by keys alone, as a screen reader meets it
// over the accessibility bus: the new key's page (every paragraph of it) and
// every step of a backup run appear as notifications (the event a screen
// reader speaks at once) in the screen's words, and no progress bar but the
// one that shows reports its changes; the navigator's bar, clipped away,
// reports none. A cancelled run says so and goes on at the first row's box, as
// a finished one does after Done; a key's import announces the passphrase
// field it opens at, and its end, as the export does; an item's removal is
// said.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <QDir>

#include "Desktop/RealDesktop.hpp"
#include "Support/FileLocks.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;
using Atspi::Event;

// A folder with a file of bytes that do not compress: on most machines its
// backup takes a few progress reports.
void MakeFolderWithFile(std::string const& folder, size_t bytes) {
  QDir().mkpath(QString::fromStdString(folder));
  std::ofstream file(folder + "/data.bin", std::ios::binary);
  std::mt19937 random(7);
  std::vector<char> chunk(1 << 20);
  for (size_t written = 0; written < bytes; written += chunk.size()) {
    for (char& byte : chunk) {
      byte = static_cast<char>(random());
    }
    file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
}

// The first notification from the mark on that says the text, waiting for it.
std::optional<Event> WaitToHearQ(Atspi::AccessibilityBus& bus, size_t mark, std::string const& text) {
  return bus.WaitForEventQ(mark, [&](Event const& event) {
    return IsNotificationShown(event) && event.sourceName.find(text) != std::string::npos;
  });
}

// Zip items of these titles and folders, backed up into the home's "Backups".
void WriteItems(RealDesktop& desktop, std::vector<std::pair<std::string, std::string>> const& items) {
  std::ofstream places(desktop.DataFolder() + "/Places.json");
  places << R"({"Version": 1, "Places": [)";
  char const* separator = "";
  for (auto const& [title, source] : items) {
    places << separator << R"({"Title": ")" << title << R"(", "SourcePath": ")" << source
           << R"(", "DestinationPath": ")" << desktop.Home() << R"(/Backups", "BackupKind": "Zip"})";
    separator = ",";
  }
  places << "]}";
}

// The control with the keyboard focus now, if any.
std::optional<Accessible> FocusedNowQ(RealDesktop& desktop) { return Atspi::FocusedQ(desktop.Application()); }

bool IsFocused(RealDesktop& desktop, AtspiRole role, std::string const& name) {
  std::optional<Accessible> const focused = FocusedNowQ(desktop);
  return focused && focused->Role() == role && focused->Name() == name;
}

// Tab until the control of that role and name has the focus (at most a
// screen's worth of Tabs); whether it has.
bool TabTo(RealDesktop& desktop, AtspiRole role, std::string const& name) {
  for (int press = 0; press < 25 && !IsFocused(desktop, role, name); ++press) {
    desktop.PressKeyForFocusQ("Tab");
  }
  return IsFocused(desktop, role, name);
}

// Whether a focus event came for an object of that role and name from the mark on.
std::optional<Event> WaitForFocusEventQ(Atspi::AccessibilityBus& bus, size_t mark, std::string const& role,
                                        std::string const& name) {
  return bus.WaitForEventQ(mark, [&](Event const& event) {
    return event.type == "object:state-changed:focused" && event.detail1 == 1 && event.sourceRole == role &&
           event.sourceName == name;
  });
}

TEST(WorkIsHeardTest, TheKeysPageAndABackupsStepsAreNotifiedAndTheShownBarReportsProgress) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  std::string const photos = desktop.Home() + "/Photos";
  std::string const notes = desktop.Home() + "/Notes";
  MakeFolderWithFile(photos, 96u << 20);
  MakeFolderWithFile(notes, 1u << 20);
  WriteItems(desktop, {{"Photos", photos}, {"Notes", notes}});
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_CHECK_BOX, "Photos")))
      << Atspi::DumpTree(desktop.Application());

  // Both items, "Back Up", and the key's set-up: a new user's key.
  ASSERT_TRUE(desktop.Display().PressKey("ctrl+a"));
  std::optional<Accessible> const choice = desktop.PressKeyForFocusQ("ctrl+Return");
  ASSERT_TRUE(choice.has_value()) << bus.DescribeSince(0);
  ASSERT_TRUE(desktop.Display().PressKey("space"));
  std::optional<Accessible> const continueButton =
      bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Continue"));
  ASSERT_TRUE(continueButton.has_value());
  size_t const pageMark = bus.Mark();
  ASSERT_TRUE(continueButton->DoAction("Press"));
  std::optional<Event> const page = bus.WaitForEventQ(pageMark, IsNotificationShown);
  ASSERT_TRUE(page.has_value()) << bus.DescribeSince(pageMark);
  // Its three paragraphs, the last one how to keep a copy.
  EXPECT_EQ(page->sourceName,
            "A new secret key has been created. It is highly recommended to make a secure copy of the key. "
            "\u2022 You can export the key securely via Settings, to be used on another computer, or to store in a "
            "safe place.\n\n\u2022 If you're using a password manager, you can store a copy of the key there.\n\n"
            "You can view the original key via Passwords and Keys, under Passwords > Login > Quorvane Secret Key.");

  // "Done": the run, to its result.
  std::optional<Accessible> const done =
      bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Done"));
  ASSERT_TRUE(done.has_value());
  size_t const runMark = bus.Mark();
  ASSERT_TRUE(done->DoAction("Press"));
  std::optional<Event> const result = bus.WaitForEventQ(
      runMark,
      [](Event const& event) {
        return IsNotificationShown(event) && event.sourceName.find("backed up successfully") != std::string::npos;
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(result.has_value()) << bus.DescribeSince(runMark);
  EXPECT_EQ(result->sourceName, "Notes: Backed up. 2 items backed up successfully") << bus.DescribeSince(runMark);

  // The steps in order, however they were grouped into notifications.
  std::string said;
  std::vector<Accessible> reportingBars;
  for (Event const& event : bus.EventsSince(runMark)) {
    if (IsNotificationShown(event)) {
      said += (said.empty() ? "" : ". ") + event.sourceName;
    } else if (event.type == "object:property-change:accessible-value" && event.sourceRole == "progress bar") {
      if (std::find(reportingBars.begin(), reportingBars.end(), event.source) == reportingBars.end()) {
        reportingBars.push_back(event.source);
      }
    }
  }
  EXPECT_EQ(said,
            "Preparing to back up 2 items. Backing up 1 of 2 items. Photos: Backed up. Backing up 2 of 2 items. "
            "Notes: Backed up. 2 items backed up successfully")
      << bus.DescribeSince(runMark);
  // How many changes a run reports depends on how long it takes (a fast
  // machine archives the whole run between two reports), so only who reports
  // is checked here: the Files screen's bar alone, never the navigator's,
  // clipped away.
  EXPECT_LE(reportingBars.size(), 1u) << bus.DescribeSince(runMark);
}

// "Cancel" pressed from the keyboard during a run: the screen says why it goes
// back to "Back Up", and the focus goes on in the list; while the run stops,
// its row shows the run's status where its box is, and once it has stopped
// the focus is at the first row's box, where the next items are chosen, as
// after a finished run's Done.
TEST(WorkIsHeardTest, ACancelledRunIsNotifiedAndGoesOnAtTheFirstRowsBox) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  desktop.WriteNoteItems({"Photos"});
  std::string const backups = desktop.Home() + "/Backups";
  std::filesystem::create_directories(backups);
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  std::optional<Accessible> const box =
      bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_CHECK_BOX, "Photos"));
  ASSERT_TRUE(box.has_value()) << Atspi::DumpTree(desktop.Application());

  // The item by its box, then "Back Up" and a new user's key.
  ASSERT_TRUE(TabTo(desktop, ATSPI_ROLE_CHECK_BOX, "Photos")) << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(desktop.Display().PressKey("space"));
  ASSERT_TRUE(bus.WaitUntil([&] { return box->HasState(ATSPI_STATE_CHECKED); })) << box->StateNames();
  ASSERT_TRUE(TabTo(desktop, ATSPI_ROLE_PUSH_BUTTON, "Back Up")) << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(desktop.PressKeyForFocusQ("space").has_value());
  ASSERT_TRUE(desktop.Display().PressKey("space"));
  std::optional<Accessible> const continueButton =
      bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Continue"));
  ASSERT_TRUE(continueButton.has_value() && continueButton->DoAction("Press"));
  std::optional<Accessible> const done =
      bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Done"));
  ASSERT_TRUE(done.has_value());

  // The run waits for its destination, held as another run's writer holds
  // it; "Cancel" has the focus where "Back Up" had it.
  auto held = std::make_unique<HeldFile>(backups);
  size_t const runMark = bus.Mark();
  ASSERT_TRUE(done->DoAction("Press"));
  ASSERT_TRUE(WaitForFocusEventQ(bus, runMark, "push button", "Cancel").has_value()) << bus.DescribeSince(runMark);
  ASSERT_TRUE(bus.WaitUntil([&] { return IsFocused(desktop, ATSPI_ROLE_PUSH_BUTTON, "Cancel"); }))
      << bus.DescribeSince(runMark);
  size_t const cancelMark = bus.Mark();
  ASSERT_TRUE(desktop.Display().PressKey("space"));
  std::optional<Event> const inList = bus.WaitForEventQ(cancelMark, [](Event const& event) {
    return event.type == "object:state-changed:focused" && event.detail1 == 1 && event.sourceName != "Cancel";
  });
  ASSERT_TRUE(inList.has_value()) << bus.DescribeSince(cancelMark);

  held.reset();
  ASSERT_TRUE(WaitToHearQ(bus, cancelMark, "Backing up canceled.").has_value()) << bus.DescribeSince(cancelMark);
  EXPECT_TRUE(bus.WaitUntil([&] { return IsFocused(desktop, ATSPI_ROLE_CHECK_BOX, "Photos"); },
                            std::chrono::seconds(10)))
      << "focused: " << FocusedNowQ(desktop).value_or(Accessible()).Describe() << "\n"
      << bus.DescribeSince(cancelMark);
}

// A key file imported through the key's set-up, by keys alone: the page that
// asks for its passphrase is heard at its field, which says nothing of its
// caret before its focus comes (a screen reader that reads that late takes
// the field in silently and says nothing when the focus comes); the import's
// end is said, as the export's is.
TEST(WorkIsHeardTest, AnImportsPassphraseFieldIsHeardTakingTheFocusAndTheImportIsNotified) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  // Made once with the program's key-file format, protected by "tulip7".
  std::filesystem::copy_file(std::string(QUORVANE_TEST_DATA) + "/KeyFile/tulip7.encrypted-key",
                             desktop.Home() + "/old.encrypted-key");
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();

  // Settings, its set-up button, the choice to import, Continue and the file.
  ASSERT_TRUE(desktop.Display().PressKey("ctrl+comma"));
  std::optional<Accessible> const setUp = bus.WaitForQ(
      desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Set up Secret Key\u2026"));
  ASSERT_TRUE(setUp.has_value()) << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(setUp->DoAction("Press"));
  ASSERT_TRUE(bus.WaitUntil([&] {
    return IsFocused(desktop, ATSPI_ROLE_RADIO_BUTTON, "I'm a new user - generate a new secret key");
  })) << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(TabTo(desktop, ATSPI_ROLE_RADIO_BUTTON, "I'm an existing user - import an existing secret key"));
  ASSERT_TRUE(desktop.Display().PressKey("space"));
  ASSERT_TRUE(TabTo(desktop, ATSPI_ROLE_PUSH_BUTTON, "Continue"));
  ASSERT_TRUE(desktop.Display().PressKey("space"));
  ASSERT_TRUE(bus.WaitUntil([&] { return IsFocused(desktop, ATSPI_ROLE_TEXT, "File name:"); }))
      << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(desktop.Display().TypeText("old.encrypted-key"));
  size_t const pageMark = bus.Mark();
  ASSERT_TRUE(desktop.Display().PressKey("Return"));

  std::optional<Event> const focus = WaitForFocusEventQ(bus, pageMark, "password text", "Passphrase");
  ASSERT_TRUE(focus.has_value()) << bus.DescribeSince(pageMark);
  bool focusCame = false;
  for (Event const& event : bus.EventsSince(pageMark)) {
    if (!(event.source == focus->source)) {
      continue;
    }
    if (event.type == "object:state-changed:focused" && event.detail1 == 1) {
      focusCame = true;
    } else if (event.type == "object:text-caret-moved" || event.type == "object:text-selection-changed") {
      EXPECT_TRUE(focusCame) << event.Describe() << "\n"
                             << bus.DescribeSince(pageMark);
    }
  }

  ASSERT_TRUE(desktop.Display().TypeText("tulip7"));
  ASSERT_TRUE(bus.WaitUntil([&] { return focus->source.CharacterCount() == 6; })) << bus.DescribeSince(pageMark);
  size_t const importMark = bus.Mark();
  ASSERT_TRUE(desktop.Display().PressKey("Return"));
  std::optional<Event> const imported = WaitToHearQ(bus, importMark, "Secret key imported.");
  EXPECT_TRUE(imported.has_value()) << bus.DescribeSince(importMark);
  // The set-up ended with the key: Settings shows it.
  EXPECT_TRUE(bus.WaitForQ(desktop.Application(),
                           Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Export Secret Key\u2026"))
                  .has_value())
      << Atspi::DumpTree(desktop.Application());
}

// An item's Remove, confirmed in its alert, by keys alone: the screen goes back
// to the list, which no longer shows the item, and says so.
TEST(WorkIsHeardTest, AnItemsRemovalIsNotified) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  desktop.WriteNoteItems({"Notes", "Photos"});
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Edit Notes")))
      << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(TabTo(desktop, ATSPI_ROLE_PUSH_BUTTON, "Edit Notes"));
  ASSERT_TRUE(desktop.PressKeyForFocusQ("space").has_value());
  ASSERT_TRUE(TabTo(desktop, ATSPI_ROLE_PUSH_BUTTON, "Remove")) << Atspi::DumpTree(desktop.Application());
  // The alert opens at "Cancel"; "Remove" is the button before it.
  ASSERT_TRUE(desktop.PressKeyForFocusQ("space").has_value());
  ASSERT_TRUE(bus.WaitUntil([&] { return IsFocused(desktop, ATSPI_ROLE_PUSH_BUTTON, "Cancel"); }))
      << Atspi::DumpTree(desktop.Application());
  std::optional<Accessible> const confirm = desktop.PressKeyForFocusQ("shift+Tab");
  ASSERT_TRUE(confirm.has_value() && confirm->Name() == "Remove") << Atspi::DumpTree(desktop.Application());
  Accessible alert = confirm->Parent();
  while (!alert.IsNull() && alert.Role() != ATSPI_ROLE_ALERT) {
    alert = alert.Parent();
  }
  ASSERT_FALSE(alert.IsNull()) << "the alert's, not the toolbar's";
  size_t const mark = bus.Mark();
  ASSERT_TRUE(desktop.Display().PressKey("space"));

  std::optional<Event> const said = WaitToHearQ(bus, mark, "Item removed.");
  EXPECT_TRUE(said.has_value()) << bus.DescribeSince(mark);
  EXPECT_TRUE(bus.WaitForQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Edit Photos"))
                  .has_value());
  EXPECT_FALSE(Atspi::FindQ(desktop.Application(), Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Edit Notes"))
                   .has_value());
}

}  // namespace
}  // namespace Main::Testing
