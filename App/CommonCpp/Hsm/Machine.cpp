#include "CommonCpp/Hsm/Machine.hpp"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Hsm/GuardFlag.hpp"
#include "CommonCpp/Threading.hpp"

namespace Main::Hsm {

namespace {

enum StateKind : uint32_t {
  kOrdinaryState = 0,
  kChoiceState = 1,
};

enum OutcomeKind : uint32_t {
  kNoOutcome = 0,
  kTransit = 1,
  kTransitExternal = 2,
  kTransitLocal = 3,
  kConsume = 4,
  kPass = 5,
};

bool IsTransitionKind(uint32_t kind) {
  return kind == kTransit || kind == kTransitExternal || kind == kTransitLocal;
}

}  // namespace

struct Machine::Imp {
  // Definition tables.
  std::unordered_map<StateId, StateId> parents;
  std::unordered_map<StateId, std::vector<StateId>> subStates;
  std::unordered_map<StateId, uint32_t> kinds;
  std::unordered_map<StateId, Action> entryActions;
  std::unordered_map<StateId, Action> exitActions;
  std::unordered_map<StateId, Action> initActions;
  std::unordered_map<StateId, std::unordered_map<EventId, Handler>> handlers;
  std::unordered_map<StateId, Action> choiceFunctions;

  // Definition context.
  bool defining = false;
  std::vector<StateId> stack;

  // Runtime.
  StateId current = NoState;
  uint32_t outcomeKind = kNoOutcome;
  StateId outcomeTarget = 0;
  std::deque<std::pair<EventId, DataPtr>> queue;
  bool busy = false;
  bool stopped = false;

  // --- Definition helpers ---

  void ClearTables() {
    parents.clear();
    subStates.clear();
    kinds.clear();
    entryActions.clear();
    exitActions.clear();
    initActions.clear();
    handlers.clear();
    choiceFunctions.clear();
  }

  bool IsDefined(StateId state) const { return kinds.find(state) != kinds.end(); }

  uint32_t KindOf(StateId state) const {
    auto const it = kinds.find(state);
    CHECK(it != kinds.end());
    return it->second;
  }

  bool HasSubStates(StateId state) const {
    auto const it = subStates.find(state);
    return it != subStates.end() && !it->second.empty();
  }

  bool HasInit(StateId state) const { return initActions.find(state) != initActions.end(); }

  // A state with sub-states must name the one to enter with its init action.
  void CheckCompleteState(StateId state) const {
    if (HasSubStates(state)) {
      CHECK(HasInit(state));
    }
  }

  // The state being defined, which must be an ordinary state.
  StateId DefinedOrdinaryState() const {
    CHECK(!stack.empty());
    StateId const state = stack.back();
    CHECK(KindOf(state) == kOrdinaryState);
    return state;
  }

  void DefineAnyState(StateId state, uint32_t kind, Action const& function, void const* reserved) {
    CHECK(defining);
    CHECK(state >= 0);
    CHECK(!IsDefined(state));
    CHECK(reserved == nullptr);
    CHECK(!stack.empty());
    StateId const parent = stack.back();
    CHECK(KindOf(parent) == kOrdinaryState);
    CHECK(function);
    parents[state] = parent;
    subStates[parent].push_back(state);
    kinds[state] = kind;
    if (kind == kChoiceState) {
      choiceFunctions[state] = function;
    } else {
      stack.push_back(state);
      function();
      CHECK(!stack.empty() && stack.back() == state);
      stack.pop_back();
    }
    CheckCompleteState(state);
  }

  void DefineAction(std::unordered_map<StateId, Action>& table, Action const& action) {
    CHECK(defining);
    StateId const state = DefinedOrdinaryState();
    CHECK(table.find(state) == table.end());
    CHECK(action);
    table.emplace(state, action);
  }

  // --- Runtime helpers ---

  StateId ParentOf(StateId state) const {
    auto const it = parents.find(state);
    CHECK(it != parents.end());
    return it->second;
  }

  // Whether `ancestor` is a proper ancestor of `state`.
  bool IsAncestor(StateId ancestor, StateId state) const {
    if (state == TopState) {
      return false;
    }
    for (StateId s = ParentOf(state);; s = ParentOf(s)) {
      if (s == ancestor) {
        return true;
      }
      if (s == TopState) {
        return false;
      }
    }
  }

  // The states from the top state down to `state`, both included.
  std::vector<StateId> PathFromTop(StateId state) const {
    std::vector<StateId> path{state};
    while (state != TopState) {
      state = ParentOf(state);
      path.push_back(state);
    }
    std::reverse(path.begin(), path.end());
    return path;
  }

  void CheckNoOutcome() const { CHECK(outcomeKind == kNoOutcome); }

  void ClearOutcome() {
    outcomeKind = kNoOutcome;
    outcomeTarget = 0;
  }

  void RequestOutcome(uint32_t kind, StateId target) {
    CHECK(current != NoState);
    if (IsTransitionKind(kind)) {
      CHECK(target >= 0);
    }
    CheckNoOutcome();
    outcomeKind = kind;
    outcomeTarget = target;
  }

  // Entry and exit actions request nothing.
  void RunPlainAction(std::unordered_map<StateId, Action> const& table, StateId state) {
    auto const it = table.find(state);
    if (it == table.end()) {
      return;
    }
    CheckNoOutcome();
    it->second();
    CheckNoOutcome();
  }

  // Runs the exit action of the current state (not the top state) and makes
  // its parent current.
  void ExitCurrent() {
    CHECK(current >= 0);
    RunPlainAction(exitActions, current);
    current = ParentOf(current);
  }

  void ExitUpTo(StateId state) {
    while (current != state) {
      ExitCurrent();
    }
  }

  // Enters the states strictly between `from` (current) and its descendant
  // `to`, top down. Each entry action runs while the state's parent is still
  // current; no init action runs.
  void EnterBetween(StateId from, StateId to) {
    std::vector<StateId> const path = PathFromTop(to);
    auto it = std::find(path.begin(), path.end(), from);
    CHECK(it != path.end());
    for (++it; it != path.end() && *it != to; ++it) {
      CHECK(ParentOf(*it) == current);
      RunPlainAction(entryActions, *it);
      current = *it;
    }
  }

  // Runs the init action of `state`, which must request Transit to one of its
  // descendants; returns that descendant.
  StateId RunInit(StateId state) {
    auto const it = initActions.find(state);
    CHECK(it != initActions.end());
    CheckNoOutcome();
    it->second();
    CHECK(outcomeKind == kTransit);
    StateId const target = outcomeTarget;
    CHECK(IsDefined(target) && IsAncestor(state, target));
    ClearOutcome();
    return target;
  }

  // Runs the choice function of `state`; returns the transition it requests.
  std::pair<uint32_t, StateId> RunChoice(StateId state) {
    auto const it = choiceFunctions.find(state);
    CHECK(it != choiceFunctions.end());
    CheckNoOutcome();
    it->second();
    CHECK(IsTransitionKind(outcomeKind));
    CHECK(outcomeTarget >= 0);
    std::pair<uint32_t, StateId> const request{outcomeKind, outcomeTarget};
    ClearOutcome();
    return request;
  }

  // Re-settles the current state `state` without exiting or entering it;
  // returns the state to enter and settle next.
  StateId Resettle(StateId state) {
    CHECK(current == state);
    if (KindOf(state) == kChoiceState) {
      auto const [kind, target] = RunChoice(state);
      return CarryOut(state, target, kind);
    }
    CHECK(HasInit(state));
    StateId const target = RunInit(state);
    EnterBetween(state, target);
    return target;
  }

  // Carries out a transition of `kind` to `target` requested by the handling
  // state `handling`; returns the state to enter and settle next, whose parent
  // is then the current state.
  StateId CarryOut(StateId handling, StateId target, uint32_t kind) {
    CHECK(current >= 0);
    CHECK(handling >= TopState);
    if (handling == TopState) {
      CHECK(kind == kTransitLocal);
    }
    CHECK(target >= 0);
    CHECK(IsDefined(target));
    CHECK(IsIn(handling));

    ExitUpTo(handling);
    CHECK(current == handling);

    bool const same = target == handling;
    bool const below = !same && IsAncestor(handling, target);
    bool const above = !same && !below && IsAncestor(target, handling);

    switch (kind) {
      case kTransit: {
        CHECK(!same && !below && !above);
        std::vector<StateId> const toHandling = PathFromTop(handling);
        std::vector<StateId> const toTarget = PathFromTop(target);
        size_t shared = 0;
        while (shared < toHandling.size() && shared < toTarget.size() &&
               toHandling[shared] == toTarget[shared]) {
          ++shared;
        }
        CHECK(shared >= 1);
        StateId const common = toHandling[shared - 1];
        ExitUpTo(common);
        EnterBetween(common, target);
        return target;
      }
      case kTransitExternal: {
        if (same) {
          ExitCurrent();
          return handling;
        }
        if (below) {
          // Leave the handling state, then come back down through it to the
          // target's parent without running the handling state's init action.
          ExitCurrent();
          EnterBetween(current, target);
          return target;
        }
        CHECK(above);
        ExitUpTo(target);
        ExitCurrent();
        return target;
      }
      case kTransitLocal: {
        if (same) {
          return Resettle(handling);
        }
        if (below) {
          EnterBetween(handling, target);
          return target;
        }
        CHECK(above);
        ExitUpTo(target);
        return Resettle(target);
      }
      default:
        CHECK(false);
        return NoState;
    }
  }

  // Enters `state` (whose parent is current) and settles: entry action, then
  // choice functions and init actions down the tree until a state without an
  // init action is reached.
  void EnterAndSettle(StateId state) {
    CHECK(state != NoState);
    if (state == TopState) {
      CHECK(current == NoState);
    } else {
      CHECK(ParentOf(state) == current);
    }
    for (;;) {
      current = state;
      RunPlainAction(entryActions, state);
      if (KindOf(state) == kChoiceState) {
        auto const [kind, target] = RunChoice(state);
        state = CarryOut(state, target, kind);
        CHECK(ParentOf(state) == current);
        continue;
      }
      if (!HasInit(state)) {
        return;
      }
      StateId const target = RunInit(state);
      EnterBetween(state, target);
      state = target;
    }
  }

  bool IsIn(StateId state) const {
    if (state == current) {
      return true;
    }
    return current != TopState && IsAncestor(state, current);
  }

  void RunQueue() {
    while (!busy && !queue.empty()) {
      std::pair<EventId, DataPtr> item = std::move(queue.front());
      queue.pop_front();
      SetGuardFlag(&busy, true);
      RunEvent(item.first, item.second);
      SetGuardFlag(&busy, false);
      item.second.reset();
    }
  }

  void RunEvent(EventId event, DataPtr const& record) {
    CHECK(KindOf(current) == kOrdinaryState);
    StateId handling = current;
    for (;;) {
      auto const stateHandlers = handlers.find(handling);
      if (stateHandlers != handlers.end()) {
        auto const handler = stateHandlers->second.find(event);
        if (handler != stateHandlers->second.end()) {
          CheckNoOutcome();
          handler->second(record);
          uint32_t const kind = outcomeKind;
          CHECK(kind != kNoOutcome);
          if (kind == kConsume) {
            ClearOutcome();
            return;
          }
          if (kind == kPass) {
            ClearOutcome();
            if (handling == TopState) {
              return;
            }
            handling = ParentOf(handling);
            continue;
          }
          StateId const target = outcomeTarget;
          ClearOutcome();
          EnterAndSettle(CarryOut(handling, target, kind));
          return;
        }
      }
      if (handling == TopState) {
        return;  // nobody handles the event: it is dropped
      }
      handling = ParentOf(handling);
    }
  }
};

Machine::Machine() : imp_(std::make_unique<Imp>()) {}

Machine::~Machine() = default;

void Machine::Start() {
  CHECK(IsMainThread());
  Imp& m = *imp_;
  CHECK(!m.defining);
  m.defining = true;
  m.stack.clear();
  m.ClearTables();
  m.stack.push_back(TopState);
  m.kinds[TopState] = kOrdinaryState;

  DefineMachine();

  CHECK(m.defining);
  m.defining = false;
  CHECK(!m.stack.empty() && m.stack.back() == TopState);
  m.stack.pop_back();
  CHECK(m.stack.empty());
  m.CheckCompleteState(TopState);

  CHECK(m.current == NoState);
  m.ClearOutcome();
  m.queue.clear();
  m.busy = false;

  SetGuardFlag(&m.busy, true);
  m.EnterAndSettle(TopState);
  SetGuardFlag(&m.busy, false);

  m.RunQueue();
}

void Machine::Stop() {
  CHECK(IsMainThread());
  Imp& m = *imp_;
  CHECK(m.current != NoState);
  CHECK(!m.stopped);
  CHECK(m.queue.empty());
  // Events dispatched by an exit action must wait in the queue (and then fail
  // the check below) instead of running inside the half-exited machine.
  bool const wasBusy = m.busy;
  m.busy = true;
  for (;;) {
    m.RunPlainAction(m.exitActions, m.current);
    if (m.current == TopState) {
      break;
    }
    m.current = m.ParentOf(m.current);
  }
  m.busy = wasBusy;
  m.stopped = true;
  CHECK(m.queue.empty());
}

bool Machine::IsIn(StateId state) const {
  CHECK(imp_->current != NoState);
  CHECK(state != NoState);
  return imp_->IsIn(state);
}

void Machine::Dispatch(EventId event, DataPtr record) {
  CHECK(IsMainThread());
  Imp& m = *imp_;
  CHECK(m.current != NoState);
  CHECK(!m.stopped);
  m.queue.emplace_back(event, std::move(record));
  m.RunQueue();
}

void Machine::DispatchFirst(EventId event, DataPtr record) {
  CHECK(IsMainThread());
  Imp& m = *imp_;
  CHECK(m.current != NoState);
  CHECK(!m.stopped);
  m.queue.emplace_front(event, std::move(record));
  m.RunQueue();
}

void Machine::DefineState(StateId state, Action const& body, void const* reserved) {
  imp_->DefineAnyState(state, kOrdinaryState, body, reserved);
}

void Machine::DefineChoiceState(StateId state, Action const& choice, void const* reserved) {
  imp_->DefineAnyState(state, kChoiceState, choice, reserved);
}

void Machine::DefineEntry(Action const& action) { imp_->DefineAction(imp_->entryActions, action); }

void Machine::DefineExit(Action const& action) { imp_->DefineAction(imp_->exitActions, action); }

void Machine::DefineInit(Action const& action) { imp_->DefineAction(imp_->initActions, action); }

void Machine::DefineHandler(EventId event, Handler const& handler, void const* reserved) {
  Imp& m = *imp_;
  CHECK(m.defining);
  CHECK(reserved == nullptr);
  StateId const state = m.DefinedOrdinaryState();
  auto& stateHandlers = m.handlers[state];
  CHECK(stateHandlers.find(event) == stateHandlers.end());
  CHECK(handler);
  stateHandlers.emplace(event, handler);
}

void Machine::CheckDefining() const { CHECK(imp_->defining); }

void Machine::Transit(StateId target) { imp_->RequestOutcome(kTransit, target); }

void Machine::TransitExternal(StateId target) { imp_->RequestOutcome(kTransitExternal, target); }

void Machine::TransitLocal(StateId target) { imp_->RequestOutcome(kTransitLocal, target); }

void Machine::Consume() { imp_->RequestOutcome(kConsume, 0); }

void Machine::Pass() { imp_->RequestOutcome(kPass, 0); }

}  // namespace Main::Hsm
