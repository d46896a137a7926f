#include "Ui/History/HistoryController.hpp"

#include "CommonCpp/Check.hpp"
#include "Ui/Places/PlaceholderDetail.hpp"

namespace Main::Ui::History {
namespace {

class PlaceholderControllerImp final : public PlaceholderDetailControllerImp, public virtual Controller {
 public:
  PlaceholderControllerImp() : PlaceholderDetailControllerImp(Main::String("History")) {}

  void Engage() override {
    EngageBase([this] { CountEngage(); });
  }
  void Refresh() override { CountRefresh(); }
  void TryToExtractBackup(Core::BackupKind /*kind*/, FileSystem::Path const& /*path*/) override {}
};

}  // namespace

std::shared_ptr<Controller> Controller::Create(std::shared_ptr<ControllerDelegate> const& delegate) {
  CHECK(delegate != nullptr);
  return MakeShared<PlaceholderControllerImp>();
}

}  // namespace Main::Ui::History
