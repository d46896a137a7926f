// The navigator's list: one section of three rows, "Files", "History" and
// "Settings", each a DetailSelection; the source passes the user's clicks to
// the navigator. A row draws a selection background, the entry's icon tinted
// for its window's frontness and the entry's title, placed by
// "Navigator-DefaultRow.layout". Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/VisualEffectView.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/List/FlatSource.hpp"
#include "Toolkit/List/RowView.hpp"
#include "Toolkit/List/Source.hpp"
#include "Ui/Navigator/DetailSelection.hpp"

namespace Main::Ui::Navigator {

// The rows' height, in points.
inline constexpr double kRowHeightPt = 36;

class ListSourceDelegate : public virtual Interface {
 public:
  virtual DetailSelection ListSource_GetDetailSelection() = 0;
  // The press ended on the row; wasSelected when it was the selected row already.
  virtual void ListSource_HandleRowClicked(DetailSelection selection, bool wasSelected) = 0;
};

using RowLogicalId = List::GenericRowLogicalId<DetailSelection>;

class ListSource : public virtual List::Source {};

// One section, no headers (List::FlatSource).
class ListSourceImp final : public ListSource, public List::FlatSource {
 public:
  // A null delegate stops the program. The delegate must outlive the source.
  static std::unique_ptr<ListSourceImp> Make(ListSourceDelegate* delegate);
  explicit ListSourceImp(ListSourceDelegate* delegate);

  List::Metrics const& GetMetrics() override;
  List::RowLogicalIdPtr MakeRowLogicalId() override;
  int64_t GetRowCount(int64_t section) override;
  void FillRowLogicalId(List::RowLogicalId* id, int64_t section, int64_t row) override;
  bool IsRowLogicalIdValid(List::RowLogicalId const* id) override;
  List::RowPosition FindRowPosition(List::RowLogicalId const* id) override;
  uint64_t GetRowViewKind(int64_t section, int64_t row) override;
  List::ViewMaker GetRowViewMaker(uint64_t kind) override;
  void ConfigureRowView(std::shared_ptr<List::RowView> const& view, int64_t section, int64_t row) override;
  // Always the delegate's selection.
  std::optional<List::RowPosition> GetSelectedRowQ() override;
  // The row under the pointer, else the one pressed so far: the highlight
  // stays on the last row the pointer was on.
  std::optional<List::RowPosition> ResolvePressedRowQ(std::optional<List::RowPosition> current,
                                                      std::optional<List::RowPosition> underPointer) override;
  void HandleRowClicked(bool sameAsSelection, std::optional<List::RowPosition> row) override;

 private:
  ListSourceDelegate* delegate_;
  List::Metrics metrics_;
};

class DefaultRowView : public virtual List::RowView {
 public:
  virtual void SetDetailSelection(DetailSelection selection) = 0;
};

class DefaultRowViewImp final : public List::RowViewImp, public Framer::ViewMixin, public virtual DefaultRowView {
 public:
  static std::shared_ptr<DefaultRowView> Make();

  void PostInit() override;
  void HandleLayout(double pixelsPerPoint) override;
  void HandleWindowChanged(Window* newWindowOrNull) override;
  void HandleWindowFrontnessChanged(WindowFrontness frontness) override;
  // "SelectedBg" shows while the list marks the row selected.
  void HandleStateChanged() override;
  // The keyboard focus ring goes round the selection background, which
  // "Navigator-DefaultRow.layout" insets 8 points from the sides and 2 from
  // the top and bottom.
  Inset GetKeyboardFocusInsetPt() override;

  void SetDetailSelection(DetailSelection selection) override;

  // For the program's checks of what the row shows.
  DetailSelection GetDetailSelection() const { return detailSelection_; }
  LabelView::Instance* GetTitleLabel() const { return titleLabel_.get(); }
  ImageView::Instance* GetIconImage() const { return iconImage_.get(); }
  VisualEffectView::Instance* GetSelectedBg() const { return selectedBg_.get(); }

 private:
  void AddNamedSubview(Main::String const& name, View* view);
  void UpdateTitle();
  void UpdateIcon();

  std::shared_ptr<VisualEffectView::Instance> selectedBg_;
  std::shared_ptr<ImageView::Instance> iconImage_;
  std::shared_ptr<LabelView::Instance> titleLabel_;
  DetailSelection detailSelection_ = DetailSelection::Files;
};

// The entry's icon drawn in the navigator's icon colour for the frontness:
// built once per name and frontness for the whole process. Main thread only.
Image GetTintedIcon(FileResource::ImageName name, WindowFrontness frontness);
// How many tinted icons were built so far.
int64_t GetTintedIconBuildCount();

}  // namespace Main::Ui::Navigator
