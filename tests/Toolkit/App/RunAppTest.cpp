// The run entry on the test's own application, offscreen: the launch order,
// quit requests the program refuses or accepts, and the termination order.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Toolkit/App/FakeApp.hpp"

namespace Main::Ui {
namespace {

using Testing::FakeApp;
using Log = std::vector<std::string>;

// Runs the application until it quits. A test that never quits fails on its
// log after the watchdog ends the loop.
void RunUntilQuit(std::shared_ptr<FakeApp> const& app) {
  SetProcessAppBase(app.get());
  char name[] = "toolkit_tests";
  char* argv[] = {name, nullptr};
  LaunchArguments arguments{1, argv};
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&app] {
    app->log.push_back("watchdog");
    QCoreApplication::exit(1);
  });
  watchdog.start(10000);
  EXPECT_EQ(RunApp(&arguments), 0);
  EXPECT_EQ(app->GetLaunchArguments(), &arguments);
  SetProcessAppBase(nullptr);
}

// Posts the steps one after another on the running loop.
void PostSteps(std::vector<std::function<void()>> steps) {
  auto shared = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
  auto next = std::make_shared<std::function<void(size_t)>>();
  // The function holds itself weakly; each pending step keeps it alive.
  *next = [shared, weakNext = std::weak_ptr<std::function<void(size_t)>>(next)](size_t index) {
    if (index >= shared->size()) {
      return;
    }
    QTimer::singleShot(0, [shared, next = weakNext.lock(), index] {
      (*shared)[index]();
      (*next)(index + 1);
    });
  };
  (*next)(0);
}

TEST(RunAppTest, LaunchesRefusesAQuitAndQuitsWhenTheLastWindowCloses) {
  auto app = std::make_shared<FakeApp>();
  app->terminateReplies = {TerminateReply::Cancel};
  std::unique_ptr<QWidget> window;
  app->setUpWindows = [&] {
    // Not yet running: main-menu items are disabled.
    MenuImp* menu = GetInstalledMainMenuQ();
    ASSERT_NE(menu, nullptr);
    MenuImp* appMenu = MenuImpFromMenu(menu->GetItemById(0).submenu.get());
    app->ownAnswers[42] = true;
    app->log.push_back(appMenu->ValidateItem(appMenu->GetItemById(42).nativeItem) ? "enabled" : "disabled");
    window = std::make_unique<QWidget>();
    window->show();
    PostSteps({
        [&] {
          MenuImp* appMenu = MenuImpFromMenu(GetInstalledMainMenuQ()->GetItemById(0).submenu.get());
          app->log.push_back(appMenu->ValidateItem(appMenu->GetItemById(42).nativeItem) ? "enabled" : "disabled");
          app->log.push_back("quit");
          QCoreApplication::quit();  // refused
        },
        [&] {
          app->log.push_back(app->IsRunning() ? "running" : "stopped");
          window->close();  // the last window: asks again, accepted
        },
    });
  };
  RunUntilQuit(app);
  EXPECT_EQ(app->log, Log({"registry+animator", "catalogue", "make-menu", "set-up-windows", "disabled", "app",
                           "enabled", "quit", "should-terminate:cancel", "running", "should-terminate:now",
                           "tear-down-windows", "release-menu", "will-terminate"}));
  EXPECT_EQ(GetInstalledMainMenuQ(), nullptr);
}

TEST(RunAppTest, TerminateAsksTheQuitCheckUnlessAClosureWasConfirmed) {
  auto app = std::make_shared<FakeApp>();
  app->terminateReplies = {TerminateReply::Cancel, TerminateReply::Later};
  app->setUpWindows = [&] {
    PostSteps({
        [&] {
          app->Terminate();  // refused
          app->log.push_back(app->IsTerminating() ? "terminating" : "not terminating");
          app->Terminate();  // "later" has no later reply here: refused too
          app->log.push_back(app->IsTerminating() ? "terminating" : "not terminating");
        },
        [&] {
          app->HandleTerminatingWindowClosureConfirmed();
          app->Terminate();  // accepted without asking
          app->log.push_back(app->IsTerminating() ? "terminating" : "not terminating");
          QCoreApplication::quit();  // a later request is the same accepted quit
        },
    });
  };
  RunUntilQuit(app);
  EXPECT_EQ(app->log, Log({"registry+animator", "catalogue", "make-menu", "set-up-windows", "should-terminate:cancel",
                           "not terminating", "should-terminate:cancel", "not terminating", "terminating",
                           "tear-down-windows", "release-menu", "will-terminate"}));
}

// Qt queues a quit request when the last window closes; when the run quits in that same
// turn, the request is still queued as the run ends. It is the run's own: events processed
// afterwards in the process quit nothing, and a later event loop runs until it is ended.
TEST(RunAppTest, AQuitRequestQueuedAsTheRunEndsEndsNoLaterLoop) {
  auto app = std::make_shared<FakeApp>();
  app->setUpWindows = [&] {
    // On a timer's turn, as a click or a window's closing comes: what it queues waits for a
    // later turn.
    QTimer::singleShot(1, [&] {
      QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
      app->Terminate();  // accepted at once
    });
  };
  RunUntilQuit(app);
  EXPECT_EQ(app->log, Log({"registry+animator", "catalogue", "make-menu", "set-up-windows", "should-terminate:now",
                           "tear-down-windows", "release-menu", "will-terminate"}));
  QCoreApplication::processEvents();
  QEventLoop later;
  QTimer::singleShot(0, &later, [&later] { later.exit(7); });
  EXPECT_EQ(later.exec(), 7);
}

TEST(RunAppTest, AFileNamedFromOutsideIsOpenedByItsBytesOrRefused) {
  struct OpeningApp final : FakeApp {
    bool HandleOpenFile(FileSystem::Path const& path) override {
      log.push_back(path.GetStdString());
      return true;
    }
  };
  OpeningApp app;
  EXPECT_FALSE(app.OpenFileNamed(QString()));
  EXPECT_TRUE(app.OpenFileNamed(QStringLiteral("/tmp/caf\u00e9.txt")));
  EXPECT_EQ(app.log, Log{"/tmp/caf\xc3\xa9.txt"});
}

}  // namespace
}  // namespace Main::Ui
