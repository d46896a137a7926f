/*
 * Tests FindStronglyConnectedComponents, which takes a graph as one set of successor indices per
 * node and returns its strongly connected components, each listed only after every component it
 * reaches. Fixed cases pin the exact order, a recursive Tarjan written here is the reference for
 * random graphs, a separate reachability computation checks the grouping, long chains check depth,
 * and an edge to a missing node must throw.
 */
#include "Toolkit/Layout/Scc.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace Main::Ui::Framer {
namespace {

using Graph = std::vector<std::unordered_set<uint64_t>>;
using Components = std::vector<std::unordered_set<uint64_t>>;

TEST(SccTest, ComponentsComeInCompletionOrder) {
  struct Case {
    char const* name;
    Graph graph;
    Components expected;
  };
  // In "edge to a later node" node 1 completes before node 0 that points to it, so {1} comes
  // first; a self-loop alone keeps a node single.
  std::vector<Case> const cases = {
      {"no nodes", {}, {}},
      {"one node", {{}}, {{0}}},
      {"edge to a later node", {{1}, {}}, {{1}, {0}}},
      {"two-node cycle and a node reading it", {{1}, {0}, {0}}, {{0, 1}, {2}}},
      {"three unconnected nodes", {{}, {}, {}}, {{0}, {1}, {2}}},
      {"self-loop", {{0}}, {{0}}},
      {"self-loops beside an edge", {{0, 1}, {1}}, {{1}, {0}}},
      {"three-node cycle", {{1}, {2}, {0}}, {{0, 1, 2}}},
      {"chain forwards", {{1}, {2}, {3}, {}}, {{3}, {2}, {1}, {0}}},
      {"chain backwards", {{}, {0}, {1}, {2}}, {{0}, {1}, {2}, {3}}},
      {"two cycles and a lone node", {{1}, {0}, {}, {4}, {3}}, {{0, 1}, {2}, {3, 4}}},
      {"cycle reading a cycle", {{1}, {0, 2}, {3}, {2}}, {{2, 3}, {0, 1}}},
      {"cycle closed late", {{1}, {2}, {3}, {1}}, {{1, 2, 3}, {0}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindStronglyConnectedComponents(c.graph), c.expected);
  }
}

// The recursive form, step by step as the algorithm is usually written: the
// function under test must give the same components in the same order.
Components RecursiveTarjan(Graph const& graph) {
  // An index of -1 marks a node not yet visited; lowLink is the smallest index reached through
  // nodes still on the stack.
  struct State {
    int64_t index = -1;
    int64_t lowLink = -1;
    bool onStack = false;
  };
  std::vector<State> states(graph.size());
  std::vector<uint64_t> stack;
  int64_t counter = 0;
  Components result;
  // Held in a std::function so the lambda can call itself.
  std::function<void(uint64_t)> strongConnect = [&](uint64_t v) {
    states[v].index = states[v].lowLink = counter++;
    stack.push_back(v);
    states[v].onStack = true;
    for (uint64_t const w : graph[v]) {
      // An unvisited successor is explored first and passes up its lowLink; a visited one still on
      // the stack lowers lowLink to its index, while one already placed in a component is ignored.
      if (states[w].index == -1) {
        strongConnect(w);
        states[v].lowLink = std::min(states[v].lowLink, states[w].lowLink);
      } else if (states[w].onStack) {
        states[v].lowLink = std::min(states[v].lowLink, states[w].index);
      }
    }
    // A node whose lowLink equals its own index roots a component, so the stack is popped down to
    // and including it.
    if (states[v].lowLink == states[v].index) {
      std::unordered_set<uint64_t> component;
      uint64_t w = 0;
      do {
        w = stack.back();
        stack.pop_back();
        states[w].onStack = false;
        component.insert(w);
      } while (w != v);
      result.push_back(component);
    }
  };
  // Roots are tried in index order, giving components in the same order as the fixed cases above.
  for (uint64_t v = 0; v < graph.size(); ++v) {
    if (states[v].index == -1) {
      strongConnect(v);
    }
  }
  return result;
}

// Which nodes each node reaches (itself included).
std::vector<std::vector<bool>> Reachability(Graph const& graph) {
  size_t const n = graph.size();
  std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
  for (size_t from = 0; from < n; ++from) {
    // An explicit stack from each start node; the n by n table is small for the at most 40 nodes
    // used below.
    std::vector<uint64_t> todo = {from};
    reach[from][from] = true;
    while (!todo.empty()) {
      uint64_t const v = todo.back();
      todo.pop_back();
      for (uint64_t const w : graph[v]) {
        if (!reach[from][w]) {
          reach[from][w] = true;
          todo.push_back(w);
        }
      }
    }
  }
  return reach;
}

// Random graphs from sparse to dense: each node is in exactly one component,
// two nodes share one exactly when each reaches the other, every edge between
// components points to an earlier one, and the order is the recursive form's.
TEST(SccTest, RandomGraphsAreSplitAndOrderedAsTarjanDoes) {
  uint32_t seed = 7;
  // A linear congruential step with a fixed seed, so every run builds the same 60 graphs; the
  // shift drops the low bits, which vary least.
  auto random = [&seed](uint32_t bound) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % bound;
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    size_t const n = 1 + random(40);
    // Between 50 and 299 edge draws per hundred nodes: with n = 10 and 150 that is 15 draws, and a
    // repeated edge is kept once by the set, so a graph may have fewer edges.
    uint32_t const edgesPerHundredNodes = 50 + random(250);
    Graph graph(n);
    for (size_t e = 0; e < n * edgesPerHundredNodes / 100; ++e) {
      graph[random(static_cast<uint32_t>(n))].insert(random(static_cast<uint32_t>(n)));
    }
    Components const components = FindStronglyConnectedComponents(graph);
    EXPECT_EQ(components, RecursiveTarjan(graph));

    // -1 marks a node with no component yet, so a node seen twice fails the check below and one
    // never seen fails the ASSERT_NE.
    std::vector<int64_t> componentOf(n, -1);
    for (size_t c = 0; c < components.size(); ++c) {
      EXPECT_FALSE(components[c].empty());
      for (uint64_t const node : components[c]) {
        ASSERT_LT(node, n);
        EXPECT_EQ(componentOf[node], -1) << node;
        componentOf[node] = static_cast<int64_t>(c);
      }
    }
    std::vector<std::vector<bool>> const reach = Reachability(graph);
    for (size_t a = 0; a < n; ++a) {
      ASSERT_NE(componentOf[a], -1) << a;
      for (size_t b = 0; b < n; ++b) {
        // Two nodes share a component exactly when each reaches the other.
        EXPECT_EQ(componentOf[a] == componentOf[b], reach[a][b] && reach[b][a]) << a << " " << b;
      }
      for (uint64_t const b : graph[a]) {
        // An edge stays inside its component or points to one listed earlier.
        EXPECT_LE(componentOf[b], componentOf[a]) << a << " -> " << b;
      }
    }
  }
}

// Graphs far larger than any layout's, with first-visit chains as long as the
// graph: they must not exhaust the call stack.
TEST(SccTest, LongChainsAndCycles) {
  // A search that nests one call per node would go 200,000 calls deep on this chain.
  size_t const n = 200'000;
  Graph chain(n);
  for (uint64_t i = 0; i + 1 < n; ++i) {
    chain[i].insert(i + 1);
  }
  Components const singles = FindStronglyConnectedComponents(chain);
  ASSERT_EQ(singles.size(), n);
  // The chain's last node completes first, so component i holds node n - 1 - i.
  EXPECT_EQ(singles.front(), std::unordered_set<uint64_t>{n - 1});
  EXPECT_EQ(singles.back(), std::unordered_set<uint64_t>{0});
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(singles[i], std::unordered_set<uint64_t>{n - 1 - i}) << i;
  }

  Graph cycle = chain;
  // Closing the chain back to node 0 puts every node in one component.
  cycle[n - 1].insert(0);
  Components const one = FindStronglyConnectedComponents(cycle);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].size(), n);
}

TEST(SccTest, EdgeBeyondTheLastNodeThrowsOutOfRange) {
  // Node 1 does not exist in a one-node graph, and node 2 is missing from the second graph; both
  // calls must throw std::out_of_range.
  EXPECT_THROW(FindStronglyConnectedComponents({{1}}), std::out_of_range);
  EXPECT_THROW(FindStronglyConnectedComponents({{1}, {0, 2}}), std::out_of_range);
}

}  // namespace
}  // namespace Main::Ui::Framer
