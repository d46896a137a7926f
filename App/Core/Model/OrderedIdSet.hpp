// Main::OrderedIdSet: place ids in the order in which they were added, with a
// membership set for quick tests.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace Main {

class OrderedIdSet {
 public:
  OrderedIdSet();

  // Adding an id that is present stops the program.
  void Add(int64_t id);
  // Removing an id that is absent stops the program; the others keep their order.
  void Remove(int64_t id);
  void Clear();

  bool Contains(int64_t id) const { return members_.find(id) != members_.end(); }
  int64_t GetCount() const { return static_cast<int64_t>(order_.size()); }
  bool IsEmpty() const { return order_.empty(); }
  // The ids in the order of adding.
  std::vector<int64_t> const& GetIds() const { return order_; }

 private:
  std::vector<int64_t> order_;
  std::unordered_set<int64_t> members_;
};

}  // namespace Main
