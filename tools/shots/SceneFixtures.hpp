// What scenes of the program's screens share: a core of their own and a
// keyring item store that answers a fixed outcome.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/InstanceImp.hpp"

namespace Qvshots {

namespace Keychain = Main::Core::Keychain;

// Reads back a fixed outcome: a key (as its text), nothing, or a failure.
class FixedItemStore final : public Keychain::ItemStore {
 public:
  FixedItemStore(std::optional<Keychain::Result> failure, bool present) : failure_(failure), present_(present) {}
  Keychain::Result Read(Reader const& reader) override {
    if (failure_) {
      return *failure_;
    }
    if (!present_) {
      return {Keychain::NotFound, 0};
    }
    std::string const text(64, 'a');
    reader(true, reinterpret_cast<unsigned char const*>(text.data()), text.size());
    return {};
  }
  Keychain::Result Write(void const* /*bytes*/, size_t /*length*/) override {
    return failure_.value_or(Keychain::Result{});
  }
  Keychain::Result Remove() override { return failure_.value_or(Keychain::Result{}); }

 private:
  std::optional<Keychain::Result> failure_;
  bool present_;
};

// One core for every scene, started in a folder of its own and shut down at exit.
Main::Core::InstanceImp* SceneCore();

}  // namespace Qvshots
