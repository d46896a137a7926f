// The extraction strip against an extractor whose state and answers the test
// sets and whose signals the test emits: the views each placement gets, the
// texts and the bar at each step, the switch at the first unarchiving report,
// the reveal after a success (once for every strip of one pass), the end
// report to the owner, and "Cancel".
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "Core/Extractor/Cnode.hpp"
#include "Core/Instance/Instance.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/ProgressBarView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/Shared/ExtractionProgressViewsCnode.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui {
namespace {

using Core::Extractor::Phase;
using Style = ProgressBarView::Style;

FileSystem::Path const& BackupPath() {
  // A function-local static keeps one path for the whole run. The fake extractor's backup name and
  // the fake core's data folder both return it, and the expected titles quote it inside the
  // quotation marks.
  static FileSystem::Path const path = FileSystem::MakePath(std::string("Photos-20250102-0304.zip"));
  return path;
}

// Answers from its public fields; its queries check that an extraction runs
// (and the phase), as the real node's do.
class FakeExtractor final : public Core::Extractor::Cnode {
 public:
  // While false, every query below except IsExtracting fails its CHECK. A strip that reads state
  // while nothing runs therefore stops the test instead of showing stale data.
  bool extracting = false;
  // Selects which count queries are legal. Measuring permits only GetMeasuredByteCount;
  // Unarchiving permits only the unarchived and total counts.
  Phase phase = Phase::Measuring;
  int64_t measured = 0;
  int64_t done = 0;
  int64_t total = 0;
  // Stays empty until a case sets it; SetMeasuring clears it again.
  std::optional<int64_t> remaining;
  // Counts the Cancel calls that reached the extractor; the Cancel test compares it against the
  // number of presses.
  int cancels = 0;

  // Attaching or detaching belongs to the core, not to a strip, so either call fails the test.
  void Attach() override { CHECK(false); }
  void Detach() override { CHECK(false); }
  bool IsExtracting() const override { return extracting; }
  std::optional<int64_t> GetPlaceIdQ() const override {
    // Returns no place id, which leaves the strip with only the backup name to show.
    CHECK(extracting);
    return std::nullopt;
  }
  FileSystem::Path const& GetBackupName() const override {
    CHECK(extracting);
    return BackupPath();
  }
  Phase GetPhase() const override {
    CHECK(extracting);
    return phase;
  }
  int64_t GetMeasuredByteCount() const override {
    // The phase check proves that the strip picks the measured count only in the measuring phase,
    // not merely any count.
    CHECK(extracting && phase == Phase::Measuring);
    return measured;
  }
  int64_t GetUnarchivedByteCount() const override {
    // Together with the total below, these give the bar's fraction; the default 500000 of 2000000
    // gives 0.25.
    CHECK(extracting && phase == Phase::Unarchiving);
    return done;
  }
  int64_t GetTotalByteCount() const override {
    CHECK(extracting && phase == Phase::Unarchiving);
    return total;
  }
  std::optional<int64_t> GetRemainingSecondsQ() const override {
    CHECK(extracting);
    return remaining;
  }
  // No strip may start an extraction; the test drives every state through the public fields
  // instead.
  void Extract(std::optional<int64_t>, Core::BackupKind, FileSystem::Path const&, FileSystem::Path const&) override {
    CHECK(false);
  }
  void Cancel() override {
    // A Cancel while nothing runs fails here. The Cancel test's first press, made while idle,
    // would therefore stop the program if the strip forwarded it.
    CHECK(extracting);
    ++cancels;
  }
  bool IsErrorReported() const override {
    CHECK(false);
    return false;
  }
  void MarkErrorReported() override { CHECK(false); }

  // Signals in a context of no strip's.
  void Signal(Main::String const& signal) { EmitWithoutData(*Changeflow::MakeContext(nullptr), signal); }
  void End(Main::String const& signal, std::optional<Core::Extractor::Error> errorQ, bool canceled,
           std::vector<FileSystem::Path> paths) {
    // The data holds pointers to the parameters' locals. They live only until Emit returns, so
    // listeners must read the error, cancel flag and paths during the emit.
    Changeflow::SignalData const data{{DataKey_ErrorQ(), &errorQ},
                                      {DataKey_Canceled(), &canceled},
                                      {DataKey_DestinationPaths(), &paths}};
    // Emits from the extractor itself, which the strips accept as their source. The death test's
    // foreign node shows that any other source stops the program.
    Emit(*Changeflow::MakeContext(nullptr), signal, data);
  }
  // The end as the real node announces it: still running at "will end".
  void EndAll(std::optional<Core::Extractor::Error> errorQ, bool canceled, std::vector<FileSystem::Path> paths) {
    // At "will end" the extractor still reports itself running, so a listener may still query it
    // here.
    End(Signal_ExtractionWillEnd(), errorQ, canceled, paths);
    // Cleared between the two signals. At "did end", any query other than IsExtracting fails its
    // CHECK, which proves the strip reads nothing at that point.
    extracting = false;
    End(Signal_ExtractionDidEnd(), errorQ, canceled, paths);
  }
};

// The extractor alone; every other node is a test fault.
class FakeCore final : public Core::Instance {
 public:
  // One extractor per core, so two strips built on the same core hear the same signals and see the
  // same state.
  std::shared_ptr<FakeExtractor> extractor = std::make_shared<FakeExtractor>();

  CoreGetter Getter() {
    // The lambda captures the raw this pointer, so the core must outlive every node made with this
    // getter. Strip keeps a shared_ptr to the core for that reason.
    return [this] { return static_cast<Core::Instance*>(this); };
  }

  // Reports an extractor, so a strip may fetch it; every other node is either reported absent or
  // fails when fetched.
  bool HasExtractorCnode() override { return true; }
  std::shared_ptr<Core::Extractor::Cnode> GetExtractorCnode() override { return extractor; }
  std::optional<Core::Error> StartUp() override { return Fail<std::optional<Core::Error>>(); }
  void ShutDown() override { CHECK(false); }
  FileSystem::Path const& GetDataFolderPath() override { return BackupPath(); }
  std::shared_ptr<Core::KeyManager::Cnode> GetKeyManagerCnode() override { return Fail<decltype(GetKeyManagerCnode())>(); }
  std::shared_ptr<Core::PlacesCnode> GetPlacesCnode() override { return Fail<decltype(GetPlacesCnode())>(); }
  std::shared_ptr<Core::SelectedPlacesCnode> GetSelectedPlacesCnode() override {
    return Fail<decltype(GetSelectedPlacesCnode())>();
  }
  bool HasBackuperCnode() override { return false; }
  std::shared_ptr<Core::Backuper::Cnode> GetBackuperCnode() override { return Fail<decltype(GetBackuperCnode())>(); }
  std::shared_ptr<Core::Monitor::Cnode> GetMonitorCnode() override { return Fail<decltype(GetMonitorCnode())>(); }
  std::shared_ptr<Core::ServiceDetector::Cnode> GetServiceDetectorCnode() override {
    return Fail<decltype(GetServiceDetectorCnode())>();
  }
  std::shared_ptr<Core::History::Cnode> GetHistoryCnode() override { return Fail<decltype(GetHistoryCnode())>(); }
  std::shared_ptr<Core::Settings::Cnode> GetSettingsCnode() override { return Fail<decltype(GetSettingsCnode())>(); }

 private:
  // Fail stops the program through CHECK(false); the default-constructed value exists only to
  // satisfy the return type.
  template <class T>
  static T Fail() {
    CHECK(false);
    return T{};
  }
};

// Stands in for the view that hosts a strip. It records how often the placement is asked, the
// views added in order with their names, and one string per reported end.
class RecordingOwner final : public ExtractionProgressViewsCnodeDelegate {
 public:
  explicit RecordingOwner(ExtractionProgressPlacement placement) : placement(placement) {}
  ExtractionProgressPlacement ExtractionProgressViewsCnode_GetPlacement() override {
    // Counted because the first test expects exactly two questions per strip.
    ++placementQuestions;
    return placement;
  }
  void ExtractionProgressViewsCnode_AddView(View* view, Main::String const& name) override {
    // Views and names are appended in the order the strip adds them, so the last entry is the last
    // view added; for screens that is the Cancel button.
    views.push_back(view);
    names.push_back(name.GetStdString());
  }
  void ExtractionProgressViewsCnode_HandleExtractionFinished(std::optional<Core::Extractor::Error> const& errorQ,
                                                             bool canceled) override {
    // Encodes each end as "ok" or "error" followed by the kind's numeric value, plus " canceled"
    // when the flag is set. A cancelled end without an error is thus "ok canceled".
    ends.push_back((errorQ ? "error " + std::to_string(static_cast<uint32_t>(errorQ->kind)) : std::string("ok")) +
                   (canceled ? " canceled" : ""));
  }

  ExtractionProgressPlacement placement;
  int placementQuestions = 0;
  std::vector<View*> views;
  std::vector<std::string> names;
  std::vector<std::string> ends;
};

// The reveals the strips ask for, instead of file-manager windows.
class RevealRecorder {
 public:
  RevealRecorder() {
    // Installs a process-wide revealer in place of the file manager. Each request becomes one
    // entry of the paths joined with single spaces, so "/out/b c" keeps its inner space.
    SetExtractionRevealer([this](std::vector<FileSystem::Path> const& paths) {
      std::string joined;
      for (FileSystem::Path const& path : paths) {
        joined += (joined.empty() ? "" : " ") + path.GetStdString();
      }
      calls.push_back(joined);
    });
  }
  ~RevealRecorder() {
    // The empty function detaches the recorder before it is destroyed, so no later request writes
    // into a dead object.
    SetExtractionRevealer({});
    // The next pass of the event loop starts afresh.
    QApplication::processEvents();
  }
  std::vector<std::string> calls;
};

// Builds one strip on a given core and keeps the core, the owner and the node alive together for
// the strip's whole life.
struct Strip {
  explicit Strip(std::shared_ptr<FakeCore> core, ExtractionProgressPlacement placement = kExtractionProgressInHistory)
      : core(std::move(core)), owner(std::make_shared<RecordingOwner>(placement)) {
    // The owner is passed on from the shared_ptr held here. Its Create call with an empty weak_ptr
    // in the death test stops the program, so the owner must exist when the node is made.
    node = ExtractionProgressViewsCnode::Create(owner, this->core->Getter());
    // The cast reaches the implementation's label, bar and button getters; it yields null if
    // Create returns another type.
    imp = dynamic_cast<ExtractionProgressViewsCnodeImp*>(node.get());
  }
  std::string Title() const { return imp->GetTitleLabel()->GetText().GetStdString(); }
  std::string TitleToolTip() const {
    // "(none)" marks a missing tooltip, which the texts test expects whenever the title is empty.
    return imp->GetTitleLabel()->GetToolTipQ().value_or(Main::String("(none)")).GetStdString();
  }
  std::string Subtitle() const { return imp->GetSubtitleLabel()->GetText().GetStdString(); }
  Style BarStyle() const { return imp->GetProgressBar()->GetStyle(); }
  double Progress() const { return imp->GetProgressBar()->GetProgress(); }
  // Returns the core's extractor, so every strip on one core edits the same fake.
  FakeExtractor& Extractor() const { return *core->extractor; }

  std::shared_ptr<FakeCore> core;
  std::shared_ptr<RecordingOwner> owner;
  std::shared_ptr<ExtractionProgressViewsCnode> node;
  ExtractionProgressViewsCnodeImp* imp = nullptr;
};

void SetMeasuring(FakeExtractor& extractor, int64_t measured) {
  // Marks the extraction as running in the measuring phase and drops any earlier estimate, so no
  // remaining time can show.
  extractor.extracting = true;
  extractor.phase = Phase::Measuring;
  extractor.measured = measured;
  extractor.remaining = std::nullopt;
}

// 500 KB of 2 MB written.
void SetUnarchiving(FakeExtractor& extractor, std::optional<int64_t> remaining, int64_t total = 2000000) {
  extractor.extracting = true;
  extractor.phase = Phase::Unarchiving;
  // With a total of 0 the written count is 0 too. This is the case where the test expects an empty
  // subtitle and a bar at 0.
  extractor.done = total == 0 ? 0 : 500000;
  extractor.total = total;
  extractor.remaining = remaining;
}

// The strips' buttons draw with the theme's images.
class ExtractionProgressViews : public ::testing::Test {
 protected:
  // As a fixture member, it keeps the built resources alive for the whole of each test.
  ToolbarTesting::BuiltResourcesScope resources_;
};
using ExtractionProgressViewsDeathTest = ExtractionProgressViews;

TEST_F(ExtractionProgressViews, EachPlacementGetsItsViewsByNameAndTheScreensACancelButton) {
  struct Case {
    ExtractionProgressPlacement placement;
    std::vector<std::string> names;
  };
  // Every placement adds these three views in this order; screens also add the Cancel button last.
  std::vector<std::string> const three{"ExtractionProgressTitleLabel", "ExtractionProgressBar",
                                       "ExtractionProgressSubtitleLabel"};
  std::vector<std::string> four = three;
  four.push_back("CancelButton");
  for (Case const& c : {Case{kExtractionProgressInItem, four}, Case{kExtractionProgressInHistory, four},
                        Case{kExtractionProgressInNavigator, three}}) {
    SCOPED_TRACE(c.placement);
    // Each case gets a fresh core, so no state carries over between placements.
    Strip strip(std::make_shared<FakeCore>(), c.placement);
    EXPECT_EQ(strip.owner->names, c.names);
    // The bar is named for what it measures.
    QAccessibleInterface* const bar =
        QAccessible::queryAccessibleInterface(Testing::WidgetOf(strip.imp->GetProgressBar()));
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name).toStdString(), "Extraction progress");
    EXPECT_EQ(strip.owner->placementQuestions, 2) << "once for the labels, once for the button";
    bool const navigator = c.placement == kExtractionProgressInNavigator;
    // Only the navigator strip has no Cancel button; both screens have one.
    EXPECT_EQ(strip.imp->GetCancelButtonQ() == nullptr, navigator);
    if (!navigator) {
      EXPECT_EQ(strip.owner->views.back(), strip.imp->GetCancelButtonQ());
      EXPECT_EQ(strip.imp->GetCancelButtonQ()->GetTextQ().value_or(Main::String()).GetStdString(), "Cancel");
      EXPECT_EQ(strip.imp->GetCancelButtonQ()->GetKind(), BigButtonView::kSecondary);
    }
    // The navigator uses its own title and subtitle colors; the item and history strips share the
    // other pair.
    EXPECT_TRUE(ToolbarTesting::SameColor(
        strip.imp->GetTitleLabel()->GetTextColor(),
        navigator ? Theme::NavigatorProgressTitleColor() : Theme::ProgressTitleColor()));
    EXPECT_TRUE(ToolbarTesting::SameColor(
        strip.imp->GetSubtitleLabel()->GetTextColor(),
        navigator ? Theme::NavigatorProgressSubtitleColor() : Theme::ProgressSubtitleColor()));
    EXPECT_TRUE(strip.imp->GetTitleLabel()->GetEllipsisize());
    EXPECT_TRUE(strip.imp->GetSubtitleLabel()->GetEllipsisize());
    // Hiding and then showing the node must reach every view it added, including the button.
    for (bool visible : {false, true}) {
      strip.node->SetVisible(visible);
      for (View* view : strip.owner->views) {
        EXPECT_EQ(view->IsVisible(), visible);
      }
    }
  }
}

// What the strip shows after engaging or hearing a signal, for the
// extractor's state and the placement of each row.
TEST_F(ExtractionProgressViews, TextsAndBarFollowTheExtractor) {
  // Engage reads the state when engaging; each of the other three emits one extractor signal after
  // engaging.
  enum class Trigger { Engage, Begin, Measurement, Unarchiving };
  struct Case {
    char const* name;
    ExtractionProgressPlacement placement;
    std::function<void(FakeExtractor&)> set;
    Trigger trigger;
    char const* title;
    char const* subtitle;
    Style style;
    double progress;
  };
  // The sizes use units of 1000 bytes: 1500 shows as "1.50 KB" and 500000 as "500 KB". 500000 of
  // 2000000 gives 0.25. An estimate of 125 seconds shows "2 minutes" and 30 shows "less than a
  // minute".
  Case const cases[] = {
      {"a begin while measuring", kExtractionProgressInHistory, [](FakeExtractor& e) { SetMeasuring(e, 1500); },
       Trigger::Begin, "Preparing to extract \"Photos-20250102-0304.zip\"", "Preparing to extract 1.50 KB",
       Style::Indeterminate, 0},
      {"a measurement report changes the subtitle alone", kExtractionProgressInItem,
       [](FakeExtractor& e) { SetMeasuring(e, 2000000); }, Trigger::Measurement, "", "Preparing to extract 2.00 MB",
       Style::Determinate, 0},
      {"engaging while unarchiving, the remaining time known", kExtractionProgressInHistory,
       [](FakeExtractor& e) { SetUnarchiving(e, 125); }, Trigger::Engage, "Extracting \"Photos-20250102-0304.zip\"",
       "500 KB of 2.00 MB - 2 minutes remaining", Style::Determinate, 0.25},
      {"the item's strip shows the remaining time too", kExtractionProgressInItem,
       [](FakeExtractor& e) { SetUnarchiving(e, 30); }, Trigger::Unarchiving,
       "Extracting \"Photos-20250102-0304.zip\"", "500 KB of 2.00 MB - less than a minute remaining",
       Style::Determinate, 0.25},
      {"the navigator never shows the remaining time", kExtractionProgressInNavigator,
       [](FakeExtractor& e) { SetUnarchiving(e, 125); }, Trigger::Unarchiving,
       "Extracting \"Photos-20250102-0304.zip\"", "500 KB of 2.00 MB", Style::Determinate, 0.25},
      {"no estimate yet: the sizes alone", kExtractionProgressInHistory,
       [](FakeExtractor& e) { SetUnarchiving(e, std::nullopt); }, Trigger::Unarchiving,
       "Extracting \"Photos-20250102-0304.zip\"", "500 KB of 2.00 MB", Style::Determinate, 0.25},
      {"a total of 0: an empty subtitle and an empty bar", kExtractionProgressInHistory,
       [](FakeExtractor& e) { SetUnarchiving(e, 10, 0); }, Trigger::Unarchiving,
       "Extracting \"Photos-20250102-0304.zip\"", "", Style::Determinate, 0},
      {"engaging while nothing runs changes nothing", kExtractionProgressInHistory, [](FakeExtractor&) {},
       Trigger::Engage, "", "", Style::Determinate, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    auto core = std::make_shared<FakeCore>();
    Strip strip(core, c.placement);
    // Engaged before the extraction began unless the engage is the step.
    if (c.trigger == Trigger::Engage) {
      c.set(strip.Extractor());
      strip.node->Engage();
    } else {
      strip.node->Engage();
      c.set(strip.Extractor());
    }
    switch (c.trigger) {
      case Trigger::Engage:
        break;
      case Trigger::Begin:
        strip.Extractor().Signal(Core::Extractor::Cnode::Signal_ExtractionWillBegin());
        break;
      case Trigger::Measurement:
        strip.Extractor().Signal(Core::Extractor::Cnode::Signal_MeasurementProgress());
        break;
      case Trigger::Unarchiving:
        strip.Extractor().Signal(Core::Extractor::Cnode::Signal_UnarchivingProgress());
        break;
    }
    EXPECT_EQ(strip.Title(), c.title);
    // A non-empty title doubles as its own tooltip, so text cut off by the ellipsis can still be
    // read in full.
    EXPECT_EQ(strip.TitleToolTip(), *c.title == '\0' ? "(none)" : c.title);
    EXPECT_EQ(strip.Subtitle(), c.subtitle);
    EXPECT_EQ(strip.BarStyle(), c.style);
    EXPECT_DOUBLE_EQ(strip.Progress(), c.progress);
    // Each case disengages its strip before the next case builds a new one.
    strip.node->Disengage();
  }
}

// The switch from measuring to unarchiving has no signal: the first
// unarchiving report after a begin makes it, later ones keep the title.
TEST_F(ExtractionProgressViews, TheFirstUnarchivingReportAfterABeginSwitchesTitleAndBar) {
  auto core = std::make_shared<FakeCore>();
  Strip strip(core);
  strip.node->Engage();
  // Zero measured bytes, and a begin signal so the strip enters its preparing state.
  SetMeasuring(strip.Extractor(), 0);
  strip.Extractor().Signal(Core::Extractor::Cnode::Signal_ExtractionWillBegin());
  EXPECT_EQ(strip.Title(), "Preparing to extract \"Photos-20250102-0304.zip\"");
  // Measuring has no known total, so the bar is indeterminate until the first unarchiving report.
  EXPECT_EQ(strip.BarStyle(), Style::Indeterminate);

  SetUnarchiving(strip.Extractor(), std::nullopt);
  // No phase signal exists, so this report must switch the title and the bar style as well as set
  // the progress.
  strip.Extractor().Signal(Core::Extractor::Cnode::Signal_UnarchivingProgress());
  EXPECT_EQ(strip.Title(), "Extracting \"Photos-20250102-0304.zip\"");
  EXPECT_EQ(strip.BarStyle(), Style::Determinate);
  EXPECT_DOUBLE_EQ(strip.Progress(), 0.25);

  // Overwritten by hand so that any rewrite of the title by a later report would show.
  strip.imp->GetTitleLabel()->SetText(Main::String("kept"));
  // 1000000 of 2000000: the subtitle should read "1.00 MB" and the bar 0.5.
  strip.Extractor().done = 1000000;
  strip.Extractor().Signal(Core::Extractor::Cnode::Signal_UnarchivingProgress());
  EXPECT_EQ(strip.Title(), "kept") << "only the first report switches";
  EXPECT_EQ(strip.Subtitle(), "1.00 MB of 2.00 MB");
  EXPECT_DOUBLE_EQ(strip.Progress(), 0.5);
  strip.node->Disengage();
}

// Every engaged strip asks for the reveal of a successful extraction; the
// requests of one pass reach the file manager once. Every end is reported.
TEST_F(ExtractionProgressViews, ASuccessRevealsOnceForAllStripsAndEveryEndIsReported) {
  // The space in "/out/b c" checks that the recorder's joined string keeps paths intact.
  std::vector<FileSystem::Path> const paths{FileSystem::MakePath(std::string("/out/Photos")),
                                            FileSystem::MakePath(std::string("/out/b c"))};
  struct Case {
    char const* name;
    std::optional<Core::Extractor::Error> errorQ;
    bool canceled;
    std::vector<std::string> reveals;
    std::string end;
  };
  Case const cases[] = {
      {"success", std::nullopt, false, {"/out/Photos /out/b c"}, "ok"},
      {"cancelled", std::nullopt, true, {}, "ok canceled"},
      {"failed",
       Core::Extractor::Error{Core::Extractor::ErrorKind::EncryptedStreamError,
                              FileSystem::MakePath(std::string("/out/x"))},
       false,
       {},
       "error 15"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder per case. Its destructor runs the event loop, so every case begins a fresh
    // pass and may reveal again.
    RevealRecorder reveals;
    auto core = std::make_shared<FakeCore>();
    // Two strips on one core hear the same end; success should still produce a single reveal.
    Strip screen(core, kExtractionProgressInHistory);
    Strip navigator(core, kExtractionProgressInNavigator);
    // Running in the unarchiving phase, with no estimate, before both strips engage.
    SetUnarchiving(*core->extractor, std::nullopt);
    screen.node->Engage();
    navigator.node->Engage();
    core->extractor->EndAll(c.errorQ, c.canceled, paths);
    // The reveal is recorded during the emit itself. Only a success reveals, and the second
    // strip's request in the same pass adds nothing.
    EXPECT_EQ(reveals.calls, c.reveals);
    // Each strip reports every end exactly once to its own owner, whatever the outcome.
    EXPECT_EQ(screen.owner->ends, std::vector<std::string>{c.end});
    EXPECT_EQ(navigator.owner->ends, std::vector<std::string>{c.end});
    screen.node->Disengage();
    navigator.node->Disengage();
  }

  // A later pass asks again; no paths ask for nothing.
  RevealRecorder reveals;
  auto core = std::make_shared<FakeCore>();
  Strip strip(core);
  strip.node->Engage();
  SetUnarchiving(*core->extractor, std::nullopt);
  core->extractor->EndAll(std::nullopt, false, paths);
  // Running the event loop ends the pass, so the next success reveals again.
  QApplication::processEvents();
  SetUnarchiving(*core->extractor, std::nullopt);
  core->extractor->EndAll(std::nullopt, false, paths);
  SetUnarchiving(*core->extractor, std::nullopt);
  // No paths means no reveal request, though the end is still reported as "ok".
  core->extractor->EndAll(std::nullopt, false, {});
  EXPECT_EQ(reveals.calls, (std::vector<std::string>{"/out/Photos /out/b c", "/out/Photos /out/b c"}));
  EXPECT_EQ(strip.owner->ends, (std::vector<std::string>{"ok", "ok", "ok"}));
  strip.node->Disengage();
}

TEST_F(ExtractionProgressViews, CancelAsksARunningExtractionEachTimeAndNothingOtherwise) {
  auto core = std::make_shared<FakeCore>();
  Strip strip(core);
  strip.node->Engage();
  // Pressed while idle: nothing reaches the extractor, whose Cancel would fail its CHECK.
  strip.imp->HandleCustomButtonViewPress(strip.imp->GetCancelButtonQ());
  EXPECT_EQ(core->extractor->cancels, 0);
  SetMeasuring(*core->extractor, 0);
  strip.imp->HandleCustomButtonViewPress(strip.imp->GetCancelButtonQ());
  // Every press while running forwards a Cancel; repeated presses are not merged.
  strip.imp->HandleCustomButtonViewPress(strip.imp->GetCancelButtonQ());
  EXPECT_EQ(core->extractor->cancels, 2);
  // Pressing leaves the button's text unchanged.
  EXPECT_EQ(strip.imp->GetCancelButtonQ()->GetTextQ().value_or(Main::String()).GetStdString(), "Cancel");
  strip.node->Disengage();
}

// A node of the test's own, to emit as a foreign source.
class OtherNode final : public Changeflow::NodeBase, public virtual Interface {};

TEST_F(ExtractionProgressViewsDeathTest, BrokenPreconditionsStopTheProgram) {
  struct Case {
    char const* name;
    std::function<void(Strip&)> act;
  };
  Case const cases[] = {
      {"a foreign source",
       [](Strip& strip) {
         auto other = std::make_shared<OtherNode>();
         // Subscribes the strip to this foreign node, so the begin signal reaches it from a source
         // it does not expect.
         other->AddListener(strip.node, Core::Extractor::Cnode::Signal_ExtractionWillBegin());
         other->EmitWithoutData(*Changeflow::MakeContext(nullptr), Core::Extractor::Cnode::Signal_ExtractionWillBegin());
       }},
      {"an end without its data", [](Strip& strip) {
         // A "did end" with no error, flag or paths stops the program rather than reporting an
         // empty end.
         strip.Extractor().Signal(Core::Extractor::Cnode::Signal_ExtractionDidEnd());
       }},
      {"a signal it did not ask for",
       [](Strip& strip) {
         // The strip now hears a signal it never subscribed to, and must stop on it.
         strip.Extractor().AddListener(strip.node, Main::String("Other"));
         strip.Extractor().Signal(Main::String("Other"));
       }},
      {"a press of another button",
       [](Strip& strip) {
         // A button the strip does not own; a press from it must not be taken for Cancel.
         std::shared_ptr<BigButtonView::Instance> other = BigButtonView::InstanceImp::Make();
         strip.imp->HandleCustomButtonViewPress(other.get());
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Each strip is built inside the death statement, so its failure ends only the child process.
    EXPECT_DEATH(
        {
          Strip strip(std::make_shared<FakeCore>());
          strip.node->Engage();
          c.act(strip);
        },
        "Check failed");
  }
  // A node without an owner cannot be created.
  EXPECT_DEATH(ExtractionProgressViewsCnode::Create(std::weak_ptr<ExtractionProgressViewsCnodeDelegate>(),
                                                    std::make_shared<FakeCore>()->Getter()),
               "Check failed");
}

}  // namespace
}  // namespace Main::Ui
