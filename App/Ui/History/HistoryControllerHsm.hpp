// The History screen's state machine: when an extraction request is taken,
// when the secret key is checked and set up, when the extraction starts, and
// whether the screen shows its status line or the extraction strip. It acts
// only through its delegate, the screen controller, which owns it, starts it
// once and stops it once. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Extractor/Error.hpp"
#include "Core/Model/Place.hpp"

namespace Main::Ui::History {

class ControllerHsmDelegate : public virtual Interface {
 public:
  // Posts exactly one of the key results (HandleSecretKeyReady, ...) before
  // it returns, or none for a load result it does not know.
  virtual void ControllerHsm_PrepareSecretKey() = 0;
  virtual void ControllerHsm_ShowSecretKeyError(uint32_t kind, int64_t code) = 0;
  virtual bool ControllerHsm_NeedsSecretKey(Core::BackupKind kind) = 0;
  // Whichever screen started it.
  virtual bool ControllerHsm_IsExtracting() = 0;
  virtual void ControllerHsm_SetExtractionRequest(std::optional<int64_t> placeId, Core::BackupKind kind,
                                                  std::optional<FileSystem::Path> const& backup,
                                                  std::optional<FileSystem::Path> const& destination) = 0;
  virtual void ControllerHsm_ClearExtractionRequest() = 0;
  virtual void ControllerHsm_StartExtraction() = 0;
  virtual void ControllerHsm_MakeToolbarViews() = 0;
  virtual void ControllerHsm_ClearStatusText() = 0;
  virtual void ControllerHsm_UpdateStatusText() = 0;
  virtual void ControllerHsm_SetStatusTextVisible(bool visible) = 0;
  virtual void ControllerHsm_MakeNodes() = 0;
  virtual void ControllerHsm_EngageNodes() = 0;
  virtual void ControllerHsm_DisengageNodes() = 0;
  virtual void ControllerHsm_FlashListScrollers() = 0;
  virtual void ControllerHsm_SetExtractionProgressVisible(bool visible) = 0;
  virtual void ControllerHsm_ShowKeySetup() = 0;
  // Once per failed extraction, across screens.
  virtual void ControllerHsm_ShowExtractionError(Core::Extractor::Error const& error) = 0;
};

class ControllerHsm : public virtual Interface {
 public:
  // Start runs the top entry (toolbars, nodes) and rests disengaged.
  virtual void Start() = 0;
  virtual void Stop() = 0;

  virtual void HandleEngaged() = 0;
  virtual void HandleDisengaged() = 0;
  // The screen is shown again: flash the list's scroll bars and catch up with
  // an extraction that started or ended meanwhile.
  virtual void FlashListScrollers() = 0;
  // Taken only while idle; dropped otherwise.
  virtual void Extract(std::optional<int64_t> placeId, Core::BackupKind kind, std::optional<FileSystem::Path> backup,
                       std::optional<FileSystem::Path> destination) = 0;
  // The key check's results go to the front of the queue.
  virtual void HandleSecretKeyReady() = 0;
  virtual void HandleSecretKeyPreparationFailed(uint32_t kind, int64_t code) = 0;
  virtual void HandleSecretKeyMissing() = 0;
  virtual void HandleSecretKeyLoadCanceled() = 0;
  virtual void HandleKeySetupSucceeded() = 0;
  virtual void HandleKeySetupFailed() = 0;
  virtual void HandleKeySetupCanceled() = 0;
  virtual void HandleHistoryChanged() = 0;
  virtual void HandleScanningFlagChanged() = 0;
  virtual void HandleExtractionFinished(std::optional<Core::Extractor::Error> errorQ, bool canceled) = 0;

  // The state the machine rests in, for tests and pictures.
  virtual char const* GetStateName() = 0;
};

// Not started. A null delegate stops the program; the delegate must outlive
// the machine.
std::unique_ptr<ControllerHsm> MakeControllerHsm(ControllerHsmDelegate* delegate);

}  // namespace Main::Ui::History
