// The real program with its backups on the drives people back up to, mounted
// as Debian mounts them (through FUSE).
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <set>
#include <string>

#include "Desktop/RealDesktop.hpp"
#include "Support/ScopedDriveImage.hpp"
#include "Support/ScopedTmpfs.hpp"

namespace Main::Testing {
namespace {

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

}  // namespace
}  // namespace Main::Testing
