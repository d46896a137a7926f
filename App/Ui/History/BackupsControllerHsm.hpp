// The state machine of an item's backups segment: the History screen's
// machine for one item. It takes an extraction request of its own item only
// while idle, passes the same secret-key road, shows the extraction strip only
// for an extraction of its item, and leaves Extracting only when that
// extraction's end is reported or the segment is disengaged. Each engage also
// asks for the item's destination to be scanned again. It acts only through
// its delegate, the segment's controller, which owns it, starts it once and
// stops it once. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Extractor/Error.hpp"
#include "Core/Model/Place.hpp"

namespace Main::Ui::ExistingPlace {

class BackupsControllerHsmDelegate : public virtual Interface {
 public:
  // Posts exactly one of the key results (HandleSecretKeyReady, ...) before
  // it returns, or none for a load result it does not know.
  virtual void BackupsControllerHsm_PrepareSecretKey() = 0;
  virtual void BackupsControllerHsm_ShowSecretKeyError(uint32_t kind, int64_t code) = 0;
  virtual bool BackupsControllerHsm_NeedsSecretKey(Core::BackupKind kind) = 0;
  // Only an extraction of the segment's own item counts.
  virtual bool BackupsControllerHsm_IsExtracting() = 0;
  virtual void BackupsControllerHsm_SetExtractionRequest(Core::BackupKind kind,
                                                         std::optional<FileSystem::Path> const& backup,
                                                         std::optional<FileSystem::Path> const& destination) = 0;
  virtual void BackupsControllerHsm_ClearExtractionRequest() = 0;
  virtual void BackupsControllerHsm_StartExtraction() = 0;
  virtual void BackupsControllerHsm_RequestPlaceStatus() = 0;
  virtual void BackupsControllerHsm_MakeToolbarViews() = 0;
  virtual void BackupsControllerHsm_ClearStatusText() = 0;
  virtual void BackupsControllerHsm_UpdateStatusText() = 0;
  virtual void BackupsControllerHsm_SetStatusTextVisible(bool visible) = 0;
  virtual void BackupsControllerHsm_MakeNodes() = 0;
  virtual void BackupsControllerHsm_EngageNodes() = 0;
  virtual void BackupsControllerHsm_DisengageNodes() = 0;
  virtual void BackupsControllerHsm_SetExtractionProgressVisible(bool visible) = 0;
  virtual void BackupsControllerHsm_ShowKeySetup() = 0;
  // Once per failed extraction, across screens.
  virtual void BackupsControllerHsm_ShowExtractionError(Core::Extractor::Error const& error) = 0;
};

class BackupsControllerHsm : public virtual Interface {
 public:
  // Start runs the top entry (toolbars, nodes) and rests disengaged.
  virtual void Start() = 0;
  virtual void Stop() = 0;

  virtual void HandleEngaged() = 0;
  virtual void HandleDisengaged() = 0;
  // Taken only while idle; dropped otherwise.
  virtual void Extract(Core::BackupKind kind, std::optional<FileSystem::Path> backup,
                       std::optional<FileSystem::Path> destination) = 0;
  // The key check's results go to the front of the queue.
  virtual void HandleSecretKeyReady() = 0;
  virtual void HandleSecretKeyPreparationFailed(uint32_t kind, int64_t code) = 0;
  virtual void HandleSecretKeyMissing() = 0;
  virtual void HandleSecretKeyLoadCanceled() = 0;
  virtual void HandleKeySetupSucceeded() = 0;
  virtual void HandleKeySetupFailed() = 0;
  virtual void HandleKeySetupCanceled() = 0;
  virtual void HandleBackupsChanged() = 0;
  virtual void HandleExtractionFinished(std::optional<Core::Extractor::Error> errorQ, bool canceled) = 0;

  // The state the machine rests in, for tests and pictures.
  virtual char const* GetStateName() = 0;
};

// Not started. A null delegate stops the program; the delegate must outlive
// the machine.
std::unique_ptr<BackupsControllerHsm> MakeBackupsControllerHsm(BackupsControllerHsmDelegate* delegate);

}  // namespace Main::Ui::ExistingPlace
