// A table-driven list source for the list tests: sections of given row counts
// with the metrics a test chooses, stable identities for sections and rows
// (so that a reload after inserting or removing finds them again), row and
// header views that remember what they were configured with, and counters of
// what the list asked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "Toolkit/List/LogicalId.hpp"
#include "Toolkit/List/RowView.hpp"
#include "Toolkit/List/Source.hpp"

namespace Main::Ui::List::Testing {

// A row view that remembers its last configuration and counts its state changes.
class FakeRowView : public RowViewImp {
 public:
  explicit FakeRowView(uint64_t kind) : kind_(kind) {}
  void HandleStateChanged() override {
    RowViewImp::HandleStateChanged();
    ++stateChanges;
  }
  uint64_t GetKind() const { return kind_; }

  std::optional<RowPosition> configuredRow;
  int configureCount = 0;
  int stateChanges = 0;

 private:
  uint64_t kind_;
};

class FakeHeaderView : public SectionHeaderViewImp {
 public:
  explicit FakeHeaderView(uint64_t kind) : kind_(kind) {}
  uint64_t GetKind() const { return kind_; }

  std::optional<int64_t> configuredSection;
  int configureCount = 0;

 private:
  uint64_t kind_;
};

// What the source answers to ResolvePressedRowQ.
enum class PressPolicy {
  FollowPointer,  // the row under the pointer
  KeepSelection,  // the row under the pointer, else the current one
  Never,          // rows never show as pressed
};

class FakeSource : public Source {
 public:
  using SectionId = GenericSectionLogicalId<int64_t>;
  using RowId = GenericRowLogicalId<int64_t>;

  // One section per entry, with that many rows.
  FakeSource(Metrics metrics, std::vector<int64_t> const& rowCounts) : metrics_(std::move(metrics)) {
    for (int64_t count : rowCounts) {
      sections_.push_back(MakeSection(count));
    }
  }

  Metrics& MutableMetrics() { return metrics_; }

  // Changes of the data; identities of the other sections and rows stay.
  void InsertRows(int64_t section, int64_t at, int64_t count) {
    auto& rows = SectionAt(section).rowKeys;
    CHECK(at >= 0 && at <= static_cast<int64_t>(rows.size()));
    std::vector<int64_t> added;
    for (int64_t i = 0; i < count; ++i) {
      added.push_back(nextKey_++);
    }
    rows.insert(rows.begin() + at, added.begin(), added.end());
    indexDirty_ = true;
  }
  void RemoveRows(int64_t section, int64_t at, int64_t count) {
    auto& rows = SectionAt(section).rowKeys;
    CHECK(at >= 0 && count >= 0 && at + count <= static_cast<int64_t>(rows.size()));
    rows.erase(rows.begin() + at, rows.begin() + at + count);
    indexDirty_ = true;
  }
  void MoveRow(int64_t fromSection, int64_t fromRow, int64_t toSection, int64_t toRow) {
    int64_t const key = RowKeyAt(fromSection, fromRow);
    auto& from = SectionAt(fromSection).rowKeys;
    from.erase(from.begin() + fromRow);
    auto& to = SectionAt(toSection).rowKeys;
    CHECK(toRow >= 0 && toRow <= static_cast<int64_t>(to.size()));
    to.insert(to.begin() + toRow, key);
    indexDirty_ = true;
  }
  void InsertSection(int64_t at, int64_t rowCount) {
    CHECK(at >= 0 && at <= static_cast<int64_t>(sections_.size()));
    sections_.insert(sections_.begin() + at, MakeSection(rowCount));
    indexDirty_ = true;
  }
  void RemoveSection(int64_t at) {
    SectionAt(at);
    sections_.erase(sections_.begin() + at);
    indexDirty_ = true;
  }

  // Views: a row's kind (default 0) and a header's kind (default 0).
  std::function<uint64_t(int64_t section, int64_t row)> rowKindOf;
  std::function<uint64_t(int64_t section)> headerKindOf;

  // Selection and clicks.
  std::optional<RowPosition> selectedRow;
  PressPolicy pressPolicy = PressPolicy::KeepSelection;
  std::vector<std::pair<bool, std::optional<RowPosition>>> clicks;

  // Counters.
  int64_t rowCountCalls = 0;
  int64_t rowViewsMade = 0;
  int64_t headerViewsMade = 0;
  int64_t rowConfigures = 0;
  int64_t headerConfigures = 0;

  // Source
  Metrics const& GetMetrics() override { return metrics_; }
  SectionLogicalIdPtr MakeSectionLogicalId() override { return SectionLogicalIdPtr(new SectionId()); }
  RowLogicalIdPtr MakeRowLogicalId() override { return RowLogicalIdPtr(new RowId()); }

  int64_t GetSectionCount() override { return static_cast<int64_t>(sections_.size()); }
  void FillSectionLogicalId(SectionLogicalId* id, int64_t section) override {
    CastSectionId(id)->SetValue(SectionAt(section).key);
  }
  bool IsSectionLogicalIdValid(SectionLogicalId const* id) override {
    return FindSectionQ(NamedSectionKey(id)).has_value();
  }
  int64_t FindSectionIndex(SectionLogicalId const* id) override {
    std::optional<int64_t> const index = FindSectionQ(NamedSectionKey(id));
    CHECK(index.has_value());
    return *index;
  }
  uint64_t GetSectionHeaderKind(int64_t section) override {
    SectionAt(section);
    return headerKindOf ? headerKindOf(section) : 0;
  }
  ViewMaker GetSectionHeaderViewMaker(uint64_t kind) override {
    return [this, kind]() -> std::shared_ptr<View> {
      ++headerViewsMade;
      return MakeShared<FakeHeaderView>(kind);
    };
  }
  void ConfigureSectionHeaderView(std::shared_ptr<SectionHeaderView> const& view, int64_t section) override {
    SectionAt(section);
    auto* const header = dynamic_cast<FakeHeaderView*>(view.get());
    CHECK(header != nullptr);
    header->configuredSection = section;
    ++header->configureCount;
    ++headerConfigures;
  }

  int64_t GetRowCount(int64_t section) override {
    ++rowCountCalls;
    return static_cast<int64_t>(SectionAt(section).rowKeys.size());
  }
  void FillRowLogicalId(RowLogicalId* id, int64_t section, int64_t row) override {
    CastRowId(id)->SetValue(RowKeyAt(section, row));
  }
  bool IsRowLogicalIdValid(RowLogicalId const* id) override { return FindRowQ(NamedRowKey(id)).has_value(); }
  RowPosition FindRowPosition(RowLogicalId const* id) override {
    std::optional<RowPosition> const position = FindRowQ(NamedRowKey(id));
    CHECK(position.has_value());
    return *position;
  }
  uint64_t GetRowViewKind(int64_t section, int64_t row) override {
    RowKeyAt(section, row);
    return rowKindOf ? rowKindOf(section, row) : 0;
  }
  ViewMaker GetRowViewMaker(uint64_t kind) override {
    return [this, kind]() -> std::shared_ptr<View> {
      ++rowViewsMade;
      return MakeShared<FakeRowView>(kind);
    };
  }
  void ConfigureRowView(std::shared_ptr<RowView> const& view, int64_t section, int64_t row) override {
    RowKeyAt(section, row);
    auto* const rowView = dynamic_cast<FakeRowView*>(view.get());
    CHECK(rowView != nullptr);
    rowView->configuredRow = RowPosition{section, row};
    ++rowView->configureCount;
    ++rowConfigures;
  }

  std::optional<RowPosition> GetSelectedRowQ() override { return selectedRow; }
  std::optional<RowPosition> ResolvePressedRowQ(std::optional<RowPosition> current,
                                                std::optional<RowPosition> underPointer) override {
    switch (pressPolicy) {
      case PressPolicy::FollowPointer:
        return underPointer;
      case PressPolicy::KeepSelection:
        return underPointer.has_value() ? underPointer : current;
      case PressPolicy::Never:
        break;
    }
    return std::nullopt;
  }
  void HandleRowClicked(bool sameAsSelection, std::optional<RowPosition> row) override {
    clicks.emplace_back(sameAsSelection, row);
  }

 private:
  struct Section {
    int64_t key = 0;
    std::vector<int64_t> rowKeys;
  };

  Section MakeSection(int64_t rowCount) {
    CHECK(rowCount >= 0);
    Section section;
    section.key = nextKey_++;
    section.rowKeys.reserve(static_cast<size_t>(rowCount));
    for (int64_t i = 0; i < rowCount; ++i) {
      section.rowKeys.push_back(nextKey_++);
    }
    indexDirty_ = true;
    return section;
  }

  Section& SectionAt(int64_t section) {
    CHECK(section >= 0 && section < static_cast<int64_t>(sections_.size()));
    return sections_[static_cast<size_t>(section)];
  }
  int64_t RowKeyAt(int64_t section, int64_t row) {
    auto const& rows = SectionAt(section).rowKeys;
    CHECK(row >= 0 && row < static_cast<int64_t>(rows.size()));
    return rows[static_cast<size_t>(row)];
  }

  static SectionId* CastSectionId(SectionLogicalId* id) {
    auto* const cast = dynamic_cast<SectionId*>(id);
    CHECK(cast != nullptr);
    return cast;
  }
  static RowId* CastRowId(RowLogicalId* id) {
    auto* const cast = dynamic_cast<RowId*>(id);
    CHECK(cast != nullptr);
    return cast;
  }
  static int64_t NamedSectionKey(SectionLogicalId const* id) {
    auto const* const cast = dynamic_cast<SectionId const*>(id);
    CHECK(cast != nullptr && cast->GetValueQ().has_value());
    return *cast->GetValueQ();
  }
  static int64_t NamedRowKey(RowLogicalId const* id) {
    auto const* const cast = dynamic_cast<RowId const*>(id);
    CHECK(cast != nullptr && cast->GetValueQ().has_value());
    return *cast->GetValueQ();
  }

  // Lookups through an index rebuilt after a change of the data, so that a
  // reload of unchanged data costs the fake nothing per row.
  void RebuildIndexIfNeeded() {
    if (!indexDirty_) {
      return;
    }
    sectionIndex_.clear();
    rowIndex_.clear();
    for (size_t s = 0; s < sections_.size(); ++s) {
      sectionIndex_[sections_[s].key] = static_cast<int64_t>(s);
      for (size_t r = 0; r < sections_[s].rowKeys.size(); ++r) {
        rowIndex_[sections_[s].rowKeys[r]] = RowPosition{static_cast<int64_t>(s), static_cast<int64_t>(r)};
      }
    }
    indexDirty_ = false;
  }
  std::optional<int64_t> FindSectionQ(int64_t key) {
    RebuildIndexIfNeeded();
    auto const found = sectionIndex_.find(key);
    return found == sectionIndex_.end() ? std::nullopt : std::optional<int64_t>(found->second);
  }
  std::optional<RowPosition> FindRowQ(int64_t key) {
    RebuildIndexIfNeeded();
    auto const found = rowIndex_.find(key);
    return found == rowIndex_.end() ? std::nullopt : std::optional<RowPosition>(found->second);
  }

  Metrics metrics_;
  std::vector<Section> sections_;
  int64_t nextKey_ = 1;
  bool indexDirty_ = true;
  std::unordered_map<int64_t, int64_t> sectionIndex_;
  std::unordered_map<int64_t, RowPosition> rowIndex_;
};

// Metrics of the usual shapes: a flat list with separators, and a list with headers.
inline Metrics MakeFlatMetrics(double rowHeight, bool hasSeparators) {
  Metrics metrics;
  metrics.rowHeight = rowHeight;
  metrics.hasSeparators = hasSeparators;
  return metrics;
}

inline Metrics MakeHeaderMetrics(double headerHeight, double rowHeight, bool hasSeparators, bool floating) {
  Metrics metrics;
  metrics.hasSectionHeaders = true;
  metrics.sectionHeaderHeight = headerHeight;
  metrics.floatingSectionHeaders = floating;
  metrics.rowHeight = rowHeight;
  metrics.hasSeparators = hasSeparators;
  return metrics;
}

}  // namespace Main::Ui::List::Testing
