/*
 * Tests AddSecretKey, LoadSecretKey and DeleteSecretKey, first against an InMemoryItemStore
 * installed through SetItemStore, then against a real private keyring when the store is reset to
 * nullptr. The key is stored as 64 lowercase hex characters. Anything else, or an item with no
 * data, loads as an Error with a detail code. Every load that fails must leave the caller's key
 * bytes unchanged, which the tests check by pre-filling keys with a known byte.
 */
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Cryptor/InMemoryItemStore.hpp"
#include "Platform/Keyring.hpp"
#include "Support/PrivateKeyringSession.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace Main::Core::Keychain {
namespace {

using Cryptor::SecretKey;

// Valid key text: exactly 64 lowercase hex digits. The bad cases below are built from it by
// uppercasing it, cutting it short or appending a character.
const std::string kValidText = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Fills every byte with one value so a test can tell whether a failed load overwrote the key.
SecretKey KeyFilledWith(uint8_t byte) {
  SecretKey key;
  std::memset(key.GetMutableBytes(), byte, SecretKey::kSize);
  return key;
}

bool SameKey(const SecretKey& a, const SecretKey& b) {
  return std::memcmp(a.GetBytes(), b.GetBytes(), SecretKey::kSize) == 0;
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

class KeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(IsSodiumReady());
    SetItemStore(store);
  }
  // Puts the real keyring back so the store does not leak into later tests. The store is a
  // shared_ptr, so the test and the Keychain code see the same counters and data.
  void TearDown() override { SetItemStore(nullptr); }

  std::shared_ptr<Main::Testing::InMemoryItemStore> store = std::make_shared<Main::Testing::InMemoryItemStore>();
};

TEST_F(KeychainTest, AddStoresLowercaseTextAndLoadDecodesIt) {
  SecretKey key;
  key.Generate();
  ASSERT_EQ(AddSecretKey(key).code, Success);
  ASSERT_TRUE(store->data);
  ASSERT_EQ(store->data->size(), 64u);
  EXPECT_EQ(store->data->find_first_not_of("0123456789abcdef"), std::string::npos);

  SecretKey loaded;
  const Result result = LoadSecretKey(loaded);
  EXPECT_EQ(result.code, Success);
  EXPECT_EQ(result.detail, 0);
  EXPECT_TRUE(SameKey(loaded, key));

  // Adding again replaces the item in one write, with no delete before it.
  SecretKey second = KeyFilledWith(0x5a);
  ASSERT_EQ(AddSecretKey(second).code, Success);
  // The remove count stays 0, which shows that replacing the key is a single Write with no Remove
  // before it.
  EXPECT_EQ(store->removes, 0);
  ASSERT_EQ(LoadSecretKey(loaded).code, Success);
  EXPECT_TRUE(SameKey(loaded, second));
}

TEST_F(KeychainTest, BadItemDataIsAnErrorAndLeavesTheKey) {
  struct Case {
    std::optional<std::string> data;
    int64_t detail;
  };
  const Case cases[] = {
      {std::nullopt, kDetailNoData},
      {"", kDetailInvalidKeyText},
      {UpperCase(kValidText), kDetailInvalidKeyText},
      {kValidText.substr(0, 63), kDetailInvalidKeyText},
      {kValidText + "0", kDetailInvalidKeyText},
  };
  for (const Case& c : cases) {
    // The item is reset each iteration. Missing data gives kDetailNoData; empty, uppercase,
    // 63-character and 65-character texts all give kDetailInvalidKeyText.
    store->present = true;
    store->data = c.data;
    SecretKey key = KeyFilledWith(0x77);
    const Result result = LoadSecretKey(key);
    EXPECT_EQ(result.code, Error);
    EXPECT_EQ(result.detail, c.detail) << (c.data ? *c.data : "(no data)");
    EXPECT_TRUE(SameKey(key, KeyFilledWith(0x77)));
  }
}

TEST_F(KeychainTest, KeyringResultsPassThroughAndLeaveTheKey) {
  SecretKey key = KeyFilledWith(0x11);
  // The store starts empty, so both the load and the delete report NotFound straight from the
  // store.
  EXPECT_EQ(LoadSecretKey(key).code, NotFound);
  EXPECT_TRUE(SameKey(key, KeyFilledWith(0x11)));
  EXPECT_EQ(DeleteSecretKey().code, NotFound);

  const Result failures[] = {{Canceled, 0}, {Error, 205}};
  for (const Result& failure : failures) {
    // Holding valid text means a load would succeed without the failure, so the result can only
    // come from the failure injected into the store.
    store->Hold(kValidText);
    store->failure = failure;
    const Result loaded = LoadSecretKey(key);
    EXPECT_EQ(loaded.code, failure.code);
    EXPECT_EQ(loaded.detail, failure.detail);
    EXPECT_TRUE(SameKey(key, KeyFilledWith(0x11)));
    EXPECT_EQ(AddSecretKey(key).code, failure.code);
    EXPECT_EQ(DeleteSecretKey().code, failure.code);
  }
}

// The same through the real keyring (a private one started for the tests).
class SystemKeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(IsSodiumReady());
    // With no item store installed, the calls go to the real keyring.
    SetItemStore(nullptr);
  }
  // Deletes the item after each test so no key is left in the keyring.
  void TearDown() override { DeleteSecretKey(); }

  static const Platform::KeyringItemName& ItemName() {
    static const Platform::KeyringItemName name{"Quorvane Secret Key", "Quorvane Secret Key", "Quorvane Secret Key"};
    return name;
  }
};

TEST_F(SystemKeychainTest, RoundTripThroughTheKeyring) {
  QUORVANE_REQUIRE_PRIVATE_KEYRING();
  DeleteSecretKey();
  SecretKey first;
  first.Generate();
  SecretKey second;
  second.Generate();
  ASSERT_EQ(AddSecretKey(first).code, Success);
  ASSERT_EQ(AddSecretKey(second).code, Success);
  // Two adds must leave a single item, because the second one replaces the first.
  EXPECT_EQ(Main::Testing::CountPrivateKeyringItems("Quorvane Secret Key", "Quorvane Secret Key"), 1);

  SecretKey loaded;
  ASSERT_EQ(LoadSecretKey(loaded).code, Success);
  EXPECT_TRUE(SameKey(loaded, second));

  // What the keyring holds is the key's text, readable by any Secret Service client.
  std::string stored;
  // Reads the item through the platform layer directly, to check the stored form rather than what
  // LoadSecretKey decodes.
  Platform::ReadKeyringItem(ItemName(), [&](bool, const unsigned char* bytes, size_t length) {
    stored.assign(reinterpret_cast<const char*>(bytes), length);
  });
  EXPECT_EQ(stored.size(), 64u);
  EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);

  EXPECT_EQ(DeleteSecretKey().code, Success);
  SecretKey untouched = KeyFilledWith(0x33);
  const Result missing = LoadSecretKey(untouched);
  EXPECT_EQ(missing.code, NotFound);
  EXPECT_EQ(missing.detail, 0);
  EXPECT_TRUE(SameKey(untouched, KeyFilledWith(0x33)));
  EXPECT_EQ(DeleteSecretKey().code, NotFound);
}

TEST_F(SystemKeychainTest, ItemsThatAreNotKeyTextsAreRejected) {
  QUORVANE_REQUIRE_PRIVATE_KEYRING();
  // Each item is written raw through WriteKeyringItem, bypassing AddSecretKey, so the invalid
  // texts actually reach the keyring.
  const std::string items[] = {UpperCase(kValidText), kValidText.substr(0, 63), kValidText + "a", ""};
  for (const std::string& item : items) {
    ASSERT_EQ(Platform::WriteKeyringItem(ItemName(), item.data(), item.size()).status,
              Platform::KeyringStatus::Success);
    SecretKey key;
    const Result result = LoadSecretKey(key);
    EXPECT_EQ(result.code, Error) << item;
    EXPECT_EQ(result.detail, kDetailInvalidKeyText) << item;
  }
}

}  // namespace
}  // namespace Main::Core::Keychain
