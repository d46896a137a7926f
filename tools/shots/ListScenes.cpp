// Scenes of the list view: a history-style list with floating section
// headers, scrolled so that a header floats over the rows of its section,
// with a selected row; beside it a places-style list without headers whose
// separators continue below its three rows as fillers.
#include "Scenes.hpp"

#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Toolkit/List/RowView.hpp"
#include "Toolkit/List/Source.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

constexpr double kTextInset = 12;

// A label filling the view's width less the insets, centred vertically.
void PlaceLabel(LabelView::Instance& label, Rect bounds, double pixelsPerPoint) {
  Size natural;
  label.ComputeUnboundedGeometry(pixelsPerPoint, &natural, nullptr);
  double const y = RoundPtToPixels((bounds.size.height - natural.height) / 2, pixelsPerPoint);
  label.SetFramePt({{kTextInset, y}, {std::max(0.0, bounds.size.width - 2 * kTextInset), natural.height}});
}

class SceneRowView : public List::RowViewImp {
 public:
  void PostInit() override {
    List::RowViewImp::PostInit();
    label_ = LabelView::Make();
    AddSubviewPtr(label_.get());
    HandleStateChanged();
  }
  void HandleLayout(double pixelsPerPoint) override {
    List::RowViewImp::HandleLayout(pixelsPerPoint);
    PlaceLabel(*label_, GetBoundsPt(), pixelsPerPoint);
  }
  void HandleStateChanged() override {
    List::RowViewImp::HandleStateChanged();
    if (IsSelected()) {
      SetBgColorQ(Color::MakeSystemControlAccent(1));
    } else if (IsHovered()) {
      SetBgColorQ(Color::MakeSystemControlAccent(0.12));
    } else {
      SetBgColorQ(std::nullopt);
    }
    label_->SetTextColor(IsSelected() ? Color::MakeStandardWhite(1) : StandardLabelColor());
  }
  void SetText(Main::String const& text) { label_->SetText(text); }

 private:
  std::shared_ptr<LabelView::Instance> label_;
};

class SceneHeaderView : public List::SectionHeaderViewImp {
 public:
  void PostInit() override {
    List::SectionHeaderViewImp::PostInit();
    // Opaque: the rows scroll under a floating header.
    SetBgColorQ(Color::MakeSystemWindowBackground(1));
    label_ = LabelView::Make();
    label_->SetFont(Font::MakeBoldSystem(11));
    label_->SetTextColor(Color::MakeSystemSecondaryLabel(1));
    AddSubviewPtr(label_.get());
  }
  void HandleLayout(double pixelsPerPoint) override {
    List::SectionHeaderViewImp::HandleLayout(pixelsPerPoint);
    PlaceLabel(*label_, GetBoundsPt(), pixelsPerPoint);
  }
  void SetText(Main::String const& text) { label_->SetText(text); }

 private:
  std::shared_ptr<LabelView::Instance> label_;
};

struct SceneSection {
  std::string title;
  std::vector<std::string> rows;
};

// A fixed list of sections whose identities are their indices.
class SceneSource : public List::Source {
 public:
  SceneSource(List::Metrics metrics, std::vector<SceneSection> sections, std::optional<List::RowPosition> selected)
      : metrics_(std::move(metrics)), sections_(std::move(sections)), selected_(selected) {}

  List::Metrics const& GetMetrics() override { return metrics_; }
  List::SectionLogicalIdPtr MakeSectionLogicalId() override { return List::SectionLogicalIdPtr(new SectionId()); }
  List::RowLogicalIdPtr MakeRowLogicalId() override { return List::RowLogicalIdPtr(new RowId()); }
  int64_t GetSectionCount() override { return static_cast<int64_t>(sections_.size()); }
  void FillSectionLogicalId(List::SectionLogicalId* id, int64_t section) override {
    dynamic_cast<SectionId&>(*id).SetValue(section);
  }
  bool IsSectionLogicalIdValid(List::SectionLogicalId const* id) override {
    return *dynamic_cast<SectionId const&>(*id).GetValueQ() < GetSectionCount();
  }
  int64_t FindSectionIndex(List::SectionLogicalId const* id) override {
    return *dynamic_cast<SectionId const&>(*id).GetValueQ();
  }
  uint64_t GetSectionHeaderKind(int64_t) override { return 0; }
  List::ViewMaker GetSectionHeaderViewMaker(uint64_t) override {
    return [] { return std::shared_ptr<View>(Main::MakeShared<SceneHeaderView>()); };
  }
  void ConfigureSectionHeaderView(std::shared_ptr<List::SectionHeaderView> const& view, int64_t section) override {
    dynamic_cast<SceneHeaderView&>(*view).SetText(
        Main::String(std::string(sections_[static_cast<size_t>(section)].title)));
  }
  int64_t GetRowCount(int64_t section) override {
    return static_cast<int64_t>(sections_[static_cast<size_t>(section)].rows.size());
  }
  void FillRowLogicalId(List::RowLogicalId* id, int64_t section, int64_t row) override {
    dynamic_cast<RowId&>(*id).SetValue(List::RowPosition{section, row});
  }
  bool IsRowLogicalIdValid(List::RowLogicalId const* id) override {
    List::RowPosition const position = *dynamic_cast<RowId const&>(*id).GetValueQ();
    return position.section < GetSectionCount() && position.row < GetRowCount(position.section);
  }
  List::RowPosition FindRowPosition(List::RowLogicalId const* id) override {
    return *dynamic_cast<RowId const&>(*id).GetValueQ();
  }
  uint64_t GetRowViewKind(int64_t, int64_t) override { return 0; }
  List::ViewMaker GetRowViewMaker(uint64_t) override {
    return [] { return std::shared_ptr<View>(Main::MakeShared<SceneRowView>()); };
  }
  void ConfigureRowView(std::shared_ptr<List::RowView> const& view, int64_t section, int64_t row) override {
    auto const& rows = sections_[static_cast<size_t>(section)].rows;
    dynamic_cast<SceneRowView&>(*view).SetText(Main::String(std::string(rows[static_cast<size_t>(row)])));
  }
  std::optional<List::RowPosition> GetSelectedRowQ() override { return selected_; }
  std::optional<List::RowPosition> ResolvePressedRowQ(std::optional<List::RowPosition> current,
                                                      std::optional<List::RowPosition> underPointer) override {
    return underPointer ? underPointer : current;
  }
  void HandleRowClicked(bool, std::optional<List::RowPosition> row) override { selected_ = row; }

 private:
  using SectionId = List::GenericSectionLogicalId<int64_t>;
  using RowId = List::GenericRowLogicalId<List::RowPosition>;

  List::Metrics metrics_;
  std::vector<SceneSection> sections_;
  std::optional<List::RowPosition> selected_;
};

List::Metrics MakeMetrics(bool headers, double rowHeight) {
  List::Metrics metrics;
  metrics.hasSectionHeaders = headers;
  metrics.sectionHeaderHeight = 24;
  metrics.floatingSectionHeaders = headers;
  metrics.rowHeight = rowHeight;
  metrics.hasSeparators = true;
  metrics.separatorColor = Color::MakeSystemSeparator(1);
  metrics.hoveringEnabled = true;
  return metrics;
}

Built BuildList() {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();
  root->SetBgColorQ(Color::MakeSystemWindowBackground(1));

  auto history = std::make_shared<SceneSource>(
      MakeMetrics(true, 30),
      std::vector<SceneSection>{
          {"Today", {"Documents-20261213-0930.zip", "Photos-20261213-0915.encrypted"}},
          {"Yesterday",
           {"Documents-20261212-1800.zip", "Projects-20261212-1745.encrypted", "Photos-20261212-0900.encrypted",
            "Mail-20261212-0830.zip", "Music-20261212-0800.zip"}},
          {"December 10, 2026",
           {"Documents-20261210-1200.zip", "Projects-20261210-1130.encrypted", "Photos-20261210-1100.encrypted"}},
          {"December 8, 2026", {"Documents-20261208-1000.zip", "Mail-20261208-0930.zip"}},
      },
      List::RowPosition{1, 3});
  auto places = std::make_shared<SceneSource>(MakeMetrics(false, 44),
                                              std::vector<SceneSection>{{"", {"Documents", "Photos", "Projects"}}},
                                              List::RowPosition{0, 1});

  std::shared_ptr<List::View> historyList = List::ViewImp::Make();
  historyList->SetFramePt({{20, 20}, {280, 240}});
  historyList->SetBgColorQ(Color::MakeSystemControlBackground(1));
  std::shared_ptr<List::View> placesList = List::ViewImp::Make();
  placesList->SetFramePt({{320, 20}, {200, 240}});
  placesList->SetBgColorQ(Color::MakeSystemControlBackground(1));
  root->SetSubviews({historyList, placesList});
  window->SetContentSizePt({540, 280});
  window->SetRootViewQ(root);
  historyList->SetSource(history.get());
  placesList->SetSource(places.get());

  // Shown once here so that the lists have their size: the history list is
  // scrolled part way into "Yesterday", whose header floats over its rows.
  window->GetNativeWindow()->show();
  root->LayoutSubtreeIfNeeded();
  historyList->ScrollToRow(1, 1, List::ScrollToRowMode::Top);
  historyList->LayoutSubtreeIfNeeded();

  struct Owner {
    std::shared_ptr<SceneSource> history;
    std::shared_ptr<SceneSource> places;
    std::shared_ptr<WindowImp> window;
  };
  // The window (and the lists in it) goes first: members go in reverse order.
  auto owner = std::make_shared<Owner>(Owner{history, places, window});
  return Built{owner, window->GetNativeWindow()};
}

}  // namespace

QVSHOTS_SCENE("list", false, BuildList);

}  // namespace Qvshots
