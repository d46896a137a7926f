// The application's own change-flow node: it listens for the failed saves of
// the items file and the settings file, which nobody else reports, and hands
// each to its delegate (the application object), which tells the user.
// Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"

namespace Main::Ui::App {

class CnodeDelegate : public virtual Main::Interface {
 public:
  virtual void AppCnode_HandlePlacesSavingFailed() = 0;
  virtual void AppCnode_HandleSettingsSavingFailed() = 0;

 protected:
  CnodeDelegate() = default;
};

class Cnode : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  // Listens to the items node ("kSavingFailed") and the settings node
  // ("SavingFailed") of the core reached through TheInstance.
  virtual void Engage() = 0;
  // Stops listening; must follow exactly one Engage.
  virtual void Disengage() = 0;

 protected:
  Cnode() = default;
};

// An empty delegate stops the program; the node keeps it weakly.
std::shared_ptr<Cnode> MakeCnode(std::weak_ptr<CnodeDelegate> const& delegate);

}  // namespace Main::Ui::App
