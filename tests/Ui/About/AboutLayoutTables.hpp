// The About content's maps for the shipped-layout check: the controller made
// as the About window makes it.
#pragma once

#include <memory>

#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Ui/About/AboutController.hpp"

namespace Main::Ui::About::Testing {

struct NoAboutWindow : ControllerDelegate {};

inline ResourceChecks::LayoutTables AboutLayoutTables() {
  struct Owned {
    std::shared_ptr<NoAboutWindow> delegate = std::make_shared<NoAboutWindow>();
    std::shared_ptr<Controller> made;
  };
  auto owned = std::make_shared<Owned>();
  owned->made = MakeController(owned->delegate);
  auto* imp = dynamic_cast<ControllerImp*>(owned->made.get());
  return ResourceChecks::LayoutTables{owned, imp->GetViews(), imp->GetFlags()};
}

}  // namespace Main::Ui::About::Testing
