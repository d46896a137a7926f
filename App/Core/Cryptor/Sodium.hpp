// libsodium start-up and wiping.
#pragma once

#include <cstddef>

namespace Main::Core {

// Initialises libsodium; false only when it cannot be initialised. The core
// calls it once at start-up and does not start when it fails.
bool IsSodiumReady();

// Whether libsodium had already been initialised before this call (the call
// itself initialises it otherwise, and then returns false). Code that needs
// libsodium checks it as a precondition.
bool IsSodiumInitialized();

// Sets the bytes to zero in a way the compiler cannot drop.
// Requires IsSodiumInitialized().
void WipeMemory(void* pointer, size_t length);

}  // namespace Main::Core
