/*
 * Implements the key manager with three pieces of state: the key bytes, a loaded flag and a use
 * count. A failed keyring load or store wipes the bytes and clears the flag. Retains and releases
 * move the count, and loading, unloading, creating, importing and deleting all require it to be
 * zero.
 */
#include "Core/KeyManager/CnodeImp.hpp"

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "Core/Cryptor/Keychain.hpp"

namespace Main::Core::KeyManager {

const Main::String& Cnode::Signal_KeyState() {
  static const Main::String signal("KeyState");
  return signal;
}

std::shared_ptr<Cnode> MakeCnode() {
  return Main::MakeShared<CnodeImp>();
}

bool CnodeImp::IsKeyLoaded() {
  return loaded_;
}

Keychain::Result CnodeImp::LoadKey() {
  CHECK(!loaded_);
  CHECK(useCount_ == 0);
  const Keychain::Result result = Keychain::LoadSecretKey(key_);
  // Any failure wipes key_, so the node holds no bytes while unloaded.
  if (result.code == Keychain::Success) {
    loaded_ = true;
  } else {
    key_.Wipe();
  }
  return result;
}

void CnodeImp::UnloadKey() {
  CHECK(loaded_);
  CHECK(useCount_ == 0);
  Unload();
}

Keychain::Result CnodeImp::CreateKey() {
  CHECK(useCount_ == 0);
  // Only use is forbidden, not loading, so Generate may replace a key that is already loaded.
  key_.Generate();
  loaded_ = true;
  const Keychain::Result result = StoreLoadedKey();
  // KeyState is raised even when the store failed, after StoreLoadedKey has unloaded the node.
  EmitKeyState();
  return result;
}

Keychain::Result CnodeImp::ImportKey(const Cryptor::SecretKey& key) {
  CHECK(useCount_ == 0);
  loaded_ = true;
  key_ = key;
  const Keychain::Result result = StoreLoadedKey();
  EmitKeyState();
  return result;
}

void CnodeImp::DeleteKey() {
  CHECK(useCount_ == 0);
  Unload();
  EmitKeyState();
  // Listeners have already been told, and the node is unloaded, before the keyring item is
  // removed.
  Keychain::DeleteSecretKey();  // a failure to delete is not reported
}

bool CnodeImp::IsKeyInUse() {
  CHECK(loaded_);
  return useCount_ > 0;
}

void CnodeImp::RetainKey() {
  CHECK(loaded_);
  ++useCount_;
}

void CnodeImp::ReleaseKey() {
  CHECK(loaded_);
  CHECK(useCount_ > 0);
  --useCount_;
}

// The buffer's address stays valid while the count is above zero, because Unload, CreateKey and
// ImportKey all require it to be zero.
const Cryptor::SecretKey* CnodeImp::GetKey() {
  CHECK(loaded_);
  CHECK(useCount_ > 0);
  return &key_;
}

Keychain::Result CnodeImp::StoreLoadedKey() {
  CHECK(loaded_);
  const Keychain::Result result = Keychain::AddSecretKey(key_);
  if (result.code != Keychain::Success) {
    Unload();
  }
  return result;
}

void CnodeImp::Unload() {
  loaded_ = false;
  key_.Wipe();
}

void CnodeImp::EmitKeyState() {
  const Changeflow::ContextPtr context = Changeflow::MakeContext(shared_from_this());
  EmitWithoutData(*context, Signal_KeyState());
}

}  // namespace Main::Core::KeyManager
