// The base of the application object, and the run entry. RunApp takes the
// process's application object (SetProcessAppBase), runs the launch sequence,
// then the Qt event loop, then the termination sequence:
//
//   launch: HandleWillFinishLaunching (resource registry, then animator),
//           PrepareFileResourceRegistry (image catalogue), MakeMainMenu and
//           its installation, SetUpWindows; then the application runs.
//   quit:   a Quit command, Terminate, or the closing of the last window asks
//           ShouldTerminate (unless a terminating window's closure was
//           confirmed); a refusal keeps everything running.
//   end:    TearDownWindows, ReleaseMainMenu, HandleWillTerminate (animator,
//           then registry).
//
// The application object is the entry of the main-menu command chain: its
// own items first, then the front windows (the top modal window alone; or the
// key window, then the main window when it is another window without a sheet).
#pragma once

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Toolkit/App/AppBase.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/Menu/MainMenuChain.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowAppServices.hpp"

class QObject;

namespace Main::Ui {

class Menu;

// The windows in front as the desktop sees them; the application frame's walk
// over them is fixed, where they come from is not (tests give their own).
class AppFrontWindows : public virtual Interface {
 public:
  // The program's window that has the keyboard, or null (none, or a window
  // that is not the program's, such as a file dialog).
  virtual Window* GetKeyWindowQ() = 0;
  // The program's window the user works in: the key window itself, or the
  // window that owns the key window (a sheet's or a dialog's owner); with no
  // active window at all (a panel just closed and nothing activated the
  // window again), the one program window that is shown when no other window,
  // pop-up or modal window is; else null.
  virtual Window* GetMainWindowQ() = 0;
  virtual bool HasAttachedSheet(Window* window) = 0;
  virtual MainMenuChainLink* GetMainMenuChainLink(Window* window) = 0;
};

// The Qt windows: the active window and the window that owns it.
std::unique_ptr<AppFrontWindows> MakeNativeAppFrontWindows();

// The bundle of a test run's resources; asking before one is set stops the program.
void SetTestsAppBundle(FileSystem::BundleRef bundle);
FileSystem::BundleRef const& GetTestsAppBundle();

class AppImpBase : public std::enable_shared_from_this<AppImpBase>,
                   public virtual AppBase,
                   public virtual AppBaseInternal,
                   public virtual FileResource::RegistryDelegate,
                   public virtual MainMenuChain,
                   public virtual WindowAppServices {
 public:
  AppImpBase();
  ~AppImpBase() override;
  AppImpBase(AppImpBase const&) = delete;
  AppImpBase& operator=(AppImpBase const&) = delete;

  // AppBase
  LaunchArguments* GetLaunchArguments() override;
  AppRunKind GetRunKind() override;
  FileResource::Registry* GetFileResourceRegistry() override;
  Animator::Instance* GetAnimator() override;
  void AddWindow(std::shared_ptr<Window> const& window) override;
  void RemoveWindow(std::shared_ptr<Window> const& window) override;
  bool HasModalWindows() override;
  Window* GetTopModalWindowQ() override;
  TerminateReply ShouldTerminate() override;
  void Terminate() override;

  // Launch and termination hooks; overrides call the base first at launch and
  // last at termination.
  virtual void HandleWillFinishLaunching();
  virtual void HandleWillTerminate();

  // AppBaseInternal
  bool IsSettingUpWindows() override;
  void PushModalWindow(Window* window) override;
  void RemoveModalWindow(Window* window) override;
  void BeginModalSession() override;
  void EndModalSession() override;
  bool IsInModalSession() override { return appModalSession_; }
  void HandleTerminatingWindowClosureConfirmed() override;
  bool IsTerminating() override;

  // Loads the image catalogue.
  virtual void PrepareFileResourceRegistry(FileResource::Registry* registry);
  virtual void MakeMainMenu() = 0;
  virtual void ReleaseMainMenu() = 0;
  virtual Menu* GetMainMenu() = 0;
  // The application's own main-menu items: empty and false leave the item to
  // the front windows.
  virtual std::optional<bool> ResolveOwnMainMenuItemEnabledFlagQ(long long itemId, Menu* menu);
  virtual bool HandleOwnMainMenuItemSelected(long long itemId);
  virtual void SetUpWindows();
  virtual void TearDownWindows();
  virtual void HandleDidBecomeActive();
  virtual void HandleDidResignActive();
  virtual bool HandleOpenFile(FileSystem::Path const& path);

  // FileResource::RegistryDelegate: the main bundle, or the tests bundle when
  // the run kind is not App.
  FileSystem::Path GetResourceFolderPath() override;
  FileSystem::Path ResolveResourcePath(String const& name) override;

  // MainMenuChain
  bool ChainResolveMainMenuItemEnabledFlag(long long itemId, Menu* menu) override;
  void ChainHandleMainMenuItemSelected(long long itemId) override;

  // Visits the chain link of each front window until the visitor stops.
  void WalkFrontWindows(MainMenuChainLinkVisitor const& visitor);
  // The desktop's windows the walk looks at (the Qt windows unless replaced);
  // null stops the program.
  void SetFrontWindows(std::unique_ptr<AppFrontWindows> frontWindows);

  // A file handed to the program by name (the command line, a second
  // launch); false, without asking HandleOpenFile, for a name that cannot be
  // a path (empty, or holding a NUL).
  bool OpenFileNamed(QString const& fileName);
  // A file handed to the program from outside (the command line, a second
  // launch): it waits until the windows are set up, then goes to
  // OpenFileNamed on a later turn of the event loop, one file per turn, in
  // the order given. A file that opens with a modal loop holds the next ones
  // back until it returns; the files still waiting at termination are dropped.
  void OpenFileNamedWhenRunning(QString const& fileName);
  // The run is ending (a termination signal arrived): the files still waiting
  // are dropped, and those handed over from now on are not opened.
  void StopOpeningFiles();

  // Between the end of launching and the start of termination: main-menu
  // items are enabled and carried out only then.
  bool IsRunning() const { return running_; }

  // The run entry's steps (RunApp calls them; tests may too).
  void SetLaunchArguments(LaunchArguments* arguments);
  void RunWillFinishLaunching();
  void RunWillTerminate();
  // A request to quit (the Quit command, Terminate, the last window closed):
  // true when it is accepted, and the event loop then ends.
  bool HandleQuitRequest();
  bool HasAcceptedQuit() const { return quitAccepted_; }

 private:
  class RunningMainMenuChain;
  FileResource::BundleRegistryDelegate& ResourceDelegate();
  void SchedulePendingFileName();
  void OpenNextPendingFileName();
  void DropPendingFileNames();

  LaunchArguments* launchArguments_ = nullptr;
  UniquePtr<FileResource::Registry> registry_;
  std::unique_ptr<Animator::Instance> animator_;
  bool settingUpWindows_ = false;
  std::vector<std::shared_ptr<Window>> openWindows_;
  std::vector<Window*> modalWindows_;
  bool appModalSession_ = false;
  bool running_ = false;
  bool terminating_ = false;
  bool terminatingWindowClosureConfirmed_ = false;
  bool quitAccepted_ = false;
  std::unique_ptr<AppFrontWindows> frontWindows_;
  std::unique_ptr<RunningMainMenuChain> runningChain_;
  std::unique_ptr<FileResource::BundleRegistryDelegate> resourceDelegate_;
  // A deque: a hand-over may hold a great many names, taken from the front.
  std::deque<QString> pendingFileNames_;
  bool openingFilesStopped_ = false;
  // The receiver of the posted turns: they are dropped with the object.
  std::unique_ptr<QObject> pendingFileNamesContext_;
  bool pendingFileNameScheduled_ = false;
  bool openingPendingFileName_ = false;
};

// Runs the process's application object (SetProcessAppBase) until it quits;
// answers 0. Uses the QApplication that exists, or makes one over the launch
// arguments. A null record, or an application object that is not an
// AppImpBase, stops the program.
int RunApp(LaunchArguments* arguments);

}  // namespace Main::Ui
