#include "Ui/Shared/BackupRowView.hpp"

#include <string>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Core/History/Date.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Model/Place.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui {
namespace {

constexpr int64_t kTextFontSizePt = 13;
constexpr int64_t kButtonFontSizePt = 12;
constexpr double kButtonHmarginPt = 10;

Color const& SizeTextColor() {
  static Color const color = Color::MakeSystemSecondaryLabel(1.0);
  return color;
}

Color const& DisabledButtonTextColor() {
  static Color const color = Color::MakeRgbHexCached(0xBFBFBF, 1.0);
  return color;
}

}  // namespace

Main::String AppendBackupSuffix(Main::String const& text, Core::Monitor::BackupItem const& item) {
  if (!item.suffix) {
    return text;
  }
  std::string result = text.GetStdString();
  result += " (";
  result += item.suffix->GetStdString();
  result += ")";
  return Main::String(std::move(result));
}

Main::String MakeBackupSizeText(Core::Monitor::BackupItem const& item, bool inProgress) {
  if (inProgress) {
    return AppendEllipsis(Main::String("In progress"));
  }
  return Core::FormatByteSizeText(item.size);
}

BackupRowViewBase::BackupRowViewBase(Main::String textLabelName) : textLabelName_(std::move(textLabelName)) {}

void BackupRowViewBase::AddNamedSubview(Main::String const& name, View* view) {
  CHECK(!GetViews().contains(name));
  SetView(name, view);
  AddSubviewPtr(view);
}

std::shared_ptr<CustomButtonView::Instance> BackupRowViewBase::MakeListButton(Main::String const& title) {
  std::shared_ptr<CustomButtonView::Instance> button = CustomButtonView::Make();
  button->SetDelegate(std::dynamic_pointer_cast<CustomButtonView::Delegate>(GetSharedPtr()));
  button->SetBgImageQ(Theme::ListButtonBgImage());
  button->SetPressedBgImageQ(Theme::ListButtonBgPressedImage());
  button->SetContentHmarginRoughPt(kButtonHmarginPt);
  button->SetTextQ(title);
  button->SetDisabledTextColorQ(DisabledButtonTextColor());
  button->SetTextColor(Theme::ListButtonTitleColor());
  button->SetFont(Font::MakeSystem(kButtonFontSizePt));
  return button;
}

void BackupRowViewBase::PostInit() {
  List::RowViewImp::PostInit();

  kindImage_ = ImageView::Make();
  AddNamedSubview(Main::String("KindImage"), kindImage_.get());

  textLabel_ = LabelView::Make();
  textLabel_->SetFont(Font::MakeMonospacedDigitSystem(kTextFontSizePt));
  textLabel_->SetEllipsisize(true);
  AddNamedSubview(textLabelName_, textLabel_.get());

  sizeLabel_ = LabelView::Make();
  sizeLabel_->SetFont(Font::MakeMonospacedDigitSystem(kTextFontSizePt));
  sizeLabel_->SetTextColor(SizeTextColor());
  AddNamedSubview(Main::String("SizeLabel"), sizeLabel_.get());

  extractButton_ = MakeListButton(AppendEllipsis(Main::String("Extract")));
  AddNamedSubview(Main::String("ExtractButton"), extractButton_.get());

  showButton_ = MakeListButton(Main::String("Show"));
  AddNamedSubview(Main::String("ShowButton"), showButton_.get());

  HandleStateChanged();
}

void BackupRowViewBase::HandleStateChanged() {
  List::RowViewImp::HandleStateChanged();
  SetBgColorQ(IsHovered() ? Theme::ListRowBgColor() : Theme::ListBgColor());
}

void BackupRowViewBase::ShowBackup(Core::PlaceId placeId, Core::Monitor::BackupItem const& item, bool inProgress) {
  placeId_ = placeId;
  item_ = item;

  switch (item.kind) {
    case Core::BackupKind::Encrypted:
      kindImage_->SetImageQ(Theme::BackupKindEncryptedImage());
      break;
    case Core::BackupKind::Zip:
      kindImage_->SetImageQ(Theme::BackupKindZipImage());
      break;
    default:
      CHECK(false);
      break;
  }
  Main::String const kindTitle = Core::MakeBackupKindToTitleDmap().Get(item.kind);
  kindImage_->SetToolTipQ(kindTitle);
  Main::String const rowText = MakeMainText(placeId, item);
  textLabel_->SetText(AppendBackupSuffix(rowText, item));
  // Every row has the same two buttons: their names say which backup they act on.
  SetAccessibleName(extractButton_.get(), Main::String(AppendEllipsis(Main::String("Extract")).GetStdString() + " " +
                                                       rowText.GetStdString()));
  SetAccessibleName(showButton_.get(), Main::String("Show " + rowText.GetStdString()));
  Main::String const sizeText = MakeBackupSizeText(item, inProgress);
  sizeLabel_->SetText(sizeText);
  // The extract button is described by what else the row shows.
  std::optional<Main::String> const dayQ = MakeDayTextQ(item);
  std::string description = (dayQ ? dayQ->GetStdString() + ", " : std::string()) +
                            kindTitle.GetStdString() + ", " + sizeText.GetStdString();
  SetAccessibleDescription(extractButton_.get(), Main::String(std::move(description)));
  // The file being written cannot be extracted yet, but can be shown.
  extractButton_->SetEnabled(!inProgress);
  InvalidateLayout();
}

void BackupRowViewBase::HandleCustomButtonViewPress(CustomButtonView::Instance* button) {
  if (button == extractButton_.get()) {
    HandleExtractPressed();
  } else {
    CHECK(button == showButton_.get());
    HandleShowPressed();
  }
}

}  // namespace Main::Ui

namespace Main::Ui::History {

std::shared_ptr<View> DefaultRowViewImp::Make(CoreGetter getCore) {
  return MakeShared<DefaultRowViewImp>(std::move(getCore));
}

DefaultRowViewImp::DefaultRowViewImp(CoreGetter getCore)
    : BackupRowViewBase(Main::String("MainLabel")), getCore_(std::move(getCore)) {
  CHECK(getCore_ != nullptr);
}

void DefaultRowViewImp::HandleLayout(double pixelsPerPoint) {
  BackupRowViewBase::HandleLayout(pixelsPerPoint);
  static Framer::LayoutResource resource(FileResource::LayoutName("History-DefaultRow.layout"));
  FrameSubviews(this, resource, pixelsPerPoint);
}

void DefaultRowViewImp::Configure(Core::PlaceId placeId, Core::Monitor::BackupItem const& item, bool inProgress,
                                  std::shared_ptr<DefaultRowViewDelegate> const& delegate) {
  CHECK(delegate != nullptr);
  delegate_ = delegate;
  ShowBackup(placeId, item, inProgress);
}

Main::String DefaultRowViewImp::MakeMainText(Core::PlaceId placeId, Core::Monitor::BackupItem const& item) {
  Core::Instance* const core = RequireCore(getCore_);
  Core::Place const& place = core->GetPlacesCnode()->GetPlace(placeId);
  std::string text = place.title.GetStdString();
  text += ", ";
  text += Core::FormatTimeText(Core::BackupDateTime{item.year, item.month, item.day, item.hour, item.minute})
              .GetStdString();
  return Main::String(std::move(text));
}

std::optional<Main::String> DefaultRowViewImp::MakeDayTextQ(Core::Monitor::BackupItem const& item) {
  // The list groups the rows under their day.
  return Core::FormatDayText(Core::History::Date{item.year, item.month, item.day});
}

void DefaultRowViewImp::HandleExtractPressed() {
  LockWeakDelegateChecked(delegate_)->HistoryDefaultRowView_ExtractBackup(GetPlaceId(), GetBackupItem());
}

void DefaultRowViewImp::HandleShowPressed() {
  LockWeakDelegateChecked(delegate_)->HistoryDefaultRowView_ShowBackup(GetBackupItem());
}

}  // namespace Main::Ui::History

namespace Main::Ui::ExistingPlace {

std::shared_ptr<View> BackupRowViewImp::Make() { return MakeShared<BackupRowViewImp>(); }

BackupRowViewImp::BackupRowViewImp() : BackupRowViewBase(Main::String("DatetimePlusLabel")) {}

void BackupRowViewImp::HandleLayout(double pixelsPerPoint) {
  BackupRowViewBase::HandleLayout(pixelsPerPoint);
  static Framer::LayoutResource resource(FileResource::LayoutName("ExistingPlace-BackupRowView.layout"));
  FrameSubviews(this, resource, pixelsPerPoint);
}

void BackupRowViewImp::Configure(Core::PlaceId placeId, Core::Monitor::BackupItem const& item, bool inProgress,
                                 std::shared_ptr<BackupRowViewDelegate> const& delegate) {
  CHECK(delegate != nullptr);
  delegate_ = delegate;
  ShowBackup(placeId, item, inProgress);
}

Main::String BackupRowViewImp::MakeMainText(Core::PlaceId /*placeId*/, Core::Monitor::BackupItem const& item) {
  return Core::FormatDateTimeListText(
      Core::BackupDateTime{item.year, item.month, item.day, item.hour, item.minute});
}

std::optional<Main::String> BackupRowViewImp::MakeDayTextQ(Core::Monitor::BackupItem const& /*item*/) {
  return std::nullopt;  // the main text names the day
}

void BackupRowViewImp::HandleExtractPressed() {
  LockWeakDelegateChecked(delegate_)->BackupRowView_ExtractBackup(GetBackupItem());
}

void BackupRowViewImp::HandleShowPressed() {
  LockWeakDelegateChecked(delegate_)->BackupRowView_ShowBackup(GetBackupItem());
}

}  // namespace Main::Ui::ExistingPlace
