// The secret key's item in the user's keyring: attributes "account" and
// "service" both "Quorvane Secret Key", label "Quorvane Secret Key", holding
// the key's 64-character text. The key manager node is the only caller.
#pragma once

#include "Core/Cryptor/SecretKey.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace Main::Core::Keychain {

enum ResultCode : uint32_t {
  Success = 0,
  Error = 1,
  NotFound = 2,
  Canceled = 3,  // the keyring's unlock prompt was dismissed; the keyring stayed locked
};

// Details of Error results made here; other details come from the keyring
// (see Platform/Keyring.hpp) and are never 0.
inline constexpr int64_t kDetailNoData = 1001;          // the item came back without data
inline constexpr int64_t kDetailInvalidKeyText = 1002;  // its data is not a valid key text

struct Result {
  uint32_t code = Success;
  int64_t detail = 0;  // 0 unless code is Error
};

// Where the item lives: the system keyring, or a stand-in for tests.
class ItemStore {
 public:
  // Called once with the item's data while it is held; hasData false (and
  // bytes null) when the item came back without data. The bytes are wiped
  // after the call.
  using Reader = std::function<void(bool hasData, const unsigned char* bytes, size_t length)>;

  virtual ~ItemStore() = default;
  // Success (after calling reader), NotFound, Canceled or Error.
  virtual Result Read(const Reader& reader) = 0;
  // Stores the data, replacing the item in one step when it exists.
  virtual Result Write(const void* bytes, size_t length) = 0;
  // Deletes the item; NotFound when there is none.
  virtual Result Remove() = 0;
};

// The item in the user's keyring (Secret Service, default collection).
std::shared_ptr<ItemStore> MakeSystemItemStore();

// The store that the operations below use: the system keyring unless a test
// has set another. Main thread only.
std::shared_ptr<ItemStore> GetItemStore();
// Replaces the store (tests); null restores the system keyring.
void SetItemStore(std::shared_ptr<ItemStore> store);

// Reads the item into the key. The key is written only on Success; the text
// read is wiped whatever the outcome.
Result LoadSecretKey(Cryptor::SecretKey& key);

// Stores the key's text. An existing item is replaced in the same call, so a
// failure leaves the previous key in the keyring instead of none.
Result AddSecretKey(const Cryptor::SecretKey& key);

// Deletes the item.
Result DeleteSecretKey();

}  // namespace Main::Core::Keychain
