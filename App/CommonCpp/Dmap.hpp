// Main::Dmap: a two-way table between the values of an enumeration and their
// texts (or paths). Both directions are hash maps; every value and every text
// occurs at most once, and lookups compare bytes (case-sensitive).
#pragma once

#include <optional>
#include <unordered_map>
#include <utility>

#include "CommonCpp/Check.hpp"

namespace Main {

template <class A, class B>
class Dmap {
 public:
  Dmap() {
    forward_.max_load_factor(1.0f);
    backward_.max_load_factor(1.0f);
  }

  // A value or a text that is already present stops the program.
  void Insert(A const& a, B const& b) {
    CHECK(forward_.find(a) == forward_.end());
    CHECK(backward_.find(b) == backward_.end());
    forward_.emplace(a, b);
    backward_.emplace(b, a);
    CHECK(forward_.size() == backward_.size());
  }

  std::optional<B> FindQ(A const& a) const {
    auto const found = forward_.find(a);
    if (found == forward_.end()) {
      return std::nullopt;
    }
    return found->second;
  }

  // The entry of a value that must be present.
  B const& Get(A const& a) const {
    auto const found = forward_.find(a);
    CHECK(found != forward_.end());
    return found->second;
  }

  std::optional<A> FindBackwardQ(B const& b) const {
    auto const found = backward_.find(b);
    if (found == backward_.end()) {
      return std::nullopt;
    }
    return found->second;
  }

  std::unordered_map<A, B> const& GetForward() const { return forward_; }
  std::unordered_map<B, A> const& GetBackward() const { return backward_; }

 private:
  std::unordered_map<A, B> forward_;
  std::unordered_map<B, A> backward_;
};

}  // namespace Main
