// A control for the tests whose core makes a recording stand-in for its
// widget (usually a subclass of the real one that notes each push in a probe);
// everything else is the control's own.
#pragma once

#include "CommonCpp/Interface.hpp"
#include "Toolkit/View/ViewImp.hpp"

namespace Main::Ui::Testing {

// kMakeNative(core, probe) makes the widget each time the core asks for one.
template <class InstanceImpT, class CoreImpT, class ProbeT, NativeViewProtocol* (*kMakeNative)(CoreImpT*, ProbeT*)>
class ProbedControl : public InstanceImpT {
 public:
  explicit ProbedControl(ProbeT* probe) : probe_(probe) {}

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override {
    return MakeViewCore<Core>(coreDelegate, probe_);
  }

 private:
  class Core : public CoreImpT {
   public:
    Core(ViewCoreDelegate* coreDelegate, ProbeT* probe) : CoreImpT(coreDelegate), probe_(probe) {}
    NativeViewProtocol* MakeNativeView() override { return kMakeNative(this, probe_); }

   private:
    ProbeT* probe_;
  };

  ProbeT* probe_;
};

}  // namespace Main::Ui::Testing
