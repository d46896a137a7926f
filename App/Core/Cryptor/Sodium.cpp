/*
 * Wraps sodium_init, which returns 0 when it initialises, 1 when already initialised, and -1 on
 * failure.
 */
#include "Core/Cryptor/Sodium.hpp"

#include "CommonCpp/Check.hpp"

#include <sodium.h>

namespace Main::Core {

bool IsSodiumReady() {
  return sodium_init() != -1;
}

bool IsSodiumInitialized() {
  return sodium_init() >= 1;
}

void WipeMemory(void* pointer, size_t length) {
  CHECK(IsSodiumInitialized());
  sodium_memzero(pointer, length);
}

}  // namespace Main::Core
