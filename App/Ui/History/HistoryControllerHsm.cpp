#include "Ui/History/HistoryControllerHsm.hpp"

#include <memory>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Hsm/Machine.hpp"

namespace Main::Ui::History {
namespace {

enum State : Hsm::StateId {
  S_Disengaged = 0,
  S_Engaged = 1,
  S_ChooseExtracting = 2,
  S_Idle = 3,
  S_PreparingSecretKey = 4,
  S_SettingUpSecretKey = 5,
  S_Extracting = 6,
};

enum Event : Hsm::EventId {
  E_Engaged = 0,
  E_Disengaged = 1,
  E_FlashListScrollers = 2,
  E_Extract = 3,
  E_SecretKeyReady = 4,
  E_SecretKeyPreparationFailed = 5,
  E_SecretKeyMissing = 6,
  E_SecretKeyLoadCanceled = 7,
  E_KeySetupSucceeded = 8,
  E_KeySetupFailed = 9,
  E_KeySetupCanceled = 10,
  E_HistoryChanged = 11,
  E_ScanningFlagChanged = 12,
  E_ExtractionFinished = 13,
};

struct D_Extract final : Hsm::Data {
  D_Extract(std::optional<int64_t> p, Core::BackupKind k, std::optional<FileSystem::Path> b,
            std::optional<FileSystem::Path> d)
      : placeId(p), kind(k), backup(std::move(b)), destination(std::move(d)) {}
  std::optional<int64_t> placeId;
  Core::BackupKind kind;
  std::optional<FileSystem::Path> backup;
  std::optional<FileSystem::Path> destination;
};
struct D_SecretKeyPreparationFailedLIFO final : Hsm::Data {
  D_SecretKeyPreparationFailedLIFO(uint32_t k, int64_t c) : kind(k), code(c) {}
  uint32_t kind;
  int64_t code;
};
struct D_ExtractionFinished final : Hsm::Data {
  D_ExtractionFinished(std::optional<Core::Extractor::Error> e, bool c) : errorQ(std::move(e)), canceled(c) {}
  std::optional<Core::Extractor::Error> errorQ;
  bool canceled;
};

template <class T>
T const& Read(Hsm::DataPtr const& data) {
  auto const* record = dynamic_cast<T const*>(data.get());
  CHECK(record != nullptr);
  return *record;
}

class ControllerHsmImp final : public Hsm::Machine, public ControllerHsm {
 public:
  explicit ControllerHsmImp(ControllerHsmDelegate* delegate) : delegate_(delegate) { CHECK(delegate_ != nullptr); }

  void Start() override { Machine::Start(); }
  void Stop() override { Machine::Stop(); }

  void HandleEngaged() override { Dispatch(E_Engaged); }
  void HandleDisengaged() override { Dispatch(E_Disengaged); }
  void FlashListScrollers() override { Dispatch(E_FlashListScrollers); }
  void Extract(std::optional<int64_t> placeId, Core::BackupKind kind, std::optional<FileSystem::Path> backup,
               std::optional<FileSystem::Path> destination) override {
    Dispatch(E_Extract, std::make_shared<D_Extract const>(placeId, kind, std::move(backup), std::move(destination)));
  }
  void HandleSecretKeyReady() override { DispatchFirst(E_SecretKeyReady); }
  void HandleSecretKeyPreparationFailed(uint32_t kind, int64_t code) override {
    DispatchFirst(E_SecretKeyPreparationFailed, std::make_shared<D_SecretKeyPreparationFailedLIFO const>(kind, code));
  }
  void HandleSecretKeyMissing() override { DispatchFirst(E_SecretKeyMissing); }
  void HandleSecretKeyLoadCanceled() override { DispatchFirst(E_SecretKeyLoadCanceled); }
  void HandleKeySetupSucceeded() override { Dispatch(E_KeySetupSucceeded); }
  void HandleKeySetupFailed() override { Dispatch(E_KeySetupFailed); }
  void HandleKeySetupCanceled() override { Dispatch(E_KeySetupCanceled); }
  void HandleHistoryChanged() override { Dispatch(E_HistoryChanged); }
  void HandleScanningFlagChanged() override { Dispatch(E_ScanningFlagChanged); }
  void HandleExtractionFinished(std::optional<Core::Extractor::Error> errorQ, bool canceled) override {
    Dispatch(E_ExtractionFinished, std::make_shared<D_ExtractionFinished const>(std::move(errorQ), canceled));
  }

  char const* GetStateName() override {
    static constexpr struct {
      State state;
      char const* name;
    } kLeaves[] = {
        {S_Disengaged, "Disengaged"},
        {S_Idle, "Idle"},
        {S_PreparingSecretKey, "PreparingSecretKey"},
        {S_SettingUpSecretKey, "SettingUpSecretKey"},
        {S_Extracting, "Extracting"},
    };
    for (auto const& leaf : kLeaves) {
      if (IsIn(leaf.state)) {
        return leaf.name;
      }
    }
    return "None";
  }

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
        d->ControllerHsm_SetExtractionProgressVisible(false);
      });
      DefineExit([d] { d->ControllerHsm_DisengageNodes(); });
      DefineInit([this] { Transit(S_ChooseExtracting); });
      DefineHandler(E_Disengaged, [this](Hsm::DataPtr const&) { Transit(S_Disengaged); });

      // Engaging picks up an extraction whichever screen started it.
      DefineChoiceState(S_ChooseExtracting,
                        [this, d] { Transit(d->ControllerHsm_IsExtracting() ? S_Extracting : S_Idle); });

      DefineState(S_Idle, [this, d] {
        DefineEntry([d] {
          d->ControllerHsm_ClearExtractionRequest();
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
          if (needsKey) {
            Transit(S_PreparingSecretKey);
          } else {
            d->ControllerHsm_StartExtraction();
            Transit(S_Extracting);
          }
        });
      });

      DefineState(S_PreparingSecretKey, [this, d] {
        DefineEntry([d] { d->ControllerHsm_PrepareSecretKey(); });
        DefineHandler(E_SecretKeyReady, [this, d](Hsm::DataPtr const&) {
          d->ControllerHsm_StartExtraction();
          Transit(S_Extracting);
        });
        DefineHandler(E_SecretKeyPreparationFailed, [this, d](Hsm::DataPtr const& data) {
          auto const& failed = Read<D_SecretKeyPreparationFailedLIFO>(data);
          d->ControllerHsm_ShowSecretKeyError(failed.kind, failed.code);
          Transit(S_Idle);
        });
        DefineHandler(E_SecretKeyMissing, [this](Hsm::DataPtr const&) { Transit(S_SettingUpSecretKey); });
        DefineHandler(E_SecretKeyLoadCanceled, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
      });

      DefineState(S_SettingUpSecretKey, [this, d] {
        DefineEntry([d] { d->ControllerHsm_ShowKeySetup(); });
        DefineHandler(E_KeySetupSucceeded, [this](Hsm::DataPtr const&) { Transit(S_PreparingSecretKey); });
        DefineHandler(E_KeySetupFailed, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
        DefineHandler(E_KeySetupCanceled, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
      });

      DefineState(S_Extracting, [this, d] {
        DefineEntry([d] {
          d->ControllerHsm_ClearExtractionRequest();
          d->ControllerHsm_SetStatusTextVisible(false);
          d->ControllerHsm_SetExtractionProgressVisible(true);
        });
        DefineExit([d] {
          d->ControllerHsm_SetExtractionProgressVisible(false);
          d->ControllerHsm_SetStatusTextVisible(true);
        });
        DefineHandler(E_FlashListScrollers, [this, d](Hsm::DataPtr const&) {
          bool const extracting = d->ControllerHsm_IsExtracting();
          d->ControllerHsm_FlashListScrollers();
          if (extracting) {
            Consume();
          } else {
            Transit(S_Idle);
          }
        });
        DefineHandler(E_ExtractionFinished, [this, d](Hsm::DataPtr const& data) {
          D_ExtractionFinished const& finished = Read<D_ExtractionFinished>(data);
          if (finished.errorQ) {
            d->ControllerHsm_ShowExtractionError(*finished.errorQ);
          }
          Transit(S_Idle);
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
