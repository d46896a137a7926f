// The standard main menu: every item's id, kind, title, action and shortcut,
// laid out the way the shell builds it.
#include "Toolkit/Menu/StandardMenu.hpp"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommonCpp/SystemInfo.hpp"

namespace Main::Ui {
namespace {

struct Row {
  long long id;
  MenuItemKind kind;
  std::string title;  // "%" stands for the application's name
  int action;         // -1 none
  char key;           // 0 none
  std::string mods;   // a Option, c Command, C Control, s Shift
};

using K = MenuItemKind;

// Only the first '%' is replaced. For example, with an executable named "Viewer", "Quit %" becomes
// "Quit Viewer". When there is no executable name, the '%' is replaced by an empty string, so
// "Quit %" becomes "Quit ".
std::string AppTitle(std::string title) {
  std::string const name = System::GetExecutableNameQ().value_or(String()).GetStdString();
  size_t const at = title.find('%');
  if (at != std::string::npos) {
    title.replace(at, 1, name);
  }
  return title;
}

// The character's position in this string is taken as the enum value: 'a' gives 0, '0' gives 26,
// ':' gives 36, ',' gives 37 and ';' gives 39. Adding characters anywhere but at the end would
// shift these values.
ModifiableCharKey KeyIndex(char key) {
  std::string const keys = "abcdefghijklmnopqrstuvwxyz0123456789:,.;";
  return static_cast<ModifiableCharKey>(keys.find(key));
}

// Compares the menu's items with the rows pairwise in order. Asserting the size first stops the
// loop before it indexes past either list.
void ExpectItems(Menu* menu, std::vector<Row> const& rows) {
  auto const& items = MenuImpFromMenu(menu)->GetItems();
  ASSERT_EQ(items.size(), rows.size());
  for (size_t index = 0; index < rows.size(); ++index) {
    Row const& row = rows[index];
    auto const& item = items[index];
    // Tags every failure below with the row's title and id, so a mismatch in a long table names
    // its row.
    SCOPED_TRACE(row.title + " #" + std::to_string(row.id));
    EXPECT_EQ(item.id, row.id);
    EXPECT_EQ(item.kind, row.kind);
    EXPECT_EQ(item.title.GetStdString(), AppTitle(row.title));
    // The action is compared only for Standard items, so the -1 given for commands, submenus and
    // separators is never checked.
    if (row.kind == K::Standard) {
      EXPECT_EQ(static_cast<int>(item.standardAction), row.action);
    }
    // A row with no key demands that the item has no shortcut at all, not just an empty one.
    if (row.key == 0) {
      EXPECT_FALSE(item.keyEquivalent.has_value());
      continue;
    }
    // This is a fatal assertion, so the dereference on the shortcut below is never reached when
    // the shortcut is missing.
    ASSERT_TRUE(item.keyEquivalent.has_value());
    KeyboardModifiers modifiers;
    // Each flag is set by whether its letter appears anywhere in the string. For example, "ac"
    // sets alt and cmd, and "Cc" sets ctrl and cmd; letter order does not matter.
    modifiers.alt = row.mods.find('a') != std::string::npos;
    modifiers.cmd = row.mods.find('c') != std::string::npos;
    modifiers.ctrl = row.mods.find('C') != std::string::npos;
    modifiers.shift = row.mods.find('s') != std::string::npos;
    EXPECT_EQ(*item.keyEquivalent, KeyboardInput::MakeModifiableCharKey(KeyIndex(row.key), modifiers));
  }
}

// Looks the item up by id and returns its submenu as a raw pointer. The pointer stays usable only
// while the parent menu keeps that item.
Menu* Sub(std::shared_ptr<Menu> const& menu, long long id) {
  return MenuImpFromMenu(menu.get())->GetItemById(id).submenu.get();
}

TEST(StandardMenuTest, TheStandardLayoutHasItsIdsTitlesActionsAndShortcuts) {
  // The ellipsis is the single character U+2026, not three dots, so the title comparison is exact
  // on it.
  std::string const ellipsis = "Preferences\u2026";
  // The expected ids run on from menu to menu: 2–8 here, 9 for File, 10–37 for Edit and 38–41 for
  // Window. The menus are built in this order to match.
  auto app = Menu::Make(MenuKind::Main);
  MakeStandardAboutMenuItem(app);
  app->AddSeparator();
  MakeStandardPreferencesMenuItem(app);
  app->AddSeparator();
  MakeStandardAppMenuItems(app);
  // Separators carry id -1 and an empty title. "%" in the titles is filled in by AppTitle.
  ExpectItems(app.get(), {
                             {2, K::Command, "About %", -1, 0, ""},
                             {-1, K::Separator, "", -1, 0, ""},
                             {3, K::Command, ellipsis, -1, ',', "c"},
                             {-1, K::Separator, "", -1, 0, ""},
                             {4, K::SystemSubmenu, "Services", -1, 0, ""},
                             {-1, K::Separator, "", -1, 0, ""},
                             {5, K::Standard, "Hide %", 0, 'h', "c"},
                             {6, K::Standard, "Hide Others", 1, 'h', "ac"},
                             {7, K::Standard, "Show All", 2, 0, ""},
                             {-1, K::Separator, "", -1, 0, ""},
                             {8, K::Standard, "Quit %", 3, 'q', "c"},
                         });
  // The Services item is a system submenu that holds no items of its own.
  EXPECT_TRUE(MenuImpFromMenu(Sub(app, 4))->GetItems().empty());
  // Command is the Control key here; the menu shows the shortcut.
  EXPECT_EQ(MenuImpFromMenu(app.get())->GetItemById(8).nativeItem->text(),
            QString::fromStdString(AppTitle("Quit %")) + QStringLiteral("\tCtrl+Q"));

  // The File menu holds a single standard item.
  auto file = Menu::Make(MenuKind::Main);
  MakeStandardCloseWindowMenuItem(file);
  ExpectItems(file.get(), {{9, K::Standard, "Close Window", 4, 'w', "c"}});

  // Separators are added between the Make calls, so the groups each call produces appear in call
  // order.
  auto edit = Menu::Make(MenuKind::Main);
  MakeStandardUndoRedoMenuItems(edit);
  edit->AddSeparator();
  MakeStandardCutCopyPasteMenuItems(edit);
  MakeStandardDeleteMenuItem(edit);
  MakeStandardSelectAllMenuItem(edit);
  edit->AddSeparator();
  MakeStandardSpellingMenu(edit);
  MakeStandardSubstitutionsMenu(edit);
  MakeStandardTransformationsMenu(edit);
  MakeStandardSpeechMenu(edit);
  ExpectItems(edit.get(), {
                              {10, K::Standard, "Undo", 5, 'z', "c"},
                              {11, K::Standard, "Redo", 6, 'z', "sc"},
                              {-1, K::Separator, "", -1, 0, ""},
                              {12, K::Standard, "Cut", 7, 'x', "c"},
                              {13, K::Standard, "Copy", 8, 'c', "c"},
                              {14, K::Standard, "Paste", 9, 'v', "c"},
                              {15, K::Standard, "Delete", 10, 0, ""},
                              {16, K::Standard, "Select All", 11, 'a', "c"},
                              {-1, K::Separator, "", -1, 0, ""},
                              {17, K::Submenu, "Spelling and Grammar", -1, 0, ""},
                              {18, K::Submenu, "Substitutions", -1, 0, ""},
                              {19, K::Submenu, "Transformations", -1, 0, ""},
                              {20, K::Submenu, "Speech", -1, 0, ""},
                          });
  // Spelling items are reached through the submenu of item 17. Its shortcuts use ':' and ';',
  // which KeyIndex maps past the digits.
  ExpectItems(Sub(edit, 17), {
                                 {21, K::Standard, "Show Spelling and Grammar", 12, ':', "c"},
                                 {22, K::Standard, "Check Document Now", 13, ';', "c"},
                                 {-1, K::Separator, "", -1, 0, ""},
                                 {23, K::Standard, "Check Spelling While Typing", 14, 0, ""},
                                 {24, K::Standard, "Check Grammar With Spelling", 15, 0, ""},
                                 {25, K::Standard, "Correct Spelling Automatically", 16, 0, ""},
                             });
  // Every substitution item is a standard action without a shortcut.
  ExpectItems(Sub(edit, 18), {
                                 {26, K::Standard, "Show Substitutions", 17, 0, ""},
                                 {-1, K::Separator, "", -1, 0, ""},
                                 {27, K::Standard, "Smart Copy/Paste", 18, 0, ""},
                                 {28, K::Standard, "Smart Quotes", 19, 0, ""},
                                 {29, K::Standard, "Smart Dashes", 20, 0, ""},
                                 {30, K::Standard, "Smart Links", 21, 0, ""},
                                 {31, K::Standard, "Data Detectors", 22, 0, ""},
                                 {32, K::Standard, "Text Replacement", 23, 0, ""},
                             });
  ExpectItems(Sub(edit, 19), {
                                 {33, K::Standard, "Make Upper Case", 24, 0, ""},
                                 {34, K::Standard, "Make Lower Case", 25, 0, ""},
                                 {35, K::Standard, "Capitalize", 26, 0, ""},
                             });
  ExpectItems(Sub(edit, 20), {
                                 {36, K::Standard, "Start Speaking", 27, 0, ""},
                                 {37, K::Standard, "Stop Speaking", 28, 0, ""},
                             });
  // The native menu behind the submenu carries the same title as its item.
  EXPECT_EQ(MenuImpFromMenu(Sub(edit, 17))->GetNativeMenu()->title(), QStringLiteral("Spelling and Grammar"));

  // Full screen is the only item here with a Control modifier, since its row uses "Cc".
  auto window = Menu::Make(MenuKind::Main);
  MakeStandardMinimizeZoomMenuItems(window);
  window->AddSeparator();
  MakeStandardBringAllToFrontMenuItem(window);
  ExpectItems(window.get(), {
                                {38, K::Standard, "Minimize", 29, 'm', "c"},
                                {39, K::Standard, "Zoom", 30, 0, ""},
                                {40, K::Standard, "Enter Full Screen", 31, 'f', "Cc"},
                                {-1, K::Separator, "", -1, 0, ""},
                                {41, K::Standard, "Bring All to Front", 32, 0, ""},
                            });

  // The shell's top level installs with these.
  auto root = Menu::Make(MenuKind::Main);
  // The explicit ids 0, 1, 42 and 43 lie outside the range 2–41 already taken by the items above.
  root->AddSubmenu(0, MakeStandardAppMenuTitle(), app);
  root->AddSubmenu(42, MakeStandardFileMenuTitle(), file);
  root->AddSubmenu(43, MakeStandardEditMenuTitle(), edit);
  root->AddSubmenu(1, MakeStandardWindowMenuTitle(), window);
  // Once the root is installed, the lookup must return this very menu object.
  root->SetAsMainMenu();
  EXPECT_EQ(GetInstalledMainMenuQ(), root.get());
}

TEST(StandardMenuTest, TitlesOfTheTopLevelMenus) {
  // The application menu's title is empty, while every other top-level title is plain text.
  EXPECT_EQ(MakeStandardAppMenuTitle().GetStdString(), "");
  EXPECT_EQ(MakeStandardFileMenuTitle().GetStdString(), "File");
  EXPECT_EQ(MakeStandardEditMenuTitle().GetStdString(), "Edit");
  EXPECT_EQ(MakeStandardViewMenuTitle().GetStdString(), "View");
  EXPECT_EQ(MakeStandardWindowMenuTitle().GetStdString(), "Window");
  EXPECT_EQ(MakeStandardHelpMenuTitle().GetStdString(), "Help");
}

// Passing a null menu must end the process with a failed check, not return.
TEST(StandardMenuDeathTest, ANullMenuStopsTheProgram) {
  EXPECT_DEATH(MakeStandardAboutMenuItem(nullptr), "Check failed");
  EXPECT_DEATH(MakeStandardSpeechMenu(nullptr), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
