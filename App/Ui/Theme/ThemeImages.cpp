#include "Ui/Theme/Theme.hpp"

#include "Toolkit/FileResource/ResourceNames.hpp"

namespace Main::Ui::Theme {

using FileResource::AppearanceImageNames;
using FileResource::FrontnessImageNames;
using FileResource::ImageName;

// As with the colours, each image is a function-local static made on the first
// call that needs it; both variants are loaded then, the light one first.

namespace {

using Loader = Image (*)(ImageName);

Image Themed(Loader load, ImageName light, ImageName dark) {
  Image lightImage = load(light);
  Image darkImage = load(dark);
  return ImageNs::MakeAppearanceImage(
      {{Appearance::Default, std::move(lightImage)}, {Appearance::Dark, std::move(darkImage)}});
}

Image Plain(AppearanceImageNames const& names) {
  return Themed(&ImageNs::MakeCachedImage, names.For(Appearance::Default), names.For(Appearance::Dark));
}

Image Stretchable(AppearanceImageNames const& names) {
  return Themed(&ImageNs::MakeCachedStretchableImage, names.For(Appearance::Default), names.For(Appearance::Dark));
}

Image Stretchable(FrontnessImageNames const& names, WindowFrontness frontness) {
  return Themed(&ImageNs::MakeCachedStretchableImage, names.For(frontness, Appearance::Default),
                names.For(frontness, Appearance::Dark));
}

}  // namespace

Image const& BackupKindEncryptedImage() {
  static Image const image = Plain(AppearanceImageNames("BackupKindEncrypted"));
  return image;
}

Image const& BackupKindZipImage() {
  static Image const image = Plain(AppearanceImageNames("BackupKindZip"));
  return image;
}

Image const& EmptyPlacesImage() {
  static Image const image = Plain(AppearanceImageNames("EmptyPlaces"));
  return image;
}

Image const& EmptyHistoryImage() {
  static Image const image = Plain(AppearanceImageNames("EmptyHistory"));
  return image;
}

Image const& EmptyExistingPlaceBackupsImage() {
  static Image const image = Plain(AppearanceImageNames("EmptyExistingPlaceBackups"));
  return image;
}

Image const& ListButtonBgImage() {
  static Image const image = Stretchable(AppearanceImageNames("ListButtonBg"));
  return image;
}

Image const& ListButtonBgPressedImage() {
  static Image const image = Stretchable(AppearanceImageNames("ListButtonBgPressed"));
  return image;
}

Image const& ListDetailsImage() {
  static Image const image = Plain(AppearanceImageNames("ListDetails"));
  return image;
}

Image const& ListDetailsPressedImage() {
  static Image const image = Plain(AppearanceImageNames("ListDetailsPressed"));
  return image;
}

Image const& ListWarningImage() {
  static Image const image = Plain(AppearanceImageNames("ListWarning"));
  return image;
}

Image const& PlacesPlaceCurrentImage() {
  static Image const image = Plain(AppearanceImageNames("Places-Place-Current"));
  return image;
}

Image const& PlacesPlaceSucceededImage() {
  static Image const image = Plain(AppearanceImageNames("Places-Place-Succeeded"));
  return image;
}

Image const& PlacesPlaceFailedImage() {
  static Image const image = Plain(AppearanceImageNames("Places-Place-Failed"));
  return image;
}

Image const& PlacesResultSuccessImage() {
  static Image const image = Plain(AppearanceImageNames("Places-Result-Success"));
  return image;
}

// The failure image has no dark drawing: both appearances show the light one.
Image const& PlacesResultFailureImage() {
  static Image const image = Themed(&ImageNs::MakeCachedImage, ImageName("Places-Result-Failure-Default"),
                                    ImageName("Places-Result-Failure-Default"));
  return image;
}

Image const& RegularInfoImage() {
  static Image const image = Plain(AppearanceImageNames("Regular-Info"));
  return image;
}

Image const& RegularWarningImage() {
  static Image const image = Plain(AppearanceImageNames("Regular-Warning"));
  return image;
}

Image const& BigButtonPrimaryBgImage() {
  static Image const image = Stretchable(AppearanceImageNames("BigButtonPrimaryBg"));
  return image;
}

Image const& BigButtonPrimaryPressedBgImage() {
  static Image const image = Stretchable(AppearanceImageNames("BigButtonPrimaryPressedBg"));
  return image;
}

Image const& BigButtonSecondaryBgImage() {
  static Image const image = Stretchable(AppearanceImageNames("BigButtonSecondaryBg"));
  return image;
}

Image const& BigButtonSecondaryPressedBgImage() {
  static Image const image = Stretchable(AppearanceImageNames("BigButtonSecondaryPressedBg"));
  return image;
}

Image const& BigButtonInactiveBgImage() {
  static Image const image = Stretchable(AppearanceImageNames("BigButtonInactiveBg"));
  return image;
}

Image const& ToolbarButtonPressedBgImage() {
  static Image const image = Stretchable(AppearanceImageNames("ToolbarButtonPressedBg"));
  return image;
}

Image const& ToolbarButtonPressedBgLeftImage() {
  static Image const image = Stretchable(AppearanceImageNames("ToolbarButtonPressedBgLeft"));
  return image;
}

Image const& ToolbarButtonPressedBgRightImage() {
  static Image const image = Stretchable(AppearanceImageNames("ToolbarButtonPressedBgRight"));
  return image;
}

Image const& ToolbarFilterOnImage() {
  static Image const image = Plain(AppearanceImageNames("ToolbarFilterOn"));
  return image;
}

Image const& BigButtonDisabledBgImage(WindowFrontness frontness) {
  if (frontness == WindowFrontness::Main) {
    static Image const image = Stretchable(AppearanceImageNames("BigButtonDisabledBg"));
    return image;
  }
  static Image const image = Stretchable(AppearanceImageNames("BigButtonDisabledInactiveBg"));
  return image;
}

Image const& ToolbarButtonBgImage(WindowFrontness frontness) {
  static FrontnessImageNames const names("ToolbarButtonBg");
  if (frontness == WindowFrontness::Main) {
    static Image const image = Stretchable(names, WindowFrontness::Main);
    return image;
  }
  static Image const image = Stretchable(names, WindowFrontness::NotMain);
  return image;
}

Image const& ToolbarButtonBgLeftImage(WindowFrontness frontness) {
  static FrontnessImageNames const names("ToolbarButtonBgLeft");
  if (frontness == WindowFrontness::Main) {
    static Image const image = Stretchable(names, WindowFrontness::Main);
    return image;
  }
  static Image const image = Stretchable(names, WindowFrontness::NotMain);
  return image;
}

Image const& ToolbarButtonBgRightImage(WindowFrontness frontness) {
  static FrontnessImageNames const names("ToolbarButtonBgRight");
  if (frontness == WindowFrontness::Main) {
    static Image const image = Stretchable(names, WindowFrontness::Main);
    return image;
  }
  static Image const image = Stretchable(names, WindowFrontness::NotMain);
  return image;
}

}  // namespace Main::Ui::Theme
