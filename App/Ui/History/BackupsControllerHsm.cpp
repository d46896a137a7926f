#include "Ui/History/BackupsControllerHsm.hpp"

#include <memory>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Hsm/Machine.hpp"

namespace Main::Ui::ExistingPlace {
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
  E_Extract = 2,
  E_SecretKeyReady = 3,
  E_SecretKeyPreparationFailed = 4,
  E_SecretKeyMissing = 5,
  E_SecretKeyLoadCanceled = 6,
  E_KeySetupSucceeded = 7,
  E_KeySetupFailed = 8,
  E_KeySetupCanceled = 9,
  E_BackupsChanged = 10,
  E_ExtractionFinished = 11,
};

// The segment extracts for its own item: no place id.
struct D_Extract final : Hsm::Data {
  D_Extract(Core::BackupKind k, std::optional<FileSystem::Path> b, std::optional<FileSystem::Path> d)
      : kind(k), backup(std::move(b)), destination(std::move(d)) {}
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

class BackupsControllerHsmImp final : public Hsm::Machine, public BackupsControllerHsm {
 public:
  explicit BackupsControllerHsmImp(BackupsControllerHsmDelegate* delegate) : delegate_(delegate) {
    CHECK(delegate_ != nullptr);
  }

  void Start() override { Machine::Start(); }
  void Stop() override { Machine::Stop(); }

  void HandleEngaged() override { Dispatch(E_Engaged); }
  void HandleDisengaged() override { Dispatch(E_Disengaged); }
  void Extract(Core::BackupKind kind, std::optional<FileSystem::Path> backup,
               std::optional<FileSystem::Path> destination) override {
    Dispatch(E_Extract, std::make_shared<D_Extract const>(kind, std::move(backup), std::move(destination)));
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
  void HandleBackupsChanged() override { Dispatch(E_BackupsChanged); }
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
        d->BackupsControllerHsm_SetExtractionProgressVisible(false);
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
        DefineEntry([d] { d->BackupsControllerHsm_ClearExtractionRequest(); });
        DefineHandler(E_BackupsChanged, [this, d](Hsm::DataPtr const&) {
          d->BackupsControllerHsm_UpdateStatusText();
          Consume();
        });
        DefineHandler(E_Extract, [this, d](Hsm::DataPtr const& data) {
          D_Extract const& request = Read<D_Extract>(data);
          bool const needsKey = d->BackupsControllerHsm_NeedsSecretKey(request.kind);
          d->BackupsControllerHsm_SetExtractionRequest(request.kind, request.backup, request.destination);
          if (needsKey) {
            Transit(S_PreparingSecretKey);
          } else {
            d->BackupsControllerHsm_StartExtraction();
            Transit(S_Extracting);
          }
        });
      });

      DefineState(S_PreparingSecretKey, [this, d] {
        DefineEntry([d] { d->BackupsControllerHsm_PrepareSecretKey(); });
        DefineHandler(E_SecretKeyReady, [this, d](Hsm::DataPtr const&) {
          d->BackupsControllerHsm_StartExtraction();
          Transit(S_Extracting);
        });
        DefineHandler(E_SecretKeyPreparationFailed, [this, d](Hsm::DataPtr const& data) {
          auto const& failed = Read<D_SecretKeyPreparationFailedLIFO>(data);
          d->BackupsControllerHsm_ShowSecretKeyError(failed.kind, failed.code);
          Transit(S_Idle);
        });
        DefineHandler(E_SecretKeyMissing, [this](Hsm::DataPtr const&) { Transit(S_SettingUpSecretKey); });
        DefineHandler(E_SecretKeyLoadCanceled, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
      });

      DefineState(S_SettingUpSecretKey, [this, d] {
        DefineEntry([d] { d->BackupsControllerHsm_ShowKeySetup(); });
        DefineHandler(E_KeySetupSucceeded, [this](Hsm::DataPtr const&) { Transit(S_PreparingSecretKey); });
        DefineHandler(E_KeySetupFailed, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
        DefineHandler(E_KeySetupCanceled, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
      });

      // No re-check of the extractor here: only the reported end (or a
      // disengage) leaves.
      DefineState(S_Extracting, [this, d] {
        DefineEntry([d] {
          d->BackupsControllerHsm_ClearExtractionRequest();
          d->BackupsControllerHsm_SetStatusTextVisible(false);
          d->BackupsControllerHsm_SetExtractionProgressVisible(true);
        });
        DefineExit([d] {
          d->BackupsControllerHsm_SetExtractionProgressVisible(false);
          d->BackupsControllerHsm_SetStatusTextVisible(true);
        });
        DefineHandler(E_ExtractionFinished, [this, d](Hsm::DataPtr const& data) {
          D_ExtractionFinished const& finished = Read<D_ExtractionFinished>(data);
          if (finished.errorQ) {
            d->BackupsControllerHsm_ShowExtractionError(*finished.errorQ);
          }
          Transit(S_Idle);
        });
      });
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
