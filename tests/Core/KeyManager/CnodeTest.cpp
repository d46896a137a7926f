/*
 * Tests the KeyManager Cnode against an in-memory keychain item store installed through
 * Keychain::SetItemStore. The node creates, imports, loads, unloads and deletes one secret key. It
 * raises a KeyState signal on create, import and delete, but not on load or unload. Reading the
 * key goes through a retain count: GetKey is valid only between RetainKey and ReleaseKey, and the
 * count must be zero to unload, replace or delete. Keychain results carry a code and a detail, and
 * failures from the store come back with both unchanged.
 */
#include "Core/KeyManager/Cnode.hpp"
#include "Core/Cryptor/InMemoryItemStore.hpp"
#include "Core/Cryptor/Keychain.hpp"

#include "CommonCpp/Changeflow/Context.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Main::Core::KeyManager {
namespace {

using Cryptor::SecretKey;
namespace Keychain = Main::Core::Keychain;

// True when all kSize bytes of the key are zero, used to show a created key was actually filled.
bool IsZero(const SecretKey& key) {
  return std::all_of(key.GetBytes(), key.GetBytes() + SecretKey::kSize, [](uint8_t b) { return b == 0; });
}

bool SameKey(const SecretKey& a, const SecretKey& b) {
  return std::memcmp(a.GetBytes(), b.GetBytes(), SecretKey::kSize) == 0;
}

// Records the "KeyState" signals it hears, and whether the keyring item
// still existed at that moment.
class Listener final : public Changeflow::NodeBase {
 public:
  explicit Listener(const Main::Testing::InMemoryItemStore* store) : store_(store) {}
  // Each signal overwrites the three flags, so they describe the most recent signal only, while
  // heard keeps every name. originWasSource is true only for a real context whose origin is the
  // node that raised the signal.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<NodeBase> const& source,
                               Main::String const& signal, Main::String const&, Changeflow::SignalData const& data) override {
    heard.push_back(signal.GetStdString());
    originWasSource = context.IsReal() && context.GetOrigin() == source;
    dataWasEmpty = data.empty();
    // Reading the store at signal time lets a test tell whether the node signals before or after
    // removing the item.
    itemExisted = store_->present;
  }
  std::vector<std::string> heard;
  bool originWasSource = false;
  bool dataWasEmpty = false;
  bool itemExisted = false;

 private:
  const Main::Testing::InMemoryItemStore* store_;
};

class CnodeTest : public ::testing::Test {
 protected:
  // The store is installed before the node is made and the listener attached right after, so every
  // signal the test causes is recorded; TearDown disengages the node before clearing the store.
  void SetUp() override {
    ASSERT_TRUE(IsSodiumReady());
    Keychain::SetItemStore(store);
    node = MakeCnode();
    listener = std::make_shared<Listener>(store.get());
    node->AddListener(listener, Cnode::Signal_KeyState());
  }
  void TearDown() override {
    node->Disengage();
    Keychain::SetItemStore(nullptr);
  }

  // The key the node holds, seen through a retain.
  SecretKey HeldKey() {
    // GetKey is valid only while retained, so the key is copied out before the release.
    node->RetainKey();
    SecretKey copy = *node->GetKey();
    node->ReleaseKey();
    return copy;
  }

  std::shared_ptr<Main::Testing::InMemoryItemStore> store = std::make_shared<Main::Testing::InMemoryItemStore>();
  std::shared_ptr<Cnode> node;
  std::shared_ptr<Listener> listener;
};

TEST_F(CnodeTest, SignalNameIsKeyState) {
  EXPECT_EQ(Cnode::Signal_KeyState().GetStdString(), "KeyState");
  EXPECT_TRUE(Cnode::Signal_KeyState().SharesCoreWith(Cnode::Signal_KeyState()));
}

// A create both loads the key and raises one signal whose origin is the node and whose data is
// empty; unloading then loading reads the same bytes back from the store.
TEST_F(CnodeTest, CreateStoresAndSignalsThenLoadReadsBack) {
  node->Engage();
  EXPECT_FALSE(node->IsKeyLoaded());
  EXPECT_EQ(node->CreateKey().code, Keychain::Success);
  EXPECT_TRUE(node->IsKeyLoaded());
  EXPECT_EQ(listener->heard, std::vector<std::string>{"KeyState"});
  EXPECT_TRUE(listener->originWasSource);
  EXPECT_TRUE(listener->dataWasEmpty);
  const SecretKey created = HeldKey();
  EXPECT_FALSE(IsZero(created));

  node->UnloadKey();
  EXPECT_FALSE(node->IsKeyLoaded());
  EXPECT_EQ(node->LoadKey().code, Keychain::Success);
  EXPECT_TRUE(node->IsKeyLoaded());
  EXPECT_TRUE(SameKey(HeldKey(), created));
  EXPECT_EQ(listener->heard.size(), 1u) << "load and unload raise nothing";
}

// The node starts unloaded and each failure keeps it so, which lets LoadKey run again every round;
// each case resets the store before preparing it.
TEST_F(CnodeTest, LoadFailuresLeaveTheNodeUnloadedAndCarryTheDetail) {
  struct Case {
    const char* name;
    void (*prepare)(Main::Testing::InMemoryItemStore& store);
    uint32_t code;
    int64_t detail;
  };
  // A store with no item gives NotFound. Unreadable text, or a present item without data, gives
  // Error with the node's own detail constants. A store failure comes back with its own code and
  // detail.
  const Case cases[] = {
      {"no item", [](Main::Testing::InMemoryItemStore&) {}, Keychain::NotFound, 0},
      {"not a key text", [](Main::Testing::InMemoryItemStore& s) { s.Hold("not a key text"); }, Keychain::Error,
       Keychain::kDetailInvalidKeyText},
      {"item without data",
       [](Main::Testing::InMemoryItemStore& s) {
         s.present = true;
         s.data.reset();
       },
       Keychain::Error, Keychain::kDetailNoData},
      {"keyring error",
       [](Main::Testing::InMemoryItemStore& s) { s.failure = Keychain::Result{Keychain::Error, -25300}; },
       Keychain::Error, -25300},
      {"unlock dismissed",
       [](Main::Testing::InMemoryItemStore& s) { s.failure = Keychain::Result{Keychain::Canceled, 0}; },
       Keychain::Canceled, 0},
  };
  for (const Case& c : cases) {
    *store = Main::Testing::InMemoryItemStore();
    c.prepare(*store);
    const Keychain::Result result = node->LoadKey();
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_EQ(result.detail, c.detail) << c.name;
    EXPECT_FALSE(node->IsKeyLoaded()) << c.name;
  }
  EXPECT_TRUE(listener->heard.empty());
}

// After one good create, each round makes the store fail with Canceled, Error with detail 7, or
// NotFound. Both the create and the import must return that code and detail and leave the node
// unloaded.
TEST_F(CnodeTest, FailedStoreUnloadsEvenAReplacedKeyAndCarriesTheDetail) {
  ASSERT_EQ(node->CreateKey().code, Keychain::Success);
  const std::string storedText = *store->data;

  for (uint32_t code : {Keychain::Canceled, Keychain::Error, Keychain::NotFound}) {
    const int64_t detail = code == Keychain::Error ? 7 : 0;
    store->failure = Keychain::Result{code, detail};
    const Keychain::Result created = node->CreateKey();
    EXPECT_EQ(created.code, code);
    EXPECT_EQ(created.detail, detail);
    EXPECT_FALSE(node->IsKeyLoaded());
    SecretKey imported;
    imported.Generate();
    const Keychain::Result importResult = node->ImportKey(imported);
    EXPECT_EQ(importResult.code, code);
    EXPECT_EQ(importResult.detail, detail);
    EXPECT_FALSE(node->IsKeyLoaded());
  }
  // Seven signals: one from the first create plus two per round for three rounds.
  EXPECT_EQ(listener->heard.size(), 7u) << "raised after every create and import";
  // The keyring still holds the first key: a failed store never removes it.
  store->failure.reset();
  EXPECT_EQ(*store->data, storedText);
}

// The imported key must replace the created one both in memory and in the store, since a fresh
// load returns it.
TEST_F(CnodeTest, ImportReplacesTheLoadedKey) {
  ASSERT_EQ(node->CreateKey().code, Keychain::Success);
  SecretKey imported;
  imported.Generate();
  EXPECT_EQ(node->ImportKey(imported).code, Keychain::Success);
  EXPECT_TRUE(node->IsKeyLoaded());
  EXPECT_TRUE(SameKey(HeldKey(), imported));
  node->UnloadKey();
  ASSERT_EQ(node->LoadKey().code, Keychain::Success);
  EXPECT_TRUE(SameKey(HeldKey(), imported));
}

TEST_F(CnodeTest, DeleteSignalsBeforeRemovingTheItem) {
  ASSERT_EQ(node->CreateKey().code, Keychain::Success);
  listener->heard.clear();
  node->DeleteKey();
  EXPECT_FALSE(node->IsKeyLoaded());
  EXPECT_EQ(listener->heard, std::vector<std::string>{"KeyState"});
  // The item was still stored when the signal went out.
  EXPECT_TRUE(listener->itemExisted);
  EXPECT_FALSE(store->present);

  // While unloaded it still removes the item, and a missing item is no error.
  store->Hold(std::string(64, 'a'));
  node->DeleteKey();
  EXPECT_FALSE(store->present);
  node->DeleteKey();
  // Three signals: one per DeleteKey call, including the call with no item present.
  EXPECT_EQ(listener->heard.size(), 3u);
}

// Two retains and one release leave the key in use with an unchanged pointer; only the final
// release clears IsKeyInUse, which the closing UnloadKey needs.
TEST_F(CnodeTest, RetainsCountAndTheKeyStaysPut) {
  ASSERT_EQ(node->CreateKey().code, Keychain::Success);
  EXPECT_FALSE(node->IsKeyInUse());
  node->RetainKey();
  node->RetainKey();
  const SecretKey* key = node->GetKey();
  node->ReleaseKey();
  EXPECT_TRUE(node->IsKeyInUse());
  EXPECT_EQ(node->GetKey(), key);
  node->ReleaseKey();
  EXPECT_FALSE(node->IsKeyInUse());
  node->UnloadKey();
}

// Each case runs in its own child process that installs a fresh store and makes a node holding a
// created key. It then does one thing the node forbids in that state: loading while loaded,
// changing the key while retained, releasing or reading without a retain, or using the key after
// unloading.
TEST(CnodeDeathTest, OperationsOutOfStateStopTheProgram) {
  struct Case {
    const char* name;
    void (*run)(Cnode& node);
  };
  const Case cases[] = {
      {"load while loaded", [](Cnode& n) { n.LoadKey(); }},
      {"unload while in use", [](Cnode& n) { n.RetainKey(); n.UnloadKey(); }},
      {"create while in use", [](Cnode& n) { n.RetainKey(); n.CreateKey(); }},
      {"import while in use", [](Cnode& n) { n.RetainKey(); n.ImportKey(SecretKey()); }},
      {"delete while in use", [](Cnode& n) { n.RetainKey(); n.DeleteKey(); }},
      {"release without retain", [](Cnode& n) { n.ReleaseKey(); }},
      {"get without retain", [](Cnode& n) { n.GetKey(); }},
      {"unload while unloaded", [](Cnode& n) { n.UnloadKey(); n.UnloadKey(); }},
      {"in-use while unloaded", [](Cnode& n) { n.UnloadKey(); n.IsKeyInUse(); }},
      {"retain while unloaded", [](Cnode& n) { n.UnloadKey(); n.RetainKey(); }},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          IsSodiumReady();
          Keychain::SetItemStore(std::make_shared<Main::Testing::InMemoryItemStore>());
          auto node = MakeCnode();
          node->CreateKey();  // loaded, count 0
          c.run(*node);
        },
        "Check failed")
        << c.name;
  }
}

}  // namespace
}  // namespace Main::Core::KeyManager
