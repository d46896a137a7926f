// Main::Ui::List::Source: everything the list view knows about its content.
// The list owns no data; the screens implement this interface. Sections and
// rows are signed 64-bit indices; a view kind is an unsigned 64-bit number
// chosen by the source. Main thread only.
//
// What the list guarantees: GetMetrics before every geometry computation; one
// MakeSectionLogicalId and two MakeRowLogicalId (for its place and for the row
// that holds the keyboard focus) when the source is attached;
// ids are filled only with indices inside the counts answered in the same
// pass; the validity question before the matching find question; for a view:
// kind, then maker (only when no reusable view of that kind is at hand), then
// configure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/List/LogicalId.hpp"
#include "Toolkit/List/Metrics.hpp"
#include "Toolkit/List/Position.hpp"

namespace Main::Ui {
class View;
}

namespace Main::Ui::List {

class RowView;
class SectionHeaderView;

// Makes a new, initialised view of one kind: a RowView for a row kind, a
// SectionHeaderView for a header kind.
using ViewMaker = std::function<std::shared_ptr<View>()>;

class Source : public virtual Interface {
 public:
  virtual Metrics const& GetMetrics() = 0;
  // New, empty ids of the source's own types.
  virtual SectionLogicalIdPtr MakeSectionLogicalId() = 0;
  virtual RowLogicalIdPtr MakeRowLogicalId() = 0;

  virtual int64_t GetSectionCount() = 0;
  virtual void FillSectionLogicalId(SectionLogicalId* id, int64_t section) = 0;
  // Never asked with an empty id.
  virtual bool IsSectionLogicalIdValid(SectionLogicalId const* id) = 0;
  // Asked only after IsSectionLogicalIdValid answered true.
  virtual int64_t FindSectionIndex(SectionLogicalId const* id) = 0;
  virtual uint64_t GetSectionHeaderKind(int64_t section) = 0;
  virtual ViewMaker GetSectionHeaderViewMaker(uint64_t kind) = 0;
  virtual void ConfigureSectionHeaderView(std::shared_ptr<SectionHeaderView> const& view, int64_t section) = 0;

  virtual int64_t GetRowCount(int64_t section) = 0;
  virtual void FillRowLogicalId(RowLogicalId* id, int64_t section, int64_t row) = 0;
  virtual bool IsRowLogicalIdValid(RowLogicalId const* id) = 0;
  // Asked only after IsRowLogicalIdValid answered true; the list takes the row
  // index of the answer with the section index of FindSectionIndex.
  virtual RowPosition FindRowPosition(RowLogicalId const* id) = 0;
  virtual uint64_t GetRowViewKind(int64_t section, int64_t row) = 0;
  virtual ViewMaker GetRowViewMaker(uint64_t kind) = 0;
  virtual void ConfigureRowView(std::shared_ptr<RowView> const& view, int64_t section, int64_t row) = 0;

  // The row to show as selected, if any.
  virtual std::optional<RowPosition> GetSelectedRowQ() = 0;
  // During a press: which row shows as pressed, given the one that does now
  // and the one under the pointer.
  virtual std::optional<RowPosition> ResolvePressedRowQ(std::optional<RowPosition> current,
                                                        std::optional<RowPosition> underPointer) = 0;
  // The press ended on the row (empty: on none); sameAsSelection when that row
  // was already the selected one before the press.
  virtual void HandleRowClicked(bool sameAsSelection, std::optional<RowPosition> row) = 0;
};

// The three section-id operations of a source with exactly one section. A null
// id, an id of another type, a section other than 0 or (for the last two) an
// empty id stops the program.
SingleSectionLogicalId* FillSingleSectionLogicalId(SectionLogicalId* id, int64_t section);
bool IsSingleSectionLogicalIdValid(SectionLogicalId const* id);
int64_t FindSingleSectionIndex(SectionLogicalId const* id);

}  // namespace Main::Ui::List
