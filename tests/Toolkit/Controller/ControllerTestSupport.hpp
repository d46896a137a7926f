// A controller that writes what happens to it into a shared log, with
// answers the tests choose, and a window to show controllers in.
#pragma once

#include <QCoreApplication>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controller/PlainController.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"

namespace Main::Ui::ControllerTesting {

using Log = std::vector<std::string>;
using Testing::AnimatorScope;

class LoggingController : public PlainControllerImp {
 public:
  LoggingController(std::string name, Log* log) : name_(std::move(name)), log_(log) {}

  void PostInit() override {
    PlainControllerImp::PostInit();
    Write("Init");
  }
  // The screen pattern: its own Engage passes a function to EngageBase.
  void Engage() {
    EngageBase([this] { Write(IsEngaged() ? "Engage(engaged)" : "Engage"); });
  }
  void Disengage() override {
    Write("Disengage");
    PlainControllerImp::Disengage();
  }
  void Layout(double pixelsPerPoint) override {
    PlainControllerImp::Layout(pixelsPerPoint);
    layoutCount++;
    lastPixelsPerPoint = pixelsPerPoint;
  }
  bool HandleKeyboardInput(KeyboardInput const&, KeyboardInputExtraState const&) override {
    Write("Key");
    return handlesKeys;
  }
  Interactivity GetOwnInteractivity() override { return ownInteractivity; }
  std::optional<bool> ResolveMainMenuItemEnabledFlagQ(long long, Menu*) override {
    Write("Resolve");
    return menuAnswer;
  }
  bool HandleMainMenuItemSelected(long long) override {
    Write("Select");
    return menuAnswer.has_value();
  }

  std::string const& Name() const { return name_; }

  bool handlesKeys = false;
  Interactivity ownInteractivity = Interactivity::Full;
  std::optional<bool> menuAnswer;
  int layoutCount = 0;
  double lastPixelsPerPoint = 0;

 private:
  void Write(std::string const& what) { log_->push_back(name_ + "." + what); }

  std::string name_;
  Log* log_;
};

inline std::shared_ptr<LoggingController> MakeLogging(std::string name, Log* log) {
  return MakeShared<LoggingController>(std::move(name), log);
}

// A shown window of 400 by 300 points whose root controller is the one given.
class HostWindow : public SimpleWindowImp {
 public:
  explicit HostWindow(std::shared_ptr<Controller> root) : root_(std::move(root)) {}

 protected:
  std::shared_ptr<Controller> MakeRootController() override { return root_; }
  std::optional<Size> GetInitialContentSizeQ() override { return Size{400, 300}; }

 private:
  std::shared_ptr<Controller> root_;
};

// Runs the layout passes that are due.
inline void RunLayoutPasses() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
}

}  // namespace Main::Ui::ControllerTesting
