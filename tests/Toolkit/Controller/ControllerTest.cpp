#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ControllerTestSupport.hpp"
#include "Toolkit/Controller/Controller.hpp"
#include "Toolkit/Controller/PlainController.hpp"
#include "Toolkit/Controls/BoxView.hpp"

namespace Main::Ui {
namespace {

using namespace ControllerTesting;

bool HasSubview(View* parent, View* child) {
  auto const& subviews = parent->GetSubviews();
  return std::any_of(subviews.begin(), subviews.end(), [child](auto const& v) { return v.get() == child; });
}

NativeController* NativeOf(Controller* controller) { return ControllerCoreImpOf(controller)->GetNativeController(); }

TEST(Controller, LifeGoesInitEngageLayoutDisengageAndMayRepeat) {
  AnimatorScope animator;
  Log log;
  std::shared_ptr<LoggingController> controller = MakeLogging("c", &log);
  EXPECT_EQ(log, (Log{"c.Init"}));
  ASSERT_NE(controller->GetRootView(), nullptr);
  EXPECT_NE(controller->GetRootBoxView(), nullptr);  // the default root view is a box
  EXPECT_EQ(controller->GetRootView()->GetDelegateQ().get(), static_cast<ViewDelegate*>(controller.get()));
  EXPECT_FALSE(controller->IsEngaged());
  RunLayoutPasses();
  int const layoutsBefore = controller->layoutCount;

  controller->Engage();
  // The flag is set before the engage function runs, and the layout is due again.
  EXPECT_TRUE(controller->IsEngaged());
  RunLayoutPasses();
  EXPECT_EQ(controller->layoutCount, layoutsBefore + 1);
  EXPECT_DOUBLE_EQ(controller->lastPixelsPerPoint, controller->GetRootView()->GetPixelsPerPoint());

  controller->Disengage();
  EXPECT_FALSE(controller->IsEngaged());
  controller->Engage();
  controller->Disengage();
  EXPECT_EQ(log, (Log{"c.Init", "c.Engage(engaged)", "c.Disengage", "c.Engage(engaged)", "c.Disengage"}));
}

TEST(Controller, LayoutNotificationsReachLayoutWithTheirScale) {
  AnimatorScope animator;
  Log log;
  std::shared_ptr<LoggingController> controller = MakeLogging("c", &log);
  ViewDelegate* asDelegate = controller.get();
  asDelegate->HandleLayout(controller->GetRootView(), 2.0);
  EXPECT_DOUBLE_EQ(controller->lastPixelsPerPoint, 2.0);
  asDelegate->HandleLayout(controller->GetRootView(), 1.5);
  EXPECT_DOUBLE_EQ(controller->lastPixelsPerPoint, 1.5);
}

TEST(Controller, SubcontrollersNestTheirRootViewsAndNativeControllers) {
  AnimatorScope animator;
  Log log;
  std::shared_ptr<LoggingController> parent = MakeLogging("p", &log);
  std::shared_ptr<LoggingController> first = MakeLogging("a", &log);
  std::shared_ptr<LoggingController> second = MakeLogging("b", &log);
  RunLayoutPasses();
  int const layouts = parent->layoutCount;

  parent->AddSubcontroller(first.get());
  parent->AddSubcontroller(second.get());
  ASSERT_EQ(parent->GetSubcontrollers().size(), 2u);
  EXPECT_EQ(parent->GetSubcontrollers()[0], first);
  EXPECT_EQ(parent->GetRootView()->GetSubviews().back().get(), second->GetRootView());
  EXPECT_TRUE(HasSubview(parent->GetRootView(), first->GetRootView()));
  EXPECT_EQ(NativeOf(parent.get())->GetChildControllers(),
            (std::vector<NativeController*>{NativeOf(first.get()), NativeOf(second.get())}));
  EXPECT_EQ(NativeOf(first.get())->GetParentControllerQ(), NativeOf(parent.get()));
  RunLayoutPasses();
  EXPECT_EQ(parent->layoutCount, layouts + 1);

  parent->RemoveSubcontroller(first.get());
  EXPECT_EQ(parent->GetSubcontrollers(), (std::vector<std::shared_ptr<Controller>>{second}));
  EXPECT_FALSE(HasSubview(parent->GetRootView(), first->GetRootView()));
  EXPECT_EQ(NativeOf(parent.get())->GetChildControllers(), (std::vector<NativeController*>{NativeOf(second.get())}));
  EXPECT_EQ(NativeOf(first.get())->GetParentControllerQ(), nullptr);
  RunLayoutPasses();
  EXPECT_EQ(parent->layoutCount, layouts + 2);
  parent->RemoveSubcontroller(second.get());
  EXPECT_TRUE(parent->GetRootView()->GetSubviews().empty());
}

TEST(Controller, InteractivityIsTheLeastOfTheTree) {
  AnimatorScope animator;
  struct Case {
    char const* name;
    Interactivity parent;
    std::vector<Interactivity> children;
    Interactivity expected;
  };
  Case const cases[] = {
      {"alone", Interactivity::Full, {}, Interactivity::Full},
      {"own value alone", Interactivity::Partial, {}, Interactivity::Partial},
      {"children full", Interactivity::Full, {Interactivity::Full, Interactivity::Full}, Interactivity::Full},
      {"one child lowers", Interactivity::Full, {Interactivity::Full, Interactivity::None}, Interactivity::None},
      {"least wins", Interactivity::Partial, {Interactivity::Full, Interactivity::None}, Interactivity::None},
  };
  for (Case const& c : cases) {
    Log log;
    std::shared_ptr<LoggingController> parent = MakeLogging("p", &log);
    parent->ownInteractivity = c.parent;
    std::vector<std::shared_ptr<LoggingController>> children;
    for (Interactivity value : c.children) {
      children.push_back(MakeLogging("c", &log));
      children.back()->ownInteractivity = value;
      parent->AddSubcontroller(children.back().get());
    }
    EXPECT_EQ(parent->ResolveInteractivity(), c.expected) << c.name;
    // Outside any window the effective value is the same.
    EXPECT_EQ(parent->ResolveEffectiveInteractivity(), c.expected) << c.name;
    EXPECT_EQ(parent->IsFullyInteractive(), c.expected == Interactivity::Full) << c.name;
  }
}

// p has children a (with its own child a1) and b.
class ControllerTree : public ::testing::Test {
 protected:
  AnimatorScope animator_;
  void SetUp() override {
    p_->AddSubcontroller(a_.get());
    p_->AddSubcontroller(b_.get());
    a_->AddSubcontroller(a1_.get());
  }

  Log log_;
  std::shared_ptr<LoggingController> p_ = MakeLogging("p", &log_);
  std::shared_ptr<LoggingController> a_ = MakeLogging("a", &log_);
  std::shared_ptr<LoggingController> a1_ = MakeLogging("a1", &log_);
  std::shared_ptr<LoggingController> b_ = MakeLogging("b", &log_);
};

TEST_F(ControllerTree, KeyboardInputGoesToTheControllerFirstThenDepthFirst) {
  KeyboardInput const key = KeyboardInput::MakeCharText("x");
  EXPECT_FALSE(p_->HandleKeyboardInputInTree(key, {}));
  EXPECT_EQ(log_, (Log{"p.Init", "a.Init", "a1.Init", "b.Init", "p.Key", "a.Key", "a1.Key", "b.Key"}));

  log_.clear();
  a1_->handlesKeys = true;
  b_->handlesKeys = true;
  EXPECT_TRUE(p_->HandleKeyboardInputInTree(key, {}));
  EXPECT_EQ(log_, (Log{"p.Key", "a.Key", "a1.Key"}));
}

TEST_F(ControllerTree, MainMenuCommandsWalkTheTreeUntilTheFirstAnswer) {
  log_.clear();
  MainMenuChainLink* link = MainMenuChainLinkFromController(p_.get());
  EXPECT_EQ(link->RemainingChainResolveMainMenuItemEnabledFlagQ(42, nullptr), std::nullopt);
  EXPECT_FALSE(link->RemainingChainHandleMainMenuItemSelected(42));
  EXPECT_EQ(log_, (Log{"p.Resolve", "a.Resolve", "a1.Resolve", "b.Resolve", "p.Select", "a.Select", "a1.Select",
                       "b.Select"}));

  log_.clear();
  a1_->menuAnswer = false;
  b_->menuAnswer = true;
  EXPECT_EQ(link->RemainingChainResolveMainMenuItemEnabledFlagQ(42, nullptr), std::optional<bool>(false));
  EXPECT_TRUE(link->RemainingChainHandleMainMenuItemSelected(42));
  EXPECT_EQ(log_, (Log{"p.Resolve", "a.Resolve", "a1.Resolve", "p.Select", "a.Select", "a1.Select"}));

  log_.clear();
  p_->menuAnswer = true;
  EXPECT_EQ(link->RemainingChainResolveMainMenuItemEnabledFlagQ(42, nullptr), std::optional<bool>(true));
  EXPECT_EQ(log_, (Log{"p.Resolve"}));
}

TEST(ControllerDeathTest, BrokenRulesStopTheProgram) {
  AnimatorScope animator;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    char const* name;
    std::function<void(LoggingController& c, LoggingController& other)> run;
  };
  Case const cases[] = {
      {"engage twice", [](auto& c, auto&) { c.Engage(); c.Engage(); }},
      {"engage with an empty function", [](auto& c, auto&) { c.EngageBase(std::function<void()>()); }},
      {"disengage when not engaged", [](auto& c, auto&) { c.Disengage(); }},
      {"the base has no title", [](auto& c, auto&) { c.GetTitle(); }},
      {"the base takes no close request", [](auto& c, auto&) { c.HandleCloseRequest(); }},
      {"show a null subcontroller", [](auto& c, auto&) { c.ShowModalSubcontroller(nullptr, 0); }},
      {"show a subcontroller not engaged", [](auto& c, auto& o) { c.ShowModalSubcontroller(&o, 0); }},
      {"hide when none is shown", [](auto& c, auto&) { c.HideModalSubcontroller(); }},
      {"layout report for another view",
       [](auto& c, auto& o) { static_cast<ViewDelegate&>(c).HandleLayout(o.GetRootView(), 1); }},
      {"add a null subcontroller", [](auto& c, auto&) { c.AddSubcontroller(nullptr); }},
      {"add a subcontroller twice", [](auto& c, auto& o) { c.AddSubcontroller(&o); c.AddSubcontroller(&o); }},
      {"remove a controller that is not a subcontroller", [](auto& c, auto& o) { c.RemoveSubcontroller(&o); }},
      {"remove a null subcontroller", [](auto& c, auto&) { c.RemoveSubcontroller(nullptr); }},
  };
  for (Case const& c : cases) {
    EXPECT_DEATH(
        {
          Log log;
          std::shared_ptr<LoggingController> controller = MakeLogging("c", &log);
          std::shared_ptr<LoggingController> other = MakeLogging("o", &log);
          c.run(*controller, *other);
        },
        "Check failed")
        << c.name;
  }
}

TEST(ScrollController, EngagingScrollsToTheStartAfterTheScreensFunction) {
  AnimatorScope animator;
  class Scrolling : public ScrollControllerImp {};
  std::shared_ptr<Scrolling> controller = MakeShared<Scrolling>();
  ScrollView::Instance* scrollView = controller->GetScrollView();
  EXPECT_EQ(static_cast<View*>(scrollView), controller->GetRootView());
  EXPECT_TRUE(scrollView->IsScrollingDisabledIfContentFitsViewport());
  scrollView->SetFramePt(Rect{{0, 0}, {100, 50}});
  scrollView->SetDocumentSizeQ(std::nullopt, 400);
  scrollView->SetContentOffsetPt(0, 120);
  double offsetSeenInside = -1;
  controller->EngageBase([&] { offsetSeenInside = scrollView->GetContentOffsetPt().y; });
  EXPECT_DOUBLE_EQ(offsetSeenInside, 120);
  EXPECT_DOUBLE_EQ(scrollView->GetContentOffsetPt().y, -scrollView->GetContentInsets().top);
  controller->Disengage();
}

}  // namespace
}  // namespace Main::Ui
