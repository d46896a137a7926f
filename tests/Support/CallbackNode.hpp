// A change-flow node that runs a function on each signal it hears, for
// checks made at the moment a signal goes out (what a screen shows then).
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"

namespace TestSupport {

class CallbackNode final : public Main::Changeflow::NodeBase, public virtual Main::Interface {
 public:
  explicit CallbackNode(std::function<void(Main::String const& signal)> callback) : callback_(std::move(callback)) {}
  explicit CallbackNode(std::function<void()> callback)
      : callback_([callback = std::move(callback)](Main::String const&) { callback(); }) {}

  void Changeflow_HandleSignal(Main::Changeflow::Context&, std::shared_ptr<Main::Changeflow::NodeBase> const&,
                               Main::String const& signal, Main::String const&,
                               Main::Changeflow::SignalData const&) override {
    callback_(signal);
  }

 private:
  std::function<void(Main::String const&)> callback_;
};

}  // namespace TestSupport
