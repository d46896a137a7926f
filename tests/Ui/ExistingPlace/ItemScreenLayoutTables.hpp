// An item's screen as the Files screen makes it, before it is engaged, with a
// box standing in for the segment it shows while engaged: the views and flags
// its layout is checked against.
#pragma once

#include <memory>

#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Ui/ExistingPlace/ExistingPlaceController.hpp"

namespace Main::Ui::ExistingPlace::Testing {

// Nothing is asked of the Files screen before the screen is engaged.
struct NoItemScreenOwner : ControllerDelegate {
  StackController* ExistingPlaceController_GetStackController() override { return nullptr; }
  void ExistingPlaceController_HandleSegmentChanged() override {}
};

inline ResourceChecks::LayoutTables ItemScreenLayoutTables() {
  struct Owner {
    std::shared_ptr<NoItemScreenOwner> delegate = std::make_shared<NoItemScreenOwner>();
    std::shared_ptr<Controller> screen;
    std::shared_ptr<BoxView::Instance> segment = BoxView::Make();
  };
  auto owner = std::make_shared<Owner>();
  owner->screen = ControllerImp::Make(owner->delegate, [] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<ControllerImp*>(owner->screen.get());
  Framer::ViewsMap views = imp->GetViews();
  views[Main::String("SegmentContent")] = owner->segment.get();
  return ResourceChecks::LayoutTables{owner, views, imp->GetFlags()};
}

}  // namespace Main::Ui::ExistingPlace::Testing
