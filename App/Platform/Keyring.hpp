// The user's keyring: items of the freedesktop Secret Service, reached through
// libsecret on the session bus. An item is named by its "account" and "service"
// attributes; it is stored in the default (login) collection.
//
// The calls are synchronous and may show the keyring's unlock prompt; they run
// on the caller's thread. Secrets handed in or out are never logged, and
// libsecret keeps its own copies in memory that it wipes when it frees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Main::Platform {

enum class KeyringStatus : uint32_t {
  Success = 0,
  // No item has the name.
  NotFound = 1,
  // The keyring stayed locked: its unlock prompt was dismissed or could not
  // be shown.
  Canceled = 2,
  // Any other failure, e.g. no session bus, no Secret Service, a refusal.
  Error = 3,
};

// Error details (never 0 for KeyringStatus::Error): the code of the failure
// plus a base that tells where it came from.
inline constexpr int64_t kKeyringDetailSecretError = 100;  // + libsecret's SecretError code
inline constexpr int64_t kKeyringDetailDBusError = 200;    // + GDBusError code
inline constexpr int64_t kKeyringDetailIoError = 300;      // + GIOErrorEnum code
inline constexpr int64_t kKeyringDetailOtherError = 900;   // + code of another error domain

struct KeyringResult {
  KeyringStatus status = KeyringStatus::Success;
  int64_t detail = 0;  // 0 unless status is Error
};

struct KeyringItemName {
  std::string account;
  std::string service;
  std::string label;  // shown in the keyring's manager; not part of the lookup
};

// Receives an item's secret while it is held in memory. `hasData` is false when
// the service returned the item without a secret (then `bytes` is null). The
// bytes are wiped after the call returns; copy only what is needed.
using KeyringSecretReader = std::function<void(bool hasData, const unsigned char* bytes, size_t length)>;

// Looks the item up, unlocking the keyring when needed, and hands its secret to
// `reader` (only on Success).
KeyringResult ReadKeyringItem(const KeyringItemName& name, const KeyringSecretReader& reader);

// Stores the secret under the name. An item with the same attributes is
// replaced in the same call, so a failure leaves the old item in place.
KeyringResult WriteKeyringItem(const KeyringItemName& name, const void* bytes, size_t length);

// Deletes every item with the name; NotFound when there was none.
KeyringResult DeleteKeyringItem(const KeyringItemName& name);

}  // namespace Main::Platform
