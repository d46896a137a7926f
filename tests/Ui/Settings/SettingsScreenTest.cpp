// The Settings screen in a plain window over an in-memory keyring item: its
// bar and its one segment, the secret-key section it installs, engages,
// refreshes and takes down, and its broken preconditions.
#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Toolkit/Controls/NativeSegmentorView.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/Settings/SettingsController.hpp"

namespace Main::Ui::Settings {
namespace {

// Adds nothing to ControllerDelegate: Create only needs a delegate that is not null (the death
// test below stops on nullptr), and these tests never check what it is told.
struct PrimaryStandIn : ControllerDelegate {};

class SettingsScreenTest : public ::testing::Test {
 protected:
  SettingsScreenTest() {
    Core::IsSodiumInitialized();
    // Set before the screen is made, so every read of the key goes to this store and is counted in
    // store->reads; the first test shows that creating the screen alone reads nothing.
    Core::Keychain::SetItemStore(store);
    core->keyManager = Core::KeyManager::MakeCnode();
    screen = Controller::Create(primary, core);
    // The host window gives the screen a root to lay out in, so the frame checks below have real
    // sizes.
    window = MakeShared<KeySetup::Testing::HostWindow>(screen);
    window->Show();
  }
  ~SettingsScreenTest() override {
    // Most tests end with the screen engaged; disengaging here takes the section down before the
    // window closes.
    if (screen->IsEngaged()) {
      screen->Disengage();
    }
    window->Close();
    // Leaves the keychain with no item store, so this fixture's store is not used once the fixture
    // is gone.
    Core::Keychain::SetItemStore(nullptr);
  }

  ControllerImp* Imp() { return dynamic_cast<ControllerImp*>(screen.get()); }
  KeySetup::Settings::ControllerImp* Section() {
    return dynamic_cast<KeySetup::Settings::ControllerImp*>(Imp()->GetKeySettingsSectionQ());
  }
  bool IsSubcontroller(Ui::Controller* controller) {
    // Compares by pointer with each child the screen holds, so a section that was taken down but
    // still exists is reported as absent.
    for (auto const& child : Imp()->GetSubcontrollers()) {
      if (child.get() == controller) {
        return true;
      }
    }
    return false;
  }
  // The installed section as the layout and the controller tree see it.
  void ExpectInstalled(Ui::Controller* section) {
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(Imp()->GetInstalledSegmentControllerQ(), section);
    EXPECT_TRUE(section->IsEngaged());
    EXPECT_TRUE(IsSubcontroller(section));
    ASSERT_TRUE(Imp()->GetViews().contains(String("Contents")));
    EXPECT_EQ(Imp()->GetViews().at(String("Contents")), section->GetRootView());
    // Engage selects the screen's only segment, index 0; with no selection the optional is empty,
    // as in the first test.
    EXPECT_EQ(Imp()->GetSegmentor()->GetSelectedItemIndexQ(), std::optional<int64_t>(0));
  }

  ToolbarTesting::BuiltResourcesScope resources;
  Ui::Testing::AnimatorScope animator;
  // reads goes up by one each time the section reads the key, which tells an engage or refresh
  // apart from a no-op.
  std::shared_ptr<Main::Testing::InMemoryItemStore> store = std::make_shared<Main::Testing::InMemoryItemStore>();
  std::shared_ptr<KeySetup::Testing::FakeCore> core = std::make_shared<KeySetup::Testing::FakeCore>();
  std::shared_ptr<PrimaryStandIn> primary = std::make_shared<PrimaryStandIn>();
  std::shared_ptr<Controller> screen;
  std::shared_ptr<KeySetup::Testing::HostWindow> window;
};

TEST_F(SettingsScreenTest, MadeWithItsBarAndOneSegmentAndNoSectionYet) {
  EXPECT_EQ(Imp()->GetSegmentor()->GetTitles(), std::vector<String>{String("Secret Key")});
  EXPECT_FALSE(Imp()->GetSegmentor()->GetSelectedItemIndexQ().has_value());
  EXPECT_EQ(Imp()->GetToolbar()->GetKind(), ToolbarView::Kind::Top);
  EXPECT_EQ(Imp()->GetViews().at(String("TopToolbar")), Imp()->GetToolbar());
  EXPECT_EQ(Imp()->GetViews().at(String("Segmentor")), Imp()->GetSegmentor());
  EXPECT_FALSE(Imp()->GetViews().contains(String("Contents")));
  EXPECT_TRUE(Imp()->GetFlags().empty());
  EXPECT_EQ(Imp()->GetKeySettingsSectionQ(), nullptr);
  // Made but never engaged, so nothing has read the keychain yet.
  EXPECT_EQ(store->reads, 0);
}

// The section reads the key on engage and again on each refresh; the layout
// puts the bar on top, the segments centred on it and the section below.
TEST_F(SettingsScreenTest, EngageInstallsTheSectionAndRefreshPassesOn) {
  screen->Engage();
  ExpectInstalled(Section());
  // One read for the engage, then one more for the refresh: 1, then 2.
  EXPECT_EQ(store->reads, 1);
  EXPECT_TRUE(Section()->GetFlags().at(String("Missing")));
  screen->Refresh();
  EXPECT_EQ(store->reads, 2);

  // Frames are only set by layout, so it runs before any frame is read.
  window->GetRootView()->LayoutSubtreeIfNeeded();
  Rect const bounds = screen->GetRootView()->GetBoundsPt();
  Rect const bar = Imp()->GetToolbar()->GetFramePt();
  Rect const segments = Imp()->GetSegmentor()->GetFramePt();
  Rect const contents = Section()->GetRootView()->GetFramePt();
  EXPECT_DOUBLE_EQ(bar.origin.y, 0);
  EXPECT_DOUBLE_EQ(bar.size.width, bounds.size.width);
  EXPECT_GT(bar.size.height, segments.size.height);
  // Centred within one point: the segments' midpoint must lie within 1 of half the screen's width,
  // for example 374 to 376 on a 750-point screen.
  EXPECT_NEAR(segments.origin.x + segments.size.width / 2, bounds.size.width / 2, 1);
  EXPECT_NEAR(segments.origin.y + segments.size.height / 2, bar.size.height / 2, 1);
  // The section starts right under the bar and reaches the bottom edge, so nothing sits between or
  // below them.
  EXPECT_DOUBLE_EQ(contents.origin.y, bar.origin.y + bar.size.height);
  EXPECT_DOUBLE_EQ(contents.origin.y + contents.size.height, bounds.size.height);
  EXPECT_DOUBLE_EQ(contents.size.width, bounds.size.width);
}

TEST_F(SettingsScreenTest, DisengageTakesTheSectionDownAndTheNextEngageBringsTheSameBack) {
  screen->Engage();
  KeySetup::Settings::Controller* const section = Imp()->GetKeySettingsSectionQ();
  screen->Disengage();
  // The section object is kept after disengage; only its engagement, its place among the children
  // and the "Contents" view go away.
  EXPECT_FALSE(section->IsEngaged());
  EXPECT_EQ(Imp()->GetInstalledSegmentControllerQ(), nullptr);
  EXPECT_FALSE(IsSubcontroller(section));
  EXPECT_FALSE(Imp()->GetViews().contains(String("Contents")));

  // A key made meanwhile shows on the next engage, in the same section.
  ASSERT_EQ(core->keyManager->CreateKey().code, Core::Keychain::Success);
  // Unloaded so that the next engage has to read the stored key again to show it as present.
  core->keyManager->UnloadKey();
  // Cleared so that the index 0 which ExpectInstalled checks has to come from this engage and not
  // from the earlier one.
  Imp()->GetSegmentor()->SetSelectedItemIndexQ(std::nullopt);
  screen->Engage();
  // The same section pointer as before: engaging again reuses it rather than building a new one.
  EXPECT_EQ(Imp()->GetKeySettingsSectionQ(), section);
  ExpectInstalled(section);
  EXPECT_TRUE(Section()->GetFlags().at(String("Present")));
}

// A click on the selected segment reports nothing: the section stays as it
// is. A reported selection installs the section afresh.
TEST_F(SettingsScreenTest, TheSelectedSegmentClickedAgainChangesNothing) {
  screen->Engage();
  window->GetRootView()->LayoutSubtreeIfNeeded();
  KeySetup::Settings::Controller* const section = Imp()->GetKeySettingsSectionQ();
  int const reads = store->reads;
  auto* native = static_cast<NativeSegmentorView*>(Ui::Testing::WidgetOf(Imp()->GetSegmentor()));
  // A real left click at the centre of segment 0 on the native widget; processEvents delivers it
  // before the checks.
  Ui::Testing::SendLeftClick(native, native->ComputeSegmentRect(0).center());
  QApplication::processEvents();
  ExpectInstalled(section);
  // No extra read, so the click did not reinstall or re-engage the section.
  EXPECT_EQ(store->reads, reads);

  // Calling the handler directly stands for a reported selection: the section is installed again
  // and reads the key once more.
  Imp()->HandleSegmentorViewSelectionChange(Imp()->GetSegmentor());
  ExpectInstalled(section);
  EXPECT_EQ(store->reads, reads + 1) << "engaged again";
}

TEST(SettingsScreenDeathTest, BrokenPreconditionsStopTheProgram) {
  struct Case {
    char const* what;
    std::function<void(std::shared_ptr<KeySetup::Testing::FakeCore> const&)> run;
  };
  std::vector<Case> const cases = {
      {"no delegate", [](auto const& core) { Controller::Create(nullptr, core); }},
      {"no core", [](auto const&) { Controller::Create(std::make_shared<PrimaryStandIn>(), nullptr); }},
      {"another segmented control",
       [](auto const& core) {
         auto primary = std::make_shared<PrimaryStandIn>();
         std::shared_ptr<Controller> screen = Controller::Create(primary, core);
         // A segmentor the screen does not own, handed to its selection handler.
         std::shared_ptr<SegmentorView::Instance> other = SegmentorView::Make();
         dynamic_cast<ControllerImp*>(screen.get())->HandleSegmentorViewSelectionChange(other.get());
       }},
      {"a selection while nothing is installed",
       [](auto const& core) {
         auto primary = std::make_shared<PrimaryStandIn>();
         std::shared_ptr<Controller> screen = Controller::Create(primary, core);
         auto* imp = dynamic_cast<ControllerImp*>(screen.get());
         // A selection is set and reported before any engage, so the handler finds no section
         // installed.
         imp->GetSegmentor()->SetSelectedItemIndexQ(0);
         imp->HandleSegmentorViewSelectionChange(imp->GetSegmentor());
       }},
  };
  for (Case const& c : cases) {
    // Puts the case's name on any failure, since all cases share one death expectation.
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          ToolbarTesting::BuiltResourcesScope resources;
          Ui::Testing::AnimatorScope animator;
          Core::IsSodiumInitialized();
          auto store = std::make_shared<Main::Testing::InMemoryItemStore>();
          Core::Keychain::SetItemStore(store);
          auto core = std::make_shared<KeySetup::Testing::FakeCore>();
          core->keyManager = Core::KeyManager::MakeCnode();
          c.run(core);
        },
        "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui::Settings
