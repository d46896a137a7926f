#include "Platform/SystemError.hpp"

#include <cstring>

namespace Main::Platform {

std::string GetSystemErrorText(int error) {
  char buffer[256];
  // The GNU strerror_r: it returns the text, in the buffer or elsewhere.
  return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace Main::Platform
