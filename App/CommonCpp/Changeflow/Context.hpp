// A change-flow context: one change transaction of the change-flow graph.
//
// The node that starts a change makes a context naming itself as the origin and
// passes it to every node operation of the change; every signal emitted during
// the change travels with it. The context records the nodes reached by signals
// in the current cycle (the touched nodes), keeps them alive until the cycle
// ends, tells each node when it is first touched and, when the outermost
// emission ends, tells every touched node once more, last touched first.
//
// An inert context has no origin; emitting through it delivers nothing.
//
// Contexts are made, and signals emitted, on the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Main::Changeflow {

class NodeBase;
class Context;

using ContextPtr = std::shared_ptr<Context>;

// A real context whose origin is `origin`, which GetOrigin answers. Delivery
// never looks at it: it tells listeners where the change came from, and a node
// that ignores its own changes compares it with itself. A node that starts a
// change passes its own shared pointer; a caller that is no node (a controller,
// a timer) passes nullptr, so that every listener takes the change as coming
// from elsewhere; a caller that changes a node on its behalf may name that node.
ContextPtr MakeContext(std::shared_ptr<NodeBase> const& origin);
// A context that makes every emission through it deliver nothing.
ContextPtr MakeInertContext();

class Context {
  struct Token {
    explicit Token() = default;
  };

 public:
  // Use MakeContext or MakeInertContext.
  Context(Token, uint32_t kind, std::shared_ptr<NodeBase> origin);

  Context(Context const&) = delete;
  Context& operator=(Context const&) = delete;

  bool IsReal() const { return kind_ == 0; }
  bool IsInert() const { return kind_ != 0; }
  // The node that started the change; empty for an inert context.
  std::shared_ptr<NodeBase> GetOrigin() const { return origin_; }

  // Used by signal delivery: Emit opens one scope around its deliveries, and
  // each delivery touches its listener first. Closing the outermost scope ends
  // the cycle.
  void BeginScope();
  void EndScope();
  void Touch(std::shared_ptr<NodeBase> const& node);

 private:
  friend ContextPtr MakeContext(std::shared_ptr<NodeBase> const& origin);
  friend ContextPtr MakeInertContext();

  uint32_t const kind_;
  std::shared_ptr<NodeBase> const origin_;
  int64_t depth_ = 0;
  std::vector<std::shared_ptr<NodeBase>> touchedList_;
  std::unordered_set<std::shared_ptr<NodeBase>> touchedSet_;
};

}  // namespace Main::Changeflow
