// The program's file panels on a real desktop, read by assistive technology.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "Desktop/RealDesktop.hpp"

namespace Main::Testing {
namespace {

using Atspi::Accessible;

// The first object below root for which the test holds, reached the way a
// screen reader moving through a window does without opening a drop-down:
// the list a drop-down holds is not read.
std::optional<Accessible> FindOutsideDropDownsQ(Accessible const& root,
                                                std::function<bool(Accessible const&)> const& test) {
  if (test(root)) {
    return root;
  }
  if (root.Role() == ATSPI_ROLE_COMBO_BOX) {
    return std::nullopt;
  }
  for (Accessible const& child : root.Children()) {
    if (std::optional<Accessible> found = FindOutsideDropDownsQ(child, test)) {
      return found;
    }
  }
  return std::nullopt;
}

// Assistive technology reads the cells of the export panel's detail view
// (hidden in List mode) and nothing else of the panel; the user types a whole
// path, cancels and quits with the key: the program ends with the status 0.
// A panel lists a folder in the order the file system gives and sorts it
// after; the hidden view answers from the order listed. On tmpfs that order is
// the order the folders were made in (or its reverse), which puts Documents,
// the first by name, in the middle: the model's later sorts then move the
// indexes Qt's cells hold, and the program's end met a freed model.
TEST(FilePanelTest, QuittingAfterTheHiddenDetailViewOfAPanelWasReadEndsWithStatusZero) {
  if (::access("/dev/shm", W_OK) == 0) {
    // The desktop's folders, the home included, go there.
    ::setenv("TMPDIR", "/dev/shm", 1);
  }
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  for (char const* name : {"Music", "Pictures", "Documents", "Videos", "Downloads"}) {
    std::filesystem::create_directories(desktop.Home() + "/" + name);
  }
  std::filesystem::create_directories(desktop.ConfigHome());
  std::ofstream(desktop.ConfigHome() + "/QtProject.conf") << "[FileDialog]\nviewMode=List\n";
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();
  Accessible const& application = desktop.Application();
  auto const press = [&](AtspiRole role, std::string const& name) {
    std::optional<Accessible> const found = bus.WaitForQ(application, Atspi::ShowingRoleAndName(role, name));
    ASSERT_TRUE(found.has_value()) << name << " " << Atspi::DumpTree(application);
    ASSERT_TRUE(found->DoAction("Press")) << found->Describe();
  };
  // A new secret key, then its export panel.
  ASSERT_TRUE(desktop.Display().PressKey("ctrl+comma"));
  press(ATSPI_ROLE_PUSH_BUTTON, "Set up Secret Key…");
  press(ATSPI_ROLE_RADIO_BUTTON, "I'm a new user - generate a new secret key");
  press(ATSPI_ROLE_PUSH_BUTTON, "Continue");
  press(ATSPI_ROLE_PUSH_BUTTON, "Done");
  press(ATSPI_ROLE_PUSH_BUTTON, "Export Secret Key…");

  auto const panelQ = [&]() -> std::optional<Accessible> {
    for (Accessible const& window : application.Children()) {
      if (window.Name() == "Export Secret Key" && window.HasState(ATSPI_STATE_SHOWING)) {
        return window;
      }
    }
    return std::nullopt;
  };
  // The detail view once it lists the folder: a header and a row of four
  // cells for each of the five folders.
  std::optional<Accessible> detailView;
  ASSERT_TRUE(bus.WaitUntil([&] {
    std::optional<Accessible> const panel = panelQ();
    detailView = panel ? FindOutsideDropDownsQ(*panel, [](Accessible const& node) {
      return node.Role() == ATSPI_ROLE_TREE;
    })
                       : std::nullopt;
    return detailView && detailView->Children().size() == 24;
  })) << Atspi::DumpTree(application);
  EXPECT_FALSE(detailView->HasState(ATSPI_STATE_SHOWING));
  for (Accessible const& cell : detailView->Children()) {
    (void)cell.Name();
  }

  std::string const path = desktop.Home() + "/k1";
  ASSERT_TRUE(desktop.Display().TypeText(path));
  std::optional<Accessible> const nameField = FindOutsideDropDownsQ(*panelQ(), [](Accessible const& node) {
    return node.Role() == ATSPI_ROLE_TEXT && node.HasState(ATSPI_STATE_FOCUSED);
  });
  ASSERT_TRUE(nameField.has_value()) << Atspi::DumpTree(application);
  EXPECT_TRUE(bus.WaitUntil([&] { return nameField->TextQ() == path; })) << nameField->TextQ().value_or("");
  ASSERT_TRUE(desktop.Display().PressKey("Escape"));
  ASSERT_TRUE(bus.WaitUntil([&] { return !panelQ().has_value(); }));
  ASSERT_TRUE(desktop.Display().PressKey("ctrl+q"));
  EXPECT_EQ(desktop.Program().WaitForExitCode(), std::optional<int>(0)) << desktop.Program().Log();
}

}  // namespace
}  // namespace Main::Testing
