// The Settings screen's maps for the shipped-layout check: the screen as the
// program makes it, with a stand-in for the section it installs on engage.
#pragma once

#include <memory>

#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Ui/KeySetup/KeyExportLayoutTables.hpp"
#include "Ui/Settings/SettingsController.hpp"

namespace Main::Ui::Settings::Testing {

struct NoPrimaryController : ControllerDelegate {};

inline ResourceChecks::LayoutTables SettingsLayoutTables() {
  struct Owner {
    std::shared_ptr<NoPrimaryController> delegate = std::make_shared<NoPrimaryController>();
    std::shared_ptr<Controller> screen;
    std::shared_ptr<BoxView::Instance> contents = BoxView::Make();
  };
  auto owner = std::make_shared<Owner>();
  owner->screen = Controller::Create(owner->delegate, KeySetup::Testing::MakeLayoutCore());
  auto* imp = dynamic_cast<ControllerImp*>(owner->screen.get());
  Framer::ViewsMap views = imp->GetViews();
  views[String("Contents")] = owner->contents.get();
  return ResourceChecks::LayoutTables{owner, views, imp->GetFlags()};
}

}  // namespace Main::Ui::Settings::Testing
