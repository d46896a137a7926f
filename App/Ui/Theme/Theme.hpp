// The colours, fonts and images the screens share. Every value is made on its
// accessor's first call (concurrent first calls make one value; a call that
// throws stores nothing) and then handed out by reference for the life of the
// process: callers copy the handle into the view property they set. Themed
// colours and images hold a light and a dark variant and draw the one of the
// appearance in force, so a value set once follows later light/dark switches
// by itself. The frontness accessors take the window's frontness (Main: the
// window is in front); views that use them apply them again whenever their
// window's frontness changes.
#pragma once

#include "Toolkit/Color.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/View/View.hpp"  // WindowFrontness

namespace Main::Ui::Theme {

// Themed colours (a light and a dark value).
Color const& EmptyListTitleColor();
Color const& EmptyListSubtitleColor();
Color const& ListBgColor();
Color const& ListRowBgColor();
Color const& PlacesRowSecondaryBgColor();
Color const& ListSeparatorColor();
Color const& ListButtonTitleColor();
Color const& ListWarningTextColor();
Color const& PlacesRowTitleColor();
Color const& SectionHeaderBgColor();
Color const& SectionHeaderTextColor();
Color const& ProgressSubtitleColor();
Color const& NavigatorProgressSubtitleColor();
Color const& NavigatorRightBorderColor();
Color const& NavigatorBottomCoverColor();
Color const& IntroTextColor();
Color const& LinkColor();
Color const& ToolbarOnImageTintColor();

// System colours: they follow the desktop's palette themselves. Equal accessors
// are still separate colours.
Color const& ProgressTitleColor();           // window text
Color const& NavigatorProgressTitleColor();  // window text
Color const& FormBgColor();                  // window background
Color const& WindowBgColor();                // window background

// Frontness colours: one themed colour for a window in front (Main), another
// for one that is not (NotMain); any other value gives opaque black.
Color const& ToolbarBgColor(WindowFrontness frontness);
Color const& ToolbarBorderColor(WindowFrontness frontness);
Color const& ToolbarButtonTitleColor(WindowFrontness frontness);
// The very colour of ToolbarDisabledImageTintColor for the same frontness.
Color const& ToolbarButtonDisabledTitleColor(WindowFrontness frontness);
Color const& ToolbarLabelTextColor(WindowFrontness frontness);
Color const& ToolbarDisabledLabelTextColor(WindowFrontness frontness);
Color const& ToolbarImageTintColor(WindowFrontness frontness);
Color const& ToolbarDisabledImageTintColor(WindowFrontness frontness);
Color const& BigButtonTitleColor(WindowFrontness frontness);
Color const& BigButtonDisabledTitleColor(WindowFrontness frontness);
Color const& NavigatorIconColor(WindowFrontness frontness);

// Fonts.
Font const& EmptyListTitleFont();     // medium system font, 26 points
Font const& EmptyListSubtitleFont();  // the system font at the system font size

// Themed images ("<name>-Default" / "<name>-Dark"). Both variants are loaded
// on the first call, so a missing variant stops the program in either
// appearance. Backgrounds of buttons are stretchable (nine parts from the
// catalogue's cap insets); the others are drawn whole.
Image const& BackupKindEncryptedImage();
Image const& BackupKindZipImage();
Image const& EmptyPlacesImage();
Image const& EmptyHistoryImage();
Image const& EmptyExistingPlaceBackupsImage();
Image const& ListButtonBgImage();         // stretchable
Image const& ListButtonBgPressedImage();  // stretchable
Image const& ListDetailsImage();
Image const& ListDetailsPressedImage();
Image const& ListWarningImage();
Image const& PlacesPlaceCurrentImage();
Image const& PlacesPlaceSucceededImage();
Image const& PlacesPlaceFailedImage();
Image const& PlacesResultSuccessImage();
// "Places-Result-Failure-Default" in both appearances.
Image const& PlacesResultFailureImage();
Image const& RegularInfoImage();
Image const& RegularWarningImage();
Image const& BigButtonPrimaryBgImage();            // stretchable
Image const& BigButtonPrimaryPressedBgImage();     // stretchable
Image const& BigButtonSecondaryBgImage();          // stretchable
Image const& BigButtonSecondaryPressedBgImage();   // stretchable
Image const& BigButtonInactiveBgImage();           // stretchable
Image const& ToolbarButtonPressedBgImage();        // stretchable
Image const& ToolbarButtonPressedBgLeftImage();    // stretchable
Image const& ToolbarButtonPressedBgRightImage();   // stretchable
Image const& ToolbarFilterOnImage();

// Frontness images, all stretchable: one themed image for a window in front
// (Main), another for every other value.
Image const& BigButtonDisabledBgImage(WindowFrontness frontness);
Image const& ToolbarButtonBgImage(WindowFrontness frontness);
Image const& ToolbarButtonBgLeftImage(WindowFrontness frontness);
Image const& ToolbarButtonBgRightImage(WindowFrontness frontness);

}  // namespace Main::Ui::Theme
