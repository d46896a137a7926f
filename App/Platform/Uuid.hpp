// Random UUIDs from the system's generator.
#pragma once

#include <array>
#include <cstdint>

namespace Main::Platform {

// A new random (version 4) UUID as its 16 bytes, in the order of its text form.
std::array<uint8_t, 16> MakeRandomUuidBytes();

}  // namespace Main::Platform
