/*
 * Reads, stores and deletes Secret Service items through libsecret's synchronous calls. Each
 * public call goes through WithService, which connects, builds the attribute table from the item's
 * name and runs one lambda. GLib failures become a KeyringResult through ResultFromError, and
 * Owned frees errors and the service proxy on every return path.
 */
#include "Platform/Keyring.hpp"

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace Main::Platform {
namespace {

// Overloads picked by Owned<T>'s destructor; an Owned of any other type has no Release to call.
void Release(GError* error) { g_error_free(error); }
void Release(SecretService* service) { g_object_unref(service); }

// Owns one GLib object (an error, the service proxy) and releases it.
template <typename T>
struct Owned {
  // Passed as &pointer to GLib out-parameters. Copying is deleted so the object is released only
  // once.
  T* pointer = nullptr;
  Owned() = default;
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (pointer) {
      Release(pointer);
    }
  }
};

// The attribute table that names the item (borrowed strings; the table lives
// no longer than the name).
struct Attributes {
  GHashTable* table;
  // The table has no destroy functions: keys are literals and values point into name's strings, so
  // name must outlive the table.
  explicit Attributes(const KeyringItemName& name) : table(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(name.account.c_str()));
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(name.service.c_str()));
  }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  ~Attributes() { g_hash_table_unref(table); }
};

KeyringResult ResultFromError(const GError* error) {
  // Both a locked keyring and a cancelled call count as Canceled, as when the unlock prompt is
  // dismissed.
  if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    return {KeyringStatus::Canceled, 0};
  }
  int64_t base = kKeyringDetailOtherError;
  if (error->domain == SECRET_ERROR) {
    base = kKeyringDetailSecretError;
  } else if (error->domain == G_DBUS_ERROR) {
    base = kKeyringDetailDBusError;
  } else if (error->domain == G_IO_ERROR) {
    base = kKeyringDetailIoError;
  }
  // A GIO error with code 5 gives 305. If a code ever cancels the base to 0, the base alone is
  // returned so an Error never has detail 0.
  int64_t detail = base + static_cast<int64_t>(error->code);
  return {KeyringStatus::Error, detail != 0 ? detail : base};
}

// Connects to the Secret Service (the shared proxy with an open transfer
// session) and runs operation(service, attributes naming the item); the
// result of the connection when it fails, else the operation's.
template <typename Operation>
KeyringResult WithService(const KeyringItemName& name, Operation operation) {
  Owned<SecretService> service;
  {
    // The error is scoped so it is freed before the operation runs.
    Owned<GError> error;
    service.pointer = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error.pointer);
    if (error.pointer) {
      return ResultFromError(error.pointer);
    }
  }
  // A null proxy without an error is still treated as a failure.
  if (!service.pointer) {
    return {KeyringStatus::Error, kKeyringDetailOtherError};
  }
  Attributes attributes(name);
  return operation(service.pointer, attributes.table);
}

}  // namespace

KeyringResult ReadKeyringItem(const KeyringItemName& name, const KeyringSecretReader& reader) {
  return WithService(name, [&](SecretService* service, GHashTable* attributes) -> KeyringResult {
    Owned<GError> error;
    // SECRET_SEARCH_UNLOCK may show the unlock prompt, and SECRET_SEARCH_LOAD_SECRETS loads
    // secrets during the search; only the first listed item is read.
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    GList* items = secret_service_search_sync(service, nullptr, attributes, flags, nullptr, &error.pointer);
    if (error.pointer) {
      // The list is freed on the error path too.
      g_list_free_full(items, g_object_unref);
      return ResultFromError(error.pointer);
    }
    if (!items) {
      return {KeyringStatus::NotFound, 0};
    }
    KeyringResult result;
    auto* item = static_cast<SecretItem*>(items->data);
    if (SecretValue* value = secret_item_get_secret(item)) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(value, &length);
      // The reader sees the bytes only while value is still referenced; they must not be kept
      // after it returns.
      reader(true, reinterpret_cast<const unsigned char*>(bytes), length);
      secret_value_unref(value);  // libsecret wipes the secret's memory
      result = {KeyringStatus::Success, 0};
    } else if (secret_item_get_locked(item)) {
      // The search asked to unlock it; still locked means the prompt was
      // dismissed or could not be shown.
      result = {KeyringStatus::Canceled, 0};
    } else {
      reader(false, nullptr, 0);
      result = {KeyringStatus::Success, 0};
    }
    g_list_free_full(items, g_object_unref);
    return result;
  });
}

KeyringResult WriteKeyringItem(const KeyringItemName& name, const void* bytes, size_t length) {
  return WithService(name, [&](SecretService* service, GHashTable* attributes) -> KeyringResult {
    SecretValue* value =
        secret_value_new(static_cast<const gchar*>(bytes), static_cast<gssize>(length), "text/plain");
    Owned<GError> error;
    const gboolean stored = secret_service_store_sync(service, nullptr, attributes, SECRET_COLLECTION_DEFAULT,
                                                      name.label.c_str(), value, nullptr, &error.pointer);
    // The value is released right after the store, whether or not it failed.
    secret_value_unref(value);
    if (error.pointer) {
      return ResultFromError(error.pointer);
    }
    // False without an error is reported as Canceled, not as Error.
    if (!stored) {
      return {KeyringStatus::Canceled, 0};
    }
    return {KeyringStatus::Success, 0};
  });
}

KeyringResult DeleteKeyringItem(const KeyringItemName& name) {
  return WithService(name, [&](SecretService* service, GHashTable* attributes) -> KeyringResult {
    Owned<GError> error;
    const gboolean deleted = secret_service_clear_sync(service, nullptr, attributes, nullptr, &error.pointer);
    if (error.pointer) {
      return ResultFromError(error.pointer);
    }
    // A clear that matched no item returns false without an error, which becomes NotFound.
    if (!deleted) {
      return {KeyringStatus::NotFound, 0};
    }
    return {KeyringStatus::Success, 0};
  });
}

}  // namespace Main::Platform
