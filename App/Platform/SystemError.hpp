// What the system says of an error number, as the desktop shows it
// ("No space left on device", "Read-only file system", "Permission denied").
#pragma once

#include <string>

namespace Main::Platform {

// Any thread.
std::string GetSystemErrorText(int error);

}  // namespace Main::Platform
