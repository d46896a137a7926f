#include "Platform/Keyring.hpp"

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace Main::Platform {
namespace {

// Owns a GError and frees it.
struct ErrorHolder {
  GError* error = nullptr;
  ErrorHolder() = default;
  ErrorHolder(const ErrorHolder&) = delete;
  ErrorHolder& operator=(const ErrorHolder&) = delete;
  ~ErrorHolder() {
    if (error) {
      g_error_free(error);
    }
  }
};

// The attribute table that names the item (borrowed strings; the table lives
// no longer than the name).
struct Attributes {
  GHashTable* table;
  explicit Attributes(const KeyringItemName& name) : table(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(name.account.c_str()));
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(name.service.c_str()));
  }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  ~Attributes() { g_hash_table_unref(table); }
};

// The shared Secret Service proxy with an open transfer session.
struct ServiceHolder {
  SecretService* service = nullptr;
  ServiceHolder() = default;
  ServiceHolder(const ServiceHolder&) = delete;
  ServiceHolder& operator=(const ServiceHolder&) = delete;
  ~ServiceHolder() {
    if (service) {
      g_object_unref(service);
    }
  }
};

KeyringResult ResultFromError(const GError* error) {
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
  int64_t detail = base + static_cast<int64_t>(error->code);
  return {KeyringStatus::Error, detail != 0 ? detail : base};
}

// Connects to the Secret Service; on failure `result` says why.
bool OpenService(ServiceHolder& holder, KeyringResult& result) {
  ErrorHolder error;
  holder.service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error.error);
  if (error.error) {
    result = ResultFromError(error.error);
    return false;
  }
  if (!holder.service) {
    result = {KeyringStatus::Error, kKeyringDetailOtherError};
    return false;
  }
  return true;
}

}  // namespace

KeyringResult ReadKeyringItem(const KeyringItemName& name, const KeyringSecretReader& reader) {
  ServiceHolder holder;
  KeyringResult result;
  if (!OpenService(holder, result)) {
    return result;
  }
  Attributes attributes(name);
  ErrorHolder error;
  const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
  GList* items = secret_service_search_sync(holder.service, nullptr, attributes.table, flags, nullptr, &error.error);
  if (error.error) {
    g_list_free_full(items, g_object_unref);
    return ResultFromError(error.error);
  }
  if (!items) {
    return {KeyringStatus::NotFound, 0};
  }
  auto* item = static_cast<SecretItem*>(items->data);
  if (SecretValue* value = secret_item_get_secret(item)) {
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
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
}

KeyringResult WriteKeyringItem(const KeyringItemName& name, const void* bytes, size_t length) {
  ServiceHolder holder;
  KeyringResult result;
  if (!OpenService(holder, result)) {
    return result;
  }
  Attributes attributes(name);
  SecretValue* value =
      secret_value_new(static_cast<const gchar*>(bytes), static_cast<gssize>(length), "text/plain");
  ErrorHolder error;
  const gboolean stored = secret_service_store_sync(holder.service, nullptr, attributes.table,
                                                    SECRET_COLLECTION_DEFAULT, name.label.c_str(), value,
                                                    nullptr, &error.error);
  secret_value_unref(value);
  if (error.error) {
    return ResultFromError(error.error);
  }
  if (!stored) {
    return {KeyringStatus::Canceled, 0};
  }
  return {KeyringStatus::Success, 0};
}

KeyringResult DeleteKeyringItem(const KeyringItemName& name) {
  ServiceHolder holder;
  KeyringResult result;
  if (!OpenService(holder, result)) {
    return result;
  }
  Attributes attributes(name);
  ErrorHolder error;
  const gboolean deleted = secret_service_clear_sync(holder.service, nullptr, attributes.table, nullptr, &error.error);
  if (error.error) {
    return ResultFromError(error.error);
  }
  if (!deleted) {
    return {KeyringStatus::NotFound, 0};
  }
  return {KeyringStatus::Success, 0};
}

}  // namespace Main::Platform
