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
#include "Ui/Shared/ExtractionHsm.hpp"

namespace Main::Ui::ExistingPlace {

// The key road and the extraction strip come with ExtractionHsmDelegate.
class BackupsControllerHsmDelegate : public virtual History::ExtractionHsmDelegate {
 public:
  virtual bool BackupsControllerHsm_NeedsSecretKey(Core::BackupKind kind) = 0;
  // Only an extraction of the segment's own item counts.
  virtual bool BackupsControllerHsm_IsExtracting() = 0;
  virtual void BackupsControllerHsm_SetExtractionRequest(Core::BackupKind kind,
                                                         std::optional<FileSystem::Path> const& backup,
                                                         std::optional<FileSystem::Path> const& destination) = 0;
  virtual void BackupsControllerHsm_RequestPlaceStatus() = 0;
  virtual void BackupsControllerHsm_MakeToolbarViews() = 0;
  virtual void BackupsControllerHsm_ClearStatusText() = 0;
  virtual void BackupsControllerHsm_UpdateStatusText() = 0;
  virtual void BackupsControllerHsm_MakeNodes() = 0;
  virtual void BackupsControllerHsm_EngageNodes() = 0;
  virtual void BackupsControllerHsm_DisengageNodes() = 0;
};

// Start runs the top entry (toolbars, nodes) and rests disengaged; the
// events both machines take come with ExtractionHsmEvents.
class BackupsControllerHsm : public virtual History::ExtractionHsmEvents {
 public:
  // Taken only while idle; dropped otherwise.
  virtual void Extract(Core::BackupKind kind, std::optional<FileSystem::Path> backup,
                       std::optional<FileSystem::Path> destination) = 0;
  virtual void HandleBackupsChanged() = 0;
};

// Not started. A null delegate stops the program; the delegate must outlive
// the machine.
std::unique_ptr<BackupsControllerHsm> MakeBackupsControllerHsm(BackupsControllerHsmDelegate* delegate);

}  // namespace Main::Ui::ExistingPlace
