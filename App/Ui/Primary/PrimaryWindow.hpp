// The application's one main window, "Quorvane": its content is the primary
// controller. The user's close asks the application's quit check and a close
// that passes ends the application. Its frame is remembered under "Primary".
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Navigator/ExtraListenerCnode.hpp"
#include "Ui/Primary/PrimaryController.hpp"

namespace Main::Ui::Primary {

class Window : public virtual Ui::Window {
 public:
  virtual std::shared_ptr<Controller> GetPrimaryController() = 0;
};

class WindowImp final : public SimpleWindowImp, public virtual Window {
 public:
  // Made, titled, with the main menu's bar when a main menu is installed;
  // not shown yet. The navigator reaches the core through the getter.
  static std::shared_ptr<Window> Make(CoreGetter getCore = GetCoreOfTheApp());

  explicit WindowImp(CoreGetter getCore);

  std::shared_ptr<Controller> GetPrimaryController() override;

 protected:
  std::optional<Size> GetInitialContentSizeQ() override;
  std::optional<Size> GetMinContentSizeQ() override;
  void GetFeatures(Features* features) override;
  std::optional<Main::String> GetFrameAutosaveNameQ() override;
  // A new primary controller, engaged.
  std::shared_ptr<Ui::Controller> MakeRootController() override;
  // The application's quit check.
  bool ShouldClose() override;
  WindowCloseBehaviour GetCloseBehaviour() override;

 private:
  CoreGetter getCore_;
  std::shared_ptr<ControllerImp> controller_;
};

}  // namespace Main::Ui::Primary
