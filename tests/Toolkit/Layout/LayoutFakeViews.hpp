// Views for the layout engine's tests: attribute-only views and plain
// attribute sets.
#pragma once

#include <memory>

#include "Toolkit/Layout/AttributesOnlyView.hpp"
#include "Toolkit/LayoutAttributes.hpp"

namespace Main::Ui::LayoutTesting {

using Framer::AttributesOnlyView;

// The frame attributes only, every one settable, "x"/"width" naming.
inline std::shared_ptr<LayoutAttributes> MakePlainAttributes() {
  return LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualHidden, [](LayoutAttributes&) {});
}

}  // namespace Main::Ui::LayoutTesting
