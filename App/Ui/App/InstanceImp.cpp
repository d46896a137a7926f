#include "Ui/App/InstanceImp.hpp"

#include <cerrno>
#include <functional>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/Format.hpp"
#include "CommonCpp/Log.hpp"
#include "CommonCpp/StringOps.hpp"
#include "CommonCpp/Threading.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Core/Model/Place.hpp"
#include "Platform/Desktop.hpp"
#include "Platform/SystemError.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/Menu/Menu.hpp"
#include "Toolkit/Menu/StandardMenu.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/About/AboutController.hpp"
#include "Ui/About/AboutWindow.hpp"
#include "Ui/Access/MenuItemIds.hpp"
#include "Ui/App/FirstPaintLog.hpp"
#include "Ui/KeySetup/Pages.hpp"
#include "Ui/Primary/PrimaryController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

namespace Main::Ui::App {

namespace {

String Text(char const* literal) { return String(std::string(literal)); }

// The informative text of a file that could not be read at start-up.
String FileErrorText(Core::FileError error, FileSystem::Path const& path) {
  switch (error) {
    case Core::FileError::BadContents: return Format(Text("Bad contents of file \"%$1$*%\"."), path.GetString());
    case Core::FileError::ReadFailed: return Format(Text("Could not read file \"%$1$*%\"."), path.GetString());
    case Core::FileError::UnsupportedVersion:
      return Format(Text("Unsupported version of file \"%$1$*%\"."), path.GetString());
  }
  return String();
}

void ShowSavingFailedAlert(char const* message, std::optional<FileSystem::Path> const& path, int error,
                           std::function<void()> retry) {
  CHECK(path.has_value());
  String const informative = InstanceImp::MakeSavingFailedText(*path, error);
  // Returns once the user has answered and the answer's action has run: a
  // retry that fails again shows this alert once more, inside that action.
  ShowMessageBoxWithCancel(nullptr, kAlertStyleCritical, Text(message), informative, Text("Retry"),
                           std::move(retry), Text("Cancel"), nullptr);
}

// The program's name in the application menu's own items; the executable's
// name is lowercase.
constexpr char kProgramName[] = "Quorvane";

// A menu shortcut: Control (the program's cmd) with a letter, digit or ",".
KeyboardInput CommandKey(char character, bool shift = false) {
  ModifiableCharKey key = 0;
  if (character >= 'a' && character <= 'z') {
    key = character - 'a';
  } else if (character >= '0' && character <= '9') {
    key = 26 + (character - '0');
  } else {
    CHECK(character == ',');
    key = 37;
  }
  return KeyboardInput::MakeModifiableCharKey(key, KeyboardModifiers{.cmd = true, .shift = shift});
}

String WithProgramName(char const* pattern) { return Format(Text(pattern), Text(kProgramName)); }

}  // namespace

std::shared_ptr<Instance> MakeInstance() {
  // One allocation, so that the self reference of the application frame is set.
  return std::make_shared<InstanceImp>();
}

InstanceImp::InstanceImp()
    : openAddress_([](QString const& address) { Platform::OpenAddressWithDesktop(address); }) {}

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

void InstanceImp::MakeMainMenu() { BuildMainMenu(); }

void InstanceImp::BuildMainMenu() {
  // Services, Hide, Hide Others and Show All, and the Edit menu's spelling,
  // substitution, transformation and speech submenus, have no counterpart on
  // this desktop: they are left out and their ids stay unused.
  mainMenu_ = Menu::Make(MenuKind::Main);

  std::shared_ptr<Menu> const appMenu = Menu::Make(MenuKind::Main);
  appMenu->AddItem(StandardMenuItemId::kAbout, WithProgramName("About %*%"));
  appMenu->AddItem(MenuItemId::kLicenseAgreement, Text("License Agreement"));
  appMenu->AddItem(MenuItemId::kAcknowledgements, Text("Acknowledgements"));
  appMenu->AddSeparator();
  appMenu->AddItem(MenuItemId::kCheckForUpdates, AppendEllipsis(Text("Check for Updates")));
  appMenu->AddItem(MenuItemId::kCheckAutomatically, Text("Check Automatically"));
  appMenu->AddSeparator();
  MakeStandardPreferencesMenuItem(appMenu);
  appMenu->AddSeparator();
  appMenu->AddStandardItemWithKeyEquivalent(StandardMenuItemId::kQuit, StandardMenuAction::Terminate,
                                            WithProgramName("Quit %*%"), CommandKey('q'));
  mainMenu_->AddSubmenu(StandardMenuItemId::kAppMenu, Text(kProgramName), appMenu);

  std::shared_ptr<Menu> const fileMenu = Menu::Make(MenuKind::Main);
  fileMenu->AddItemWithKeyEquivalent(MenuItemId::kAddFile, Text("Add File"), CommandKey('n'));
  MakeStandardCloseWindowMenuItem(fileMenu);
  fileMenu->AddSeparator();
  fileMenu->AddItemWithKeyEquivalent(MenuItemId::kBackUp, Text("Back Up"),
                                     KeyboardInput::MakeNoncharKey(kNoncharKeyReturn, KeyboardModifiers{.cmd = true}));
  fileMenu->AddItemWithKeyEquivalent(MenuItemId::kPrune, Text("Prune"), CommandKey('p', true));
  mainMenu_->AddSubmenu(MenuItemId::kFileMenu, MakeStandardFileMenuTitle(), fileMenu);

  std::shared_ptr<Menu> const editMenu = Menu::Make(MenuKind::Main);
  MakeStandardUndoRedoMenuItems(editMenu);
  editMenu->AddSeparator();
  MakeStandardCutCopyPasteMenuItems(editMenu);
  MakeStandardDeleteMenuItem(editMenu);
  MakeStandardSelectAllMenuItem(editMenu);
  mainMenu_->AddSubmenu(MenuItemId::kEditMenu, MakeStandardEditMenuTitle(), editMenu);

  std::shared_ptr<Menu> const viewMenu = Menu::Make(MenuKind::Main);
  viewMenu->AddItemWithKeyEquivalent(MenuItemId::kShowFiles, Text("Show Files"), CommandKey('1'));
  viewMenu->AddItemWithKeyEquivalent(MenuItemId::kShowHistory, Text("Show History"), CommandKey('2'));
  viewMenu->AddSeparator();
  viewMenu->AddItemWithKeyEquivalent(MenuItemId::kRefresh, Text("Refresh"), CommandKey('r'));
  viewMenu->AddItemWithKeyEquivalent(MenuItemId::kToggle, Text("Toggle"), CommandKey('t'));
  mainMenu_->AddSubmenu(MenuItemId::kViewMenu, MakeStandardViewMenuTitle(), viewMenu);

  std::shared_ptr<Menu> const windowMenu = Menu::Make(MenuKind::Main);
  MakeStandardMinimizeZoomMenuItems(windowMenu);
  windowMenu->AddSeparator();
  MakeStandardBringAllToFrontMenuItem(windowMenu);
  mainMenu_->AddSubmenu(StandardMenuItemId::kWindowMenu, MakeStandardWindowMenuTitle(), windowMenu);

  std::shared_ptr<Menu> const helpMenu = Menu::Make(MenuKind::Main);
  helpMenu->AddItem(MenuItemId::kWebsite, WithProgramName("%*% Website"));
  mainMenu_->AddSubmenu(MenuItemId::kHelpMenu, MakeStandardHelpMenuTitle(), helpMenu);
}

std::optional<bool> InstanceImp::ResolveOwnMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) {
  switch (itemId) {
    case StandardMenuItemId::kAbout:
    case MenuItemId::kLicenseAgreement:
    case MenuItemId::kAcknowledgements:
    case MenuItemId::kWebsite:
      return true;
    case MenuItemId::kCheckForUpdates:
      // No updater after a failed start-up: the update commands stay off.
      return updater_ != nullptr;
    case MenuItemId::kCheckAutomatically:
      if (updater_ == nullptr) {
        return false;
      }
      CHECK(menu != nullptr);
      // Validated whenever the menu opens or its shortcuts are looked up.
      menu->SetItemState(itemId, updater_->AutomaticallyChecksForUpdates());
      return true;
    default:
      return AppImpBase::ResolveOwnMainMenuItemEnabledFlagQ(itemId, menu);
  }
}

bool InstanceImp::HandleOwnMainMenuItemSelected(long long itemId) {
  switch (itemId) {
    case StandardMenuItemId::kAbout:
      ShowAboutWindow();
      return true;
    case MenuItemId::kLicenseAgreement:
      ShowLicenseAgreement();
      return true;
    case MenuItemId::kAcknowledgements:
      ShowAcknowledgements();
      return true;
    case MenuItemId::kCheckForUpdates:
      CheckForUpdates();
      return true;
    case MenuItemId::kCheckAutomatically:
      ToggleAutomaticallyChecksForUpdates();
      return true;
    case MenuItemId::kWebsite:
      OpenWebsite();
      return true;
    default:
      return AppImpBase::HandleOwnMainMenuItemSelected(itemId);
  }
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
  LogWhenFirstPainted(NativeWindowFromWindow(primaryWindow_.get()), "Primary window painted");
  primaryWindow_->Show();
}

std::shared_ptr<Primary::Window> InstanceImp::MakePrimaryWindow() { return Primary::WindowImp::Make(); }

String InstanceImp::MakeSavingFailedText(FileSystem::Path const& path, int error) {
  if (error == 0) {
    return Format(Text("Could not write file \"%$1$*%\"."), path.GetString());
  }
  String const reason(Platform::GetSystemErrorText(error));
  if (error == EACCES || error == EPERM) {
    return Format(Text("Please check the permissions of file \"%$1$*%\" and try again (%$2$*%)."), path.GetString(),
                  reason);
  }
  return Format(Text("Could not write file \"%$1$*%\" (%$2$*%)."), path.GetString(), reason);
}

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

void InstanceImp::OpenResourceText(char const* fileName) {
  FileSystem::Path const path = ResolveResourcePath(Text(fileName));
  if (!FileSystem::Exists(path, FileSystem::FileKind::RegularFile)) {
    return;
  }
  if (std::optional<QString> const address = Platform::MakeFileAddressToOpenQ(path.GetStdString())) {
    openAddress_(*address);
  }
}

void InstanceImp::ShowLicenseAgreement() { OpenResourceText("Quorvane EULA.txt"); }

void InstanceImp::ShowAcknowledgements() { OpenResourceText("Quorvane Acknowledgements.txt"); }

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

void InstanceImp::OpenWebsite() {
  if (std::optional<QString> const address = Platform::MakeWebAddressToOpenQ(QString::fromUtf8(About::kWebsiteAddress))) {
    openAddress_(*address);
  }
}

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
  ShowSavingFailedAlert("Could not save the list of files.", GetCore()->GetPlacesCnode()->GetFilePathQ(),
                        GetCore()->GetPlacesCnode()->GetSavingError(), [this] {
                          Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
                          GetCore()->GetPlacesCnode()->Save(*context);
                        });
}

void InstanceImp::AppCnode_HandleSettingsSavingFailed() {
  ShowSavingFailedAlert("Could not save settings.", GetCore()->GetSettingsCnode()->GetFilePathQ(),
                        GetCore()->GetSettingsCnode()->GetSavingError(), [this] { GetCore()->GetSettingsCnode()->Save(); });
}

// ---------------------------------------------------------------------------
// Files handed to the program

Primary::Controller* InstanceImp::GetPrimaryController() {
  CHECK(primaryWindow_ != nullptr);
  std::shared_ptr<Primary::Controller> const controller = primaryWindow_->GetPrimaryController();
  CHECK(controller != nullptr);
  // The window keeps its controller for as long as it lives.
  return controller.get();
}

bool InstanceImp::HandleOpenFile(FileSystem::Path const& path) {
  // A file refused here is not named in the log: a hand-over of many files
  // would write every one of them (the launcher counts what was not taken).
  if (primaryWindow_ == nullptr) {
    // A failed start-up: no window to take the file.
    return false;
  }
  Primary::Controller* const primary = GetPrimaryController();
  if (!primary->IsFullyInteractive()) {
    // A sheet or another modal screen is up: every route below refuses.
    return false;
  }
  LogStream([&path](std::ostringstream& out) { out << "Opening \"" << path.GetStdString() << "\""; });
  std::optional<FileSystem::Path> const extension = FileSystem::GetPathExtensionQ(path);
  // Exact, case-sensitive comparisons: "x.ENCRYPTED" is any other file.
  if (extension.has_value() && extension->GetString() == Core::BackupKindExtension_Encrypted().GetString()) {
    return primary->TryToExtractBackup(Core::BackupKind::Encrypted, path);
  }
  if (extension.has_value() && extension->GetStdString() == KeySetup::kEncryptedKeyExtension) {
    return HandleOpenedKeyFile(path);
  }
  return primary->OpenFileForBackup(path);
}

bool InstanceImp::HandleOpenedKeyFile(FileSystem::Path const& path) {
  Primary::Controller* const primary = GetPrimaryController();
  if (!primary->IsFullyInteractive()) {
    // A sheet or another modal screen is up: the keyring is not touched.
    return false;
  }
  std::shared_ptr<Core::KeyManager::Cnode> const keyManager = GetCore()->GetKeyManagerCnode();
  if (keyManager->IsKeyLoaded()) {
    ShowRemoveExistingKeyAlert();
    return false;
  }
  // An import never replaces a key: the keyring must hold none either. A key
  // found there stays loaded.
  Core::Keychain::Result const result = keyManager->LoadKey();
  switch (result.code) {
    case Core::Keychain::Success:
      ShowRemoveExistingKeyAlert();
      return false;
    case Core::Keychain::Error:
      ShowMessageBox(nullptr, kAlertStyleCritical,
                     Format(Text("Could not access existing secret key (error code: %*%)."), result.detail),
                     Text("Please check that Quorvane can access the keyring and try again."), Text("OK"), nullptr);
      return false;
    case Core::Keychain::NotFound:
      return primary->ImportSecretKeyFile(path);
    case Core::Keychain::Canceled:
      ShowMessageBox(nullptr, kAlertStyleCritical, Text("Could not access existing secret key."),
                     Text("Please check that Quorvane can access the keyring and try again."), Text("OK"), nullptr);
      return false;
    default:
      return false;
  }
}

void InstanceImp::ShowRemoveExistingKeyAlert() {
  ShowMessageBox(nullptr, kAlertStyleInformational,
                 Text("To import a secret key, please remove the old key (\"Quorvane Secret Key\") via Passwords and "
                      "Keys first, and then restart the app."),
                 Text("Make sure to have a copy of the existing key if you have any backups encrypted with it."),
                 Text("OK"), nullptr);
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
