// The Resources folder the build writes, as the tests read it: the folder
// QUORVANE_TEST_RESOURCES names when it is set, else the build's own. A test
// run again as the user nobody (NormalUser.hpp) is told there a copy it can
// read when the build folder is closed to others.
#pragma once

#include <string>

namespace Main::Testing {

inline constexpr char kTestResourcesVariable[] = "QUORVANE_TEST_RESOURCES";

std::string BuiltResources();

}  // namespace Main::Testing
