// The secret key of every encrypted backup: 32 bytes, the key of libsodium's
// crypto_secretstream_xchacha20poly1305. The value wipes itself when destroyed.
#pragma once

#include "Core/Cryptor/Sodium.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Main::Core::Cryptor {

class SecretKey {
 public:
  static constexpr size_t kSize = 32;

  // All bytes zero.
  SecretKey() = default;
  SecretKey(const SecretKey&) = default;
  SecretKey& operator=(const SecretKey&) = default;
  ~SecretKey();

  // Fills the key with new random bytes. Requires IsSodiumInitialized().
  void Generate();

  // Sets every byte to zero. Requires IsSodiumInitialized().
  void Wipe();

  const uint8_t* GetBytes() const { return bytes_.data(); }
  uint8_t* GetMutableBytes() { return bytes_.data(); }

 private:
  std::array<uint8_t, kSize> bytes_{};
};

static_assert(sizeof(SecretKey) == SecretKey::kSize, "the key is held inline");

}  // namespace Main::Core::Cryptor
