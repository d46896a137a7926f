#include "Core/Cryptor/SecretKey.hpp"
#include "Core/Cryptor/SecretKeyText.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Main::Core {
namespace {

using Cryptor::SecretKey;

bool IsZero(const SecretKey& key) {
  return std::all_of(key.GetBytes(), key.GetBytes() + SecretKey::kSize, [](uint8_t b) { return b == 0; });
}

std::string TextOf(const SecretKeyText& text) {
  return std::string(text.GetData(), SecretKeyText::kSize);
}

class SecretKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(IsSodiumReady()); }
};

TEST_F(SecretKeyTest, StartsZeroGeneratesCopiesAndWipes) {
  SecretKey key;
  EXPECT_TRUE(IsZero(key));
  key.Generate();
  EXPECT_FALSE(IsZero(key));
  SecretKey other;
  other.Generate();
  EXPECT_NE(std::memcmp(key.GetBytes(), other.GetBytes(), SecretKey::kSize), 0);

  SecretKey copy = key;
  EXPECT_EQ(std::memcmp(copy.GetBytes(), key.GetBytes(), SecretKey::kSize), 0);
  key.Wipe();
  EXPECT_TRUE(IsZero(key));
  EXPECT_FALSE(IsZero(copy));
}

TEST_F(SecretKeyTest, TextIsLowercaseHexHighNibbleFirst) {
  SecretKey key;
  for (size_t i = 0; i < SecretKey::kSize; ++i) {
    key.GetMutableBytes()[i] = static_cast<uint8_t>(i * 8 + 7);  // 07 0f 17 ... ff
  }
  SecretKeyText text;
  EXPECT_EQ(TextOf(text), std::string(64, '\0'));
  EncodeSecretKeyText(text, key);
  EXPECT_EQ(TextOf(text), "070f171f272f373f474f575f676f777f878f979fa7afb7bfc7cfd7dfe7eff7ff");

  SecretKey decoded;
  DecodeSecretKeyText(text, decoded);
  EXPECT_EQ(std::memcmp(decoded.GetBytes(), key.GetBytes(), SecretKey::kSize), 0);

  std::memset(key.GetMutableBytes(), 0xff, SecretKey::kSize);
  EncodeSecretKeyText(text, key);
  EXPECT_EQ(TextOf(text), std::string(64, 'f'));
}

TEST_F(SecretKeyTest, ValidatesTextBeforeTakingIt) {
  const std::string valid = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  std::string upper = valid;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
  std::string withG = valid;
  withG[63] = 'g';
  std::string withNul = valid;
  withNul[10] = '\0';
  const std::string cases[] = {upper, valid.substr(0, 63), valid + "0", "", withG, withNul, std::string(64, ' ')};
  for (const std::string& bytes : cases) {
    SecretKeyText text;
    EXPECT_FALSE(IsValidSecretKeyText(text, bytes.data(), bytes.size())) << bytes;
    EXPECT_EQ(TextOf(text), std::string(64, '\0')) << "left unchanged: " << bytes;
  }
  SecretKeyText text;
  EXPECT_FALSE(IsValidSecretKeyText(text, nullptr, 0));
  ASSERT_TRUE(IsValidSecretKeyText(text, valid.data(), valid.size()));
  EXPECT_EQ(TextOf(text), valid);
}

// Each statement runs in a fresh process (threadsafe death tests), where
// nothing has initialised libsodium yet.
TEST(SecretKeyDeathTest, FirstInitialisationCheckOfAProcessIsFalse) {
  EXPECT_EXIT(
      {
        const bool first = IsSodiumInitialized();
        const bool second = IsSodiumInitialized();
        std::exit(!first && second ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        const bool ready = IsSodiumReady();
        std::exit(ready && IsSodiumInitialized() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SecretKeyDeathTest, PreconditionsStopTheProgram) {
  EXPECT_DEATH(
      {
        SecretKey key;
        key.Generate();
      },
      "Check failed");
  EXPECT_DEATH(
      {
        SecretKey key;
        key.Wipe();
      },
      "Check failed");
  EXPECT_DEATH(
      {
        IsSodiumReady();
        SecretKeyText text;
        std::memset(text.GetMutableData(), 'A', SecretKeyText::kSize);
        SecretKey key;
        DecodeSecretKeyText(text, key);
      },
      "Check failed");
}

}  // namespace
}  // namespace Main::Core
