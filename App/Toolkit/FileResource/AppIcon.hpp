// The windows' icon: the application's icon image from the resources, given
// to every window the program opens (the desktop's own icon comes from the
// installed icon theme, named by the desktop entry).
#pragma once

#include <QIcon>

#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"

namespace Main::Ui::FileResource {

// "AppIcon64x64": the catalogued image of the application's icon.
ImageName GetAppIconImageName();

// The icon from the image's bitmaps (1x and, where present, 2x), found
// through the registry. The image must be catalogued and its files present;
// otherwise the program stops.
QIcon LoadAppIcon(Registry& registry);

}  // namespace Main::Ui::FileResource
