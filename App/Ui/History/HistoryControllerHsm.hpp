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
#include "Ui/Shared/ExtractionHsm.hpp"

namespace Main::Ui::History {

// The key road and the extraction strip come with ExtractionHsmDelegate.
class ControllerHsmDelegate : public virtual ExtractionHsmDelegate {
 public:
  virtual bool ControllerHsm_NeedsSecretKey(Core::BackupKind kind) = 0;
  // Whichever screen started it.
  virtual bool ControllerHsm_IsExtracting() = 0;
  virtual void ControllerHsm_SetExtractionRequest(std::optional<Core::PlaceId> placeId, Core::BackupKind kind,
                                                  std::optional<FileSystem::Path> const& backup,
                                                  std::optional<FileSystem::Path> const& destination) = 0;
  virtual void ControllerHsm_MakeToolbarViews() = 0;
  virtual void ControllerHsm_ClearStatusText() = 0;
  virtual void ControllerHsm_UpdateStatusText() = 0;
  virtual void ControllerHsm_MakeNodes() = 0;
  virtual void ControllerHsm_EngageNodes() = 0;
  virtual void ControllerHsm_DisengageNodes() = 0;
  virtual void ControllerHsm_FlashListScrollers() = 0;
};

// Start runs the top entry (toolbars, nodes) and rests disengaged; the
// events both machines take come with ExtractionHsmEvents.
class ControllerHsm : public virtual ExtractionHsmEvents {
 public:
  // The screen is shown again: flash the list's scroll bars and catch up with
  // an extraction that started or ended meanwhile.
  virtual void FlashListScrollers() = 0;
  // Taken only while idle; dropped otherwise.
  virtual void Extract(std::optional<Core::PlaceId> placeId, Core::BackupKind kind, std::optional<FileSystem::Path> backup,
                       std::optional<FileSystem::Path> destination) = 0;
  virtual void HandleHistoryChanged() = 0;
  virtual void HandleScanningFlagChanged() = 0;
};

// Not started. A null delegate stops the program; the delegate must outlive
// the machine.
std::unique_ptr<ControllerHsm> MakeControllerHsm(ControllerHsmDelegate* delegate);

}  // namespace Main::Ui::History
