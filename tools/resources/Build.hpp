// qvresources: the one build step that writes the "Resources" folder beside the
// program from the sources in App/Resources:
//
//   Layouts/*.layout     each layout text, deflated raw and scrambled with the
//                        reader's key (Toolkit/Layout/LayoutPack.hpp), under
//                        its own name
//   Images/Images.manifest, Palettes.txt, *.svg
//                        every manifest line rendered with Qt SVG to
//                        "<name>.png" and "<name>@2x.png", and "Images.cat"
//                        (Toolkit/FileResource/ImageManifest.hpp)
//   Texts/*.txt          copied as they are (UTF-8 with LF line ends)
//
// and, when asked, the desktop's icons from Images/AppIcon.svg: an
// "<N>x<N>/apps/<id>.png" for each hicolor size and "scalable/apps/<id>.svg".
//
// Every fault stops the build with a message naming its file (and line); a
// failed run writes nothing: the output is made in a folder beside it and
// swapped in whole, so the previous output stays as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Main::Tools::Resources {

// The pixel sizes of the desktop's icons.
std::vector<int> const& GetHicolorIconSizes();

// The icon's name on the desktop: the application id.
inline constexpr char kDesktopIconName[] = "org.quorvane.Quorvane";

struct BuildRequest {
  std::filesystem::path sources;  // App/Resources
  std::filesystem::path output;   // the Resources folder
  std::optional<std::filesystem::path> icons;  // the hicolor theme folder to write, if any
};

// None on success, else the error.
std::optional<std::string> BuildResources(BuildRequest const& request);

}  // namespace Main::Tools::Resources
