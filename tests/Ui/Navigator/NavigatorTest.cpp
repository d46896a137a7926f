#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "NavigatorTestSupport.hpp"
#include "Support/EventLoop.hpp"
#include "Support/FocusRingFinder.hpp"
#include "Toolkit/Appearance.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Navigator/NavigatorList.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::Navigator {
namespace {

using NavigatorTesting::FakeCore;
using NavigatorTesting::RecordingDelegate;

// A navigator, engaged, in a shown window of the primary window's column size.
struct ShownNavigator {
  ShownNavigator() {
    controller = ControllerImp::Make(delegate, core->Getter());
    imp = dynamic_cast<ControllerImp*>(controller.get());
    controller->Engage();
    window->SetContentSizePt(Size{200, 500});
    window->SetRootViewQ(controller->GetRootView()->GetSharedPtr());
    window->GetNativeWindow()->show();
    Settle();
  }
  ~ShownNavigator() {
    window->GetNativeWindow()->hide();
    window->SetRootViewQ(nullptr);
    controller->Disengage();
  }
  ShownNavigator(ShownNavigator const&) = delete;
  ShownNavigator& operator=(ShownNavigator const&) = delete;

  void Settle() {
    controller->GetRootView()->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
  }
  bool Flag(char const* name) { return imp->GetFlags().at(Main::String(name)); }
  List::ViewImp* List() const { return dynamic_cast<List::ViewImp*>(imp->GetListView()); }
  DefaultRowViewImp* Row(int64_t row) const {
    auto const& rows = List()->GetListState().rowViews;
    auto const found = rows.find(List::RowPosition{0, row});
    return found == rows.end() ? nullptr : dynamic_cast<DefaultRowViewImp*>(found->second.view.get());
  }
  std::vector<int64_t> SelectedRows() const {
    std::vector<int64_t> selected;
    for (int64_t row = 0; row < 3; ++row) {
      if (Row(row) != nullptr && Row(row)->IsSelected()) {
        selected.push_back(row);
        EXPECT_TRUE(Row(row)->GetSelectedBg()->IsVisible());
      } else if (Row(row) != nullptr) {
        EXPECT_FALSE(Row(row)->GetSelectedBg()->IsVisible());
      }
    }
    return selected;
  }

  ToolbarTesting::BuiltResourcesScope resources;
  Testing::AnimatorScope animator;
  std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<Controller> controller;
  ControllerImp* imp = nullptr;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
};

double RowMiddle(int64_t row) { return kRowHeightPt * static_cast<double>(row) + kRowHeightPt / 2; }

TEST(NavigatorTest, TheStripShowsTheActivityTheDetailDoesNotShowItself) {
  struct Case {
    char const* what;
    DetailSelection selection;
    bool backingUp;
    bool extracting;
    std::optional<int64_t> extractedPlace;
    bool filesStackAtRoot;
    std::optional<long long> backupsShownOf;
    bool backingUpFlag;
    bool extractingFlag;
  };
  using enum DetailSelection;
  for (Case const& c : std::vector<Case>{
           {"nothing runs", Files, false, false, {}, false, {}, false, false},
           {"a backup, Files screen at the root", Files, true, false, {}, true, {}, false, false},
           {"a backup, an item's screen on top", Files, true, false, {}, false, {}, true, false},
           {"a backup, History", History, true, false, {}, true, {}, true, false},
           {"a backup, Settings", Settings, true, false, {}, true, {}, true, false},
           {"an extraction, History", History, false, true, 7, true, {}, false, false},
           {"an extraction, Settings", Settings, false, true, 7, true, {}, false, true},
           {"an extraction of no item, Files", Files, false, true, {}, false, 7, false, true},
           {"an extraction, Files showing its backups", Files, false, true, 7, false, 7, false, false},
           {"an extraction, Files showing another item", Files, false, true, 7, false, 8, false, true},
           {"both, Settings", Settings, true, true, 7, true, {}, true, true},
           {"both, History", History, true, true, 7, true, {}, true, false},
       }) {
    ShownNavigator shown;
    shown.delegate->filesStackAtRoot = c.filesStackAtRoot;
    shown.delegate->backupsShownOfPlace = c.backupsShownOf;
    shown.controller->SelectDetail(c.selection);
    if (c.backingUp) {
      shown.core->BackingUpWillBegin();
    }
    if (c.extracting) {
      shown.core->extractor->placeId = c.extractedPlace;
      shown.core->ExtractionWillBegin();
    }
    EXPECT_EQ(shown.Flag("BackingUp"), c.backingUpFlag) << c.what;
    EXPECT_EQ(shown.Flag("Extracting"), c.extractingFlag) << c.what;
    EXPECT_EQ(shown.imp->IsStripShown(), c.backingUpFlag || c.extractingFlag) << c.what;

    // Both end signals hide the strip again.
    if (c.backingUp) {
      shown.core->BackingUpDidEnd();
    }
    if (c.extracting) {
      shown.core->ExtractionDidEnd();
    }
    EXPECT_FALSE(shown.imp->IsStripShown()) << c.what;
  }
}

TEST(NavigatorTest, TheStripFollowsTheFilesStackAndTheSelection) {
  ShownNavigator shown;
  shown.core->BackingUpWillBegin();
  EXPECT_FALSE(shown.imp->IsStripShown());
  shown.delegate->filesStackAtRoot = false;
  shown.controller->HandleFilesStackChanged();
  EXPECT_TRUE(shown.imp->IsStripShown());
  shown.delegate->filesStackAtRoot = true;
  shown.controller->HandleFilesStackChanged();
  EXPECT_FALSE(shown.imp->IsStripShown());
  shown.controller->SelectDetail(DetailSelection::History);
  EXPECT_TRUE(shown.imp->IsStripShown());
  shown.Settle();
  // The strip's views lie inside the column while it shows.
  Rect const bounds = shown.controller->GetRootView()->GetBoundsPt();
  Rect const title = shown.imp->GetViews().at(Main::String("BackupProgressTitleLabel"))->GetFramePt();
  Rect const list = shown.imp->GetListView()->GetFramePt();
  EXPECT_LT(title.origin.y + title.size.height, bounds.size.height);
  EXPECT_LE(list.origin.y + list.size.height, title.origin.y);
}

// The extractor stops before it reports the end: a re-evaluation in between
// must not ask it for a place id, and shows no extraction.
TEST(NavigatorTest, AnExtractionThatHasStoppedBeforeItsEndSignalShowsNothing) {
  ShownNavigator shown;
  shown.delegate->filesStackAtRoot = true;
  shown.core->extractor->placeId = 7;
  shown.core->ExtractionWillBegin();
  shown.core->BackingUpWillBegin();
  shown.delegate->filesStackAtRoot = false;
  shown.controller->HandleFilesStackChanged();
  ASSERT_TRUE(shown.Flag("Extracting"));
  int64_t const questions = shown.core->extractor->placeIdQuestions;

  shown.core->extractor->extracting = false;
  shown.controller->HandleFilesContentChanged();
  EXPECT_FALSE(shown.Flag("Extracting"));
  EXPECT_EQ(shown.core->extractor->placeIdQuestions, questions);
  EXPECT_TRUE(shown.imp->IsStripShown()) << "the backup still runs";
  shown.core->ExtractionDidEnd();
  shown.core->BackingUpDidEnd();
  EXPECT_FALSE(shown.imp->IsStripShown());
}

TEST(NavigatorTest, ASignalOfTheListenersOwnChangeIsIgnored) {
  ShownNavigator shown;
  shown.controller->SelectDetail(DetailSelection::Settings);
  auto* listener = shown.imp->GetExtraListener();
  Changeflow::ContextPtr const own = Changeflow::MakeContext(listener->shared_from_this());
  shown.core->backuper->EmitWithoutData(*own, Core::Backuper::Cnode::Signal_BackingUpWillBegin());
  EXPECT_FALSE(shown.imp->IsStripShown());
  shown.core->BackingUpWillBegin();
  EXPECT_TRUE(shown.imp->IsStripShown());
}

TEST(NavigatorTest, SelectingTellsTheDelegateOnlyOfChanges) {
  ShownNavigator shown;
  EXPECT_EQ(shown.controller->GetDetailSelection(), DetailSelection::Files);
  EXPECT_EQ(shown.SelectedRows(), (std::vector<int64_t>{0}));
  shown.controller->SelectDetail(DetailSelection::Files);
  EXPECT_TRUE(shown.delegate->calls.empty());
  shown.controller->SelectDetail(DetailSelection::History);
  EXPECT_EQ(shown.delegate->calls, (std::vector<std::string>{"changed"}));
  EXPECT_EQ(shown.SelectedRows(), (std::vector<int64_t>{1}));

  // Engaging again starts on Files, without telling the delegate.
  shown.controller->Disengage();
  shown.controller->Engage();
  EXPECT_EQ(shown.controller->GetDetailSelection(), DetailSelection::Files);
  EXPECT_EQ(shown.delegate->calls, (std::vector<std::string>{"changed"}));
}

TEST(NavigatorTest, APressSelectsWhereItIsReleasedAndStaysOnTheLastRowOffTheRows) {
  ShownNavigator shown;
  List::ViewImp* list = shown.List();
  ASSERT_NE(shown.Row(2), nullptr);
  Point const offTheRows{500, RowMiddle(1)};

  list->HandleMousePressBegan({20, RowMiddle(1)}, 1);
  EXPECT_EQ(shown.SelectedRows(), (std::vector<int64_t>{1}));
  list->HandleMousePressDragged(offTheRows, 1);
  EXPECT_EQ(shown.SelectedRows(), (std::vector<int64_t>{1}));
  list->HandleMousePressDragged({20, RowMiddle(2)}, 1);
  list->HandleMousePressDragged({20, 3 * kRowHeightPt + 80}, 1);
  EXPECT_EQ(shown.SelectedRows(), (std::vector<int64_t>{2}));
  EXPECT_TRUE(shown.delegate->calls.empty()) << "the detail changes only at the release";
  EXPECT_EQ(shown.controller->GetDetailSelection(), DetailSelection::Files);
  list->HandleMousePressEnded(offTheRows, 1);
  EXPECT_EQ(shown.controller->GetDetailSelection(), DetailSelection::Settings);
  EXPECT_EQ(shown.delegate->calls, (std::vector<std::string>{"changed"}));

  // The selected row again is a reselection.
  list->HandleMousePressBegan({20, RowMiddle(2)}, 1);
  list->HandleMousePressEnded({20, RowMiddle(2)}, 1);
  EXPECT_EQ(shown.delegate->calls, (std::vector<std::string>{"changed", "reselected"}));
  EXPECT_EQ(shown.SelectedRows(), (std::vector<int64_t>{2}));
}

// Tabbed to, the sidebar rings its selected row, outside the selection
// background, 2 points wide and 3:1 against the sidebar, in light and dark;
// the ring follows the arrows from row to row.
TEST(NavigatorTest, TheSidebarTabbedToRingsItsSelectedRowAndTheRingFollowsTheArrows) {
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    SCOPED_TRACE(appearance == Appearance::Dark ? "dark" : "light");
    Testing::ScopedAppearancePalette const palette(appearance);
    ShownNavigator shown;
    QWidget* const window = shown.window->GetNativeWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return window->isActiveWindow(); }));
    QWidget* const list = ViewCoreImp::FromView(shown.List())->GetNativeView();
    ASSERT_EQ(list->focusPolicy(), Qt::StrongFocus);

    for (int64_t const row : {0, 1, 2}) {
      SCOPED_TRACE(row);
      if (row > 0) {
        ASSERT_TRUE(shown.imp->HandleKeyboardInput(KeyboardInput::MakeNoncharKey(kNoncharKeyDown, {}), {}));
        shown.Settle();
      }
      EXPECT_EQ(shown.SelectedRows(), (std::vector<int64_t>{row}));
      list->clearFocus();
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !list->hasFocus(); }));
      QImage const unfocused = TestSupport::RenderAtScale(window, 1);
      list->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return list->hasFocus(); }));
      QImage const focused = TestSupport::RenderAtScale(window, 1);

      DefaultRowViewImp* const selected = shown.Row(row);
      ASSERT_NE(selected, nullptr);
      Rect const bg = selected->GetSelectedBg()->GetFramePt();
      QWidget* const rowWidget = ViewCoreImp::FromView(selected)->GetNativeView();
      QRectF const bgInWindow = QRectF(bg.origin.x, bg.origin.y, bg.size.width, bg.size.height)
                                    .translated(QPointF(rowWidget->mapTo(window, QPoint(0, 0))));
      TestSupport::FocusRingFinding const ring =
          TestSupport::FindFocusRing(focused, unfocused, TestSupport::PixelsOfRect(bgInWindow, 1), 4);
      EXPECT_GE(ring.widthPx, 2) << "narrowest on the " << ring.narrowestSide;
      if (ring.widthPx > 0) {
        EXPECT_GE(ring.weakestContrast, 3.0);
      }
    }
    list->clearFocus();
  }
}

TEST(NavigatorTest, RowsShowTheirEntryWithItsIconTintedOncePerFrontness) {
  ShownNavigator shown;
  DefaultRowViewImp* row = shown.Row(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetTitleLabel()->GetText().GetStdString(), "History");
  EXPECT_EQ(row->GetFramePt().size.height, kRowHeightPt);

  // Every pair is built on its first use and then handed out again.
  for (WindowFrontness frontness : {WindowFrontness::Main, WindowFrontness::NotMain}) {
    GetTintedIcon(FileResource::ImageName("Navigator-Places"), frontness);
    GetTintedIcon(FileResource::ImageName("Navigator-History"), frontness);
    GetTintedIcon(FileResource::ImageName("Navigator-Settings"), frontness);
  }
  int64_t const built = GetTintedIconBuildCount();
  Image const front = GetTintedIcon(FileResource::ImageName("Navigator-History"), WindowFrontness::Main);
  Image const back = GetTintedIcon(FileResource::ImageName("Navigator-History"), WindowFrontness::NotMain);
  EXPECT_EQ(GetTintedIconBuildCount(), built);
  EXPECT_NE(front.GetCore(), back.GetCore());
  // Another application's window in front, and back again: all three rows
  // follow, with the images built before.
  QApplication::setActiveWindow(shown.window->GetNativeWindow());
  QApplication::processEvents();
  ASSERT_EQ(shown.window->GetFrontness(), WindowFrontness::Main);
  ASSERT_TRUE(row->GetIconImage()->GetImageQ());
  EXPECT_EQ(row->GetIconImage()->GetImageQ()->GetCore(), front.GetCore());
  QWidget other;
  other.setGeometry(0, 0, 10, 10);
  other.show();
  QApplication::setActiveWindow(&other);
  QApplication::processEvents();
  ASSERT_EQ(shown.window->GetFrontness(), WindowFrontness::NotMain);
  EXPECT_EQ(row->GetIconImage()->GetImageQ()->GetCore(), back.GetCore());
  EXPECT_EQ(shown.Row(0)->GetIconImage()->GetImageQ()->GetCore(),
            GetTintedIcon(FileResource::ImageName("Navigator-Places"), WindowFrontness::NotMain).GetCore());
  QApplication::setActiveWindow(shown.window->GetNativeWindow());
  QApplication::processEvents();
  EXPECT_EQ(row->GetIconImage()->GetImageQ()->GetCore(), front.GetCore());
  EXPECT_EQ(GetTintedIconBuildCount(), built);
}

TEST(NavigatorTest, ListSourceAnswersForItsOneSectionOfThreeRows) {
  struct SourceDelegate : ListSourceDelegate {
    DetailSelection selection = DetailSelection::History;
    std::vector<std::pair<DetailSelection, bool>> clicks;
    DetailSelection ListSource_GetDetailSelection() override { return selection; }
    void ListSource_HandleRowClicked(DetailSelection s, bool wasSelected) override { clicks.emplace_back(s, wasSelected); }
  } sourceDelegate;
  std::unique_ptr<ListSourceImp> source = ListSourceImp::Make(&sourceDelegate);
  EXPECT_EQ(source->GetSectionCount(), 1);
  EXPECT_EQ(source->GetRowCount(0), 3);
  EXPECT_EQ(source->GetMetrics().rowHeight, 36);
  EXPECT_FALSE(source->GetMetrics().hasSeparators);
  EXPECT_FALSE(source->GetMetrics().hasSectionHeaders);
  EXPECT_EQ(source->GetSelectedRowQ(), (List::RowPosition{0, 1}));
  List::RowLogicalIdPtr id = source->MakeRowLogicalId();
  EXPECT_TRUE(id->IsEmpty());
  source->FillRowLogicalId(id.get(), 0, 2);
  EXPECT_TRUE(source->IsRowLogicalIdValid(id.get()));
  EXPECT_EQ(source->FindRowPosition(id.get()), (List::RowPosition{0, 2}));
  EXPECT_EQ(source->ResolvePressedRowQ(List::RowPosition{0, 0}, std::nullopt), (List::RowPosition{0, 0}));
  EXPECT_EQ(source->ResolvePressedRowQ(List::RowPosition{0, 0}, List::RowPosition{0, 2}), (List::RowPosition{0, 2}));
  source->HandleRowClicked(true, List::RowPosition{0, 1});
  EXPECT_EQ(sourceDelegate.clicks, (std::vector<std::pair<DetailSelection, bool>>{{DetailSelection::History, true}}));
}

TEST(NavigatorDeathTest, OutOfRangeRowsAndForeignIdsStopTheProgram) {
  struct SourceDelegate : ListSourceDelegate {
    DetailSelection ListSource_GetDetailSelection() override { return DetailSelection::Files; }
    void ListSource_HandleRowClicked(DetailSelection, bool) override {}
  } sourceDelegate;
  std::unique_ptr<ListSourceImp> source = ListSourceImp::Make(&sourceDelegate);
  List::RowLogicalIdPtr empty = source->MakeRowLogicalId();
  struct Case {
    char const* what;
    std::function<void()> call;
  };
  for (Case const& c : std::vector<Case>{
           {"row index 3", [] { DetailSelectionFromRowIndex(3); }},
           {"row index -1", [] { DetailSelectionFromRowIndex(-1); }},
           {"a second section", [&] { source->GetRowCount(1); }},
           {"an empty row id", [&] { source->FindRowPosition(empty.get()); }},
           {"section headers", [&] { source->GetSectionHeaderKind(0); }},
           {"a click on no row", [&] { source->HandleRowClicked(false, std::nullopt); }},
       }) {
    EXPECT_DEATH(c.call(), "Check failed") << c.what;
  }
}

}  // namespace
}  // namespace Main::Ui::Navigator
