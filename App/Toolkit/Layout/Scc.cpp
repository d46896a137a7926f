#include "Toolkit/Layout/Scc.hpp"

#include <algorithm>
#include <utility>

#include "CommonCpp/Check.hpp"

namespace Main::Ui::Framer {

namespace {

using Edges = std::unordered_set<uint64_t>;
using Graph = std::vector<Edges>;

struct NodeState {
  uint64_t node = 0;
  int64_t index = -1;    // discovery number; -1 while unvisited
  int64_t lowLink = -1;  // -1 while unvisited
  bool onStack = false;
};

struct Context {
  explicit Context(Graph const& g) : graph(g) {}

  Graph const& graph;
  std::vector<NodeState> states;
  uint64_t counter = 0;
  std::vector<NodeState*> stack;
  std::vector<Edges> result;
};

// One StrongConnect step in progress: its node and the next of its edges.
struct Frame {
  NodeState* state;
  Edges::const_iterator next;
  Edges::const_iterator end;
};

int64_t MinLinkIndex(int64_t a, int64_t b) {
  CHECK(a != -1 && b != -1);
  return std::min(a, b);
}

void Discover(Context& context, NodeState& v, std::vector<Frame>& frames) {
  v.index = static_cast<int64_t>(context.counter);
  v.lowLink = v.index;
  context.counter += 1;
  context.stack.push_back(&v);
  v.onStack = true;
  Edges const& edges = context.graph.at(v.node);
  frames.push_back(Frame{&v, edges.begin(), edges.end()});
}

// With v the root of its component, pops the component off the stack.
void CompleteIfRoot(Context& context, NodeState& v) {
  if (v.lowLink != v.index) {
    return;
  }
  Edges component;
  component.max_load_factor(1.0f);
  for (;;) {
    NodeState* const w = context.stack.back();
    context.stack.pop_back();
    w->onStack = false;
    component.insert(w->node);
    if (w == &v) {
      break;
    }
  }
  context.result.push_back(std::move(component));
}

// Tarjan's recursive step, with the recursion held in a stack of frames so
// that a long chain of first visits cannot exhaust the call stack. It visits
// the edges and completes the components in the order of the recursive form.
void StrongConnect(Context& context, NodeState& root) {
  std::vector<Frame> frames;
  Discover(context, root, frames);
  while (!frames.empty()) {
    Frame& frame = frames.back();
    NodeState& v = *frame.state;
    if (frame.next != frame.end) {
      uint64_t const w = *frame.next;
      ++frame.next;
      NodeState& next = context.states.at(w);
      if (next.index == -1) {
        Discover(context, next, frames);  // frame is invalid from here on
      } else if (next.onStack) {
        v.lowLink = MinLinkIndex(v.lowLink, next.index);
      }
      continue;
    }
    // v's edges are done: it returns to the step that discovered it.
    CompleteIfRoot(context, v);
    frames.pop_back();
    if (!frames.empty()) {
      NodeState& caller = *frames.back().state;
      caller.lowLink = MinLinkIndex(caller.lowLink, v.lowLink);
    }
  }
}

}  // namespace

std::vector<std::unordered_set<uint64_t>> FindStronglyConnectedComponents(Graph const& graph) {
  Context context(graph);
  context.states.reserve(graph.size());
  for (uint64_t i = 0; i < graph.size(); ++i) {
    context.states.push_back(NodeState{.node = i, .index = -1, .lowLink = -1, .onStack = false});
  }
  for (NodeState& state : context.states) {
    if (state.index == -1) {
      StrongConnect(context, state);
    }
  }
  return std::move(context.result);
}

}  // namespace Main::Ui::Framer
