// A change-flow node that records every signal it hears, as "Name" or
// "Name:<int64 at key>" when a data key to read is given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"

namespace TestSupport {

class SignalRecorder final : public Main::Changeflow::NodeBase, public virtual Main::Interface {
 public:
  static std::shared_ptr<SignalRecorder> Make() { return std::shared_ptr<SignalRecorder>(new SignalRecorder()); }

  void Changeflow_HandleSignal(Main::Changeflow::Context& context, std::shared_ptr<Main::Changeflow::NodeBase> const&,
                               Main::String const& signal, Main::String const&,
                               Main::Changeflow::SignalData const& data) override {
    std::string entry = signal.GetStdString();
    if (!dataKey.empty()) {
      auto const found = data.find(Main::String(dataKey.c_str()));
      if (found != data.end()) {
        entry += ":" + std::to_string(*static_cast<int64_t const*>(found->second));
      }
    }
    if (uint32Key) {
      auto const found = data.find(Main::String(uint32Key));
      if (found != data.end()) {
        entry += ":" + std::to_string(*static_cast<uint32_t const*>(found->second));
      }
    }
    heard.push_back(entry);
    origins.push_back(context.GetOrigin().get());
    if (log) {
      log->push_back(entry);
    }
  }

  // Reads an int64 at this key, or a 32-bit value at uint32Key, when present.
  std::string dataKey;
  char const* uint32Key = nullptr;
  std::vector<std::string> heard;
  // The origin of the context of each signal heard.
  std::vector<Main::Changeflow::NodeBase*> origins;
  // A log shared with other recorders, to see the order across listeners.
  std::shared_ptr<std::vector<std::string>> log;

 private:
  SignalRecorder() = default;
};

}  // namespace TestSupport
