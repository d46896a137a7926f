/*
 * Tests the two-phase lifetime of objects built through Main::MakeShared and Main::MakeUnique, and
 * a registry that holds raw listener pointers. GreeterImp writes each stage of its life into a
 * journal owned by the caller, so a test can compare the exact order of construct, PostInit,
 * Deinit and destroy. The listener tests register stack and heap Listener objects with a
 * SimpleListenerRegistry and read them back through CollectIds. They check that destruction,
 * Detach, Remove and DetachAll each take a listener out. A table of misuse lambdas expects each
 * one to end the process with a failed check.
 */
#include "CommonCpp/Interface.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Pure interface used as the static type of both owners, so the tests reach GreeterImp only
// through Greet.
class Greeter : public virtual Main::Interface {
 public:
  virtual std::string Greet() const = 0;
};

// Records its life in a shared journal; PostInit asks for its own owner.
class GreeterImp final : public Main::Initable,
                         public Greeter,
                         public std::enable_shared_from_this<GreeterImp> {
 public:
  // Stores a pointer, not a copy, so the journal must outlive the object; each test arranges this
  // by declaring the vector in an enclosing scope.
  explicit GreeterImp(std::vector<std::string>* journal) : journal_(journal) {
    journal_->push_back("construct");
  }
  ~GreeterImp() override { journal_->push_back("destroy"); }

  // Calls the base first, then records whether a std::shared_ptr already owns the object.
  // weak_from_this is expired unless one does at this point, which is how the journal tells a
  // MakeShared-built object from a MakeUnique-built one.
  void PostInit() override {
    Initable::PostInit();
    journal_->push_back(weak_from_this().expired() ? "PostInit unowned" : "PostInit owned");
  }
  // Writes its entry before handing on to Initable::Deinit, the reverse of the order PostInit
  // uses.
  void Deinit() override {
    journal_->push_back("Deinit");
    Initable::Deinit();
  }
  std::string Greet() const override { return "hello"; }

 private:
  // Not owned; points at the test's journal vector.
  std::vector<std::string>* journal_;
};

// The expected sequence requires PostInit to run after construction, once the shared owner exists,
// and Deinit to run before the destructor.
TEST(InterfaceTest, TwoPhaseLifeThroughSharedAndUniqueOwners) {
  const std::vector<std::string> expected{"construct", "PostInit owned", "Deinit", "destroy"};
  {
    std::vector<std::string> journal;
    {
      std::shared_ptr<Greeter> greeter = Main::MakeShared<GreeterImp>(&journal);
      EXPECT_EQ(greeter->Greet(), "hello");
      std::shared_ptr<Greeter> copy = greeter;
      greeter.reset();
      EXPECT_EQ(journal.size(), 2u);  // a remaining owner keeps it whole
    }
    // Deinit and destroy appear only once copy, the last owner, leaves the inner scope.
    EXPECT_EQ(journal, expected);
  }
  {
    // An exclusive owner of the interface finds the Initable from the interface.
    std::vector<std::string> journal;
    {
      // MakeUnique's result converts to an owner of the interface type; PostInit runs while no
      // shared_ptr exists, hence the unowned entry.
      Main::UniquePtr<Greeter> greeter = Main::MakeUnique<GreeterImp>(&journal);
      EXPECT_EQ(greeter->Greet(), "hello");
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"construct", "PostInit unowned", "Deinit", "destroy"}));
  }
}

// Carries an id only so CollectIds can tell listeners apart.
class Listener final : public Main::SimpleListener {
 public:
  explicit Listener(int id) : id(id) {}
  const int id;
};

// Sorts the ids so the comparisons do not depend on the order in which ForEach visits listeners.
// The static_cast holds because every listener these tests add is a Listener.
std::vector<int> CollectIds(Main::SimpleListenerRegistry& registry) {
  std::vector<int> ids;
  registry.ForEach([&](Main::SimpleListener* listener) {
    ids.push_back(static_cast<Listener*>(listener)->id);
  });
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Each listener leaves by a different route: second by going out of scope, third by Detach, first
// by Remove.
TEST(SimpleListenerTest, ListenersLeaveWhenDestroyedOrDetached) {
  Main::SimpleListenerRegistry registry;
  Listener first(1);
  Listener third(3);
  registry.Add(&first);
  {
    Listener second(2);
    registry.Add(&second);
    registry.Add(&third);
    EXPECT_EQ(CollectIds(registry), (std::vector<int>{1, 2, 3}));
  }
  // second was destroyed at the closing brace, and that alone took it out of the registry, with no
  // call from the test.
  EXPECT_EQ(CollectIds(registry), (std::vector<int>{1, 3}));
  third.Detach();
  // After Detach the listener no longer points at any registry.
  EXPECT_EQ(third.GetRegistry(), nullptr);
  third.Detach();  // not registered: nothing happens
  EXPECT_EQ(CollectIds(registry), (std::vector<int>{1}));
  registry.Remove(&first);
  EXPECT_EQ(CollectIds(registry), (std::vector<int>{}));
  registry.Add(&third);  // a detached listener may be registered again
  EXPECT_EQ(third.GetRegistry(), &registry);
}

// On an empty registry the function is never called. With three listeners, setting *stop in the
// first call ends the walk after one call, while leaving it unset visits all three.
TEST(SimpleListenerTest, ForEachUntilStopsAtTheFirstStop) {
  Main::SimpleListenerRegistry registry;
  int calls = 0;
  registry.ForEachUntil([&](Main::SimpleListener*, bool*) { ++calls; });
  EXPECT_EQ(calls, 0);

  Listener a(1), b(2), c(3);
  registry.Add(&a);
  registry.Add(&b);
  registry.Add(&c);
  registry.ForEachUntil([&](Main::SimpleListener*, bool* stop) {
    ++calls;
    *stop = true;
  });
  EXPECT_EQ(calls, 1);
  calls = 0;
  registry.ForEachUntil([&](Main::SimpleListener*, bool*) { ++calls; });
  EXPECT_EQ(calls, 3);
}

// Covers both ways a registry can go away before its listener: an explicit DetachAll, and plain
// destruction.
TEST(SimpleListenerTest, ListenersOutliveTheirRegistry) {
  auto listener = std::make_unique<Listener>(1);
  {
    Main::SimpleListenerRegistry registry;
    registry.Add(listener.get());
    registry.DetachAll();
    // DetachAll also marks the registry invalid, and the death test below expects a later Add on
    // it to be refused.
    EXPECT_FALSE(registry.IsValid());
    EXPECT_EQ(listener->GetRegistry(), nullptr);
  }
  {
    Main::SimpleListenerRegistry registry;
    registry.Add(listener.get());
  }  // destroyed while still valid: detaches first
  EXPECT_EQ(listener->GetRegistry(), nullptr);
  // GetRegistry is already null here, so the Listener destructor has no registry to leave.
  listener.reset();  // touches no registry
}

// Each case builds its own registry inside its lambda, so no state carries from one case to the
// next. EXPECT_DEATH runs each one in a child process and matches the failed-check message.
TEST(SimpleListenerDeathTest, MisuseStopsTheProgram) {
  struct Case {
    const char* name;
    std::function<void()> misuse;
  };
  const std::vector<Case> cases{
      {"add after DetachAll",
       [] {
         Main::SimpleListenerRegistry registry;
         Listener listener(1);
         registry.DetachAll();
         registry.Add(&listener);
       }},
      {"DetachAll twice",
       [] {
         Main::SimpleListenerRegistry registry;
         registry.DetachAll();
         registry.DetachAll();
       }},
      {"add twice",
       [] {
         Main::SimpleListenerRegistry registry;
         Listener listener(1);
         registry.Add(&listener);
         registry.Add(&listener);
       }},
      {"add one registered elsewhere",
       [] {
         Main::SimpleListenerRegistry one, other;
         Listener listener(1);
         one.Add(&listener);
         other.Add(&listener);
       }},
      {"remove one not registered",
       [] {
         Main::SimpleListenerRegistry registry;
         Listener listener(1);
         registry.Remove(&listener);
       }},
      {"add null", [] { Main::SimpleListenerRegistry().Add(nullptr); }},
      {"empty function", [] { Main::SimpleListenerRegistry().ForEach({}); }},
      {"remove while walking",
       [] {
         Main::SimpleListenerRegistry registry;
         Listener listener(1);
         registry.Add(&listener);
         // Removal during ForEach is refused even when the listener removed is the one being
         // visited.
         registry.ForEach([&](Main::SimpleListener* each) { registry.Remove(each); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.misuse(), "Check failed");
  }
}

}  // namespace
