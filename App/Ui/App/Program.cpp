#include "Ui/App/Program.hpp"

#include <QApplication>
#include <QDBusConnection>

#include <memory>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Toolkit/App/AppImpBase.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/App/Instance.hpp"
#include "Ui/App/SingleInstance.hpp"

namespace Main::Ui::App {

namespace {

// How long the end of the run waits for cancelled work to clean up.
constexpr int kBackgroundWorkLimitMilliseconds = 30000;

}  // namespace

int RunProgram(int argc, char** argv) {
  // Qt keeps a reference to the count: the record lives for the whole run.
  LaunchArguments arguments{argc, argv};
  QApplication application(arguments.argc, arguments.argv);
  // The program's name as Qt reports it (dialogs, the desktop, default
  // settings under $XDG_CONFIG_HOME/Quorvane).
  QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));

  // What is left of the command line once Qt took its own options: the files.
  std::vector<QString> const fileNames = GetLaunchFileNames(arguments.argc, arguments.argv);
  // One instance per user: a later launch hands its files to the first and
  // ends before the core starts or a window shows.
  SingleInstance singleInstance;
  switch (singleInstance.Claim(QDBusConnection::sessionBus(), fileNames)) {
    case LaunchRole::Forwarded:
      return 0;
    case LaunchRole::ForwardingFailed:
      return 1;
    case LaunchRole::Alone:
    case LaunchRole::Primary:
      break;
  }

  std::shared_ptr<Instance> instance = MakeInstance();
  TheInstance = instance.get();
  InstallShell(instance.get());
  TheApp = instance.get();
  SetProcessAppBase(instance.get());
  auto* frame = dynamic_cast<AppImpBase*>(instance.get());
  CHECK(frame != nullptr);
  for (QString const& name : fileNames) {
    frame->OpenFileNamedWhenRunning(name);
  }
  singleInstance.Serve(frame);
  int result = 0;
  {
    // A termination signal ends the run: the files still waiting to open
    // would only put up windows that the teardown is about to take down.
    DesktopSession session(frame, [frame] { frame->StopOpeningFiles(); });
    result = RunApp(&arguments);
  }
  // The teardown has cancelled any running work; its jobs remove what they
  // were writing before the process ends.
  WaitForBackgroundWork(kBackgroundWorkLimitMilliseconds);
  instance.reset();
  return result;
}

}  // namespace Main::Ui::App
