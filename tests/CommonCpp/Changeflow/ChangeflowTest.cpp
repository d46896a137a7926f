/*
 * Exercises Changeflow delivery through NodeBase and Context with a recording Node that appends
 * "touch", "end" and one line per received signal to a shared trace, so each test checks the whole
 * ordered trace. The tests cover subscription order, the Any and AnyOther subscription names,
 * nested emissions that join one cycle, skipping by origin, inert contexts, how long touched nodes
 * live, subscription changes made during an emission, and emission from an end notification. A
 * table of broken rules, each run in a child process, must stop the program with "Check failed".
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"

namespace {

using Main::Changeflow::AnyOtherSignalName;
using Main::Changeflow::AnySignalName;
using Main::Changeflow::Context;
using Main::Changeflow::GenericSignalName;
using Main::Changeflow::MakeContext;
using Main::Changeflow::MakeInertContext;
using Main::Changeflow::NodeBase;
using Main::Changeflow::SignalData;
using Trace = std::vector<std::string>;

// A node that records its notifications in a shared trace and can run extra
// work when it receives a signal.
class Node final : public NodeBase {
 public:
  // The trace is held by raw pointer, so it must outlive the node; the fixture gets this from the
  // order in which it declares its members.
  Node(std::string name, Trace* trace) : name_(std::move(name)), trace_(trace) {}

  void Changeflow_HandleTouch(Context&) override { trace_->push_back("touch " + name_); }
  // onEnd runs after the "end" entry is recorded, so anything it emits appears after that entry.
  void Changeflow_HandleContextEnd(Context& context) override {
    trace_->push_back("end " + name_);
    if (onEnd) onEnd(context);
  }
  void Changeflow_HandleSignal(Context& context, std::shared_ptr<NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               SignalData const& data) override {
    // With skipOwnChanges set, a signal whose context has this node as its origin leaves no entry,
    // but the touch and end are still recorded. ListenersSkipTheirOwnChangesByOrigin expects
    // exactly this.
    if (skipOwnChanges && context.GetOrigin() == shared_from_this()) {
      return;
    }
    // The matched key shows which subscription caught the signal, for example "A Delete as .Any
    // from S" for a listener subscribed with AnySignalName().
    std::string entry = name_ + " " + signal.GetStdString() + " as " + matchedKey.GetStdString();
    // The cast assumes that every emitter in these tests is a Node, which holds for every test
    // here.
    auto const from = std::static_pointer_cast<Node>(source);
    entry += " from " + from->name_;
    auto const value = data.find("Value");
    if (value != data.end()) {
      // A "Value" entry is read as a pointer to an int; the first test passes the address of 42,
      // which yields " = 42".
      entry += " = " + std::to_string(*static_cast<int const*>(value->second));
    }
    trace_->push_back(entry);
    // The hook runs after this listener's own entry, so signals it emits nest under this delivery
    // in the trace.
    if (onSignal) onSignal(context, signal);
  }

  std::function<void(Context&, Main::String const&)> onSignal;
  std::function<void(Context&)> onEnd;
  // Off by default, so a node records signals whatever the context's origin.
  bool skipOwnChanges = false;

 private:
  std::string name_;
  Trace* trace_;
};

class ChangeflowTest : public ::testing::Test {
 protected:
  // Every node made here writes to the fixture's one trace.
  std::shared_ptr<Node> MakeNode(std::string name) { return std::make_shared<Node>(std::move(name), &trace); }

  // Declared before source, so the trace is built first and destroyed last, and it outlives every
  // pointer that nodes hold to it.
  Trace trace;
  std::shared_ptr<Node> source = MakeNode("S");
};

// The expected trace shows each listener touched just before its first delivery, and every touched
// listener ended in reverse touch order once the outer Emit returns.
TEST_F(ChangeflowTest, DeliversInSubscriptionOrderAndEndsLastTouchedFirst) {
  auto l1 = MakeNode("L1"), l2 = MakeNode("L2"), l3 = MakeNode("L3");
  source->AddListener(l1, "Create");
  source->AddListener(l2, "Create");
  source->AddListener(l3, "Create");
  source->AddListener(l1, "Create");  // already there: no second delivery
  auto context = MakeContext(source);
  int const value = 42;
  source->Emit(*context, "Create", SignalData{{"Value", &value}});
  EXPECT_EQ(trace, (Trace{"touch L1", "L1 Create as Create from S = 42", "touch L2", "L2 Create as Create from S = 42",
                          "touch L3", "L3 Create as Create from S = 42", "end L3", "end L2", "end L1"}));

  // A second emission at depth 0 is a new cycle: every listener is touched again.
  trace.clear();
  // No listener takes "Delete", so nothing is touched and no end is sent.
  source->EmitWithoutData(*context, "Delete");
  EXPECT_TRUE(trace.empty());
  source->RemoveListener(l1, "Create");  // last name: the subscription goes
  source->AddListener(l1, "Create");     // and comes back last
  source->EmitWithoutData(*context, "Create");
  // L1 now comes last in delivery order and is therefore ended first.
  EXPECT_EQ(trace, (Trace{"touch L2", "L2 Create as Create from S", "touch L3", "L3 Create as Create from S",
                          "touch L1", "L1 Create as Create from S", "end L1", "end L3", "end L2"}));

  trace.clear();
  // With no name given, every subscription of L2 is dropped, so only L3 and L1 remain.
  source->RemoveListener(l2);
  source->EmitWithoutData(*context, "Create");
  EXPECT_EQ(trace, (Trace{"touch L3", "L3 Create as Create from S", "touch L1", "L1 Create as Create from S",
                          "end L1", "end L3"}));
}

// N holds "Create" and AnyOther, and A holds Any. Per the trace, N gets "Create" only under its
// own name and gets the other two signals through AnyOther. A gets all three through Any,
// including GenericSignalName().
TEST_F(ChangeflowTest, AnyAndAnyOtherMatchByTheirRules) {
  auto named = MakeNode("N"), any = MakeNode("A");
  source->AddListener(named, "Create");
  source->AddListener(named, AnyOtherSignalName());
  source->AddListener(any, AnySignalName());
  auto context = MakeContext(source);
  source->EmitWithoutData(*context, "Create");
  source->EmitWithoutData(*context, "Delete");
  source->EmitWithoutData(*context, GenericSignalName());
  // Each top-level emit is its own cycle, so every signal brings one touch and end pair per
  // listener.
  EXPECT_EQ(trace, (Trace{"touch N", "N Create as Create from S", "touch A", "A Create as .Any from S", "end A",
                          "end N", "touch N", "N Delete as .AnyOther from S", "touch A",
                          "A Delete as .Any from S", "end A", "end N", "touch N",
                          "N .Generic as .AnyOther from S", "touch A", "A .Generic as .Any from S", "end A",
                          "end N"}));
}

TEST_F(ChangeflowTest, NestedEmissionsShareOneCycle) {
  // S -> L1 and L2; L1 reacts by emitting on M, which L2 and L3 follow. L2 is
  // reached twice but touched and ended once; nothing ends before the outer Emit does.
  auto middle = MakeNode("M");
  auto l1 = MakeNode("L1"), l2 = MakeNode("L2"), l3 = MakeNode("L3");
  source->AddListener(l1, "Create");
  source->AddListener(l2, "Create");
  middle->AddListener(l2, GenericSignalName());
  middle->AddListener(l3, GenericSignalName());
  auto quiet = MakeNode("Q");
  // This runs during L1's delivery, before S reaches L2. L2 is therefore touched while it handles
  // M's signal, and it is not touched again when S's "Create" arrives later.
  l1->onSignal = [&](Context& context, Main::String const&) {
    middle->EmitWithoutData(context, GenericSignalName());
    quiet->EmitWithoutData(context, "Nobody");  // no listener: leaves the cycle alone
  };
  auto context = MakeContext(source);
  source->EmitWithoutData(*context, "Create");
  // All ends come after the last delivery, in reverse touch order: L3, L2, L1.
  EXPECT_EQ(trace, (Trace{"touch L1", "L1 Create as Create from S", "touch L2", "L2 .Generic as .Generic from M",
                          "touch L3", "L3 .Generic as .Generic from M", "L2 Create as Create from S", "end L3",
                          "end L2", "end L1"}));
}

TEST_F(ChangeflowTest, ListenersSkipTheirOwnChangesByOrigin) {
  auto follower = MakeNode("F");
  follower->skipOwnChanges = true;
  source->AddListener(follower, AnySignalName());
  // The context's origin is F itself, which makes F skip the signal below.
  auto own = MakeContext(follower);
  EXPECT_TRUE(own->IsReal());
  EXPECT_EQ(own->GetOrigin(), follower);
  source->EmitWithoutData(*own, "Create");  // delivered (touch, end) but ignored by F
  EXPECT_EQ(trace, (Trace{"touch F", "end F"}));
  trace.clear();
  // With S as origin, F records the signal as usual.
  auto other = MakeContext(source);
  source->EmitWithoutData(*other, "Create");
  EXPECT_EQ(trace, (Trace{"touch F", "F Create as .Any from S", "end F"}));
}

// An inert context has no origin. Emit, BeginScope and Touch through it leave the trace empty.
TEST_F(ChangeflowTest, InertContextDeliversNothing) {
  auto listener = MakeNode("L");
  source->AddListener(listener, AnySignalName());
  auto inert = MakeInertContext();
  EXPECT_TRUE(inert->IsInert());
  EXPECT_FALSE(inert->IsReal());
  EXPECT_EQ(inert->GetOrigin(), nullptr);
  source->EmitWithoutData(*inert, "Create");
  inert->BeginScope();
  inert->Touch(listener);
  EXPECT_TRUE(trace.empty());
}

// A touched node is kept alive by the context until EndScope. Touching it twice records one touch.
TEST_F(ChangeflowTest, TouchedNodeLivesUntilItsCycleEnds) {
  auto context = MakeContext(source);
  std::weak_ptr<Node> weak;
  {
    auto node = MakeNode("T");
    weak = node;
    // The check runs during the end notification, so it proves the node still exists while it is
    // being ended.
    node->onEnd = [&weak](Context&) { EXPECT_FALSE(weak.expired()); };
    context->BeginScope();
    context->Touch(node);
    context->Touch(node);
  }
  // The local pointer is gone here; only the context keeps the node alive.
  EXPECT_FALSE(weak.expired());
  context->EndScope();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(trace, (Trace{"touch T", "end T"}));

  // An empty cycle notifies nobody.
  trace.clear();
  context->BeginScope();
  context->EndScope();
  EXPECT_TRUE(trace.empty());
}

// Per the trace, L2 removed during the first emission gets nothing in that emission, and N added
// then is first reached on the next one.
TEST_F(ChangeflowTest, SubscriptionChangesDuringEmitApplyFromTheNextEmission) {
  auto l1 = MakeNode("L1"), l2 = MakeNode("L2"), late = MakeNode("N");
  source->AddListener(l1, "Create");
  source->AddListener(l2, "Create");
  l1->onSignal = [&](Context&, Main::String const&) {
    source->RemoveListener(l2);
    source->AddListener(late, "Create");
  };
  auto context = MakeContext(source);
  source->EmitWithoutData(*context, "Create");
  EXPECT_EQ(trace, (Trace{"touch L1", "L1 Create as Create from S", "end L1"}));
  trace.clear();
  // The hook is cleared so the second emission does not call RemoveListener(l2) again. l2 is no
  // longer subscribed, so that call would stop the program, as the "remove without subscription"
  // death case shows.
  l1->onSignal = nullptr;
  source->EmitWithoutData(*context, "Create");
  EXPECT_EQ(trace, (Trace{"touch L1", "L1 Create as Create from S", "touch N", "N Create as Create from S", "end N",
                          "end L1"}));
}

// L1's end handler emits "Update". Its touch and end for L2 appear after "end L1", so it runs as a
// cycle of its own.
TEST_F(ChangeflowTest, EmittingFromAnEndNotificationStartsANewCycle) {
  auto l1 = MakeNode("L1"), l2 = MakeNode("L2");
  source->AddListener(l1, "Create");
  source->AddListener(l2, "Update");
  // The flag lets the handler emit only on its first call.
  bool once = true;
  l1->onEnd = [&](Context& context) {
    if (once) {
      once = false;
      source->EmitWithoutData(context, "Update");
    }
  };
  auto context = MakeContext(source);
  source->EmitWithoutData(*context, "Create");
  EXPECT_EQ(trace, (Trace{"touch L1", "L1 Create as Create from S", "end L1", "touch L2",
                          "L2 Update as Update from S", "end L2"}));
}

// Pairs a label for the failure message with an action that must stop the program.
struct DeathCase {
  const char* name;
  std::function<void()> run;
};

// Each case runs under EXPECT_DEATH in a child process and must print "Check failed". SCOPED_TRACE
// names the case that did not.
TEST(ChangeflowDeathTest, BrokenRulesStopTheProgram) {
  Trace trace;
  auto make = [&trace](const char* name) { return std::make_shared<Node>(name, &trace); };
  const std::vector<DeathCase> cases = {
      {"empty listener", [&] { make("S")->AddListener(nullptr, "Create"); }},
      {"any after a name",
       [&] {
         // A listener already subscribed by name may not add Any; the next case covers the reverse
         // order.
         auto s = make("S"), l = make("L");
         s->AddListener(l, "Create");
         s->AddListener(l, AnySignalName());
       }},
      {"a name after any",
       [&] {
         auto s = make("S"), l = make("L");
         s->AddListener(l, AnySignalName());
         s->AddListener(l, AnyOtherSignalName());
       }},
      {"remove without subscription", [&] { make("S")->RemoveListener(make("L")); }},
      {"remove name without subscription", [&] { make("S")->RemoveListener(make("L"), "Create"); }},
      {"emit any", [&] { auto s = make("S"); s->EmitWithoutData(*MakeContext(s), AnySignalName()); }},
      {"emit any other", [&] { auto s = make("S"); s->EmitWithoutData(*MakeContext(s), AnyOtherSignalName()); }},
      {"emit any through inert", [&] { make("S")->EmitWithoutData(*MakeInertContext(), AnySignalName()); }},
      {"listener gone while subscribed",
       [&] {
         auto s = make("S");
         // The new listener's only owner is a temporary, so it no longer exists when the emit
         // reaches its subscription.
         s->AddListener(make("L"), "Create");
         s->EmitWithoutData(*MakeContext(s), "Create");
       }},
      {"end scope without begin", [&] { MakeContext(make("S"))->EndScope(); }},
      {"touch empty node", [&] { MakeContext(make("S"))->Touch(nullptr); }},
      {"emit from a node not owned by a shared pointer",
       [&] {
         // This node lives on the stack and not in a shared pointer, which Emit requires of the
         // emitter.
         Node s("S", &trace);
         s.EmitWithoutData(*MakeContext(make("O")), "Create");
       }},
  };
  // EXPECT_DEATH is used and not ASSERT_DEATH, so one failing case does not hide the cases after
  // it.
  for (const DeathCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.run(), "Check failed");
  }
}

}  // namespace
