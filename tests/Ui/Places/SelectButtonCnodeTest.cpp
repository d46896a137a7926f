// The Files screen's select button node: its state over (selected or running
// items, items, backuper phase), what the user's clicks, menu choices and the
// main menu's "Select All" do to the selection, over real items and selection
// nodes with a backuper whose phase the test sets; and the Files screen's two
// toolbar nodes together over the real core.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "PlacesViewNodesTestSupport.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Toolkit/Menu/Menu.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/Places/FilterButtonCnode.hpp"
#include "Ui/Places/SelectButtonCnode.hpp"
#include "Ui/Places/SettingsCnode.hpp"
#include "Ui/Toolbar/ToolbarCheckboxView.hpp"
#include "Ui/Toolbar/ToolbarSplitPopUpView.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::Places {
namespace {

using CheckboxView::State;
using Core::Backuper::Phase;
using PlacesTesting::TestCore;

// A backuper with a phase and a run of the test's choosing; the node may ask
// for nothing else.
class RunBackuper final : public Main::Testing::FaultingBackuper {
 public:
  Phase phase = Phase::Idle;
  int64_t runTotal = 0;

  Phase GetPhase() override { return phase; }
  int64_t GetPlaceCount() override {
    // The real node's query checks its phase; so does this one.
    CHECK(phase != Phase::Idle);
    return runTotal;
  }
  // Sets the phase, then announces it from outside the screen.
  void Enter(Phase newPhase, Main::String const& signal) {
    phase = newPhase;
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    EmitWithoutData(*context, signal);
  }
};

// The items and the selection of a TestCore with the backuper above.
class RunCore final : public Main::Testing::FaultingInstance {
 public:
  std::shared_ptr<TestCore> base = TestCore::Make();
  std::shared_ptr<RunBackuper> backuper = std::make_shared<RunBackuper>();

  CoreGetter Getter() {
    return [this] { return static_cast<Core::Instance*>(this); };
  }

  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return base->places; }
  std::shared_ptr<Core::SelectedPlacesCnode> GetSelectedPlacesCnode() override { return base->selection; }
  bool HasBackuperCnode() override { return true; }
  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return backuper; }
  FileSystem::Path const& GetDataFolderPath() override { return base->GetDataFolderPath(); }
};

// The screen's side of both toolbar nodes: their views go into a root view.
class FakeScreen final : public SelectButtonCnodeDelegate, public FilterButtonCnodeDelegate {
 public:
  void SelectButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    Add(view, name);
  }
  std::shared_ptr<SettingsCnode> FilterButtonCnode_GetSettingsCnode() override { return settings; }
  void FilterButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    Add(view, name);
  }

  std::shared_ptr<SettingsCnode> settings = SettingsCnodeImp::Make();
  View* root = nullptr;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<View>> views;

 private:
  void Add(std::shared_ptr<View> const& view, Main::String const& name) {
    names.push_back(name.GetStdString());
    views.push_back(view);
    if (root) {
      root->AddSubviewPtr(view.get());
    }
  }
};

// Hears the selection as the list does, with the origin of each change.
class OriginRecorder final : public Changeflow::NodeBase, public virtual Interface {
 public:
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const&,
                               Main::String const&, Main::String const&, Changeflow::SignalData const&) override {
    origins.push_back(context.GetOrigin());
  }
  std::vector<std::shared_ptr<Changeflow::NodeBase>> origins;
};

std::string StateText(State state) {
  switch (state) {
    case State::Off:
      return "off";
    case State::On:
      return "on";
    case State::Mixed:
      return "mixed";
  }
  return "?";
}

std::string Describe(ToolbarCheckboxView& box) {
  return StateText(box.GetState()) + (box.IsEnabled() ? ", enabled" : ", disabled");
}

QWidget* PartWidget(NamedSubviewsMixin const& control, char const* name) {
  return Testing::WidgetOf(control.GetNamedViews().Get(Main::String(name)));
}

// A real click in the middle of the box.
void ClickBox(ToolbarCheckboxView& box) {
  QWidget* widget = PartWidget(dynamic_cast<ToolbarCheckboxViewImp&>(box), "Checkbox");
  QPoint const middle = widget->rect().center();
  QWidget* const child = widget->childAt(middle);
  QWidget* const receiver = child != nullptr ? child : widget;
  Testing::SendLeftClick(receiver, receiver->mapFrom(widget, QPointF(middle)));
}

void ChooseFromMenu(ToolbarCheckboxView& box, long long item) {
  Menu* menu = dynamic_cast<ToolbarCheckboxViewImp&>(box).GetMenu();
  MenuImpFromMenu(menu)->GetItemById(item).nativeItem->trigger();
}

// Public: the tables' steps reach into it.
class SelectButtonCnodeTest : public ToolbarTesting::ToolbarTest {
 public:
  void SetUp() override {
    ToolbarTest::SetUp();
    screen->root = first.root.get();
    node = SelectButtonCnodeImp::Make(screen, core->Getter());
    imp = dynamic_cast<SelectButtonCnodeImp*>(node.get());
    Box().SetFramePt(Rect{{80, 10}, {52, 28}});
    ToolbarTesting::RunLayoutPasses();
    core->base->selection->AddListener(recorder, Changeflow::GenericSignalName());
  }

  ToolbarCheckboxView& Box() const { return *imp->GetButton(); }
  std::string Shown() const { return Describe(Box()); }
  int64_t SelectedCount() const { return core->base->selection->GetSelectedPlaceIds().GetCount(); }
  std::vector<int64_t> AddItems(int count) {
    std::vector<int64_t> ids;
    for (int i = 0; i < count; ++i) {
      ids.push_back(core->base->AddPlace("Item " + std::to_string(i)));
    }
    return ids;
  }

  std::shared_ptr<RunCore> core = std::make_shared<RunCore>();
  std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
  std::shared_ptr<OriginRecorder> recorder = std::make_shared<OriginRecorder>();
  std::shared_ptr<SelectButtonCnode> node;
  SelectButtonCnodeImp* imp = nullptr;
};

TEST_F(SelectButtonCnodeTest, HandsOverTheCheckboxAndItsCaption) {
  ASSERT_EQ(screen->names, (std::vector<std::string>{"SelectButton", "SelectButtonLabel"}));
  EXPECT_EQ(screen->views[0].get(), static_cast<View*>(imp->GetButton()));
  EXPECT_EQ(screen->views[1], Box().GetLabelView());
  EXPECT_EQ(Box().GetLabelView()->GetText().GetStdString(), "Select");
}

// The state over (n, m, phase): n selected items of m while idle, n items in
// the run while backing up or finalizing.
TEST_F(SelectButtonCnodeTest, StateFollowsTheSelectionWhileIdleAndTheRunOtherwise) {
  struct Case {
    Phase phase;
    int items;
    int selected;
    int running;
    char const* shown;
  };
  Case const cases[] = {
      {Phase::Idle, 0, 0, 0, "off, disabled"},
      {Phase::Idle, 3, 0, 0, "off, enabled"},
      {Phase::Idle, 3, 1, 0, "mixed, enabled"},
      {Phase::Idle, 3, 3, 0, "on, enabled"},
      {Phase::Idle, 1, 1, 0, "on, enabled"},
      {Phase::BackingUp, 5, 2, 2, "mixed, disabled"},
      {Phase::BackingUp, 5, 5, 5, "on, disabled"},
      {Phase::BackingUp, 1, 1, 1, "on, disabled"},
      // Finalizing: the items that left the selection after the run still count.
      {Phase::Finalizing, 5, 0, 2, "mixed, disabled"},
      {Phase::Finalizing, 2, 0, 2, "on, disabled"},
      // A run whose items were all deleted.
      {Phase::Finalizing, 0, 0, 0, "off, disabled"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << "phase " << static_cast<int>(c.phase) << ", " << c.items << " items, "
                                      << c.selected << " selected, " << c.running << " running");
    core->backuper->phase = Phase::Idle;
    core->base->DeselectAll();
    for (int64_t i = core->base->places->GetPlaceCount(); i > 0; --i) {
      core->base->DeletePlace(core->base->places->GetPlaceIdAt(0));
    }
    std::vector<int64_t> const ids = AddItems(c.items);
    for (int i = 0; i < c.selected; ++i) {
      core->base->Select(ids[i]);
    }
    core->backuper->phase = c.phase;
    core->backuper->runTotal = c.running;
    node->Engage();
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(node->IsSelectAllEnabled(), Box().IsEnabled());
    node->Disengage();
  }
  EXPECT_EQ(SelectStateFor(0, 0), State::Off);
  EXPECT_EQ(SelectStateFor(2, 1), State::On);
}

// The box follows items, selection and the backuper's two signals: disabled
// from the start of a run until the backuper is idle again.
TEST_F(SelectButtonCnodeTest, FollowsItsSourcesThroughARun) {
  std::vector<int64_t> const ids = AddItems(5);
  node->Engage();
  EXPECT_EQ(Shown(), "off, enabled");
  core->base->Select(ids[0]);
  core->base->Select(ids[1]);
  EXPECT_EQ(Shown(), "mixed, enabled");

  core->backuper->runTotal = 2;
  core->backuper->Enter(Phase::BackingUp, Core::Backuper::Cnode::Signal_BackingUpWillBegin());
  EXPECT_EQ(Shown(), "mixed, disabled");
  EXPECT_FALSE(node->IsSelectAllEnabled());
  // The backuper takes up items selected during the run.
  core->backuper->runTotal = 5;
  for (int i = 2; i < 5; ++i) {
    core->base->Select(ids[i]);
  }
  EXPECT_EQ(Shown(), "on, disabled");
  core->backuper->phase = Phase::Finalizing;
  core->base->DeselectAll();
  EXPECT_EQ(Shown(), "on, disabled");

  core->backuper->Enter(Phase::Idle, Core::Backuper::Cnode::Signal_DidBecomeIdle());
  EXPECT_EQ(Shown(), "off, enabled");
  core->base->Select(ids[4]);
  core->base->AddPlace("Late");
  core->base->DeletePlace(ids[0]);
  EXPECT_EQ(Shown(), "mixed, enabled");
  for (int i = 1; i < 5; ++i) {
    core->base->DeletePlace(ids[i]);
  }
  EXPECT_EQ(Shown(), "off, enabled") << "one unselected item left";
  core->base->DeletePlace(core->base->places->GetPlaceIdAt(0));
  EXPECT_EQ(Shown(), "off, disabled");
  node->Disengage();

  // Disengaged, it hears nothing.
  AddItems(1);
  EXPECT_EQ(Shown(), "off, disabled");
}

// The user's clicks and menu choices and the main menu's "Select All" act on
// the whole selection in changes of the node's own, which the list hears and
// the node does not: the box shows the result at once.
TEST_F(SelectButtonCnodeTest, UserActionsSelectOrDeselectEveryItem) {
  struct Step {
    char const* what;
    std::function<void(SelectButtonCnodeTest&)> run;
    int64_t selected;
    char const* shown;
    size_t changes;
  };
  Step const steps[] = {
      {"click from mixed", [](SelectButtonCnodeTest& t) { ClickBox(t.Box()); }, 3, "on, enabled", 1},
      {"click from on", [](SelectButtonCnodeTest& t) { ClickBox(t.Box()); }, 0, "off, enabled", 2},
      {"click from off", [](SelectButtonCnodeTest& t) { ClickBox(t.Box()); }, 3, "on, enabled", 3},
      {"menu: Deselect All", [](SelectButtonCnodeTest& t) { ChooseFromMenu(t.Box(), 1); }, 0, "off, enabled", 4},
      {"menu: Deselect All again", [](SelectButtonCnodeTest& t) { ChooseFromMenu(t.Box(), 1); }, 0, "off, enabled", 4},
      {"menu: Select All", [](SelectButtonCnodeTest& t) { ChooseFromMenu(t.Box(), 0); }, 3, "on, enabled", 5},
      {"main menu from on", [](SelectButtonCnodeTest& t) { t.node->ToggleSelectAll(); }, 0, "off, enabled", 6},
      {"main menu from off", [](SelectButtonCnodeTest& t) { t.node->ToggleSelectAll(); }, 3, "on, enabled", 7},
      {"one deselected elsewhere",
       [](SelectButtonCnodeTest& t) {
         Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
         t.core->base->selection->Deselect(*context, t.core->base->places->GetPlaceIdAt(1));
       },
       2, "mixed, enabled", 8},
      {"main menu from mixed", [](SelectButtonCnodeTest& t) { t.node->ToggleSelectAll(); }, 3, "on, enabled", 9},
      {"menu: Deselect All", [](SelectButtonCnodeTest& t) { ChooseFromMenu(t.Box(), 1); }, 0, "off, enabled", 10},
      {"menu: Select All from mixed",
       [](SelectButtonCnodeTest& t) {
         t.core->base->Select(t.core->base->places->GetPlaceIdAt(2));
         ChooseFromMenu(t.Box(), 0);
       },
       3, "on, enabled", 12},
  };
  std::vector<int64_t> const ids = AddItems(3);
  core->base->Select(ids[0]);
  recorder->origins.clear();
  node->Engage();
  ASSERT_EQ(Shown(), "mixed, enabled");
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    step.run(*this);
    EXPECT_EQ(SelectedCount(), step.selected);
    EXPECT_EQ(Shown(), step.shown);
    EXPECT_EQ(recorder->origins.size(), step.changes);
  }
  std::shared_ptr<Changeflow::NodeBase> const self = node;
  // The selection's own order: all three in list order.
  EXPECT_EQ(core->base->selection->GetSelectedPlaceIds().GetIds(), ids);
  EXPECT_EQ(recorder->origins, (std::vector<std::shared_ptr<Changeflow::NodeBase>>{
                                   self, self, self, self, self, self, self, nullptr, self, self, nullptr, self}));
  node->Disengage();
}

// Without items the box is off and disabled, and "Select All" has nothing to
// select: a call that comes anyway leaves the box off.
TEST_F(SelectButtonCnodeTest, WithoutItemsNothingIsSelected) {
  node->Engage();
  EXPECT_EQ(Shown(), "off, disabled");
  EXPECT_FALSE(node->IsSelectAllEnabled());
  node->ToggleSelectAll();
  Box().SetState(State::On);
  imp->ToolbarCheckboxView_HandleStateChanged(&Box());
  EXPECT_EQ(Shown(), "off, disabled");
  EXPECT_EQ(SelectedCount(), 0);
  EXPECT_TRUE(recorder->origins.empty());
  node->Disengage();
}

TEST(SelectButtonCnodeDeathTest, BrokenPreconditionsStopTheProgram) {
  struct Fixture {
    Fixture() {
      node = SelectButtonCnodeImp::Make(screen, core->Getter());
      imp = dynamic_cast<SelectButtonCnodeImp*>(node.get());
    }
    void Signal(std::shared_ptr<Changeflow::NodeBase> const& source, Main::String const& name,
                Main::String const& matched) {
      PlacesTesting::HandSignal(*imp, source, name, matched);
    }
    ToolbarTesting::BuiltResourcesScope resources;
    std::shared_ptr<RunCore> core = std::make_shared<RunCore>();
    std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
    std::shared_ptr<SelectButtonCnode> node;
    SelectButtonCnodeImp* imp = nullptr;
  };
  PlacesTesting::ExpectEachStopsTheProgram({
      {"empty delegate",
       [] {
         ToolbarTesting::BuiltResourcesScope resources;
         auto core = std::make_shared<RunCore>();
         SelectButtonCnodeImp::Make(std::weak_ptr<SelectButtonCnodeDelegate>(), core->Getter());
       }},
      {"signal from another node",
       [] {
         Fixture f;
         f.Signal(std::make_shared<PlacesTesting::OtherNode>(), Changeflow::GenericSignalName(),
                  Changeflow::AnySignalName());
       }},
      {"items signal not matched by .Any",
       [] {
         Fixture f;
         f.Signal(f.core->base->places, Core::PlacesCnode::Signal_Create(), Core::PlacesCnode::Signal_Create());
       }},
      {"selection signal not matched by .Any",
       [] {
         Fixture f;
         f.Signal(f.core->base->selection, Changeflow::GenericSignalName(), Changeflow::GenericSignalName());
       }},
      {"mixed after a user action",
       [] {
         Fixture f;
         f.core->base->AddPlace("A");
         f.imp->GetButton()->SetState(State::Mixed);
         f.imp->ToolbarCheckboxView_HandleStateChanged(f.imp->GetButton());
       }},
  });
}

// Both toolbar nodes over the real core, engaged in the screen's order:
// items added through the core, the select box selecting them, "Show Selected
// Only", and "Deselect All" taking the filter back to "Show All".
TEST(PlacesToolbarNodes, SelectAndFilterOverTheRealCore) {
  ToolbarTesting::BuiltResourcesScope resources;
  App::Testing::PrivateHomeScope home;
  std::shared_ptr<Core::InstanceImp> core = Core::MakeInstance();
  ASSERT_FALSE(core->StartUp().has_value());
  CoreGetter const getter = [&core] { return static_cast<Core::Instance*>(core.get()); };
  auto screen = std::make_shared<FakeScreen>();
  std::shared_ptr<FilterButtonCnode> const filter = FilterButtonCnodeImp::Make(screen, getter);
  std::shared_ptr<SelectButtonCnode> const select = SelectButtonCnodeImp::Make(screen, getter);
  auto* filterButton = dynamic_cast<FilterButtonCnodeImp*>(filter.get())->GetButton();
  auto* selectBox = dynamic_cast<SelectButtonCnodeImp*>(select.get())->GetButton();
  EXPECT_EQ(screen->names,
            (std::vector<std::string>{"FilterButton", "FilterButtonLabel", "SelectButton", "SelectButtonLabel"}));
  screen->settings->Engage();
  filter->Engage();
  select->Engage();
  EXPECT_EQ(Describe(*selectBox), "off, disabled");
  EXPECT_FALSE(filterButton->IsEnabled());

  Main::Testing::ScratchFolder const& scratch = home.Scratch();
  std::vector<int64_t> ids;
  for (char const* title : {"Letters", "Photos", "Music"}) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    std::shared_ptr<Core::PlacesCnode> const places = core->GetPlacesCnode();
    ids.push_back(places->Create(*context,
                                 Core::Place{Main::String(title), FileSystem::MakePath(scratch / title),
                                             FileSystem::MakePath(scratch / "out"), Core::BackupKind::Zip},
                                 places->GetPlaceCount()));
  }
  EXPECT_EQ(Describe(*selectBox), "off, enabled");
  {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    core->GetSelectedPlacesCnode()->Select(*context, ids[1]);
  }
  EXPECT_EQ(Describe(*selectBox), "mixed, enabled");
  EXPECT_TRUE(filter->IsToggleEnabled());
  filter->Toggle();
  EXPECT_EQ(screen->settings->GetFilterMode(), kFilterModeSelected);

  select->ToggleSelectAll();
  EXPECT_EQ(core->GetSelectedPlacesCnode()->GetSelectedPlaceIds().GetCount(), 3);
  EXPECT_EQ(Describe(*selectBox), "on, enabled");
  EXPECT_EQ(screen->settings->GetFilterMode(), kFilterModeSelected) << "still something selected";
  // "Deselect All" from the box's menu: the filter hears the empty selection.
  ChooseFromMenu(*selectBox, 1);
  EXPECT_EQ(Describe(*selectBox), "off, enabled");
  EXPECT_EQ(screen->settings->GetFilterMode(), kFilterModeAll);
  EXPECT_FALSE(filterButton->IsEnabled());
  EXPECT_EQ(filterButton->GetMode(), 0u);

  select->Disengage();
  filter->Disengage();
  screen->settings->Disengage();
  core->ShutDown();
}

}  // namespace
}  // namespace Main::Ui::Places
