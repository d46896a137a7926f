#include "Ui/ExistingPlace/BackupsControllerHsm.hpp"

#include <memory>
#include <utility>

#include "CommonCpp/Hsm/Record.hpp"
#include "Ui/Shared/ExtractionHsm.hpp"

namespace Main::Ui::ExistingPlace {
namespace {

enum OwnEvent : Hsm::EventId {
  E_BackupsChanged = History::ExtractionHsm::E_FirstOwn,
};

// The segment extracts for its own item: no place id.
struct D_Extract final : Hsm::Data {
  D_Extract(Core::BackupKind k, std::optional<FileSystem::Path> b, std::optional<FileSystem::Path> d)
      : kind(k), backup(std::move(b)), destination(std::move(d)) {}
  Core::BackupKind kind;
  std::optional<FileSystem::Path> backup;
  std::optional<FileSystem::Path> destination;
};

using Hsm::Read;

class BackupsControllerHsmImp final : public History::ExtractionHsm, public BackupsControllerHsm {
 public:
  explicit BackupsControllerHsmImp(BackupsControllerHsmDelegate* delegate)
      : ExtractionHsm(delegate), delegate_(delegate) {}

  void Extract(Core::BackupKind kind, std::optional<FileSystem::Path> backup,
               std::optional<FileSystem::Path> destination) override {
    Dispatch(E_Extract, std::make_shared<D_Extract const>(kind, std::move(backup), std::move(destination)));
  }
  void HandleBackupsChanged() override { Dispatch(E_BackupsChanged); }

 protected:
  void DefineMachine() override {
    BackupsControllerHsmDelegate* const d = delegate_;

    DefineEntry([d] {
      d->BackupsControllerHsm_MakeToolbarViews();
      d->BackupsControllerHsm_MakeNodes();
    });
    DefineInit([this] { Transit(S_Disengaged); });

    DefineState(S_Disengaged,
                [this] { DefineHandler(E_Engaged, [this](Hsm::DataPtr const&) { Transit(S_Engaged); }); });

    DefineState(S_Engaged, [this, d] {
      DefineEntry([d] {
        d->BackupsControllerHsm_EngageNodes();
        d->BackupsControllerHsm_ClearStatusText();
        d->ExtractionHsm_SetExtractionProgressVisible(false);
        // The item's backups are read afresh each time the segment comes up.
        d->BackupsControllerHsm_RequestPlaceStatus();
      });
      DefineExit([d] { d->BackupsControllerHsm_DisengageNodes(); });
      DefineInit([this] { Transit(S_ChooseExtracting); });
      DefineHandler(E_Disengaged, [this](Hsm::DataPtr const&) { Transit(S_Disengaged); });

      DefineChoiceState(S_ChooseExtracting,
                        [this, d] { Transit(d->BackupsControllerHsm_IsExtracting() ? S_Extracting : S_Idle); });

      DefineState(S_Idle, [this, d] {
        // The status line waits for the list node's report of the backups.
        DefineEntry([d] { d->ExtractionHsm_ClearExtractionRequest(); });
        DefineHandler(E_BackupsChanged, [this, d](Hsm::DataPtr const&) {
          d->BackupsControllerHsm_UpdateStatusText();
          Consume();
        });
        DefineHandler(E_Extract, [this, d](Hsm::DataPtr const& data) {
          D_Extract const& request = Read<D_Extract>(data);
          bool const needsKey = d->BackupsControllerHsm_NeedsSecretKey(request.kind);
          d->BackupsControllerHsm_SetExtractionRequest(request.kind, request.backup, request.destination);
          TakeExtraction(needsKey);
        });
      });

      DefineSecretKeyRoad();

      // No re-check of the extractor here: only the reported end (or a
      // disengage) leaves.
      DefineExtracting();
    });
  }

 private:
  BackupsControllerHsmDelegate* const delegate_;
};

}  // namespace

std::unique_ptr<BackupsControllerHsm> MakeBackupsControllerHsm(BackupsControllerHsmDelegate* delegate) {
  return std::make_unique<BackupsControllerHsmImp>(delegate);
}

}  // namespace Main::Ui::ExistingPlace
