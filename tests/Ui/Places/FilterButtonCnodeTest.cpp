// The Files screen's filter button node over real items, selection and
// settings nodes: what the button shows, the filter mode it sets from the
// user's choices and the main menu's "Toggle", and the way back to "Show All"
// when the selection empties.
#include <gtest/gtest.h>

#include <QMenu>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "PlacesViewNodesTestSupport.hpp"
#include "Toolkit/Menu/Menu.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/Places/FilterButtonCnode.hpp"
#include "Ui/Places/SettingsCnode.hpp"
#include "Ui/Toolbar/ToolbarSplitPopUpView.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::Places {
namespace {

using PlacesTesting::TestCore;

class FakeScreen final : public FilterButtonCnodeDelegate {
 public:
  std::shared_ptr<SettingsCnode> FilterButtonCnode_GetSettingsCnode() override { return settings; }
  void FilterButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    names.push_back(name.GetStdString());
    views.push_back(view);
    if (root) {
      root->AddSubviewPtr(view.get());
    }
  }

  std::shared_ptr<SettingsCnode> settings = SettingsCnodeImp::Make();
  View* root = nullptr;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<View>> views;
};

// Hears "FilterMode" as the list node does, with the origin of each change.
class ModeListener final : public Changeflow::NodeBase, public virtual Interface {
 public:
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const&,
                               Main::String const&, Main::String const&, Changeflow::SignalData const&) override {
    origins.push_back(context.GetOrigin());
  }
  std::vector<std::shared_ptr<Changeflow::NodeBase>> origins;
};

// Public: the tables' steps reach into it.
class FilterButtonCnodeTest : public ToolbarTesting::ToolbarTest {
 public:
  void SetUp() override {
    ToolbarTest::SetUp();
    screen->root = first.root.get();
    node = FilterButtonCnodeImp::Make(screen, core->Getter());
    imp = dynamic_cast<FilterButtonCnodeImp*>(node.get());
    imp->GetButton()->SetFramePt(Rect{{10, 10}, {60, 28}});
    ToolbarTesting::RunLayoutPasses();
    screen->settings->AddListener(listener, SettingsCnode::Signal_FilterMode());
    a = core->AddPlace("A");
    b = core->AddPlace("B");
  }
  void TearDown() override { QMenuOf()->close(); }

  // The screen engages the settings node first.
  void Engage() {
    screen->settings->Engage();
    node->Engage();
  }
  ToolbarSplitPopUpView& Button() const { return *imp->GetButton(); }
  QMenu* QMenuOf() const {
    return MenuImpFromMenu(dynamic_cast<ToolbarSplitPopUpViewImp&>(Button()).GetMenu())->GetNativeMenu();
  }
  // The user's choice of a menu item, or a click on the left part.
  void Choose(long long item) const {
    Menu* menu = dynamic_cast<ToolbarSplitPopUpViewImp&>(Button()).GetMenu();
    MenuImpFromMenu(menu)->GetItemById(item).nativeItem->trigger();
  }
  void ClickLeft() const {
    auto& control = dynamic_cast<ToolbarSplitPopUpViewImp&>(Button());
    QWidget* left = Testing::WidgetOf(control.GetNamedViews().Get(Main::String("LeftCustomButton")));
    Testing::SendLeftClick(left, QPointF(left->rect().center()));
  }
  FilterMode Mode() const { return screen->settings->GetFilterMode(); }
  // Mode, shown item and enabled state in one line, for readable failures.
  std::string Shown() const {
    return "mode " + std::to_string(Mode()) + ", item " + std::to_string(Button().GetMode()) +
           (Button().IsEnabled() ? ", enabled" : ", disabled");
  }

  std::shared_ptr<TestCore> core = TestCore::Make();
  std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
  std::shared_ptr<ModeListener> listener = std::make_shared<ModeListener>();
  std::shared_ptr<FilterButtonCnode> node;
  FilterButtonCnodeImp* imp = nullptr;
  int64_t a = 0;
  int64_t b = 0;
};

TEST_F(FilterButtonCnodeTest, HandsOverTheButtonAndItsCaption) {
  ASSERT_EQ(screen->names, (std::vector<std::string>{"FilterButton", "FilterButtonLabel"}));
  EXPECT_EQ(screen->views[0].get(), static_cast<View*>(imp->GetButton()));
  EXPECT_EQ(screen->views[1], Button().GetLabelView());
  EXPECT_EQ(Button().GetLabelView()->GetText().GetStdString(), "Filter");
  auto& control = dynamic_cast<ToolbarSplitPopUpViewImp&>(Button());
  std::vector<std::string> titles;
  for (MenuImp::Item const& item : MenuImpFromMenu(control.GetMenu())->GetItems()) {
    titles.push_back(std::to_string(item.id) + " " + item.title.GetStdString());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"0 Show All", "1 Show Selected Only"}));
}

// The button is enabled exactly while something is selected. Emptying the
// selection under "Show Selected Only" goes back to "Show All" in a change of
// the node's own, which the list hears; under "Show All", or while something
// stays selected, the mode is left alone.
TEST_F(FilterButtonCnodeTest, FollowsTheSelectionAndGoesBackToShowAllWhenItEmpties) {
  Engage();
  EXPECT_EQ(Shown(), "mode 0, item 0, disabled");
  EXPECT_FALSE(node->IsToggleEnabled());
  core->Select(a);
  EXPECT_EQ(Shown(), "mode 0, item 0, enabled");
  EXPECT_TRUE(node->IsToggleEnabled());
  core->Select(b);
  Choose(1);
  EXPECT_EQ(Shown(), "mode 1, item 1, enabled");

  // One of two deselected: still filtered.
  {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    core->selection->Deselect(*context, a);
  }
  EXPECT_EQ(Shown(), "mode 1, item 1, enabled");
  // The last one, by deleting the item: the selection follows the items.
  core->DeletePlace(b);
  EXPECT_EQ(Shown(), "mode 0, item 0, disabled");
  std::shared_ptr<Changeflow::NodeBase> const self = node;
  EXPECT_EQ(listener->origins, (std::vector<std::shared_ptr<Changeflow::NodeBase>>{self, self}));

  // Emptied under "Show All": nothing to announce.
  core->Select(a);
  core->DeselectAll();
  EXPECT_EQ(Shown(), "mode 0, item 0, disabled");
  EXPECT_EQ(listener->origins.size(), 2u);
  node->Disengage();
}

// The user's choices (menu items and the left part) and the main menu's
// "Toggle" set the mode in changes of the node's own; choosing the item
// already shown changes nothing.
TEST_F(FilterButtonCnodeTest, ChoicesAndToggleSetTheModeOnce) {
  struct Step {
    char const* what;
    std::function<void(FilterButtonCnodeTest&)> run;
    char const* shown;
    size_t announced;
  };
  Step const steps[] = {
      {"menu: Show Selected Only", [](FilterButtonCnodeTest& t) { t.Choose(1); }, "mode 1, item 1, enabled", 1},
      {"menu: Show Selected Only again", [](FilterButtonCnodeTest& t) { t.Choose(1); }, "mode 1, item 1, enabled", 1},
      {"left part", [](FilterButtonCnodeTest& t) { t.ClickLeft(); }, "mode 0, item 0, enabled", 2},
      {"left part", [](FilterButtonCnodeTest& t) { t.ClickLeft(); }, "mode 1, item 1, enabled", 3},
      {"menu: Show All", [](FilterButtonCnodeTest& t) { t.Choose(0); }, "mode 0, item 0, enabled", 4},
      {"menu: Show All again", [](FilterButtonCnodeTest& t) { t.Choose(0); }, "mode 0, item 0, enabled", 4},
      {"Toggle", [](FilterButtonCnodeTest& t) { t.node->Toggle(); }, "mode 1, item 1, enabled", 5},
      {"Toggle", [](FilterButtonCnodeTest& t) { t.node->Toggle(); }, "mode 0, item 0, enabled", 6},
      // A report of the item the settings already hold (the view and the
      // settings cannot disagree otherwise).
      {"report of the same mode",
       [](FilterButtonCnodeTest& t) { t.imp->ToolbarSplitPopUpView_HandleModeChanged(nullptr); },
       "mode 0, item 0, enabled", 6},
  };
  core->Select(a);
  Engage();
  std::shared_ptr<Changeflow::NodeBase> const self = node;
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    step.run(*this);
    EXPECT_EQ(Shown(), step.shown);
    EXPECT_EQ(listener->origins.size(), step.announced);
  }
  EXPECT_EQ(listener->origins, std::vector<std::shared_ptr<Changeflow::NodeBase>>(6, self));
  node->Disengage();
}

// A change of the mode by someone else (the screen's machine after a run) and
// the settings node's silent reset at each engaging both show on the button.
TEST_F(FilterButtonCnodeTest, ShowsTheModeOthersSet) {
  core->Select(a);
  Engage();
  node->Toggle();
  ASSERT_EQ(Button().GetMode(), 1u);
  {
    auto const other = std::make_shared<PlacesTesting::OtherNode>();
    Changeflow::ContextPtr const context = Changeflow::MakeContext(other);
    screen->settings->SetFilterMode(*context, kFilterModeAll);
  }
  EXPECT_EQ(Shown(), "mode 0, item 0, enabled");
  node->Toggle();
  node->Disengage();

  // Disengaged, the node hears nothing; engaged again it starts from "Show All".
  core->DeselectAll();
  EXPECT_EQ(Shown(), "mode 1, item 1, enabled");
  Engage();
  EXPECT_EQ(Shown(), "mode 0, item 0, disabled");
  node->Disengage();
}

TEST(FilterButtonCnodeDeathTest, BrokenPreconditionsStopTheProgram) {
  struct Fixture {
    Fixture() {
      node = FilterButtonCnodeImp::Make(screen, core->Getter());
      imp = dynamic_cast<FilterButtonCnodeImp*>(node.get());
    }
    void Signal(std::shared_ptr<Changeflow::NodeBase> const& source, Main::String const& name) {
      PlacesTesting::HandSignal(*imp, source, name, name);
    }
    ToolbarTesting::BuiltResourcesScope resources;
    std::shared_ptr<TestCore> core = TestCore::Make();
    std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
    std::shared_ptr<FilterButtonCnode> node;
    FilterButtonCnodeImp* imp = nullptr;
  };
  PlacesTesting::ExpectEachStopsTheProgram({
      {"empty delegate",
       [] {
         ToolbarTesting::BuiltResourcesScope resources;
         auto core = TestCore::Make();
         FilterButtonCnodeImp::Make(std::weak_ptr<FilterButtonCnodeDelegate>(), core->Getter());
       }},
      {"delegate gone when the settings are needed",
       [] {
         Fixture f;
         f.screen.reset();
         f.node->Toggle();
       }},
      {"no settings node",
       [] {
         Fixture f;
         f.screen->settings.reset();
         f.node->Engage();
       }},
      {"signal from another node",
       [] {
         Fixture f;
         f.node->Engage();
         f.Signal(std::make_shared<PlacesTesting::OtherNode>(), SettingsCnode::Signal_FilterMode());
       }},
      {"selection signal other than .Generic",
       [] {
         Fixture f;
         f.node->Engage();
         f.Signal(f.core->selection, SettingsCnode::Signal_FilterMode());
       }},
      {"settings signal other than FilterMode",
       [] {
         Fixture f;
         f.node->Engage();
         f.Signal(f.screen->settings, Changeflow::GenericSignalName());
       }},
  });
}

}  // namespace
}  // namespace Main::Ui::Places
