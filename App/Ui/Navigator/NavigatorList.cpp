#include "Ui/Navigator/NavigatorList.hpp"

#include <string_view>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Threading.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::Navigator {
namespace {

struct RowEntry {
  char const* title;
  FileResource::ImageName icon;
};

RowEntry const& EntryFor(DetailSelection selection) {
  static RowEntry const files{"Files", FileResource::ImageName("Navigator-Places")};
  static RowEntry const history{"History", FileResource::ImageName("Navigator-History")};
  static RowEntry const settings{"Settings", FileResource::ImageName("Navigator-Settings")};
  switch (selection) {
    case DetailSelection::Files:
      return files;
    case DetailSelection::History:
      return history;
    case DetailSelection::Settings:
      return settings;
  }
  CHECK(false);
  return files;
}

struct IconCacheEntry {
  std::string_view name;
  WindowFrontness frontness;
  std::optional<Image> image;
};

std::vector<IconCacheEntry>& IconCache() {
  static std::vector<IconCacheEntry> cache;
  return cache;
}

int64_t gTintedIconBuildCount = 0;

}  // namespace

DetailSelection DetailSelectionFromRowIndex(int64_t index) {
  CHECK(index >= 0 && index <= 2);
  return static_cast<DetailSelection>(index);
}

// ---------------------------------------------------------------------------
// The source

std::unique_ptr<ListSourceImp> ListSourceImp::Make(ListSourceDelegate* delegate) {
  return std::make_unique<ListSourceImp>(delegate);
}

ListSourceImp::ListSourceImp(ListSourceDelegate* delegate) : delegate_(delegate) {
  CHECK(delegate_ != nullptr);
  metrics_.hasSectionHeaders = false;
  metrics_.rowHeight = kRowHeightPt;
  metrics_.hasSeparators = false;
}

List::Metrics const& ListSourceImp::GetMetrics() { return metrics_; }

List::RowLogicalIdPtr ListSourceImp::MakeRowLogicalId() { return List::RowLogicalIdPtr(new RowLogicalId()); }

int64_t ListSourceImp::GetRowCount(int64_t section) {
  CHECK(section == 0);
  return 3;
}

void ListSourceImp::FillRowLogicalId(List::RowLogicalId* id, int64_t section, int64_t row) {
  CHECK(section == 0);
  CHECK(id != nullptr);
  auto* const rowId = dynamic_cast<RowLogicalId*>(id);
  CHECK(rowId != nullptr);
  rowId->SetValue(DetailSelectionFromRowIndex(row));
}

bool ListSourceImp::IsRowLogicalIdValid(List::RowLogicalId const* id) {
  List::CastFilledRowId<DetailSelection>(id);
  return true;
}

List::RowPosition ListSourceImp::FindRowPosition(List::RowLogicalId const* id) {
  return List::RowPosition{0, static_cast<int64_t>(*List::CastFilledRowId<DetailSelection>(id)->GetValueQ())};
}

uint64_t ListSourceImp::GetRowViewKind(int64_t section, int64_t /*row*/) {
  CHECK(section == 0);
  return 0;
}

List::ViewMaker ListSourceImp::GetRowViewMaker(uint64_t kind) {
  CHECK(kind == 0);
  return [] { return std::shared_ptr<View>(DefaultRowViewImp::Make()); };
}

void ListSourceImp::ConfigureRowView(std::shared_ptr<List::RowView> const& view, int64_t section, int64_t row) {
  CHECK(section == 0);
  auto* const rowView = dynamic_cast<DefaultRowView*>(view.get());
  CHECK(rowView != nullptr);
  rowView->SetDetailSelection(DetailSelectionFromRowIndex(row));
}

std::optional<List::RowPosition> ListSourceImp::GetSelectedRowQ() {
  return List::RowPosition{0, static_cast<int64_t>(delegate_->ListSource_GetDetailSelection())};
}

std::optional<List::RowPosition> ListSourceImp::ResolvePressedRowQ(std::optional<List::RowPosition> current,
                                                                   std::optional<List::RowPosition> underPointer) {
  return underPointer ? underPointer : current;
}

void ListSourceImp::HandleRowClicked(bool sameAsSelection, std::optional<List::RowPosition> row) {
  CHECK(row.has_value());
  CHECK(row->section == 0);
  delegate_->ListSource_HandleRowClicked(DetailSelectionFromRowIndex(row->row), sameAsSelection);
}

// ---------------------------------------------------------------------------
// The row

std::shared_ptr<DefaultRowView> DefaultRowViewImp::Make() { return MakeShared<DefaultRowViewImp>(); }

void DefaultRowViewImp::AddNamedSubview(Main::String const& name, View* view) {
  CHECK(!GetViews().contains(name));
  SetView(name, view);
  AddSubviewPtr(view);
}

void DefaultRowViewImp::PostInit() {
  List::RowViewImp::PostInit();
  selectedBg_ = VisualEffectView::Make();
  selectedBg_->SetMaterial(VisualEffectView::Material::Selection);
  AddNamedSubview(Main::String("SelectedBg"), selectedBg_.get());
  SetFlag(Main::String("SelectedBg"), true);
  iconImage_ = ImageView::Make();
  AddNamedSubview(Main::String("IconImage"), iconImage_.get());
  titleLabel_ = LabelView::Make();
  titleLabel_->SetFont(Font::MakeSystem(15));
  AddNamedSubview(Main::String("TitleLabel"), titleLabel_.get());
  BeginObservingWindowFrontness();
  HandleStateChanged();
  UpdateTitle();
  UpdateIcon();
}

void DefaultRowViewImp::HandleLayout(double pixelsPerPoint) {
  List::RowViewImp::HandleLayout(pixelsPerPoint);
  static Framer::LayoutResource resource(FileResource::LayoutName("Navigator-DefaultRow.layout"));
  FrameSubviews(this, resource, pixelsPerPoint);
}

void DefaultRowViewImp::HandleWindowChanged(Window* newWindowOrNull) {
  List::RowViewImp::HandleWindowChanged(newWindowOrNull);
  UpdateIcon();
}

void DefaultRowViewImp::HandleWindowFrontnessChanged(WindowFrontness frontness) {
  List::RowViewImp::HandleWindowFrontnessChanged(frontness);
  UpdateIcon();
}

void DefaultRowViewImp::HandleStateChanged() {
  List::RowViewImp::HandleStateChanged();
  selectedBg_->SetVisible(IsSelected());
}

Inset DefaultRowViewImp::GetKeyboardFocusInsetPt() { return Inset{8, 8, 2, 2}; }

void DefaultRowViewImp::SetDetailSelection(DetailSelection selection) {
  detailSelection_ = selection;
  UpdateTitle();
  UpdateIcon();
}

void DefaultRowViewImp::UpdateTitle() { titleLabel_->SetText(Main::String(EntryFor(detailSelection_).title)); }

void DefaultRowViewImp::UpdateIcon() {
  Window* const window = GetWindowQ();
  WindowFrontness const frontness = window != nullptr ? window->GetFrontness() : WindowFrontness::Main;
  iconImage_->SetImageQ(GetTintedIcon(EntryFor(detailSelection_).icon, frontness));
}

// ---------------------------------------------------------------------------
// The icons

Image GetTintedIcon(FileResource::ImageName name, WindowFrontness frontness) {
  CHECK(IsMainThread());
  std::vector<IconCacheEntry>& cache = IconCache();
  for (IconCacheEntry const& entry : cache) {
    if (entry.name == name.GetText() && entry.frontness == frontness) {
      return *entry.image;
    }
  }
  cache.push_back(IconCacheEntry{name.GetText(), frontness, std::nullopt});
  Image image = ImageNs::MakeTintedImage(name, Theme::NavigatorIconColor(frontness));
  ++gTintedIconBuildCount;
  cache.back().image = image;
  return image;
}

int64_t GetTintedIconBuildCount() { return gTintedIconBuildCount; }

}  // namespace Main::Ui::Navigator
