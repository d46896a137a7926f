#include "Toolkit/App/AppImpBase.hpp"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Log.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Animator/Animator.hpp"
#include "Toolkit/FileResource/AppIcon.hpp"
#include "Toolkit/Menu/Menu.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowAppServices.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {

namespace {

AppBase* gProcessApp = nullptr;

FileSystem::BundleRef& TestsAppBundleSlot() {
  static FileSystem::BundleRef bundle;
  return bundle;
}

// A sheet's, a dialog's or a panel's owner is the window the user works in.
QWidget* OwnerOf(QWidget* window) {
  while (window->parentWidget() != nullptr) {
    window = window->parentWidget()->window();
  }
  return window;
}

// With no active window (a file panel just closed and no window manager gave
// the activation back), the one program window that is shown, with its sheets
// and panels, is the one the user works in; none while a pop-up or a modal
// window is up, or while another window is shown too.
Window* UnobscuredProgramWindowQ() {
  if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr) {
    return nullptr;
  }
  Window* only = nullptr;
  for (QWidget* const top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || top->isMinimized() || top->windowType() == Qt::Popup ||
        top->windowType() == Qt::ToolTip) {
      continue;
    }
    Window* const window = LiveWindowFromNativeWindowQ(OwnerOf(top));
    if (window == nullptr || (only != nullptr && only != window)) {
      return nullptr;
    }
    only = window;
  }
  return only;
}

class NativeAppFrontWindows final : public AppFrontWindows {
 public:
  Window* GetKeyWindowQ() override {
    QWidget* active = QApplication::activeWindow();
    return active == nullptr ? nullptr : WindowFromNativeWindowQ(active);
  }

  Window* GetMainWindowQ() override {
    QWidget* const active = QApplication::activeWindow();
    if (active == nullptr) {
      return UnobscuredProgramWindowQ();
    }
    return WindowFromNativeWindowQ(OwnerOf(active));
  }

  bool HasAttachedSheet(Window* window) override {
    if (WindowImp::InternalFromWindow(window)->GetAttachedSheetQ() != nullptr) {
      return true;
    }
    // A window-modal dialog that is not one of the program's windows (a file
    // panel) is a sheet too.
    QWidget* native = NativeWindowFromWindow(window);
    for (QObject* child : native->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget != nullptr && widget->isWindow() && widget->isVisible() &&
          widget->windowModality() == Qt::WindowModal) {
        return true;
      }
    }
    return false;
  }

  MainMenuChainLink* GetMainMenuChainLink(Window* window) override {
    return WindowImp::InternalFromWindow(window)->GetMainMenuChainLink();
  }
};

// Every request to quit the event loop (QCoreApplication::quit, the closing
// of the last window) becomes the application object's quit request, which
// the program may refuse.
class QuitRequestFilter final : public QObject {
 public:
  explicit QuitRequestFilter(AppImpBase* app) : app_(app) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
      app_->HandleQuitRequest();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  AppImpBase* const app_;
};

}  // namespace

// Main-menu items are enabled and carried out only while the application runs.
class AppImpBase::RunningMainMenuChain final : public MainMenuChain {
 public:
  explicit RunningMainMenuChain(AppImpBase* app) : app_(app) {}

  bool ChainResolveMainMenuItemEnabledFlag(long long itemId, Menu* menu) override {
    return app_->running_ && app_->ChainResolveMainMenuItemEnabledFlag(itemId, menu);
  }

  void ChainHandleMainMenuItemSelected(long long itemId) override {
    if (app_->running_) {
      app_->ChainHandleMainMenuItemSelected(itemId);
    }
  }

 private:
  AppImpBase* const app_;
};

void SetProcessAppBase(AppBase* app) { gProcessApp = app; }

AppBase* GetProcessAppBaseQ() { return gProcessApp; }

AppBaseInternal* GetProcessAppBaseInternal() {
  auto* internal = dynamic_cast<AppBaseInternal*>(gProcessApp);
  CHECK(internal != nullptr);
  return internal;
}

std::unique_ptr<AppFrontWindows> MakeNativeAppFrontWindows() { return std::make_unique<NativeAppFrontWindows>(); }

void SetTestsAppBundle(FileSystem::BundleRef bundle) { TestsAppBundleSlot() = std::move(bundle); }

FileSystem::BundleRef const& GetTestsAppBundle() {
  FileSystem::BundleRef const& bundle = TestsAppBundleSlot();
  CHECK(bundle != nullptr);
  return bundle;
}

AppImpBase::AppImpBase()
    : frontWindows_(MakeNativeAppFrontWindows()), runningChain_(std::make_unique<RunningMainMenuChain>(this)) {}

AppImpBase::~AppImpBase() = default;

LaunchArguments* AppImpBase::GetLaunchArguments() {
  CHECK(launchArguments_ != nullptr);
  return launchArguments_;
}

void AppImpBase::SetLaunchArguments(LaunchArguments* arguments) {
  CHECK(arguments != nullptr);
  launchArguments_ = arguments;
}

AppRunKind AppImpBase::GetRunKind() { return AppRunKind::App; }

FileResource::Registry* AppImpBase::GetFileResourceRegistry() {
  CHECK(registry_ != nullptr);
  return registry_.get();
}

Animator::Instance* AppImpBase::GetAnimator() {
  CHECK(animator_ != nullptr);
  return animator_.get();
}

void AppImpBase::AddWindow(std::shared_ptr<Window> const& window) {
  CHECK(window != nullptr);
  CHECK(std::find(openWindows_.begin(), openWindows_.end(), window) == openWindows_.end());
  openWindows_.push_back(window);
}

void AppImpBase::RemoveWindow(std::shared_ptr<Window> const& window) {
  CHECK(window != nullptr);
  auto const found = std::find(openWindows_.begin(), openWindows_.end(), window);
  CHECK(found != openWindows_.end());
  openWindows_.erase(found);
}

bool AppImpBase::HasModalWindows() { return !modalWindows_.empty() || appModalSession_; }

Window* AppImpBase::GetTopModalWindowQ() {
  if (appModalSession_ || modalWindows_.empty()) {
    return nullptr;
  }
  return modalWindows_.back();
}

TerminateReply AppImpBase::ShouldTerminate() { return TerminateReply::Now; }

void AppImpBase::Terminate() {
  CHECK(!terminating_);
  terminating_ = true;
  // Holds every open window alive while the quit runs.
  std::vector<std::shared_ptr<Window>> const windows = openWindows_;
  if (HandleQuitRequest()) {
    // Stays terminating: the windows that close from now on close as part of
    // the termination.
    return;
  }
  CHECK(terminating_);
  terminating_ = false;
}

bool AppImpBase::HandleQuitRequest() {
  if (quitAccepted_) {
    return true;
  }
  // A TerminateReply::Later has no later reply on this desktop: it keeps the
  // program running, like a refusal.
  bool const accepted = terminatingWindowClosureConfirmed_ || ShouldTerminate() == TerminateReply::Now;
  if (!accepted) {
    return false;
  }
  quitAccepted_ = true;
  QCoreApplication::exit(0);
  return true;
}

void AppImpBase::HandleWillFinishLaunching() {
  registry_ = FileResource::Registry::Make(this);
  FileResource::SetApplicationRegistry(registry_.get());
  animator_ = Animator::MakeInstance();
  Animator::SetProcessInstance(animator_.get());
}

void AppImpBase::HandleWillTerminate() {
  if (animator_ != nullptr) {
    Animator::SetProcessInstance(nullptr);
    animator_.reset();
  }
  if (registry_ != nullptr) {
    FileResource::SetApplicationRegistry(nullptr);
    registry_.reset();
  }
}

bool AppImpBase::IsSettingUpWindows() { return settingUpWindows_; }

void AppImpBase::PushModalWindow(Window* window) {
  if (window != nullptr) {
    CHECK(std::find(modalWindows_.begin(), modalWindows_.end(), window) == modalWindows_.end());
  }
  modalWindows_.push_back(window);
}

void AppImpBase::RemoveModalWindow(Window* window) {
  auto const found = std::find(modalWindows_.rbegin(), modalWindows_.rend(), window);
  CHECK(found != modalWindows_.rend());
  modalWindows_.erase(std::next(found).base());
}

void AppImpBase::BeginModalSession() {
  CHECK(!appModalSession_);
  appModalSession_ = true;
}

void AppImpBase::EndModalSession() {
  CHECK(appModalSession_);
  appModalSession_ = false;
}

void AppImpBase::HandleTerminatingWindowClosureConfirmed() { terminatingWindowClosureConfirmed_ = true; }

bool AppImpBase::IsTerminating() { return terminating_; }

void AppImpBase::PrepareFileResourceRegistry(FileResource::Registry* registry) {
  CHECK(registry != nullptr);
  registry->LoadImageCatalogue();
  // The program's own windows carry its icon; a test run's resources have none.
  if (GetRunKind() == AppRunKind::App) {
    QGuiApplication::setWindowIcon(FileResource::LoadAppIcon(*registry));
  }
}

std::optional<bool> AppImpBase::ResolveOwnMainMenuItemEnabledFlagQ(long long /*itemId*/, Menu* /*menu*/) {
  return std::nullopt;
}

bool AppImpBase::HandleOwnMainMenuItemSelected(long long /*itemId*/) { return false; }

void AppImpBase::SetUpWindows() {}

void AppImpBase::TearDownWindows() {}

void AppImpBase::HandleDidBecomeActive() {}

void AppImpBase::HandleDidResignActive() {}

bool AppImpBase::HandleOpenFile(FileSystem::Path const& /*path*/) { return false; }

bool AppImpBase::OpenFileNamed(QString const& fileName) {
  // The name's bytes as the file system has them; an empty name names nothing.
  std::optional<FileSystem::Path> const path = FileSystem::MakePathQ(QFile::encodeName(fileName).toStdString());
  return path.has_value() && HandleOpenFile(*path);
}

void AppImpBase::OpenFileNamedWhenRunning(QString const& fileName) {
  if (openingFilesStopped_) {
    return;
  }
  pendingFileNames_.push_back(fileName);
  SchedulePendingFileName();
}

void AppImpBase::StopOpeningFiles() {
  openingFilesStopped_ = true;
  DropPendingFileNames();
}

void AppImpBase::DropPendingFileNames() {
  if (!pendingFileNames_.empty()) {
    // Counted, not named: a hand-over may hold a great many names.
    LogStream([this](std::ostringstream& out) {
      out << "The run is ending: dropped the files still waiting to open: " << pendingFileNames_.size();
    });
    pendingFileNames_.clear();
  }
}

void AppImpBase::SchedulePendingFileName() {
  if (!running_ || pendingFileNames_.empty() || pendingFileNameScheduled_ || openingPendingFileName_) {
    return;
  }
  if (pendingFileNamesContext_ == nullptr) {
    pendingFileNamesContext_ = std::make_unique<QObject>();
  }
  pendingFileNameScheduled_ = true;
  QMetaObject::invokeMethod(
      pendingFileNamesContext_.get(), [this] { OpenNextPendingFileName(); }, Qt::QueuedConnection);
}

void AppImpBase::OpenNextPendingFileName() {
  pendingFileNameScheduled_ = false;
  if (!running_ || openingPendingFileName_ || pendingFileNames_.empty()) {
    return;
  }
  QString const fileName = std::move(pendingFileNames_.front());
  pendingFileNames_.pop_front();
  openingPendingFileName_ = true;
  OpenFileNamed(fileName);
  openingPendingFileName_ = false;
  SchedulePendingFileName();
}

FileResource::BundleRegistryDelegate& AppImpBase::ResourceDelegate() {
  if (resourceDelegate_ == nullptr) {
    resourceDelegate_ = std::make_unique<FileResource::BundleRegistryDelegate>(
        GetRunKind() == AppRunKind::App ? FileSystem::GetMainBundle() : GetTestsAppBundle());
  }
  return *resourceDelegate_;
}

FileSystem::Path AppImpBase::GetResourceFolderPath() { return ResourceDelegate().GetResourceFolderPath(); }

FileSystem::Path AppImpBase::ResolveResourcePath(String const& name) {
  return ResourceDelegate().ResolveResourcePath(name);
}

bool AppImpBase::ChainResolveMainMenuItemEnabledFlag(long long itemId, Menu* menu) {
  if (std::optional<bool> const own = ResolveOwnMainMenuItemEnabledFlagQ(itemId, menu)) {
    return *own;
  }
  std::optional<bool> answer;
  WalkFrontWindows([&](MainMenuChainLink* link, bool* stop) {
    answer = link->RemainingChainResolveMainMenuItemEnabledFlagQ(itemId, menu);
    *stop = answer.has_value();
  });
  return answer.value_or(false);
}

void AppImpBase::ChainHandleMainMenuItemSelected(long long itemId) {
  if (HandleOwnMainMenuItemSelected(itemId)) {
    return;
  }
  WalkFrontWindows([&](MainMenuChainLink* link, bool* stop) {
    *stop = link->RemainingChainHandleMainMenuItemSelected(itemId);
  });
}

void AppImpBase::WalkFrontWindows(MainMenuChainLinkVisitor const& visitor) {
  CHECK(visitor);
  bool stop = false;
  auto const visit = [&](Window* window) {
    MainMenuChainLink* link = frontWindows_->GetMainMenuChainLink(window);
    CHECK(link != nullptr);
    visitor(link, &stop);
  };
  if (!modalWindows_.empty()) {
    // A file panel's null entry: nobody is asked.
    if (Window* top = modalWindows_.back()) {
      visit(top);
    }
    return;
  }
  if (appModalSession_) {
    return;
  }
  Window* const key = frontWindows_->GetKeyWindowQ();
  Window* const main = frontWindows_->GetMainWindowQ();
  if (key != nullptr) {
    visit(key);
    if (!stop && main != nullptr && main != key && !frontWindows_->HasAttachedSheet(main)) {
      visit(main);
    }
  } else if (main != nullptr) {
    visit(main);
  }
}

void AppImpBase::SetFrontWindows(std::unique_ptr<AppFrontWindows> frontWindows) {
  CHECK(frontWindows != nullptr);
  frontWindows_ = std::move(frontWindows);
}

void AppImpBase::RunWillFinishLaunching() {
  HandleWillFinishLaunching();
  PrepareFileResourceRegistry(GetFileResourceRegistry());
  MakeMainMenu();
  Menu* menu = GetMainMenu();
  CHECK(menu != nullptr);
  menu->SetMainMenuChain(runningChain_.get());
  menu->SetAsMainMenu();
  // The desktop has neither a full-screen item of its own in every menu nor
  // automatic window tabs: nothing to switch off here.
  settingUpWindows_ = true;
  SetUpWindows();
  settingUpWindows_ = false;
  running_ = true;
  SchedulePendingFileName();
}

void AppImpBase::RunWillTerminate() {
  running_ = false;
  DropPendingFileNames();
  TearDownWindows();
  ReleaseMainMenu();
  HandleWillTerminate();
}

int RunApp(LaunchArguments* arguments) {
  auto* app = dynamic_cast<AppImpBase*>(GetProcessAppBaseQ());
  CHECK(app != nullptr);
  CHECK(arguments != nullptr);
  app->SetLaunchArguments(arguments);
  std::unique_ptr<QApplication> ownApplication;
  if (QCoreApplication::instance() == nullptr) {
    ownApplication = std::make_unique<QApplication>(arguments->argc, arguments->argv);
  }
  CHECK(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr);

  QuitRequestFilter quitFilter(app);
  QCoreApplication::instance()->installEventFilter(&quitFilter);
  QObject activation;
  bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &activation,
                   [app, &active](Qt::ApplicationState state) {
                     bool const nowActive = state == Qt::ApplicationActive;
                     if (nowActive == active) {
                       return;
                     }
                     active = nowActive;
                     if (nowActive) {
                       app->HandleDidBecomeActive();
                     } else {
                       app->HandleDidResignActive();
                     }
                   });
  SetWindowAppServicesQ(app);

  app->RunWillFinishLaunching();
  if (!app->HasAcceptedQuit()) {
    QApplication::exec();
  }
  app->RunWillTerminate();

  SetWindowAppServicesQ(nullptr);
  QCoreApplication::instance()->removeEventFilter(&quitFilter);
  // A quit request still queued is this run's (Qt queues one when the last window closes in
  // the turn that quits). Delivered after the run by a call that processes events, it would
  // call QCoreApplication::exit with no run to end, and from then on every event loop of the
  // process (a modal dialog's, a blocking bus call's) would return at once.
  QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
  return 0;
}

}  // namespace Main::Ui
