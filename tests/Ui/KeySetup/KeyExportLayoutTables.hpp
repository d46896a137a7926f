// The export sheet's and the secret-key section's maps for the shipped-layout
// check: each class made as the program makes it, over a key manager of its own.
#pragma once

#include <memory>

#include "Core/KeyManager/Cnode.hpp"
#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Ui/KeySetup/ExportController.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/KeySetup/SettingsSection.hpp"

namespace Main::Ui::KeySetup::Testing {

struct NoExportDelegate : Export::ControllerDelegate {
  void KeyExport_HandleDone() override {}
};
struct NoSettingsScreen : Settings::ControllerDelegate {};

// Keeps the delegate alive beside the class it serves.
template <class Delegate, class Made>
struct Owned {
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
  std::shared_ptr<Made> made;
};

inline std::shared_ptr<FakeCore> MakeLayoutCore() {
  Core::IsSodiumInitialized();  // the key manager wipes its key when it goes
  auto core = std::make_shared<FakeCore>();
  core->keyManager = Core::KeyManager::MakeCnode();
  return core;
}

inline ResourceChecks::LayoutTables ExportLayoutTables() {
  auto owned = std::make_shared<Owned<NoExportDelegate, Export::Controller>>();
  owned->made = Export::Controller::Create(owned->delegate, MakeLayoutCore());
  auto* imp = dynamic_cast<Export::ControllerImp*>(owned->made.get());
  return ResourceChecks::LayoutTables{owned, imp->GetViews(), imp->GetFlags()};
}

inline ResourceChecks::LayoutTables SettingsSectionLayoutTables() {
  auto owned = std::make_shared<Owned<NoSettingsScreen, Settings::Controller>>();
  owned->made = Settings::Controller::Create(owned->delegate, MakeLayoutCore());
  auto* imp = dynamic_cast<Settings::ControllerImp*>(owned->made.get());
  return ResourceChecks::LayoutTables{owned, imp->GetViews(), imp->GetFlags()};
}

}  // namespace Main::Ui::KeySetup::Testing
