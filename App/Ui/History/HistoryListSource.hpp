// The source of the History list: one section per day that has backups
// (newest day first, each with a day header), one 36-point row per backup of
// that day in the history node's order. It keeps no copy of the history: every
// answer is read from the core's history node's lists. Bringing those lists up
// to date costs the node a look at every listed item, and the list asks for
// every day's row count at each scroll step; so while its owner follows the
// node's changes, the source brings them up to date once after each change it
// is told of and reads them as they are in between. Rows act only through
// their buttons. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/History/Date.hpp"
#include "Toolkit/List/LogicalId.hpp"
#include "Toolkit/List/Source.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Shared/BackupRowView.hpp"

namespace Main::Ui::History {

class ListSourceDelegate : public virtual Interface {
 public:
  // The delegate of every row the source configures.
  virtual std::shared_ptr<DefaultRowViewDelegate> HistoryListSource_GetRowViewDelegate() = 0;
};

// A row: its day and its index within the day.
struct RowLogicalIdValue {
  Core::History::Date date;
  int64_t row = 0;
};

using SectionId = List::GenericSectionLogicalId<Core::History::Date>;
using RowId = List::GenericRowLogicalId<RowLogicalIdValue>;

class ListSource : public virtual List::Source {
 public:
  // A null delegate stops the program; it must outlive the source. The source
  // reads the history through getCore.
  static std::unique_ptr<ListSource> Create(ListSourceDelegate* delegate, CoreGetter getCore = GetCoreOfTheApp());

  // No day at all.
  virtual bool IsEmpty() = 0;
  // The history or the items changed: the next question brings the history
  // node's lists up to date first.
  virtual void HandleHistoryMayHaveChanged() = 0;
  // While true (the owner hears every "History" and every change of the
  // items), the node's lists are brought up to date only after
  // HandleHistoryMayHaveChanged; while false (the default), at every question.
  virtual void SetFollowingChanges(bool following) = 0;
};

class ListSourceImp final : public ListSource {
 public:
  using RowLogicalIdValue = History::RowLogicalIdValue;

  ListSourceImp(ListSourceDelegate* delegate, CoreGetter getCore);

  List::Metrics const& GetMetrics() override;
  List::SectionLogicalIdPtr MakeSectionLogicalId() override;
  List::RowLogicalIdPtr MakeRowLogicalId() override;
  int64_t GetSectionCount() override;
  // Positions outside the history's lists, ids of another class and unset ids
  // stop the program.
  void FillSectionLogicalId(List::SectionLogicalId* id, int64_t section) override;
  // Whether the day still has backups.
  bool IsSectionLogicalIdValid(List::SectionLogicalId const* id) override;
  int64_t FindSectionIndex(List::SectionLogicalId const* id) override;
  uint64_t GetSectionHeaderKind(int64_t section) override;
  List::ViewMaker GetSectionHeaderViewMaker(uint64_t kind) override;
  void ConfigureSectionHeaderView(std::shared_ptr<List::SectionHeaderView> const& view, int64_t section) override;
  int64_t GetRowCount(int64_t section) override;
  void FillRowLogicalId(List::RowLogicalId* id, int64_t section, int64_t row) override;
  // Whether the day still has backups and at least row + 1 of them.
  bool IsRowLogicalIdValid(List::RowLogicalId const* id) override;
  List::RowPosition FindRowPosition(List::RowLogicalId const* id) override;
  uint64_t GetRowViewKind(int64_t section, int64_t row) override;
  List::ViewMaker GetRowViewMaker(uint64_t kind) override;
  void ConfigureRowView(std::shared_ptr<List::RowView> const& view, int64_t section, int64_t row) override;
  // No row is ever selected or pressed, and a click does nothing.
  std::optional<List::RowPosition> GetSelectedRowQ() override;
  std::optional<List::RowPosition> ResolvePressedRowQ(std::optional<List::RowPosition> current,
                                                      std::optional<List::RowPosition> underPointer) override;
  void HandleRowClicked(bool sameAsSelection, std::optional<List::RowPosition> row) override;

  bool IsEmpty() override;
  void HandleHistoryMayHaveChanged() override;
  void SetFollowingChanges(bool following) override;

 private:
  // The history node's lists, up to date as the rule above says.
  struct Lists {
    std::vector<Core::History::Date> const* dates = nullptr;
    std::unordered_map<Core::History::Date, std::vector<Core::History::Item>> const* itemsByDate = nullptr;
  };
  Lists const& GetLists();
  Core::History::Date DateAt(int64_t section);
  std::vector<Core::History::Item> const& ItemsOf(Core::History::Date date);
  int64_t IndexOfDate(Core::History::Date date);

  ListSourceDelegate* delegate_;
  CoreGetter getCore_;
  List::Metrics metrics_;
  bool following_ = false;
  bool listsCurrent_ = false;
  // Keeps the node that lists_ points into.
  std::shared_ptr<Core::History::Cnode> history_;
  Lists lists_;
};

}  // namespace Main::Ui::History
