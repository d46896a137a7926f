// The navigator's change-flow node: it follows the start and end of every
// backup and extraction and tells the navigator, which shows or hides its
// progress strip. The core's nodes are looked up again at each Engage,
// Disengage and signal. Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui::Navigator {

class ExtraListenerCnodeDelegate : public virtual Interface {
 public:
  virtual void ExtraListenerCnode_HandleBackingUpWillBegin() = 0;
  virtual void ExtraListenerCnode_HandleBackingUpDidEnd() = 0;
  virtual void ExtraListenerCnode_HandleExtractionWillBegin() = 0;
  virtual void ExtraListenerCnode_HandleExtractionDidEnd() = 0;
};

class ExtraListenerCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Listens to the backuper for "BackingUpWillBegin" and "BackingUpDidEnd"
  // and to the extractor for "ExtractionWillBegin" and "ExtractionDidEnd".
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
};

class ExtraListenerCnodeImp final : public ExtraListenerCnode {
 public:
  // An empty delegate or getter stops the program.
  static std::shared_ptr<ExtraListenerCnode> Make(std::weak_ptr<ExtraListenerCnodeDelegate> delegate,
                                                  CoreGetter getCore);

  ExtraListenerCnodeImp(std::weak_ptr<ExtraListenerCnodeDelegate> delegate, CoreGetter getCore);

  void Engage() override;
  void Disengage() override;
  // Signals of its own changes are ignored; a signal it did not ask for stops
  // the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

 private:
  Core::Instance* GetCore() const;

  std::weak_ptr<ExtraListenerCnodeDelegate> delegate_;
  CoreGetter getCore_;
};

}  // namespace Main::Ui::Navigator
