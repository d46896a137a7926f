// The key manager node: owns the one secret key of the running program, loads
// it from the keyring, creates, imports, unloads and deletes it, and counts the
// backups and extractions that hold it. Creating, importing and deleting raise
// "KeyState". Main thread only, except GetKey (see below).
#pragma once

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Cryptor/SecretKey.hpp"

#include <cstdint>
#include <memory>

namespace Main::Core::KeyManager {

class Cnode : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  // "KeyState": the stored key was created, imported or deleted. No data.
  static const Main::String& Signal_KeyState();

  virtual void Engage() = 0;
  virtual void Disengage() = 0;

  virtual bool IsKeyLoaded() = 0;
  // Loads the key from the keyring. Requires: not loaded, not in use.
  // Returns the keyring's result: its code (Keychain::ResultCode) and, for
  // Error, the detail the texts show. On anything but Success the node stays
  // unloaded.
  virtual Keychain::Result LoadKey() = 0;
  // Requires: loaded, not in use.
  virtual void UnloadKey() = 0;
  // Makes a new key and stores it. Requires: not in use. Raises "KeyState";
  // a failed store leaves the node unloaded. Returns the result as LoadKey.
  virtual Keychain::Result CreateKey() = 0;
  // Takes the key (e.g. from a key file) and stores it. As CreateKey.
  virtual Keychain::Result ImportKey(const Cryptor::SecretKey& key) = 0;
  // Unloads the key, raises "KeyState", then deletes the keyring item.
  // Requires: not in use.
  virtual void DeleteKey() = 0;

  // Requires: loaded.
  virtual bool IsKeyInUse() = 0;
  // Requires: loaded.
  virtual void RetainKey() = 0;
  // Requires: in use.
  virtual void ReleaseKey() = 0;
  // The node's own key. Requires: in use. May be called on a worker thread
  // while that worker's retain lasts; the key does not change while in use.
  virtual const Cryptor::SecretKey* GetKey() = 0;

 protected:
  Cnode() = default;
};

// The core makes exactly one, after libsodium is initialised.
std::shared_ptr<Cnode> MakeCnode();

}  // namespace Main::Core::KeyManager
