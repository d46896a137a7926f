/*
 * Checks the backup progress strip node against a fake backuper held in a test core.
 * RecordingDelegate takes the three views the node hands over and answers its appearance question,
 * and Strip builds the node and reads back the title, tooltip, subtitle, bar style and progress.
 * SetMeasuring and SetArchiving put the fake backuper into one step of a run. The tests then
 * engage the node, emit backuper signals and compare what the strip shows, so a signal only counts
 * between Engage and Disengage. Death tests cover a missing delegate, stray or unsubscribed
 * signals and an owner that is gone when a subtitle needs it.
 */
#include <QAccessible>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "PlacesViewNodesTestSupport.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/ProgressBarView.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/Shared/BackupProgressViewsCnode.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui {
namespace {

using Core::Backuper::Phase;
using PlacesTesting::FakeBackuper;
using PlacesTesting::TestCore;
using Style = ProgressBarView::Style;

// Keeps the views and names in the order the node hands them over, and counts appearance questions
// so a test can tell how often the node asks.
class RecordingDelegate final : public BackupProgressViewsCnodeDelegate {
 public:
  explicit RecordingDelegate(uint32_t appearance) : appearance(appearance) {}
  // Answers with whatever appearance holds now, so a test can change the answer between signals; 1
  // is treated as the navigator placement and 0 as the ordinary one.
  uint32_t BackupProgressViewsCnode_GetAppearance() override {
    ++appearanceQuestions;
    return appearance;
  }
  void BackupProgressViewsCnode_AddView(View* view, Main::String const& name) override {
    views.push_back(view);
    names.push_back(name.GetStdString());
  }

  uint32_t appearance;
  int appearanceQuestions = 0;
  std::vector<View*> views;
  std::vector<std::string> names;
};

struct Strip {
  // Make takes the delegate as a weak reference (the death test passes a weak_ptr), so the
  // shared_ptr in this struct is what keeps the owner alive.
  explicit Strip(uint32_t appearance = 0) : delegate(std::make_shared<RecordingDelegate>(appearance)) {
    node = BackupProgressViewsCnodeImp::Make(delegate, core->Getter());
    // A non-owning view of the node, valid only while node lives; the accessors below dereference
    // it without a check.
    imp = dynamic_cast<BackupProgressViewsCnodeImp*>(node.get());
  }
  std::string Title() const { return imp->GetTitleLabel()->GetText().GetStdString(); }
  // The tests expect the tooltip to carry the full title, because the title label may be
  // ellipsized.
  std::optional<std::string> TitleToolTip() const {
    return PlacesTesting::StdStringQ(imp->GetTitleLabel()->GetToolTipQ());
  }
  std::string Subtitle() const { return imp->GetSubtitleLabel()->GetText().GetStdString(); }
  Style BarStyle() const { return imp->GetProgressBar()->GetStyle(); }
  double Progress() const { return imp->GetProgressBar()->GetProgress(); }
  // Tests change the fake's fields through this reference and then Emit, because the node reads
  // the backuper's state when a signal arrives.
  FakeBackuper& Backuper() const { return *core->backuper; }

  // Declared before delegate and node, so the core exists when the constructor body calls
  // Getter().
  std::shared_ptr<TestCore> core = TestCore::Make();
  std::shared_ptr<RecordingDelegate> delegate;
  std::shared_ptr<BackupProgressViewsCnode> node;
  BackupProgressViewsCnodeImp* imp = nullptr;
};

// The backuper measuring its first item of `count`.
void SetMeasuring(FakeBackuper& backuper, int64_t count, int64_t measuredBytes) {
  backuper.phase = Phase::BackingUp;
  backuper.measuring = true;
  backuper.archiving = false;
  // The count picks the title: with 1 it names the place ("Photos"), and with 3 it reads "3
  // items".
  backuper.placeCountDuringMeasurement = count;
  backuper.measuringPlace.title = Main::String("Photos");
  // Shown in the subtitle: 1500 becomes "1.50 KB", 0 becomes "0 bytes" and 2000000 becomes "2.00
  // MB".
  backuper.measuredBytes = measuredBytes;
}

// The backuper archiving item `archived` + 1 of `count`: 500 KB of 2 MB done.
void SetArchiving(FakeBackuper& backuper, int64_t count, int64_t archived) {
  backuper.phase = Phase::BackingUp;
  backuper.measuring = false;
  backuper.archiving = true;
  backuper.placeCountDuringArchiving = count;
  // The title counts from archived + 1, so 2 archived of 3 reads "Backing up 3 of 3 items".
  backuper.archivedPlaceCount = archived;
  backuper.archivingPlace.title = Main::String("Documents");
  backuper.archivedBytes = 500000;
  // 500000 of 2000000 gives bar progress 0.25 and the subtitle "500 KB of 2.00 MB".
  backuper.bytesToArchive = 2000000;
  // Cleared so that neither the "+ N unmeasured" suffix nor a time estimate appears unless a case
  // sets them.
  backuper.placeCountToMeasure = 0;
  backuper.remainingSeconds = std::nullopt;
}

// Covers the order of the hand-over, the bar's accessible name, ellipsizing, the 12 and 11 point
// digit fonts, the colours per placement and visibility.
TEST(BackupProgressViews, HandsItsThreeViewsToItsOwnerByName) {
  Strip strip;
  EXPECT_EQ(strip.delegate->names,
            (std::vector<std::string>{"BackupProgressTitleLabel", "BackupProgressBar", "BackupProgressSubtitleLabel"}));
  std::vector<View*> const views{strip.imp->GetTitleLabel(), strip.imp->GetProgressBar(),
                                 strip.imp->GetSubtitleLabel()};
  EXPECT_EQ(strip.delegate->views, views);
  // The bar is named for what it measures.
  QAccessibleInterface* const bar =
      QAccessible::queryAccessibleInterface(Testing::WidgetOf(strip.imp->GetProgressBar()));
  EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
  EXPECT_EQ(bar->text(QAccessible::Name).toStdString(), "Backup progress");
  EXPECT_TRUE(strip.imp->GetTitleLabel()->GetEllipsisize());
  EXPECT_TRUE(strip.imp->GetSubtitleLabel()->GetEllipsisize());
  EXPECT_EQ(strip.imp->GetTitleLabel()->GetFont().GetNativeFont(),
            Font::MakeMonospacedDigitSystem(12).GetNativeFont());
  EXPECT_EQ(strip.imp->GetSubtitleLabel()->GetFont().GetNativeFont(),
            Font::MakeMonospacedDigitSystem(11).GetNativeFont());

  // The owner's placement picks the theme's colours.
  for (uint32_t appearance : {0u, 1u}) {
    Strip placed(appearance);
    bool const navigator = appearance == 1;
    EXPECT_TRUE(ToolbarTesting::SameColor(
        placed.imp->GetTitleLabel()->GetTextColor(),
        navigator ? Theme::NavigatorProgressTitleColor() : Theme::ProgressTitleColor()));
    EXPECT_TRUE(ToolbarTesting::SameColor(
        placed.imp->GetSubtitleLabel()->GetTextColor(),
        navigator ? Theme::NavigatorProgressSubtitleColor() : Theme::ProgressSubtitleColor()));
    // The node asks for the appearance once while it is built, and since it is never engaged here
    // it asks nothing more.
    EXPECT_EQ(placed.delegate->appearanceQuestions, 1);
  }

  // SetVisible reaches all three views that were handed to the delegate.
  strip.node->SetVisible(false);
  for (View* view : strip.delegate->views) {
    EXPECT_FALSE(view->IsVisible());
  }
  strip.node->SetVisible(true);
  for (View* view : strip.delegate->views) {
    EXPECT_TRUE(view->IsVisible());
  }
}

// What the strip shows when the backuper announces a step, for the run and
// the placement of each row.
TEST(BackupProgressViews, TextsAndBarFollowTheBackupersStep) {
  struct Case {
    char const* name;
    uint32_t appearance;
    std::function<void(FakeBackuper&)> set;
    // Picks which signal the case emits and whether the bar progress is checked.
    bool measurementStep;  // else the archiving step
    char const* title;
    char const* subtitle;
    Style style;
    double progress;
  };
  Case const cases[] = {
      {"measuring one item", 0, [](FakeBackuper& b) { SetMeasuring(b, 1, 1500); }, true,
       "Preparing to back up \"Photos\"", "Preparing to back up 1.50 KB", Style::Indeterminate, 0},
      {"measuring three items", 0, [](FakeBackuper& b) { SetMeasuring(b, 3, 0); }, true,
       "Preparing to back up 3 items", "Preparing to back up 0 bytes", Style::Indeterminate, 0},
      {"measuring, navigator", 1, [](FakeBackuper& b) { SetMeasuring(b, 3, 2000000); }, true,
       "Preparing to back up 3 items", "Preparing to back up 2.00 MB", Style::Indeterminate, 0},
      {"archiving one item", 0, [](FakeBackuper& b) { SetArchiving(b, 1, 0); }, false, "Backing up \"Documents\"",
       "500 KB of 2.00 MB", Style::Determinate, 0.25},
      {"first of three", 0, [](FakeBackuper& b) { SetArchiving(b, 3, 0); }, false, "Backing up 1 of 3 items",
       "500 KB of 2.00 MB", Style::Determinate, 0.25},
      {"last of three", 0, [](FakeBackuper& b) { SetArchiving(b, 3, 2); }, false, "Backing up 3 of 3 items",
       "500 KB of 2.00 MB", Style::Determinate, 0.25},
      {"unmeasured items hide the estimate", 0,
       [](FakeBackuper& b) {
         SetArchiving(b, 3, 0);
         b.placeCountToMeasure = 2;
         // Unmeasured items outrank the estimate: 120 seconds are set, but the subtitle shows only
         // the "+ 2 unmeasured items" suffix.
         b.remainingSeconds = 120;
       },
       false, "Backing up 1 of 3 items", "500 KB of 2.00 MB + 2 unmeasured items", Style::Determinate, 0.25},
      {"one unmeasured item, navigator", 1,
       [](FakeBackuper& b) {
         SetArchiving(b, 3, 0);
         b.placeCountToMeasure = 1;
       },
       false, "Backing up 1 of 3 items", "500 KB of 2.00 MB + 1 unmeasured item", Style::Determinate, 0.25},
      {"estimate", 0,
       [](FakeBackuper& b) {
         SetArchiving(b, 1, 0);
         // 150 seconds appear as "2 minutes remaining" in the ordinary placement, while the
         // navigator row below drops the estimate.
         b.remainingSeconds = 150;
       },
       false, "Backing up \"Documents\"", "500 KB of 2.00 MB - 2 minutes remaining", Style::Determinate, 0.25},
      {"estimate, navigator", 1,
       [](FakeBackuper& b) {
         SetArchiving(b, 1, 0);
         b.remainingSeconds = 150;
       },
       false, "Backing up \"Documents\"", "500 KB of 2.00 MB", Style::Determinate, 0.25},
      {"total of 0 bytes", 0,
       [](FakeBackuper& b) {
         SetArchiving(b, 1, 0);
         b.archivedBytes = 0;
         // With a total of 0 bytes the bar shows 0 rather than dividing by zero.
         b.bytesToArchive = 0;
       },
       false, "Backing up \"Documents\"", "0 bytes of 0 bytes", Style::Determinate, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Strip strip(c.appearance);
    // Without Engage the node would not hear the signals emitted below.
    strip.node->Engage();
    // A run's earlier step left other values behind.
    if (c.measurementStep) {
      // The opposite step is shown first, so the case proves the new signal overwrites a stale
      // title, subtitle and style.
      SetArchiving(strip.Backuper(), 2, 1);
      strip.Backuper().Emit(Core::Backuper::Cnode::Signal_PlaceArchivingWillBegin());
    } else {
      SetMeasuring(strip.Backuper(), 2, 70);
      strip.Backuper().Emit(Core::Backuper::Cnode::Signal_PlaceMeasurementWillBegin());
      // A stale value, so the expected 0.25 must come from the archiving signal.
      strip.imp->GetProgressBar()->SetProgress(0.75);
    }
    c.set(strip.Backuper());
    strip.Backuper().Emit(c.measurementStep ? Core::Backuper::Cnode::Signal_PlaceMeasurementWillBegin()
                                            : Core::Backuper::Cnode::Signal_PlaceArchivingWillBegin());
    EXPECT_EQ(strip.Title(), c.title);
    EXPECT_EQ(strip.TitleToolTip(), std::optional<std::string>(c.title));
    EXPECT_EQ(strip.Subtitle(), c.subtitle);
    EXPECT_EQ(strip.BarStyle(), c.style);
    // The measuring bar is indeterminate, so its progress is not compared.
    if (!c.measurementStep) {
      EXPECT_DOUBLE_EQ(strip.Progress(), c.progress);
    }
    strip.node->Disengage();
  }
}

// Progress reports rewrite the subtitle (and the bar) but not the title; the
// items changing during the run rewrite everything.
TEST(BackupProgressViews, ProgressRewritesTheSubtitleAndAnItemsChangeEverything) {
  Strip strip;
  strip.node->Engage();
  FakeBackuper& backuper = strip.Backuper();
  SetMeasuring(backuper, 3, 0);
  // The title is fixed at WillBegin with 3 items; lowering the count to 2 then reaches only the
  // subtitle, until IrregularPlacesChange.
  backuper.Emit(Core::Backuper::Cnode::Signal_PlaceMeasurementWillBegin());
  backuper.placeCountDuringMeasurement = 2;
  backuper.measuredBytes = 1500;
  backuper.Emit(Core::Backuper::Cnode::Signal_PlaceMeasurementProgress());
  EXPECT_EQ(strip.Title(), "Preparing to back up 3 items");
  EXPECT_EQ(strip.Subtitle(), "Preparing to back up 1.50 KB");
  backuper.Emit(Core::Backuper::Cnode::Signal_IrregularPlacesChange());
  EXPECT_EQ(strip.Title(), "Preparing to back up 2 items");

  SetArchiving(backuper, 3, 0);
  backuper.Emit(Core::Backuper::Cnode::Signal_PlaceArchivingWillBegin());
  backuper.placeCountDuringArchiving = 2;
  backuper.archivedBytes = 1500000;
  backuper.Emit(Core::Backuper::Cnode::Signal_PlaceArchivingProgress());
  EXPECT_EQ(strip.Title(), "Backing up 1 of 3 items");
  EXPECT_EQ(strip.Subtitle(), "1.50 MB of 2.00 MB");
  // 1500000 of 2000000 bytes gives 0.75.
  EXPECT_DOUBLE_EQ(strip.Progress(), 0.75);
  backuper.Emit(Core::Backuper::Cnode::Signal_IrregularPlacesChange());
  EXPECT_EQ(strip.Title(), "Backing up 1 of 2 items");
  EXPECT_EQ(strip.BarStyle(), Style::Determinate);

  // Asked again at every archiving subtitle: the owner may change its answer.
  strip.delegate->appearance = 1;
  backuper.remainingSeconds = 30;
  backuper.Emit(Core::Backuper::Cnode::Signal_PlaceArchivingProgress());
  // Appearance 1 hides even a 30 second estimate; back at 0, the same backuper state shows "less
  // than a minute remaining".
  EXPECT_EQ(strip.Subtitle(), "1.50 MB of 2.00 MB");
  strip.delegate->appearance = 0;
  backuper.Emit(Core::Backuper::Cnode::Signal_PlaceArchivingProgress());
  EXPECT_EQ(strip.Subtitle(), "1.50 MB of 2.00 MB - less than a minute remaining");
  strip.node->Disengage();
}

// Engaging shows the backuper's current step at once; outside a run it
// leaves the strip as it is.
TEST(BackupProgressViews, EngagingShowsTheCurrentStep) {
  struct Case {
    char const* name;
    std::function<void(FakeBackuper&)> set;
    char const* title;
    char const* subtitle;
    Style style;
  };
  // Idle, finalizing, and BackingUp with neither measuring nor archiving all leave the strip as
  // built: empty texts and a determinate bar.
  Case const cases[] = {
      {"idle", [](FakeBackuper& b) { b.phase = Phase::Idle; }, "", "", Style::Determinate},
      {"finalizing", [](FakeBackuper& b) { b.phase = Phase::Finalizing; }, "", "", Style::Determinate},
      {"measuring", [](FakeBackuper& b) { SetMeasuring(b, 1, 0); }, "Preparing to back up \"Photos\"",
       "Preparing to back up 0 bytes", Style::Indeterminate},
      {"archiving", [](FakeBackuper& b) { SetArchiving(b, 3, 1); }, "Backing up 2 of 3 items", "500 KB of 2.00 MB",
       Style::Determinate},
      {"between two items", [](FakeBackuper& b) { b.phase = Phase::BackingUp; }, "", "", Style::Determinate},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Strip strip;
    c.set(strip.Backuper());
    strip.node->Engage();
    EXPECT_EQ(strip.Title(), c.title);
    EXPECT_EQ(strip.Subtitle(), c.subtitle);
    EXPECT_EQ(strip.BarStyle(), c.style);
    strip.node->Disengage();
  }

  // From measuring to archiving while the strip was not listening.
  Strip strip;
  SetMeasuring(strip.Backuper(), 1, 0);
  strip.node->Engage();
  strip.node->Disengage();
  SetArchiving(strip.Backuper(), 1, 0);
  // Disengaged, the strip misses this signal and keeps the indeterminate bar from the measuring
  // step; engaging again reads the archiving step at once.
  strip.Backuper().Emit(Core::Backuper::Cnode::Signal_PlaceArchivingWillBegin());
  EXPECT_EQ(strip.BarStyle(), Style::Indeterminate);
  strip.node->Engage();
  EXPECT_EQ(strip.BarStyle(), Style::Determinate);
  EXPECT_EQ(strip.Title(), "Backing up \"Documents\"");
  EXPECT_DOUBLE_EQ(strip.Progress(), 0.25);
  strip.node->Disengage();
}

TEST(BackupProgressViews, IgnoresSignalsOfItsOwnChanges) {
  Strip strip;
  strip.node->Engage();
  SetMeasuring(strip.Backuper(), 3, 0);
  // A context whose origin is the node itself: the node skips the signal, so the strip keeps its
  // initial empty title and determinate bar.
  Changeflow::ContextPtr const own = Changeflow::MakeContext(strip.node);
  strip.Backuper().EmitWithoutData(*own, Core::Backuper::Cnode::Signal_PlaceMeasurementWillBegin());
  EXPECT_EQ(strip.Title(), "");
  EXPECT_EQ(strip.BarStyle(), Style::Determinate);
  strip.node->Disengage();
}

TEST(BackupProgressViewsDeathTest, BrokenPreconditionsStopTheProgram) {
  PlacesTesting::ExpectEachStopsTheProgram({
      {"empty delegate",
       [] {
         auto core = TestCore::Make();
         BackupProgressViewsCnodeImp::Make(std::weak_ptr<BackupProgressViewsCnodeDelegate>(), core->Getter());
       }},
      {"signal from another node",
       [] {
         Strip strip;
         PlacesTesting::HandSignalFromOtherNode(*strip.imp, Core::Backuper::Cnode::Signal_PlaceArchivingProgress(),
                                                Core::Backuper::Cnode::Signal_PlaceArchivingProgress());
       }},
      {"signal not subscribed",
       [] {
         Strip strip;
         SetArchiving(strip.Backuper(), 1, 0);
         Main::String const& signal = Core::Backuper::Cnode::Signal_PlaceArchivingDidEnd();
         // PlaceArchivingDidEnd is not a signal the node subscribes to, so handing it in stops the
         // program.
         PlacesTesting::HandSignal(*strip.imp, strip.core->backuper, signal, signal);
       }},
      {"owner gone at an archiving subtitle",
       [] {
         Strip strip;
         strip.node->Engage();
         SetArchiving(strip.Backuper(), 1, 0);
         strip.delegate.reset();
         // The node asks for the appearance at each archiving subtitle, so an owner that is gone
         // stops the program here.
         strip.Backuper().Emit(Core::Backuper::Cnode::Signal_PlaceArchivingProgress());
       }},
  });
}

}  // namespace
}  // namespace Main::Ui
