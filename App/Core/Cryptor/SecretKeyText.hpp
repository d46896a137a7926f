// The text form of a secret key: its 32 bytes in order, each as two lowercase
// hexadecimal digits, high nibble first; 64 characters, no terminator.
#pragma once

#include "Core/Cryptor/SecretKey.hpp"

#include <cstddef>
#include <memory>

namespace Main::Core {

class SecretKeyText {
 public:
  static constexpr size_t kSize = 64;

  // 64 zero bytes.
  SecretKeyText();
  SecretKeyText(const SecretKeyText&) = delete;
  SecretKeyText& operator=(const SecretKeyText&) = delete;
  // Wipes the 64 bytes before freeing them. Requires IsSodiumInitialized().
  ~SecretKeyText();

  const char* GetData() const { return chars_.get(); }
  char* GetMutableData() { return chars_.get(); }

 private:
  std::unique_ptr<char[]> chars_;
};

// Writes the 64 digits of the key into the text.
void EncodeSecretKeyText(SecretKeyText& text, const Cryptor::SecretKey& key);

// True when length is exactly 64 and every byte is "0"-"9" or "a"-"f"; then the
// bytes are copied into the text. Otherwise the text is left unchanged.
bool IsValidSecretKeyText(SecretKeyText& text, const void* bytes, size_t length);

// Turns valid text back into the key's bytes. A character that is not a
// lowercase hexadecimal digit is a programming error (validate first).
void DecodeSecretKeyText(const SecretKeyText& text, Cryptor::SecretKey& key);

}  // namespace Main::Core
