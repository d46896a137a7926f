#include "Support/BuiltResources.hpp"

#include <cstdlib>

namespace Main::Testing {

std::string BuiltResources() {
  if (char const* told = std::getenv(kTestResourcesVariable); told && *told) {
    return told;
  }
  return QUORVANE_BUILT_RESOURCES;
}

}  // namespace Main::Testing
