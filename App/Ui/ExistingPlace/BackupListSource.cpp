#include "Ui/ExistingPlace/BackupListSource.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Monitor/Cnode.hpp"
#include "Toolkit/List/FlatSource.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::ExistingPlace {
namespace {

class BackupListSourceImp final : public BackupListSource, public List::FlatSource {
 public:
  BackupListSourceImp(BackupListSourceDelegate* delegate, CoreGetter getCore)
      : delegate_(delegate), getCore_(std::move(getCore)) {
    CHECK(delegate_ != nullptr);
    CHECK(getCore_ != nullptr);
    metrics_.rowHeight = kBackupRowHeightPt;
    metrics_.hasSeparators = true;
    metrics_.separatorColor = Theme::ListSeparatorColor();
    metrics_.hoveringEnabled = true;
    // The rows act only through their buttons: a press just shows the hover.
    metrics_.hoverOnPress = true;
  }

  List::Metrics const& GetMetrics() override { return metrics_; }

  List::RowLogicalIdPtr MakeRowLogicalId() override { return List::RowLogicalIdPtr(new BackupRowId()); }

  int64_t GetRowCount(int64_t section) override {
    CHECK(section == 0);
    return Count();
  }

  void FillRowLogicalId(List::RowLogicalId* id, int64_t section, int64_t row) override {
    CHECK(section == 0);
    CHECK(id != nullptr);
    auto* const rowId = dynamic_cast<BackupRowId*>(id);
    CHECK(rowId != nullptr);
    CHECK(row >= 0 && row < Count());
    rowId->SetValue(row);
  }

  bool IsRowLogicalIdValid(List::RowLogicalId const* id) override {
    long long const row = *List::CastFilledRowId<long long>(id)->GetValueQ();
    return row >= 0 && row < Count();
  }

  List::RowPosition FindRowPosition(List::RowLogicalId const* id) override {
    return List::RowPosition{0, *List::CastFilledRowId<long long>(id)->GetValueQ()};
  }

  uint64_t GetRowViewKind(int64_t section, int64_t /*row*/) override {
    CHECK(section == 0);
    return 0;
  }

  List::ViewMaker GetRowViewMaker(uint64_t kind) override {
    CHECK(kind == 0);
    return [] { return BackupRowViewImp::Make(); };
  }

  void ConfigureRowView(std::shared_ptr<List::RowView> const& view, int64_t section, int64_t row) override {
    CHECK(section == 0);
    auto* const rowView = dynamic_cast<BackupRowView*>(view.get());
    CHECK(rowView != nullptr);
    Core::PlaceId const placeId = delegate_->BackupListSource_GetPlaceId();
    Core::Monitor::PlaceStatus const* const status = GetStatusQ(placeId);
    std::vector<Core::Monitor::BackupItem> const& items = ItemsOf(status);
    CHECK(row >= 0 && row < static_cast<int64_t>(items.size()));
    bool const inProgress = status != nullptr && status->scan.inProgressIndex == row;
    // A copy: the row keeps its own, and configuring must not hold a reference
    // into statuses the monitor may replace.
    Core::Monitor::BackupItem const item = items[static_cast<size_t>(row)];
    rowView->Configure(placeId, item, inProgress, delegate_->BackupListSource_GetRowViewDelegate());
  }

  std::optional<List::RowPosition> GetSelectedRowQ() override { return std::nullopt; }

  std::optional<List::RowPosition> ResolvePressedRowQ(std::optional<List::RowPosition> /*current*/,
                                                      std::optional<List::RowPosition> /*underPointer*/) override {
    return std::nullopt;
  }

  void HandleRowClicked(bool /*sameAsSelection*/, std::optional<List::RowPosition> /*row*/) override {}

  bool IsEmpty() override { return Count() == 0; }

 private:
  Core::Monitor::PlaceStatus const* GetStatusQ(Core::PlaceId placeId) const {
    std::shared_ptr<Core::Monitor::Cnode> const monitor = RequireCore(getCore_)->GetMonitorCnode();
    if (!monitor->HasPlaceStatus(placeId)) {
      return nullptr;
    }
    // Valid until the statuses next change, which happens only between
    // events, never inside one question.
    return &monitor->GetPlaceStatus(placeId);
  }

  // A scan error lists nothing: the list shows its empty state and the
  // segment's status line says why.
  static std::vector<Core::Monitor::BackupItem> const& ItemsOf(Core::Monitor::PlaceStatus const* status) {
    static std::vector<Core::Monitor::BackupItem> const kNone;
    if (status == nullptr || status->scan.error.has_value()) {
      return kNone;
    }
    return status->scan.items;
  }

  int64_t Count() const {
    return static_cast<int64_t>(ItemsOf(GetStatusQ(delegate_->BackupListSource_GetPlaceId())).size());
  }

  BackupListSourceDelegate* delegate_;
  CoreGetter getCore_;
  List::Metrics metrics_;
};

}  // namespace

std::unique_ptr<BackupListSource> BackupListSource::Create(BackupListSourceDelegate* delegate,
                                                           CoreGetter getCore) {
  return std::make_unique<BackupListSourceImp>(delegate, std::move(getCore));
}

}  // namespace Main::Ui::ExistingPlace
