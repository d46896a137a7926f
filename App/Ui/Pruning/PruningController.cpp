#include "Ui/Pruning/PruningController.hpp"

#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Format.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Settings/Cnode.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Platform/SystemError.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/View/Accessibility.hpp"

namespace Main::Ui::Pruning {

Main::String MakePruningModeTitle(Core::History::PruningMode pruningMode, Mode mode) {
  char const* text = nullptr;
  switch (pruningMode) {
    case Core::History::PruningMode::Keep1MostRecentBackup:
      text = "1 most recent backup";
      break;
    case Core::History::PruningMode::Keep2MostRecentBackups:
      text = "2 most recent backups";
      break;
    case Core::History::PruningMode::Keep3MostRecentBackups:
      text = "3 most recent backups";
      break;
    case Core::History::PruningMode::Keep5MostRecentBackups:
      text = "5 most recent backups";
      break;
    case Core::History::PruningMode::Keep10MostRecentBackups:
      text = "10 most recent backups";
      break;
    default:
      CHECK(false);
  }
  std::string title(text);
  if (mode == Mode::AllPlaces) {
    title += " for each item";
  }
  return Main::String(std::move(title));
}

Main::String MakeMovedToTrashText(long long movedCount, long long countedCount) {
  if (movedCount <= 0) {
    return Main::String("No backups moved to the Trash.");
  }
  if (movedCount < countedCount) {
    return Main::Format(Main::String("%$1$*% of %$2$*% backups moved to the Trash."), movedCount, countedCount);
  }
  if (movedCount == 1) {
    return Main::String("1 backup moved to the Trash.");
  }
  return Main::Format(Main::String("%*% backups moved to the Trash."), movedCount);
}

Main::String MakeNotMovedToTrashText(long long unmovedCount, FileSystem::TrashFailure const& failure) {
  Main::String const count = unmovedCount == 1
                                 ? Main::String("1 backup could not be moved to the Trash")
                                 : Main::Format(Main::String("%*% backups could not be moved to the Trash"),
                                                unmovedCount);
  Main::String const reason(Platform::GetSystemErrorText(failure.error));
  if (failure.trashFolder) {
    return Main::Format(Main::String("%*%: the Trash folder %*% cannot be used (%*%)."), count,
                        failure.trashFolder->GetString(), reason);
  }
  return Main::Format(Main::String("%*%: %*%."), count, reason);
}

// ---------------------------------------------------------------------------
// The listener

std::shared_ptr<ListenerCnode> ListenerCnode::Create(std::weak_ptr<ListenerCnodeDelegate> delegate,
                                                     CoreGetter getCore) {
  CHECK(!delegate.expired());
  return std::make_shared<ListenerCnodeImp>(std::move(delegate), std::move(getCore));
}

ListenerCnodeImp::ListenerCnodeImp(std::weak_ptr<ListenerCnodeDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

void ListenerCnodeImp::Engage() {
  Core::Instance* const core = RequireCore(getCore_);
  core->GetHistoryCnode()->AddListener(shared_from_this(), Core::History::Cnode::Signal_History());
}

void ListenerCnodeImp::Disengage() {
  Core::Instance* const core = RequireCore(getCore_);
  core->GetHistoryCnode()->RemoveListener(shared_from_this());
}

void ListenerCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                               std::shared_ptr<Changeflow::NodeBase> const& source,
                                               Main::String const& signal, Main::String const& /*matchedKey*/,
                                               Changeflow::SignalData const& /*data*/) {
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  Core::Instance* const core = RequireCore(getCore_);
  CHECK(source == core->GetHistoryCnode());
  CHECK(signal == Core::History::Cnode::Signal_History());
  LockWeakDelegateChecked(delegate_)->PruningListenerCnode_HandleHistoryChanged();
}

// ---------------------------------------------------------------------------
// Showing

void ShowAsSheet(Controller& pruning, Ui::Controller& presenter, Mode mode, std::optional<Core::PlaceId> placeId) {
  if (pruning.IsEngaged()) {
    return;
  }
  double const pixelsPerPoint = presenter.GetRootView()->GetPixelsPerPoint();
  pruning.Engage(mode, placeId);
  if (auto* const imp = dynamic_cast<ControllerImp*>(&pruning)) {
    imp->SetPresenterView(presenter.GetRootView());
  }
  Size const size = pruning.GetPreferredSize(pixelsPerPoint);
  pruning.GetRootView()->SetFramePt(Rect{{0, 0}, size});
  presenter.ShowModalSubcontroller(&pruning, kModalPresentationSheet);
}

// ---------------------------------------------------------------------------
// Making

std::shared_ptr<Controller> ControllerImp::Make(std::weak_ptr<ControllerDelegate> delegate, CoreGetter getCore) {
  CHECK(!delegate.expired());
  return MakeShared<ControllerImp>(std::move(delegate), std::move(getCore));
}

ControllerImp::ControllerImp(std::weak_ptr<ControllerDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<ControllerDelegate> ControllerImp::LockDelegate() const { return LockWeakDelegateChecked(delegate_); }

Core::Instance& ControllerImp::GetCore() const {
  Core::Instance* const core = RequireCore(getCore_);
  return *core;
}

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  auto self = std::dynamic_pointer_cast<ControllerImp>(shared_from_this());
  CHECK(self != nullptr);

  firstLabel_ = LabelView::Make();
  firstLabel_->SetText(Main::String("Keep"));
  AddNamedView(firstLabel_.get(), Main::String("Filter1Label"));

  popUp_ = DropdownView::Make();
  popUp_->SetDelegate(std::shared_ptr<DropdownView::Delegate>(self));
  // The words in front ("Keep") name it.
  SetAccessibleName(popUp_.get(), Main::String("Keep"));
  AddNamedView(popUp_.get(), Main::String("FilterPopUp"));

  secondLabel_ = LabelView::Make();
  secondLabel_->SetText(Main::String("and move older backups to the Trash."));
  AddNamedView(secondLabel_.get(), Main::String("Filter2Label"));

  resultLabel_ = LabelView::Make();
  resultLabel_->SetFont(Font::MakeBoldMonospacedDigitSystem(Font::GetSystemFontSizePt()));
  resultLabel_->SetMaxLineCountQ(std::nullopt);
  AddNamedView(resultLabel_.get(), Main::String("ResultLabel"));

  // Titles first: a native button's new text replaces its shortcut.
  cancelButton_ = SystemButtonView::Make();
  cancelButton_->SetDelegate(std::shared_ptr<SystemButtonView::Delegate>(self));
  cancelButton_->SetTitle(Main::String("Cancel"));
  cancelButton_->SetKeyboardInputQ(KeyboardInput::MakeNoncharKey(kNoncharKeyEscape, {}));
  AddNamedView(cancelButton_.get(), Main::String("CancelButton"));

  // No shortcut: Return must not throw backups away.
  removeButton_ = SystemButtonView::Make();
  removeButton_->SetDelegate(std::shared_ptr<SystemButtonView::Delegate>(self));
  removeButton_->SetTitle(Main::String("Remove Old Backups"));
  AddNamedView(removeButton_.get(), Main::String("RemoveButton"));

  end_ = BoxView::Make();
  AddNamedView(end_.get(), Main::String("End"));

  listener_ = ListenerCnode::Create(std::weak_ptr<ListenerCnodeDelegate>(self), getCore_);

  SetFlag(Main::String("CancelButtonFirst"), true);
}

// ---------------------------------------------------------------------------
// Base operations

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  LayOutNow(pixelsPerPoint);
}

void ControllerImp::LayOutNow(double pixelsPerPoint) {
  static Framer::LayoutResource resource(FileResource::LayoutName("Pruning.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

void ControllerImp::Disengage() {
  listener_->Disengage();
  Framer::PlainControllerImp::Disengage();
}

String ControllerImp::GetTitle() { return Main::String("Prune Backups"); }

void ControllerImp::HandleCloseRequest() { LockDelegate()->PruningController_HandleFinished(); }

// ---------------------------------------------------------------------------
// Engaging

void ControllerImp::Engage(Mode mode, std::optional<Core::PlaceId> placeId) {
  EngageBase([this, mode, placeId] {
    CHECK(mode == Mode::AllPlaces || mode == Mode::OnePlace);
    CHECK((mode == Mode::OnePlace) == placeId.has_value());
    mode_ = mode;
    placeId_ = placeId;
    SetUpFilterPopUp();
    SelectCurrentPruningMode();
    UpdateSummary();

    View* root = GetRootView();
    double const pixelsPerPoint = root->GetPixelsPerPoint();
    Rect frame = root->GetFramePt();
    frame.size.width = RoundPtToPixels(kSheetWidthPt, pixelsPerPoint);
    root->SetFramePt(frame);
    LayOutNow(pixelsPerPoint);
    FitHeight();
    listener_->Engage();
  });
}

Size ControllerImp::GetPreferredSize(double pixelsPerPoint) {
  CHECK(IsEngaged());
  Rect const endFrame = end_->GetFramePt();
  return Size{RoundPtToPixels(kSheetWidthPt, pixelsPerPoint), endFrame.origin.y + endFrame.size.height};
}

void ControllerImp::SetUpFilterPopUp() {
  std::vector<Main::String> titles;
  Core::History::EnumeratePruningModes(
      [this, &titles](Core::History::PruningMode pruningMode) { titles.push_back(MakePruningModeTitle(pruningMode, mode_)); });
  popUp_->SetTitles(std::move(titles));
}

void ControllerImp::SelectCurrentPruningMode() {
  popUp_->SetSelectedIndexQ(static_cast<int64_t>(GetCore().GetSettingsCnode()->GetPruningMode()));
}

// ---------------------------------------------------------------------------
// The summary and the height

void ControllerImp::UpdateSummary() {
  Core::Instance& core = GetCore();
  Core::History::PruningInfo const info =
      core.GetHistoryCnode()->ComputePruningInfo(placeId_, core.GetSettingsCnode()->GetPruningMode());
  resultLabel_->SetText(Core::FormatPruningSummaryText(info));
  removeButton_->SetEnabled(info.backupCount >= 1);
  GetRootView()->InvalidateLayout();
}

void ControllerImp::FitHeight() {
  View* root = GetRootView();
  // The end box sits where the summary's new text puts it.
  LayOutNow(root->GetPixelsPerPoint());
  Rect const endFrame = end_->GetFramePt();
  double const height = endFrame.origin.y + endFrame.size.height;
  Rect frame = root->GetFramePt();
  if (frame.size.height == height) {
    return;
  }
  frame.size.height = height;
  root->SetFramePt(frame);
  FitWindowToRootView();
}

void ControllerImp::PruningListenerCnode_HandleHistoryChanged() {
  UpdateSummary();
  FitHeight();
}

// ---------------------------------------------------------------------------
// Controls

void ControllerImp::HandleDropdownSelectionChanged(DropdownView::Instance* sender) {
  CHECK(sender == popUp_.get());
  std::optional<int64_t> const index = popUp_->GetSelectedIndexQ();
  CHECK(index.has_value());
  CHECK(*index >= 0 && *index < static_cast<int64_t>(Core::History::PruningMode::EndMarker));
  auto const pruningMode = static_cast<Core::History::PruningMode>(*index);
  std::shared_ptr<Core::Settings::Cnode> const settings = GetCore().GetSettingsCnode();
  if (pruningMode == settings->GetPruningMode()) {
    return;
  }
  settings->SetPruningMode(*Changeflow::MakeContext(nullptr), pruningMode);
  UpdateSummary();
  FitHeight();
  // The pop-up says the new choice; what it would remove is said after it.
  AnnounceStatus(resultLabel_.get(), resultLabel_->GetText());
}

void ControllerImp::SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) {
  if (sender == cancelButton_.get()) {
    LockDelegate()->PruningController_HandleFinished();
  } else if (sender == removeButton_.get()) {
    Remove();
  } else {
    CHECK(false);
  }
}

void ControllerImp::SetPresenterView(View* view) {
  presenterView_ = view != nullptr ? view->GetSharedPtr() : std::weak_ptr<View>();
}

// The sheet does not wait: the history node moves the files in the
// background and reports the new history itself. How many went to the Trash
// is said once the move has ended, by then in the window the sheet was over;
// backups that stayed where they were are a failure, told by an alert.
void ControllerImp::Remove() {
  Core::Instance& core = GetCore();
  Core::History::PruningMode const pruningMode = core.GetSettingsCnode()->GetPruningMode();
  long long const counted = core.GetHistoryCnode()->ComputePruningInfo(placeId_, pruningMode).backupCount;
  core.GetHistoryCnode()->Prune(
      placeId_, pruningMode, [presenterView = presenterView_, counted](Core::History::PruneOutcome const& outcome) {
        std::shared_ptr<View> const view = presenterView.lock();
        if (outcome.unmovedCount > 0 && outcome.failure) {
          ShowMessageBox(view ? view->GetWindowQ() : nullptr, kAlertStyleWarning,
                         MakeMovedToTrashText(outcome.movedCount, outcome.movedCount + outcome.unmovedCount),
                         MakeNotMovedToTrashText(outcome.unmovedCount, *outcome.failure), Main::String("OK"), {});
        } else if (view) {
          AnnounceStatus(view.get(), MakeMovedToTrashText(outcome.movedCount, counted));
        }
      });
  LockDelegate()->PruningController_HandleFinished();
}

}  // namespace Main::Ui::Pruning
