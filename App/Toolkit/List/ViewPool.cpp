/*
 * Idle views are kept in one vector per category and kind, used as a stack. PutView pushes,
 * TakeView pops the latest view, and TrimViews cuts the header and row stacks down to a small
 * fixed count.
 */
#include "Toolkit/List/ViewPool.hpp"

#include <functional>

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui::List {
namespace {

// Idle views kept per kind after a trim; separators are not trimmed.
constexpr size_t kKeptHeaderViews = 2;
constexpr size_t kKeptRowViews = 3;

}  // namespace

size_t ViewPool::KeyHash::operator()(Key const& key) const noexcept {
  // The category fills the low two bits: kind 5 hashes to 5 * 4 + 1 = 21 as a row and to 20 as a
  // header.
  return std::hash<uint64_t>{}(key.kind * 4 + static_cast<uint64_t>(key.category));
}

std::shared_ptr<View> ViewPool::TakeView(ViewCategory category, uint64_t kind) {
  auto const found = stacks_.find(Key{category, kind});
  if (found == stacks_.end() || found->second.empty()) {
    return nullptr;
  }
  std::shared_ptr<View> view = std::move(found->second.back());
  found->second.pop_back();
  return view;
}

void ViewPool::PutView(ViewCategory category, uint64_t kind, std::shared_ptr<View> view) {
  CHECK(view != nullptr);
  stacks_[Key{category, kind}].push_back(std::move(view));
}

void ViewPool::TrimViews() {
  for (auto& [key, stack] : stacks_) {
    // Starts at the stack's own size, so separator stacks are left whole. resize drops views from
    // the back, which keeps the oldest ones.
    size_t kept = stack.size();
    if (key.category == ViewCategory::SectionHeader) {
      kept = kKeptHeaderViews;
    } else if (key.category == ViewCategory::Row) {
      kept = kKeptRowViews;
    }
    if (stack.size() > kept) {
      stack.resize(kept);
    }
  }
}

void ViewPool::Clear() { stacks_.clear(); }

size_t ViewPool::GetCount(ViewCategory category, uint64_t kind) const {
  auto const found = stacks_.find(Key{category, kind});
  return found == stacks_.end() ? 0 : found->second.size();
}

}  // namespace Main::Ui::List
