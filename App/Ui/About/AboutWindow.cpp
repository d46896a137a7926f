#include "Ui/About/AboutWindow.hpp"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "CommonCpp/Check.hpp"

namespace Main::Ui::About {

std::shared_ptr<Window> WindowImp::Make(Ui::Window* owner) {
  CHECK(owner != nullptr);
  return MakeShared<WindowImp>(owner);
}

WindowImp::WindowImp(Ui::Window* owner) : owner_(owner) { CHECK(owner_ != nullptr); }

void WindowImp::PostInit() {
  SimpleWindowImp::PostInit();
  SetTitleQ(Main::String("Quorvane"));
}

std::shared_ptr<ControllerImp> const& WindowImp::GetControllerPtr() {
  if (controller_ == nullptr) {
    auto self = std::dynamic_pointer_cast<ControllerDelegate>(GetSharedPtr());
    CHECK(self != nullptr);
    controller_ = std::dynamic_pointer_cast<ControllerImp>(MakeController(self));
    CHECK(controller_ != nullptr);
    controller_->Engage();
  }
  return controller_;
}

ControllerImp* WindowImp::GetController() { return GetControllerPtr().get(); }

std::optional<Size> WindowImp::GetInitialContentSizeQ() { return GetControllerPtr()->GetSizeForPixelsPerPoint(1.0); }

std::shared_ptr<Ui::Controller> WindowImp::MakeRootController() { return GetControllerPtr(); }

// Closing only hides it: the application keeps it for the next "About".
WindowCloseBehaviour WindowImp::GetCloseBehaviour() { return WindowCloseBehaviour::ReportClosed; }

// The desktop's title bar stays (a window without one cannot be closed or
// moved on every desktop); it offers the close button only.
void WindowImp::GetFeatures(Features* features) {
  features->closable = true;
  features->miniaturizable = false;
  features->resizable = false;
  features->titleVisible = false;
  features->fullSizeContentView = true;
  features->excludedFromWindowsMenu = true;
}

// Centred on the owner's screen (a Wayland compositor may place it itself).
void WindowImp::CentreOnOwnersScreen() {
  QWidget* ownerNative = NativeWindowFromWindow(owner_);
  QWidget* native = NativeWindowFromWindow(this);
  QScreen* screen = ownerNative != nullptr && ownerNative->screen() != nullptr ? ownerNative->screen()
                                                                                : QGuiApplication::primaryScreen();
  if (screen == nullptr || native == nullptr) {
    return;
  }
  QRect const area = screen->availableGeometry();
  QSize const outer = native->frameGeometry().size();
  // A top-level widget's position is that of its frame.
  native->move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void WindowImp::Show() {
  std::shared_ptr<ControllerImp> const controller = GetControllerPtr();
  PlaceOnScreen(owner_, [controller](double pixelsPerPoint) {
    return controller->GetSizeForPixelsPerPoint(pixelsPerPoint);
  });
  CentreOnOwnersScreen();
  SimpleWindowImp::Show();
  // The desktop's decorations are known once shown: centre the whole window.
  CentreOnOwnersScreen();
  controller->AnnounceShown();
}

}  // namespace Main::Ui::About
