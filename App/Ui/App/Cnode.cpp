#include "Ui/App/Cnode.hpp"

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Ui/App/Instance.hpp"

namespace Main::Ui::App {

namespace {

Core::Instance* TheCore() {
  CHECK(TheInstance != nullptr);
  return TheInstance->GetCore();
}

class CnodeImp final : public Cnode {
 public:
  explicit CnodeImp(std::weak_ptr<CnodeDelegate> delegate) : delegate_(std::move(delegate)) {}

  void Engage() override {
    std::shared_ptr<Changeflow::NodeBase> const self = shared_from_this();
    Core::Instance* core = TheCore();
    core->GetPlacesCnode()->AddListener(self, Core::PlacesCnode::Signal_SavingFailed());
    core->GetSettingsCnode()->AddListener(self, Core::Settings::Cnode::Signal_SavingFailed());
  }

  void Disengage() override {
    std::shared_ptr<Changeflow::NodeBase> const self = shared_from_this();
    Core::Instance* core = TheCore();
    core->GetSettingsCnode()->RemoveListener(self);
    core->GetPlacesCnode()->RemoveListener(self);
  }

  // Only the source and the name count: a failed save is reported whoever
  // made the change, this program's own retry included.
  void Changeflow_HandleSignal(Changeflow::Context& /*context*/, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& /*matchedKey*/,
                               Changeflow::SignalData const& /*data*/) override {
    Core::Instance* core = TheCore();
    std::shared_ptr<Changeflow::NodeBase> const places = core->GetPlacesCnode();
    std::shared_ptr<Changeflow::NodeBase> const settings = core->GetSettingsCnode();
    if (source == places) {
      CHECK(signal == Core::PlacesCnode::Signal_SavingFailed());
      LockDelegate()->AppCnode_HandlePlacesSavingFailed();
    } else {
      CHECK(source == settings);
      CHECK(signal == Core::Settings::Cnode::Signal_SavingFailed());
      LockDelegate()->AppCnode_HandleSettingsSavingFailed();
    }
  }

 private:
  std::shared_ptr<CnodeDelegate> LockDelegate() const {
    std::shared_ptr<CnodeDelegate> delegate = delegate_.lock();
    CHECK(delegate != nullptr);
    return delegate;
  }

  std::weak_ptr<CnodeDelegate> const delegate_;
};

}  // namespace

std::shared_ptr<Cnode> MakeCnode(std::weak_ptr<CnodeDelegate> const& delegate) {
  CHECK(!delegate.expired());
  return std::make_shared<CnodeImp>(delegate);
}

}  // namespace Main::Ui::App
