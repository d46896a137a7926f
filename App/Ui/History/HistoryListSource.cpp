#include "Ui/History/HistoryListSource.hpp"

#include <algorithm>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Toolkit/List/FlatSource.hpp"
#include "Ui/History/SectionHeaderView.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::History {
namespace {

SectionId const* CastSectionId(List::SectionLogicalId const* id) {
  CHECK(id != nullptr);
  auto const* section = dynamic_cast<SectionId const*>(id);
  CHECK(section != nullptr);
  CHECK(!section->IsEmpty());
  return section;
}

}  // namespace

std::unique_ptr<ListSource> ListSource::Create(ListSourceDelegate* delegate, CoreGetter getCore) {
  return std::make_unique<ListSourceImp>(delegate, std::move(getCore));
}

ListSourceImp::ListSourceImp(ListSourceDelegate* delegate, CoreGetter getCore)
    : delegate_(delegate), getCore_(std::move(getCore)) {
  CHECK(delegate_ != nullptr);
  CHECK(getCore_ != nullptr);
  metrics_.hasSectionHeaders = true;
  metrics_.sectionHeaderHeight = kSectionHeaderHeightPt;
  metrics_.floatingSectionHeaders = true;
  metrics_.rowHeight = kBackupRowHeightPt;
  metrics_.hasSeparators = true;
  metrics_.separatorColor = Theme::ListSeparatorColor();
  metrics_.hoveringEnabled = true;
  // The rows act only through their buttons: a press just shows the hover.
  metrics_.hoverOnPress = true;
}

ListSourceImp::Lists const& ListSourceImp::GetLists() {
  if (listsCurrent_ && following_) {
    return lists_;
  }
  Core::Instance* const core = RequireCore(getCore_);
  history_ = core->GetHistoryCnode();
  CHECK(history_ != nullptr);
  // Each reader brings the node's lists up to date; the references stay valid
  // while the node lives.
  lists_.dates = &history_->GetDates();
  lists_.itemsByDate = &history_->GetItemsByDate();
  listsCurrent_ = true;
  return lists_;
}

void ListSourceImp::HandleHistoryMayHaveChanged() { listsCurrent_ = false; }

void ListSourceImp::SetFollowingChanges(bool following) {
  following_ = following;
  listsCurrent_ = false;
}

Core::History::Date ListSourceImp::DateAt(int64_t section) {
  std::vector<Core::History::Date> const& dates = *GetLists().dates;
  CHECK(section >= 0 && section < static_cast<int64_t>(dates.size()));
  return dates[static_cast<size_t>(section)];
}

std::vector<Core::History::Item> const& ListSourceImp::ItemsOf(Core::History::Date date) {
  auto const& itemsByDate = *GetLists().itemsByDate;
  auto const found = itemsByDate.find(date);
  CHECK(found != itemsByDate.end());
  return found->second;
}

// From the lists the validity questions answered from, not from a newer
// state of the node.
int64_t ListSourceImp::IndexOfDate(Core::History::Date date) {
  std::vector<Core::History::Date> const& dates = *GetLists().dates;
  auto const found = std::find(dates.begin(), dates.end(), date);
  CHECK(found != dates.end());
  return static_cast<int64_t>(found - dates.begin());
}

List::Metrics const& ListSourceImp::GetMetrics() { return metrics_; }

List::SectionLogicalIdPtr ListSourceImp::MakeSectionLogicalId() { return List::SectionLogicalIdPtr(new SectionId()); }

List::RowLogicalIdPtr ListSourceImp::MakeRowLogicalId() { return List::RowLogicalIdPtr(new RowId()); }

int64_t ListSourceImp::GetSectionCount() { return static_cast<int64_t>(GetLists().dates->size()); }

void ListSourceImp::FillSectionLogicalId(List::SectionLogicalId* id, int64_t section) {
  CHECK(id != nullptr);
  auto* const sectionId = dynamic_cast<SectionId*>(id);
  CHECK(sectionId != nullptr);
  sectionId->SetValue(DateAt(section));
}

bool ListSourceImp::IsSectionLogicalIdValid(List::SectionLogicalId const* id) {
  SectionId const* const sectionId = CastSectionId(id);
  return GetLists().itemsByDate->contains(*sectionId->GetValueQ());
}

int64_t ListSourceImp::FindSectionIndex(List::SectionLogicalId const* id) {
  SectionId const* const sectionId = CastSectionId(id);
  return IndexOfDate(*sectionId->GetValueQ());
}

uint64_t ListSourceImp::GetSectionHeaderKind(int64_t /*section*/) { return 0; }

List::ViewMaker ListSourceImp::GetSectionHeaderViewMaker(uint64_t kind) {
  CHECK(kind == 0);
  return [] { return DefaultSectionHeaderViewImp::Make(); };
}

void ListSourceImp::ConfigureSectionHeaderView(std::shared_ptr<List::SectionHeaderView> const& view,
                                               int64_t section) {
  auto* const header = dynamic_cast<DefaultSectionHeaderView*>(view.get());
  CHECK(header != nullptr);
  header->Configure(DateAt(section));
}

int64_t ListSourceImp::GetRowCount(int64_t section) {
  return static_cast<int64_t>(ItemsOf(DateAt(section)).size());
}

void ListSourceImp::FillRowLogicalId(List::RowLogicalId* id, int64_t section, int64_t row) {
  CHECK(id != nullptr);
  auto* const rowId = dynamic_cast<RowId*>(id);
  CHECK(rowId != nullptr);
  Core::History::Date const date = DateAt(section);
  CHECK(row >= 0 && row < static_cast<int64_t>(ItemsOf(date).size()));
  rowId->SetValue(RowLogicalIdValue{date, row});
}

bool ListSourceImp::IsRowLogicalIdValid(List::RowLogicalId const* id) {
  RowId const* const rowId = List::CastFilledRowId<RowLogicalIdValue>(id);
  RowLogicalIdValue const& value = *rowId->GetValueQ();
  auto const& itemsByDate = *GetLists().itemsByDate;
  auto const found = itemsByDate.find(value.date);
  return found != itemsByDate.end() && value.row >= 0 && value.row < static_cast<int64_t>(found->second.size());
}

List::RowPosition ListSourceImp::FindRowPosition(List::RowLogicalId const* id) {
  RowId const* const rowId = List::CastFilledRowId<RowLogicalIdValue>(id);
  RowLogicalIdValue const& value = *rowId->GetValueQ();
  return List::RowPosition{IndexOfDate(value.date), value.row};
}

uint64_t ListSourceImp::GetRowViewKind(int64_t /*section*/, int64_t /*row*/) { return 0; }

List::ViewMaker ListSourceImp::GetRowViewMaker(uint64_t kind) {
  CHECK(kind == 0);
  return [getCore = getCore_] { return DefaultRowViewImp::Make(getCore); };
}

void ListSourceImp::ConfigureRowView(std::shared_ptr<List::RowView> const& view, int64_t section, int64_t row) {
  auto* const rowView = dynamic_cast<DefaultRowView*>(view.get());
  CHECK(rowView != nullptr);
  std::vector<Core::History::Item> const& items = ItemsOf(DateAt(section));
  CHECK(row >= 0 && row < static_cast<int64_t>(items.size()));
  // A copy: configuring reads the items node, which must not see a list the
  // history node may rebuild meanwhile.
  Core::History::Item const item = items[static_cast<size_t>(row)];
  rowView->Configure(item.placeId, item.backup, item.isInProgress, delegate_->HistoryListSource_GetRowViewDelegate());
}

std::optional<List::RowPosition> ListSourceImp::GetSelectedRowQ() { return std::nullopt; }

std::optional<List::RowPosition> ListSourceImp::ResolvePressedRowQ(std::optional<List::RowPosition> /*current*/,
                                                                   std::optional<List::RowPosition> /*underPointer*/) {
  return std::nullopt;
}

void ListSourceImp::HandleRowClicked(bool /*sameAsSelection*/, std::optional<List::RowPosition> /*row*/) {}

bool ListSourceImp::IsEmpty() { return GetLists().dates->empty(); }

}  // namespace Main::Ui::History
