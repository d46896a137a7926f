#include "Ui/Shared/ExtractionHsm.hpp"

#include <memory>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Hsm/Record.hpp"

namespace Main::Ui::History {

ExtractionHsm::ExtractionHsm(ExtractionHsmDelegate* delegate) : delegate_(delegate) { CHECK(delegate_ != nullptr); }

void ExtractionHsm::Start() { Machine::Start(); }
void ExtractionHsm::Stop() { Machine::Stop(); }
void ExtractionHsm::HandleEngaged() { Dispatch(E_Engaged); }
void ExtractionHsm::HandleDisengaged() { Dispatch(E_Disengaged); }
void ExtractionHsm::HandleSecretKeyReady() { DispatchFirst(E_SecretKeyReady); }
void ExtractionHsm::HandleSecretKeyPreparationFailed(uint32_t kind, int64_t code) {
  DispatchFirst(E_SecretKeyPreparationFailed, std::make_shared<D_SecretKeyPreparationFailedLIFO const>(kind, code));
}
void ExtractionHsm::HandleSecretKeyMissing() { DispatchFirst(E_SecretKeyMissing); }
void ExtractionHsm::HandleSecretKeyLoadCanceled() { DispatchFirst(E_SecretKeyLoadCanceled); }
void ExtractionHsm::HandleKeySetupSucceeded() { Dispatch(E_KeySetupSucceeded); }
void ExtractionHsm::HandleKeySetupFailed() { Dispatch(E_KeySetupFailed); }
void ExtractionHsm::HandleKeySetupCanceled() { Dispatch(E_KeySetupCanceled); }
void ExtractionHsm::HandleExtractionFinished(std::optional<Core::Extractor::Error> errorQ, bool canceled) {
  Dispatch(E_ExtractionFinished, std::make_shared<D_ExtractionFinished const>(std::move(errorQ), canceled));
}

char const* ExtractionHsm::GetStateName() {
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

void ExtractionHsm::TakeExtraction(bool needsKey) {
  if (needsKey) {
    Transit(S_PreparingSecretKey);
  } else {
    delegate_->ExtractionHsm_StartExtraction();
    Transit(S_Extracting);
  }
}

void ExtractionHsm::DefineSecretKeyRoad() {
  ExtractionHsmDelegate* const d = delegate_;

  DefineState(S_PreparingSecretKey, [this, d] {
    DefineEntry([d] { d->ExtractionHsm_PrepareSecretKey(); });
    DefineHandler(E_SecretKeyReady, [this, d](Hsm::DataPtr const&) {
      d->ExtractionHsm_StartExtraction();
      Transit(S_Extracting);
    });
    DefineHandler(E_SecretKeyPreparationFailed, [this, d](Hsm::DataPtr const& data) {
      auto const& failed = Hsm::Read<D_SecretKeyPreparationFailedLIFO>(data);
      d->ExtractionHsm_ShowSecretKeyError(failed.kind, failed.code);
      Transit(S_Idle);
    });
    DefineHandler(E_SecretKeyMissing, [this](Hsm::DataPtr const&) { Transit(S_SettingUpSecretKey); });
    DefineHandler(E_SecretKeyLoadCanceled, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
  });

  DefineState(S_SettingUpSecretKey, [this, d] {
    DefineEntry([d] { d->ExtractionHsm_ShowKeySetup(); });
    DefineHandler(E_KeySetupSucceeded, [this](Hsm::DataPtr const&) { Transit(S_PreparingSecretKey); });
    DefineHandler(E_KeySetupFailed, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
    DefineHandler(E_KeySetupCanceled, [this](Hsm::DataPtr const&) { Transit(S_Idle); });
  });
}

void ExtractionHsm::DefineExtracting(Hsm::Action const& more) {
  ExtractionHsmDelegate* const d = delegate_;

  DefineState(S_Extracting, [this, d, more] {
    DefineEntry([d] {
      d->ExtractionHsm_ClearExtractionRequest();
      d->ExtractionHsm_SetStatusTextVisible(false);
      d->ExtractionHsm_SetExtractionProgressVisible(true);
    });
    DefineExit([d] {
      d->ExtractionHsm_SetExtractionProgressVisible(false);
      d->ExtractionHsm_SetStatusTextVisible(true);
    });
    DefineHandler(E_ExtractionFinished, [this, d](Hsm::DataPtr const& data) {
      D_ExtractionFinished const& finished = Hsm::Read<D_ExtractionFinished>(data);
      if (finished.errorQ) {
        d->ExtractionHsm_ShowExtractionError(*finished.errorQ);
      }
      Transit(S_Idle);
    });
    if (more) {
      more();
    }
  });
}

}  // namespace Main::Ui::History
