#include "Ui/Shared/ExtractionProgressViewsCnode.hpp"

#include <QTimer>

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/Format.hpp"
#include "Core/Extractor/Cnode.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Panels/Reveal.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui {

void ExtractionProgressViewsCnodeDelegate::ExtractionProgressViewsCnode_HandleExtractionFinished(
    std::optional<Core::Extractor::Error> const& /*errorQ*/, bool /*canceled*/) {}

namespace {

ExtractionRevealer& Revealer() {
  static ExtractionRevealer revealer;
  return revealer;
}

// The requests already passed on in this pass of the event loop.
std::vector<std::vector<FileSystem::Path>>& RevealedThisPass() {
  static std::vector<std::vector<FileSystem::Path>> revealed;
  return revealed;
}

void RevealExtractedPaths(std::vector<FileSystem::Path> const& paths) {
  if (paths.empty()) {
    return;
  }
  std::vector<std::vector<FileSystem::Path>>& revealed = RevealedThisPass();
  for (std::vector<FileSystem::Path> const& earlier : revealed) {
    if (earlier == paths) {
      return;
    }
  }
  if (revealed.empty()) {
    QTimer::singleShot(0, [] { RevealedThisPass().clear(); });
  }
  revealed.push_back(paths);
  if (Revealer()) {
    Revealer()(paths);
  } else {
    RevealPathsInFinder(paths);
  }
}

template <class T>
T const& ReadData(Changeflow::SignalData const& data, Main::String const& key) {
  auto const found = data.find(key);
  CHECK(found != data.end() && found->second != nullptr);
  return *static_cast<T const*>(found->second);
}

void SetTitleText(LabelView::Instance& label, Main::String const& text) {
  // A new title is a step of the extraction that begins: it is said as it shows.
  if (!(label.GetText() == text)) {
    AnnounceStatus(&label, text);
  }
  label.SetText(text);
  // A long backup name is cut short; the tooltip shows it whole.
  label.SetToolTipQ(text);
}

}  // namespace

void SetExtractionRevealer(ExtractionRevealer revealer) { Revealer() = std::move(revealer); }

std::shared_ptr<ExtractionProgressViewsCnode> ExtractionProgressViewsCnode::Create(
    std::weak_ptr<ExtractionProgressViewsCnodeDelegate> delegate, CoreGetter getCore) {
  return MakeShared<ExtractionProgressViewsCnodeImp>(std::move(delegate), std::move(getCore));
}

ExtractionProgressViewsCnodeImp::ExtractionProgressViewsCnodeImp(
    std::weak_ptr<ExtractionProgressViewsCnodeDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

void ExtractionProgressViewsCnodeImp::PostInit() {
  Initable::PostInit();
  std::shared_ptr<ExtractionProgressViewsCnodeDelegate> const delegate = LockWeakDelegateChecked(delegate_);
  bool const navigator = delegate->ExtractionProgressViewsCnode_GetPlacement() == kExtractionProgressInNavigator;

  title_ = LabelView::Make();
  title_->SetFont(Font::MakeMonospacedDigitSystem(12));
  title_->SetTextColor(navigator ? Theme::NavigatorProgressTitleColor() : Theme::ProgressTitleColor());
  title_->SetEllipsisize(true);
  delegate->ExtractionProgressViewsCnode_AddView(title_.get(), Main::String("ExtractionProgressTitleLabel"));

  bar_ = ProgressBarView::Make();
  // Named for what it measures, beside the backup's bar that may show too.
  SetAccessibleName(bar_.get(), Main::String("Extraction progress"));
  delegate->ExtractionProgressViewsCnode_AddView(bar_.get(), Main::String("ExtractionProgressBar"));

  subtitle_ = LabelView::Make();
  subtitle_->SetFont(Font::MakeMonospacedDigitSystem(11));
  subtitle_->SetTextColor(navigator ? Theme::NavigatorProgressSubtitleColor() : Theme::ProgressSubtitleColor());
  subtitle_->SetEllipsisize(true);
  delegate->ExtractionProgressViewsCnode_AddView(subtitle_.get(), Main::String("ExtractionProgressSubtitleLabel"));

  if (delegate->ExtractionProgressViewsCnode_GetPlacement() != kExtractionProgressInNavigator) {
    cancel_ = BigButtonView::InstanceImp::Make();
    cancel_->SetDelegate(std::dynamic_pointer_cast<CustomButtonView::Delegate>(shared_from_this()));
    cancel_->SetTextQ(Main::String("Cancel"));
    cancel_->SetKind(BigButtonView::kSecondary);
    delegate->ExtractionProgressViewsCnode_AddView(cancel_.get(), Main::String("CancelButton"));
  }
}

std::shared_ptr<Core::Extractor::Cnode> ExtractionProgressViewsCnodeImp::GetExtractor() const {
  Core::Instance* const core = RequireCore(getCore_);
  return core->GetExtractorCnode();
}

void ExtractionProgressViewsCnodeImp::Engage() {
  std::shared_ptr<Core::Extractor::Cnode> const extractor = GetExtractor();
  std::shared_ptr<NodeBase> const self = shared_from_this();
  extractor->AddListener(self, Core::Extractor::Cnode::Signal_ExtractionWillBegin());
  extractor->AddListener(self, Core::Extractor::Cnode::Signal_ExtractionWillEnd());
  extractor->AddListener(self, Core::Extractor::Cnode::Signal_ExtractionDidEnd());
  extractor->AddListener(self, Core::Extractor::Cnode::Signal_MeasurementProgress());
  extractor->AddListener(self, Core::Extractor::Cnode::Signal_UnarchivingProgress());
  UpdateFromExtractor();
  phaseStale_ = true;
}

void ExtractionProgressViewsCnodeImp::Disengage() { GetExtractor()->RemoveListener(shared_from_this()); }

void ExtractionProgressViewsCnodeImp::SetVisible(bool visible) {
  title_->SetVisible(visible);
  bar_->SetVisible(visible);
  subtitle_->SetVisible(visible);
  if (cancel_ != nullptr) {
    cancel_->SetVisible(visible);
  }
}

void ExtractionProgressViewsCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                              std::shared_ptr<Changeflow::NodeBase> const& source,
                                                              Main::String const& signal, Main::String const&,
                                                              Changeflow::SignalData const& data) {
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  CHECK(source == std::static_pointer_cast<Changeflow::NodeBase>(GetExtractor()));
  using Extractor = Core::Extractor::Cnode;
  if (signal == Extractor::Signal_ExtractionWillBegin()) {
    UpdateFromExtractor();
    phaseStale_ = true;
  } else if (signal == Extractor::Signal_ExtractionWillEnd()) {
    auto const& errorQ = ReadData<std::optional<Core::Extractor::Error>>(data, Extractor::DataKey_ErrorQ());
    bool const canceled = ReadData<bool>(data, Extractor::DataKey_Canceled());
    auto const& paths = ReadData<std::vector<FileSystem::Path>>(data, Extractor::DataKey_DestinationPaths());
    UpdateFromExtractor();
    AnnounceEnd(errorQ.has_value(), canceled, paths);
    if (!canceled && !errorQ) {
      RevealExtractedPaths(paths);
    }
  } else if (signal == Extractor::Signal_ExtractionDidEnd()) {
    auto const& errorQ = ReadData<std::optional<Core::Extractor::Error>>(data, Extractor::DataKey_ErrorQ());
    bool const canceled = ReadData<bool>(data, Extractor::DataKey_Canceled());
    ReadData<std::vector<FileSystem::Path>>(data, Extractor::DataKey_DestinationPaths());
    LockWeakDelegateChecked(delegate_)->ExtractionProgressViewsCnode_HandleExtractionFinished(errorQ, canceled);
  } else if (signal == Extractor::Signal_MeasurementProgress()) {
    ShowMeasuringSubtitle();
  } else if (signal == Extractor::Signal_UnarchivingProgress()) {
    HandleUnarchivingProgress();
  } else {
    CHECK(false);
  }
}

// The strip goes away at the end and the file manager shows what came out:
// the end is said where the strip showed, with the names the extracted items
// got (a name already taken in the folder gets a number) and the folder they
// went into, by its name. A failure is told by its alert.
void ExtractionProgressViewsCnodeImp::AnnounceEnd(bool failed, bool canceled,
                                                  std::vector<FileSystem::Path> const& paths) {
  if (failed) {
    return;
  }
  if (canceled) {
    AnnounceStatus(title_.get(), Main::String("Extraction canceled."));
    return;
  }
  std::string names;
  for (FileSystem::Path const& path : paths) {
    std::optional<FileSystem::Path> const nameQ = FileSystem::GetPathNameQ(path);
    if (!names.empty()) {
      names += ", ";
    }
    names += "\"" + (nameQ ? *nameQ : path).GetStdString() + "\"";
  }
  std::optional<FileSystem::Path> const folderQ =
      paths.empty() ? std::nullopt : FileSystem::GetParentPathQ(paths.front());
  if (!folderQ) {
    AnnounceStatus(title_.get(), Main::Format(Main::String("Extracted %*%"), Main::String(std::move(names))));
    return;
  }
  // The root folder has no name: it is said as its path.
  std::optional<FileSystem::Path> const folderNameQ = FileSystem::GetPathNameQ(*folderQ);
  AnnounceStatus(title_.get(),
                 Main::Format(Main::String("Extracted %$1$*% into %$2$*%"), Main::String(std::move(names)),
                              (folderNameQ ? *folderNameQ : *folderQ).GetString()));
}

// Cancelling needs a running extraction; the strip may still show for a
// moment after the end, and a press then changes nothing.
void ExtractionProgressViewsCnodeImp::HandleCustomButtonViewPress(CustomButtonView::Instance* button) {
  CHECK(cancel_ != nullptr && button == cancel_.get());
  std::shared_ptr<Core::Extractor::Cnode> const extractor = GetExtractor();
  if (extractor->IsExtracting()) {
    extractor->Cancel();
  }
}

void ExtractionProgressViewsCnodeImp::UpdateFromExtractor() {
  std::shared_ptr<Core::Extractor::Cnode> const extractor = GetExtractor();
  if (!extractor->IsExtracting()) {
    return;
  }
  UpdateBarMode();
  if (extractor->GetPhase() == Core::Extractor::Phase::Unarchiving) {
    ShowExtractingTitle();
    ShowUnarchivingSubtitle();
  } else {
    ShowPreparingTitle();
    ShowMeasuringSubtitle();
  }
}

void ExtractionProgressViewsCnodeImp::UpdateBarMode() {
  ProgressBarView::Style const wanted = GetExtractor()->GetPhase() == Core::Extractor::Phase::Unarchiving
                                            ? ProgressBarView::Style::Determinate
                                            : ProgressBarView::Style::Indeterminate;
  if (bar_->GetStyle() != wanted) {
    bar_->SetStyle(wanted);
  }
}

void ExtractionProgressViewsCnodeImp::HandleUnarchivingProgress() {
  if (phaseStale_) {
    phaseStale_ = false;
    ShowExtractingTitle();
    UpdateBarMode();
  }
  ShowUnarchivingSubtitle();
}

void ExtractionProgressViewsCnodeImp::ShowPreparingTitle() {
  SetTitleText(*title_,
               Main::Format(Main::String("Preparing to extract \"%*%\""), GetExtractor()->GetBackupName().GetString()));
}

void ExtractionProgressViewsCnodeImp::ShowExtractingTitle() {
  SetTitleText(*title_, Main::Format(Main::String("Extracting \"%*%\""), GetExtractor()->GetBackupName().GetString()));
}

void ExtractionProgressViewsCnodeImp::ShowMeasuringSubtitle() {
  subtitle_->SetText(Main::Format(Main::String("Preparing to extract %*%"),
                                  Core::FormatByteSizeText(GetExtractor()->GetMeasuredByteCount())));
}

void ExtractionProgressViewsCnodeImp::ShowUnarchivingSubtitle() {
  std::shared_ptr<Core::Extractor::Cnode> const extractor = GetExtractor();
  int64_t const done = extractor->GetUnarchivedByteCount();
  int64_t const total = extractor->GetTotalByteCount();
  std::optional<int64_t> const remainingQ = extractor->GetRemainingSecondsQ();
  // Nothing to write counts as no progress rather than a division by zero.
  bar_->SetProgress(total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0);
  ExtractionProgressPlacement const placement =
      LockWeakDelegateChecked(delegate_)->ExtractionProgressViewsCnode_GetPlacement();
  Main::String text;
  if (total > 0) {
    Main::String const sizes = Main::Format(Main::String("%$1$*% of %$2$*%"), Core::FormatByteSizeText(done),
                                            Core::FormatByteSizeText(total));
    if (remainingQ && placement != kExtractionProgressInNavigator) {
      text = Main::Format(Main::String("%$1$*% - %$2$*%"), sizes, Core::FormatRemainingTimeText(*remainingQ));
    } else {
      text = sizes;
    }
  }
  subtitle_->SetText(text);
}

}  // namespace Main::Ui
