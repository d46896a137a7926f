// Logical ids of the list: opaque records in which a list source notes the
// identity of a section or a row, so that the list can find "the same"
// section or row again after the data changed. Only the source that made an id
// can tell what it names; ids have no equality of their own. Every id has one
// owner (UniquePtr: its deleter runs Deinit first when the id is an Initable).
#pragma once

#include <optional>
#include <utility>

#include "CommonCpp/Interface.hpp"

namespace Main::Ui::List {

class LogicalId : public virtual Interface {
 public:
  // True while the id names nothing.
  virtual bool IsEmpty() const = 0;
  // Makes the id name nothing again.
  virtual void Clear() = 0;
};

// Kept apart only by type: a section id is never handed where a row id goes.
class SectionLogicalId : public virtual LogicalId {};
class RowLogicalId : public virtual LogicalId {};

using SectionLogicalIdPtr = UniquePtr<SectionLogicalId>;
using RowLogicalIdPtr = UniquePtr<RowLogicalId>;

// The id of the one section of a flat list; filled by FillSingleSectionLogicalId (Source.hpp).
class SingleSectionLogicalId final : public SectionLogicalId {
 public:
  bool IsEmpty() const override { return empty_; }
  void Clear() override { empty_ = true; }
  void MarkFilled() { empty_ = false; }

 private:
  bool empty_ = true;
};

// Ids that hold one value of T, empty while they hold none.
template <class T>
class GenericSectionLogicalId final : public SectionLogicalId {
 public:
  bool IsEmpty() const override { return !value_.has_value(); }
  void Clear() override { value_.reset(); }
  std::optional<T> const& GetValueQ() const { return value_; }
  void SetValue(T value) { value_ = std::move(value); }

 private:
  std::optional<T> value_;
};

template <class T>
class GenericRowLogicalId final : public RowLogicalId {
 public:
  bool IsEmpty() const override { return !value_.has_value(); }
  void Clear() override { value_.reset(); }
  std::optional<T> const& GetValueQ() const { return value_; }
  void SetValue(T value) { value_ = std::move(value); }

 private:
  std::optional<T> value_;
};

}  // namespace Main::Ui::List
