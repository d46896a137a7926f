#include "Ui/App/InstanceImp.hpp"

#include <functional>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/Format.hpp"
#include "CommonCpp/Threading.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Toolkit/Menu/Menu.hpp"
#include "Toolkit/Menu/StandardMenu.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Ui/About/AboutWindow.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

namespace Main::Ui::App {

namespace {

String Text(char const* literal) { return String(std::string(literal)); }

// The informative text of a file that could not be read at start-up.
String FileErrorText(Core::FileError error, FileSystem::Path const& path) {
  switch (static_cast<int32_t>(error)) {
    case 0: return Format(Text("Bad contents of file \"%$1$*%\"."), path.GetString());
    case 1: return Format(Text("Could not read file \"%$1$*%\"."), path.GetString());
    case 2: return Format(Text("Unsupported version of file \"%$1$*%\"."), path.GetString());
    default: return String();
  }
}

void ShowSavingFailedAlert(char const* message, std::optional<FileSystem::Path> const& path,
                           std::function<void()> retry) {
  CHECK(path.has_value());
  String const informative =
      Format(Text("Please check the permissions of file \"%$1$*%\" and try again."), path->GetString());
  // Returns once the user has answered and the answer's action has run: a
  // retry that fails again shows this alert once more, inside that action.
  ShowMessageBoxWithCancel(nullptr, kAlertStyleCritical, Text(message), informative, Text("Retry"),
                           std::move(retry), Text("Cancel"), nullptr);
}

}  // namespace

std::shared_ptr<Instance> MakeInstance() {
  // One allocation, so that the self reference of the application frame is set.
  return std::make_shared<InstanceImp>();
}

InstanceImp::InstanceImp() = default;

InstanceImp::~InstanceImp() = default;

Core::Instance* InstanceImp::GetCore() {
  CHECK(core_ != nullptr);
  return core_.get();
}

// ---------------------------------------------------------------------------
// Launching

void InstanceImp::HandleWillFinishLaunching() {
  AppImpBase::HandleWillFinishLaunching();
  SetUpCoreAndNodes();
}

void InstanceImp::SetUpCoreAndNodes() {
  core_ = Core::MakeInstance();
  startupError_ = core_->StartUp();
  if (startupError_.has_value()) {
    // The core stays: it is shut down at termination like a started one.
    return;
  }
  std::shared_ptr<InstanceImp> const self = std::dynamic_pointer_cast<InstanceImp>(shared_from_this());
  CHECK(self != nullptr);
  cnode_ = MakeCnode(std::weak_ptr<CnodeDelegate>(std::static_pointer_cast<CnodeDelegate>(self)));
  cnode_->Engage();
  updater_ = MakeAppUpdater();
}

std::unique_ptr<Updater> InstanceImp::MakeAppUpdater() { return MakeUpdater(this); }

void InstanceImp::MakeMainMenu() {
  // The standard menus only, for now: the program's own commands (About,
  // licence, updates, web page) are not in the menu yet.
  mainMenu_ = Menu::Make(MenuKind::Main);
  std::shared_ptr<Menu> const appMenu = Menu::Make(MenuKind::Main);
  MakeStandardAppMenuItems(appMenu);
  mainMenu_->AddSubmenu(StandardMenuItemId::kAppMenu, MakeStandardAppMenuTitle(), appMenu);
  std::shared_ptr<Menu> const editMenu = Menu::Make(MenuKind::Main);
  MakeStandardUndoRedoMenuItems(editMenu);
  editMenu->AddSeparator();
  MakeStandardCutCopyPasteMenuItems(editMenu);
  MakeStandardDeleteMenuItem(editMenu);
  MakeStandardSelectAllMenuItem(editMenu);
  mainMenu_->AddSubmenu(StandardMenuItemId::kFirstApplicationId, MakeStandardEditMenuTitle(), editMenu);
  std::shared_ptr<Menu> const windowMenu = Menu::Make(MenuKind::Main);
  MakeStandardCloseWindowMenuItem(windowMenu);
  MakeStandardMinimizeZoomMenuItems(windowMenu);
  windowMenu->AddSeparator();
  MakeStandardBringAllToFrontMenuItem(windowMenu);
  mainMenu_->AddSubmenu(StandardMenuItemId::kWindowMenu, MakeStandardWindowMenuTitle(), windowMenu);
}

void InstanceImp::ReleaseMainMenu() { mainMenu_.reset(); }

Menu* InstanceImp::GetMainMenu() { return mainMenu_.get(); }

void InstanceImp::SetUpWindows() {
  AppImpBase::SetUpWindows();
  Regular_SetUpWindows();
}

void InstanceImp::Regular_SetUpWindows() {
  if (startupError_.has_value()) {
    // Reported once launching has finished, on a later turn of the loop.
    std::weak_ptr<AppImpBase> const weak = weak_from_this();
    PostToMainThreadWithDelay(
        [weak] {
          if (std::shared_ptr<AppImpBase> const app = weak.lock()) {
            auto* self = dynamic_cast<InstanceImp*>(app.get());
            CHECK(self != nullptr);
            self->ReportCoreStartupError(*self->startupError_);
          }
        },
        0.0);
    return;
  }
  primaryWindow_ = MakePrimaryWindow();
  CHECK(primaryWindow_ != nullptr);
  AddWindow(primaryWindow_);
  primaryWindow_->Show();
}

std::shared_ptr<Primary::Window> InstanceImp::MakePrimaryWindow() { return Primary::WindowImp::Make(); }

String InstanceImp::MakeStartupErrorText(Core::Error const& error) {
  switch (error.kind) {
    case Core::Error::DataFolderNotCreated:
      CHECK(error.path.has_value());
      return Format(Text("Could not create directory \"%$1$*%\". Please check that you have sufficient permissions "
                         "and relaunch the app."),
                    error.path->GetString());
    case Core::Error::CryptoNotReady:
      CHECK(!error.path.has_value());
      return Text("Could not initialize crypto library.");
    case Core::Error::PlacesFileFailed:
      CHECK(error.placesFileError.has_value() && error.path.has_value());
      return FileErrorText(*error.placesFileError, *error.path);
    case Core::Error::SettingsFileFailed:
      CHECK(error.settingsFileError.has_value() && error.path.has_value());
      return FileErrorText(*error.settingsFileError, *error.path);
    default:
      return String();
  }
}

void InstanceImp::ReportCoreStartupError(Core::Error const& error) {
  ShowMessageBox(nullptr, kAlertStyleCritical, Text("Startup Error"), MakeStartupErrorText(error), Text("Quit"),
                 nullptr);
  // The quit check lets it pass: the failed core runs nothing.
  if (!IsTerminating() && !HasAcceptedQuit()) {
    Terminate();
  }
}

// ---------------------------------------------------------------------------
// Quitting

std::optional<InstanceImp::WorkState> InstanceImp::ReadWorkStateQ() {
  if (core_ == nullptr || !core_->HasBackuperCnode() || !core_->HasExtractorCnode()) {
    return std::nullopt;
  }
  return WorkState{core_->GetBackuperCnode()->GetPhase(), core_->GetExtractorCnode()->IsExtracting()};
}

bool InstanceImp::CheckIdle(bool* isBackingUp, bool* isExtracting) {
  std::optional<WorkState> const state = ReadWorkStateQ();
  if (!state.has_value()) {
    return true;
  }
  // A finished backup waiting to be finalised counts as idle.
  bool const backingUp = state->phase == Core::Backuper::Phase::BackingUp;
  if (isBackingUp != nullptr) {
    *isBackingUp = backingUp;
  }
  if (isExtracting != nullptr) {
    *isExtracting = state->extracting;
  }
  return !backingUp && !state->extracting;
}

bool InstanceImp::IsIdle() { return CheckIdle(nullptr, nullptr); }

TerminateReply InstanceImp::ShouldTerminate() {
  bool isBackingUp = false;
  bool isExtracting = false;
  if (CheckIdle(&isBackingUp, &isExtracting)) {
    return TerminateReply::Now;
  }
  if (isBackingUp) {
    ShowBackupInProgressAlert();
    return TerminateReply::Cancel;
  }
  CHECK(isExtracting);
  ShowExtractionInProgressAlert();
  return TerminateReply::Cancel;
}

void InstanceImp::ShowBackupInProgressAlert() {
  ShowMessageBox(nullptr, kAlertStyleWarning, Text("Backing up in progress."),
                 Text("Please cancel the current backup process, or wait until it finishes, before quitting the app."),
                 Text("OK"), nullptr);
}

void InstanceImp::ShowExtractionInProgressAlert() {
  ShowMessageBox(
      nullptr, kAlertStyleWarning, Text("Extraction in progress."),
      Text("Please cancel the current extraction process, or wait until it finishes, before quitting the app."),
      Text("OK"), nullptr);
}

// ---------------------------------------------------------------------------
// Alerts and commands

void InstanceImp::ShowSecretKeyPreparationErrorAlert(SecretKeyPreparationResult const& result) {
  ShowMessageBox(nullptr, kAlertStyleCritical, Text("Could not prepare secret key."),
                 Format(Text("Error code: %*%"), result.second), Text("OK"), nullptr);
}

void InstanceImp::ShowLicenseAgreement() {}

void InstanceImp::ShowAcknowledgements() {}

void InstanceImp::CheckForUpdates() {
  if (updater_ != nullptr) {
    updater_->CheckForUpdates();
  }
}

bool InstanceImp::AutomaticallyChecksForUpdates() {
  return updater_ != nullptr && updater_->AutomaticallyChecksForUpdates();
}

void InstanceImp::ToggleAutomaticallyChecksForUpdates() {
  if (updater_ != nullptr) {
    updater_->ToggleAutomaticallyChecksForUpdates();
  }
}

void InstanceImp::OpenWebsite() {}

void InstanceImp::ShowAboutWindow() {
  if (primaryWindow_ == nullptr) {
    return;
  }
  if (aboutWindow_ == nullptr) {
    aboutWindow_ = About::WindowImp::Make(primaryWindow_.get());
  }
  if (aboutWindow_->IsVisible()) {
    aboutWindow_->MakeKeyAndOrderFront();
  } else {
    aboutWindow_->Show();
  }
}

void InstanceImp::AppCnode_HandlePlacesSavingFailed() {
  ShowSavingFailedAlert("Could not save the list of files.", GetCore()->GetPlacesCnode()->GetFilePathQ(), [this] {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    GetCore()->GetPlacesCnode()->Save(*context);
  });
}

void InstanceImp::AppCnode_HandleSettingsSavingFailed() {
  ShowSavingFailedAlert("Could not save settings.", GetCore()->GetSettingsCnode()->GetFilePathQ(),
                        [this] { GetCore()->GetSettingsCnode()->Save(); });
}

// ---------------------------------------------------------------------------
// Activation

Core::Instance* InstanceImp::GetRunningCoreQ() {
  // After a failed start-up the core may lack the monitor: nothing to tell.
  return core_ != nullptr && !startupError_.has_value() ? core_.get() : nullptr;
}

void InstanceImp::HandleDidBecomeActive() {
  if (Core::Instance* core = GetRunningCoreQ()) {
    core->GetMonitorCnode()->HandleApplicationDidBecomeActive();
  }
}

void InstanceImp::HandleDidResignActive() {
  if (Core::Instance* core = GetRunningCoreQ()) {
    core->GetMonitorCnode()->HandleApplicationDidResignActive();
  }
}

// ---------------------------------------------------------------------------
// Termination

void InstanceImp::TearDownWindows() {
  // The About window goes before the primary window it is placed over.
  aboutWindow_.reset();
  TearDownPrimaryWindow();
  AppImpBase::TearDownWindows();
}

void InstanceImp::TearDownPrimaryWindow() {
  if (startupError_.has_value() || primaryWindow_ == nullptr) {
    return;
  }
  RemoveWindow(primaryWindow_);
  primaryWindow_.reset();
}

void InstanceImp::HandleWillTerminate() {
  TearDownCore();
  AppImpBase::HandleWillTerminate();
}

void InstanceImp::TearDownCore() {
  // The updater goes first: a check still running ends without a word.
  updater_.reset();
  if (cnode_ != nullptr) {
    cnode_->Disengage();
    cnode_.reset();
  }
  if (core_ != nullptr) {
    core_->ShutDown();
    core_.reset();
  }
}

}  // namespace Main::Ui::App
