/*
 * Builds the standard entries of the main menu. Each exported builder first checks that the menu
 * it gets is not null, then appends its items in a fixed order. Each item gets an id from
 * StandardMenuItemId (or a literal for submenu entries), a title, usually a StandardMenuAction,
 * and sometimes a shortcut made by Key. Titles that name the program get the executable's name
 * through WithAppName. No state is shared between calls, so the order in which the caller invokes
 * the builders alone decides the layout.
 */
#include "Toolkit/Menu/StandardMenu.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Format.hpp"
#include "CommonCpp/StringOps.hpp"
#include "CommonCpp/SystemInfo.hpp"

namespace Main::Ui {

namespace {

using Action = StandardMenuAction;
namespace Id = StandardMenuItemId;

// A letter, digit or one of ":", ",", ".", ";" with the modifiers.
KeyboardInput Key(char character, bool cmd, bool alt = false, bool ctrl = false, bool shift = false) {
  // Starting at -1 means any character outside the handled set stays negative and fails the CHECK
  // below.
  ModifiableCharKey key = -1;
  if (character >= 'a' && character <= 'z') {
    // Letters take 0 to 25, so 'h' becomes 7 and 'z' becomes 25.
    key = character - 'a';
  } else if (character >= '0' && character <= '9') {
    // Digits follow the 26 letters, so '0' becomes 26 and '9' becomes 35.
    key = 26 + (character - '0');
  } else if (character == ':') {
    // The four punctuation keys come after the digits as 36 to 39, so ',' is 37 and ';' is 39.
    key = 36;
  } else if (character == ',') {
    key = 37;
  } else if (character == '.') {
    key = 38;
  } else if (character == ';') {
    key = 39;
  }
  // Uppercase letters, spaces and other punctuation stop the program here. A shifted shortcut
  // passes the lowercase letter with shift set, as Redo does.
  CHECK(key >= 0);
  KeyboardModifiers modifiers;
  modifiers.alt = alt;
  modifiers.cmd = cmd;
  modifiers.ctrl = ctrl;
  modifiers.shift = shift;
  return KeyboardInput::MakeModifiableCharKey(key, modifiers);
}

// The pattern with the running executable's name; the empty name when it
// cannot be told.
String WithAppName(String const& pattern) {
  // The executable name is Format's single argument. When GetExecutableNameQ gives no value, an
  // empty String is passed in its place rather than failing.
  return Format(pattern, System::GetExecutableNameQ().value_or(String()));
}

// Every exported builder calls this before touching the menu, so a null menu stops the program
// before any item is added.
void CheckMenu(std::shared_ptr<Menu> const& menu) { CHECK(menu != nullptr); }

}  // namespace

void MakeStandardAboutMenuItem(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  // About is added with AddItem, which takes no StandardMenuAction and no shortcut, unlike the
  // standard items below.
  menu->AddItem(Id::kAbout, WithAppName(MakeStringFromLiteral("About %*%")));
}

void MakeStandardPreferencesMenuItem(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  // The title gets its ellipsis from AppendEllipsis, and the shortcut is Command with ',' (key
  // 37).
  menu->AddItemWithKeyEquivalent(Id::kPreferences, AppendEllipsis(MakeStringFromLiteral("Preferences")),
                                 Key(',', true));
}

void MakeStandardAppMenuItems(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  // Services gets a new, empty menu of kind Main, handed over together with the Services system
  // kind.
  menu->AddSystemSubmenu(Id::kServices, SystemSubmenuKind::Services, MakeStringFromLiteral("Services"),
                         Menu::Make(MenuKind::Main));
  menu->AddSeparator();
  menu->AddStandardItemWithKeyEquivalent(Id::kHide, Action::Hide, WithAppName(MakeStringFromLiteral("Hide %*%")),
                                         Key('h', true));
  // Hide Others reuses Hide's 'h' and is told apart only by the added alt modifier.
  menu->AddStandardItemWithKeyEquivalent(Id::kHideOthers, Action::HideOtherApplications,
                                         MakeStringFromLiteral("Hide Others"), Key('h', true, true));
  // Show All has no shortcut.
  menu->AddStandardItem(Id::kShowAll, Action::UnhideAllApplications, MakeStringFromLiteral("Show All"));
  menu->AddSeparator();
  menu->AddStandardItemWithKeyEquivalent(Id::kQuit, Action::Terminate, WithAppName(MakeStringFromLiteral("Quit %*%")),
                                         Key('q', true));
}

void MakeStandardCloseWindowMenuItem(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  menu->AddStandardItemWithKeyEquivalent(Id::kCloseWindow, Action::PerformClose, MakeStringFromLiteral("Close Window"),
                                         Key('w', true));
}

void MakeStandardUndoRedoMenuItems(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  menu->AddStandardItemWithKeyEquivalent(Id::kUndo, Action::Undo, MakeStringFromLiteral("Undo"), Key('z', true));
  // Redo is Undo's 'z' with shift added; the two false arguments leave alt and ctrl off.
  menu->AddStandardItemWithKeyEquivalent(Id::kRedo, Action::Redo, MakeStringFromLiteral("Redo"),
                                         Key('z', true, false, false, true));
}

void MakeStandardCutCopyPasteMenuItems(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  menu->AddStandardItemWithKeyEquivalent(Id::kCut, Action::Cut, MakeStringFromLiteral("Cut"), Key('x', true));
  menu->AddStandardItemWithKeyEquivalent(Id::kCopy, Action::Copy, MakeStringFromLiteral("Copy"), Key('c', true));
  menu->AddStandardItemWithKeyEquivalent(Id::kPaste, Action::Paste, MakeStringFromLiteral("Paste"), Key('v', true));
}

void MakeStandardDeleteMenuItem(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  // Delete is added without a shortcut.
  menu->AddStandardItem(Id::kDelete, Action::Delete, MakeStringFromLiteral("Delete"));
}

void MakeStandardSelectAllMenuItem(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  menu->AddStandardItemWithKeyEquivalent(Id::kSelectAll, Action::SelectAll, MakeStringFromLiteral("Select All"),
                                         Key('a', true));
}

void MakeStandardMinimizeZoomMenuItems(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  menu->AddStandardItemWithKeyEquivalent(Id::kMinimize, Action::PerformMiniaturize, MakeStringFromLiteral("Minimize"),
                                         Key('m', true));
  // Zoom has no shortcut.
  menu->AddStandardItem(Id::kZoom, Action::PerformZoom, MakeStringFromLiteral("Zoom"));
  // Enter Full Screen is 'f' with both cmd and ctrl, and its title comes from the shared function
  // at the end of the file.
  menu->AddStandardItemWithKeyEquivalent(Id::kEnterFullScreen, Action::ToggleFullScreen,
                                         MakeStandardEnterFullScreenTitle(), Key('f', true, false, true));
}

void MakeStandardBringAllToFrontMenuItem(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  menu->AddStandardItem(Id::kBringAllToFront, Action::ArrangeInFront, MakeStringFromLiteral("Bring All to Front"));
}

void MakeStandardSpellingMenu(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  // Each submenu is filled completely before it is attached, and std::move then hands this
  // reference to AddSubmenu.
  std::shared_ptr<Menu> submenu = Menu::Make(MenuKind::Main);
  // The literal ids 21 to 37 fill the gap between kSpeechMenu (20) and kMinimize (38). A new entry
  // must stay clear of the named ids and of kFirstApplicationId (42).
  submenu->AddStandardItemWithKeyEquivalent(21, Action::ShowGuessPanel,
                                            MakeStringFromLiteral("Show Spelling and Grammar"), Key(':', true));
  submenu->AddStandardItemWithKeyEquivalent(22, Action::CheckSpelling, MakeStringFromLiteral("Check Document Now"),
                                            Key(';', true));
  submenu->AddSeparator();
  submenu->AddStandardItem(23, Action::ToggleContinuousSpellChecking,
                           MakeStringFromLiteral("Check Spelling While Typing"));
  submenu->AddStandardItem(24, Action::ToggleGrammarChecking, MakeStringFromLiteral("Check Grammar With Spelling"));
  submenu->AddStandardItem(25, Action::ToggleAutomaticSpellingCorrection,
                           MakeStringFromLiteral("Correct Spelling Automatically"));
  menu->AddSubmenu(Id::kSpellingMenu, MakeStringFromLiteral("Spelling and Grammar"), std::move(submenu));
}

void MakeStandardSubstitutionsMenu(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  std::shared_ptr<Menu> submenu = Menu::Make(MenuKind::Main);
  // Only this first entry opens a panel; the entries after the separator each toggle one
  // substitution setting.
  submenu->AddStandardItem(26, Action::OrderFrontSubstitutionsPanel, MakeStringFromLiteral("Show Substitutions"));
  submenu->AddSeparator();
  submenu->AddStandardItem(27, Action::ToggleSmartInsertDelete, MakeStringFromLiteral("Smart Copy/Paste"));
  submenu->AddStandardItem(28, Action::ToggleAutomaticQuoteSubstitution, MakeStringFromLiteral("Smart Quotes"));
  submenu->AddStandardItem(29, Action::ToggleAutomaticDashSubstitution, MakeStringFromLiteral("Smart Dashes"));
  submenu->AddStandardItem(30, Action::ToggleAutomaticLinkDetection, MakeStringFromLiteral("Smart Links"));
  submenu->AddStandardItem(31, Action::ToggleAutomaticDataDetection, MakeStringFromLiteral("Data Detectors"));
  submenu->AddStandardItem(32, Action::ToggleAutomaticTextReplacement, MakeStringFromLiteral("Text Replacement"));
  menu->AddSubmenu(Id::kSubstitutionsMenu, MakeStringFromLiteral("Substitutions"), std::move(submenu));
}

void MakeStandardTransformationsMenu(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  std::shared_ptr<Menu> submenu = Menu::Make(MenuKind::Main);
  submenu->AddStandardItem(33, Action::UppercaseWord, MakeStringFromLiteral("Make Upper Case"));
  submenu->AddStandardItem(34, Action::LowercaseWord, MakeStringFromLiteral("Make Lower Case"));
  submenu->AddStandardItem(35, Action::CapitalizeWord, MakeStringFromLiteral("Capitalize"));
  menu->AddSubmenu(Id::kTransformationsMenu, MakeStringFromLiteral("Transformations"), std::move(submenu));
}

void MakeStandardSpeechMenu(std::shared_ptr<Menu> const& menu) {
  CheckMenu(menu);
  std::shared_ptr<Menu> submenu = Menu::Make(MenuKind::Main);
  submenu->AddStandardItem(36, Action::StartSpeaking, MakeStringFromLiteral("Start Speaking"));
  submenu->AddStandardItem(37, Action::StopSpeaking, MakeStringFromLiteral("Stop Speaking"));
  menu->AddSubmenu(Id::kSpeechMenu, MakeStringFromLiteral("Speech"), std::move(submenu));
}

// The application menu's title is an empty String, unlike the other top-level titles.
String MakeStandardAppMenuTitle() { return String(); }
String MakeStandardFileMenuTitle() { return MakeStringFromLiteral("File"); }
String MakeStandardEditMenuTitle() { return MakeStringFromLiteral("Edit"); }
String MakeStandardViewMenuTitle() { return MakeStringFromLiteral("View"); }
String MakeStandardWindowMenuTitle() { return MakeStringFromLiteral("Window"); }
String MakeStandardHelpMenuTitle() { return MakeStringFromLiteral("Help"); }
String MakeStandardEnterFullScreenTitle() { return MakeStringFromLiteral("Enter Full Screen"); }

}  // namespace Main::Ui
