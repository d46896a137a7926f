#include "Ui/Primary/PrimaryWindow.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Toolkit/App/AppBase.hpp"
#include "Toolkit/Menu/Menu.hpp"

namespace Main::Ui::Primary {
std::shared_ptr<Window> WindowImp::Make(CoreGetter getCore) {
  std::shared_ptr<WindowImp> window = MakeShared<WindowImp>(std::move(getCore));
  window->SetTitleQ(Main::String("Quorvane"));
  if (GetInstalledMainMenuQ() != nullptr) {
    MakeMainMenuBarForWindow(static_cast<Ui::Window*>(window.get()));
  }
  return window;
}

WindowImp::WindowImp(CoreGetter getCore) : getCore_(std::move(getCore)) { CHECK(getCore_ != nullptr); }

std::shared_ptr<Controller> WindowImp::GetPrimaryController() {
  CHECK(controller_ != nullptr);
  return controller_;
}

std::optional<Size> WindowImp::GetInitialContentSizeQ() { return Size{950, 550}; }

std::optional<Size> WindowImp::GetMinContentSizeQ() { return Size{800, 400}; }

// The desktop keeps its own title bar: the title stays visible.
void WindowImp::GetFeatures(Features* features) {
  features->closable = true;
  features->miniaturizable = true;
  features->resizable = true;
  features->titleVisible = true;
  features->fullSizeContentView = true;
  features->excludedFromWindowsMenu = true;
}

std::optional<Main::String> WindowImp::GetFrameAutosaveNameQ() { return Main::String("Primary"); }

std::shared_ptr<Ui::Controller> WindowImp::MakeRootController() {
  controller_ = ControllerImp::Make(getCore_);
  controller_->Engage();
  return controller_;
}

bool WindowImp::ShouldClose() {
  AppBase* app = GetProcessAppBaseQ();
  return app == nullptr || app->ShouldTerminate() == TerminateReply::Now;
}

WindowCloseBehaviour WindowImp::GetCloseBehaviour() { return WindowCloseBehaviour::Terminate; }

}  // namespace Main::Ui::Primary
