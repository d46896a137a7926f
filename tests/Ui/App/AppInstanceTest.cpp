// The application object on the real core, offscreen: start-up and its
// failures, the quit check, the application-wide alerts, the saving-failure
// alert with its retries, and activation reaching the monitor.
#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Instance/Instance.hpp"
#include "Support/EventLoop.hpp"
#include "Support/FakeClock.hpp"
#include "Support/NormalUser.hpp"
#include "Support/ScopedTmpfs.hpp"
#include "Support/SignalRecorder.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

namespace Main::Ui::App {
namespace {

namespace fs = std::filesystem;
using Testing::AlertAnswerer;
using Testing::PrivateHomeScope;
using Testing::RunApplication;
using Testing::TestInstance;
using Phase = Core::Backuper::Phase;

void WriteFile(std::string const& path, std::string const& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

std::string ReadFile(std::string const& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program's visible windows other than alerts.
int VisibleWindowCount() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    count += widget->isVisible() && qobject_cast<QMessageBox*>(widget) == nullptr ? 1 : 0;
  }
  return count;
}

TEST(AppInstanceTest, StartsTheCoreShowsThePrimaryWindowAndShutsTheCoreDownWhenItCloses) {
  PrivateHomeScope home;
  auto app = std::make_shared<TestInstance>();
  std::weak_ptr<Core::Instance> core;
  RunApplication(app, [&] {
    core = app->GetCoreQ();
    EXPECT_FALSE(app->GetStartupErrorQ().has_value());
    ASSERT_NE(app->GetPrimaryWindowQ(), nullptr);
    Ui::Window* window = app->GetPrimaryWindowQ().get();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->GetTitleQ().value_or(String()).GetStdString(), "Quorvane");
    EXPECT_EQ(TheInstance->GetCore(), core.lock().get());
    EXPECT_TRUE(TheInstance->IsIdle());
    // Closing the window asks the quit check, which lets it end the run.
    NativeWindowFromWindow(window)->close();
  });
  EXPECT_TRUE(app->HasAcceptedQuit());
  EXPECT_EQ(app->GetPrimaryWindowQ(), nullptr);
  EXPECT_EQ(app->GetCoreQ(), nullptr);
  EXPECT_TRUE(core.expired());
  EXPECT_TRUE(fs::is_directory(home.DataFolder()));
}

struct StartupFailureCase {
  char const* name;
  std::function<void(PrivateHomeScope const&)> arrange;
  std::function<std::string(PrivateHomeScope const&)> informativeText;
};

TEST(AppInstanceTest, AFailedStartUpIsReportedOnceWithoutAWindowAndTheCoreIsStillShutDown) {
  std::vector<StartupFailureCase> const cases = {
      {"a file in place of the data folder",
       [](PrivateHomeScope const& home) { WriteFile(home.DataFolder(), "not a folder"); },
       [](PrivateHomeScope const& home) {
         return "Could not create directory \"" + home.DataFolder() +
                "\". Please check that you have sufficient permissions and relaunch the app.";
       }},
      {"an items file of an unsupported version",
       [](PrivateHomeScope const& home) { WriteFile(home.PlacesFile(), "{\"Version\": 2, \"Places\": []}"); },
       [](PrivateHomeScope const& home) { return "Unsupported version of file \"" + home.PlacesFile() + "\"."; }},
      {"a folder named like the settings file",
       [](PrivateHomeScope const& home) { fs::create_directories(home.SettingsFile()); },
       [](PrivateHomeScope const& home) { return "Could not read file \"" + home.SettingsFile() + "\"."; }},
  };
  for (StartupFailureCase const& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateHomeScope home;
    c.arrange(home);
    auto app = std::make_shared<TestInstance>();
    std::weak_ptr<Core::Instance> core;
    AlertAnswerer alerts;
    alerts.onSeen = [&](Testing::SeenAlert const&) {
      core = app->GetCoreQ();
      EXPECT_TRUE(app->GetStartupErrorQ().has_value());
      EXPECT_EQ(app->GetPrimaryWindowQ(), nullptr);
      EXPECT_EQ(VisibleWindowCount(), 0);
      EXPECT_TRUE(app->IsIdle());
      // Activation changes while the report is up reach no monitor.
      app->HandleDidResignActive();
      app->HandleDidBecomeActive();
    };
    RunApplication(app, nullptr);
    ASSERT_EQ(alerts.seen.size(), 1u);
    EXPECT_EQ(alerts.seen[0].text, "Startup Error");
    EXPECT_EQ(alerts.seen[0].informativeText, c.informativeText(home));
    EXPECT_EQ(alerts.seen[0].buttons, std::vector<std::string>{"Quit"});
    EXPECT_EQ(alerts.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(app->GetCoreQ(), nullptr);
    EXPECT_TRUE(core.expired());
  }
}

// An error of the kind, with the file errors given and the path when asked.
struct ErrorCase {
  uint32_t kind;
  std::optional<Core::FileError> placesFileError;
  std::optional<Core::FileError> settingsFileError;
  bool withPath;
  char const* text;  // the informative text

  Core::Error Make() const {
    Core::Error error;
    error.kind = kind;
    error.placesFileError = placesFileError;
    error.settingsFileError = settingsFileError;
    if (withPath) {
      error.path = FileSystem::MakePath(std::string("/data/Places.json"));
    }
    return error;
  }
};

TEST(AppInstanceTest, StartupErrorTextsFollowTheKindAndItsFileError) {
  using FE = Core::FileError;
  std::vector<ErrorCase> const cases = {
      {Core::Error::CryptoNotReady, std::nullopt, std::nullopt, false, "Could not initialize crypto library."},
      {Core::Error::PlacesFileFailed, FE::BadContents, std::nullopt, true,
       "Bad contents of file \"/data/Places.json\"."},
      {Core::Error::PlacesFileFailed, FE::ReadFailed, std::nullopt, true, "Could not read file \"/data/Places.json\"."},
      {Core::Error::SettingsFileFailed, std::nullopt, FE::UnsupportedVersion, true,
       "Unsupported version of file \"/data/Places.json\"."},
      {Core::Error::SettingsFileFailed, std::nullopt, static_cast<FE>(7), true, ""},
      {9, std::nullopt, std::nullopt, false, ""},
  };
  for (ErrorCase const& c : cases) {
    EXPECT_EQ(InstanceImp::MakeStartupErrorText(c.Make()).GetStdString(), c.text);
  }
}

TEST(AppInstanceDeathTest, AStartupErrorWhoseFieldsDoNotMatchItsKindStopsTheProgram) {
  std::vector<ErrorCase> const broken = {
      {Core::Error::DataFolderNotCreated, std::nullopt, std::nullopt, false, ""},
      {Core::Error::CryptoNotReady, std::nullopt, std::nullopt, true, ""},
      {Core::Error::PlacesFileFailed, std::nullopt, std::nullopt, true, ""},
      {Core::Error::SettingsFileFailed, std::nullopt, Core::FileError::BadContents, false, ""},
  };
  for (ErrorCase const& c : broken) {
    EXPECT_DEATH(InstanceImp::MakeStartupErrorText(c.Make()), "Check failed");
  }
}

TEST(AppInstanceTest, TheQuitCheckRefusesWhileABackupOrAnExtractionRuns) {
  struct Case {
    std::optional<TestInstance::WorkState> state;  // none: the core lacks the nodes
    bool terminates;
    std::string alert;  // empty: none
  };
  std::string const backing = "Backing up in progress.";
  std::string const extracting = "Extraction in progress.";
  std::vector<Case> const cases = {
      {std::nullopt, true, ""},
      {TestInstance::WorkState{Phase::Idle, false}, true, ""},
      {TestInstance::WorkState{Phase::Idle, true}, false, extracting},
      {TestInstance::WorkState{Phase::BackingUp, false}, false, backing},
      {TestInstance::WorkState{Phase::BackingUp, true}, false, backing},
      {TestInstance::WorkState{Phase::Finalizing, false}, true, ""},
      {TestInstance::WorkState{Phase::Finalizing, true}, false, extracting},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Case const& c = cases[i];
    auto app = std::make_shared<TestInstance>();
    app->fakeWorkState = c.state;
    AlertAnswerer alerts;
    EXPECT_EQ(app->IsIdle(), c.terminates);
    EXPECT_EQ(app->ShouldTerminate(), c.terminates ? TerminateReply::Now : TerminateReply::Cancel);
    if (c.alert.empty()) {
      EXPECT_TRUE(alerts.seen.empty());
      continue;
    }
    ASSERT_EQ(alerts.seen.size(), 1u);
    EXPECT_EQ(alerts.seen[0].text, c.alert);
    std::string const work = c.alert == backing ? "backup" : "extraction";
    EXPECT_EQ(alerts.seen[0].informativeText,
              "Please cancel the current " + work + " process, or wait until it finishes, before quitting the app.");
    EXPECT_EQ(alerts.seen[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(alerts.seen[0].icon, QMessageBox::Warning);
  }
}

TEST(AppInstanceTest, TheSecretKeyPreparationAlertShowsTheCodeWithItsSign) {
  for (int64_t const code : {int64_t{1002}, int64_t{-25300}}) {
    auto app = std::make_shared<TestInstance>();
    AlertAnswerer alerts;
    app->ShowSecretKeyPreparationErrorAlert({1u, code});
    ASSERT_EQ(alerts.seen.size(), 1u);
    EXPECT_EQ(alerts.seen[0].text, "Could not prepare secret key.");
    EXPECT_EQ(alerts.seen[0].informativeText, "Error code: " + std::to_string(code));
    EXPECT_EQ(alerts.seen[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(alerts.seen[0].icon, QMessageBox::Critical);
  }
}

// One of the two files the core writes, and a change that writes it.
struct SavedFileCase {
  char const* name;
  std::string (PrivateHomeScope::*file)() const;
  char const* message;
  std::function<void(Core::Instance*, int)> change;  // the argument makes each change new
};

std::vector<SavedFileCase> SavedFileCases() {
  return {
      {"items", &PrivateHomeScope::PlacesFile, "Could not save the list of files.",
       [](Core::Instance* core, int n) {
         Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
         core->GetPlacesCnode()->Create(
             *context,
             Core::Place{String("Item " + std::to_string(n)), FileSystem::MakePath("/source-" + std::to_string(n)),
                         FileSystem::MakePath(std::string("/backups")), Core::BackupKind::Zip},
             0);
       }},
      {"settings", &PrivateHomeScope::SettingsFile, "Could not save settings.",
       [](Core::Instance* core, int n) {
         Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
         core->GetSettingsCnode()->SetLastUsedPlaceSettings(
             *context, FileSystem::MakePath("/source-" + std::to_string(n)), std::nullopt, Core::BackupKind::Zip);
       }},
  };
}

TEST(AppInstanceTest, AFailedSaveAsksToRetryUntilTheWriteSucceedsOrTheUserCancels) {
  for (SavedFileCase const& c : SavedFileCases()) {
    SCOPED_TRACE(c.name);
    PrivateHomeScope home;
    std::string const file = (home.*c.file)();
    auto app = std::make_shared<TestInstance>();
    RunApplication(app, [&] {
      Core::Instance* core = TheInstance->GetCore();
      std::vector<std::string> log;
      {
        // Retry while the cause persists shows the alert again, inside the
        // first answer; the change returns after the last alert.
        fs::remove_all(file);
        fs::create_directories(file);
        AlertAnswerer alerts({"Retry", "Retry"});
        alerts.onSeen = [&](Testing::SeenAlert const& alert) {
          log.push_back(alert.text);
          if (alerts.seen.size() == 2) {
            fs::remove_all(file);  // the cause goes: the next retry writes
          }
        };
        c.change(core, 1);
        log.push_back("returned");
        EXPECT_EQ(log, (std::vector<std::string>{c.message, c.message, "returned"}));
        ASSERT_EQ(alerts.seen.size(), 2u);
        // A folder in the file's place is no matter of permissions.
        EXPECT_EQ(alerts.seen[0].informativeText, "Could not write file \"" + file + "\" (Is a directory).");
        EXPECT_EQ(alerts.seen[0].buttons, (std::vector<std::string>{"Retry", "Cancel"}));
        EXPECT_EQ(alerts.seen[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(fs::is_regular_file(file));
      }
      std::string const written = ReadFile(file);
      {
        // Cancel writes nothing.
        fs::remove_all(file);
        fs::create_directories(file);
        AlertAnswerer alerts({"Cancel"});
        c.change(core, 2);
        EXPECT_EQ(alerts.Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(fs::is_directory(file));
        EXPECT_TRUE(fs::is_empty(file));
        fs::remove_all(file);
      }
      EXPECT_FALSE(written.empty());
      app->Terminate();
    });
  }
}

// A save that fails says why, in the system's words: a full disk and a
// read-only one are told apart, and neither is taken for a matter of
// permissions. The data folder is a small file system of its own.
TEST(AppInstanceTest, AFailedSaveSaysTheSystemsReason) {
  struct Disk {
    char const* name;
    std::function<std::optional<std::string>(Main::Testing::ScopedTmpfs const&)> spoil;
    char const* reason;
  };
  std::vector<Disk> const disks = {
      {"full",
       [](Main::Testing::ScopedTmpfs const& disk) -> std::optional<std::string> {
         Main::Testing::FillUp(disk / "filler");
         return std::nullopt;
       },
       "No space left on device"},
      {"read-only", [](Main::Testing::ScopedTmpfs const& disk) { return disk.MakeReadOnly(); }, "Read-only file system"},
  };
  for (Disk const& d : disks) {
    for (SavedFileCase const& c : SavedFileCases()) {
      SCOPED_TRACE(std::string(d.name) + " disk, " + c.name);
      PrivateHomeScope home;
      Main::Testing::ScopedTmpfs const disk(home.DataFolder(), "size=256k,mode=0700");
      if (!disk.IsMounted()) {
        GTEST_SKIP() << disk.GetFailure();
      }
      std::string const file = (home.*c.file)();
      auto app = std::make_shared<TestInstance>();
      RunApplication(app, [&] {
        std::optional<std::string> const refused = d.spoil(disk);
        ASSERT_EQ(refused, std::nullopt) << *refused;
        AlertAnswerer alerts({"Cancel"});
        c.change(TheInstance->GetCore(), 1);
        ASSERT_EQ(alerts.seen.size(), 1u);
        EXPECT_EQ(alerts.seen[0].text, c.message);
        EXPECT_EQ(alerts.seen[0].informativeText, "Could not write file \"" + file + "\" (" + d.reason + ").");
        app->Terminate();
      });
    }
  }
}

// A write the permissions deny keeps the advice to check them.
TEST(AppInstanceTest, ADeniedSaveAsksToCheckThePermissions) {
  QUORVANE_RUN_AS_NORMAL_USER();
  for (SavedFileCase const& c : SavedFileCases()) {
    SCOPED_TRACE(c.name);
    PrivateHomeScope home;
    fs::create_directories(home.DataFolder());
    std::string const file = (home.*c.file)();
    auto app = std::make_shared<TestInstance>();
    RunApplication(app, [&] {
      ASSERT_EQ(::chmod(home.DataFolder().c_str(), 0500), 0);
      AlertAnswerer alerts({"Cancel"});
      c.change(TheInstance->GetCore(), 1);
      ::chmod(home.DataFolder().c_str(), 0700);
      ASSERT_EQ(alerts.seen.size(), 1u);
      EXPECT_EQ(alerts.seen[0].informativeText,
                "Please check the permissions of file \"" + file + "\" and try again (Permission denied).");
      app->Terminate();
    });
  }
}

TEST(AppInstanceTest, BecomingActiveAfterMoreThan900SecondsRescansTheDestinations) {
  PrivateHomeScope home;
  TestSupport::FakeClock clock(1'000'000'000.0);
  auto app = std::make_shared<TestInstance>();
  RunApplication(app, [&] {
    Core::Instance* core = TheInstance->GetCore();
    fs::create_directories(home.Scratch() / "source");
    {
      Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
      core->GetPlacesCnode()->Create(*context,
                                     Core::Place{String("Item"), FileSystem::MakePath(home.Scratch() / "source"),
                                                 FileSystem::MakePath(home.Scratch() / "out"), Core::BackupKind::Zip},
                                     0);
    }
    auto recorder = TestSupport::SignalRecorder::Make();
    core->GetMonitorCnode()->AddListener(recorder, String("Statuses"));
    // The new item's first statuses, however long a loaded machine takes for them.
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return !recorder->heard.empty(); }));
    // And every scan they set off.
    EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
    recorder->heard.clear();

    app->HandleDidResignActive();
    clock.Advance(900);
    app->HandleDidBecomeActive();
    // A rescan would have been heard once the background work settled.
    EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
    EXPECT_TRUE(recorder->heard.empty());

    app->HandleDidResignActive();
    clock.Advance(901);
    app->HandleDidBecomeActive();
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return !recorder->heard.empty(); }));
    core->GetMonitorCnode()->RemoveListener(recorder);
    app->Terminate();
  });
}

}  // namespace
}  // namespace Main::Ui::App
