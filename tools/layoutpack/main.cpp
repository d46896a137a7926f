// qvlayoutpack TEXT OUTPUT: writes the layout resource of a ".layout" text (its
// raw DEFLATE stream, obfuscated; format in Toolkit/Layout/Resource.hpp). A
// build tool: it runs on the build host and is never installed.
#include <cstdio>
#include <string>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Toolkit/Layout/LayoutPack.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qvlayoutpack TEXT OUTPUT\n");
    return 2;
  }
  auto const text = Main::FileSystem::MakePathQ(std::string(argv[1]));
  auto const output = Main::FileSystem::MakePathQ(std::string(argv[2]));
  if (!text || !output) {
    std::fprintf(stderr, "qvlayoutpack: empty path\n");
    return 2;
  }
  if (auto const error = Main::Ui::Framer::PackLayoutFile(*text, *output)) {
    std::fprintf(stderr, "qvlayoutpack: %s\n", error->c_str());
    return 1;
  }
  return 0;
}
