/*
 * Tests Framer layouts, which are texts naming views and giving an expression for each of their
 * frame edges, with `#if tall` choosing the top view's height. A controller, a view and a scroll
 * controller each register their views and flags in PostInit, before any layout pass. Then every
 * pass evaluates the layout against the current bounds. The scroll case counts how often the
 * document is laid out as its height moves across the viewport height.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ControllerTestSupport.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/BoxView.hpp"

namespace Main::Ui {
namespace {

using namespace ControllerTesting;

// At 200 by 150 bounds with tall false, top is {10, 10, 180, 30}, so top.maxY is 40; bottom then
// gets y = 48, width 100 and height 150 - 40 - 18 = 92.
Main::String const kText(
    "VIEWS\n"
    "    top\n"
    "    bottom\n"
    "LAYOUT\n"
    "    top\n"
    "        .x = 10\n"
    "        .y = 10\n"
    "        .width = Bounds.width - 20\n"
    "#if tall\n"
    "        .height = 60\n"
    "#else\n"
    "        .height = 30\n"
    "#endif\n"
    "    bottom\n"
    "        .x = 10\n"
    "        .y = top.maxY + 8\n"
    "        .width = Bounds.width / 2\n"
    "        .height = Bounds.height - top.maxY - 18\n");

class Screen : public Framer::PlainControllerImp {
 public:
  void PostInit() override {
    Framer::PlainControllerImp::PostInit();
    // The views must be subviews of the root view before the layout frames them by name.
    for (std::shared_ptr<BoxView::Instance> const& view : {top_, bottom_}) {
      GetRootView()->AddSubviewPtr(view.get());
    }
    SetView("top", top_.get());
    SetView("bottom", bottom_.get());
    // Set before the first pass, so the #else branch gives top a height of 30.
    SetFlag("tall", false);
  }
  void Layout(double pixelsPerPoint) override {
    Framer::PlainControllerImp::Layout(pixelsPerPoint);
    // Static, so every Screen shares one resource and its compiled layout; cache_ points into it
    // and stays valid after the pass.
    static Framer::LayoutResource resource("Screen.layout", kText);
    FrameViewsOnRootBounds(resource, pixelsPerPoint);
    cache_ = &resource.GetCache();
  }
  void Engage() {
    EngageBase([] {});
  }

  std::shared_ptr<BoxView::Instance> top_ = BoxView::Make();
  std::shared_ptr<BoxView::Instance> bottom_ = BoxView::Make();
  Framer::Cache* cache_ = nullptr;
};

TEST(FramerController, FramesItsNamedViewsOnEachLayoutPass) {
  AnimatorScope animator;
  std::shared_ptr<Screen> screen = MakeShared<Screen>();
  screen->GetRootView()->SetFramePt(Rect{{0, 0}, {200, 150}});
  screen->Engage();
  RunLayoutPasses();
  EXPECT_EQ(screen->top_->GetFramePt(), (Rect{{10, 10}, {180, 30}}));
  EXPECT_EQ(screen->bottom_->GetFramePt(), (Rect{{10, 48}, {100, 92}}));
  // The pass leaves no results behind; the compiled layout stays.
  ASSERT_NE(screen->cache_, nullptr);
  // Results left by the pass are either absent or an empty entry, while the compiled form is kept
  // for later passes.
  EXPECT_TRUE(screen->cache_->results.empty() || screen->cache_->results.begin()->second.empty());
  EXPECT_FALSE(screen->cache_->compiled.empty());

  // A resize lays the views out again for the new bounds.
  screen->GetRootView()->SetFramePt(Rect{{0, 0}, {300, 100}});
  RunLayoutPasses();
  // At 300 by 100 bounds top widens to 280, and bottom gets width 150 and height 100 - 40 - 18 =
  // 42.
  EXPECT_EQ(screen->top_->GetFramePt(), (Rect{{10, 10}, {280, 30}}));
  EXPECT_EQ(screen->bottom_->GetFramePt(), (Rect{{10, 48}, {150, 42}}));

  // So does a flag, from the next pass on.
  screen->SetFlag("tall", true);
  // Setting the flag lays nothing out by itself, so a pass is requested here.
  screen->GetRootView()->InvalidateLayout();
  RunLayoutPasses();
  EXPECT_EQ(screen->top_->GetFramePt(), (Rect{{10, 10}, {280, 60}}));
  // With tall true, top.maxY is 70, so bottom moves to y = 78 with height 100 - 70 - 18 = 12.
  EXPECT_EQ(screen->bottom_->GetFramePt(), (Rect{{10, 78}, {150, 12}}));
  screen->Disengage();
}

// A row view that places its own subviews.
class RowView : public BoxView::InstanceImp, public Framer::ViewMixin {
 public:
  void PostInit() override {
    BoxView::InstanceImp::PostInit();
    AddSubviewPtr(top_.get());
    AddSubviewPtr(bottom_.get());
    SetView("top", top_.get());
    SetView("bottom", bottom_.get());
    // True from the start, so the row's top view is 60 high.
    SetFlag("tall", true);
  }
  void HandleLayout(double pixelsPerPoint) override {
    BoxView::InstanceImp::HandleLayout(pixelsPerPoint);
    static Framer::LayoutResource resource("Row.layout", kText);
    // Frames the subviews against the row's own bounds, so the row's {5, 5} origin does not enter
    // the result: width 100 gives top width 80 and bottom width 50, and height 120 gives bottom
    // 120 - 70 - 18 = 32.
    FrameSubviews(this, resource, pixelsPerPoint);
  }

  std::shared_ptr<BoxView::Instance> top_ = BoxView::Make();
  std::shared_ptr<BoxView::Instance> bottom_ = BoxView::Make();
};

TEST(FramerViewMixin, ARowFramesItsSubviewsOnItsOwnBounds) {
  AnimatorScope animator;
  std::shared_ptr<RowView> row = MakeShared<RowView>();
  row->SetFramePt(Rect{{5, 5}, {100, 120}});
  RunLayoutPasses();
  EXPECT_EQ(row->top_->GetFramePt(), (Rect{{10, 10}, {80, 60}}));
  EXPECT_EQ(row->bottom_->GetFramePt(), (Rect{{10, 78}, {50, 32}}));
}

// A scrolling screen whose document is one view of a chosen height, laid out
// for the width it is given.
class Document : public Framer::ScrollControllerImp {
 public:
  void PostInit() override {
    Framer::ScrollControllerImp::PostInit();
    GetScrollView()->AddSubviewPtr(content_.get());
  }
  void LayoutDocument(double pixelsPerPoint, Rect rect) override {
    Framer::ScrollControllerImp::LayoutDocument(pixelsPerPoint, rect);
    // Records each width it is laid out for, so the test can count the layouts in one pass.
    widths.push_back(rect.size.width);
    content_->SetFramePt(Rect{{0, 0}, {rect.size.width, contentHeight}});
  }
  // Read from the frame LayoutDocument just set, so the height depends on the latest layout.
  double GetDocumentHeight() override { return content_->GetFramePt().size.height; }

  std::shared_ptr<BoxView::Instance> content_ = BoxView::Make();
  double contentHeight = 0;
  std::vector<double> widths;
};

TEST(FramerScrollController, LaysTheDocumentOutOnceUnlessItCrossesTheViewport) {
  AnimatorScope animator;
  std::shared_ptr<Document> document = MakeShared<Document>();
  ScrollView::Instance* scrollView = document->GetScrollView();
  scrollView->SetFramePt(Rect{{0, 0}, {100, 50}});
  RunLayoutPasses();
  // Measured after a first pass, so every step's height is relative to the viewport.
  double const visible = scrollView->GetVisibleContentSizePt().height;
  struct Step {
    char const* name;
    double contentHeight;
    size_t layouts;
    double expectedHeight;
  };
  // A step that crosses the viewport height in either direction lays the document out twice, one
  // that stays on the same side lays it out once, and a height within the tolerance of the one
  // held keeps the held value.
  Step const steps[] = {
      {"fits", visible - 20, 1, visible - 20},
      {"starts to overflow", visible + 300, 2, visible + 300},
      {"still overflows", visible + 200, 1, visible + 200},
      {"shrinks below the viewport", visible - 30, 2, visible - 30},
      {"within the tolerance keeps the held height", visible - 30 + 0.0005, 1, visible - 30},
  };
  for (Step const& step : steps) {
    document->widths.clear();
    document->contentHeight = step.contentHeight;
    // Runs one layout synchronously at one pixel per point, with no event loop.
    document->HandleScrollViewLayout(scrollView, 1);
    EXPECT_EQ(document->widths.size(), step.layouts) << step.name;
    ASSERT_TRUE(scrollView->GetDocumentHeightQ().has_value()) << step.name;
    EXPECT_DOUBLE_EQ(*scrollView->GetDocumentHeightQ(), step.expectedHeight) << step.name;
  }
}

}  // namespace
}  // namespace Main::Ui
