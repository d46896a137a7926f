#include "Ui/Navigator/ExtraListenerCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"

namespace Main::Ui::Navigator {

std::shared_ptr<ExtraListenerCnode> ExtraListenerCnodeImp::Make(std::weak_ptr<ExtraListenerCnodeDelegate> delegate,
                                                                 CoreGetter getCore) {
  return std::make_shared<ExtraListenerCnodeImp>(std::move(delegate), std::move(getCore));
}

ExtraListenerCnodeImp::ExtraListenerCnodeImp(std::weak_ptr<ExtraListenerCnodeDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

Core::Instance* ExtraListenerCnodeImp::GetCore() const {
  Core::Instance* core = getCore_();
  CHECK(core != nullptr);
  return core;
}

void ExtraListenerCnodeImp::Engage() {
  std::shared_ptr<NodeBase> const self = shared_from_this();
  Core::Instance* core = GetCore();
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core->GetBackuperCnode();
  backuper->AddListener(self, Core::Backuper::Cnode::Signal_BackingUpWillBegin());
  backuper->AddListener(self, Core::Backuper::Cnode::Signal_BackingUpDidEnd());
  std::shared_ptr<Core::Extractor::Cnode> const extractor = core->GetExtractorCnode();
  extractor->AddListener(self, Core::Extractor::Cnode::Signal_ExtractionWillBegin());
  extractor->AddListener(self, Core::Extractor::Cnode::Signal_ExtractionDidEnd());
}

void ExtraListenerCnodeImp::Disengage() {
  std::shared_ptr<NodeBase> const self = shared_from_this();
  Core::Instance* core = GetCore();
  core->GetExtractorCnode()->RemoveListener(self);
  core->GetBackuperCnode()->RemoveListener(self);
}

void ExtraListenerCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                    std::shared_ptr<Changeflow::NodeBase> const& source,
                                                    Main::String const& signal, Main::String const& /*matchedKey*/,
                                                    Changeflow::SignalData const& /*data*/) {
  if (context.GetOrigin().get() == this) {
    return;
  }
  Core::Instance* core = GetCore();
  std::shared_ptr<ExtraListenerCnodeDelegate> const delegate = LockWeakDelegateChecked(delegate_);
  if (core->HasBackuperCnode() && source == core->GetBackuperCnode()) {
    if (signal == Core::Backuper::Cnode::Signal_BackingUpWillBegin()) {
      delegate->ExtraListenerCnode_HandleBackingUpWillBegin();
      return;
    }
    if (signal == Core::Backuper::Cnode::Signal_BackingUpDidEnd()) {
      delegate->ExtraListenerCnode_HandleBackingUpDidEnd();
      return;
    }
  } else if (core->HasExtractorCnode() && source == core->GetExtractorCnode()) {
    if (signal == Core::Extractor::Cnode::Signal_ExtractionWillBegin()) {
      delegate->ExtraListenerCnode_HandleExtractionWillBegin();
      return;
    }
    if (signal == Core::Extractor::Cnode::Signal_ExtractionDidEnd()) {
      delegate->ExtraListenerCnode_HandleExtractionDidEnd();
      return;
    }
  }
  CHECK(false);
}

}  // namespace Main::Ui::Navigator
