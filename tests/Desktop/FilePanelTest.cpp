// The program's file panels on a real desktop, read by assistive technology.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Zip/TreeArchiver.hpp"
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

// Issue 56: a folder's full path typed into the folder panel of History's
// "Extract…" extracted into the shown folder, the home, instead. As a path is
// typed, Qt's panel selects the item each text names, the shown folder's own
// index among them, and drops what the text no longer names only while the
// field has the focus; and a panel answers its selection before its field.
// Here the home's path is typed with keys (the home selected), the focus goes
// on from the field, and the field gets the full path of a folder in the home
// the way voice control types into a field, the focus staying where it is;
// "Select", pressed over the bus, must extract into that folder, and the end
// must say which folder that is.
TEST(FilePanelTest, AFolderTypedInFullWithoutTheFieldsFocusIsWhereTheExtractionGoes) {
  RealDesktop desktop;
  QUORVANE_REQUIRE_REAL_DESKTOP(desktop);
  desktop.WriteNoteItems({"Photos"});
  std::string const home = desktop.Home();
  std::filesystem::create_directories(home + "/Restore");
  std::filesystem::create_directories(home + "/Backups");
  Zip::TreeArchiver::Result const archived = Zip::TreeArchiver::Archive(
      FileSystem::MakePath(home + "/Photos"), FileSystem::FileKind::Directory, FileSystem::MakePath(std::string("Photos")),
      FileSystem::MakePath(home + "/Backups/Photos-20240305-1030.zip"),
      Zip::TreeArchiver::ExtendedAttributesPolicy::Omit, {});
  ASSERT_FALSE(archived.error.has_value());
  ASSERT_TRUE(desktop.StartProgram()) << desktop.failure;
  Atspi::AccessibilityBus& bus = desktop.Bus();

  // History, and the backup's "Extract…": the panel opens on the home with its field focused.
  ASSERT_TRUE(desktop.Display().PressKey("ctrl+2"));
  std::optional<RealDesktop::FolderPanel> const opened = desktop.OpenExtractPanelQ("Photos");
  ASSERT_TRUE(opened.has_value()) << desktop.failure;
  std::optional<Accessible> const panel = opened->panel;
  std::optional<Accessible> const field = opened->field;
  ASSERT_TRUE(desktop.Display().TypeText(home));
  ASSERT_TRUE(bus.WaitUntil([&] { return field->TextQ() == home; })) << field->TextQ().value_or("");

  // The focus goes on from the field (a first Tab may only close the
  // completion list).
  for (int i = 0; i < 3; ++i) {
    std::optional<Accessible> const focused = Atspi::FocusedQ(*panel);
    if (focused && !(*focused == *field)) {
      break;
    }
    desktop.PressKeyForFocusQ("Tab", std::chrono::seconds(3));
  }
  std::optional<Accessible> const focused = Atspi::FocusedQ(*panel);
  ASSERT_TRUE(focused.has_value() && !(*focused == *field)) << Atspi::DumpTree(*panel);

  ASSERT_TRUE(field->SetTextContents(home + "/Restore"));
  ASSERT_TRUE(bus.WaitUntil([&] {
    std::optional<std::string> const text = field->TextQ();
    return text && *text != home;
  }));
  std::optional<Accessible> const select =
      Atspi::FindQ(*panel, Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Select"));
  ASSERT_TRUE(select.has_value()) << Atspi::DumpTree(*panel);
  size_t const mark = bus.Mark();
  ASSERT_TRUE(select->DoAction("Press")) << select->Describe();

  std::optional<Atspi::Event> const end = bus.WaitForEventQ(
      mark,
      [](Atspi::Event const& event) {
        return event.type == "object:state-changed:showing" && event.detail1 == 1 &&
               event.sourceRole == "notification" && event.sourceName.rfind("Extracted", 0) == 0;
      },
      std::chrono::seconds(60));
  ASSERT_TRUE(end.has_value()) << bus.DescribeSince(mark);
  EXPECT_EQ(end->sourceName, "Extracted \"Photos\" into Restore");
  EXPECT_TRUE(std::filesystem::exists(home + "/Restore/Photos/note.txt"));
  EXPECT_FALSE(std::filesystem::exists(home + "/Photos-2"));

  ASSERT_TRUE(desktop.Display().PressKey("ctrl+q"));
  EXPECT_EQ(desktop.Program().WaitForExitCode(), std::optional<int>(0)) << desktop.Program().Log();
}

}  // namespace
}  // namespace Main::Testing
