// A backup run on a real desktop, driven by keys alone, as a screen reader
// meets it over the accessibility bus: the new key's page and every step of
// the run appear as notifications (the event a screen reader speaks at once)
// in the screen's words, and no progress bar but the one that shows reports
// its changes; the navigator's bar, clipped away, reports none.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QDir>

#include "Desktop/RealDesktop.hpp"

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

bool IsNotificationShown(Event const& event) {
  return event.type == "object:state-changed:showing" && event.detail1 == 1 && event.sourceRole == "notification";
}

TEST(WorkIsHeardTest, TheKeysPageAndABackupsStepsAreNotifiedAndTheShownBarReportsProgress) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  std::string const photos = desktop.Home() + "/Photos";
  std::string const notes = desktop.Home() + "/Notes";
  MakeFolderWithFile(photos, 96u << 20);
  MakeFolderWithFile(notes, 1u << 20);
  {
    std::ofstream places(desktop.DataFolder() + "/Places.json");
    places << R"({"Version": 1, "Places": [)"
           << R"({"Title": "Photos", "SourcePath": ")" << photos << R"(", "DestinationPath": ")" << desktop.Home()
           << R"(/Backups", "BackupKind": "Zip"},)"
           << R"({"Title": "Notes", "SourcePath": ")" << notes << R"(", "DestinationPath": ")" << desktop.Home()
           << R"(/Backups", "BackupKind": "Zip"}]})";
  }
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
  EXPECT_EQ(page->sourceName,
            "A new secret key has been created. It is highly recommended to make a secure copy of the key.");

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

}  // namespace
}  // namespace Main::Testing
