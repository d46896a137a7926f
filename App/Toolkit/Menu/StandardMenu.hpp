// The standard items of the main menu, each with its fixed id, title, action
// and shortcut (Command is the Control key here), and the titles of the
// standard top-level menus. The shell makes the top-level menus, calls these in
// the order its items appear and adds its own commands between them.
//
//   0 application menu, 1 Window menu (the shell's submenu items)
//   2 About, 3 Preferences, 4 Services, 5 Hide, 6 Hide Others, 7 Show All, 8 Quit
//   9 Close Window, 10 Undo, 11 Redo, 12 Cut, 13 Copy, 14 Paste, 15 Delete,
//   16 Select All, 17-20 the Spelling, Substitutions, Transformations and
//   Speech submenus, 21-37 their items, 38 Minimize, 39 Zoom,
//   40 Enter Full Screen, 41 Bring All to Front
#pragma once

#include <memory>

#include "CommonCpp/String.hpp"
#include "Toolkit/Menu/Menu.hpp"

namespace Main::Ui {

namespace StandardMenuItemId {
inline constexpr long long kAppMenu = 0;
inline constexpr long long kWindowMenu = 1;
inline constexpr long long kAbout = 2;
inline constexpr long long kPreferences = 3;
inline constexpr long long kServices = 4;
inline constexpr long long kHide = 5;
inline constexpr long long kHideOthers = 6;
inline constexpr long long kShowAll = 7;
inline constexpr long long kQuit = 8;
inline constexpr long long kCloseWindow = 9;
inline constexpr long long kUndo = 10;
inline constexpr long long kRedo = 11;
inline constexpr long long kCut = 12;
inline constexpr long long kCopy = 13;
inline constexpr long long kPaste = 14;
inline constexpr long long kDelete = 15;
inline constexpr long long kSelectAll = 16;
inline constexpr long long kSpellingMenu = 17;
inline constexpr long long kSubstitutionsMenu = 18;
inline constexpr long long kTransformationsMenu = 19;
inline constexpr long long kSpeechMenu = 20;
inline constexpr long long kMinimize = 38;
inline constexpr long long kZoom = 39;
inline constexpr long long kEnterFullScreen = 40;
inline constexpr long long kBringAllToFront = 41;
// The first id of the shell's own menus and commands.
inline constexpr long long kFirstApplicationId = 42;
}  // namespace StandardMenuItemId

// Each adds at the end of the menu; a null menu stops the program.
void MakeStandardAboutMenuItem(std::shared_ptr<Menu> const& menu);
void MakeStandardPreferencesMenuItem(std::shared_ptr<Menu> const& menu);
// Services, separator, Hide, Hide Others, Show All, separator, Quit.
void MakeStandardAppMenuItems(std::shared_ptr<Menu> const& menu);
void MakeStandardCloseWindowMenuItem(std::shared_ptr<Menu> const& menu);
void MakeStandardUndoRedoMenuItems(std::shared_ptr<Menu> const& menu);
void MakeStandardCutCopyPasteMenuItems(std::shared_ptr<Menu> const& menu);
void MakeStandardDeleteMenuItem(std::shared_ptr<Menu> const& menu);
void MakeStandardSelectAllMenuItem(std::shared_ptr<Menu> const& menu);
void MakeStandardMinimizeZoomMenuItems(std::shared_ptr<Menu> const& menu);
void MakeStandardBringAllToFrontMenuItem(std::shared_ptr<Menu> const& menu);
// Each adds one submenu item whose submenu holds the entries.
void MakeStandardSpellingMenu(std::shared_ptr<Menu> const& menu);
void MakeStandardSubstitutionsMenu(std::shared_ptr<Menu> const& menu);
void MakeStandardTransformationsMenu(std::shared_ptr<Menu> const& menu);
void MakeStandardSpeechMenu(std::shared_ptr<Menu> const& menu);

String MakeStandardAppMenuTitle();
String MakeStandardFileMenuTitle();
String MakeStandardEditMenuTitle();
String MakeStandardViewMenuTitle();
String MakeStandardWindowMenuTitle();
String MakeStandardHelpMenuTitle();
String MakeStandardEnterFullScreenTitle();

}  // namespace Main::Ui
