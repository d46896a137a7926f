// qvresources SOURCES OUTPUT [--icons FOLDER]: writes the Resources folder the
// program reads (and the desktop's icons) from App/Resources; see Build.hpp. A
// build tool: it runs on the build host and is never installed.
#include <cstdio>
#include <cstring>

#include "Build.hpp"

int main(int argc, char** argv) {
  Main::Tools::Resources::BuildRequest request;
  if (argc == 3 || (argc == 5 && std::strcmp(argv[3], "--icons") == 0)) {
    request.sources = argv[1];
    request.output = argv[2];
    if (argc == 5) {
      request.icons = argv[4];
    }
  } else {
    std::fprintf(stderr, "usage: qvresources SOURCES OUTPUT [--icons FOLDER]\n");
    return 2;
  }
  if (auto const error = Main::Tools::Resources::BuildResources(request)) {
    std::fprintf(stderr, "qvresources: %s\n", error->c_str());
    return 1;
  }
  return 0;
}
