// What the application tests share: the application object over the build's
// Resources folder, a data and configuration home of the test's own, runs of
// the application until it quits, and alerts answered from a script.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Support/BuiltResources.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/App/AppImpBase.hpp"
#include "Ui/App/InstanceImp.hpp"

namespace Main::Ui::App::Testing {

// XDG_DATA_HOME and XDG_CONFIG_HOME in a scratch folder for one test.
class PrivateHomeScope {
 public:
  PrivateHomeScope() : data_(scratch_ / "data"), config_(scratch_ / "config") {
    Save("XDG_DATA_HOME", &oldData_);
    Save("XDG_CONFIG_HOME", &oldConfig_);
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  ~PrivateHomeScope() {
    Restore("XDG_DATA_HOME", oldData_);
    Restore("XDG_CONFIG_HOME", oldConfig_);
  }
  PrivateHomeScope(PrivateHomeScope const&) = delete;
  PrivateHomeScope& operator=(PrivateHomeScope const&) = delete;

  Main::Testing::ScratchFolder const& Scratch() const { return scratch_; }
  std::string const& DataHome() const { return data_; }
  // The program's data folder and its two files.
  std::string DataFolder() const { return data_ + "/Quorvane"; }
  std::string PlacesFile() const { return DataFolder() + "/Places.json"; }
  std::string SettingsFile() const { return DataFolder() + "/Settings.json"; }

 private:
  static void Save(char const* name, std::optional<std::string>* slot) {
    if (char const* value = std::getenv(name)) {
      *slot = value;
    }
  }
  static void Restore(char const* name, std::optional<std::string> const& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  Main::Testing::ScratchFolder scratch_;
  std::string data_;
  std::string config_;
  std::optional<std::string> oldData_;
  std::optional<std::string> oldConfig_;
};

// The application object over the build's Resources folder; the work state the
// quit check reads can be given instead of the core's.
class TestInstance : public InstanceImp {
 public:
  TestInstance() {
    SetTestsAppBundle(std::make_shared<FileSystem::Bundle const>(
        FileSystem::MakePath(Main::Testing::BuiltResources())));
  }

  std::optional<std::optional<WorkState>> fakeWorkState;
  using InstanceImp::WorkState;

  AppRunKind GetRunKind() override { return AppRunKind::Tests; }

 protected:
  std::optional<WorkState> ReadWorkStateQ() override {
    return fakeWorkState ? *fakeWorkState : InstanceImp::ReadWorkStateQ();
  }
};

// Runs the application until it quits; `running` is called once launching
// has finished. A run that never quits fails after the watchdog ends it.
inline void RunApplication(std::shared_ptr<TestInstance> const& app, std::function<void()> running,
                           int watchdogMilliseconds = 20000) {
  TheInstance = app.get();
  InstallShell(app.get());
  TheApp = app.get();
  SetProcessAppBase(app.get());
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  LaunchArguments arguments{1, argv};
  bool timedOut = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&timedOut] {
    timedOut = true;
    QCoreApplication::exit(1);
  });
  watchdog.start(watchdogMilliseconds);
  if (running) {
    QTimer::singleShot(0, running);
  }
  EXPECT_EQ(RunApp(&arguments), 0);
  EXPECT_FALSE(timedOut) << "the application did not quit";
  SetProcessAppBase(nullptr);
  TheApp = nullptr;
  InstallShell(nullptr);
  TheInstance = nullptr;
}

// One alert as it was shown.
struct SeenAlert {
  std::string text;
  std::string informativeText;
  std::vector<std::string> buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers every alert that comes up with the next scripted button title
// (the escape button once the script is spent), and remembers what it saw.
class AlertAnswerer {
 public:
  explicit AlertAnswerer(std::deque<std::string> answers = {}) : answers_(std::move(answers)) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  std::vector<SeenAlert> seen;
  // Runs right after an alert was seen, before it is answered.
  std::function<void(SeenAlert const&)> onSeen;

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (SeenAlert const& alert : seen) {
      texts.push_back(alert.text);
    }
    return texts;
  }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || answered_.contains(box)) {
      return;
    }
    answered_.append(QPointer<QMessageBox>(box));
    SeenAlert alert;
    alert.text = box->text().toStdString();
    alert.informativeText = box->informativeText().toStdString();
    alert.icon = box->icon();
    for (QAbstractButton* button : box->buttons()) {
      alert.buttons.push_back(button->text().toStdString());
    }
    seen.push_back(alert);
    if (onSeen) {
      onSeen(alert);
    }
    QAbstractButton* choice = box->escapeButton() != nullptr ? box->escapeButton() : box->buttons().front();
    if (!answers_.empty()) {
      std::string const title = answers_.front();
      answers_.pop_front();
      for (QAbstractButton* button : box->buttons()) {
        if (button->text().toStdString() == title) {
          choice = button;
        }
      }
    }
    choice->click();
  }

  std::deque<std::string> answers_;
  QList<QPointer<QMessageBox>> answered_;
  QTimer timer_;
};

}  // namespace Main::Ui::App::Testing
