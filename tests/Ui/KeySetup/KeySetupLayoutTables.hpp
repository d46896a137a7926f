// The views and flags maps of the key set-up pages, for the shipped-layout check.
#pragma once

#include <memory>

#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"

namespace Main::Ui::KeySetup::Testing {

// Each page as its driver makes it; the driver (kept with the maps) keeps
// the page alive.
inline ResourceChecks::LayoutTables InitialLayoutTables() {
  auto opener = std::make_shared<Opener>(nullptr);
  std::shared_ptr<Driver> driver = Driver::Create(opener, std::make_shared<FakeCore>());
  auto* page = dynamic_cast<Initial::ControllerImp*>(dynamic_cast<DriverImp*>(driver.get())->GetInitialController());
  return ResourceChecks::LayoutTables{driver, page->GetViews(), page->GetFlags()};
}

inline ResourceChecks::LayoutTables NewLayoutTables() {
  auto opener = std::make_shared<Opener>(nullptr);
  std::shared_ptr<Driver> driver = Driver::Create(opener, std::make_shared<FakeCore>());
  auto* page = dynamic_cast<New::ControllerImp*>(dynamic_cast<DriverImp*>(driver.get())->GetNewController());
  return ResourceChecks::LayoutTables{driver, page->GetViews(), page->GetFlags()};
}

inline ResourceChecks::LayoutTables ImportLayoutTables() {
  auto opener = std::make_shared<Opener>(nullptr);
  std::shared_ptr<Driver> driver = Driver::Create(opener, std::make_shared<FakeCore>());
  auto* page = dynamic_cast<Import::ControllerImp*>(dynamic_cast<DriverImp*>(driver.get())->GetImportController());
  return ResourceChecks::LayoutTables{driver, page->GetViews(), page->GetFlags()};
}

}  // namespace Main::Ui::KeySetup::Testing
