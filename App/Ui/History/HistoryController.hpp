// The History screen (every backup of every item, by date) as the primary
// window uses it: made and engaged on its first display, kept engaged while
// hidden, refreshed each time it is shown again.
//
// Until the history screens land, Create gives a stand-in with the same
// interface: a top bar and "History"; TryToExtractBackup does nothing.
// Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controller/FramerController.hpp"

namespace Main::Ui::History {

// Nothing is asked of the primary window yet.
class ControllerDelegate : public virtual Interface {};

class Controller : public virtual Framer::PlainController {
 public:
  // A null delegate stops the program.
  static std::shared_ptr<Controller> Create(std::shared_ptr<ControllerDelegate> const& delegate);

  virtual void Engage() = 0;
  virtual void Refresh() = 0;
  // Asks whether to extract the backup file, then extracts it.
  virtual void TryToExtractBackup(Core::BackupKind kind, FileSystem::Path const& path) = 0;
};

}  // namespace Main::Ui::History
