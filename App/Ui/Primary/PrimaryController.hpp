// The primary window's content: the navigator column and the detail area,
// which shows the screen of the navigator's selection: the Files screen inside
// a stack, the History screen or the Settings screen. Each screen is made and
// engaged on its first display and stays engaged while hidden; showing it
// again refreshes it. The controller answers "Preferences", "Add File", "Show
// Files" and "Show History", takes files handed to the application, and shows
// two alerts for the Files screen. Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controller/StackController.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Access/MenuItemIds.hpp"
#include "Ui/History/HistoryController.hpp"
#include "Ui/KeySetup/ImportController.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Places/PlacesController.hpp"
#include "Ui/Settings/SettingsController.hpp"

namespace Main::Ui::Primary {

class Controller : public virtual Framer::PlainController {
 public:
  // Engages the navigator (on Files) and installs the Files detail.
  virtual void Engage() = 0;
  // The three below return false and do nothing unless the controller is
  // fully interactive.
  // Shows Files; then the Files screen's answer to opening the path as a new item.
  virtual bool OpenFileForBackup(FileSystem::Path const& path) = 0;
  // Shows History, which asks whether to extract the backup file.
  virtual bool TryToExtractBackup(Core::BackupKind kind, FileSystem::Path const& path) = 0;
  // Shows the key import sheet for the key file (the caller has made sure
  // that no key exists).
  virtual bool ImportSecretKeyFile(FileSystem::Path const& path) = 0;
};

class ControllerImp final : public Framer::PlainControllerImp,
                            public virtual Controller,
                            public virtual Navigator::ControllerDelegate,
                            public virtual StackControllerDelegate,
                            public virtual Places::ControllerDelegate,
                            public virtual History::ControllerDelegate,
                            public virtual Settings::ControllerDelegate,
                            public virtual KeySetup::Import::ControllerDelegate {
 public:
  // Made and set up, not engaged. The navigator reaches the core through the getter.
  static std::shared_ptr<ControllerImp> Make(CoreGetter getCore = GetCoreOfTheApp());

  explicit ControllerImp(CoreGetter getCore);

  void PostInit() override;
  void Layout(double pixelsPerPoint) override;
  void Disengage() override;
  std::optional<bool> ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) override;
  bool HandleMainMenuItemSelected(long long itemId) override;

  // Controller
  void Engage() override;
  bool OpenFileForBackup(FileSystem::Path const& path) override;
  bool TryToExtractBackup(Core::BackupKind kind, FileSystem::Path const& path) override;
  bool ImportSecretKeyFile(FileSystem::Path const& path) override;

  // Navigator::ControllerDelegate
  void NavigatorController_HandleDetailSelectionChanged() override;
  void NavigatorController_HandleDetailReselected() override;
  bool NavigatorController_IsFilesStackAtRoot() override;
  bool NavigatorController_IsShowingBackupsOfPlace(Core::PlaceId placeId) override;

  // StackControllerDelegate: only the Files stack reports here.
  void HandleStackChanged(StackController* stack) override;

  // Places::ControllerDelegate
  StackController* PlacesController_GetFilesStackController() override;
  void PlacesController_ShowBackingUpFinishedWithErrorsAlert(Main::String const& message,
                                                             Main::String const& informativeText) override;
  void PlacesController_ShowAlert(Main::String const& message, Main::String const& informativeText) override;
  void PlacesController_UpdateNavigator() override;

  // KeySetup::Import::ControllerDelegate: the sheet has no stack and no Back
  // (a call stops the program); its end closes and disengages it.
  StackController* KeyImport_GetStackController() override;
  void KeyImport_HandleBack() override;
  void KeyImport_HandleCancel() override;
  void KeyImport_HandleSucceeded() override;
  void KeyImport_HandleFailed() override;

  // For the program's checks of what the window shows.
  Navigator::Controller* GetNavigator() const { return navigator_.get(); }
  Ui::Controller* GetCurrentDetailQ() const { return currentDetail_; }
  Places::Controller* GetPlacesQ() const { return places_.get(); }
  StackController* GetFilesStackQ() const { return filesStack_.get(); }
  History::Controller* GetHistoryQ() const { return history_.get(); }
  Settings::Controller* GetSettingsQ() const { return settings_.get(); }
  KeySetup::Import::Controller* GetKeyImportQ() const { return keyImport_.get(); }

 private:
  void ShowFiles();
  void AddFile();
  void InstallDetailController();
  void RemoveCurrentDetail();
  void RemoveDetailController(Ui::Controller* controller);
  Places::Controller* GetOrMakePlaces();
  StackController* GetOrMakeFilesStack();
  History::Controller* GetOrMakeHistory();
  Settings::Controller* GetOrMakeSettings();
  std::shared_ptr<ControllerImp> GetSelf();
  std::shared_ptr<KeySetup::CoreAccess> GetKeyCoreAccess();
  void CloseKeyImport();

  CoreGetter getCore_;
  std::shared_ptr<Navigator::Controller> navigator_;
  std::shared_ptr<Places::Controller> places_;
  std::shared_ptr<StackController> filesStack_;
  std::shared_ptr<History::Controller> history_;
  std::shared_ptr<Settings::Controller> settings_;
  std::shared_ptr<KeySetup::Import::Controller> keyImport_;
  std::shared_ptr<KeySetup::CoreAccess> keyCoreAccess_;
  Ui::Controller* currentDetail_ = nullptr;
  bool engaging_ = false;
};

}  // namespace Main::Ui::Primary
