#include "Toolkit/Layout/Cache.hpp"

#include "Toolkit/View/View.hpp"

namespace Main::Ui::Framer {

namespace {

template <class T>
void TrimToLimit(std::list<T>& list) {
  if (list.size() > kCacheListLimit) {
    list.erase(std::next(list.begin(), static_cast<std::ptrdiff_t>(kCacheListLimit)), list.end());
  }
}

template <class T>
void MoveToFront(std::list<T>& list, typename std::list<T>::iterator it) {
  if (it != list.begin()) {
    list.splice(list.begin(), list, it);
  }
}

}  // namespace

AttributeSets GetViewAttributeSets(ViewsMap const& views) {
  AttributeSets sets;
  sets.max_load_factor(1.0f);
  for (auto const& [name, view] : views) {
    sets.emplace(name, view != nullptr ? view->GetLayoutAttributes() : nullptr);
  }
  return sets;
}

bool AreFlagsEqual(Parser::Flags const& a, Parser::Flags const& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (auto const& [name, value] : a) {
    auto const found = b.find(name);
    if (found == b.end() || found->second != value) {
      return false;
    }
  }
  return true;
}

bool AreViewAttributeSetsEqual(AttributeSets const& a, AttributeSets const& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (auto const& [name, set] : a) {
    auto const found = b.find(name);
    if (found == b.end() || found->second != set) {
      return false;
    }
  }
  return true;
}

bool DoGeometriesMatch(Rect const& a, Unit unitA, double scaleA, Rect const& b, Unit unitB, double scaleB) {
  return IsNearlyEqual(a, b) && unitA == unitB && IsNearlyEqual(scaleA, scaleB);
}

std::shared_ptr<Cache> MakeCache() {
  auto cache = std::make_shared<Cache>();
  cache->compiled.max_load_factor(1.0f);
  cache->results.max_load_factor(1.0f);
  return cache;
}

void ClearCacheResults(Cache& cache) {
  std::unordered_map<Main::String, std::list<ResultGroup>> empty;
  empty.max_load_factor(1.0f);
  cache.results.swap(empty);
}

CompiledEntry* FindCompiledEntry(Cache& cache, Main::String const& text, Parser::Flags const& flags,
                                 AttributeSets const& attributeSets) {
  std::list<CompiledEntry>& list = cache.compiled[text];
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (AreFlagsEqual(it->flags, flags) && AreViewAttributeSetsEqual(it->attributeSets, attributeSets)) {
      MoveToFront(list, it);
      return &list.front();
    }
  }
  return nullptr;
}

CompiledEntry& InsertCompiledEntry(Cache& cache, Main::String const& text, CompiledEntry entry) {
  std::list<CompiledEntry>& list = cache.compiled[text];
  list.push_front(std::move(entry));
  TrimToLimit(list);
  return list.front();
}

ResultGroup& ProvideResultGroup(Cache& cache, Main::String const& text, Parser::Flags const& flags,
                                AttributeSets const& attributeSets) {
  std::list<ResultGroup>& list = cache.results[text];
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (AreFlagsEqual(it->flags, flags) && AreViewAttributeSetsEqual(it->attributeSets, attributeSets)) {
      MoveToFront(list, it);
      return list.front();
    }
  }
  list.push_front(ResultGroup{flags, attributeSets, {}});
  TrimToLimit(list);
  return list.front();
}

std::shared_ptr<Result> FindResult(ResultGroup& group, Rect const& rect, Unit unit, double scale) {
  for (auto it = group.entries.begin(); it != group.entries.end(); ++it) {
    if (DoGeometriesMatch(it->rect, it->unit, it->scale, rect, unit, scale)) {
      MoveToFront(group.entries, it);
      return group.entries.front().result;
    }
  }
  return nullptr;
}

void InsertResult(ResultGroup& group, ResultEntry entry) {
  group.entries.push_front(std::move(entry));
  TrimToLimit(group.entries);
}

}  // namespace Main::Ui::Framer
