#include "Toolkit/Window/WindowAppServices.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

#include "CommonCpp/Check.hpp"

namespace Main::Ui {

namespace {

// The services used while the application frame has installed none: a
// modal-window stack of the windows' own.
class BuiltInWindowAppServices final : public WindowAppServices {
 public:
  void PushModalWindow(Window* window) override {
    CHECK(window == nullptr || std::find(stack_.begin(), stack_.end(), window) == stack_.end());
    stack_.push_back(window);
  }
  void RemoveModalWindow(Window* window) override {
    auto const found = std::find(stack_.rbegin(), stack_.rend(), window);
    CHECK(found != stack_.rend());
    stack_.erase(std::next(found).base());
  }
  bool HasModalWindows() override { return !stack_.empty(); }
  Window* GetTopModalWindowQ() override { return stack_.empty() ? nullptr : stack_.back(); }
  bool IsTerminating() override { return false; }
  void Terminate() override { QCoreApplication::quit(); }
  void HandleTerminatingWindowClosureConfirmed() override {}

 private:
  std::vector<Window*> stack_;
};

BuiltInWindowAppServices& BuiltInServices() {
  static BuiltInWindowAppServices services;
  return services;
}

WindowAppServices* gInstalledServices = nullptr;

}  // namespace

void SetWindowAppServicesQ(WindowAppServices* services) { gInstalledServices = services; }

WindowAppServices* GetWindowAppServices() {
  return gInstalledServices != nullptr ? gInstalledServices : &BuiltInServices();
}

}  // namespace Main::Ui
