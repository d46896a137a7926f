/*
 * Generates and wipes the 32-byte key with libsodium; the destructor wipes it too, so each copy
 * ends zeroed.
 */
#include "Core/Cryptor/SecretKey.hpp"

#include "CommonCpp/Check.hpp"

#include <sodium.h>

namespace Main::Core::Cryptor {

static_assert(SecretKey::kSize == crypto_secretstream_xchacha20poly1305_KEYBYTES);

SecretKey::~SecretKey() {
  Wipe();
}

void SecretKey::Generate() {
  CHECK(IsSodiumInitialized());
  crypto_secretstream_xchacha20poly1305_keygen(bytes_.data());
}

void SecretKey::Wipe() {
  WipeMemory(bytes_.data(), bytes_.size());
}

}  // namespace Main::Core::Cryptor
