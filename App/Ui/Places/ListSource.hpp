// The source of the Files screen's list: which items are rows (every item, or
// with "Show Selected Only" the selection while idle and the run's items
// during a run), sorted by title in byte order, one section of 40-point rows
// keyed by item id. The rows are computed once after each stale mark and kept
// until the next; the source keeps no copy of the items themselves and reads
// the core at every computation. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/List/FlatSource.hpp"
#include "Toolkit/List/Source.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Places/PlacesRowView.hpp"
#include "Ui/Places/SettingsCnode.hpp"

namespace Main::Ui::Places {

class ListSourceDelegate : public virtual Interface {
 public:
  // The screen's settings node, with its filter mode.
  virtual std::shared_ptr<SettingsCnode> PlacesListSource_GetSettingsCnode() = 0;
  // Empty when the list node is no longer owned.
  virtual std::shared_ptr<DefaultRowViewDelegate> PlacesListSource_GetDefaultRowViewDelegate() = 0;
  virtual void PlacesListSource_HandleRowClicked(Core::PlaceId placeId) = 0;
};

using PlaceRowLogicalId = List::GenericRowLogicalId<Core::PlaceId>;

class ListSource : public virtual List::Source {
 public:
  // The next question recomputes the rows; nothing happens at once.
  virtual void InvalidatePlaceIds() = 0;
  // The item ids in row order.
  virtual std::vector<Core::PlaceId> const& GetPlaceIds() = 0;
  // (0, the item's row); empty for an item that is not among the rows.
  virtual std::optional<List::RowPosition> GetRowPositionOfPlaceQ(Core::PlaceId placeId) = 0;
};

// One section, no headers (List::FlatSource).
class ListSourceImp final : public ListSource, public List::FlatSource {
 public:
  // A null delegate stops the program; it must outlive the source. Rows read
  // the core through getCore.
  static std::unique_ptr<ListSource> Make(ListSourceDelegate* delegate, CoreGetter getCore = GetCoreOfTheApp());

  ListSourceImp(ListSourceDelegate* delegate, CoreGetter getCore);

  List::Metrics const& GetMetrics() override;
  List::RowLogicalIdPtr MakeRowLogicalId() override;
  int64_t GetRowCount(int64_t section) override;
  void FillRowLogicalId(List::RowLogicalId* id, int64_t section, int64_t row) override;
  bool IsRowLogicalIdValid(List::RowLogicalId const* id) override;
  List::RowPosition FindRowPosition(List::RowLogicalId const* id) override;
  uint64_t GetRowViewKind(int64_t section, int64_t row) override;
  List::ViewMaker GetRowViewMaker(uint64_t kind) override;
  void ConfigureRowView(std::shared_ptr<List::RowView> const& view, int64_t section, int64_t row) override;
  // No row shows as selected: a click toggles the item's checkbox instead.
  std::optional<List::RowPosition> GetSelectedRowQ() override;
  // The row under the pointer.
  std::optional<List::RowPosition> ResolvePressedRowQ(std::optional<List::RowPosition> current,
                                                      std::optional<List::RowPosition> underPointer) override;
  // A click below the rows does nothing.
  void HandleRowClicked(bool sameAsSelection, std::optional<List::RowPosition> row) override;

  void InvalidatePlaceIds() override;
  std::vector<Core::PlaceId> const& GetPlaceIds() override;
  std::optional<List::RowPosition> GetRowPositionOfPlaceQ(Core::PlaceId placeId) override;

  // How many times the rows were computed, for the program's checks.
  int64_t GetRebuildCount() const { return rebuildCount_; }

 private:
  void RebuildPlaceIdsIfNeeded();
  Core::PlaceId PlaceIdAtRow(int64_t section, int64_t row);

  ListSourceDelegate* delegate_;
  CoreGetter getCore_;
  List::Metrics metrics_;
  bool idsValid_ = false;
  std::vector<Core::PlaceId> placeIds_;
  std::unordered_map<Core::PlaceId, int64_t> rowIndex_;
  int64_t rebuildCount_ = 0;
};

// Sorts the ids by their titles in unsigned byte order (a title that begins
// another comes first); no case folding or locale.
void SortPlaceIdsByTitle(std::vector<Core::PlaceId>& ids, std::function<Main::String const&(Core::PlaceId)> const& titleOf);

}  // namespace Main::Ui::Places
