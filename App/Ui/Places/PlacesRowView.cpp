/*
 * Builds one list row for an item: a checkbox, or a run-status image in its place, the title, the
 * backup-kind image, a warning image, the newest backup's date and size or a note, and a details
 * button. PostInit makes each subview and registers it under the name the row's layout file uses.
 * Configure binds the row to an item and a delegate, reads the core's places, backuper, selection
 * and monitor nodes, fills the subviews, and sets the "Warning" flag that the layout uses to show
 * or hide the warning image. Checkbox changes and details presses go to the delegate, which can
 * overrule the checkbox.
 */
#include "Ui/Places/PlacesRowView.hpp"

#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::Places {
namespace {

// The one point size used by every text label in the row.
constexpr int64_t kFontSizePt = 13;

// Made on first use and then shared by every row.
Color const& SecondaryLabelColor() {
  static Color const color = Color::MakeSystemSecondaryLabel(1.0);
  return color;
}

// Present gives no warning; each other source state has its own text.
std::optional<Main::String> SourceWarningQ(Core::Monitor::SourceState state) {
  switch (state) {
    case Core::Monitor::SourceState::Missing:
      return Main::String("Source file does not exist");
    case Core::Monitor::SourceState::NoName:
      return Main::String("No file name in source path");
    case Core::Monitor::SourceState::NotAbsolute:
      return Main::String("Source path is not absolute");
    case Core::Monitor::SourceState::TildeExpansionFailed:
      return Main::String("Tilde expansion failed for source path");
    case Core::Monitor::SourceState::Present:
      break;
  }
  return std::nullopt;
}

// Usable gives no warning; each other destination state has its own text.
std::optional<Main::String> DestinationWarningQ(Core::Monitor::DestinationState state) {
  switch (state) {
    case Core::Monitor::DestinationState::NotADirectory:
      return Main::String("Destination path is not a directory");
    case Core::Monitor::DestinationState::NotAbsolute:
      return Main::String("Destination path is not absolute");
    case Core::Monitor::DestinationState::TildeExpansionFailed:
      return Main::String("Tilde expansion failed for destination path");
    case Core::Monitor::DestinationState::InsideSource:
      return Main::String("Destination path is inside source path");
    case Core::Monitor::DestinationState::Usable:
      break;
  }
  return std::nullopt;
}

// Only Archiving, Succeeded and Failed have an image; for any other status the checkbox is shown
// instead.
std::optional<Image> StatusImageQ(Core::Backuper::PlaceStatus runState) {
  switch (runState) {
    case Core::Backuper::PlaceStatus::Archiving:
      return Theme::PlacesPlaceCurrentImage();
    case Core::Backuper::PlaceStatus::Succeeded:
      return Theme::PlacesPlaceSucceededImage();
    case Core::Backuper::PlaceStatus::Failed:
      return Theme::PlacesPlaceFailedImage();
    default:
      return std::nullopt;
  }
}

}  // namespace

// Covers the same three statuses as StatusImageQ and gives an empty string for any other, which
// then serves as the status image's accessible name.
Main::String StatusNameOf(Core::Backuper::PlaceStatus runState) {
  switch (runState) {
    case Core::Backuper::PlaceStatus::Archiving:
      return Main::String("Backing up");
    case Core::Backuper::PlaceStatus::Succeeded:
      return Main::String("Backed up");
    case Core::Backuper::PlaceStatus::Failed:
      return Main::String("Failed to back up");
    default:
      return Main::String();
  }
}

PlaceWarnings ComputePlaceWarnings(Core::Monitor::PlaceStatus const& status) {
  return PlaceWarnings{SourceWarningQ(status.sourceState), DestinationWarningQ(status.destinationState)};
}

std::shared_ptr<DefaultRowView> DefaultRowViewImp::Make(CoreGetter getCore) {
  return MakeShared<DefaultRowViewImp>(std::move(getCore));
}

DefaultRowViewImp::DefaultRowViewImp(CoreGetter getCore) : getCore_(std::move(getCore)) {
  CHECK(getCore_ != nullptr);
}

// Registering the same name twice stops the program.
void DefaultRowViewImp::AddNamedSubview(Main::String const& name, View* view) {
  CHECK(!GetViews().contains(name));
  SetView(name, view);
  AddSubviewPtr(view);
}

void DefaultRowViewImp::PostInit() {
  List::RowViewImp::PostInit();
  std::shared_ptr<View> const self = GetSharedPtr();

  checkbox_ = CheckboxView::Make();
  checkbox_->SetDelegate(std::dynamic_pointer_cast<CheckboxView::Delegate>(self));
  AddNamedSubview(Main::String("Checkbox"), checkbox_.get());

  statusImage_ = ImageView::Make();
  AddNamedSubview(Main::String("StatusImage"), statusImage_.get());

  titleLabel_ = LabelView::Make();
  titleLabel_->SetEllipsisize(true);
  titleLabel_->SetFont(Font::MakeSystem(kFontSizePt));
  AddNamedSubview(Main::String("TitleLabel"), titleLabel_.get());

  backupKindImage_ = ImageView::Make();
  AddNamedSubview(Main::String("BackupKindImage"), backupKindImage_.get());

  // Always set; the layout hides it through the "Warning" flag.
  warningImage_ = ImageView::Make();
  // The image is set once here and never changed by Configure; only its tooltip and the flag
  // change.
  warningImage_->SetImageQ(Theme::ListWarningImage());
  AddNamedSubview(Main::String("WarningImage"), warningImage_.get());

  lastBackupDateLabel_ = LabelView::Make();
  lastBackupDateLabel_->SetFont(Font::MakeSystem(kFontSizePt));
  lastBackupDateLabel_->SetTextColor(SecondaryLabelColor());
  AddNamedSubview(Main::String("LastBackupDateLabel"), lastBackupDateLabel_.get());

  lastBackupSizeLabel_ = LabelView::Make();
  lastBackupSizeLabel_->SetFont(Font::MakeSystem(kFontSizePt));
  lastBackupSizeLabel_->SetHalignment(Halignment::Right);
  lastBackupSizeLabel_->SetTextColor(SecondaryLabelColor());
  AddNamedSubview(Main::String("LastBackupSizeLabel"), lastBackupSizeLabel_.get());

  noBackupInfoLabel_ = LabelView::Make();
  noBackupInfoLabel_->SetEllipsisize(true);
  noBackupInfoLabel_->SetFont(Font::MakeSystem(kFontSizePt));
  noBackupInfoLabel_->SetTextColor(SecondaryLabelColor());
  AddNamedSubview(Main::String("NoBackupInfoLabel"), noBackupInfoLabel_.get());

  detailsButton_ = CustomButtonView::Make();
  detailsButton_->SetDelegate(std::dynamic_pointer_cast<CustomButtonView::Delegate>(self));
  detailsButton_->SetBgImageQ(Theme::ListDetailsImage());
  detailsButton_->SetPressedBgImageQ(Theme::ListDetailsPressedImage());
  // Widens the button's hit area beyond its image.
  detailsButton_->SetPaddingRoughPt(Inset{10, 10, 10, 10});
  detailsButton_->SetToolTipQ(Main::String("Edit"));
  AddNamedSubview(Main::String("DetailsButton"), detailsButton_.get());

  rightPlaceholder_ = LayoutPlaceholderView::Make();
  AddNamedSubview(Main::String("RightPlaceholder"), rightPlaceholder_.get());

  // Starts false, so a row laid out before Configure shows no warning.
  SetFlag(Main::String("Warning"), false);
  // Applies the starting background colour at once.
  HandleStateChanged();
}

bool DefaultRowViewImp::HasWarningFlag() {
  // A flag that was never set counts as false.
  auto const found = GetFlags().find(Main::String("Warning"));
  return found != GetFlags().end() && found->second;
}

void DefaultRowViewImp::HandleLayout(double pixelsPerPoint) {
  List::RowViewImp::HandleLayout(pixelsPerPoint);
  // A row laid out before its first Configure has no delegate yet: it keeps
  // the placeholder as it is (the list configures a row before showing it).
  if (configured_) {
    // Keeps the row's right-hand content clear of a vertical scroller that is always shown, using
    // the width the delegate reports.
    rightPlaceholder_->SetNaturalWidthPt(
        LockWeakDelegateChecked(delegate_)->PlacesDefaultRowView_GetPermanentVscrollerWidthPt());
  }
  // Loaded once and shared by every row.
  static Framer::LayoutResource resource(FileResource::LayoutName("Places-DefaultRow.layout"));
  FrameSubviews(this, resource, pixelsPerPoint);
}

void DefaultRowViewImp::HandleStateChanged() {
  List::RowViewImp::HandleStateChanged();
  // Selected outranks hovered: a hovered selected row keeps the selection colour.
  if (IsSelected()) {
    SetBgColorQ(Theme::PlacesRowSecondaryBgColor());
  } else if (IsHovered()) {
    SetBgColorQ(Theme::ListRowBgColor());
  } else {
    SetBgColorQ(Theme::ListBgColor());
  }
}

// May be called again on the same row, for example when the monitor publishes statuses; every
// field below is set anew, so nothing is left from a previous item.
void DefaultRowViewImp::Configure(Core::PlaceId placeId, std::shared_ptr<DefaultRowViewDelegate> const& delegate) {
  CHECK(delegate != nullptr);
  placeId_ = placeId;
  delegate_ = delegate;
  configured_ = true;

  Core::Instance* const core = RequireCore(getCore_);
  Core::Place const& place = core->GetPlacesCnode()->GetPlace(placeId);
  Core::Backuper::PlaceStatus const runState = core->GetBackuperCnode()->GetPlaceStatus(placeId);
  std::shared_ptr<Core::Monitor::Cnode> const monitor = core->GetMonitorCnode();
  Core::Monitor::PlaceStatus const* statusQ = nullptr;
  // Without a status the row still fills its other fields; warnings are left empty and the note
  // reads "No backups yet".
  if (monitor->HasPlaceStatus(placeId)) {
    statusQ = &monitor->GetPlaceStatus(placeId);
  } else {
    // The list configures the row again when the monitor publishes statuses.
    monitor->RequestPlaceStatus(placeId);
  }

  // A row counts as checked if its item is in the run (any status other than None) or is selected.
  // For example, an item that succeeded in the run stays checked even after it is deselected.
  bool const checked = runState != Core::Backuper::PlaceStatus::None ||
                       core->GetSelectedPlacesCnode()->GetSelectedPlaceIds().Contains(placeId);
  std::optional<Image> const statusImageQ = StatusImageQ(runState);
  checkbox_->SetOn(checked);
  // Exactly one of the checkbox and the status image is visible.
  checkbox_->SetVisible(!statusImageQ.has_value());
  statusImage_->SetVisible(statusImageQ.has_value());
  statusImage_->SetImageQ(statusImageQ);

  titleLabel_->SetText(place.title);
  // The box and the button have no caption of their own: the row's title names them.
  SetAccessibleName(checkbox_.get(), place.title);
  // For example, a title of "Photos" gives the name "Edit Photos".
  SetAccessibleName(detailsButton_.get(), Main::String("Edit " + place.title.GetStdString()));
  SetAccessibleName(statusImage_.get(), StatusNameOf(runState));
  titleLabel_->SetToolTipQ(place.title);
  titleLabel_->SetTextColor(checked ? Theme::PlacesRowTitleColor() : StandardLabelColor());

  switch (place.backupKind) {
    case Core::BackupKind::Encrypted:
      backupKindImage_->SetImageQ(Theme::BackupKindEncryptedImage());
      backupKindImage_->SetToolTipQ(Main::String("Back up as an encrypted file"));
      break;
    case Core::BackupKind::Zip:
      backupKindImage_->SetImageQ(Theme::BackupKindZipImage());
      backupKindImage_->SetToolTipQ(Main::String("Back up as a Zip archive"));
      break;
    case Core::BackupKind::EndMarker:
      // EndMarker only marks the end of the enum and is never a valid kind.
      CHECK(false);
      break;
  }

  PlaceWarnings warnings;
  if (statusQ != nullptr) {
    warnings = ComputePlaceWarnings(*statusQ);
  }
  SetFlag(Main::String("Warning"), warnings.source.has_value() || warnings.destination.has_value());
  // When both warnings exist, the source warning is shown and the destination warning is left out.
  warningImage_->SetToolTipQ(warnings.source ? warnings.source : warnings.destination);

  ShowBackupInfo(statusQ);
  // The warning shown is the image's tooltip.
  std::optional<Main::String> const& shownWarningQ = warnings.source ? warnings.source : warnings.destination;
  // Must come after ShowBackupInfo, because it reads the texts and visibility that ShowBackupInfo
  // has just set.
  Main::String const shownTexts = DescribeShownTexts(shownWarningQ, place.backupKind);
  SetAccessibleDescription(checkbox_.get(), shownTexts);
  // While the status image stands in for the checkbox, the details button is
  // the one control of the row the keyboard reaches: it says what the row
  // shows, the item's state in the run first.
  SetAccessibleDescription(detailsButton_.get(),
                           statusImageQ ? Main::String(StatusNameOf(runState).GetStdString() + ", " +
                                                       shownTexts.GetStdString())
                                        : Main::String());
  UpdateTitleFont(checked);
  InvalidateLayout();
}

Main::String DefaultRowViewImp::DescribeShownTexts(std::optional<Main::String> const& warningQ,
                                                   Core::BackupKind kind) const {
  // Joins the shown warning, the kind's title and each visible, non-empty info label with ", ".
  // For example, "Source path is not absolute", the kind's title and "No backups yet" give "Source
  // path is not absolute, <kind title>, No backups yet".
  std::vector<std::string> texts;
  if (warningQ) {
    texts.push_back(warningQ->GetStdString());
  }
  texts.push_back(Core::MakeBackupKindToTitleDmap().Get(kind).GetStdString());
  for (LabelView::Instance* label : {lastBackupDateLabel_.get(), lastBackupSizeLabel_.get(),
                                     noBackupInfoLabel_.get()}) {
    // Hidden or empty labels are skipped; after a note is shown the date and size labels are
    // hidden, so they are left out of the description.
    if (label->IsVisible() && !label->GetText().GetStdString().empty()) {
      texts.push_back(label->GetText().GetStdString());
    }
  }
  std::string description;
  for (std::string const& text : texts) {
    description += (description.empty() ? "" : ", ") + text;
  }
  return Main::String(std::move(description));
}

void DefaultRowViewImp::ShowBackupInfo(Core::Monitor::PlaceStatus const* statusQ) {
  Main::String const empty;
  // Clears all three texts and the note's colour first, so neither text nor warning colour is left
  // from a previous item.
  lastBackupDateLabel_->SetText(empty);
  lastBackupSizeLabel_->SetText(empty);
  noBackupInfoLabel_->SetText(empty);
  noBackupInfoLabel_->SetTextColor(SecondaryLabelColor());

  auto const showNote = [this](Main::String const& text) {
    lastBackupDateLabel_->SetVisible(false);
    lastBackupSizeLabel_->SetVisible(false);
    noBackupInfoLabel_->SetVisible(true);
    noBackupInfoLabel_->SetText(text);
  };
  Main::String const noBackups("No backups yet");
  if (statusQ == nullptr) {
    showNote(noBackups);
    return;
  }
  Core::Monitor::ScanResult const& scan = statusQ->scan;
  if (scan.error) {
    using Core::Monitor::ScanErrorKind;
    switch (scan.error->kind) {
      // A destination that does not exist yet simply means no backups have been made, so this is
      // not shown as a warning.
      case ScanErrorKind::DestinationMissing:
        showNote(noBackups);
        return;
      case ScanErrorKind::DestinationNotValid:
      case ScanErrorKind::SizeNotRead:
      case ScanErrorKind::FolderNotReadable:
      case ScanErrorKind::SourceNotValid:
        showNote(Main::String("Could not find backups"));
        noBackupInfoLabel_->SetTextColor(Theme::ListWarningTextColor());
        return;
    }
    showNote(empty);  // a kind a newer scanner may add
    return;
  }
  // The newest backup that is complete: the one the current run writes is not.
  Core::Monitor::BackupItem const* shownQ = nullptr;
  // Skips the entry at inProgressIndex. For example, with an inProgressIndex of 0 and three items,
  // items[1] is shown; with a single item that is in progress, the note reads "No backups yet".
  for (size_t i = 0; i < scan.items.size(); ++i) {
    if (scan.inProgressIndex && *scan.inProgressIndex == static_cast<long long>(i)) {
      continue;
    }
    shownQ = &scan.items[i];
    break;
  }
  if (shownQ == nullptr) {
    showNote(noBackups);
    return;
  }
  lastBackupDateLabel_->SetVisible(true);
  lastBackupSizeLabel_->SetVisible(true);
  noBackupInfoLabel_->SetVisible(false);
  lastBackupDateLabel_->SetText(Core::FormatDateTimeText(
      Core::BackupDateTime{shownQ->year, shownQ->month, shownQ->day, shownQ->hour, shownQ->minute}));
  lastBackupSizeLabel_->SetText(Core::FormatByteSizeText(shownQ->size));
}

void DefaultRowViewImp::UpdateTitleFont(bool checked) {
  titleLabel_->SetFont(checked ? Font::MakeBoldSystem(kFontSizePt) : Font::MakeSystem(kFontSizePt));
}

void DefaultRowViewImp::HandleCheckboxViewStateChange(CheckboxView::Instance* sender) {
  CHECK(sender == checkbox_.get());
  bool const checked = checkbox_->IsOn();
  // The delegate returns the state the item ends up in, which may differ from the click. For
  // example, if the user checks the box and the delegate returns false, the box is switched back
  // off.
  bool const result = LockWeakDelegateChecked(delegate_)->PlacesDefaultRowView_HandleCheckboxChanged(placeId_, checked);
  if (result != checked) {
    checkbox_->SetOn(result);
  }
  // The title is bold for the state that was accepted, not the one clicked.
  UpdateTitleFont(result);
  InvalidateLayout();
}

void DefaultRowViewImp::HandleCustomButtonViewPress(CustomButtonView::Instance* button) {
  CHECK(button == detailsButton_.get());
  // Only the item's id is passed on; the delegate decides what the details press opens.
  LockWeakDelegateChecked(delegate_)->PlacesDefaultRowView_HandleDetailsPressed(placeId_);
}

}  // namespace Main::Ui::Places
