// The obfuscation of layout resources. A layout resource file is the raw
// DEFLATE stream of its text with byte i XORed with byte (i mod 16) of one
// fixed key, the same for every layout. It keeps layout texts from being read
// or edited in place; it is no protection against anyone who wants them.
#pragma once

#include <cstdint>
#include <vector>

namespace Main::Ui::Framer {

inline constexpr int64_t kObfuscationKeyLength = 16;

// The key's 16 bytes, built on first use and kept until exit.
std::vector<uint8_t> const& GetObfuscationKey();

// XORs byte i with key byte (i mod 16). Its own inverse: it both scrambles and
// unscrambles.
void XorWithObfuscationKey(std::vector<uint8_t>& bytes);

}  // namespace Main::Ui::Framer
