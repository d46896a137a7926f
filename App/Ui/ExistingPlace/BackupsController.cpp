#include "Ui/ExistingPlace/BackupsController.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Format.hpp"
#include "Core/Extractor/Cnode.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Font.hpp"
#include "Ui/Toolbar/ScreenToolbar.hpp"

namespace Main::Ui::ExistingPlace {

// ---------------------------------------------------------------------------
// The status line

namespace {

Main::String ScanErrorText(Core::Monitor::ScanErrorKind kind) {
  using Core::Monitor::ScanErrorKind;
  switch (kind) {
    case ScanErrorKind::DestinationMissing:
      return Main::String("No backups yet");
    case ScanErrorKind::DestinationNotValid:
      return Main::String("Could not find backups: bad destination path");
    case ScanErrorKind::SizeNotRead:
      return Main::String("Could not find backups: could not get file size");
    case ScanErrorKind::SourceNotValid:
      return Main::String("Could not find backups: bad source path");
    case ScanErrorKind::FolderNotReadable:
      break;
  }
  // Also any kind a newer scanner may add: keeping the previous item's text
  // would be wrong, and this one is true of every failed scan.
  return Main::String("Could not read the list of backups");
}

}  // namespace

Main::String MakeBackupsStatusText(Core::Monitor::PlaceStatus const* statusQ) {
  if (statusQ == nullptr) {
    return Main::String();
  }
  Core::Monitor::ScanResult const& scan = statusQ->scan;
  if (scan.error.has_value()) {
    return ScanErrorText(scan.error->kind);
  }
  long long count = static_cast<long long>(scan.items.size());
  long long bytes = scan.totalBytes;
  if (scan.inProgressIndex.has_value()) {
    long long const index = *scan.inProgressIndex;
    CHECK(index >= 0 && index < count);
    --count;
    bytes -= scan.items[static_cast<size_t>(index)].size;
  }
  Main::String const countText = Core::FormatBackupCountText(count);
  if (count == 0) {
    return countText;
  }
  return Main::Format(Main::String("%$1$*%, %$2$*%"), countText, Core::FormatByteSizeText(bytes));
}

// ---------------------------------------------------------------------------
// Making and the base's operations

std::shared_ptr<BackupsController> BackupsController::Create(std::weak_ptr<BackupsControllerDelegate> delegate,
                                                             CoreGetter getCore) {
  return BackupsControllerImp::Make(std::move(delegate), std::move(getCore));
}

std::shared_ptr<BackupsController> BackupsControllerImp::Make(std::weak_ptr<BackupsControllerDelegate> delegate,
                                                              CoreGetter getCore) {
  CHECK(!delegate.expired());
  return MakeShared<BackupsControllerImp>(std::move(delegate), std::move(getCore));
}

BackupsControllerImp::BackupsControllerImp(std::weak_ptr<BackupsControllerDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<BackupsControllerImp> BackupsControllerImp::GetSelf() {
  auto self = std::dynamic_pointer_cast<BackupsControllerImp>(GetSharedPtr());
  CHECK(self != nullptr);
  return self;
}

std::shared_ptr<BackupsControllerDelegate> BackupsControllerImp::LockDelegate() const {
  return LockWeakDelegateChecked(delegate_);
}

Core::Instance& BackupsControllerImp::GetCore() const { return *RequireCore(getCore_); }

void BackupsControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  machine_ = MakeBackupsControllerHsm(this);
  // The machine's top entry makes the toolbar and the nodes.
  machine_->Start();
}

void BackupsControllerImp::Deinit() {
  machine_->Stop();
  Framer::PlainControllerImp::Deinit();
}

void BackupsControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  static Framer::LayoutResource resource(FileResource::LayoutName("ExistingPlace-Backups.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

void BackupsControllerImp::Engage(Core::PlaceId placeId) {
  EngageBase([this, placeId] {
    placeId_ = placeId;
    machine_->HandleEngaged();
  });
}

void BackupsControllerImp::Disengage() {
  machine_->HandleDisengaged();
  Framer::PlainControllerImp::Disengage();
}

// ---------------------------------------------------------------------------
// The machine's requests

void BackupsControllerImp::ExtractionHsm_PrepareSecretKey() {
  KeySetup::PrepareSecretKey(*GetCore().GetKeyManagerCnode(), *machine_);
}

void BackupsControllerImp::ExtractionHsm_ShowSecretKeyError(uint32_t kind, int64_t code) {
  History::ShowSecretKeyError(kind, code);
}

bool BackupsControllerImp::BackupsControllerHsm_NeedsSecretKey(Core::BackupKind kind) {
  return Core::BackupKindNeedsSecretKey(kind);
}

// Only this item's extraction: another item's, or a backup opened from
// outside, is not this segment's to show.
bool BackupsControllerImp::BackupsControllerHsm_IsExtracting() {
  std::shared_ptr<Core::Extractor::Cnode> const extractor = GetCore().GetExtractorCnode();
  if (!extractor->IsExtracting()) {
    return false;
  }
  std::optional<int64_t> const running = extractor->GetPlaceIdQ();
  return running.has_value() && *running == placeId_;
}

void BackupsControllerImp::BackupsControllerHsm_SetExtractionRequest(
    Core::BackupKind kind, std::optional<FileSystem::Path> const& backup,
    std::optional<FileSystem::Path> const& destination) {
  // The item cannot change before the request is started or cleared: engaging
  // with another item passes through Disengaged, and Idle's entry clears it.
  extractionRequest_ = History::ExtractionRequest{placeId_, kind, backup, destination};
}

void BackupsControllerImp::ExtractionHsm_ClearExtractionRequest() {
  extractionRequest_ = History::ExtractionRequest{};
}

void BackupsControllerImp::ExtractionHsm_StartExtraction() { History::StartExtraction(GetCore(), extractionRequest_); }

void BackupsControllerImp::BackupsControllerHsm_RequestPlaceStatus() {
  GetCore().GetMonitorCnode()->RefreshPlaceStatus(placeId_);
}

void BackupsControllerImp::BackupsControllerHsm_MakeToolbarViews() {
  bottomToolbar_ = MakeScreenToolbar(ToolbarView::Kind::Bottom,
                                     [this](View* view, Main::String const& name) { AddNamedView(view, name); });
  statusLabel_ = LabelView::Make();
  statusLabel_->SetFont(Font::MakeMonospacedDigitSystem(Font::GetSystemFontSizePt()));
  statusLabel_->SetHalignment(Halignment::Center);
  AddNamedView(statusLabel_.get(), Main::String("StatusLabel"));
}

void BackupsControllerImp::BackupsControllerHsm_ClearStatusText() { statusLabel_->SetText(Main::String()); }

void BackupsControllerImp::BackupsControllerHsm_UpdateStatusText() {
  std::shared_ptr<Core::Monitor::Cnode> const monitor = GetCore().GetMonitorCnode();
  Core::Monitor::PlaceStatus const* const status =
      monitor->HasPlaceStatus(placeId_) ? &monitor->GetPlaceStatus(placeId_) : nullptr;
  statusLabel_->SetText(MakeBackupsStatusText(status));
  GetRootView()->InvalidateLayout();
}

void BackupsControllerImp::ExtractionHsm_SetStatusTextVisible(bool visible) { statusLabel_->SetVisible(visible); }

void BackupsControllerImp::BackupsControllerHsm_MakeNodes() {
  std::shared_ptr<BackupsControllerImp> const self = GetSelf();
  listCnode_ = BackupListCnode::Create(std::static_pointer_cast<BackupListCnodeDelegate>(self), getCore_);
  extractionProgressViewsCnode_ = ExtractionProgressViewsCnode::Create(
      std::static_pointer_cast<ExtractionProgressViewsCnodeDelegate>(self), getCore_);
}

void BackupsControllerImp::BackupsControllerHsm_EngageNodes() {
  listCnode_->Engage();
  extractionProgressViewsCnode_->Engage();
}

void BackupsControllerImp::BackupsControllerHsm_DisengageNodes() {
  extractionProgressViewsCnode_->Disengage();
  listCnode_->Disengage();
}

void BackupsControllerImp::ExtractionHsm_SetExtractionProgressVisible(bool visible) {
  extractionProgressViewsCnode_->SetVisible(visible);
}

void BackupsControllerImp::ExtractionHsm_ShowKeySetup() {
  History::ShowKeySetupForExtraction(keySetupDriver_, std::static_pointer_cast<KeySetup::DriverDelegate>(GetSelf()),
                                     getCore_);
}

void BackupsControllerImp::ExtractionHsm_ShowExtractionError(Core::Extractor::Error const& error) {
  History::ShowExtractionErrorOnce(GetCore(), GetRootView()->GetWindowQ(), error);
}

// ---------------------------------------------------------------------------
// Views and nodes

Core::PlaceId BackupsControllerImp::BackupListCnode_GetPlaceId() { return placeId_; }

void BackupsControllerImp::BackupListCnode_AddView(View* view, Main::String const& name) { AddNamedView(view, name); }

void BackupsControllerImp::BackupListCnode_HandleBackupsChanged() { machine_->HandleBackupsChanged(); }

void BackupsControllerImp::BackupListCnode_ExtractBackup(Core::Monitor::BackupItem const& item) {
  CHECK(item.path.has_value());
  std::weak_ptr<BackupsControllerImp> const weak = GetSelf();
  History::ChooseExtractionDestination(GetCore(), this,
                                       [weak, kind = item.kind, backup = *item.path](FileSystem::Path folder) {
                                         if (std::shared_ptr<BackupsControllerImp> const self = weak.lock()) {
                                           self->machine_->Extract(kind, backup, std::move(folder));
                                         }
                                       });
}

std::shared_ptr<ToolbarButtonView::Holder> BackupsControllerImp::BackupListCnode_GetPruneButtonHolder() {
  return LockDelegate()->BackupsController_GetPruneButtonHolder();
}

ExtractionProgressPlacement BackupsControllerImp::ExtractionProgressViewsCnode_GetPlacement() {
  return kExtractionProgressInItem;
}

void BackupsControllerImp::ExtractionProgressViewsCnode_AddView(View* view, Main::String const& name) {
  AddNamedView(view, name);
}

void BackupsControllerImp::ExtractionProgressViewsCnode_HandleExtractionFinished(
    std::optional<Core::Extractor::Error> const& errorQ, bool canceled) {
  machine_->HandleExtractionFinished(errorQ, canceled);
}

KeySetup::Purpose BackupsControllerImp::KeySetupDriver_GetPurpose() { return KeySetup::Purpose::BeforeExtraction; }

Ui::Controller* BackupsControllerImp::KeySetupDriver_GetPresentingController() { return this; }

void BackupsControllerImp::KeySetupDriver_HandleResult(KeySetup::Result result) {
  KeySetup::PassKeySetupResult(result, *machine_);
}

}  // namespace Main::Ui::ExistingPlace
