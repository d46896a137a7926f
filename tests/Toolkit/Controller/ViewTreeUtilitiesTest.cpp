#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ControllerTestSupport.hpp"
#include "Toolkit/Controller/ViewTree.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using namespace ControllerTesting;

// root (0,0 300x300) > a (10,20 100x100, bounds origin 5,5) > a1 (3,4 20x20); root > b (50,60 50x50)
class ViewTreeUtilities : public ::testing::Test {
 protected:
  AnimatorScope animator_;
  ViewTreeUtilities() {
    root_->SetFramePt(Rect{{0, 0}, {300, 300}});
    a_->SetFramePt(Rect{{10, 20}, {100, 100}});
    a_->SetBoundsOriginPt(5, 5);
    a1_->SetFramePt(Rect{{3, 4}, {20, 20}});
    b_->SetFramePt(Rect{{50, 60}, {50, 50}});
    root_->AddSubviewPtr(a_.get());
    a_->AddSubviewPtr(a1_.get());
    root_->AddSubviewPtr(b_.get());
  }

  std::shared_ptr<BoxView::Instance> root_ = BoxView::Make();
  std::shared_ptr<BoxView::Instance> a_ = BoxView::Make();
  std::shared_ptr<BoxView::Instance> a1_ = BoxView::Make();
  std::shared_ptr<BoxView::Instance> b_ = BoxView::Make();
  std::shared_ptr<BoxView::Instance> stranger_ = BoxView::Make();
};

TEST_F(ViewTreeUtilities, AncestryQuestions) {
  EXPECT_EQ(NearestCommonAncestorQ(a_.get(), a_.get()), a_.get());
  EXPECT_EQ(NearestCommonAncestorQ(a_.get(), a1_.get()), a_.get());
  EXPECT_EQ(NearestCommonAncestorQ(a1_.get(), b_.get()), root_.get());
  EXPECT_EQ(NearestCommonAncestorQ(a1_.get(), stranger_.get()), nullptr);

  EXPECT_TRUE(IsDescendantOf(root_.get(), a1_.get()));
  EXPECT_FALSE(IsDescendantOf(a1_.get(), a1_.get()));
  EXPECT_FALSE(IsDescendantOf(b_.get(), a1_.get()));
  EXPECT_TRUE(IsSelfOrDescendantOf(a1_.get(), a1_.get()));
  EXPECT_TRUE(IsSelfOrDescendantOf(a_.get(), a1_.get()));
  EXPECT_FALSE(IsSelfOrDescendantOf(a1_.get(), a_.get()));
}

TEST_F(ViewTreeUtilities, ConvertsPointsThroughTheNearestCommonAncestor) {
  struct Case {
    char const* name;
    View* from;
    View* to;
    Point point;
    std::optional<Point> expected;
  };
  Case const cases[] = {
      // Frame position minus bounds origin: (10 - 5, 20 - 5).
      {"origin to the superview", a_.get(), root_.get(), {0, 0}, Point{5, 15}},
      {"back down", root_.get(), a_.get(), {5, 15}, Point{0, 0}},
      {"same view", a1_.get(), a1_.get(), {7, 8}, Point{7, 8}},
      {"across branches", a1_.get(), b_.get(), {1, 1}, Point{1 + 3 + 5 - 50, 1 + 4 + 15 - 60}},
      {"different trees", a1_.get(), stranger_.get(), {1, 1}, std::nullopt},
  };
  for (Case const& c : cases) {
    std::optional<Point> const result = ConvertPointQ(c.from, c.to, c.point);
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.name;
    if (result) {
      EXPECT_DOUBLE_EQ(result->x, c.expected->x) << c.name;
      EXPECT_DOUBLE_EQ(result->y, c.expected->y) << c.name;
    }
  }
}

TEST_F(ViewTreeUtilities, EffectiveVisibilityNeedsAWindowAndVisibleAncestors) {
  EXPECT_FALSE(IsEffectivelyVisibleQ(a1_.get()));  // no window, though its flag is set
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  window->SetRootViewQ(root_);
  EXPECT_TRUE(IsEffectivelyVisibleQ(a1_.get()));
  a_->SetVisible(false);
  EXPECT_FALSE(IsEffectivelyVisibleQ(a1_.get()));
  EXPECT_TRUE(IsEffectivelyVisibleQ(b_.get()));
  window->SetRootViewQ(nullptr);
}

TEST_F(ViewTreeUtilities, VisitsViewsDepthFirstWithSkipAndStop) {
  std::map<View*, std::string> const names = {
      {root_.get(), "root"}, {a_.get(), "a"}, {a1_.get(), "a1"}, {b_.get(), "b"}};
  struct Case {
    char const* name;
    bool includeRoot;
    std::string skipAt;
    std::string stopAt;
    std::string removeAt;  // the callback takes this view out of its superview
    std::vector<std::string> expected;
  };
  Case const cases[] = {
      {"whole tree", true, "", "", "", {"root", "a", "a1", "b"}},
      {"without the root", false, "", "", "", {"a", "a1", "b"}},
      {"skip keeps the siblings", true, "a", "", "", {"root", "a", "b"}},
      {"stop deep ends everything", true, "", "a1", "", {"root", "a", "a1"}},
      {"skip at the root ends the walk", true, "root", "", "", {"root"}},
      // The walk goes over the subviews as they were when it reached them.
      {"a view removed on its visit", false, "", "", "a", {"a", "a1", "b"}},
  };
  for (Case const& c : cases) {
    std::vector<std::string> visited;
    ForEachViewInTree(c.includeRoot, root_.get(), [&](View* view, bool* skip, bool* stop) {
      std::string const name = names.count(view) != 0 ? names.at(view) : "?";
      visited.push_back(name);
      *skip = name == c.skipAt;
      *stop = name == c.stopAt;
      if (name == c.removeAt) {
        view->GetSuperviewQ()->RemoveSubviewPtr(view);
      }
    });
    EXPECT_EQ(visited, c.expected) << c.name;
  }
  EXPECT_EQ(root_->GetSubviews().size(), 1u);
}

TEST(ControllerTreeWalk, VisitsDepthFirstWithSkipAndStop) {
  AnimatorScope animator;
  Log log;
  std::shared_ptr<LoggingController> p = MakeLogging("p", &log);
  std::shared_ptr<LoggingController> a = MakeLogging("a", &log);
  std::shared_ptr<LoggingController> a1 = MakeLogging("a1", &log);
  std::shared_ptr<LoggingController> b = MakeLogging("b", &log);
  std::shared_ptr<LoggingController> b1 = MakeLogging("b1", &log);
  p->AddSubcontroller(a.get());
  p->AddSubcontroller(b.get());
  a->AddSubcontroller(a1.get());
  b->AddSubcontroller(b1.get());

  struct Case {
    char const* name;
    bool includeRoot;
    std::string skipAt;
    std::string stopAt;
    std::vector<std::string> expected;
  };
  Case const cases[] = {
      {"whole tree", true, "", "", {"p", "a", "a1", "b", "b1"}},
      {"without the root", false, "", "", {"a", "a1", "b", "b1"}},
      {"skip keeps the siblings", true, "a", "", {"p", "a", "b", "b1"}},
      {"stop deep ends everything", true, "", "a1", {"p", "a", "a1"}},
      {"skip at the root ends the walk", true, "p", "", {"p"}},
  };
  for (Case const& c : cases) {
    std::vector<std::string> visited;
    ForEachControllerInTree(c.includeRoot, p.get(), [&](Controller* controller, bool* skip, bool* stop) {
      std::string const& name = dynamic_cast<LoggingController*>(controller)->Name();
      visited.push_back(name);
      *skip = name == c.skipAt;
      *stop = name == c.stopAt;
    });
    EXPECT_EQ(visited, c.expected) << c.name;
  }
  EXPECT_EQ(FindControllerOfRootViewQ(p.get(), b1->GetRootView()), b1.get());
  EXPECT_EQ(FindControllerOfRootViewQ(p.get(), BoxView::Make().get()), nullptr);
}

TEST(ViewTreeUtilitiesDeathTest, NullsStopTheProgram) {
  AnimatorScope animator;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::shared_ptr<BoxView::Instance> view = BoxView::Make();
  EXPECT_DEATH(NearestCommonAncestorQ(nullptr, view.get()), "Check failed");
  EXPECT_DEATH(IsDescendantOf(view.get(), nullptr), "Check failed");
  EXPECT_DEATH(IsEffectivelyVisibleQ(nullptr), "Check failed");
  EXPECT_DEATH(ForEachControllerInTree(true, nullptr, [](Controller*, bool*, bool*) {}), "Check failed");
  EXPECT_DEATH(ForEachViewInTree(true, nullptr, [](View*, bool*, bool*) {}), "Check failed");
  EXPECT_DEATH(ForEachViewInTree(true, view.get(), {}), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
