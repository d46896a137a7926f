#include "Toolkit/Layout/Obfuscation.hpp"

#include <cstddef>

namespace Main::Ui::Framer {

std::vector<uint8_t> const& GetObfuscationKey() {
  // Changing a byte makes every layout resource built before unreadable: the
  // build packs them with this same key (LayoutPack.hpp).
  static std::vector<uint8_t> const key = {
      0x5a, 0xc3, 0x17, 0x9e, 0x64, 0xb8, 0x2f, 0xd1, 0x0b, 0x73, 0xe6, 0x48, 0x95, 0x3c, 0xaf, 0x21,
  };
  return key;
}

void XorWithObfuscationKey(std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> const& key = GetObfuscationKey();
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] ^= key[i % kObfuscationKeyLength];
  }
}

}  // namespace Main::Ui::Framer
