// The About window: a small fixed-size window over the About content. It keeps
// the desktop's title bar with a close button only; the user drags it by its
// background or the icon. Shown centred on its owner's screen; closing it
// keeps the object for the next showing. Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Ui/About/AboutController.hpp"

namespace Main::Ui::About {

class Window : public virtual Ui::Window {};

class WindowImp final : public SimpleWindowImp, public virtual Window, public virtual ControllerDelegate {
 public:
  // The owner (the primary window) is not owned; null stops the program.
  static std::shared_ptr<Window> Make(Ui::Window* owner);

  explicit WindowImp(Ui::Window* owner);

  void PostInit() override;
  // Placed anew on the owner's screen, then brought to the front.
  void Show() override;

  // The content, made and engaged on first need.
  ControllerImp* GetController();

 protected:
  std::optional<Size> GetInitialContentSizeQ() override;
  std::shared_ptr<Ui::Controller> MakeRootController() override;
  WindowCloseBehaviour GetCloseBehaviour() override;
  void GetFeatures(Features* features) override;

 private:
  std::shared_ptr<ControllerImp> const& GetControllerPtr();
  void CentreOnOwnersScreen();

  Ui::Window* owner_;
  std::shared_ptr<ControllerImp> controller_;
};

}  // namespace Main::Ui::About
