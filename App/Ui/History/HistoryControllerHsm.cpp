#include "Ui/History/HistoryControllerHsm.hpp"

#include <memory>
#include <utility>

#include "CommonCpp/Hsm/Record.hpp"
#include "Ui/Shared/ExtractionHsm.hpp"

namespace Main::Ui::History {
namespace {

enum OwnEvent : Hsm::EventId {
  E_FlashListScrollers = ExtractionHsm::E_FirstOwn,
  E_HistoryChanged,
  E_ScanningFlagChanged,
};

struct D_Extract final : Hsm::Data {
  D_Extract(std::optional<int64_t> p, Core::BackupKind k, std::optional<FileSystem::Path> b,
            std::optional<FileSystem::Path> d)
      : placeId(p), kind(k), backup(std::move(b)), destination(std::move(d)) {}
  std::optional<Core::PlaceId> placeId;
  Core::BackupKind kind;
  std::optional<FileSystem::Path> backup;
  std::optional<FileSystem::Path> destination;
};

using Hsm::Read;

class ControllerHsmImp final : public ExtractionHsm, public ControllerHsm {
 public:
  explicit ControllerHsmImp(ControllerHsmDelegate* delegate) : ExtractionHsm(delegate), delegate_(delegate) {}

  void FlashListScrollers() override { Dispatch(E_FlashListScrollers); }
  void Extract(std::optional<Core::PlaceId> placeId, Core::BackupKind kind, std::optional<FileSystem::Path> backup,
               std::optional<FileSystem::Path> destination) override {
    Dispatch(E_Extract, std::make_shared<D_Extract const>(placeId, kind, std::move(backup), std::move(destination)));
  }
  void HandleHistoryChanged() override { Dispatch(E_HistoryChanged); }
  void HandleScanningFlagChanged() override { Dispatch(E_ScanningFlagChanged); }

 protected:
  void DefineMachine() override {
    ControllerHsmDelegate* const d = delegate_;

    // Top: the screen's views and nodes exist from the start on.
    DefineEntry([d] {
      d->ControllerHsm_MakeToolbarViews();
      d->ControllerHsm_MakeNodes();
    });
    DefineInit([this] { Transit(S_Disengaged); });

    DefineState(S_Disengaged,
                [this] { DefineHandler(E_Engaged, [this](Hsm::DataPtr const&) { Transit(S_Engaged); }); });

    DefineState(S_Engaged, [this, d] {
      DefineEntry([d] {
        d->ControllerHsm_EngageNodes();
        d->ControllerHsm_ClearStatusText();
        d->ExtractionHsm_SetExtractionProgressVisible(false);
      });
      DefineExit([d] { d->ControllerHsm_DisengageNodes(); });
      DefineInit([this] { Transit(S_ChooseExtracting); });
      DefineHandler(E_Disengaged, [this](Hsm::DataPtr const&) { Transit(S_Disengaged); });

      // Engaging picks up an extraction whichever screen started it.
      DefineChoiceState(S_ChooseExtracting,
                        [this, d] { Transit(d->ControllerHsm_IsExtracting() ? S_Extracting : S_Idle); });

      DefineState(S_Idle, [this, d] {
        DefineEntry([d] {
          d->ExtractionHsm_ClearExtractionRequest();
          d->ControllerHsm_UpdateStatusText();
        });
        DefineHandler(E_FlashListScrollers, [this, d](Hsm::DataPtr const&) {
          bool const extracting = d->ControllerHsm_IsExtracting();
          d->ControllerHsm_FlashListScrollers();
          if (extracting) {
            Transit(S_Extracting);
          } else {
            Consume();
          }
        });
        auto const updateStatus = [this, d](Hsm::DataPtr const&) {
          d->ControllerHsm_UpdateStatusText();
          Consume();
        };
        DefineHandler(E_HistoryChanged, updateStatus);
        DefineHandler(E_ScanningFlagChanged, updateStatus);
        DefineHandler(E_Extract, [this, d](Hsm::DataPtr const& data) {
          D_Extract const& request = Read<D_Extract>(data);
          bool const needsKey = d->ControllerHsm_NeedsSecretKey(request.kind);
          d->ControllerHsm_SetExtractionRequest(request.placeId, request.kind, request.backup, request.destination);
          TakeExtraction(needsKey);
        });
      });

      DefineSecretKeyRoad();

      DefineExtracting([this, d] {
        DefineHandler(E_FlashListScrollers, [this, d](Hsm::DataPtr const&) {
          bool const extracting = d->ControllerHsm_IsExtracting();
          d->ControllerHsm_FlashListScrollers();
          if (extracting) {
            Consume();
          } else {
            Transit(S_Idle);
          }
        });
      });
    });
  }

 private:
  ControllerHsmDelegate* const delegate_;
};

}  // namespace

std::unique_ptr<ControllerHsm> MakeControllerHsm(ControllerHsmDelegate* delegate) {
  return std::make_unique<ControllerHsmImp>(delegate);
}

}  // namespace Main::Ui::History
