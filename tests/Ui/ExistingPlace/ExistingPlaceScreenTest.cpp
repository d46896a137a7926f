// An item's screen on its own, before any item is shown: its layout against
// its views, the bar it starts with, and the misuses that stop the program;
// and when an item may leave the list during a backup run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Core/Backuper/Cnode.hpp"
#include "Support/FaultingCore.hpp"
#include "Support/FileContents.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Layout/Cache.hpp"
#include "Toolkit/Layout/Framer.hpp"
#include "Toolkit/Layout/Run.hpp"
#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/ExistingPlace/ExistingPlaceController.hpp"
#include "Ui/ExistingPlace/ItemScreenLayoutTables.hpp"
#include "Ui/Places/PlacesTestSupport.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::ExistingPlace {
namespace {

using ::testing::IsEmpty;

std::string LayoutSource() {
  return (std::filesystem::path(QUORVANE_TOOLS_DIR).parent_path() / "App/Resources/Layouts/ExistingPlace.layout")
      .string();
}

class ExistingPlaceScreenTest : public ::testing::Test {
 protected:
  ToolbarTesting::BuiltResourcesScope resources;
  Ui::Testing::AnimatorScope animator;
};

TEST_F(ExistingPlaceScreenTest, ItsLayoutPlacesEveryViewItRegisters) {
  ResourceChecks::ShippedLayout const entry{FileResource::LayoutName("ExistingPlace.layout"),
                                            Testing::ItemScreenLayoutTables, {}, {}, {}};
  Main::String const text(Main::Testing::ReadFileText(LayoutSource()));
  EXPECT_THAT(ResourceChecks::CheckShippedLayout(entry, text), IsEmpty());
}

// At the narrowest the primary window leaves the screen (600 points), the
// bar's parts keep apart: "Back", the title, the segmented control, "Prune"
// and "Refresh" from left to right, "Remove" in "Refresh"'s place, and the
// segment below the bar.
TEST_F(ExistingPlaceScreenTest, TheBarsPartsKeepApartAtTheNarrowestWidth) {
  ResourceChecks::LayoutTables const tables = Testing::ItemScreenLayoutTables();
  Main::String const text(Main::Testing::ReadFileText(LayoutSource()));
  Framer::LayoutCompilation const compilation =
      Framer::CompileLayoutText(text, tables.flags, Framer::GetViewAttributeSets(tables.views));
  ASSERT_TRUE(compilation.ok) << compilation.message.GetStdString();
  std::shared_ptr<Framer::Result> const result =
      Framer::RunProgram(tables.views, *compilation.program, Rect{{0, 0}, {600, 400}}, Unit::Points, 2);
  auto const frame = [&](char const* name) { return result->frames.at(Main::String(name)); };
  auto const maxX = [](Rect r) { return r.origin.x + r.size.width; };
  // "Back"'s frame holds the 15 points of padding around the button.
  EXPECT_LE(maxX(frame("BackButton")) - 15 + 8, frame("TopTitleLabel").origin.x);
  std::vector<char const*> const row = {"TopTitleLabel", "Segmentor", "PruneButton", "RefreshButton"};
  for (size_t i = 0; i + 1 < row.size(); ++i) {
    SCOPED_TRACE(row[i]);
    EXPECT_GT(frame(row[i]).size.width, 0);
    EXPECT_LE(maxX(frame(row[i])) + 8, frame(row[i + 1]).origin.x);
  }
  EXPECT_LE(maxX(frame("RefreshButton")), 600);
  EXPECT_EQ(frame("RemoveButton").origin.x, frame("RefreshButton").origin.x);
  Rect const bar = frame("TopToolbar");
  EXPECT_EQ(frame("SegmentContent").origin.y, bar.origin.y + bar.size.height);
  EXPECT_EQ(frame("SegmentContent").size.height, 400 - frame("SegmentContent").origin.y);
}

// Before the first item: the bar's views are there under the layout's names,
// "Back" reads "Back" beside its arrow with no title under it, and the
// buttons are those of "Settings".
TEST_F(ExistingPlaceScreenTest, TheBarStartsWithTheSettingsButtons) {
  auto owner = std::make_shared<Testing::NoItemScreenOwner>();
  std::shared_ptr<Controller> const made =
      ControllerImp::Make(owner, [] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<ControllerImp*>(made.get());
  for (char const* name : {"TopToolbar", "BackButton", "UnusedBackButtonLabel", "Segmentor", "RemoveButton",
                           "RemoveButtonLabel", "PruneButton", "PruneButtonLabel", "RefreshButton",
                           "RefreshButtonLabel", "TopTitleLabel"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(imp->GetViews().contains(Main::String(name)));
    EXPECT_EQ(imp->GetViews().at(Main::String(name))->GetSuperviewQ(), imp->GetRootView());
  }
  EXPECT_FALSE(imp->GetViews().contains(Main::String("SegmentContent")));
  EXPECT_TRUE(imp->GetFlags().empty());

  CustomButtonView::Instance* back = imp->GetBackHolder()->GetButtonView();
  EXPECT_EQ(back->GetTextQ().value_or(Main::String("(none)")).GetStdString(), "Back");
  EXPECT_EQ(imp->GetBackHolder()->GetLabelView()->GetText().GetStdString(), "");
  EXPECT_EQ(imp->GetRemoveHolder()->GetLabelView()->GetText().GetStdString(), "Remove");
  EXPECT_EQ(imp->GetPruneHolder()->GetLabelView()->GetText().GetStdString(), "Prune");
  EXPECT_EQ(imp->GetRefreshHolder()->GetLabelView()->GetText().GetStdString(), "Refresh");
  std::vector<std::string> titles;
  for (Main::String const& title : imp->GetSegmentor()->GetTitles()) {
    titles.push_back(title.GetStdString());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Settings", "Backups"}));

  EXPECT_TRUE(imp->GetRemoveHolder()->IsVisible());
  EXPECT_FALSE(imp->GetPruneHolder()->IsVisible());
  EXPECT_FALSE(imp->GetRefreshHolder()->IsVisible());
  EXPECT_EQ(imp->GetShownSegmentControllerQ(), nullptr);
}

TEST_F(ExistingPlaceScreenTest, MisusesStopTheProgram) {
  auto owner = std::make_shared<Testing::NoItemScreenOwner>();
  std::shared_ptr<Controller> const made =
      ControllerImp::Make(owner, [] { return static_cast<Core::Instance*>(nullptr); });
  auto* imp = dynamic_cast<ControllerImp*>(made.get());
  std::shared_ptr<CustomButtonView::Instance> const stranger = CustomButtonView::Make();
  struct Case {
    char const* name;
    std::function<void()> run;
  };
  for (Case const& c : std::initializer_list<Case>{
           {"no delegate", [] { Controller::Create(std::weak_ptr<ControllerDelegate>()); }},
           {"place id before an item", [&] { imp->GetPlaceId(); }},
           {"segment before an item", [&] { imp->IsShowingBackups(); }},
           {"a button of another screen", [&] { imp->HandleCustomButtonViewPress(stranger.get()); }},
           {"a segmented control of another screen",
            [&] {
              std::shared_ptr<SegmentorView::Instance> const other = SegmentorView::Make();
              imp->HandleSegmentorViewSelectionChange(other.get());
            }},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.run(), "Check failed");
  }
}

using Core::Backuper::Phase;

// A backuper in the phase and with the run of the test's choosing.
class RunBackuper final : public Main::Testing::FaultingBackuper {
 public:
  Phase phase = Phase::Idle;
  std::vector<int64_t> run;

  Phase GetPhase() override { return phase; }
  void EnumeratePlaceIds(std::function<void(Main::Core::PlaceId)> const& function) override {
    // The real node's query checks its phase; so does this one.
    CHECK(phase != Phase::Idle);
    for (int64_t const id : run) {
      function(id);
    }
  }
};

// Real items and selection beside the backuper above.
class RunCore final : public PlacesTesting::ItemsCore {
 public:
  static std::shared_ptr<RunCore> Make() {
    auto core = std::make_shared<RunCore>();
    MakeItems(core);
    return core;
  }
  std::shared_ptr<RunBackuper> backuper = std::make_shared<RunBackuper>();
  bool HasBackuperCnode() override { return true; }
  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return backuper; }
};

TEST(CanRemovePlaceTest, OnlyAnItemOutsideTheRunAndTheSelectionLeavesWhileARunIsThere) {
  struct Case {
    char const* name;
    Phase phase;
    bool inRun;
    bool selected;
    bool removable;
  };
  for (Case const& c : std::initializer_list<Case>{
           {"idle", Phase::Idle, false, false, true},
           {"idle, selected", Phase::Idle, false, true, true},
           {"backing up, in the run", Phase::BackingUp, true, true, false},
           {"backing up, in the run, no longer selected", Phase::BackingUp, true, false, false},
           {"backing up, selected only", Phase::BackingUp, false, true, false},
           {"backing up, neither", Phase::BackingUp, false, false, true},
           {"waiting for Done, in the run", Phase::Finalizing, true, false, false},
           {"waiting for Done, selected only", Phase::Finalizing, false, true, false},
           {"waiting for Done, neither", Phase::Finalizing, false, false, true},
       }) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<RunCore> const core = RunCore::Make();
    int64_t const other = core->AddPlace("Other");
    int64_t const item = core->AddPlace("Item");
    core->backuper->phase = c.phase;
    core->backuper->run = c.inRun ? std::vector<int64_t>{other, item} : std::vector<int64_t>{other};
    core->Select(other);
    if (c.selected) {
      core->Select(item);
    }
    EXPECT_EQ(CanRemovePlace(*core, item), c.removable);
  }
}

}  // namespace
}  // namespace Main::Ui::ExistingPlace
