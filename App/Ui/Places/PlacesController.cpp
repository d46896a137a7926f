#include "Ui/Places/PlacesController.hpp"

#include "CommonCpp/Check.hpp"
#include "Ui/Places/PlaceholderDetail.hpp"

namespace Main::Ui::Places {
namespace {

class PlaceholderControllerImp final : public PlaceholderDetailControllerImp, public virtual Controller {
 public:
  explicit PlaceholderControllerImp(std::shared_ptr<ControllerDelegate> const& delegate)
      : PlaceholderDetailControllerImp(Main::String("Files")), delegate_(delegate) {}

  void Engage() override {
    EngageBase([this] { CountEngage(); });
  }
  void Refresh() override { CountRefresh(); }
  void HandleHidden() override { CountHidden(); }
  bool IsExistingPlaceController(Ui::Controller* /*controller*/) override {
    CHECK(IsEngaged());
    return false;
  }
  // No item screen exists yet, so the shell never gets here.
  ExistingPlace::Controller* GetExistingPlaceController() override {
    CHECK(IsEngaged());
    CHECK(false);
    return nullptr;
  }
  bool OpenInNewPlace(FileSystem::Path const& /*path*/) override { return false; }
  void AddNewPlace() override {}
  void ShowErrors() override {}

 private:
  std::weak_ptr<ControllerDelegate> delegate_;
};

}  // namespace

std::shared_ptr<Controller> ControllerImp::Make(std::shared_ptr<ControllerDelegate> const& delegate) {
  CHECK(delegate != nullptr);
  return MakeShared<PlaceholderControllerImp>(delegate);
}

}  // namespace Main::Ui::Places
