// The real program in a hostile environment, seen from outside: a Trash that
// cannot be had and a data folder on a full disk. Nothing is moved anywhere
// but into a Trash, and each failure is told in an alert that says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Desktop/RealDesktop.hpp"
#include "Support/ScopedTmpfs.hpp"

namespace Main::Testing {
namespace {

namespace fs = std::filesystem;
using Atspi::Accessible;

bool IsShowingAlert(Accessible const& node) {
  return node.Role() == ATSPI_ROLE_ALERT && node.HasState(ATSPI_STATE_SHOWING);
}

// The texts of the labels of an alert, in order.
std::vector<std::string> LabelTexts(Accessible const& alert) {
  std::vector<std::string> texts;
  for (Accessible const& label :
       Atspi::FindAll(alert, [](Accessible const& node) { return node.Role() == ATSPI_ROLE_LABEL; })) {
    if (!label.Name().empty()) {
      texts.push_back(label.Name());
    }
  }
  return texts;
}

// The home Trash is a file, and the program runs in the home folder, on the
// same file system as the backups (as it does when the desktop's menu starts
// it): a prune moves nothing, and says so and why.
TEST(FailuresAreToldTest, APruneNoTrashCanTakeLeavesEveryBackupAndAnAlertSaysWhy) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  std::string const home = desktop.Home();
  desktop.WritePhotosWithBackups({"01", "02", "03", "04"});
  std::string const trash = desktop.Outside().Root() + "/data/Trash";
  std::ofstream(trash) << "";
  std::set<std::string> const homeBefore = FileNames(home);
  std::set<std::string> const backupsBefore = FileNames(home + "/Backups");
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(desktop.OpenPruningSheetQ().has_value()) << desktop.failure;

  // Keep one: three to remove.
  for (int press = 0; press < 2; ++press) {
    ASSERT_TRUE(desktop.Display().PressKey("Up"));
  }
  auto const isSummaryOfThree = [](Accessible const& node) {
    return node.Role() == ATSPI_ROLE_LABEL && node.HasState(ATSPI_STATE_SHOWING) &&
           node.Name().starts_with("3 backups with a combined size of ");
  };
  ASSERT_TRUE(bus.WaitForQ(desktop.Application(), isSummaryOfThree).has_value())
      << Atspi::DumpTree(desktop.Application());
  ASSERT_TRUE(desktop.MoveFocusToQ("Tab", ATSPI_ROLE_PUSH_BUTTON, "Remove Old Backups").has_value())
      << bus.DescribeSince(0);
  ASSERT_TRUE(desktop.Display().PressKey("space"));

  std::optional<Accessible> const alert = bus.WaitForQ(desktop.Application(), IsShowingAlert);
  ASSERT_TRUE(alert.has_value()) << Atspi::DumpTree(desktop.Application());
  EXPECT_EQ(LabelTexts(*alert),
            (std::vector<std::string>{"No backups moved to the Trash.",
                                      "3 backups could not be moved to the Trash: the Trash folder " + trash +
                                          " cannot be used (Not a directory)."}));
  EXPECT_EQ(FileNames(home + "/Backups"), backupsBefore);
  EXPECT_EQ(FileNames(home), homeBefore) << "nothing is made in the program's current folder";
  EXPECT_TRUE(fs::is_regular_file(trash));
  ASSERT_TRUE(desktop.Display().PressKey("Return"));
  EXPECT_TRUE(bus.WaitUntil([&] { return !Atspi::FindQ(desktop.Application(), IsShowingAlert).has_value(); }));
}

// The data folder is a small file system, full by the time a setting is
// saved: the alert says the disk is full, not that permissions are wrong.
TEST(FailuresAreToldTest, ASaveOnAFullDiskSaysTheDiskIsFull) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  ScopedTmpfs const disk(desktop.DataFolder(), "size=256k,mode=0700");
  if (!disk.IsMounted()) {
    GTEST_SKIP() << disk.GetFailure();
  }
  desktop.WritePhotosWithBackups({"01", "02", "03"});
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  ASSERT_TRUE(desktop.OpenPruningSheetQ().has_value()) << desktop.failure;
  ASSERT_NO_FATAL_FAILURE(FillUp(disk / "filler"));

  // A new choice of how many to keep is saved at once.
  ASSERT_TRUE(desktop.Display().PressKey("Up"));
  std::optional<Accessible> const alert = bus.WaitForQ(desktop.Application(), IsShowingAlert);
  ASSERT_TRUE(alert.has_value()) << Atspi::DumpTree(desktop.Application());
  EXPECT_EQ(LabelTexts(*alert),
            (std::vector<std::string>{"Could not save settings.", "Could not write file \"" + desktop.DataFolder() +
                                                                      "/Settings.json\" (No space left on device)."}));
  // Cancel.
  ASSERT_TRUE(desktop.Display().PressKey("Escape"));
  EXPECT_TRUE(bus.WaitUntil([&] { return !Atspi::FindQ(desktop.Application(), IsShowingAlert).has_value(); }));
}

// A backup onto a disk that fills up fails, and its details say the disk is
// full.
TEST(FailuresAreToldTest, ABackupOntoAFullDiskSaysTheDiskIsFull) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  ScopedTmpfs const disk(desktop.Home() + "/Backups", "size=256k,mode=0755");
  if (!disk.IsMounted()) {
    GTEST_SKIP() << disk.GetFailure();
  }
  ASSERT_NO_FATAL_FAILURE(FillUp(disk / "filler"));
  desktop.WriteNoteItems({"Notes"});
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  Accessible const& application = desktop.Application();
  std::optional<Accessible> const details = desktop.BackUpAllUpToTheFailureAlertQ("Notes");
  ASSERT_TRUE(details.has_value()) << desktop.failure;
  ASSERT_TRUE(details->DoAction("Press"));

  std::optional<Accessible> const told = bus.WaitForQ(application, [](Accessible const& node) {
    return node.Role() == ATSPI_ROLE_LABEL && node.HasState(ATSPI_STATE_SHOWING) &&
           node.Name().find("Could not write file: ") != std::string::npos;
  });
  ASSERT_TRUE(told.has_value()) << Atspi::DumpTree(application);
  EXPECT_NE(told->Name().find(" (No space left on device)"), std::string::npos) << told->Name();
  EXPECT_EQ(FileNames(disk.Get()), std::set<std::string>{"filler"}) << "nothing of the backup stays";
}

}  // namespace
}  // namespace Main::Testing
