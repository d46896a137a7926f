// The application object: owns the core for the whole run, starts it when
// launching will finish, reports a failed start-up and quits, or opens the
// primary window; refuses to quit while a backup or an extraction runs; tells
// the user when the items or the settings could not be saved; shuts the core
// down at termination whatever happened before.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "Core/Backuper/Records.hpp"
#include "Core/Instance/Error.hpp"
#include "Toolkit/App/AppImpBase.hpp"
#include "Ui/App/Cnode.hpp"
#include "Ui/App/Instance.hpp"
#include "Ui/App/Updater.hpp"

namespace Main::Core {
class Instance;
}

namespace Main::Ui::Primary {
class Controller;
class Window;
}

namespace Main::Ui::About {
class Window;
}

namespace Main::Ui::App {

class InstanceImp : public AppImpBase,
                    public virtual Instance,
                    public virtual CnodeDelegate,
                    public virtual UpdaterDelegate {
 public:
  InstanceImp();
  ~InstanceImp() override;

  // Instance
  Core::Instance* GetCore() override;
  void ShowSecretKeyPreparationErrorAlert(SecretKeyPreparationResult const& result) override;
  // The two texts open with the desktop's default application, nothing when
  // the Resources folder lacks them. The update commands do nothing without
  // an updater (a failed start-up), the automatic check then reads as off.
  void ShowLicenseAgreement() override;
  void ShowAcknowledgements() override;
  void CheckForUpdates() override;
  bool AutomaticallyChecksForUpdates() override;
  void ToggleAutomaticallyChecksForUpdates() override;
  void OpenWebsite() override;
  void ShowAboutWindow() override;
  bool IsIdle() override;

  // AppBase / AppImpBase
  TerminateReply ShouldTerminate() override;
  void HandleWillFinishLaunching() override;
  void HandleWillTerminate() override;
  void MakeMainMenu() override;
  void ReleaseMainMenu() override;
  Menu* GetMainMenu() override;
  void SetUpWindows() override;
  void TearDownWindows() override;
  void HandleDidBecomeActive() override;
  void HandleDidResignActive() override;
  std::optional<bool> ResolveOwnMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) override;
  bool HandleOwnMainMenuItemSelected(long long itemId) override;
  // Routes a file handed to the program by its extension: "encrypted" to the
  // History screen's extraction offer, "encrypted-key" to the key import,
  // anything else to the Files screen. False, with nothing shown, while
  // there is no primary window (a failed start-up).
  bool HandleOpenFile(FileSystem::Path const& path) override;

  // The primary window's controller; none stops the program.
  Primary::Controller* GetPrimaryController();
  // A key file: imported only when no key exists, loaded or in the keyring.
  bool HandleOpenedKeyFile(FileSystem::Path const& path);
  void ShowRemoveExistingKeyAlert();

  // CnodeDelegate
  void AppCnode_HandlePlacesSavingFailed() override;
  void AppCnode_HandleSettingsSavingFailed() override;

  // The core instance while the application holds one.
  std::shared_ptr<Core::Instance> const& GetCoreQ() const { return core_; }
  // The start-up's failure, when it failed.
  std::optional<Core::Error> const& GetStartupErrorQ() const { return startupError_; }
  std::shared_ptr<Primary::Window> const& GetPrimaryWindowQ() const { return primaryWindow_; }
  Updater* GetUpdaterQ() const { return updater_.get(); }
  std::shared_ptr<About::Window> const& GetAboutWindowQ() const { return aboutWindow_; }

  // Where the file: and https: addresses of the texts and the web page go
  // (the desktop's opener unless replaced).
  void SetAddressOpenerForTesting(std::function<void(QString const&)> opener) { openAddress_ = std::move(opener); }

  // The "Startup Error" alert's informative text for an error; a field that
  // does not match the kind stops the program.
  static Main::String MakeStartupErrorText(Core::Error const& error);
  // The saving-failure alert's informative text for the file and the system's
  // error number (0 when it gave none): the permissions for a denied write,
  // else the system's own words.
  static Main::String MakeSavingFailedText(FileSystem::Path const& path, int error);

 protected:
  // What the quit check reads: the backuper's phase and whether an
  // extraction runs; none while the core lacks either node.
  struct WorkState {
    Core::Backuper::Phase phase = Core::Backuper::Phase::Idle;
    bool extracting = false;
  };
  virtual std::optional<WorkState> ReadWorkStateQ();
  // The primary window, made and shown after a successful start-up.
  virtual std::shared_ptr<Primary::Window> MakePrimaryWindow();
  // The updater, made after a successful start-up.
  virtual std::unique_ptr<Updater> MakeAppUpdater();

 private:
  void SetUpCoreAndNodes();
  void BuildMainMenu();
  // Opens the text of the Resources folder with that file name, if it is there.
  void OpenResourceText(char const* fileName);
  void Regular_SetUpWindows();
  void ReportCoreStartupError(Core::Error const& error);
  bool CheckIdle(bool* isBackingUp, bool* isExtracting);
  void ShowBackupInProgressAlert();
  void ShowExtractionInProgressAlert();
  void TearDownPrimaryWindow();
  void TearDownCore();
  // The core while it runs after a successful start-up; null otherwise (a
  // failed start-up leaves it without the nodes it did not reach).
  Core::Instance* GetRunningCoreQ();

  std::shared_ptr<Core::Instance> core_;
  std::optional<Core::Error> startupError_;
  std::shared_ptr<Cnode> cnode_;
  std::unique_ptr<Updater> updater_;
  std::shared_ptr<Menu> mainMenu_;
  std::shared_ptr<Primary::Window> primaryWindow_;
  std::shared_ptr<About::Window> aboutWindow_;
  std::function<void(QString const&)> openAddress_;
};

}  // namespace Main::Ui::App
