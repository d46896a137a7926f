#include "Ui/Primary/PrimaryController.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Threading.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Menu/StandardMenu.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/NativeWindow.hpp"

namespace Main::Ui::Primary {
namespace {

Main::String const& NavigatorName() {
  static Main::String const name("Navigator");
  return name;
}

Main::String const& DetailName() {
  static Main::String const name("Detail");
  return name;
}

}  // namespace

std::shared_ptr<ControllerImp> ControllerImp::Make(CoreGetter getCore) {
  return MakeShared<ControllerImp>(std::move(getCore));
}

ControllerImp::ControllerImp(CoreGetter getCore) : getCore_(std::move(getCore)) {
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<ControllerImp> ControllerImp::GetSelf() {
  auto self = std::dynamic_pointer_cast<ControllerImp>(GetSharedPtr());
  CHECK(self != nullptr);
  return self;
}

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  navigator_ = Navigator::ControllerImp::Make(std::static_pointer_cast<Navigator::ControllerDelegate>(GetSelf()),
                                              getCore_);
  AddSubcontroller(navigator_.get());
  CHECK(!GetViews().contains(NavigatorName()));
  SetView(NavigatorName(), navigator_->GetRootView());
  SetFlag(Main::String("HasDetail"), false);
}

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  SetFlag(Main::String("HasDetail"), currentDetail_ != nullptr);
  static Framer::LayoutResource resource(FileResource::LayoutName("Primary.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

void ControllerImp::Engage() {
  EngageBase([this] {
    CHECK(!engaging_);
    engaging_ = true;
    navigator_->Engage();
    InstallDetailController();
    engaging_ = false;
  });
  // The window comes up with the screen's first control focused, not the sidebar's list.
  FocusFirstControlSoon(currentDetail_->GetRootView());
}

void ControllerImp::Disengage() {
  if (currentDetail_ != nullptr) {
    Ui::Controller* const detail = currentDetail_;
    detail->Disengage();
    RemoveDetailController(detail);
    currentDetail_ = nullptr;
  }
  if (filesStack_ != nullptr && filesStack_->IsEngaged()) {
    filesStack_->Disengage();
  }
  if (history_ != nullptr && history_->IsEngaged()) {
    history_->Disengage();
  }
  if (settings_ != nullptr && settings_->IsEngaged()) {
    settings_->Disengage();
  }
  navigator_->Disengage();
  Framer::PlainControllerImp::Disengage();
}

// ---------------------------------------------------------------------------
// The details

Places::Controller* ControllerImp::GetOrMakePlaces() {
  if (places_ == nullptr) {
    places_ = Places::ControllerImp::Make(std::static_pointer_cast<Places::ControllerDelegate>(GetSelf()), getCore_);
  }
  return places_.get();
}

StackController* ControllerImp::GetOrMakeFilesStack() {
  if (filesStack_ == nullptr) {
    filesStack_ = StackController::Make(GetOrMakePlaces());
    filesStack_->SetDelegate(std::static_pointer_cast<StackControllerDelegate>(GetSelf()));
  }
  return filesStack_.get();
}

History::Controller* ControllerImp::GetOrMakeHistory() {
  if (history_ == nullptr) {
    history_ =
        History::Controller::Create(std::static_pointer_cast<History::ControllerDelegate>(GetSelf()), getCore_);
  }
  return history_.get();
}

Settings::Controller* ControllerImp::GetOrMakeSettings() {
  if (settings_ == nullptr) {
    settings_ = Settings::Controller::Create(std::static_pointer_cast<Settings::ControllerDelegate>(GetSelf()),
                                             GetKeyCoreAccess());
  }
  return settings_.get();
}

void ControllerImp::InstallDetailController() {
  CHECK(currentDetail_ == nullptr);
  Ui::Controller* detail = nullptr;
  switch (navigator_->GetDetailSelection()) {
    case Navigator::DetailSelection::Files: {
      Places::Controller* places = GetOrMakePlaces();
      StackController* stack = GetOrMakeFilesStack();
      if (!stack->IsEngaged()) {
        stack->Engage([places] { places->Engage(); });
      }
      places->Refresh();
      detail = stack;
      break;
    }
    case Navigator::DetailSelection::History: {
      History::Controller* history = GetOrMakeHistory();
      if (!history->IsEngaged()) {
        history->Engage();
      }
      history->FlashListScrollers();
      detail = history;
      break;
    }
    case Navigator::DetailSelection::Settings: {
      Settings::Controller* settings = GetOrMakeSettings();
      if (!settings->IsEngaged()) {
        settings->Engage();
      }
      settings->Refresh();
      detail = settings;
      break;
    }
    default:
      CHECK(false);
  }
  currentDetail_ = detail;
  AddSubcontroller(detail);
  CHECK(!GetViews().contains(DetailName()));
  SetView(DetailName(), detail->GetRootView());
}

void ControllerImp::RemoveCurrentDetail() {
  if (currentDetail_ == nullptr) {
    return;
  }
  Ui::Controller* const detail = currentDetail_;
  RemoveDetailController(detail);
  if (filesStack_ != nullptr && detail == filesStack_.get()) {
    places_->HandleHidden();
  }
  currentDetail_ = nullptr;
}

void ControllerImp::RemoveDetailController(Ui::Controller* controller) {
  CHECK(controller != nullptr);
  auto const found = GetViews().find(DetailName());
  CHECK(found != GetViews().end() && found->second == controller->GetRootView());
  GetViews().erase(found);
  RemoveSubcontroller(controller);
}

void ControllerImp::NavigatorController_HandleDetailSelectionChanged() {
  if (engaging_) {
    return;
  }
  RemoveCurrentDetail();
  InstallDetailController();
  // The controls of the screen that went had the focus: the new screen's first takes it.
  FocusFirstControlSoon(currentDetail_->GetRootView());
}

void ControllerImp::NavigatorController_HandleDetailReselected() {
  switch (navigator_->GetDetailSelection()) {
    case Navigator::DetailSelection::Files:
      GetOrMakeFilesStack()->PopToRootIfNeeded();
      break;
    case Navigator::DetailSelection::History:
    case Navigator::DetailSelection::Settings:
      break;
    default:
      CHECK(false);
  }
}

bool ControllerImp::NavigatorController_IsFilesStackAtRoot() {
  return GetOrMakeFilesStack()->GetTopController() == static_cast<Ui::Controller*>(GetOrMakePlaces());
}

bool ControllerImp::NavigatorController_IsShowingBackupsOfPlace(Core::PlaceId placeId) {
  Places::Controller* places = GetOrMakePlaces();
  if (!places->IsExistingPlaceController(GetOrMakeFilesStack()->GetTopController())) {
    return false;
  }
  ExistingPlace::Controller* place = places->GetExistingPlaceController();
  return place->GetPlaceId() == placeId && place->IsShowingBackups();
}

void ControllerImp::HandleStackChanged(StackController* stack) {
  CHECK(stack != nullptr && stack == filesStack_.get());
  navigator_->HandleFilesStackChanged();
  if (stack->GetTopController() == static_cast<Ui::Controller*>(places_.get())) {
    places_->Refresh();
  }
}

// ---------------------------------------------------------------------------
// The Files screen's calls

StackController* ControllerImp::PlacesController_GetFilesStackController() { return GetOrMakeFilesStack(); }

void ControllerImp::PlacesController_ShowBackingUpFinishedWithErrorsAlert(Main::String const& message,
                                                                          Main::String const& informativeText) {
  // Shown on a later pass of the loop, after the run's end has settled.
  std::shared_ptr<ControllerImp> self = GetSelf();
  PostToMainThreadWithDelay(
      [self, message, informativeText] {
        ShowMessageBoxWithTwoButtons(nullptr, kAlertStyleCritical, message, informativeText, Main::String("OK"), {},
                                     Main::String("Show Details"), [self] {
                                       if (self->places_ != nullptr) {
                                         self->places_->ShowErrors();
                                       }
                                     });
      },
      0.0);
}

void ControllerImp::PlacesController_ShowAlert(Main::String const& message, Main::String const& informativeText) {
  ShowMessageBox(nullptr, kAlertStyleWarning, message, informativeText, Main::String("OK"), {});
}

void ControllerImp::PlacesController_UpdateNavigator() { navigator_->HandleFilesContentChanged(); }

// ---------------------------------------------------------------------------
// Commands and files

void ControllerImp::ShowFiles() {
  Navigator::DetailSelection const before = navigator_->GetDetailSelection();
  navigator_->SelectDetail(Navigator::DetailSelection::Files);
  if (before == Navigator::DetailSelection::Files) {
    GetOrMakeFilesStack()->PopToRootIfNeeded();
  }
}

void ControllerImp::AddFile() {
  navigator_->SelectDetail(Navigator::DetailSelection::Files);
  GetOrMakeFilesStack()->PopToRootIfNeeded();
  GetOrMakePlaces()->AddNewPlace();
}

bool ControllerImp::OpenFileForBackup(FileSystem::Path const& path) {
  if (!IsFullyInteractive()) {
    return false;
  }
  ShowFiles();
  return GetOrMakePlaces()->OpenInNewPlace(path);
}

bool ControllerImp::TryToExtractBackup(Core::BackupKind kind, FileSystem::Path const& path) {
  if (!IsFullyInteractive()) {
    return false;
  }
  navigator_->SelectDetail(Navigator::DetailSelection::History);
  GetOrMakeHistory()->TryToExtractBackup(kind, path);
  return true;
}

bool ControllerImp::ImportSecretKeyFile(FileSystem::Path const& path) {
  if (!IsFullyInteractive()) {
    return false;
  }
  if (keyImport_ == nullptr) {
    keyImport_ = KeySetup::Import::Controller::Create(
        std::static_pointer_cast<KeySetup::Import::ControllerDelegate>(GetSelf()), GetKeyCoreAccess());
  }
  keyImport_->Engage(KeySetup::Import::Mode::OpenedKeyFile, path);
  Size const size = keyImport_->GetPreferredSize();
  keyImport_->GetRootView()->SetFramePt(Rect{{0, 0}, size});
  ShowModalSubcontroller(keyImport_.get(), kModalPresentationSheet);
  return true;
}

std::shared_ptr<KeySetup::CoreAccess> ControllerImp::GetKeyCoreAccess() {
  if (keyCoreAccess_ == nullptr) {
    keyCoreAccess_ = MakeKeySetupCoreAccess(getCore_);
  }
  return keyCoreAccess_;
}

// ---------------------------------------------------------------------------
// The key import sheet

StackController* ControllerImp::KeyImport_GetStackController() {
  CHECK(false);
  return nullptr;
}

void ControllerImp::KeyImport_HandleBack() { CHECK(false); }

void ControllerImp::KeyImport_HandleCancel() { CloseKeyImport(); }

void ControllerImp::KeyImport_HandleSucceeded() { CloseKeyImport(); }

void ControllerImp::KeyImport_HandleFailed() { CloseKeyImport(); }

void ControllerImp::CloseKeyImport() {
  CHECK(keyImport_ != nullptr && GetModalSubcontrollerQ() == keyImport_.get());
  HideModalSubcontroller();
  keyImport_->Disengage();
}

std::optional<bool> ControllerImp::ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* /*menu*/) {
  switch (itemId) {
    case StandardMenuItemId::kPreferences:
    case MenuItemId::kAddFile:
    case MenuItemId::kShowFiles:
    case MenuItemId::kShowHistory:
      return IsFullyInteractive();
    default:
      return std::nullopt;
  }
}

bool ControllerImp::HandleMainMenuItemSelected(long long itemId) {
  switch (itemId) {
    case StandardMenuItemId::kPreferences:
      navigator_->SelectDetail(Navigator::DetailSelection::Settings);
      return true;
    case MenuItemId::kAddFile:
      AddFile();
      return true;
    case MenuItemId::kShowFiles:
      ShowFiles();
      return true;
    case MenuItemId::kShowHistory:
      navigator_->SelectDetail(Navigator::DetailSelection::History);
      return true;
    default:
      return false;
  }
}

}  // namespace Main::Ui::Primary
