// Change-flow nodes and signals.
//
// A node publishes a change by emitting a named signal, with optional data,
// through a change-flow context; other nodes subscribe to it by signal name and
// receive each matching signal through Changeflow_HandleSignal. Listeners are
// served in the order in which they first subscribed, each at most once per
// emission. The subscription name ".Any" matches every signal of the source,
// ".AnyOther" every signal that the subscription does not name otherwise.
//
// Nodes are owned by shared pointers before they subscribe, are subscribed to
// or emit, and are used on the main thread only.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/String.hpp"

namespace Main::Changeflow {

// Data key -> address of a constant value owned by the emitter for the duration
// of the emission. Each key stands for one value type fixed by the emitting node;
// receivers keep no pointer beyond Changeflow_HandleSignal.
using SignalData = std::unordered_map<Main::String, void const*>;

// Reserved names, made once and kept until the process ends.
Main::String const& AnySignalName();       // ".Any": subscription only, never emitted
Main::String const& AnyOtherSignalName();  // ".AnyOther": subscription only, never emitted
Main::String const& GenericSignalName();   // ".Generic": "something changed"

class NodeBase : public std::enable_shared_from_this<NodeBase> {
 public:
  NodeBase(NodeBase const&) = delete;
  NodeBase& operator=(NodeBase const&) = delete;

  // The node has been touched for the first time in the context's current cycle;
  // runs just before its first Changeflow_HandleSignal of the cycle.
  virtual void Changeflow_HandleTouch(Context& context);
  // The outermost scope of the cycle in which the node was touched has closed.
  virtual void Changeflow_HandleContextEnd(Context& context);
  // A signal of a node that this node listens to. `matchedKey` is the name under
  // which it matched: the signal itself, ".Any" or ".AnyOther". Delivery does not
  // look at the context's origin: a listener that ignores its own changes
  // compares context.GetOrigin() with itself.
  virtual void Changeflow_HandleSignal(Context& context, std::shared_ptr<NodeBase> const& source,
                                       Main::String const& signal, Main::String const& matchedKey,
                                       SignalData const& data);

  // Subscribes `listener` to one signal name of this node. ".Any" stands alone in
  // a subscription; adding a name already held changes nothing.
  void AddListener(std::shared_ptr<NodeBase> const& listener, Main::String const& signal);
  // Removes the listener's whole subscription, which must exist.
  void RemoveListener(std::shared_ptr<NodeBase> const& listener);
  // Removes one name; the subscription goes when no name remains.
  void RemoveListener(std::shared_ptr<NodeBase> const& listener, Main::String const& signal);

  // Delivers the signal to the matching listeners, in subscription order.
  void Emit(Context& context, Main::String const& signal, SignalData const& data);
  void EmitWithoutData(Context& context, Main::String const& signal);

 protected:
  NodeBase() = default;
  // Not virtual: nodes are destroyed through Main::Interface.
  ~NodeBase() = default;

 private:
  struct Subscription {
    std::weak_ptr<NodeBase> listener;
    std::unordered_set<Main::String> names;
    bool removed = false;
  };

  // Index of the listener's subscription, or -1.
  ptrdiff_t FindListenerIndex(std::shared_ptr<NodeBase> const& listener) const;
  void EraseSubscription(ptrdiff_t index);

  // Shared, so that an emission walks a snapshot of the table and notices
  // subscriptions removed by a delivery.
  std::vector<std::shared_ptr<Subscription>> listeners_;
};

}  // namespace Main::Changeflow
