// The Files screen's own setting: whether the list shows every item or only
// the selected ones. It lives in memory only, starts at "all" and is set back
// to "all" each time the screen is engaged. The filter button changes it and
// the list follows it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"

namespace Main::Ui::Places {

// 0 every item, 1 only the selected items.
using FilterMode = uint32_t;
inline constexpr FilterMode kFilterModeAll = 0;
inline constexpr FilterMode kFilterModeSelected = 1;

class SettingsCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // "FilterMode", without data.
  static Main::String const& Signal_FilterMode();

  // Sets the mode to 0 without announcing it; listeners read it when they engage.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  virtual FilterMode GetFilterMode() = 0;
  // Stores and announces a different mode in the context; the same mode does nothing.
  virtual void SetFilterMode(Changeflow::Context& context, FilterMode mode) = 0;
};

namespace SettingsCnodeImp {
std::shared_ptr<SettingsCnode> Make();
}  // namespace SettingsCnodeImp

}  // namespace Main::Ui::Places
