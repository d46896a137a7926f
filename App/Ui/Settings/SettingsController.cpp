#include "Ui/Settings/SettingsController.hpp"

#include "CommonCpp/Check.hpp"
#include "Ui/Places/PlaceholderDetail.hpp"

namespace Main::Ui::Settings {
namespace {

class PlaceholderControllerImp final : public PlaceholderDetailControllerImp, public virtual Controller {
 public:
  PlaceholderControllerImp() : PlaceholderDetailControllerImp(Main::String("Settings")) {}

  void Engage() override {
    EngageBase([this] { CountEngage(); });
  }
  void Refresh() override { CountRefresh(); }
};

}  // namespace

std::shared_ptr<Controller> Controller::Create(std::shared_ptr<ControllerDelegate> const& delegate) {
  CHECK(delegate != nullptr);
  return MakeShared<PlaceholderControllerImp>();
}

}  // namespace Main::Ui::Settings
