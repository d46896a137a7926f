#pragma once

#include "Core/KeyManager/Cnode.hpp"

namespace Main::Core::KeyManager {

class CnodeImp final : public Cnode {
 public:
  CnodeImp() = default;
  ~CnodeImp() override = default;  // the key wipes itself

  void Engage() override {}
  void Disengage() override {}

  bool IsKeyLoaded() override;
  Keychain::Result LoadKey() override;
  void UnloadKey() override;
  Keychain::Result CreateKey() override;
  Keychain::Result ImportKey(const Cryptor::SecretKey& key) override;
  void DeleteKey() override;
  bool IsKeyInUse() override;
  void RetainKey() override;
  void ReleaseKey() override;
  const Cryptor::SecretKey* GetKey() override;

 private:
  // Stores the loaded key in the keyring; unloads it when that fails.
  Keychain::Result StoreLoadedKey();
  void Unload();
  void EmitKeyState();

  bool loaded_ = false;
  int64_t useCount_ = 0;
  Cryptor::SecretKey key_;
};

}  // namespace Main::Core::KeyManager
