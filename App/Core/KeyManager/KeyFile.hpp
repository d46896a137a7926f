// The passphrase-protected key file: 89 bytes that hold the secret key sealed
// under a key derived from the user's passphrase.
//
//   offset  size  field
//   0       1     format version, 1
//   1       16    salt of the key derivation (Argon2id, 3 passes, 64 MiB)
//   17      24    nonce of the sealed box
//   41      48    the 32 key bytes sealed with crypto_secretbox_easy
//                 (XSalsa20-Poly1305: 16-byte tag, then the encrypted key)
//
// Every export draws a new salt and nonce, so two exports of one key differ.
// Both conversions block for the key derivation (64 MiB, three passes).
#pragma once

#include "CommonCpp/String.hpp"
#include "Core/Cryptor/SecretKey.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Main::Core {

inline constexpr size_t kKeyFileSize = 89;
inline constexpr uint8_t kKeyFileVersion = 1;

enum class KeyFileExportResult : uint32_t {
  Success = 0,
  KeyDerivationFailed = 1,
};

enum class KeyFileImportResult : uint32_t {
  Success = 0,
  BadSize = 1,              // empty, or not 89 bytes
  BadVersion = 2,           // the first byte is not 1 (tested before the size)
  KeyDerivationFailed = 3,
  WrongPassphrase = 4,      // the sealed key does not open: wrong passphrase or damaged file
};

// Seals the key into a new 89-byte image. On failure the image is empty.
// The passphrase (its UTF-8 bytes) must not be empty; libsodium must be initialised.
KeyFileExportResult EncryptSecretKeyWithPassphrase(const Cryptor::SecretKey& key, const String& passphrase,
                                                   std::vector<uint8_t>& image);
KeyFileExportResult EncryptSecretKeyWithPassphrase(const Cryptor::SecretKey& key, const char* passphrase,
                                                   size_t passphraseLength, std::vector<uint8_t>& image);

// Opens an image into the key. The key is zero after any failure.
// The passphrase must not be empty; libsodium must be initialised.
KeyFileImportResult DecryptSecretKeyWithPassphrase(const std::vector<uint8_t>& image, const String& passphrase,
                                                   Cryptor::SecretKey& key);
KeyFileImportResult DecryptSecretKeyWithPassphrase(const std::vector<uint8_t>& image, const char* passphrase,
                                                   size_t passphraseLength, Cryptor::SecretKey& key);

// Writes an image to a key file: a temporary file in the same folder, created
// with mode 0600, flushed to disk and renamed over the path, so that a failure
// never leaves a partial file. False on any failure (errno tells why).
bool WriteKeyFile(const std::string& path, const std::vector<uint8_t>& image);

// Reads a key file into the image; at most one byte more than a key file holds
// is read, so that an oversized file still comes back as the wrong size.
// False when it is not a regular file or cannot be read (errno tells why).
bool ReadKeyFile(const std::string& path, std::vector<uint8_t>& image);

}  // namespace Main::Core
