#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "PlacesViewNodesTestSupport.hpp"
#include "Ui/Places/ResultViewsCnode.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::Places {
namespace {

using Core::Backuper::Phase;
using PlacesTesting::TestCore;
using ToolbarTesting::SameImage;

class RecordingDelegate final : public ResultViewsCnodeDelegate {
 public:
  void ResultViewsCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    views.push_back(view);
    names.push_back(name.GetStdString());
  }
  void ResultViewsCnode_SetErrorsButtonVisibleFlag(bool visible) override {
    calls.push_back(visible ? "flag true" : "flag false");
  }
  void ResultViewsCnode_InvalidateLayout() override { calls.push_back("layout"); }
  void ResultViewsCnode_ShowBackingUpFinishedWithErrorsAlert() override { calls.push_back("summary alert"); }
  void ResultViewsCnode_ShowErrors() override { calls.push_back("errors alert"); }

  std::vector<std::shared_ptr<View>> views;
  std::vector<std::string> names;
  std::vector<std::string> calls;
};

struct Results {
  Results() {
    node = ResultViewsCnodeImp::Make(delegate, core->Getter());
    imp = dynamic_cast<ResultViewsCnodeImp*>(node.get());
  }
  std::string Text() const { return imp->GetLabel()->GetText().GetStdString(); }
  std::optional<std::string> ToolTip() const { return PlacesTesting::StdStringQ(imp->GetLabel()->GetToolTipQ()); }
  // The backuper's end of a run of `total` items with one item "Documents".
  void EndRun(int64_t succeeded, int64_t total, bool itemGone = false) {
    int64_t const id = core->AddPlace("Documents");
    core->backuper->phase = Phase::Finalizing;
    core->backuper->placeCount = total;
    core->backuper->succeededPlaceCount = succeeded;
    core->backuper->singlePlaceId = id;
    if (itemGone) {
      core->DeletePlace(id);
    }
    core->backuper->EmitDidEnd(false);
  }
  // No outcome shown; the button as it was made (its visibility is the
  // screen's until the first run).
  void ExpectNoOutcome() const {
    EXPECT_FALSE(imp->GetImage()->GetImageQ().has_value());
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(ToolTip(), std::nullopt);
  }
  void ExpectCleared() const {
    ExpectNoOutcome();
    EXPECT_FALSE(imp->GetButton()->IsVisible());
  }

  ToolbarTesting::BuiltResourcesScope resources;
  std::shared_ptr<TestCore> core = TestCore::Make();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<ResultViewsCnode> node;
  ResultViewsCnodeImp* imp = nullptr;
};

TEST(ResultViews, HandsOverItsThreeViews) {
  Results results;
  EXPECT_EQ(results.delegate->names, (std::vector<std::string>{"ResultImage", "ResultLabel", "ShowErrorsButton"}));
  EXPECT_EQ(results.delegate->views[0], results.node->GetImageView());
  EXPECT_EQ(results.delegate->views[1], results.node->GetLabelView());
  EXPECT_EQ(results.delegate->views[2], results.node->GetButtonView());
  EXPECT_TRUE(results.imp->GetLabel()->GetEllipsisize());
  EXPECT_EQ(results.imp->GetButton()->GetTitle().GetStdString(), "Show Details\u2026");
  EXPECT_TRUE(results.delegate->calls.empty());
}

// The line after a run of T items of which S succeeded; the single item's
// title only while the items node still has it.
TEST(ResultViews, LineOverSucceededAndTotal) {
  struct Case {
    int64_t succeeded;
    int64_t total;
    bool itemGone;
    bool success;
    char const* text;
  };
  Case const cases[] = {
      {1, 1, false, true, "\"Documents\" backed up successfully"},
      {3, 3, false, true, "3 items backed up successfully"},
      {2, 3, false, false, "2 of 3 items backed up successfully"},
      {0, 1, false, false, "Failed to back up \"Documents\""},
      {0, 3, false, false, "0 of 3 items backed up successfully"},
      {1, 1, true, true, "1 item backed up successfully"},
      {0, 1, true, false, "0 of 1 items backed up successfully"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    Results results;
    results.node->Engage();
    results.EndRun(c.succeeded, c.total, c.itemGone);
    Image const& image = c.success ? Theme::PlacesResultSuccessImage() : Theme::PlacesResultFailureImage();
    EXPECT_TRUE(SameImage(results.imp->GetImage()->GetImageQ(), image));
    EXPECT_EQ(results.Text(), c.text);
    EXPECT_EQ(results.ToolTip(), std::optional<std::string>(c.text));
    EXPECT_EQ(results.imp->GetButton()->IsVisible(), !c.success);
    std::vector<std::string> const calls =
        c.success ? std::vector<std::string>{"flag false", "layout"}
                  : std::vector<std::string>{"summary alert", "flag true", "layout"};
    EXPECT_EQ(results.delegate->calls, calls);
    results.node->Disengage();
  }
}

// A run's start clears the line; a cancelled end leaves it empty.
TEST(ResultViews, StartClearsAndACancelledEndLeavesTheLineEmpty) {
  Results results;
  results.node->Engage();
  results.EndRun(0, 1);
  results.delegate->calls.clear();
  results.core->backuper->phase = Phase::BackingUp;
  results.core->backuper->Emit(Core::Backuper::Cnode::Signal_BackingUpWillBegin());
  results.ExpectCleared();
  EXPECT_EQ(results.delegate->calls, std::vector<std::string>{"layout"});
  results.core->backuper->phase = Phase::Idle;
  results.core->backuper->EmitDidEnd(true);
  results.ExpectCleared();
  EXPECT_EQ(results.delegate->calls, std::vector<std::string>{"layout"});
  results.node->Disengage();
}

// Engaged after the run's end, the screen shows its outcome at once, alert
// included; engaged in any other phase it shows nothing.
TEST(ResultViews, EngagingWhileFinalizingShowsTheOutcome) {
  for (Phase phase : {Phase::Idle, Phase::BackingUp, Phase::Finalizing}) {
    SCOPED_TRACE(static_cast<int>(phase));
    Results results;
    results.core->backuper->phase = phase;
    results.core->backuper->placeCount = 3;
    results.core->backuper->succeededPlaceCount = 1;
    results.node->Engage();
    if (phase == Phase::Finalizing) {
      EXPECT_EQ(results.Text(), "1 of 3 items backed up successfully");
      EXPECT_EQ(results.delegate->calls, (std::vector<std::string>{"summary alert", "flag true", "layout"}));
    } else {
      results.ExpectNoOutcome();
      EXPECT_TRUE(results.delegate->calls.empty());
    }
    results.node->Disengage();
  }
}

TEST(ResultViews, ShowDetailsOpensTheErrorList) {
  Results results;
  results.imp->SystemButtonView_HandlePressed(results.imp->GetButton());
  EXPECT_EQ(results.delegate->calls, std::vector<std::string>{"errors alert"});
}

TEST(ResultViews, IgnoresSignalsOfItsOwnChangesAndStopsListeningWhenDisengaged) {
  Results results;
  results.node->Engage();
  Changeflow::ContextPtr const own = Changeflow::MakeContext(results.node);
  results.core->backuper->phase = Phase::Finalizing;
  results.core->backuper->placeCount = 2;
  results.core->backuper->succeededPlaceCount = 2;
  results.core->backuper->EmitWithoutData(*own, Core::Backuper::Cnode::Signal_BackingUpWillBegin());
  results.node->Disengage();
  results.core->backuper->EmitDidEnd(false);
  results.ExpectNoOutcome();
  EXPECT_TRUE(results.delegate->calls.empty());
}

TEST(ResultViewsDeathTest, BrokenPreconditionsStopTheProgram) {
  PlacesTesting::ExpectEachStopsTheProgram({
      {"empty delegate",
       [] {
         auto core = TestCore::Make();
         ResultViewsCnodeImp::Make(std::weak_ptr<ResultViewsCnodeDelegate>(), core->Getter());
       }},
      {"delegate gone at Show Details",
       [] {
         Results results;
         results.delegate.reset();
         results.imp->SystemButtonView_HandlePressed(nullptr);
       }},
      {"end without the cancel flag",
       [] {
         Results results;
         Main::String const& signal = Core::Backuper::Cnode::Signal_BackingUpDidEnd();
         PlacesTesting::HandSignal(*results.imp, results.core->backuper, signal, signal);
       }},
      {"signal from another node",
       [] {
         Results results;
         Main::String const& signal = Core::Backuper::Cnode::Signal_BackingUpWillBegin();
         PlacesTesting::HandSignalFromOtherNode(*results.imp, signal, signal);
       }},
      {"backuper signal not subscribed",
       [] {
         Results results;
         Main::String const& signal = Core::Backuper::Cnode::Signal_BackingUpFinalized();
         PlacesTesting::HandSignal(*results.imp, results.core->backuper, signal, signal);
       }},
  });
}

}  // namespace
}  // namespace Main::Ui::Places
