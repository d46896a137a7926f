// The application object: owns the core for the whole run, starts it when
// launching will finish, reports a failed start-up and quits, or opens the
// primary window; refuses to quit while a backup or an extraction runs; tells
// the user when the items or the settings could not be saved; shuts the core
// down at termination whatever happened before.
#pragma once

#include <memory>
#include <optional>

#include "Core/Backuper/Records.hpp"
#include "Core/Instance/Error.hpp"
#include "Toolkit/App/AppImpBase.hpp"
#include "Ui/App/Cnode.hpp"
#include "Ui/App/Instance.hpp"

namespace Main::Core {
class Instance;
}

namespace Main::Ui::Primary {
class Window;
}

namespace Main::Ui::App {

class InstanceImp : public AppImpBase, public virtual Instance, public virtual CnodeDelegate {
 public:
  InstanceImp();
  ~InstanceImp() override;

  // Instance
  Core::Instance* GetCore() override;
  void ShowSecretKeyPreparationErrorAlert(SecretKeyPreparationResult const& result) override;
  // The menu commands and the updater arrive with the main menu; until then
  // they do nothing (and the automatic check is off).
  void ShowLicenseAgreement() override;
  void ShowAcknowledgements() override;
  void CheckForUpdates() override;
  bool AutomaticallyChecksForUpdates() override;
  void ToggleAutomaticallyChecksForUpdates() override;
  void OpenWebsite() override;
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

  // CnodeDelegate
  void AppCnode_HandlePlacesSavingFailed() override;
  void AppCnode_HandleSettingsSavingFailed() override;

  // The core instance while the application holds one.
  std::shared_ptr<Core::Instance> const& GetCoreQ() const { return core_; }
  // The start-up's failure, when it failed.
  std::optional<Core::Error> const& GetStartupErrorQ() const { return startupError_; }
  std::shared_ptr<Primary::Window> const& GetPrimaryWindowQ() const { return primaryWindow_; }

  // The "Startup Error" alert's informative text for an error; a field that
  // does not match the kind stops the program.
  static Main::String MakeStartupErrorText(Core::Error const& error);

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

 private:
  void SetUpCoreAndNodes();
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
  std::shared_ptr<Menu> mainMenu_;
  std::shared_ptr<Primary::Window> primaryWindow_;
};

}  // namespace Main::Ui::App
