#include "Ui/Places/ListSource.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::Places {
namespace {

// Unsigned byte order; of two titles where one begins the other, the shorter first.
bool TitleBytesLess(Main::String const& a, Main::String const& b) {
  size_t const common = static_cast<size_t>(std::min(a.GetSize(), b.GetSize()));
  int const order = std::memcmp(a.GetData(), b.GetData(), common);
  if (order != 0) {
    return order < 0;
  }
  return a.GetSize() < b.GetSize();
}

}  // namespace

void SortPlaceIdsByTitle(std::vector<Core::PlaceId>& ids, std::function<Main::String const&(Core::PlaceId)> const& titleOf) {
  // Each title is looked up once, not at every comparison.
  std::vector<std::pair<Main::String const*, Core::PlaceId>> keyed;
  keyed.reserve(ids.size());
  for (Core::PlaceId const id : ids) {
    keyed.emplace_back(&titleOf(id), id);
  }
  std::sort(keyed.begin(), keyed.end(),
            [](auto const& a, auto const& b) { return TitleBytesLess(*a.first, *b.first); });
  for (size_t i = 0; i < keyed.size(); ++i) {
    ids[i] = keyed[i].second;
  }
}

std::unique_ptr<ListSource> ListSourceImp::Make(ListSourceDelegate* delegate, CoreGetter getCore) {
  return std::make_unique<ListSourceImp>(delegate, std::move(getCore));
}

ListSourceImp::ListSourceImp(ListSourceDelegate* delegate, CoreGetter getCore)
    : delegate_(delegate), getCore_(std::move(getCore)) {
  CHECK(delegate_ != nullptr);
  CHECK(getCore_ != nullptr);
  metrics_.hasSectionHeaders = false;
  metrics_.sectionHeaderHeight = 0;
  metrics_.floatingSectionHeaders = false;
  metrics_.rowHeight = kPlacesRowHeightPt;
  metrics_.hasSeparators = true;
  metrics_.separatorColor = Theme::ListSeparatorColor();
  metrics_.hoveringEnabled = true;
  metrics_.hoverOnPress = false;
}

List::Metrics const& ListSourceImp::GetMetrics() { return metrics_; }

List::RowLogicalIdPtr ListSourceImp::MakeRowLogicalId() { return List::RowLogicalIdPtr(new PlaceRowLogicalId()); }

int64_t ListSourceImp::GetRowCount(int64_t section) {
  CHECK(section == 0);
  RebuildPlaceIdsIfNeeded();
  return static_cast<int64_t>(placeIds_.size());
}

Core::PlaceId ListSourceImp::PlaceIdAtRow(int64_t section, int64_t row) {
  CHECK(section == 0);
  RebuildPlaceIdsIfNeeded();
  CHECK(row >= 0 && row < static_cast<int64_t>(placeIds_.size()));
  return placeIds_[static_cast<size_t>(row)];
}

void ListSourceImp::FillRowLogicalId(List::RowLogicalId* id, int64_t section, int64_t row) {
  CHECK(id != nullptr);
  auto* const rowId = dynamic_cast<PlaceRowLogicalId*>(id);
  CHECK(rowId != nullptr);
  rowId->SetValue(PlaceIdAtRow(section, row));
}

bool ListSourceImp::IsRowLogicalIdValid(List::RowLogicalId const* id) {
  PlaceRowLogicalId const* const rowId = List::CastFilledRowId<Core::PlaceId>(id);
  RebuildPlaceIdsIfNeeded();
  return rowIndex_.contains(*rowId->GetValueQ());
}

List::RowPosition ListSourceImp::FindRowPosition(List::RowLogicalId const* id) {
  PlaceRowLogicalId const* const rowId = List::CastFilledRowId<Core::PlaceId>(id);
  RebuildPlaceIdsIfNeeded();
  auto const found = rowIndex_.find(*rowId->GetValueQ());
  CHECK(found != rowIndex_.end());
  return List::RowPosition{0, found->second};
}

uint64_t ListSourceImp::GetRowViewKind(int64_t section, int64_t /*row*/) {
  CHECK(section == 0);
  return 0;
}

List::ViewMaker ListSourceImp::GetRowViewMaker(uint64_t kind) {
  CHECK(kind == 0);
  return [getCore = getCore_] { return std::shared_ptr<View>(DefaultRowViewImp::Make(getCore)); };
}

void ListSourceImp::ConfigureRowView(std::shared_ptr<List::RowView> const& view, int64_t section, int64_t row) {
  auto* const rowView = dynamic_cast<DefaultRowView*>(view.get());
  CHECK(rowView != nullptr);
  Core::PlaceId const placeId = PlaceIdAtRow(section, row);
  rowView->Configure(placeId, delegate_->PlacesListSource_GetDefaultRowViewDelegate());
}

std::optional<List::RowPosition> ListSourceImp::GetSelectedRowQ() { return std::nullopt; }

std::optional<List::RowPosition> ListSourceImp::ResolvePressedRowQ(std::optional<List::RowPosition> /*current*/,
                                                                   std::optional<List::RowPosition> underPointer) {
  return underPointer;
}

void ListSourceImp::HandleRowClicked(bool /*sameAsSelection*/, std::optional<List::RowPosition> row) {
  if (!row) {
    return;
  }
  delegate_->PlacesListSource_HandleRowClicked(PlaceIdAtRow(row->section, row->row));
}

void ListSourceImp::InvalidatePlaceIds() { idsValid_ = false; }

std::vector<Core::PlaceId> const& ListSourceImp::GetPlaceIds() {
  RebuildPlaceIdsIfNeeded();
  return placeIds_;
}

std::optional<List::RowPosition> ListSourceImp::GetRowPositionOfPlaceQ(Core::PlaceId placeId) {
  RebuildPlaceIdsIfNeeded();
  auto const found = rowIndex_.find(placeId);
  if (found == rowIndex_.end()) {
    return std::nullopt;
  }
  return List::RowPosition{0, found->second};
}

void ListSourceImp::RebuildPlaceIdsIfNeeded() {
  if (idsValid_) {
    return;
  }
  idsValid_ = true;
  ++rebuildCount_;
  Core::Instance* const core = RequireCore(getCore_);
  std::shared_ptr<Core::PlacesCnode> const places = core->GetPlacesCnode();
  std::shared_ptr<SettingsCnode> const settings = delegate_->PlacesListSource_GetSettingsCnode();
  CHECK(settings != nullptr);

  placeIds_.clear();
  rowIndex_.clear();
  switch (settings->GetFilterMode()) {
    case kFilterModeAll: {
      int64_t const count = places->GetPlaceCount();
      placeIds_.reserve(static_cast<size_t>(count));
      for (int64_t i = 0; i < count; ++i) {
        placeIds_.push_back(places->GetPlaceIdAt(i));
      }
      break;
    }
    case kFilterModeSelected: {
      std::shared_ptr<Core::Backuper::Cnode> const backuper = core->GetBackuperCnode();
      switch (backuper->GetPhase()) {
        case Core::Backuper::Phase::Idle: {
          std::vector<int64_t> const& selected = core->GetSelectedPlacesCnode()->GetSelectedPlaceIds().GetIds();
          placeIds_.assign(selected.begin(), selected.end());
          break;
        }
        case Core::Backuper::Phase::BackingUp:
        case Core::Backuper::Phase::Finalizing:
          backuper->EnumeratePlaceIds([this](Core::PlaceId id) { placeIds_.push_back(id); });
          break;
      }
      break;
    }
    default:
      break;
  }

  switch (core->GetSettingsCnode()->GetPlaceSortingMode()) {
    case Core::PlaceSortingMode::AZ:
      SortPlaceIdsByTitle(placeIds_,
                          [&places](Core::PlaceId id) -> Main::String const& { return places->GetPlace(id).title; });
      break;
    case Core::PlaceSortingMode::EndMarker:
      CHECK(false);
      break;
  }

  rowIndex_.max_load_factor(1.0f);
  rowIndex_.reserve(placeIds_.size());
  for (size_t k = 0; k < placeIds_.size(); ++k) {
    rowIndex_.emplace(placeIds_[k], static_cast<int64_t>(k));
  }
}

}  // namespace Main::Ui::Places
