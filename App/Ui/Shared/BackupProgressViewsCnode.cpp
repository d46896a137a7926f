#include "Ui/Shared/BackupProgressViewsCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Format.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/Font.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui {

namespace {

uint32_t constexpr kNavigatorAppearance = 1;

void SetTitleText(LabelView::Instance& label, Main::String const& text) {
  // A new title is a step of the run that begins: it is said as it shows.
  if (!(label.GetText() == text)) {
    AnnounceStatus(&label, text);
  }
  label.SetText(text);
  // A long item title is cut short; the tooltip shows it whole.
  label.SetToolTipQ(text);
}

}  // namespace

std::shared_ptr<BackupProgressViewsCnode> BackupProgressViewsCnodeImp::Make(
    std::weak_ptr<BackupProgressViewsCnodeDelegate> delegate, CoreGetter getCore) {
  return MakeShared<BackupProgressViewsCnodeImp>(std::move(delegate), std::move(getCore));
}

BackupProgressViewsCnodeImp::BackupProgressViewsCnodeImp(std::weak_ptr<BackupProgressViewsCnodeDelegate> delegate,
                                                         CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

void BackupProgressViewsCnodeImp::PostInit() {
  Initable::PostInit();
  std::shared_ptr<BackupProgressViewsCnodeDelegate> const delegate = LockWeakDelegateChecked(delegate_);
  bool const navigator = delegate->BackupProgressViewsCnode_GetAppearance() == kNavigatorAppearance;

  title_ = LabelView::Make();
  title_->SetFont(Font::MakeMonospacedDigitSystem(12));
  title_->SetTextColor(navigator ? Theme::NavigatorProgressTitleColor() : Theme::ProgressTitleColor());
  title_->SetEllipsisize(true);
  delegate->BackupProgressViewsCnode_AddView(title_.get(), Main::String("BackupProgressTitleLabel"));

  bar_ = ProgressBarView::Make();
  delegate->BackupProgressViewsCnode_AddView(bar_.get(), Main::String("BackupProgressBar"));

  subtitle_ = LabelView::Make();
  subtitle_->SetFont(Font::MakeMonospacedDigitSystem(11));
  subtitle_->SetTextColor(navigator ? Theme::NavigatorProgressSubtitleColor() : Theme::ProgressSubtitleColor());
  subtitle_->SetEllipsisize(true);
  delegate->BackupProgressViewsCnode_AddView(subtitle_.get(), Main::String("BackupProgressSubtitleLabel"));
}

std::shared_ptr<Core::Backuper::Cnode> BackupProgressViewsCnodeImp::GetBackuper() const {
  Core::Instance* const core = RequireCore(getCore_);
  return core->GetBackuperCnode();
}

void BackupProgressViewsCnodeImp::Engage() {
  std::shared_ptr<Core::Backuper::Cnode> const backuper = GetBackuper();
  std::shared_ptr<NodeBase> const self = shared_from_this();
  backuper->AddListener(self, Core::Backuper::Cnode::Signal_PlaceMeasurementWillBegin());
  backuper->AddListener(self, Core::Backuper::Cnode::Signal_PlaceMeasurementProgress());
  backuper->AddListener(self, Core::Backuper::Cnode::Signal_PlaceArchivingWillBegin());
  backuper->AddListener(self, Core::Backuper::Cnode::Signal_PlaceArchivingProgress());
  backuper->AddListener(self, Core::Backuper::Cnode::Signal_IrregularPlacesChange());
  UpdateFromBackuper();
}

void BackupProgressViewsCnodeImp::Disengage() { GetBackuper()->RemoveListener(shared_from_this()); }

void BackupProgressViewsCnodeImp::SetVisible(bool visible) {
  title_->SetVisible(visible);
  bar_->SetVisible(visible);
  subtitle_->SetVisible(visible);
}

void BackupProgressViewsCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                          std::shared_ptr<Changeflow::NodeBase> const& source,
                                                          Main::String const& signal, Main::String const&,
                                                          Changeflow::SignalData const&) {
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  CHECK(source == std::static_pointer_cast<Changeflow::NodeBase>(GetBackuper()));
  if (signal == Core::Backuper::Cnode::Signal_PlaceMeasurementWillBegin()) {
    ShowMeasuringTitle();
    bar_->SetStyle(ProgressBarView::Style::Indeterminate);
    ShowMeasuringSubtitle();
  } else if (signal == Core::Backuper::Cnode::Signal_PlaceMeasurementProgress()) {
    ShowMeasuringSubtitle();
  } else if (signal == Core::Backuper::Cnode::Signal_PlaceArchivingWillBegin()) {
    ShowArchivingTitle();
    bar_->SetStyle(ProgressBarView::Style::Determinate);
    ShowArchivingSubtitle();
  } else if (signal == Core::Backuper::Cnode::Signal_PlaceArchivingProgress()) {
    ShowArchivingSubtitle();
  } else if (signal == Core::Backuper::Cnode::Signal_IrregularPlacesChange()) {
    UpdateFromBackuper();
  } else {
    CHECK(false);
  }
}

void BackupProgressViewsCnodeImp::UpdateFromBackuper() {
  std::shared_ptr<Core::Backuper::Cnode> const backuper = GetBackuper();
  if (backuper->GetPhase() != Core::Backuper::Phase::BackingUp) {
    return;
  }
  bool const measuring = backuper->IsMeasuringPlace();
  bool const archiving = backuper->IsArchivingPlace();
  if (measuring || archiving) {
    ProgressBarView::Style const wanted =
        measuring ? ProgressBarView::Style::Indeterminate : ProgressBarView::Style::Determinate;
    if (bar_->GetStyle() != wanted) {
      bar_->SetStyle(wanted);
    }
  }
  if (measuring) {
    ShowMeasuringTitle();
    ShowMeasuringSubtitle();
  }
  if (archiving) {
    ShowArchivingTitle();
    ShowArchivingSubtitle();
  }
}

void BackupProgressViewsCnodeImp::ShowMeasuringTitle() {
  std::shared_ptr<Core::Backuper::Cnode> const backuper = GetBackuper();
  int64_t const count = backuper->GetPlaceCountDuringMeasurement();
  Main::String const text =
      count != 1 ? Core::FormatPreparingCountText(count)
                 : Main::Format(Main::String("Preparing to back up \"%*%\""), backuper->GetMeasuringPlace().title);
  SetTitleText(*title_, text);
}

void BackupProgressViewsCnodeImp::ShowMeasuringSubtitle() {
  subtitle_->SetText(Main::Format(Main::String("Preparing to back up %*%"),
                                  Core::FormatByteSizeText(GetBackuper()->GetMeasuredByteCount())));
}

void BackupProgressViewsCnodeImp::ShowArchivingTitle() {
  std::shared_ptr<Core::Backuper::Cnode> const backuper = GetBackuper();
  int64_t const count = backuper->GetPlaceCountDuringArchiving();
  Main::String const text =
      count != 1 ? Main::Format(Main::String("Backing up %$1$*% of %$2$*% items"),
                                backuper->GetArchivedPlaceCount() + 1, count)
                 : Main::Format(Main::String("Backing up \"%*%\""), backuper->GetArchivingPlace().title);
  SetTitleText(*title_, text);
}

void BackupProgressViewsCnodeImp::ShowArchivingSubtitle() {
  std::shared_ptr<Core::Backuper::Cnode> const backuper = GetBackuper();
  int64_t const done = backuper->GetArchivedByteCount();
  int64_t const total = backuper->GetByteCountToArchive();
  int64_t const unmeasured = backuper->GetPlaceCountToMeasure();
  std::optional<int64_t> const remainingQ = backuper->GetRemainingSecondsQ();
  // Nothing to archive counts as no progress rather than a division by zero.
  bar_->SetProgress(total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0);
  uint32_t const appearance = LockWeakDelegateChecked(delegate_)->BackupProgressViewsCnode_GetAppearance();
  Main::String const sizes =
      Main::Format(Main::String("%$1$*% of %$2$*%"), Core::FormatByteSizeText(done), Core::FormatByteSizeText(total));
  Main::String text;
  if (unmeasured != 0) {
    text = Main::Format(Main::String("%$1$*% + %$2$*%"), sizes, Core::FormatUnmeasuredCountText(unmeasured));
  } else if (!remainingQ || appearance == kNavigatorAppearance) {
    text = sizes;
  } else {
    text = Main::Format(Main::String("%$1$*% - %$2$*%"), sizes, Core::FormatRemainingTimeText(*remainingQ));
  }
  subtitle_->SetText(text);
}

}  // namespace Main::Ui
