// The Files screen's state machine: what the screen shows in each phase of a
// backup (the idle selection label, the progress views, the result views and
// the big button's face), when the secret key is checked and set up, and when
// the backup is started, cancelled and finalised. It acts only through its
// delegate, the screen controller, which owns it, starts it once and stops it
// once. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Interface.hpp"

namespace Main::Ui::Places {

class ControllerHsmDelegate : public virtual Interface {
 public:
  // Posts exactly one of the key results (HandleSecretKeyReady, ...) before
  // it returns.
  virtual void ControllerHsm_PrepareSecretKey() = 0;
  virtual void ControllerHsm_ShowSecretKeyError(uint32_t kind, int64_t code) = 0;
  virtual void ControllerHsm_DeselectAllPlaces() = 0;
  virtual bool ControllerHsm_IsBackingUp() = 0;
  virtual bool ControllerHsm_IsFinalizingBackingUp() = 0;
  virtual void ControllerHsm_StartBackingUp() = 0;
  virtual void ControllerHsm_CancelBackingUp(Changeflow::Context& context) = 0;
  virtual void ControllerHsm_FinalizeBackingUp(Changeflow::Context& context) = 0;
  virtual void ControllerHsm_MakeToolbarViews() = 0;
  virtual void ControllerHsm_HideShowErrorsButton() = 0;
  virtual void ControllerHsm_MakeNodes() = 0;
  virtual void ControllerHsm_EngageNodes() = 0;
  virtual void ControllerHsm_DisengageNodes() = 0;
  virtual void ControllerHsm_ResetFilterMode(Changeflow::Context& context) = 0;
  virtual void ControllerHsm_SetIdleSelectionLabelVisible(bool visible) = 0;
  virtual void ControllerHsm_SetBackupProgressViewsVisible(bool visible) = 0;
  virtual void ControllerHsm_SetResultViewsVisible(bool visible) = 0;
  virtual void ControllerHsm_ShowBackUpButton() = 0;
  virtual void ControllerHsm_ShowCancelButton() = 0;
  virtual void ControllerHsm_ShowDoneButton() = 0;
  virtual void ControllerHsm_ShowKeySetup() = 0;
};

class ControllerHsm : public virtual Interface {
 public:
  // Start runs the top entry (toolbars, nodes) and rests disengaged.
  virtual void Start() = 0;
  virtual void Stop() = 0;

  virtual void HandleEngaged() = 0;
  virtual void HandleDisengaged() = 0;
  // The context belongs to the caller and must live until the call returns.
  virtual void HandleBigButtonPressed(Changeflow::Context& context) = 0;
  // The key check's results go to the front of the queue.
  virtual void HandleSecretKeyReady() = 0;
  virtual void HandleSecretKeyPreparationFailed(uint32_t kind, int64_t code) = 0;
  virtual void HandleSecretKeyMissing() = 0;
  virtual void HandleSecretKeyLoadCanceled() = 0;
  virtual void HandleKeySetupSucceeded() = 0;
  virtual void HandleKeySetupFailed() = 0;
  virtual void HandleKeySetupCanceled() = 0;
  virtual void HandleBackingUpDidEnd() = 0;
  virtual void HandleBackingUpCanceled() = 0;
  // Finalises a finished run; dropped unless the run waits for finalising.
  virtual void FinalizeBackingUp(Changeflow::Context& context) = 0;

  // The state the machine rests in, for tests and pictures.
  virtual char const* GetStateName() = 0;
};

// Not started. A null delegate stops the program; the delegate must outlive
// the machine.
std::unique_ptr<ControllerHsm> MakeControllerHsm(ControllerHsmDelegate* delegate);

}  // namespace Main::Ui::Places
