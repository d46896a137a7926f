// Hierarchical state machine base.
//
// A subclass declares a tree of nested states in DefineMachine (entry, exit and
// init actions, choice states, one handler per event and state) and then feeds
// events to it with Dispatch. Each event runs to completion: events dispatched
// while an event (or the entering done by Start) is being carried out wait in
// the queue and run afterwards, in order. Every broken rule is a failed check,
// and so is starting, stopping or dispatching anywhere but on the main thread.
//
// State ids 0 and above belong to the subclass; TopState (-1) is the implicit
// root of every tree and NoState (-2) is the current state before Start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Main::Hsm {

using StateId = int64_t;
using EventId = uint64_t;

inline constexpr StateId TopState = -1;
inline constexpr StateId NoState = -2;

// Base of event records (D_ classes). Handlers get them as shared pointers to
// const; an event without arguments is dispatched with an empty pointer.
class Data {
 public:
  virtual ~Data() {}
};

using DataPtr = std::shared_ptr<Data const>;
using Action = std::function<void()>;
using Handler = std::function<void(DataPtr const&)>;

class Machine {
 public:
  Machine();
  virtual ~Machine();

  Machine(Machine const&) = delete;
  Machine& operator=(Machine const&) = delete;

  // Builds and checks the definition, enters the top state and settles, then
  // runs the events queued meanwhile. A machine starts once.
  void Start();
  // Exits every active state, innermost first, ending with the top state. The
  // queue must be empty before and after; a stopped machine cannot restart.
  void Stop();
  // Whether `state` is the current state or one of its ancestors.
  bool IsIn(StateId state) const;

  // Queue an event at the back (Dispatch) or the front (DispatchFirst) and run
  // the queue unless an event is already being carried out.
  void Dispatch(EventId event, DataPtr record = {});
  void DispatchFirst(EventId event, DataPtr record = {});

 protected:
  // Declares the whole tree; called by Start only.
  virtual void DefineMachine() = 0;

  // Definition operations, only while DefineMachine runs. `reserved` must be null.
  void DefineState(StateId state, Action const& body, void const* reserved = nullptr);
  void DefineChoiceState(StateId state, Action const& choice, void const* reserved = nullptr);
  void DefineEntry(Action const& action);
  void DefineExit(Action const& action);
  void DefineInit(Action const& action);
  void DefineHandler(EventId event, Handler const& handler, void const* reserved = nullptr);
  void CheckDefining() const;

  // Outcomes. A handler requests exactly one; an init action exactly one
  // Transit; a choice function exactly one of the three transition kinds.
  void Transit(StateId target);
  void TransitExternal(StateId target);
  void TransitLocal(StateId target);
  void Consume();
  void Pass();

 private:
  struct Imp;
  std::unique_ptr<Imp> imp_;
};

}  // namespace Main::Hsm
