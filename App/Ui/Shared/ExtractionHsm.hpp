// What the History screen's machine and an item's backups machine share: the
// events they take alike, the secret-key road before an extraction, the
// Extracting state with its strip, and the ids of the states and events they
// have in common. Each machine builds its own tree around these pieces. Main
// thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "CommonCpp/Hsm/Machine.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Extractor/Error.hpp"

namespace Main::Ui::History {

class ExtractionHsmDelegate : public virtual Interface {
 public:
  // Posts exactly one of the key results (HandleSecretKeyReady, ...) before
  // it returns, or none for a load result it does not know.
  virtual void ExtractionHsm_PrepareSecretKey() = 0;
  virtual void ExtractionHsm_ShowSecretKeyError(uint32_t kind, int64_t code) = 0;
  virtual void ExtractionHsm_ClearExtractionRequest() = 0;
  virtual void ExtractionHsm_StartExtraction() = 0;
  virtual void ExtractionHsm_SetStatusTextVisible(bool visible) = 0;
  virtual void ExtractionHsm_SetExtractionProgressVisible(bool visible) = 0;
  virtual void ExtractionHsm_ShowKeySetup() = 0;
  // Once per failed extraction, across screens.
  virtual void ExtractionHsm_ShowExtractionError(Core::Extractor::Error const& error) = 0;
};

// What both machines take alike.
class ExtractionHsmEvents : public virtual Interface {
 public:
  virtual void Start() = 0;
  virtual void Stop() = 0;

  virtual void HandleEngaged() = 0;
  virtual void HandleDisengaged() = 0;
  // The key check's results go to the front of the queue.
  virtual void HandleSecretKeyReady() = 0;
  virtual void HandleSecretKeyPreparationFailed(uint32_t kind, int64_t code) = 0;
  virtual void HandleSecretKeyMissing() = 0;
  virtual void HandleSecretKeyLoadCanceled() = 0;
  virtual void HandleKeySetupSucceeded() = 0;
  virtual void HandleKeySetupFailed() = 0;
  virtual void HandleKeySetupCanceled() = 0;
  virtual void HandleExtractionFinished(std::optional<Core::Extractor::Error> errorQ, bool canceled) = 0;

  // The state the machine rests in, for tests and pictures.
  virtual char const* GetStateName() = 0;
};

class ExtractionHsm : public Hsm::Machine, public virtual ExtractionHsmEvents {
 public:
  enum State : Hsm::StateId {
    S_Disengaged = 0,
    S_Engaged = 1,
    S_ChooseExtracting = 2,
    S_Idle = 3,
    S_PreparingSecretKey = 4,
    S_SettingUpSecretKey = 5,
    S_Extracting = 6,
  };

  // A machine numbers its own events from E_FirstOwn on.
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
    E_ExtractionFinished = 10,
    E_FirstOwn = 11,
  };

  void Start() override;
  void Stop() override;
  void HandleEngaged() override;
  void HandleDisengaged() override;
  void HandleSecretKeyReady() override;
  void HandleSecretKeyPreparationFailed(uint32_t kind, int64_t code) override;
  void HandleSecretKeyMissing() override;
  void HandleSecretKeyLoadCanceled() override;
  void HandleKeySetupSucceeded() override;
  void HandleKeySetupFailed() override;
  void HandleKeySetupCanceled() override;
  void HandleExtractionFinished(std::optional<Core::Extractor::Error> errorQ, bool canceled) override;
  char const* GetStateName() override;

 protected:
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

  explicit ExtractionHsm(ExtractionHsmDelegate* delegate);

  // In an Extract handler, once the request is stored: on to the key road, or
  // straight to the extraction when no key is needed.
  void TakeExtraction(bool needsKey);

  // Inside S_Engaged's body: PreparingSecretKey and SettingUpSecretKey, both
  // falling back to Idle when the key cannot be had.
  void DefineSecretKeyRoad();
  // Inside S_Engaged's body: Extracting, which shows the strip instead of the
  // status line and leaves for Idle when the extraction's end is reported.
  // `more` adds the machine's own handlers to it.
  void DefineExtracting(Hsm::Action const& more = {});

 private:
  ExtractionHsmDelegate* const delegate_;
};

}  // namespace Main::Ui::History
