#include "Ui/Places/ResultViewsCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Format.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::Places {

Main::String FormatBackupResultText(long long succeeded, long long total,
                                    std::optional<Main::String> const& singleTitleQ) {
  bool const named = total == 1 && singleTitleQ.has_value();
  if (succeeded == total) {
    return named ? Main::Format(Main::String("\"%*%\" backed up successfully"), *singleTitleQ)
                 : Core::FormatSuccessCountText(total);
  }
  return named ? Main::Format(Main::String("Failed to back up \"%*%\""), *singleTitleQ)
               : Core::FormatPartialSuccessText(succeeded, total);
}

std::shared_ptr<ResultViewsCnode> ResultViewsCnodeImp::Make(std::weak_ptr<ResultViewsCnodeDelegate> delegate,
                                                            CoreGetter getCore) {
  return MakeShared<ResultViewsCnodeImp>(std::move(delegate), std::move(getCore));
}

ResultViewsCnodeImp::ResultViewsCnodeImp(std::weak_ptr<ResultViewsCnodeDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

void ResultViewsCnodeImp::PostInit() {
  Initable::PostInit();
  image_ = ImageView::Make();
  LockWeakDelegateChecked(delegate_)->ResultViewsCnode_AddView(image_, Main::String("ResultImage"));

  label_ = LabelView::Make();
  label_->SetEllipsisize(true);
  LockWeakDelegateChecked(delegate_)->ResultViewsCnode_AddView(label_, Main::String("ResultLabel"));

  button_ = SystemButtonView::Make();
  button_->SetDelegate(std::dynamic_pointer_cast<SystemButtonView::Delegate>(shared_from_this()));
  button_->SetTitle(AppendEllipsis(Main::String("Show Details")));
  LockWeakDelegateChecked(delegate_)->ResultViewsCnode_AddView(button_, Main::String("ShowErrorsButton"));
}

Core::Instance* ResultViewsCnodeImp::GetCore() const {
  return RequireCore(getCore_);
}

void ResultViewsCnodeImp::Engage() {
  std::shared_ptr<Core::Backuper::Cnode> const backuper = GetCore()->GetBackuperCnode();
  std::shared_ptr<NodeBase> const self = shared_from_this();
  backuper->AddListener(self, Core::Backuper::Cnode::Signal_BackingUpWillBegin());
  backuper->AddListener(self, Core::Backuper::Cnode::Signal_BackingUpDidEnd());
  // A screen engaged after a run has ended shows its outcome.
  if (backuper->GetPhase() == Core::Backuper::Phase::Finalizing) {
    ShowResults();
  }
}

void ResultViewsCnodeImp::Disengage() { GetCore()->GetBackuperCnode()->RemoveListener(shared_from_this()); }

std::shared_ptr<View> ResultViewsCnodeImp::GetImageView() {
  CHECK(image_ != nullptr);
  return image_;
}

std::shared_ptr<View> ResultViewsCnodeImp::GetLabelView() {
  CHECK(label_ != nullptr);
  return label_;
}

std::shared_ptr<View> ResultViewsCnodeImp::GetButtonView() {
  CHECK(button_ != nullptr);
  return button_;
}

void ResultViewsCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                  std::shared_ptr<Changeflow::NodeBase> const& source,
                                                  Main::String const& signal, Main::String const&,
                                                  Changeflow::SignalData const& data) {
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  CHECK(source == std::static_pointer_cast<Changeflow::NodeBase>(GetCore()->GetBackuperCnode()));
  if (signal == Core::Backuper::Cnode::Signal_BackingUpWillBegin()) {
    Clear();
  } else if (signal == Core::Backuper::Cnode::Signal_BackingUpDidEnd()) {
    auto const canceled = data.find(Core::Backuper::Cnode::DataKey_Canceled());
    CHECK(canceled != data.end());
    // A cancelled run leaves the line as the run's start cleared it.
    if (!*static_cast<bool const*>(canceled->second)) {
      ShowResults();
    }
  } else {
    CHECK(false);
  }
}

void ResultViewsCnodeImp::SystemButtonView_HandlePressed(SystemButtonView::Instance*) {
  LockWeakDelegateChecked(delegate_)->ResultViewsCnode_ShowErrors();
}

void ResultViewsCnodeImp::Clear() {
  image_->SetImageQ(std::nullopt);
  label_->SetText(Main::String(""));
  label_->SetToolTipQ(std::nullopt);
  button_->SetVisible(false);
  LockWeakDelegateChecked(delegate_)->ResultViewsCnode_InvalidateLayout();
}

void ResultViewsCnodeImp::ShowResults() {
  Core::Instance* const core = GetCore();
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core->GetBackuperCnode();
  int64_t const total = backuper->GetPlaceCount();
  int64_t const succeeded = backuper->GetSucceededPlaceCount();
  bool const success = succeeded == total;
  std::optional<Main::String> titleQ;
  if (total == 1) {
    // The item may have been removed while the run went on; the count text
    // then stands in for its title.
    Core::PlaceId const placeId = backuper->GetSinglePlaceId();
    std::shared_ptr<Core::PlacesCnode> const places = core->GetPlacesCnode();
    if (places->HasPlace(placeId)) {
      titleQ = places->GetPlace(placeId).title;
    }
  }

  image_->SetImageQ(success ? Theme::PlacesResultSuccessImage() : Theme::PlacesResultFailureImage());
  Main::String const text = FormatBackupResultText(succeeded, total, titleQ);
  label_->SetText(text);
  label_->SetToolTipQ(text);
  AnnounceStatus(label_.get(), text);
  button_->SetVisible(!success);
  std::shared_ptr<ResultViewsCnodeDelegate> const delegate = LockWeakDelegateChecked(delegate_);
  if (!success) {
    delegate->ResultViewsCnode_ShowBackingUpFinishedWithErrorsAlert();
  }
  delegate->ResultViewsCnode_SetErrorsButtonVisibleFlag(button_->IsVisible());
  delegate->ResultViewsCnode_InvalidateLayout();
}

}  // namespace Main::Ui::Places
