/*
 * Stores the secret key in a keyring item as its 64-character text. Each operation goes through
 * the current ItemStore, which is made on first use as the system keyring unless SetItemStore put
 * another in place. Loading validates the text inside the reader callback, while the item is held,
 * and decodes it into the key only when the read succeeded, had data and was valid.
 */
#include "Core/Cryptor/Keychain.hpp"

#include "Core/Cryptor/SecretKeyText.hpp"
#include "Platform/Keyring.hpp"

#include <utility>

namespace Main::Core::Keychain {
namespace {

const Platform::KeyringItemName& ItemName() {
  static const Platform::KeyringItemName name{"Quorvane Secret Key", "Quorvane Secret Key",
                                              "Quorvane Secret Key"};
  return name;
}

Result FromKeyring(Platform::KeyringResult result) {
  switch (result.status) {
    case Platform::KeyringStatus::Success:
      return {Success, 0};
    case Platform::KeyringStatus::NotFound:
      return {NotFound, 0};
    case Platform::KeyringStatus::Canceled:
      return {Canceled, 0};
    case Platform::KeyringStatus::Error:
      break;
  }
  // An Error with detail 0 from the keyring is given the keyring's other-error detail, so an Error
  // result never carries 0.
  return {Error, result.detail != 0 ? result.detail : Platform::kKeyringDetailOtherError};
}

class SystemItemStore final : public ItemStore {
 public:
  Result Read(const Reader& reader) override {
    return FromKeyring(Platform::ReadKeyringItem(ItemName(), reader));
  }
  Result Write(const void* bytes, size_t length) override {
    return FromKeyring(Platform::WriteKeyringItem(ItemName(), bytes, length));
  }
  Result Remove() override { return FromKeyring(Platform::DeleteKeyringItem(ItemName())); }
};

// A function-local static, made empty on first call; GetItemStore fills it on demand, so a null
// store set by a test falls back to the system keyring.
std::shared_ptr<ItemStore>& CurrentStore() {
  static std::shared_ptr<ItemStore> store;
  return store;
}

}  // namespace

std::shared_ptr<ItemStore> MakeSystemItemStore() {
  return std::make_shared<SystemItemStore>();
}

std::shared_ptr<ItemStore> GetItemStore() {
  auto& store = CurrentStore();
  if (!store) {
    store = MakeSystemItemStore();
  }
  return store;
}

void SetItemStore(std::shared_ptr<ItemStore> store) {
  CurrentStore() = std::move(store);
}

Result LoadSecretKey(Cryptor::SecretKey& key) {
  SecretKeyText text;
  bool hasData = false;
  bool valid = false;
  // The reader may run only during the call, so the text is checked and copied inside it; text
  // wipes itself when this function returns, whatever the outcome.
  const Result result = GetItemStore()->Read([&](bool itemHasData, const unsigned char* bytes, size_t length) {
    hasData = itemHasData;
    valid = itemHasData && IsValidSecretKeyText(text, bytes, length);
  });
  if (result.code != Success) {
    return result;
  }
  // Read succeeded, but a reader that saw no data, or never ran, leaves hasData false.
  if (!hasData) {
    return {Error, kDetailNoData};
  }
  if (!valid) {
    return {Error, kDetailInvalidKeyText};
  }
  DecodeSecretKeyText(text, key);
  return {Success, 0};
}

Result AddSecretKey(const Cryptor::SecretKey& key) {
  SecretKeyText text;
  EncodeSecretKeyText(text, key);
  return GetItemStore()->Write(text.GetData(), SecretKeyText::kSize);
}

Result DeleteSecretKey() {
  return GetItemStore()->Remove();
}

}  // namespace Main::Core::Keychain
