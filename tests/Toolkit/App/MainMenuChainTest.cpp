// The order in which the main-menu chain asks the application, the front
// windows and their controllers, and the first-answer rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "Toolkit/App/FakeApp.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/TestResourceBundle.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Testing::FakeApp;
using Testing::FakeCompositeLink;
using Testing::FakeLink;
using Testing::FakeWindow;
using Log = std::vector<std::string>;

constexpr long long kItem = 50;

// Three windows of the program, each a link that only logs and leaves the item.
struct ThreeWindows {
  std::shared_ptr<FakeApp> app = std::make_shared<FakeApp>();
  Testing::FakeFrontWindows* front = app->InstallFakeFrontWindows();
  std::vector<std::unique_ptr<FakeLink>> links;

  ThreeWindows() {
    for (int index = 0; index < 3; ++index) {
      links.push_back(std::make_unique<FakeLink>("w" + std::to_string(index), &app->log));
      front->links[FakeWindow(index)] = links.back().get();
    }
  }

  Log Resolve(std::optional<bool>* answer = nullptr) {
    app->log.clear();
    bool const enabled = app->ChainResolveMainMenuItemEnabledFlag(kItem, nullptr);
    if (answer != nullptr) {
      *answer = enabled;
    }
    return app->log;
  }
  Log Handle() {
    app->log.clear();
    app->ChainHandleMainMenuItemSelected(kItem);
    return app->log;
  }
};

TEST(MainMenuChainTest, FrontWindowsAreAskedInTheWalkOrder) {
  struct Case {
    char const* name;
    int key;   // -1 none
    int main;  // -1 none
    bool mainHasSheet;
    std::vector<int> modalStack;  // -1 a file panel's null entry
    bool appModalSession;
    Log expected;
  };
  std::vector<Case> const cases = {
      {"key then main", 0, 1, false, {}, false, {"app", "w0", "w1"}},
      {"main with a sheet is left out", 0, 1, true, {}, false, {"app", "w0"}},
      {"key is main", 0, 0, false, {}, false, {"app", "w0"}},
      {"key not the program's", -1, 1, false, {}, false, {"app", "w1"}},
      {"no windows", -1, -1, false, {}, false, {"app"}},
      {"top modal window alone", 0, 1, false, {2, 1}, false, {"app", "w1"}},
      {"file panel on top", 0, 1, false, {2, -1}, false, {"app"}},
      {"app-modal session", 0, 1, false, {}, true, {"app"}},
      {"modal stack wins over session", 0, 1, false, {2}, true, {"app", "w2"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeWindows world;
    world.front->key = c.key < 0 ? nullptr : FakeWindow(c.key);
    world.front->main = c.main < 0 ? nullptr : FakeWindow(c.main);
    if (c.mainHasSheet) {
      world.front->withSheet.insert(FakeWindow(c.main));
    }
    for (int entry : c.modalStack) {
      world.app->PushModalWindow(entry < 0 ? nullptr : FakeWindow(entry));
    }
    if (c.appModalSession) {
      world.app->BeginModalSession();
    }
    std::optional<bool> enabled;
    EXPECT_EQ(world.Resolve(&enabled), c.expected);
    EXPECT_EQ(enabled, std::optional<bool>(false));  // nobody answered: disabled
    EXPECT_EQ(world.Handle(), c.expected);
  }
}

TEST(MainMenuChainTest, TheFirstAnswerEndsTheWalk) {
  ThreeWindows world;
  world.front->key = FakeWindow(0);
  world.front->main = FakeWindow(1);
  std::optional<bool> enabled;

  // The application's own answer: no window is asked, false included.
  world.app->ownAnswers[kItem] = false;
  EXPECT_EQ(world.Resolve(&enabled), Log({"app"}));
  EXPECT_EQ(enabled, false);
  world.app->ownAnswers.clear();
  world.app->ownHandled.insert(kItem);
  EXPECT_EQ(world.Handle(), Log({"app"}));
  world.app->ownHandled.clear();

  // The key window answers false: the item is disabled and the main window not asked.
  world.links[0]->resolveAnswer = false;
  EXPECT_EQ(world.Resolve(&enabled), Log({"app", "w0"}));
  EXPECT_EQ(enabled, false);
  world.links[0]->resolveAnswer.reset();
  world.links[1]->resolveAnswer = true;
  EXPECT_EQ(world.Resolve(&enabled), Log({"app", "w0", "w1"}));
  EXPECT_EQ(enabled, true);

  world.links[0]->handleAnswer = true;
  world.links[1]->handleAnswer = true;
  EXPECT_EQ(world.Handle(), Log({"app", "w0"}));
}

TEST(MainMenuChainTest, InsideAWindowItselfThenItsControllersDepthFirst) {
  // window -> root controller -> {sub A -> {A1}, sub B}
  Log log;
  FakeCompositeLink a1("A1", &log, {});
  FakeCompositeLink a("A", &log, {&a1});
  FakeCompositeLink b("B", &log, {});
  FakeCompositeLink root("root", &log, {&a, &b});
  FakeCompositeLink window("window", &log, {&root});

  EXPECT_EQ(window.RemainingChainResolveMainMenuItemEnabledFlagQ(kItem, nullptr), std::nullopt);
  EXPECT_EQ(log, Log({"window", "root", "A", "A1", "B"}));

  log.clear();
  a1.Own().resolveAnswer = true;
  b.Own().resolveAnswer = false;
  EXPECT_EQ(window.RemainingChainResolveMainMenuItemEnabledFlagQ(kItem, nullptr), std::optional<bool>(true));
  EXPECT_EQ(log, Log({"window", "root", "A", "A1"}));

  log.clear();
  root.Own().resolveAnswer = false;  // a controller answers before its subcontrollers
  EXPECT_EQ(window.RemainingChainResolveMainMenuItemEnabledFlagQ(kItem, nullptr), std::optional<bool>(false));
  EXPECT_EQ(log, Log({"window", "root"}));

  log.clear();
  EXPECT_FALSE(window.RemainingChainHandleMainMenuItemSelected(kItem));
  EXPECT_EQ(log, Log({"window", "root", "A", "A1", "B"}));
  log.clear();
  a.Own().handleAnswer = true;
  b.Own().handleAnswer = true;
  EXPECT_TRUE(window.RemainingChainHandleMainMenuItemSelected(kItem));
  EXPECT_EQ(log, Log({"window", "root", "A"}));
}

TEST(AppImpBaseTest, ModalStackAndSession) {
  FakeApp app;
  EXPECT_FALSE(app.HasModalWindows());
  EXPECT_EQ(app.GetTopModalWindowQ(), nullptr);
  app.PushModalWindow(FakeWindow(0));
  app.PushModalWindow(nullptr);
  app.PushModalWindow(FakeWindow(1));
  EXPECT_EQ(app.GetTopModalWindowQ(), FakeWindow(1));
  // Removing an entry below the top keeps the others in order.
  app.RemoveModalWindow(nullptr);
  EXPECT_EQ(app.GetTopModalWindowQ(), FakeWindow(1));
  app.RemoveModalWindow(FakeWindow(1));
  EXPECT_EQ(app.GetTopModalWindowQ(), FakeWindow(0));
  app.BeginModalSession();
  EXPECT_EQ(app.GetTopModalWindowQ(), nullptr);  // an alert hides the stack
  EXPECT_TRUE(app.HasModalWindows());
  app.EndModalSession();
  app.RemoveModalWindow(FakeWindow(0));
  EXPECT_FALSE(app.HasModalWindows());
}

TEST(AppImpBaseTest, WithNoActiveWindowTheOneShownProgramWindowTakesTheMenuCommands) {
  Testing::AnimatorScope animator;
  Testing::Log log;
  std::unique_ptr<AppFrontWindows> const front = MakeNativeAppFrontWindows();
  std::shared_ptr<WindowImp> const window = WindowImp::Make();
  window->SetRootViewQ(Testing::MakeLoggingView("root", &log));
  window->GetNativeWindow()->show();
  // A file panel closed and nothing activated the window again.
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  EXPECT_EQ(front->GetKeyWindowQ(), nullptr);
  EXPECT_EQ(front->GetMainWindowQ(), window.get());
  // Which of two shown windows the user works in cannot be told.
  std::shared_ptr<WindowImp> const other = WindowImp::Make();
  other->SetRootViewQ(Testing::MakeLoggingView("other", &log));
  other->GetNativeWindow()->show();
  EXPECT_EQ(front->GetMainWindowQ(), nullptr);
  other->GetNativeWindow()->hide();
  EXPECT_EQ(front->GetMainWindowQ(), window.get());
  // Nor while a window of another kind (a foreign dialog) is shown.
  QWidget foreign;
  foreign.show();
  EXPECT_EQ(front->GetMainWindowQ(), nullptr);
  foreign.hide();
  window->GetNativeWindow()->hide();
  EXPECT_EQ(front->GetMainWindowQ(), nullptr);
}

// A test run's application object takes its resources from the tests
// bundle: the Resources folder the test made; the application's own from the
// Resources folder beside the executable.
struct TestsRunApp final : FakeApp {
  AppRunKind GetRunKind() override { return AppRunKind::Tests; }
};

TEST(AppImpBaseTest, ATestRunTakesItsResourcesFromTheTestsBundle) {
  Testing::TestResourceBundle resources;
  std::ofstream(resources / "Sample.layout") << "x";
  SetTestsAppBundle(resources.GetBundle());
  TestsRunApp testsRun;
  EXPECT_EQ(&GetTestsAppBundle(), &GetTestsAppBundle());
  EXPECT_EQ(testsRun.GetResourceFolderPath().GetStdString(), resources.GetResources());
  EXPECT_EQ(testsRun.ResolveResourcePath(MakeStringFromLiteral("Sample.layout")).GetStdString(),
            resources / "Sample.layout");
  SetTestsAppBundle(nullptr);
  FakeApp application;
  EXPECT_EQ(application.GetResourceFolderPath().GetStdString(),
            FileSystem::GetMainBundleResourceFolder().GetStdString());
}

TEST(AppImpBaseDeathTest, BrokenPreconditionsStopTheProgram) {
  std::vector<std::function<void(FakeApp&)>> const misuses = {
      [](FakeApp& app) {
        app.PushModalWindow(FakeWindow(0));
        app.PushModalWindow(FakeWindow(0));
      },
      [](FakeApp& app) { app.RemoveModalWindow(FakeWindow(0)); },
      [](FakeApp& app) { app.RemoveModalWindow(nullptr); },
      [](FakeApp& app) {
        app.BeginModalSession();
        app.BeginModalSession();
      },
      [](FakeApp& app) { app.EndModalSession(); },
      [](FakeApp& app) { app.AddWindow(nullptr); },
      [](FakeApp& app) {
        app.AddWindow(Testing::FakeSharedWindow(0));
        app.AddWindow(Testing::FakeSharedWindow(0));
      },
      [](FakeApp& app) { app.RemoveWindow(Testing::FakeSharedWindow(0)); },
      [](FakeApp& app) { app.GetLaunchArguments(); },
      [](FakeApp& app) { app.GetAnimator(); },
      [](FakeApp& app) { app.GetFileResourceRegistry(); },
      [](FakeApp& app) { app.SetLaunchArguments(nullptr); },
      [](FakeApp& app) {
        app.HandleTerminatingWindowClosureConfirmed();
        app.Terminate();  // accepted: the program is terminating from now on
        app.Terminate();
      },
  };
  for (size_t index = 0; index < misuses.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_DEATH(
        {
          FakeApp app;
          misuses[index](app);
        },
        "Check failed");
  }
  EXPECT_DEATH(RunApp(nullptr), "Check failed");  // no application object
  // A test run without a tests bundle, and a resource the bundle lacks.
  EXPECT_DEATH(TestsRunApp().GetResourceFolderPath(), "Check failed");
  EXPECT_DEATH(
      {
        Testing::TestResourceBundle resources;
        SetTestsAppBundle(resources.GetBundle());
        TestsRunApp().ResolveResourcePath(MakeStringFromLiteral("Missing.layout"));
      },
      "Check failed");
}

}  // namespace
}  // namespace Main::Ui
