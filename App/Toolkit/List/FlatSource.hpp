// Main::Ui::List::FlatSource: the part of a source that is the same for every
// flat list, one section and no section headers. A screen's source derives
// from it and answers the rows; asking for a header stops the program.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Check.hpp"
#include "Toolkit/List/LogicalId.hpp"
#include "Toolkit/List/Source.hpp"

namespace Main::Ui::List {

class FlatSource : public virtual Source {
 public:
  // Empty, as the list expects of every new id; it fills it itself.
  SectionLogicalIdPtr MakeSectionLogicalId() override { return SectionLogicalIdPtr(new SingleSectionLogicalId()); }
  int64_t GetSectionCount() override { return 1; }
  void FillSectionLogicalId(SectionLogicalId* id, int64_t section) override { FillSingleSectionLogicalId(id, section); }
  bool IsSectionLogicalIdValid(SectionLogicalId const* id) override { return IsSingleSectionLogicalIdValid(id); }
  int64_t FindSectionIndex(SectionLogicalId const* id) override { return FindSingleSectionIndex(id); }
  uint64_t GetSectionHeaderKind(int64_t /*section*/) override {
    CHECK(false);
    return 0;
  }
  ViewMaker GetSectionHeaderViewMaker(uint64_t /*kind*/) override {
    CHECK(false);
    return {};
  }
  void ConfigureSectionHeaderView(std::shared_ptr<SectionHeaderView> const& /*view*/, int64_t /*section*/) override {
    CHECK(false);
  }
};

// A filled row id of the source's own type; a null id, one of another type or
// an empty one stops the program.
template <class T>
GenericRowLogicalId<T> const* CastFilledRowId(RowLogicalId const* id) {
  CHECK(id != nullptr);
  auto const* row = dynamic_cast<GenericRowLogicalId<T> const*>(id);
  CHECK(row != nullptr);
  CHECK(!row->IsEmpty());
  return row;
}

}  // namespace Main::Ui::List
