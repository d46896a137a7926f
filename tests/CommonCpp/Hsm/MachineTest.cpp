/*
 * Tests Main::Hsm::Machine through TestMachine, a subclass that builds its state tree from a
 * supplied function and records its actions as strings in trace. Each test defines a tree, calls
 * Start, which runs the top state's entry and init actions down to a leaf, then dispatches events
 * and compares the trace with the expected order of exit, entry, init and choice actions. Handlers
 * end by requesting exactly one outcome: Consume, Pass or one of the Transit forms. The death
 * cases check that each broken rule fails a check and ends the program. SetGuardFlag is tested on
 * its own.
 */
#include "CommonCpp/Hsm/Machine.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CommonCpp/Hsm/GuardFlag.hpp"

namespace {

using Main::Hsm::DataPtr;
using Main::Hsm::EventId;
using Main::Hsm::StateId;
using Main::Hsm::TopState;
using Trace = std::vector<std::string>;

// A machine whose tree is given by a function, with helpers that define states
// recording their actions in `trace`.
class TestMachine : public Main::Hsm::Machine {
 public:
  using Define = std::function<void(TestMachine&)>;
  // The function is only stored here; the tree is built from it through DefineMachine.
  explicit TestMachine(Define define) : define_(std::move(define)) {}

  using Machine::CheckDefining;
  using Machine::Consume;
  using Machine::DefineChoiceState;
  using Machine::DefineEntry;
  using Machine::DefineExit;
  using Machine::DefineHandler;
  using Machine::DefineInit;
  using Machine::DefineState;
  using Machine::Pass;
  using Machine::Transit;
  using Machine::TransitExternal;
  using Machine::TransitLocal;

  // TopState prints as "top" and any other id as its number, which is the form the expected traces
  // use.
  static std::string Name(StateId s) { return s == TopState ? "top" : std::to_string(s); }

  // Entry and exit actions that record themselves, for the state being defined.
  void Traced(StateId s) {
    DefineEntry([this, s] { trace.push_back("entry " + Name(s)); });
    DefineExit([this, s] { trace.push_back("exit " + Name(s)); });
  }
  // The init action records itself and then requests a transition to target, which must be a
  // descendant of s.
  void InitTo(StateId s, StateId target) {
    DefineInit([this, s, target] {
      trace.push_back("init " + Name(s));
      Transit(target);
    });
  }
  // A traced ordinary state; `body` defines what lies inside it.
  void State(StateId s, std::function<void()> const& body = {}) {
    DefineState(s, [this, s, body] {
      Traced(s);
      if (body) {
        body();
      }
    });
  }

  Trace trace;

 private:
  // Runs the stored function on this machine; the "start inside DefineMachine" death case shows
  // that Start reaches it.
  void DefineMachine() override { define_(*this); }
  Define define_;
};

// Top (init -> 0); 0 (init -> 1) holds 1 and 2; 3 (init -> 4) holds 4; choice 5 -> Transit(4).
void DefineExampleTree(TestMachine& m) {
  // The top state is traced and its init goes to 0. State 0 starts in 1, state 3 starts in 4, and
  // choice 5 always leads on to 4.
  m.Traced(TopState);
  m.InitTo(TopState, 0);
  m.State(0, [&m] {
    m.InitTo(0, 1);
    m.State(1);
    m.State(2);
  });
  m.State(3, [&m] {
    m.InitTo(3, 4);
    m.State(4);
  });
  m.DefineChoiceState(5, [&m] {
    m.trace.push_back("choice 5");
    m.Transit(4);
  });
}

enum class Request { Transit, External, Local };

struct TransitionCase {
  StateId handler;
  Request request;
  StateId target;
  Trace expected;
};

TEST(HsmMachine, StartEntersAndSettlesTopDown) {
  TestMachine m(DefineExampleTree);
  m.Start();
  EXPECT_EQ(m.trace, (Trace{"entry top", "init top", "entry 0", "init 0", "entry 1"}));
  EXPECT_TRUE(m.IsIn(1));
  EXPECT_TRUE(m.IsIn(0));
  EXPECT_TRUE(m.IsIn(TopState));
  EXPECT_FALSE(m.IsIn(2));
  EXPECT_FALSE(m.IsIn(3));
  EXPECT_FALSE(m.IsIn(99));
}

TEST(HsmMachine, TransitionsRunActionsInOrder) {
  // Each row gives the state holding the handler for event 7, the request it makes, the target and
  // the trace after dispatch. For example, a Local transition from 1 to its ancestor 0 exits only
  // 1 and then reruns 0's init, while an External transition exits and re-enters 0. A Local
  // transition from 0 to child 2 exits 1 and enters 2 directly, without running 0's init.
  const std::vector<TransitionCase> cases = {
      {1, Request::Transit, 4, {"exit 1", "exit 0", "entry 3", "entry 4"}},
      {0, Request::Transit, 4, {"exit 1", "exit 0", "entry 3", "entry 4"}},
      {1, Request::External, 0, {"exit 1", "exit 0", "entry 0", "init 0", "entry 1"}},
      {1, Request::Local, 0, {"exit 1", "init 0", "entry 1"}},
      {0, Request::External, 0, {"exit 1", "exit 0", "entry 0", "init 0", "entry 1"}},
      {0, Request::Local, 0, {"exit 1", "init 0", "entry 1"}},
      {0, Request::External, 2, {"exit 1", "exit 0", "entry 0", "entry 2"}},
      {0, Request::Local, 2, {"exit 1", "entry 2"}},
      {TopState, Request::Local, 0, {"exit 1", "exit 0", "entry 0", "init 0", "entry 1"}},
      {TopState, Request::Local, 4, {"exit 1", "exit 0", "entry 3", "entry 4"}},
      {0, Request::Transit, 5, {"exit 1", "exit 0", "choice 5", "entry 3", "entry 4"}},
      {1, Request::External, 1, {"exit 1", "entry 1"}},
      {1, Request::Transit, 2, {"exit 1", "entry 2"}},
  };
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE("handler " + TestMachine::Name(c.handler) + " target " + std::to_string(c.target));
    // A fresh machine per case places the single handler for event 7 in the state that the case
    // names.
    TestMachine m([&c](TestMachine& m) {
      // Put the handler into the handling state of this case.
      auto request = [&m, &c](DataPtr const&) {
        switch (c.request) {
          case Request::Transit: m.Transit(c.target); break;
          case Request::External: m.TransitExternal(c.target); break;
          case Request::Local: m.TransitLocal(c.target); break;
        }
      };
      m.Traced(TopState);
      m.InitTo(TopState, 0);
      // Only one of these three conditions holds per case, so exactly one state handles event 7.
      if (c.handler == TopState) m.DefineHandler(7, request);
      m.State(0, [&] {
        m.InitTo(0, 1);
        if (c.handler == 0) m.DefineHandler(7, request);
        m.State(1, [&] {
          if (c.handler == 1) m.DefineHandler(7, request);
        });
        m.State(2);
      });
      m.State(3, [&m] {
        m.InitTo(3, 4);
        m.State(4);
      });
      m.DefineChoiceState(5, [&m] {
        m.trace.push_back("choice 5");
        m.Transit(4);
      });
    });
    m.Start();
    // The trace is cleared after Start so that only the actions caused by Dispatch are compared.
    m.trace.clear();
    m.Dispatch(7);
    EXPECT_EQ(m.trace, c.expected);
  }
}

TEST(HsmMachine, ChoiceStatePicksBranchAndStopExitsInnermostFirst) {
  bool goRight = false;
  TestMachine m([&goRight](TestMachine& m) {
    m.Traced(TopState);
    m.InitTo(TopState, 0);
    m.State(0, [&] {
      m.DefineHandler(1, [&m](DataPtr const&) { m.Transit(1); });
    });
    m.DefineChoiceState(1, [&] {
      m.trace.push_back("choice 1");
      // The branch is read at dispatch time, so changing goRight between dispatches changes where
      // the choice leads.
      m.Transit(goRight ? 3 : 2);
    });
    m.State(2, [&] {
      m.DefineHandler(1, [&m](DataPtr const&) { m.Transit(1); });
    });
    m.State(3, [&] {
      // Init of 3 targets the grandchild 5 directly, so 4 is entered on the way but its own init
      // never runs, and "init 4" must not appear.
      m.DefineInit([&m] { m.Transit(5); });  // a grandchild: 4 runs no init
      m.State(4, [&] {
        m.DefineInit([&m] { m.trace.push_back("init 4"); m.Transit(5); });
        m.State(5);
      });
    });
  });
  m.Start();
  m.trace.clear();
  m.Dispatch(1);
  // The handler in 0 exits 0 before the choice runs; the choice then enters 2.
  EXPECT_EQ(m.trace, (Trace{"exit 0", "choice 1", "entry 2"}));
  goRight = true;
  m.trace.clear();
  m.Dispatch(1);
  EXPECT_EQ(m.trace, (Trace{"exit 2", "choice 1", "entry 3", "entry 4", "entry 5"}));
  // The active leaf is 5, and IsIn also holds for its ancestor 4.
  EXPECT_TRUE(m.IsIn(4));

  m.trace.clear();
  m.Stop();
  // Stop exits from the innermost state outward and ends with the top state's exit.
  EXPECT_EQ(m.trace, (Trace{"exit 5", "exit 4", "exit 3", "exit top"}));
}

TEST(HsmMachine, IsInDuringEntryActionsReportsStateReached) {
  std::vector<bool> seen;
  TestMachine m([&seen](TestMachine& m) {
    // Top's init targets grandchild 2 directly. The inits of 0 and 1 are defined because states
    // with sub-states need one, but they do not run.
    m.DefineInit([&m] { m.Transit(2); });
    m.DefineState(0, [&] {
      m.DefineEntry([&] { seen.push_back(m.IsIn(0)); });
      m.DefineInit([&m] { m.Transit(2); });
      m.DefineState(1, [&] {
        m.DefineEntry([&] { seen.push_back(m.IsIn(1)); });
        m.DefineInit([&m] { m.Transit(2); });
        m.DefineState(2, [&] { m.DefineEntry([&] { seen.push_back(m.IsIn(2)); }); });
      });
    });
  });
  m.Start();
  // While 0 and 1 are entered on the way to 2, IsIn of each returns false; only the entry of 2,
  // the reached state, sees true.
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
}

// Event data derives from Data, and the handler recovers the value with dynamic_pointer_cast;
// events sent without data get a null pointer and print plain "A".
struct Payload : Main::Hsm::Data {
  explicit Payload(int v) : value(v) {}
  int value;
};

TEST(HsmMachine, EventsRunToCompletionInQueueOrder) {
  enum : EventId { kKick, kA, kB, kFirst, kUnknown, kPassed };
  TestMachine m([](TestMachine& m) {
    // An entry action dispatches: the event waits until Start has settled.
    m.DefineEntry([&m] {
      m.trace.push_back("entry top");
      m.Dispatch(kA);
    });
    m.InitTo(TopState, 0);
    m.DefineHandler(kPassed, [&m](DataPtr const&) {
      m.trace.push_back("top passed");
      // Passing from the top state drops the event without an error.
      m.Pass();  // dropped at the top
    });
    m.State(0, [&] {
      m.InitTo(0, 1);
      m.DefineHandler(kA, [&m](DataPtr const& d) {
        auto payload = std::dynamic_pointer_cast<Payload const>(d);
        m.trace.push_back(payload ? "A " + std::to_string(payload->value) : "A");
        m.Consume();
      });
      m.DefineHandler(kB, [&m](DataPtr const&) {
        m.trace.push_back("B");
        m.Consume();
      });
      m.DefineHandler(kFirst, [&m](DataPtr const&) {
        m.trace.push_back("first");
        m.Consume();
      });
      m.DefineHandler(kPassed, [&m](DataPtr const&) {
        m.trace.push_back("0 passed");
        m.Pass();
      });
      m.State(1, [&] {
        m.DefineHandler(kKick, [&m](DataPtr const&) {
          m.trace.push_back("kick");
          // Dispatch from a handler only queues; the handler runs to its end, and "kick returns"
          // precedes the transition's actions. DispatchFirst puts kFirst ahead of the queued A 5
          // and B, and the B that entry 2 queues lands last.
          m.Dispatch(kA, std::make_shared<Payload>(5));
          m.Dispatch(kB);
          m.DispatchFirst(kFirst);
          m.Transit(2);
          m.trace.push_back("kick returns");
        });
        m.DefineHandler(kPassed, [&m](DataPtr const&) {
          m.trace.push_back("1 passed");
          m.Pass();
        });
      });
      // State 2 is defined directly rather than through State, so its only traced action is this
      // entry.
      m.DefineState(2, [&] {
        m.DefineEntry([&m] {
          m.trace.push_back("entry 2");
          m.Dispatch(kB);
        });
      });
    });
  });
  m.Start();
  EXPECT_EQ(m.trace,
            (Trace{"entry top", "init top", "entry 0", "init 0", "entry 1", "A"}));

  m.trace.clear();
  m.Dispatch(kKick);
  EXPECT_EQ(m.trace, (Trace{"kick", "kick returns", "exit 1", "entry 2", "first", "A 5", "B", "B"}));

  m.trace.clear();
  m.Dispatch(kUnknown);
  // An event that no state handles is ignored silently.
  EXPECT_TRUE(m.trace.empty());
  m.Dispatch(kPassed);
  // From 2, which has no kPassed handler, the event goes to 0's handler, which passes it to the
  // top.
  EXPECT_EQ(m.trace, (Trace{"0 passed", "top passed"}));
  EXPECT_TRUE(m.IsIn(2));
}

TEST(HsmMachine, EmptyMachineRestsInTopAndDestructionRunsNoExit) {
  int exits = 0;
  {
    // A tree with no sub-states and no init rests in the top state, and Stop runs the top's exit
    // exactly once.
    TestMachine empty([&exits](TestMachine& m) { m.DefineExit([&exits] { ++exits; }); });
    empty.Start();
    EXPECT_TRUE(empty.IsIn(TopState));
    EXPECT_FALSE(empty.IsIn(0));
    empty.Stop();
    EXPECT_EQ(exits, 1);
  }
  exits = 0;
  {
    TestMachine running([&exits](TestMachine& m) {
      m.DefineExit([&exits] { ++exits; });
      m.InitTo(TopState, 0);
      m.DefineState(0, [&] { m.DefineExit([&exits] { ++exits; }); });
    });
    running.Start();
    EXPECT_TRUE(running.IsIn(0));
  }
  // Destroying a started machine without Stop runs no exit actions at all.
  EXPECT_EQ(exits, 0);
}

TEST(HsmGuardFlag, SetsAndClears) {
  bool flag = false;
  // The death cases below show that setting a flag that is already set, or passing null, fails a
  // check.
  Main::SetGuardFlag(&flag, true);
  EXPECT_TRUE(flag);
  Main::SetGuardFlag(&flag, false);
  EXPECT_FALSE(flag);
}

// Each case starts (and drives) a machine that breaks one rule.
struct DeathCase {
  const char* name;
  // The whole setup and the rule break run inside EXPECT_DEATH, which runs this function in a
  // forked child process.
  std::function<void()> run;
};

// Builds a machine and starts it; definition errors and errors in init or entry actions surface
// during Start.
void StartWith(TestMachine::Define define) {
  TestMachine m(std::move(define));
  m.Start();
}

// Starts the example tree with one extra handler for event 9 in state 1, then dispatches 9.
void DispatchIn1(std::function<void(TestMachine&)> handler) {
  TestMachine m([&handler](TestMachine& m) {
    m.InitTo(TopState, 0);
    // Top's handler for 9 is reached only when 1's handler passes, and a plain Transit from a top
    // handler is expected to die ("transit from top handler").
    m.DefineHandler(9, [&m](DataPtr const&) { m.Transit(0); });
    m.State(0, [&] {
      m.InitTo(0, 1);
      m.State(1, [&] { m.DefineHandler(9, [&m, &handler](DataPtr const&) { handler(m); }); });
      m.State(2);
    });
    m.State(3, [&m] {
      m.InitTo(3, 4);
      // The choice 4 that 3's init leads to requests Consume, which a choice may not do; the
      // "choice requests consume" case reaches it through Transit(4).
      m.DefineChoiceState(4, [&m] { m.Consume(); });
    });
  });
  m.Start();
  m.Dispatch(9);
}

TEST(HsmMachineDeathTest, BrokenRulesStopTheProgram) {
  const std::vector<DeathCase> cases = {
      {"state defined twice", [] { StartWith([](TestMachine& m) { m.State(3); m.State(3); }); }},
      {"ordinary then choice",
       [] { StartWith([](TestMachine& m) { m.State(3); m.DefineChoiceState(3, [&m] { m.Transit(3); }); }); }},
      {"negative id", [] { StartWith([](TestMachine& m) { m.State(-1); }); }},
      {"reserved not null",
       [] { StartWith([](TestMachine& m) { static int const x = 0; m.DefineState(0, [] {}, &x); }); }},
      {"sub-states without init", [] { StartWith([](TestMachine& m) { m.State(0, [&m] { m.State(1); }); }); }},
      {"top state without init", [] { StartWith([](TestMachine& m) { m.State(0); }); }},
      {"second entry action", [] { StartWith([](TestMachine& m) { m.Traced(TopState); m.Traced(TopState); }); }},
      {"second handler for one event",
       [] {
         StartWith([](TestMachine& m) {
           m.DefineHandler(1, [&m](DataPtr const&) { m.Consume(); });
           m.DefineHandler(1, [&m](DataPtr const&) { m.Consume(); });
         });
       }},
      {"start inside DefineMachine", [] {
         // self is set before Start, so DefineMachine can call Start on the same machine while
         // Start is already running it.
         TestMachine* self = nullptr;
         TestMachine m([&self](TestMachine&) { self->Start(); });
         self = &m;
         m.Start();
       }},
      {"start twice", [] { TestMachine m(DefineExampleTree); m.Start(); m.Start(); }},
      {"start after stop", [] { TestMachine m(DefineExampleTree); m.Start(); m.Stop(); m.Start(); }},
      {"stop before start", [] { TestMachine m(DefineExampleTree); m.Stop(); }},
      {"is-in before start", [] { TestMachine m(DefineExampleTree); (void)m.IsIn(TopState); }},
      {"is-in of no state", [] { TestMachine m(DefineExampleTree); m.Start(); (void)m.IsIn(-2); }},
      {"dispatch before start", [] { TestMachine m(DefineExampleTree); m.Dispatch(1); }},
      {"exit action queues during stop",
       [] {
         // The exit action queues an event while Stop runs, which must fail.
         TestMachine m([](TestMachine& m) { m.DefineExit([&m] { m.Dispatch(1); }); });
         m.Start();
         m.Stop();
       }},
      {"definition after start", [] { DispatchIn1([](TestMachine& m) { m.DefineEntry([] {}); }); }},
      {"handler requests nothing", [] { DispatchIn1([](TestMachine&) {}); }},
      {"two requests", [] { DispatchIn1([](TestMachine& m) { m.Consume(); m.Pass(); }); }},
      {"negative target", [] { DispatchIn1([](TestMachine& m) { m.Transit(-1); }); }},
      {"transit to handling state", [] { DispatchIn1([](TestMachine& m) { m.Transit(1); }); }},
      {"transit to ancestor", [] { DispatchIn1([](TestMachine& m) { m.Transit(0); }); }},
      {"external off the line", [] { DispatchIn1([](TestMachine& m) { m.TransitExternal(2); }); }},
      {"local to leaf itself", [] { DispatchIn1([](TestMachine& m) { m.TransitLocal(1); }); }},
      {"transit from top handler", [] { DispatchIn1([](TestMachine& m) { m.Pass(); }); }},
      {"choice requests consume", [] { DispatchIn1([](TestMachine& m) { m.Transit(4); }); }},
      {"init on a leaf",
       [] { StartWith([](TestMachine& m) { m.InitTo(TopState, 0); m.State(0, [&m] { m.InitTo(0, 0); }); }); }},
      {"init targets non-descendant",
       [] {
         StartWith([](TestMachine& m) {
           m.InitTo(TopState, 0);
           m.State(0, [&m] { m.InitTo(0, 2); m.State(1); });
           m.State(2);
         });
       }},
      {"entry action requests outcome",
       [] { StartWith([](TestMachine& m) { m.DefineEntry([&m] { m.Consume(); }); }); }},
      {"guard flag already set", [] { bool f = true; Main::SetGuardFlag(&f, true); }},
      {"guard flag null", [] { Main::SetGuardFlag(nullptr, true); }},
  };
  for (const DeathCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case must end the program with a message containing "Check failed".
    EXPECT_DEATH(c.run(), "Check failed");
  }
}

}  // namespace
