#include "Ui/Places/SettingsCnode.hpp"

namespace Main::Ui::Places {
namespace {

class SettingsCnodeImpl final : public SettingsCnode {
 public:
  void Engage() override { mode_ = kFilterModeAll; }
  void Disengage() override {}
  FilterMode GetFilterMode() override { return mode_; }
  void SetFilterMode(Changeflow::Context& context, FilterMode mode) override {
    if (mode == mode_) {
      return;
    }
    mode_ = mode;
    EmitWithoutData(context, Signal_FilterMode());
  }

 private:
  FilterMode mode_ = kFilterModeAll;
};

}  // namespace

Main::String const& SettingsCnode::Signal_FilterMode() {
  static Main::String const name("FilterMode");
  return name;
}

std::shared_ptr<SettingsCnode> SettingsCnodeImp::Make() { return std::make_shared<SettingsCnodeImpl>(); }

}  // namespace Main::Ui::Places
