#include "Ui/History/HistoryController.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Format.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Ui/Access/MenuItemIds.hpp"
#include "Ui/Shared/ExtractionScreen.hpp"
#include "Ui/Toolbar/ScreenToolbar.hpp"

namespace Main::Ui::History {

// ---------------------------------------------------------------------------
// Making and the base's operations

std::shared_ptr<Controller> Controller::Create(std::shared_ptr<ControllerDelegate> const& delegate,
                                              CoreGetter getCore) {
  return ControllerImp::Make(delegate, std::move(getCore));
}

std::shared_ptr<Controller> ControllerImp::Make(std::shared_ptr<History::ControllerDelegate> const& delegate,
                                                CoreGetter getCore) {
  CHECK(delegate != nullptr);
  return MakeShared<ControllerImp>(delegate, std::move(getCore));
}

ControllerImp::ControllerImp(std::weak_ptr<History::ControllerDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<ControllerImp> ControllerImp::GetSelf() {
  auto self = std::dynamic_pointer_cast<ControllerImp>(GetSharedPtr());
  CHECK(self != nullptr);
  return self;
}

Core::Instance& ControllerImp::GetCore() const {
  Core::Instance* const core = RequireCore(getCore_);
  return *core;
}

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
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
  static Framer::LayoutResource resource(FileResource::LayoutName("History.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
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

void ControllerImp::FlashListScrollers() {
  ++flashCount_;
  machine_->FlashListScrollers();
}

// ---------------------------------------------------------------------------
// The main menu

std::optional<bool> ControllerImp::ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* /*menu*/) {
  switch (itemId) {
    case MenuItemId::kPrune:
      return IsFullyInteractive() && pruneHolder_->IsEnabled();
    case MenuItemId::kRefresh:
      return IsFullyInteractive() && refreshHolder_->IsEnabled();
    default:
      return std::nullopt;
  }
}

bool ControllerImp::HandleMainMenuItemSelected(long long itemId) {
  switch (itemId) {
    case MenuItemId::kPrune:
      ShowPruningSheet();
      return true;
    case MenuItemId::kRefresh:
      RefreshItemStatuses();
      return true;
    default:
      return false;
  }
}

void ControllerImp::ShowPruningSheet() {
  if (pruningController_ == nullptr) {
    pruningController_ =
        Pruning::ControllerImp::Make(std::static_pointer_cast<Pruning::ControllerDelegate>(GetSelf()), getCore_);
  }
  Pruning::ShowAsSheet(*pruningController_, *this, Pruning::Mode::AllPlaces, std::nullopt);
}

void ControllerImp::PruningController_HandleFinished() {
  HideModalSubcontroller();
  pruningController_->Disengage();
}

void ControllerImp::RefreshItemStatuses() { GetCore().GetMonitorCnode()->RefreshAllPlaceStatuses(); }

// ---------------------------------------------------------------------------
// Extracting

void ControllerImp::TryToExtractBackup(Core::BackupKind kind, FileSystem::Path const& path) {
  std::weak_ptr<ControllerImp> const weak = GetSelf();
  ShowMessageBoxWithCancel(
      GetRootView()->GetWindowQ(), kAlertStyleInformational,
      Main::String("Would you like to extract the encrypted backup file?"),
      Main::Format(Main::String("File: %*%"), path.GetString()), Main::String("Extract"),
      [weak, kind, path] {
        if (std::shared_ptr<ControllerImp> const self = weak.lock()) {
          self->ExtractIfPossible(std::nullopt, kind, path);
        }
      },
      Main::String("Cancel"), {});
}

void ControllerImp::ExtractIfPossible(std::optional<Core::PlaceId> placeId, Core::BackupKind kind,
                                      FileSystem::Path const& backup) {
  std::weak_ptr<ControllerImp> const weak = GetSelf();
  ChooseExtractionDestination(GetCore(), this,
                              [weak, placeId, kind, backup](FileSystem::Path folder) {
                                if (std::shared_ptr<ControllerImp> const self = weak.lock()) {
                                  self->machine_->Extract(placeId, kind, backup, std::move(folder));
                                }
                              });
}

// ---------------------------------------------------------------------------
// The machine's requests

void ControllerImp::ExtractionHsm_PrepareSecretKey() {
  KeySetup::PrepareSecretKey(*GetCore().GetKeyManagerCnode(), *machine_);
}

void ControllerImp::ExtractionHsm_ShowSecretKeyError(uint32_t kind, int64_t code) { ShowSecretKeyError(kind, code); }

bool ControllerImp::ControllerHsm_NeedsSecretKey(Core::BackupKind kind) { return Core::BackupKindNeedsSecretKey(kind); }

bool ControllerImp::ControllerHsm_IsExtracting() { return GetCore().GetExtractorCnode()->IsExtracting(); }

void ControllerImp::ControllerHsm_SetExtractionRequest(std::optional<Core::PlaceId> placeId, Core::BackupKind kind,
                                                       std::optional<FileSystem::Path> const& backup,
                                                       std::optional<FileSystem::Path> const& destination) {
  extractionRequest_ = ExtractionRequest{placeId, kind, backup, destination};
}

void ControllerImp::ExtractionHsm_ClearExtractionRequest() { extractionRequest_ = ExtractionRequest{}; }

void ControllerImp::ExtractionHsm_StartExtraction() { StartExtraction(GetCore(), extractionRequest_); }

void ControllerImp::ControllerHsm_MakeToolbarViews() {
  std::shared_ptr<ControllerImp> const self = GetSelf();
  AddNamedViewFunction const addNamedView = [this](View* view, Main::String const& name) { AddNamedView(view, name); };
  topToolbar_ = MakeScreenToolbar(ToolbarView::Kind::Top, addNamedView);

  std::weak_ptr<ToolbarButtonView::HolderDelegate> const holderDelegate =
      std::static_pointer_cast<ToolbarButtonView::HolderDelegate>(self);
  std::shared_ptr<CustomButtonView::Delegate> const buttonDelegate =
      std::static_pointer_cast<CustomButtonView::Delegate>(self);
  pruneHolder_ = MakeTitledToolbarButton(holderDelegate, buttonDelegate, Main::String("PruneButton"),
                                         Main::String("PruneButtonLabel"), FileResource::ImageName("ToolbarRemove"),
                                         Main::String("Prune"));
  refreshHolder_ = MakeTitledToolbarButton(holderDelegate, buttonDelegate, Main::String("RefreshButton"),
                                           Main::String("RefreshButtonLabel"),
                                           FileResource::ImageName("ToolbarRefresh"), Main::String("Refresh"));

  bottomToolbar_ = MakeScreenToolbar(ToolbarView::Kind::Bottom, addNamedView);

  statusLabel_ = LabelView::Make();
  statusLabel_->SetFont(Font::MakeMonospacedDigitSystem(Font::GetSystemFontSizePt()));
  statusLabel_->SetHalignment(Halignment::Center);
  AddNamedView(statusLabel_.get(), Main::String("StatusLabel"));
}

void ControllerImp::ControllerHsm_ClearStatusText() { statusLabel_->SetText(Main::String()); }

void ControllerImp::ControllerHsm_UpdateStatusText() {
  std::shared_ptr<Core::History::Cnode> const history = GetCore().GetHistoryCnode();
  int64_t const count = history->GetBackupCount();
  Main::String const countText = Core::FormatBackupCountText(count);
  if (count < 1) {
    statusLabel_->SetText(countText);
  } else {
    statusLabel_->SetText(Main::Format(Main::String("%$1$*%, %$2$*%"), countText,
                                       Core::FormatByteSizeText(history->GetTotalByteCount())));
  }
  GetRootView()->InvalidateLayout();
}

void ControllerImp::ExtractionHsm_SetStatusTextVisible(bool visible) { statusLabel_->SetVisible(visible); }

void ControllerImp::ControllerHsm_MakeNodes() {
  std::shared_ptr<ControllerImp> const self = GetSelf();
  listCnode_ = ListCnode::Create(std::static_pointer_cast<ListCnodeDelegate>(self), getCore_);
  extractionProgressViewsCnode_ = ExtractionProgressViewsCnode::Create(
      std::static_pointer_cast<ExtractionProgressViewsCnodeDelegate>(self), getCore_);
}

void ControllerImp::ControllerHsm_EngageNodes() {
  listCnode_->Engage();
  extractionProgressViewsCnode_->Engage();
}

void ControllerImp::ControllerHsm_DisengageNodes() {
  extractionProgressViewsCnode_->Disengage();
  listCnode_->Disengage();
}

void ControllerImp::ControllerHsm_FlashListScrollers() { listCnode_->FlashScrollers(); }

void ControllerImp::ExtractionHsm_SetExtractionProgressVisible(bool visible) {
  extractionProgressViewsCnode_->SetVisible(visible);
}

void ControllerImp::ExtractionHsm_ShowKeySetup() {
  ShowKeySetupForExtraction(keySetupDriver_, std::static_pointer_cast<KeySetup::DriverDelegate>(GetSelf()), getCore_);
}

void ControllerImp::ExtractionHsm_ShowExtractionError(Core::Extractor::Error const& error) {
  ShowExtractionErrorOnce(GetCore(), GetRootView()->GetWindowQ(), error);
}

// ---------------------------------------------------------------------------
// Views, buttons and nodes

void ControllerImp::HandleCustomButtonViewPress(CustomButtonView::Instance* button) {
  if (button == pruneHolder_->GetButtonView()) {
    ShowPruningSheet();
  } else if (button == refreshHolder_->GetButtonView()) {
    RefreshItemStatuses();
  } else {
    CHECK(false);
  }
}

void ControllerImp::ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

void ControllerImp::ListCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

void ControllerImp::ListCnode_HandleHistoryChanged() { machine_->HandleHistoryChanged(); }

void ControllerImp::ListCnode_HandleScanningFlagChanged() { machine_->HandleScanningFlagChanged(); }

void ControllerImp::ListCnode_ExtractBackup(Core::PlaceId placeId, Core::Monitor::BackupItem const& item) {
  CHECK(item.path.has_value());
  ExtractIfPossible(placeId, item.kind, *item.path);
}

std::shared_ptr<ToolbarButtonView::Holder> ControllerImp::ListCnode_GetPruneButtonHolder() { return pruneHolder_; }

std::shared_ptr<ToolbarButtonView::Holder> ControllerImp::ListCnode_GetRefreshButtonHolder() { return refreshHolder_; }

ExtractionProgressPlacement ControllerImp::ExtractionProgressViewsCnode_GetPlacement() {
  return kExtractionProgressInHistory;
}

void ControllerImp::ExtractionProgressViewsCnode_AddView(View* view, Main::String const& name) {
  AddNamedView(view, name);
}

void ControllerImp::ExtractionProgressViewsCnode_HandleExtractionFinished(
    std::optional<Core::Extractor::Error> const& errorQ, bool canceled) {
  machine_->HandleExtractionFinished(errorQ, canceled);
}

KeySetup::Purpose ControllerImp::KeySetupDriver_GetPurpose() { return KeySetup::Purpose::BeforeExtraction; }

Ui::Controller* ControllerImp::KeySetupDriver_GetPresentingController() { return this; }

void ControllerImp::KeySetupDriver_HandleResult(KeySetup::Result result) {
  KeySetup::PassKeySetupResult(result, *machine_);
}

}  // namespace Main::Ui::History
