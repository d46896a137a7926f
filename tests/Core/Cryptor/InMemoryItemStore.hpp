// A keyring item kept in memory, for tests of code that uses the secret key's
// keyring item without a real keyring. Install it with
// Main::Core::Keychain::SetItemStore (and restore with nullptr afterwards).
#pragma once

#include "Core/Cryptor/Keychain.hpp"

#include <optional>
#include <string>

namespace Main::Testing {

class InMemoryItemStore final : public Main::Core::Keychain::ItemStore {
 public:
  using Result = Main::Core::Keychain::Result;

  Result Read(const Reader& reader) override {
    ++reads;
    if (failure) {
      return *failure;
    }
    if (!present) {
      return {Main::Core::Keychain::NotFound, 0};
    }
    if (data) {
      reader(true, reinterpret_cast<const unsigned char*>(data->data()), data->size());
    } else {
      reader(false, nullptr, 0);
    }
    return {};
  }

  Result Write(const void* bytes, size_t length) override {
    ++writes;
    if (failure) {
      return *failure;
    }
    present = true;
    data = std::string(static_cast<const char*>(bytes), length);
    return {};
  }

  Result Remove() override {
    ++removes;
    if (failure) {
      return *failure;
    }
    if (!present) {
      return {Main::Core::Keychain::NotFound, 0};
    }
    present = false;
    data.reset();
    return {};
  }

  // Sets an item that holds exactly these bytes.
  void Hold(std::string bytes) {
    present = true;
    data = std::move(bytes);
  }

  bool present = false;
  std::optional<std::string> data;     // absent while present: the item has no data
  std::optional<Result> failure;       // when set, every call returns it
  int reads = 0;
  int writes = 0;
  int removes = 0;
};

}  // namespace Main::Testing
