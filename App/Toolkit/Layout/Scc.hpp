// Strongly connected components of a dependency graph, by Tarjan's algorithm.
// The layout compiler numbers its equations 0 to n-1 and gives each the set of
// equations it reads; the components come back in the order the algorithm
// completes them, which puts every component after all components it can
// reach: what an equation reads comes before it. A component of more than one
// node is a dependency cycle. A node with an edge to itself is a component of
// one node like any other: the caller finds self-edges itself.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace Main::Ui::Framer {

// graph[i] holds the nodes that node i has an edge to; each must be below
// graph.size(), an edge to a node beyond the last throws std::out_of_range.
// Nodes are started in index order and edges followed in their set's order.
// Every node is in exactly one component; an empty graph gives no components.
std::vector<std::unordered_set<uint64_t>> FindStronglyConnectedComponents(
    std::vector<std::unordered_set<uint64_t>> const& graph);

}  // namespace Main::Ui::Framer
