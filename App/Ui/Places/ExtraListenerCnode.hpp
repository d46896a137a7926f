// The Files screen's ear on the backuper: it hears the end of every run and
// tells the screen whether the run was cancelled, which the screen hands to
// its machine. The backuper is looked up again at each Engage and Disengage.
// Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui::Places {

class ExtraListenerCnodeDelegate : public virtual Interface {
 public:
  virtual void ExtraListenerCnode_HandleBackingUpDidEnd(bool canceled) = 0;
};

class ExtraListenerCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Listens to the backuper for "BackingUpDidEnd".
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
};

namespace ExtraListenerCnodeImp {
// An empty delegate stops the program; so do a delegate gone when a signal
// arrives, a signal of another node or name, and an end without "Canceled".
std::shared_ptr<ExtraListenerCnode> Make(std::weak_ptr<ExtraListenerCnodeDelegate> delegate,
                                         CoreGetter getCore = GetCoreOfTheApp());
}  // namespace ExtraListenerCnodeImp

}  // namespace Main::Ui::Places
