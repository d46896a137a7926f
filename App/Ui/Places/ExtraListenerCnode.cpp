#include "Ui/Places/ExtraListenerCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"

namespace Main::Ui::Places {
namespace {

class ExtraListenerCnodeImpl final : public ExtraListenerCnode {
 public:
  ExtraListenerCnodeImpl(std::weak_ptr<ExtraListenerCnodeDelegate> delegate, CoreGetter getCore)
      : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
    CHECK(!delegate_.expired());
    CHECK(getCore_ != nullptr);
  }

  void Engage() override {
    GetBackuper()->AddListener(shared_from_this(), Core::Backuper::Cnode::Signal_BackingUpDidEnd());
  }
  void Disengage() override { GetBackuper()->RemoveListener(shared_from_this()); }

  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& /*matchedKey*/,
                               Changeflow::SignalData const& data) override {
    if (context.GetOrigin() == shared_from_this()) {
      return;
    }
    CHECK(source == std::static_pointer_cast<Changeflow::NodeBase>(GetBackuper()));
    CHECK(signal == Core::Backuper::Cnode::Signal_BackingUpDidEnd());
    auto const found = data.find(Core::Backuper::Cnode::DataKey_Canceled());
    CHECK(found != data.end() && found->second != nullptr);
    bool const canceled = *static_cast<bool const*>(found->second);
    LockWeakDelegateChecked(delegate_)->ExtraListenerCnode_HandleBackingUpDidEnd(canceled);
  }

 private:
  std::shared_ptr<Core::Backuper::Cnode> GetBackuper() const {
    Core::Instance* const core = RequireCore(getCore_);
    return core->GetBackuperCnode();
  }

  std::weak_ptr<ExtraListenerCnodeDelegate> delegate_;
  CoreGetter getCore_;
};

}  // namespace

std::shared_ptr<ExtraListenerCnode> ExtraListenerCnodeImp::Make(std::weak_ptr<ExtraListenerCnodeDelegate> delegate,
                                                                CoreGetter getCore) {
  return std::make_shared<ExtraListenerCnodeImpl>(std::move(delegate), std::move(getCore));
}

}  // namespace Main::Ui::Places
