// The ids of the program's own main-menu commands (the standard items keep
// theirs, Toolkit/Menu/StandardMenu.hpp). One vocabulary for the menu bar, the
// enabled-flag answers and the commands' handling.
#pragma once

namespace Main::Ui::MenuItemId {

// Top-level menus.
inline constexpr long long kFileMenu = 42;
inline constexpr long long kEditMenu = 43;
inline constexpr long long kViewMenu = 44;
inline constexpr long long kHelpMenu = 46;

// Answered by the application.
inline constexpr long long kLicenseAgreement = 47;
inline constexpr long long kAcknowledgements = 48;
inline constexpr long long kCheckForUpdates = 49;
inline constexpr long long kCheckAutomatically = 50;
inline constexpr long long kWebsite = 59;

// Answered by the screens.
inline constexpr long long kAddFile = 51;
inline constexpr long long kBackUp = 52;
inline constexpr long long kPrune = 53;
inline constexpr long long kShowFiles = 54;
inline constexpr long long kShowHistory = 55;
inline constexpr long long kRefresh = 56;
inline constexpr long long kToggle = 57;

}  // namespace Main::Ui::MenuItemId
