// One row of the Files screen's list: a checkbox that selects the item for the
// next backup (a status image instead while the item is being archived or is
// done in the current run), the title, the backup kind, a warning image when
// the source or destination has a problem, the most recent backup (or why
// there is none) and a details button. The checkbox is named by the title and
// described by what the row shows beside it: the warning, the kind and the most
// recent backup (or the note in its place); while the status image stands in
// for the checkbox, the details button is described so, the status first. The
// row keeps only the item's id; it reads everything it shows from the core
// each time it is configured, and is placed by "Places-DefaultRow.layout".
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Backuper/Records.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/CheckboxView.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/LayoutPlaceholderView.hpp"
#include "Toolkit/List/RowView.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Core::Monitor {
struct PlaceStatus;
}

namespace Main::Ui::Places {

// The rows' height, in points.
inline constexpr double kPlacesRowHeightPt = 40;

class DefaultRowViewDelegate : public virtual Interface {
 public:
  // The user toggled the checkbox; returns the state the item ends up with.
  virtual bool PlacesDefaultRowView_HandleCheckboxChanged(Core::PlaceId placeId, bool newState) = 0;
  virtual void PlacesDefaultRowView_HandleDetailsPressed(Core::PlaceId placeId) = 0;
  // Asked at every layout pass of the row.
  virtual double PlacesDefaultRowView_GetPermanentVscrollerWidthPt() = 0;
};

class DefaultRowView : public virtual List::RowView {
 public:
  // Shows the item; an empty delegate stops the program.
  virtual void Configure(Core::PlaceId placeId, std::shared_ptr<DefaultRowViewDelegate> const& delegate) = 0;
};

// The warning texts of a monitor status, empty where there is no problem.
struct PlaceWarnings {
  std::optional<Main::String> source;
  std::optional<Main::String> destination;
};
PlaceWarnings ComputePlaceWarnings(Core::Monitor::PlaceStatus const& status);

// What a row's status image says of the item's state in the run, for
// assistive technology: "Backing up", "Backed up", "Failed to back up"; empty
// for a state the row shows no image for.
Main::String StatusNameOf(Core::Backuper::PlaceStatus runState);

class DefaultRowViewImp final : public List::RowViewImp,
                                public Framer::ViewMixin,
                                public virtual DefaultRowView,
                                public virtual CheckboxView::Delegate,
                                public virtual CustomButtonView::Delegate {
 public:
  // A row that reads the core through getCore (the application's by default).
  static std::shared_ptr<DefaultRowView> Make(CoreGetter getCore = GetCoreOfTheApp());

  explicit DefaultRowViewImp(CoreGetter getCore);

  void PostInit() override;
  // Widens the right placeholder by the list's permanent scroll bar, then lays
  // out the row.
  void HandleLayout(double pixelsPerPoint) override;
  // The background follows the list's selected and hovered flags.
  void HandleStateChanged() override;

  void Configure(Core::PlaceId placeId, std::shared_ptr<DefaultRowViewDelegate> const& delegate) override;

  void HandleCheckboxViewStateChange(CheckboxView::Instance* sender) override;
  // Only the details button is expected; any other sender stops the program.
  void HandleCustomButtonViewPress(CustomButtonView::Instance* button) override;

  // For the program's checks of what the row shows.
  Core::PlaceId GetPlaceId() const { return placeId_; }
  bool HasWarningFlag();
  CheckboxView::Instance* GetCheckbox() const { return checkbox_.get(); }
  ImageView::Instance* GetStatusImage() const { return statusImage_.get(); }
  LabelView::Instance* GetTitleLabel() const { return titleLabel_.get(); }
  ImageView::Instance* GetBackupKindImage() const { return backupKindImage_.get(); }
  ImageView::Instance* GetWarningImage() const { return warningImage_.get(); }
  LabelView::Instance* GetLastBackupDateLabel() const { return lastBackupDateLabel_.get(); }
  LabelView::Instance* GetLastBackupSizeLabel() const { return lastBackupSizeLabel_.get(); }
  LabelView::Instance* GetNoBackupInfoLabel() const { return noBackupInfoLabel_.get(); }
  CustomButtonView::Instance* GetDetailsButton() const { return detailsButton_.get(); }
  LayoutPlaceholderView::Instance* GetRightPlaceholder() const { return rightPlaceholder_.get(); }

 private:
  void AddNamedSubview(Main::String const& name, View* view);
  void UpdateTitleFont(bool checked);
  void ShowBackupInfo(Core::Monitor::PlaceStatus const* statusQ);
  // The warning (if any), the kind's title and the backup texts shown.
  Main::String DescribeShownTexts(std::optional<Main::String> const& warningQ, Core::BackupKind kind) const;

  CoreGetter getCore_;
  std::shared_ptr<CheckboxView::Instance> checkbox_;
  std::shared_ptr<ImageView::Instance> statusImage_;
  std::shared_ptr<LabelView::Instance> titleLabel_;
  std::shared_ptr<ImageView::Instance> backupKindImage_;
  std::shared_ptr<ImageView::Instance> warningImage_;
  std::shared_ptr<LabelView::Instance> lastBackupDateLabel_;
  std::shared_ptr<LabelView::Instance> lastBackupSizeLabel_;
  std::shared_ptr<LabelView::Instance> noBackupInfoLabel_;
  std::shared_ptr<CustomButtonView::Instance> detailsButton_;
  std::shared_ptr<LayoutPlaceholderView::Instance> rightPlaceholder_;
  Core::PlaceId placeId_ = 0;
  std::weak_ptr<DefaultRowViewDelegate> delegate_;
  bool configured_ = false;
};

}  // namespace Main::Ui::Places
