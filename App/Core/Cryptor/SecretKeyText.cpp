/*
 * Converts a key to and from its lowercase hexadecimal text. Encoding writes two digits per byte;
 * reading first validates the raw bytes and copies them into the text, and only then does decoding
 * turn digit pairs back into bytes. The text's buffer is wiped before it is freed.
 */
#include "Core/Cryptor/SecretKeyText.hpp"

#include "CommonCpp/Check.hpp"

#include <cstdint>
#include <cstring>

namespace Main::Core {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

bool IsLowerHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

uint8_t DigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<uint8_t>(c - '0');
  }
  CHECK(c >= 'a' && c <= 'f');
  return static_cast<uint8_t>(c - 'a' + 10);
}

}  // namespace

SecretKeyText::SecretKeyText() : chars_(new char[kSize]()) {}

SecretKeyText::~SecretKeyText() {
  WipeMemory(chars_.get(), kSize);
}

void EncodeSecretKeyText(SecretKeyText& text, const Cryptor::SecretKey& key) {
  char* out = text.GetMutableData();
  const uint8_t* bytes = key.GetBytes();
  for (size_t i = 0; i < Cryptor::SecretKey::kSize; ++i) {
    // For example byte 0x3c gives kDigits[3] = '3', then kDigits[12] = 'c'.
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
}

bool IsValidSecretKeyText(SecretKeyText& text, const void* bytes, size_t length) {
  // A null pointer or a length other than 64 is rejected before any byte is read.
  if (length != SecretKeyText::kSize || bytes == nullptr) {
    return false;
  }
  const auto* chars = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < length; ++i) {
    if (!IsLowerHexDigit(chars[i])) {
      return false;
    }
  }
  std::memcpy(text.GetMutableData(), bytes, length);
  return true;
}

void DecodeSecretKeyText(const SecretKeyText& text, Cryptor::SecretKey& key) {
  const char* chars = text.GetData();
  uint8_t* out = key.GetMutableBytes();
  for (size_t i = 0; i < Cryptor::SecretKey::kSize; ++i) {
    // For example "3c" gives (3 << 4) | 12 = 60 = 0x3c.
    out[i] = static_cast<uint8_t>((DigitValue(chars[2 * i]) << 4) | DigitValue(chars[2 * i + 1]));
  }
}

}  // namespace Main::Core
