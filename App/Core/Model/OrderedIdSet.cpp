#include "Core/Model/OrderedIdSet.hpp"

#include <algorithm>

#include "CommonCpp/Check.hpp"

namespace Main {

OrderedIdSet::OrderedIdSet() { members_.max_load_factor(1.0f); }

void OrderedIdSet::Add(int64_t id) {
  CHECK(members_.insert(id).second);
  order_.push_back(id);
}

void OrderedIdSet::Remove(int64_t id) {
  CHECK(members_.erase(id) == 1);
  auto const found = std::find(order_.begin(), order_.end(), id);
  CHECK(found != order_.end());
  order_.erase(found);
}

void OrderedIdSet::Clear() {
  order_.clear();
  members_.clear();
}

}  // namespace Main
