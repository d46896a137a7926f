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
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<NodeBase> const& source,
                               Main::String const& signal, Main::String const&, Changeflow::SignalData const& data) override {
    heard.push_back(signal.GetStdString());
    originWasSource = context.IsReal() && context.GetOrigin() == source;
    dataWasEmpty = data.empty();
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

TEST_F(CnodeTest, CreateStoresAndSignalsThenLoadReadsBack) {
  node->Engage();
  EXPECT_FALSE(node->IsKeyLoaded());
  EXPECT_EQ(node->CreateKey(), Keychain::Success);
  EXPECT_TRUE(node->IsKeyLoaded());
  EXPECT_EQ(listener->heard, std::vector<std::string>{"KeyState"});
  EXPECT_TRUE(listener->originWasSource);
  EXPECT_TRUE(listener->dataWasEmpty);
  const SecretKey created = HeldKey();
  EXPECT_FALSE(IsZero(created));

  node->UnloadKey();
  EXPECT_FALSE(node->IsKeyLoaded());
  EXPECT_EQ(node->LoadKey(), Keychain::Success);
  EXPECT_TRUE(node->IsKeyLoaded());
  EXPECT_TRUE(SameKey(HeldKey(), created));
  EXPECT_EQ(listener->heard.size(), 1u) << "load and unload raise nothing";
}

TEST_F(CnodeTest, LoadFailuresLeaveTheNodeUnloaded) {
  EXPECT_EQ(node->LoadKey(), Keychain::NotFound);
  EXPECT_FALSE(node->IsKeyLoaded());

  store->Hold("not a key text");
  EXPECT_EQ(node->LoadKey(), Keychain::Error);
  EXPECT_FALSE(node->IsKeyLoaded());

  store->failure = Keychain::Result{Keychain::Canceled, 0};
  EXPECT_EQ(node->LoadKey(), Keychain::Canceled);
  EXPECT_FALSE(node->IsKeyLoaded());
  EXPECT_TRUE(listener->heard.empty());
}

TEST_F(CnodeTest, FailedStoreUnloadsEvenAReplacedKey) {
  ASSERT_EQ(node->CreateKey(), Keychain::Success);
  const std::string storedText = *store->data;

  for (uint32_t code : {Keychain::Canceled, Keychain::Error, Keychain::NotFound}) {
    store->failure = Keychain::Result{code, code == Keychain::Error ? 7 : 0};
    EXPECT_EQ(node->CreateKey(), code);
    EXPECT_FALSE(node->IsKeyLoaded());
    SecretKey imported;
    imported.Generate();
    EXPECT_EQ(node->ImportKey(imported), code);
    EXPECT_FALSE(node->IsKeyLoaded());
  }
  EXPECT_EQ(listener->heard.size(), 7u) << "raised after every create and import";
  // The keyring still holds the first key: a failed store never removes it.
  store->failure.reset();
  EXPECT_EQ(*store->data, storedText);
}

TEST_F(CnodeTest, ImportReplacesTheLoadedKey) {
  ASSERT_EQ(node->CreateKey(), Keychain::Success);
  SecretKey imported;
  imported.Generate();
  EXPECT_EQ(node->ImportKey(imported), Keychain::Success);
  EXPECT_TRUE(node->IsKeyLoaded());
  EXPECT_TRUE(SameKey(HeldKey(), imported));
  node->UnloadKey();
  ASSERT_EQ(node->LoadKey(), Keychain::Success);
  EXPECT_TRUE(SameKey(HeldKey(), imported));
}

TEST_F(CnodeTest, DeleteSignalsBeforeRemovingTheItem) {
  ASSERT_EQ(node->CreateKey(), Keychain::Success);
  listener->heard.clear();
  node->DeleteKey();
  EXPECT_FALSE(node->IsKeyLoaded());
  EXPECT_EQ(listener->heard, std::vector<std::string>{"KeyState"});
  EXPECT_TRUE(listener->itemExisted);
  EXPECT_FALSE(store->present);

  // While unloaded it still removes the item, and a missing item is no error.
  store->Hold(std::string(64, 'a'));
  node->DeleteKey();
  EXPECT_FALSE(store->present);
  node->DeleteKey();
  EXPECT_EQ(listener->heard.size(), 3u);
}

TEST_F(CnodeTest, RetainsCountAndTheKeyStaysPut) {
  ASSERT_EQ(node->CreateKey(), Keychain::Success);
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
