// The Files screen's list node and its source against a core of real items,
// selection and settings with a backuper and monitor the tests drive: which
// rows show and in which order, when the rows are computed again, the empty
// state, and what a click or a checkbox does idle, during a run and while a
// run waits for "Done".
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/Places/ListCnode.hpp"
#include "Ui/Places/ListSource.hpp"
#include "Ui/Places/PlacesListTestSupport.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::Places {
namespace {

using PlacesListTesting::EngagedList;
using PlacesListTesting::RunState;
using Phase = Core::Backuper::Phase;

std::vector<std::string> Titles(EngagedList& list) {
  std::vector<std::string> titles;
  for (long long const id : list.Rows()) {
    titles.push_back(list.core->places->GetPlace(id).title.GetStdString());
  }
  return titles;
}

TEST(PlacesListTest, RowsAreSortedByTheTitlesBytes) {
  struct Case {
    std::vector<std::string> titles;
    std::vector<std::string> expected;
  };
  std::vector<Case> const cases = {
      {{"b", "B", "a", "Ab"}, {"Ab", "B", "a", "b"}},
      // A title that begins another comes first; bytes above 0x7F after ASCII.
      {{"ab", "a", "\xC3\xA9t\xC3\xA9", "z", "Z"}, {"Z", "a", "ab", "z", "\xC3\xA9t\xC3\xA9"}},
      {{}, {}},
  };
  for (Case const& c : cases) {
    EngagedList list;
    for (std::string const& title : c.titles) {
      list.core->AddPlace(title);
    }
    EXPECT_EQ(Titles(list), c.expected);
  }
}

// The Items list has no focused row to show (its rows are ticked, not
// selected): Tab passes it by for the rows' own controls, and it still answers
// the scrolling keys once clicked.
TEST(PlacesListTest, TheItemsListIsNoTabStopButStillAnswersKeysOnceClicked) {
  EngagedList list;
  list.core->AddPlace("Documents");
  list.core->AddPlace("Photos");
  ListView* const view = list.imp->GetListView();
  EXPECT_TRUE(view->DoesHandleKeyboardInput());
  QWidget* const native = ViewCoreImp::FromView(view)->GetNativeView();
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->focusPolicy(), Qt::ClickFocus);
}

TEST(PlacesListTest, SelectedOnlyListsTheSelectionIdleAndTheRunsItemsDuringARun) {
  EngagedList list;
  int64_t const d = list.core->AddPlace("d");
  int64_t const b = list.core->AddPlace("b");
  int64_t const c = list.core->AddPlace("c");
  int64_t const a = list.core->AddPlace("a");
  // Selected in an order that is not the titles'.
  list.core->Select(d);
  list.core->Select(a);
  list.core->Select(c);
  list.delegate->SetFilter(kFilterModeSelected);
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"a", "c", "d"}));

  // During a run and while it waits for "Done": the run's items, whatever the
  // selection, sorted the same way.
  for (Phase const phase : {Phase::BackingUp, Phase::Finalizing}) {
    list.core->backuper->StartRun({{d, RunState::Succeeded}, {b, RunState::Archiving}, {a, RunState::Measuring}});
    list.core->backuper->phase = phase;
    list.delegate->SetFilter(kFilterModeAll);
    list.delegate->SetFilter(kFilterModeSelected);
    EXPECT_EQ(Titles(list), (std::vector<std::string>{"a", "b", "d"})) << static_cast<int>(phase);
  }
  list.core->backuper->phase = Phase::Idle;
  list.delegate->SetFilter(kFilterModeAll);
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(PlacesListTest, RowsAreComputedOnceAfterEachStaleMarkAndOnlyThen) {
  EngagedList list;
  int64_t const a = list.core->AddPlace("a");
  int64_t const b = list.core->AddPlace("b");
  list.delegate->SetFilter(kFilterModeSelected);
  list.core->Select(a);
  list.delegate->SetFilter(kFilterModeAll);
  list.delegate->SetFilter(kFilterModeSelected);
  ASSERT_EQ(list.Rows(), std::vector<Core::PlaceId>{a});

  // The source directly: a stale mark computes nothing until the next
  // question, and two questions compute once.
  ListSource* const source = list.imp->GetSource();
  int64_t const before = list.Rebuilds();
  source->InvalidatePlaceIds();
  EXPECT_EQ(list.Rebuilds(), before);
  EXPECT_EQ(source->GetRowCount(0), 1);
  EXPECT_EQ(source->GetPlaceIds().size(), 1u);
  EXPECT_EQ(list.Rebuilds(), before + 1);

  struct Case {
    char const* name;
    std::function<void()> change;
    bool rebuilds;
    std::vector<Core::PlaceId> rows;
  };
  std::vector<Case> const cases = {
      // The deselected row stays until the rows are next marked stale.
      {"selection from elsewhere", [&] { list.core->Deselect(a); }, false, {a}},
      {"backuper signal",
       [&] { list.core->backuper->Emit(Core::Backuper::Cnode::Signal_BackingUpFinalized()); },
       false,
       {a}},
      {"monitor statuses", [&] { list.core->monitor->EmitStatuses(); }, false, {a}},
      {"another setting",
       [&] {
         Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
         list.core->settings->SetPruningMode(*context, Core::History::PruningMode::Keep10MostRecentBackups);
       },
       false,
       {a}},
      {"the sorting mode",
       [&] {
         Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
         Core::Settings::Setting const setting = Core::Settings::Setting::PlaceSortingMode;
         list.core->settings->Emit(*context, Core::Settings::Cnode::Signal_Setting(),
                                   {{Core::Settings::Cnode::DataKey_Setting(), &setting}});
       },
       true,
       {}},
      {"selecting, the rows not stale", [&] { list.core->Select(b); }, false, {}},
      {"the items", [&] { list.core->AddPlace("c"); }, true, {b}},
      {"the filter", [&] { list.delegate->SetFilter(kFilterModeAll); }, true, {a, b, b + 1}},
  };
  for (Case const& c : cases) {
    int64_t const start = list.Rebuilds();
    c.change();
    EXPECT_EQ(list.Rows(), c.rows) << c.name;
    list.Rows();
    EXPECT_EQ(list.Rebuilds(), start + (c.rebuilds ? 1 : 0)) << c.name;
  }
}

TEST(PlacesListTest, TheEmptyStateShowsExactlyWhenNoRowsShow) {
  EngagedList list;
  auto& views = list.delegate->views;
  EXPECT_EQ(list.delegate->addedViews,
            (std::vector<std::string>{"EmptyBg", "EmptyImage", "EmptyTitle", "EmptySubtitle", "List"}));
  EXPECT_EQ(list.imp->GetEmptyTitle()->GetText(), Main::String("Welcome"));
  EXPECT_EQ(list.imp->GetEmptySubtitle()->GetText(),
            Main::String("Start by dragging a file or folder you would like to back up into this area."));
  EXPECT_EQ(views.at("EmptyBg")->GetDropTargetQ(), views.at("List")->GetDropTargetQ());
  EXPECT_NE(views.at("List")->GetDropTargetQ(), nullptr);

  auto const expectEmpty = [&](bool empty, char const* when) {
    for (char const* name : {"EmptyBg", "EmptyImage", "EmptyTitle", "EmptySubtitle"}) {
      EXPECT_EQ(views.at(name)->IsVisible(), empty) << name << " " << when;
    }
    EXPECT_EQ(views.at("List")->IsVisible(), !empty) << when;
    EXPECT_EQ(list.delegate->refresh->IsEnabled(), !empty) << when;
    EXPECT_EQ(list.node->IsEmpty(), empty) << when;
  };
  expectEmpty(true, "no items");
  int64_t const a = list.core->AddPlace("a");
  expectEmpty(false, "one item");
  // Judged on the rows shown, not on the items.
  list.delegate->SetFilter(kFilterModeSelected);
  expectEmpty(true, "nothing selected");
  list.core->Select(a);
  expectEmpty(true, "selected, rows not yet stale");
  list.delegate->SetFilter(kFilterModeAll);
  list.delegate->SetFilter(kFilterModeSelected);
  expectEmpty(false, "selected");
  list.delegate->SetFilter(kFilterModeAll);
  list.core->DeletePlace(a);
  expectEmpty(true, "deleted");
}

// The node's own clicks and toggles, for 3 items and for 1, by the clicked
// item's state in the run.
TEST(PlacesListTest, ClicksAndCheckboxesToggleByTheRunsRule) {
  struct Case {
    char const* name;
    int64_t itemCount;  // 3 or 1; the clicked item is the first
    Phase phase;
    bool selected;   // the clicked item before
    RunState state;  // its state in the run
    bool toggles;
  };
  std::vector<Case> const cases = {
      {"idle, unselected", 3, Phase::Idle, false, RunState::None, true},
      {"idle, selected", 3, Phase::Idle, true, RunState::None, true},
      {"run: an unselected item joins", 3, Phase::BackingUp, false, RunState::None, true},
      {"run: waiting to be measured leaves", 3, Phase::BackingUp, true, RunState::WaitingForMeasurement, true},
      {"run: being measured leaves", 3, Phase::BackingUp, true, RunState::Measuring, true},
      {"run: waiting to be archived leaves", 3, Phase::BackingUp, true, RunState::WaitingForArchiving, true},
      {"run: being archived stays", 3, Phase::BackingUp, true, RunState::Archiving, false},
      {"run: succeeded stays", 3, Phase::BackingUp, true, RunState::Succeeded, false},
      {"run: failed stays", 3, Phase::BackingUp, true, RunState::Failed, false},
      // Selected after a cancel request: the backuper no longer follows.
      {"run: selected outside the run", 3, Phase::BackingUp, true, RunState::None, true},
      {"run of one: waiting stays", 1, Phase::BackingUp, true, RunState::WaitingForMeasurement, false},
      {"run of one: being measured stays", 1, Phase::BackingUp, true, RunState::Measuring, false},
      {"run of one: waiting to be archived stays", 1, Phase::BackingUp, true, RunState::WaitingForArchiving, false},
      {"run of one: being archived stays", 1, Phase::BackingUp, true, RunState::Archiving, false},
      {"run of one: an unselected item joins", 1, Phase::BackingUp, false, RunState::None, true},
      {"finalizing, selected", 3, Phase::Finalizing, true, RunState::Succeeded, true},
      {"finalizing, unselected", 1, Phase::Finalizing, false, RunState::None, true},
  };
  for (bool const byCheckbox : {false, true}) {
    for (Case const& c : cases) {
      std::string const name = std::string(c.name) + (byCheckbox ? " (checkbox)" : " (click)");
      EngagedList list;
      int64_t const clicked = list.core->AddPlace("clicked");
      std::vector<std::pair<long long, RunState>> run;
      if (c.selected) {
        list.core->Select(clicked);
        if (c.state != RunState::None) {
          run.emplace_back(clicked, c.state);
        }
      }
      // The others fill the run up to its size, selected as the run's items are.
      for (char const* title : {"other 1", "other 2"}) {
        int64_t const other = list.core->AddPlace(title);
        if (static_cast<int64_t>(run.size()) < c.itemCount) {
          list.core->Select(other);
          run.emplace_back(other, RunState::WaitingForMeasurement);
        }
      }
      if (c.phase != Phase::Idle) {
        list.core->backuper->StartRun(run);
        list.core->backuper->phase = c.phase;
      }

      bool result = false;
      if (byCheckbox) {
        result = list.imp->PlacesDefaultRowView_HandleCheckboxChanged(clicked, !c.selected);
      } else {
        std::optional<List::RowPosition> const row = list.imp->GetSource()->GetRowPositionOfPlaceQ(clicked);
        ASSERT_TRUE(row.has_value()) << name;
        list.imp->GetSource()->HandleRowClicked(false, row);
      }
      bool const expectedSelected = c.toggles ? !c.selected : c.selected;
      EXPECT_EQ(list.core->IsSelected(clicked), expectedSelected) << name;
      if (byCheckbox) {
        EXPECT_EQ(result, expectedSelected) << name;
      }
      // A finished run is finalised first, once.
      EXPECT_EQ(list.delegate->finalizeCount, c.phase == Phase::Finalizing ? 1 : 0) << name;
      EXPECT_EQ(list.core->backuper->phase, c.phase == Phase::Finalizing ? Phase::Idle : c.phase) << name;
    }
  }
}

TEST(PlacesListTest, ACheckboxAlreadyInItsStateChangesNothing) {
  EngagedList list;
  int64_t const a = list.core->AddPlace("a");
  list.core->Select(a);
  list.core->backuper->StartRun({{a, RunState::Succeeded}});
  list.core->backuper->phase = Phase::Finalizing;
  EXPECT_TRUE(list.imp->PlacesDefaultRowView_HandleCheckboxChanged(a, true));
  EXPECT_TRUE(list.core->IsSelected(a));
  EXPECT_EQ(list.delegate->finalizeCount, 0);
}

TEST(PlacesListTest, TheNodeIgnoresTheSelectionSignalOfItsOwnChange) {
  EngagedList list;
  int64_t const a = list.core->AddPlace("a");
  list.delegate->SetFilter(kFilterModeSelected);
  list.core->Select(a);
  list.delegate->SetFilter(kFilterModeAll);
  list.delegate->SetFilter(kFilterModeSelected);
  ASSERT_EQ(list.Rows(), std::vector<Core::PlaceId>{a});
  // The toggle deselects without a stale mark: the row stays.
  int64_t const rebuilds = list.Rebuilds();
  list.imp->GetSource()->HandleRowClicked(false, List::RowPosition{0, 0});
  EXPECT_FALSE(list.core->IsSelected(a));
  EXPECT_EQ(list.Rows(), std::vector<Core::PlaceId>{a});
  EXPECT_EQ(list.Rebuilds(), rebuilds);
}

TEST(PlacesListTest, AClickBelowTheRowsAndAScrollToAnItemNotShownDoNothing) {
  EngagedList list;
  int64_t const a = list.core->AddPlace("a");
  int64_t const b = list.core->AddPlace("b");
  list.imp->GetSource()->HandleRowClicked(false, std::nullopt);
  EXPECT_FALSE(list.core->IsSelected(a));
  EXPECT_FALSE(list.core->IsSelected(b));
  list.core->Select(a);
  list.delegate->SetFilter(kFilterModeSelected);
  EXPECT_FALSE(list.imp->GetSource()->GetRowPositionOfPlaceQ(b).has_value());
  list.node->ScrollToPlace(b);
  list.node->ScrollToPlace(a);
  EXPECT_EQ(list.Rows(), std::vector<Core::PlaceId>{a});
}

TEST(PlacesListTest, DetailsAndDropsReachTheScreen) {
  EngagedList list;
  int64_t const a = list.core->AddPlace("a");
  list.imp->PlacesDefaultRowView_HandleDetailsPressed(a);
  FileSystem::Path const one = FileSystem::MakePath(std::string("/home/ann/one"));
  FileSystem::Path const two = FileSystem::MakePath(std::string("/home/ann/two"));
  EXPECT_TRUE(list.imp->ShouldAcceptPaths({one}));
  EXPECT_FALSE(list.imp->ShouldAcceptPaths({one, two}));
  list.imp->HandleDroppedPaths({one});
  EXPECT_EQ(list.delegate->calls, (std::vector<std::string>{"details " + std::to_string(a), "add /home/ann/one"}));
  // Not in a window: the toolkit refuses every drag.
  EXPECT_EQ(list.imp->GetWindowQ(), nullptr);
}

TEST(PlacesListDeathTest, BrokenPreconditionsStopTheProgram) {
  struct Case {
    char const* name;
    std::function<void(EngagedList&)> run;
  };
  Case const cases[] = {
      {"signal from another node",
       [](EngagedList& list) {
         PlacesTesting::HandSignalFromOtherNode(*list.imp, Changeflow::GenericSignalName(),
                                                Changeflow::AnySignalName());
       }},
      {"selection signal not matched by .Any",
       [](EngagedList& list) {
         PlacesTesting::HandSignal(*list.imp, list.core->selection, Changeflow::GenericSignalName(),
                                   Changeflow::GenericSignalName());
       }},
      {"\"Setting\" without its data",
       [](EngagedList& list) {
         PlacesTesting::HandSignal(*list.imp, list.core->settings, Core::Settings::Cnode::Signal_Setting(),
                                   Core::Settings::Cnode::Signal_Setting());
       }},
      {"delegate gone at a click",
       [](EngagedList& list) {
         int64_t const a = list.core->AddPlace("a");
         list.core->Select(a);
         list.core->backuper->StartRun({{a, RunState::Succeeded}});
         list.core->backuper->phase = Phase::Finalizing;
         list.delegate.reset();
         list.imp->GetSource()->HandleRowClicked(false, List::RowPosition{0, 0});
       }},
      {"a section other than 0", [](EngagedList& list) { list.imp->GetSource()->GetRowCount(1); }},
      {"a section header", [](EngagedList& list) { list.imp->GetSource()->GetSectionHeaderKind(0); }},
      {"a row kind other than 0", [](EngagedList& list) { list.imp->GetSource()->GetRowViewMaker(1); }},
      {"a row view of another kind",
       [](EngagedList& list) {
         list.core->AddPlace("a");
         list.imp->GetSource()->ConfigureRowView(MakeShared<List::RowViewImp>(), 0, 0);
       }},
      {"an empty row id",
       [](EngagedList& list) {
         List::RowLogicalIdPtr const id = list.imp->GetSource()->MakeRowLogicalId();
         list.imp->GetSource()->IsRowLogicalIdValid(id.get());
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          EngagedList list;
          c.run(list);
        },
        "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui::Places
