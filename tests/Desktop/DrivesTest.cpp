// The real program with its backups on the drives people back up to and
// restore onto, mounted as Debian mounts them (NTFS through FUSE), or a drive
// that holds no extended attributes (a ramfs here, as FAT and exFAT drives).
#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "Desktop/RealDesktop.hpp"
#include "Support/ScopedDriveImage.hpp"
#include "Support/ScopedTmpfs.hpp"
#include "Support/TreeSnapshot.hpp"

namespace Main::Testing {
namespace {

namespace fs = std::filesystem;
using Atspi::Accessible;
using Atspi::Event;

// Backups on an NTFS drive, which cannot rename without replacing: a prune
// moves the old ones into the drive's own Trash, each with its information.
TEST(DrivesTest, APruneOnAnNtfsDriveMovesTheBackupsIntoTheDrivesTrash) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  std::string const backups = desktop.Home() + "/Backups";
  ScopedDriveImage const drive(DriveFormat::Ntfs, desktop.Outside().Root() + "/drive.img", backups);
  QUORVANE_REQUIRE_MOUNT(drive);
  desktop.WritePhotosWithBackups({"01", "02", "03", "04"});
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(desktop.OpenPruningSheetQ().has_value()) << desktop.failure;

  // Keep one: three to remove.
  for (int press = 0; press < 2; ++press) {
    ASSERT_TRUE(desktop.Display().PressKey("Up"));
  }
  ASSERT_TRUE(bus.WaitForQ(desktop.Application(), [](Accessible const& node) {
    return node.Role() == ATSPI_ROLE_LABEL && node.HasState(ATSPI_STATE_SHOWING) &&
           node.Name().starts_with("3 backups with a combined size of ");
  })) << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(desktop.MoveFocusToQ("Tab", ATSPI_ROLE_PUSH_BUTTON, "Remove Old Backups").has_value())
      << bus.DescribeSince(0);
  size_t const mark = bus.Mark();
  ASSERT_TRUE(desktop.Display().PressKey("space"));

  // The end is told, as a notification or as an alert of backups that stayed.
  std::optional<Event> const end = bus.WaitForEventQ(mark, [](Event const& event) {
    return event.type == "object:state-changed:showing" && event.detail1 == 1 &&
           (event.sourceRole == "notification" || event.sourceRole == "alert");
  });
  ASSERT_TRUE(end.has_value()) << bus.DescribeSince(mark);
  if (end->sourceRole == "alert") {
    std::optional<Accessible> const alert = Atspi::FindQ(desktop.Application(), [](Accessible const& node) {
      return node.Role() == ATSPI_ROLE_ALERT && node.HasState(ATSPI_STATE_SHOWING);
    });
    ADD_FAILURE() << "the prune ended in an alert:\n"
                  << (alert ? Atspi::DumpTree(*alert) : end->sourceName);
  }
  EXPECT_EQ(end->sourceName, "3 backups moved to the Trash.");

  std::string const trash = backups + "/.Trash-" + std::to_string(::getuid());
  EXPECT_EQ(FileNames(backups), (std::set<std::string>{"Photos-20240305-1004.zip", ".Trash-" + std::to_string(::getuid())}));
  std::set<std::string> const moved = {"Photos-20240305-1001.zip", "Photos-20240305-1002.zip",
                                       "Photos-20240305-1003.zip"};
  EXPECT_EQ(FileNames(trash + "/files"), moved);
  std::set<std::string> information;
  for (std::string const& name : moved) {
    information.insert(name + ".trashinfo");
  }
  EXPECT_EQ(FileNames(trash + "/info"), information);
}

// Items of both kinds whose files and folders carry the attribute a web
// browser leaves on downloads are backed up by the program, then extracted
// through History's "Extract…" onto the drive: each extraction ends as a
// success, with every file whole, and the log says once for each that the
// attributes were left off.
TEST(DrivesTest, ItemsWithExtendedAttributesAreExtractedWholeOntoADriveWithoutThem) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  std::string const home = desktop.Home();
  struct Item {
    char const* title;
    char const* kind;
  };
  Item const items[] = {{"Downloads", "Zip"}, {"Papers", "Encrypted"}};
  std::string places = R"({"Version": 1, "Places": [)";
  for (Item const& item : items) {
    std::string const source = home + "/" + item.title;
    fs::create_directories(source + "/sub");
    std::ofstream(source + "/report.pdf", std::ios::binary) << std::string(20000, 'r');
    std::ofstream(source + "/sub/note.txt") << "note";
    std::string const url = "https://example.org/" + std::string(item.title);
    for (std::string const& path : {source + "/report.pdf", source + "/sub/note.txt", source + "/sub"}) {
      if (::setxattr(path.c_str(), "user.xdg.origin.url", url.data(), url.size(), 0) != 0) {
        GTEST_SKIP() << "the home takes no user attributes: " << std::strerror(errno);
      }
    }
    places += std::string(places.back() == '[' ? "" : ",") + R"({"Title": ")" + item.title + R"(", "SourcePath": ")" +
              source + R"(", "DestinationPath": ")" + home + R"(/Backups", "BackupKind": ")" + item.kind + R"("})";
  }
  std::ofstream(desktop.DataFolder() + "/Places.json") << places << "]}";
  ScopedTmpfs const drive(home + "/Drive", "mode=0755", "ramfs");
  QUORVANE_REQUIRE_MOUNT(drive);

  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  Accessible const& application = desktop.Application();
  ASSERT_TRUE(bus.WaitForQ(application, Atspi::ShowingRoleAndName(ATSPI_ROLE_CHECK_BOX, "Papers")))
      << Atspi::DumpTree(application);
  std::optional<Accessible> const keyDone = desktop.BackUpAllUpToTheNewKeysDoneQ();
  ASSERT_TRUE(keyDone.has_value()) << desktop.failure;
  size_t const runMark = bus.Mark();
  ASSERT_TRUE(keyDone->DoAction("Press"));
  ASSERT_TRUE(bus.WaitForEventQ(
      runMark,
      [](Event const& event) {
        return IsNotificationShown(event) && event.sourceName.find("2 items backed up successfully") != std::string::npos;
      },
      std::chrono::seconds(60)))
      << bus.DescribeSince(runMark);

  ASSERT_TRUE(desktop.Display().PressKey("ctrl+2"));
  for (Item const& item : items) {
    SCOPED_TRACE(item.title);
    std::string const title = item.title;
    // History's "Extract…", the drive's path in the folder panel's field, then "Select".
    std::optional<RealDesktop::FolderPanel> const opened = desktop.OpenExtractPanelQ(title);
    ASSERT_TRUE(opened.has_value()) << desktop.failure;
    std::optional<Accessible> const panel = opened->panel;
    std::optional<Accessible> const field = opened->field;
    ASSERT_TRUE(field->SetTextContents(drive.Get()));
    ASSERT_TRUE(bus.WaitUntil([&] { return field->TextQ() == drive.Get(); })) << field->TextQ().value_or("");
    std::optional<Accessible> const select =
        Atspi::FindQ(*panel, Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Select"));
    ASSERT_TRUE(select.has_value()) << Atspi::DumpTree(*panel);
    size_t const mark = bus.Mark();
    ASSERT_TRUE(select->DoAction("Press")) << select->Describe();

    // The end: its notification, or the alert of a failure.
    std::optional<Event> end;
    std::optional<Accessible> alert;
    ASSERT_TRUE(bus.WaitUntil(
        [&] {
          for (Event const& event : bus.EventsSince(mark)) {
            if (IsNotificationShown(event) && event.sourceName.starts_with("Extracted")) {
              end = event;
              return true;
            }
          }
          alert = Atspi::FindQ(application, [](Accessible const& node) {
            return node.Role() == ATSPI_ROLE_ALERT && node.HasState(ATSPI_STATE_SHOWING);
          });
          return alert.has_value();
        },
        std::chrono::seconds(60)))
        << bus.DescribeSince(mark);
    ASSERT_FALSE(alert.has_value()) << Atspi::DumpTree(*alert) << desktop.Program().Log();
    EXPECT_EQ(end->sourceName, "Extracted \"" + title + "\" into Drive") << desktop.Program().Log();
    // Whole: contents, kinds and modes (a Zip archive keeps times in steps of two seconds).
    EXPECT_EQ(CompareTrees(home + "/" + title, drive / title, {.root = false, .times = false, .attributes = false}),
              std::vector<std::string>{});
    EXPECT_EQ(::getxattr((drive / (title + "/report.pdf")).c_str(), "user.xdg.origin.url", nullptr, 0), -1);
  }

  ASSERT_TRUE(desktop.Display().PressKey("ctrl+q"));
  EXPECT_EQ(desktop.Program().WaitForExitCode(), std::optional<int>(0)) << desktop.Program().Log();
  std::string const log = desktop.Program().Log();
  std::string const said = "Extended attributes not set: the file system of \"" + drive.Get() + "\" does not support them";
  size_t const first = log.find(said);
  ASSERT_NE(first, std::string::npos) << log;
  size_t const second = log.find(said, first + 1);
  ASSERT_NE(second, std::string::npos) << "once for each extraction: " << log;
  EXPECT_EQ(log.find(said, second + 1), std::string::npos) << "more than once for an extraction: " << log;
}

}  // namespace
}  // namespace Main::Testing
