// The program's own layouts against the classes that own them. The check
// itself and its tests over fixture layouts live with the toolkit's tests
// (tests/Toolkit/Resources); this table needs the screens' classes, so it runs
// in the screens' test binary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/BuiltResources.hpp"
#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/About/AboutLayoutTables.hpp"
#include "Ui/ExistingPlace/BackupsController.hpp"
#include "Ui/ExistingPlace/ItemScreenLayoutTables.hpp"
#include "Ui/ExistingPlace/SettingsController.hpp"
#include "Ui/History/HistoryController.hpp"
#include "Ui/History/SectionHeaderView.hpp"
#include "Ui/KeySetup/KeyExportLayoutTables.hpp"
#include "Ui/KeySetup/KeySetupLayoutTables.hpp"
#include "Ui/Navigator/NavigatorTestSupport.hpp"
#include "Ui/NewPlace/NewPlaceController.hpp"
#include "Ui/Places/PlacesController.hpp"
#include "Ui/Places/PlacesRowView.hpp"
#include "Ui/Pruning/PruningController.hpp"
#include "Ui/Settings/SettingsLayoutTables.hpp"
#include "Ui/Shared/BackupRowView.hpp"
#include "Ui/Toolbar/ToolbarCheckboxView.hpp"
#include "Ui/Toolbar/ToolbarSplitPopUpView.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"
#include "Ui/Toolbar/ToolbarView.hpp"

namespace Main::Ui::ResourceChecks {
namespace {

using FileResource::LayoutName;
using ::testing::IsEmpty;

std::filesystem::path SourceRoot() { return std::filesystem::path(QUORVANE_TOOLS_DIR).parent_path(); }

// A toolbar view that places its own parts: its parts and its (empty) flags.
template <class Make>
std::function<LayoutTables()> OwnParts(Make make) {
  return [make] {
    std::shared_ptr<View> const view = make();
    auto const* parts = dynamic_cast<NamedSubviewsMixin const*>(view.get());
    return LayoutTables{view, parts->GetNamedViews().GetForward(), parts->GetLayoutFlags()};
  };
}

// The Files screen as the primary window makes it; nothing reaches the core
// before the screen is engaged.
struct NoFilesOwner : Places::ControllerDelegate {
  StackController* PlacesController_GetFilesStackController() override { return nullptr; }
  void PlacesController_ShowBackingUpFinishedWithErrorsAlert(String const&, String const&) override {}
  void PlacesController_ShowAlert(String const&, String const&) override {}
  void PlacesController_UpdateNavigator() override {}
};

LayoutTables PlacesLayoutTables() {
  struct Owner {
    std::shared_ptr<NoFilesOwner> delegate = std::make_shared<NoFilesOwner>();
    std::shared_ptr<Places::Controller> screen;
  };
  auto owner = std::make_shared<Owner>();
  owner->screen = Places::ControllerImp::Make(owner->delegate, [] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<Places::ControllerImp*>(owner->screen.get());
  return LayoutTables{owner, imp->GetViews(), imp->GetFlags()};
}

// A row of the Files list, before any item is shown in it.
LayoutTables PlacesRowLayoutTables() {
  std::shared_ptr<Places::DefaultRowView> row =
      Places::DefaultRowViewImp::Make([] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<Places::DefaultRowViewImp*>(row.get());
  return LayoutTables{row, imp->GetViews(), imp->GetFlags()};
}

// The New Item sheet as the Files screen makes it, before it is engaged.
struct NoNewPlaceOwner : NewPlace::ControllerDelegate {
  void NewPlaceController_Close() override {}
  void NewPlaceController_HandlePlaceAdded(Core::PlaceId) override {}
};

LayoutTables NewPlaceLayoutTables() {
  struct Owner {
    std::shared_ptr<NoNewPlaceOwner> delegate = std::make_shared<NoNewPlaceOwner>();
    std::shared_ptr<NewPlace::Controller> sheet;
  };
  auto owner = std::make_shared<Owner>();
  owner->sheet = NewPlace::ControllerImp::Make(owner->delegate, [] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<NewPlace::ControllerImp*>(owner->sheet.get());
  return LayoutTables{owner, imp->GetViews(), imp->GetFlags()};
}

// The pruning sheet as the History screen makes it, before it is engaged.
struct NoPruningOwner : Pruning::ControllerDelegate {
  void PruningController_HandleFinished() override {}
};

LayoutTables PruningLayoutTables() {
  struct Owner {
    std::shared_ptr<NoPruningOwner> delegate = std::make_shared<NoPruningOwner>();
    std::shared_ptr<Pruning::Controller> sheet;
  };
  auto owner = std::make_shared<Owner>();
  owner->sheet = Pruning::ControllerImp::Make(owner->delegate, [] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<Pruning::ControllerImp*>(owner->sheet.get());
  return LayoutTables{owner, imp->GetViews(), imp->GetFlags()};
}

// The History screen as the primary window makes it; nothing reaches the
// core before the screen is engaged.
struct NoHistoryOwner : History::ControllerDelegate {};

LayoutTables HistoryLayoutTables() {
  struct Owner {
    std::shared_ptr<NoHistoryOwner> delegate = std::make_shared<NoHistoryOwner>();
    std::shared_ptr<History::Controller> screen;
  };
  auto owner = std::make_shared<Owner>();
  owner->screen = History::ControllerImp::Make(owner->delegate, [] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<History::ControllerImp*>(owner->screen.get());
  return LayoutTables{owner, imp->GetViews(), imp->GetFlags()};
}

// An item's settings segment as the item screen makes it, before it is engaged.
struct NoItemScreen : ExistingPlace::SettingsControllerDelegate {
  void SettingsController_SetIntermediateTitle(String const&) override {}
};

LayoutTables ItemSettingsLayoutTables() {
  struct Owner {
    std::shared_ptr<NoItemScreen> delegate = std::make_shared<NoItemScreen>();
    std::shared_ptr<ExistingPlace::SettingsController> form;
  };
  auto owner = std::make_shared<Owner>();
  owner->form = ExistingPlace::SettingsController::Create(owner->delegate,
                                                          [] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<ExistingPlace::SettingsControllerImp*>(owner->form.get());
  return LayoutTables{owner, imp->GetViews(), imp->GetFlags()};
}

// An item's backups segment as the item screen makes it; nothing reaches the
// core before the segment is engaged.
struct NoBackupsOwner : ExistingPlace::BackupsControllerDelegate {
  std::shared_ptr<ToolbarButtonView::Holder> BackupsController_GetPruneButtonHolder() override { return nullptr; }
};

LayoutTables ItemBackupsLayoutTables() {
  struct Owner {
    std::shared_ptr<NoBackupsOwner> delegate = std::make_shared<NoBackupsOwner>();
    std::shared_ptr<ExistingPlace::BackupsController> segment;
  };
  auto owner = std::make_shared<Owner>();
  owner->segment = ExistingPlace::BackupsControllerImp::Make(owner->delegate,
                                                             [] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<ExistingPlace::BackupsControllerImp*>(owner->segment.get());
  return LayoutTables{owner, imp->GetViews(), imp->GetFlags()};
}

// A row of the History list, before any backup is shown in it.
LayoutTables HistoryRowLayoutTables() {
  std::shared_ptr<View> row = History::DefaultRowViewImp::Make([] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<History::DefaultRowViewImp*>(row.get());
  return LayoutTables{row, imp->GetViews(), imp->GetFlags()};
}

// A row of an item's backups list, before any backup is shown in it.
LayoutTables BackupRowLayoutTables() {
  std::shared_ptr<View> row = ExistingPlace::BackupRowViewImp::Make();
  auto* imp = dynamic_cast<ExistingPlace::BackupRowViewImp*>(row.get());
  return LayoutTables{row, imp->GetViews(), imp->GetFlags()};
}

// A day header of the History list, before any day is shown in it.
LayoutTables HistorySectionHeaderLayoutTables() {
  std::shared_ptr<View> header = History::DefaultSectionHeaderViewImp::Make();
  auto* imp = dynamic_cast<History::DefaultSectionHeaderViewImp*>(header.get());
  return LayoutTables{header, imp->GetViews(), imp->GetFlags()};
}

// Every shipped layout and its owning class. Each screen, sheet or row that
// lands with a layout adds its entry here: the layout's name, the views and
// flags maps its class makes (or the class itself, engaged, handing out its
// maps), the flags it changes at run time, the views it never lets this
// layout place, and for a fixed-width sheet its width.
std::vector<ShippedLayout> ShippedLayouts() {
  return {
      {LayoutName("ToolbarView-Top.layout"), OwnParts(ToolbarView::InstanceImp::Make), {}, {}, {}},
      {LayoutName("ToolbarView-Bottom.layout"), OwnParts(ToolbarView::InstanceImp::Make), {}, {}, {}},
      {LayoutName("ToolbarSplitPopUpView.layout"), OwnParts(ToolbarSplitPopUpViewImp::Make), {}, {}, {}},
      {LayoutName("ToolbarCheckboxView.layout"), OwnParts(ToolbarCheckboxViewImp::Make), {}, {}, {}},
      {LayoutName("Primary.layout"), NavigatorTesting::PrimaryLayoutTables, {}, {}, {}},
      {LayoutName("Navigator.layout"), NavigatorTesting::NavigatorLayoutTables, {"BackingUp", "Extracting"}, {}, {}},
      {LayoutName("Navigator-DefaultRow.layout"), NavigatorTesting::RowLayoutTables, {}, {}, {}},
      {LayoutName("KeySetup-Initial.layout"), KeySetup::Testing::InitialLayoutTables, {"NewWarning"}, {}, 500},
      {LayoutName("KeySetup-New.layout"), KeySetup::Testing::NewLayoutTables, {"Error"}, {}, 500},
      {LayoutName("KeySetup-Import.layout"), KeySetup::Testing::ImportLayoutTables, {}, {}, 500},
      {LayoutName("KeySetup-Export.layout"), KeySetup::Testing::ExportLayoutTables, {}, {}, 500},
      {LayoutName("About.layout"), About::Testing::AboutLayoutTables, {}, {}, 400},
      {LayoutName("KeySetup-Settings.layout"), KeySetup::Testing::SettingsSectionLayoutTables,
       {"Missing", "Present", "Unavailable"}, {}, {}},
      {LayoutName("Settings.layout"), Settings::Testing::SettingsLayoutTables, {}, {}, {}},
      {LayoutName("Places.layout"), PlacesLayoutTables, {"ShowErrorsButtonVisible"}, {}, {}},
      {LayoutName("Places-DefaultRow.layout"), PlacesRowLayoutTables, {"Warning"}, {}, {}},
      {LayoutName("NewPlace.layout"), NewPlaceLayoutTables, {"SourceWarning", "DestinationWarning"}, {}, 500},
      {LayoutName("Pruning.layout"), PruningLayoutTables, {}, {}, 500},
      {LayoutName("History.layout"), HistoryLayoutTables, {}, {}, {}},
      {LayoutName("History-DefaultRow.layout"), HistoryRowLayoutTables, {}, {}, {}},
      {LayoutName("ExistingPlace-BackupRowView.layout"), BackupRowLayoutTables, {}, {}, {}},
      {LayoutName("History-DefaultSectionHeader.layout"), HistorySectionHeaderLayoutTables, {}, {}, {}},
      {LayoutName("ExistingPlace.layout"), ExistingPlace::Testing::ItemScreenLayoutTables, {}, {}, {}},
      {LayoutName("ExistingPlace-Settings.layout"), ItemSettingsLayoutTables, {"SourceWarning", "DestinationWarning"}, {}, {}},
      {LayoutName("ExistingPlace-Backups.layout"), ItemBackupsLayoutTables, {}, {}, {}},
  };
}

// The program itself: every layout text in App/Resources/Layouts has its
// class, and compiles with it under every combination of its flags.
TEST(ShippedLayoutsTest, EveryShippedLayoutCompilesWithItsClass) {
  std::filesystem::path const sources = SourceRoot() / "App/Resources/Layouts";
  std::string const resources = Main::Testing::BuiltResources();
  // The classes draw with the theme's images: the built catalogue is the application's.
  ToolbarTesting::BuiltResourcesScope builtResources;
  Testing::AnimatorScope animator;
  EXPECT_THAT(CheckShippedLayouts(ShippedLayouts(), sources, resources), IsEmpty());
}

}  // namespace
}  // namespace Main::Ui::ResourceChecks
