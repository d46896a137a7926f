#include "Ui/Places/PlacesController.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Toolkit/Controller/EngagementGuard.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Menu/StandardMenu.hpp"
#include "Toolkit/Panels/FilePanels.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Access/MenuItemIds.hpp"
#include "Ui/Toolbar/ScreenToolbar.hpp"

namespace Main::Ui::Places {
namespace {

Main::String const& ShowErrorsButtonVisibleFlag() {
  static Main::String const name("ShowErrorsButtonVisible");
  return name;
}

Main::String const& BackingUpFailedText() {
  static Main::String const text("Backing up failed.");
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// The texts of a run's failures

Main::String FormatBackupErrorsText(Core::Instance& core) {
  std::shared_ptr<Core::PlacesCnode> const places = core.GetPlacesCnode();
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core.GetBackuperCnode();
  // A finalised run has left no errors behind.
  if (backuper->GetPhase() == Core::Backuper::Phase::Idle) {
    return Main::String();
  }
  std::string text;
  backuper->EnumerateErrors([&](Core::PlaceId placeId, Core::Backuper::Error const& error) {
    // An item removed since the run has no title to show.
    if (!places->HasPlace(placeId)) {
      return;
    }
    if (!text.empty()) {
      text += "\n";
    }
    text += places->GetPlace(placeId).title.GetStdString();
    text += ":\n";
    text += Core::FormatBackupErrorText(error).GetStdString();
    text += "\n";
  });
  return Main::String(std::move(text));
}

std::optional<Main::String> FormatBackupFailureSummaryQ(Core::Instance& core) {
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core.GetBackuperCnode();
  int64_t const failed = backuper->GetPlaceCount() - backuper->GetSucceededPlaceCount();
  if (failed <= 0) {
    return std::nullopt;
  }
  std::vector<Core::Backuper::Error> errors;
  backuper->EnumerateErrors([&errors](Core::PlaceId, Core::Backuper::Error const& error) { errors.push_back(error); });
  if (failed == 1) {
    std::shared_ptr<Core::PlacesCnode> const places = core.GetPlacesCnode();
    Core::PlaceId const placeId = backuper->GetSingleFailedPlaceId();
    if (places->HasPlace(placeId)) {
      return Core::FormatFailedToBackUpItemText(places->GetPlace(placeId).title, errors);
    }
  }
  return Core::FormatFailedToBackUpCountText(failed, errors);
}

// ---------------------------------------------------------------------------
// Making and the base's operations

std::shared_ptr<Controller> ControllerImp::Make(std::shared_ptr<Places::ControllerDelegate> const& delegate,
                                                CoreGetter getCore) {
  CHECK(delegate != nullptr);
  return MakeShared<ControllerImp>(delegate, std::move(getCore));
}

ControllerImp::ControllerImp(std::weak_ptr<Places::ControllerDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<ControllerImp> ControllerImp::GetSelf() {
  auto self = std::dynamic_pointer_cast<ControllerImp>(GetSharedPtr());
  CHECK(self != nullptr);
  return self;
}

std::shared_ptr<Places::ControllerDelegate> ControllerImp::LockDelegate() const {
  return LockWeakDelegateChecked(delegate_);
}

Core::Instance& ControllerImp::GetCore() const {
  Core::Instance* const core = RequireCore(getCore_);
  return *core;
}

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  SetFlag(Main::String("AddButtonSplit"), false);
  machine_ = MakeControllerHsm(this);
  // The machine's top entry makes the toolbars and the nodes.
  machine_->Start();
}

void ControllerImp::Deinit() {
  machine_->Stop();
  Framer::PlainControllerImp::Deinit();
}

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  static Framer::LayoutResource resource(FileResource::LayoutName("Places.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

void ControllerImp::HandleWindowChanged(Window* newWindowOrNull) {
  Framer::PlainControllerImp::HandleWindowChanged(newWindowOrNull);
  if (newWindowOrNull != nullptr && detailsShownPlaceIdQ_) {
    listCnode_->FocusDetailsButtonSoon(*detailsShownPlaceIdQ_);
    detailsShownPlaceIdQ_.reset();
  }
}

void ControllerImp::Engage() {
  EngageBase([this] {
    ++engageCount_;
    machine_->HandleEngaged();
  });
}

void ControllerImp::Disengage() {
  machine_->HandleDisengaged();
  Framer::PlainControllerImp::Disengage();
}

void ControllerImp::Refresh() {
  ++refreshCount_;
  listCnode_->FlashScrollers();
}

void ControllerImp::HandleHidden() { ++hiddenCount_; }

// ---------------------------------------------------------------------------
// The main menu

std::optional<bool> ControllerImp::ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* /*menu*/) {
  std::optional<bool> enabled;
  switch (itemId) {
    case StandardMenuItemId::kSelectAll:
      enabled = IsFullyInteractive() && selectButtonCnode_->IsSelectAllEnabled();
      break;
    case MenuItemId::kBackUp:
      enabled = IsFullyInteractive() && bigButtonCnode_->CanBackUp();
      break;
    case MenuItemId::kRefresh:
      enabled = IsFullyInteractive() && !listCnode_->IsEmpty();
      break;
    case MenuItemId::kToggle:
      enabled = IsFullyInteractive() && filterButtonCnode_->IsToggleEnabled();
      break;
    default:
      break;
  }
  return enabled;
}

bool ControllerImp::HandleMainMenuItemSelected(long long itemId) {
  switch (itemId) {
    case StandardMenuItemId::kSelectAll:
      selectButtonCnode_->ToggleSelectAll();
      return true;
    case MenuItemId::kBackUp:
      bigButtonCnode_->Press();
      return true;
    case MenuItemId::kRefresh:
      RefreshItemStatuses();
      return true;
    case MenuItemId::kToggle:
      filterButtonCnode_->Toggle();
      return true;
    default:
      return false;
  }
}

void ControllerImp::RefreshItemStatuses() { GetCore().GetMonitorCnode()->RefreshAllPlaceStatuses(); }

// ---------------------------------------------------------------------------
// The screen's own operations

void ControllerImp::FinalizeBackingUpIfNeeded() {
  Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
  machine_->FinalizeBackingUp(*context);
}

void ControllerImp::ShowErrors() {
  CHECK(IsEngaged());
  LockDelegate()->PlacesController_ShowAlert(BackingUpFailedText(), FormatBackupErrorsText(GetCore()));
}

bool ControllerImp::IsExistingPlaceController(Ui::Controller* controller) {
  CHECK(IsEngaged());
  CHECK(controller != nullptr);
  return existingPlaceController_ != nullptr &&
         controller == static_cast<Ui::Controller*>(existingPlaceController_.get());
}

ExistingPlace::Controller* ControllerImp::GetExistingPlaceController() {
  CHECK(IsEngaged());
  if (existingPlaceController_ == nullptr) {
    existingPlaceController_ = ExistingPlace::Controller::Create(
        std::static_pointer_cast<ExistingPlace::ControllerDelegate>(GetSelf()), getCore_);
  }
  return existingPlaceController_.get();
}

bool ControllerImp::OpenInNewPlace(FileSystem::Path const& path) {
  if (newPlaceController_ != nullptr && newPlaceController_->IsEngaged()) {
    return false;
  }
  if (keySetupDriver_ != nullptr && keySetupDriver_->IsKeySetupControllerShown()) {
    return false;
  }
  FinalizeBackingUpIfNeeded();
  ShowNewPlaceSheet(path);
  return true;
}

void ControllerImp::AddNewPlace() {
  FinalizeBackingUpIfNeeded();
  std::weak_ptr<ControllerImp> const weak = GetSelf();
  EngagementGuard const guard(this);
  RunOpenPanel(kPanelSheet, GetRootView()->GetWindowQ(), kOpenPanelChooseFiles | kOpenPanelChooseFolders, std::nullopt,
               Main::String("Select a file or folder to back up"), Main::String("Select"), std::nullopt,
               [weak, guard](std::optional<FileSystem::Path> path) {
                 if (path.has_value() && guard.Holds()) {
                   weak.lock()->ShowNewPlaceSheet(*path);
                 }
               });
}

void ControllerImp::ShowNewPlaceSheet(FileSystem::Path const& source) {
  double const pixelsPerPoint = GetRootView()->GetPixelsPerPoint();
  if (newPlaceController_ == nullptr) {
    newPlaceController_ =
        NewPlace::ControllerImp::Make(std::static_pointer_cast<NewPlace::ControllerDelegate>(GetSelf()), getCore_);
  }
  newPlaceController_->Engage(source);
  Size const size = newPlaceController_->GetPreferredSize(pixelsPerPoint);
  newPlaceController_->GetRootView()->SetFramePt(Rect{{0, 0}, size});
  ShowModalSubcontroller(newPlaceController_.get(), kModalPresentationSheet);
}

void ControllerImp::NewPlaceController_Close() {
  HideModalSubcontroller();
  newPlaceController_->Disengage();
}

void ControllerImp::NewPlaceController_HandlePlaceAdded(Core::PlaceId placeId) { listCnode_->ScrollToPlace(placeId); }

StackController* ControllerImp::ExistingPlaceController_GetStackController() {
  return LockDelegate()->PlacesController_GetFilesStackController();
}

void ControllerImp::ExistingPlaceController_HandleSegmentChanged() {
  LockDelegate()->PlacesController_UpdateNavigator();
}

// ---------------------------------------------------------------------------
// The machine's requests

void ControllerImp::ControllerHsm_PrepareSecretKey() {
  KeySetup::PrepareSecretKey(*GetCore().GetKeyManagerCnode(), *machine_);
}

void ControllerImp::ControllerHsm_ShowSecretKeyError(uint32_t kind, int64_t code) {
  ShowSecretKeyPreparationErrorAlert({kind, code});
}

void ControllerImp::ControllerHsm_DeselectAllPlaces() {
  Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
  GetCore().GetSelectedPlacesCnode()->DeselectAll(*context);
}

bool ControllerImp::ControllerHsm_IsBackingUp() {
  return GetCore().GetBackuperCnode()->GetPhase() == Core::Backuper::Phase::BackingUp;
}

bool ControllerImp::ControllerHsm_IsFinalizingBackingUp() {
  return GetCore().GetBackuperCnode()->GetPhase() == Core::Backuper::Phase::Finalizing;
}

void ControllerImp::ControllerHsm_StartBackingUp() {
  Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
  GetCore().GetBackuperCnode()->BackUp(*context);
}

// The backuper's Cancel takes no context; the press's only marks who asked.
void ControllerImp::ControllerHsm_CancelBackingUp(Changeflow::Context& /*context*/) {
  GetCore().GetBackuperCnode()->Cancel();
}

// The backuper releases a run's results by itself when the items or the
// selection change while it waits; finalising then has nothing left to do.
void ControllerImp::ControllerHsm_FinalizeBackingUp(Changeflow::Context& context) {
  std::shared_ptr<Core::Backuper::Cnode> const backuper = GetCore().GetBackuperCnode();
  if (backuper->GetPhase() == Core::Backuper::Phase::Finalizing) {
    backuper->Finalize(context);
  }
}

void ControllerImp::ControllerHsm_MakeToolbarViews() {
  std::shared_ptr<ControllerImp> const self = GetSelf();
  AddNamedViewFunction const addNamedView = [this](View* view, Main::String const& name) { AddNamedView(view, name); };
  topToolbar_ = MakeScreenToolbar(ToolbarView::Kind::Top, addNamedView);

  std::weak_ptr<ToolbarButtonView::HolderDelegate> const holderDelegate =
      std::static_pointer_cast<ToolbarButtonView::HolderDelegate>(self);
  std::shared_ptr<CustomButtonView::Delegate> const buttonDelegate =
      std::static_pointer_cast<CustomButtonView::Delegate>(self);
  refreshHolder_ = MakeTitledToolbarButton(holderDelegate, buttonDelegate, Main::String("RefreshButton"),
                                           Main::String("RefreshButtonLabel"),
                                           FileResource::ImageName("ToolbarRefresh"), Main::String("Refresh"));
  addHolder_ = MakeTitledToolbarButton(holderDelegate, buttonDelegate, Main::String("AddButton"),
                                       Main::String("AddButtonLabel"), FileResource::ImageName("ToolbarAdd"),
                                       Main::String("Add"));

  bottomToolbar_ = MakeScreenToolbar(ToolbarView::Kind::Bottom, addNamedView);
}

void ControllerImp::ControllerHsm_HideShowErrorsButton() { SetFlag(ShowErrorsButtonVisibleFlag(), false); }

// In the screen's order.
void ControllerImp::ControllerHsm_MakeNodes() {
  std::shared_ptr<ControllerImp> const self = GetSelf();
  settingsCnode_ = SettingsCnodeImp::Make();
  bigButtonCnode_ = BigButtonCnodeImp::Make(std::static_pointer_cast<BigButtonCnodeDelegate>(self), getCore_);
  filterButtonCnode_ = FilterButtonCnodeImp::Make(std::static_pointer_cast<FilterButtonCnodeDelegate>(self), getCore_);
  idleSelectionLabelCnode_ =
      IdleSelectionLabelCnodeImp::Make(std::static_pointer_cast<IdleSelectionLabelCnodeDelegate>(self), getCore_);
  listCnode_ = ListCnodeImp::Make(std::static_pointer_cast<ListCnodeDelegate>(self), getCore_);
  backupProgressViewsCnode_ =
      BackupProgressViewsCnodeImp::Make(std::static_pointer_cast<BackupProgressViewsCnodeDelegate>(self), getCore_);
  resultViewsCnode_ = ResultViewsCnodeImp::Make(std::static_pointer_cast<ResultViewsCnodeDelegate>(self), getCore_);
  selectButtonCnode_ = SelectButtonCnodeImp::Make(std::static_pointer_cast<SelectButtonCnodeDelegate>(self), getCore_);
  extraListenerCnode_ =
      ExtraListenerCnodeImp::Make(std::static_pointer_cast<ExtraListenerCnodeDelegate>(self), getCore_);
}

void ControllerImp::ControllerHsm_EngageNodes() {
  settingsCnode_->Engage();
  bigButtonCnode_->Engage();
  filterButtonCnode_->Engage();
  idleSelectionLabelCnode_->Engage();
  listCnode_->Engage();
  backupProgressViewsCnode_->Engage();
  resultViewsCnode_->Engage();
  selectButtonCnode_->Engage();
  extraListenerCnode_->Engage();
}

void ControllerImp::ControllerHsm_DisengageNodes() {
  extraListenerCnode_->Disengage();
  selectButtonCnode_->Disengage();
  resultViewsCnode_->Disengage();
  backupProgressViewsCnode_->Disengage();
  listCnode_->Disengage();
  idleSelectionLabelCnode_->Disengage();
  filterButtonCnode_->Disengage();
  bigButtonCnode_->Disengage();
  settingsCnode_->Disengage();
}

void ControllerImp::ControllerHsm_ResetFilterMode(Changeflow::Context& context) {
  settingsCnode_->SetFilterMode(context, kFilterModeAll);
}

void ControllerImp::ControllerHsm_SetIdleSelectionLabelVisible(bool visible) {
  idleSelectionLabelCnode_->GetView()->SetVisible(visible);
}

void ControllerImp::ControllerHsm_SetBackupProgressViewsVisible(bool visible) {
  backupProgressViewsCnode_->SetVisible(visible);
}

// Hiding takes "Show Details" down with the line; showing brings it back as
// the result views last set it, which the flag keeps: engaging while a run
// waits for "Done" fills the line and then hides it before showing it again.
void ControllerImp::ControllerHsm_SetResultViewsVisible(bool visible) {
  resultViewsCnode_->GetImageView()->SetVisible(visible);
  resultViewsCnode_->GetLabelView()->SetVisible(visible);
  resultViewsCnode_->GetButtonView()->SetVisible(visible && GetFlags()[ShowErrorsButtonVisibleFlag()]);
}

void ControllerImp::ControllerHsm_ShowBackUpButton() { bigButtonCnode_->ShowBackUp(); }

void ControllerImp::ControllerHsm_ShowCancelButton() { bigButtonCnode_->ShowCancel(); }

void ControllerImp::ControllerHsm_ShowDoneButton() { bigButtonCnode_->ShowDone(); }

void ControllerImp::ControllerHsm_ShowKeySetup() {
  if (keySetupDriver_ == nullptr) {
    keySetupDriver_ = KeySetup::Driver::Create(std::static_pointer_cast<KeySetup::DriverDelegate>(GetSelf()),
                                               MakeKeySetupCoreAccess(getCore_));
  }
  keySetupDriver_->ShowKeySetupController();
}

// ---------------------------------------------------------------------------
// Views, buttons and nodes

void ControllerImp::InvalidateRootLayout() { GetRootView()->InvalidateLayout(); }

void ControllerImp::HandleCustomButtonViewPress(CustomButtonView::Instance* button) {
  if (button == refreshHolder_->GetButtonView()) {
    RefreshItemStatuses();
  } else if (button == addHolder_->GetButtonView()) {
    AddNewPlace();
  } else {
    CHECK(false);
  }
}

void ControllerImp::ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

void ControllerImp::BigButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

void ControllerImp::BigButtonCnode_HandlePressed(Changeflow::Context& context) {
  View* const button = bigButtonCnode_->GetView().get();
  bool const focused = HasKeyboardFocus(button);
  machine_->HandleBigButtonPressed(context);
  // "Done" and "Cancel" leave nothing selected, so "Back Up" is disabled and
  // loses the focus: it goes on in the list, where the next items are chosen.
  if (focused && !HasKeyboardFocus(button)) {
    listCnode_->FocusFirstControlSoon();
  }
}

std::shared_ptr<SettingsCnode> ControllerImp::FilterButtonCnode_GetSettingsCnode() { return settingsCnode_; }

void ControllerImp::FilterButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddCentredLabelView(view, name);
}

void ControllerImp::SelectButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddCentredLabelView(view, name);
}

void ControllerImp::AddCentredLabelView(std::shared_ptr<View> const& view, Main::String const& name) {
  if (auto* label = dynamic_cast<LabelView::Instance*>(view.get())) {
    label->SetHalignment(Halignment::Center);
  }
  AddNamedView(view.get(), name);
}

void ControllerImp::IdleSelectionLabelCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

void ControllerImp::IdleSelectionLabelCnode_InvalidateLayout() { InvalidateRootLayout(); }

std::shared_ptr<SettingsCnode> ControllerImp::ListCnode_GetSettingsCnode() { return settingsCnode_; }

void ControllerImp::ListCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

void ControllerImp::ListCnode_FinalizeBackingUp(Changeflow::Context& context) { machine_->FinalizeBackingUp(context); }

void ControllerImp::ListCnode_ShowPlaceDetails(Core::PlaceId placeId) {
  FinalizeBackingUpIfNeeded();
  ExistingPlace::Controller* const place = GetExistingPlaceController();
  detailsShownPlaceIdQ_ = placeId;
  LockDelegate()->PlacesController_GetFilesStackController()->Push(place, [place, placeId] { place->Engage(placeId); });
}

void ControllerImp::ListCnode_AddNewPlace(FileSystem::Path const& path) {
  FinalizeBackingUpIfNeeded();
  ShowNewPlaceSheet(path);
}

std::shared_ptr<ToolbarButtonView::Holder> ControllerImp::ListCnode_GetRefreshButtonHolder() { return refreshHolder_; }

uint32_t ControllerImp::BackupProgressViewsCnode_GetAppearance() { return 0; }

void ControllerImp::BackupProgressViewsCnode_AddView(View* view, Main::String const& name) { AddNamedView(view, name); }

void ControllerImp::ResultViewsCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

void ControllerImp::ResultViewsCnode_SetErrorsButtonVisibleFlag(bool visible) {
  SetFlag(ShowErrorsButtonVisibleFlag(), visible);
}

void ControllerImp::ResultViewsCnode_InvalidateLayout() { InvalidateRootLayout(); }

void ControllerImp::ResultViewsCnode_ShowBackingUpFinishedWithErrorsAlert() {
  std::optional<Main::String> const text = FormatBackupFailureSummaryQ(GetCore());
  CHECK(text.has_value());
  LockDelegate()->PlacesController_ShowBackingUpFinishedWithErrorsAlert(BackingUpFailedText(), *text);
}

void ControllerImp::ResultViewsCnode_ShowErrors() { ShowErrors(); }

void ControllerImp::ExtraListenerCnode_HandleBackingUpDidEnd(bool canceled) {
  if (canceled) {
    // The screen only goes back to "Back Up"; a screen reader is told why.
    AnnounceStatus(bigButtonCnode_->GetView().get(), Main::String("Backing up canceled."));
    machine_->HandleBackingUpCanceled();
    // "Cancel" put the focus on the list's first control while the run's
    // status stood in the first row's box: the box is back now.
    listCnode_->FollowFirstControlSoon();
  } else {
    machine_->HandleBackingUpDidEnd();
  }
}

KeySetup::Purpose ControllerImp::KeySetupDriver_GetPurpose() { return KeySetup::Purpose::BeforeBackup; }

Ui::Controller* ControllerImp::KeySetupDriver_GetPresentingController() { return this; }

void ControllerImp::KeySetupDriver_HandleResult(KeySetup::Result result) {
  KeySetup::PassKeySetupResult(result, *machine_);
}

}  // namespace Main::Ui::Places
