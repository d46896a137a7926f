// qvimagecat MANIFEST OUTPUT: writes the image catalogue "Images.cat" from its
// text manifest (format in Toolkit/FileResource/ImageManifest.hpp). A build
// tool: it runs on the build host and is never installed.
#include <cstdio>
#include <optional>
#include <string>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Toolkit/FileResource/ImageManifest.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qvimagecat MANIFEST OUTPUT\n");
    return 2;
  }
  auto const manifest = Main::FileSystem::MakePathQ(std::string(argv[1]));
  auto const output = Main::FileSystem::MakePathQ(std::string(argv[2]));
  if (!manifest || !output) {
    std::fprintf(stderr, "qvimagecat: empty path\n");
    return 2;
  }
  if (auto const error = Main::Ui::FileResource::WriteImageCatalogueFromManifest(*manifest, *output)) {
    std::fprintf(stderr, "qvimagecat: %s\n", error->c_str());
    return 1;
  }
  return 0;
}
