// Views of a list waiting for reuse, detached from the document, stacked per
// category and kind: a view made for one kind is only reused for that kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Main::Ui {
class View;
}

namespace Main::Ui::List {

enum class ViewCategory : uint32_t {
  SectionHeader = 0,
  Row = 1,
  // Always kind 0.
  Separator = 2,
};

class ViewPool {
 public:
  // The most recently put view of the key, taken off its stack; null when there is none.
  std::shared_ptr<View> TakeView(ViewCategory category, uint64_t kind);
  // A null view stops the program.
  void PutView(ViewCategory category, uint64_t kind, std::shared_ptr<View> view);
  // Keeps at most 2 idle headers and 3 idle rows per kind (the most recently
  // put ones go); separators are not trimmed.
  void TrimViews();
  void Clear();
  // Idle views of a key.
  size_t GetCount(ViewCategory category, uint64_t kind) const;

 private:
  struct Key {
    ViewCategory category;
    uint64_t kind;
    friend bool operator==(Key const&, Key const&) = default;
  };
  struct KeyHash {
    size_t operator()(Key const& key) const noexcept;
  };

  std::unordered_map<Key, std::vector<std::shared_ptr<View>>, KeyHash> stacks_;
};

}  // namespace Main::Ui::List
