/*
 * Tests StackController. It holds a root child and pushed children, shows only the top child's
 * root view and native controller, and keeps the children below engaged. Pops disengage from the
 * top down, and the delegate hears of each push and pop or PopToRoot once, but not of Disengage.
 * Menu questions and interactivity come from the top alone. Every precondition, when broken, ends
 * the program with a failed check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ControllerTestSupport.hpp"
#include "Toolkit/Controller/StackController.hpp"

namespace Main::Ui {
namespace {

using namespace ControllerTesting;

class CountingDelegate : public StackControllerDelegate {
 public:
  // Counts changes and keeps the stack reported, so a test can check both how many reports came
  // and which stack sent them.
  void HandleStackChanged(StackController* stack) override {
    changes++;
    lastStack = stack;
  }
  void HandleStackCloseRequest(StackController*) override { closeRequests++; }

  int changes = 0;
  int closeRequests = 0;
  StackController* lastStack = nullptr;
};

class Stack : public ::testing::Test {
 protected:
  AnimatorScope animator_;
  Stack() {
    for (char const* name : {"root", "b", "c", "d"}) {
      children_.push_back(MakeLogging(name, &log_));
    }
    // Child 0 is the stack's root, and the delegate is set before Engage, so every report after it
    // is counted.
    stack_ = StackController::Make(children_[0].get());
    stack_->SetDelegate(delegate_);
    stack_->Engage([this] { children_[0]->Engage(); });
  }
  ~Stack() override {
    if (stack_->IsEngaged()) {
      stack_->Disengage();
    }
  }

  LoggingController* Child(size_t i) { return children_[i].get(); }
  void PushChild(size_t i) {
    // The index is captured by value, so the function engages the right child whenever the stack
    // calls it.
    stack_->Push(Child(i), [this, i] { children_[i]->Engage(); });
  }
  std::vector<Controller*> Subcontrollers() {
    std::vector<Controller*> result;
    for (auto const& c : stack_->GetSubcontrollers()) {
      result.push_back(c.get());
    }
    return result;
  }
  // True only while the child's root view is a direct subview of the stack's root view.
  bool IsShown(size_t i) {
    auto const& subviews = stack_->GetRootView()->GetSubviews();
    return std::any_of(subviews.begin(), subviews.end(),
                       [&](auto const& v) { return v.get() == Child(i)->GetRootView(); });
  }

  Log log_;
  std::vector<std::shared_ptr<LoggingController>> children_;
  // The fixture owns the delegate; the death case that sets one from a temporary shows that a
  // delegate gone when a report comes fails a check.
  std::shared_ptr<CountingDelegate> delegate_ = std::make_shared<CountingDelegate>();
  std::shared_ptr<StackController> stack_;
};

TEST_F(Stack, PushShowsOnlyTheNewTopAndKeepsTheOneBelowEngaged) {
  EXPECT_EQ(Subcontrollers(), (std::vector<Controller*>{Child(0)}));
  EXPECT_EQ(stack_->GetRootController(), Child(0));
  log_.clear();
  PushChild(1);
  // "Engage(engaged)" shows that the function given to Push runs when the child already counts as
  // engaged.
  EXPECT_EQ(log_, (Log{"b.Engage(engaged)"}));
  EXPECT_EQ(stack_->GetTopController(), Child(1));
  EXPECT_EQ(Subcontrollers(), (std::vector<Controller*>{Child(1)}));
  EXPECT_TRUE(IsShown(1));
  EXPECT_FALSE(IsShown(0));
  // Only the top child's native controller is a child of the stack's native controller.
  EXPECT_TRUE(ControllerCoreImpOf(stack_.get())->GetNativeController()->ContainsChildController(
      ControllerCoreImpOf(Child(1))->GetNativeController()));
  EXPECT_FALSE(ControllerCoreImpOf(stack_.get())->GetNativeController()->ContainsChildController(
      ControllerCoreImpOf(Child(0))->GetNativeController()));
  EXPECT_TRUE(Child(0)->IsEngaged());
  EXPECT_EQ(delegate_->changes, 1);
  EXPECT_EQ(delegate_->lastStack, stack_.get());

  // The top child's root view fills the stack at the next layout pass.
  stack_->GetRootView()->SetFramePt(Rect{{0, 0}, {320, 200}});
  RunLayoutPasses();
  EXPECT_EQ(Child(1)->GetRootView()->GetFramePt(), (Rect{{0, 0}, {320, 200}}));
}

TEST_F(Stack, PopDisengagesTheTopAndShowsTheOneBelow) {
  PushChild(1);
  log_.clear();
  stack_->Pop();
  EXPECT_EQ(log_, (Log{"b.Disengage"}));
  EXPECT_EQ(Subcontrollers(), (std::vector<Controller*>{Child(0)}));
  EXPECT_TRUE(IsShown(0));
  EXPECT_FALSE(IsShown(1));
  EXPECT_EQ(delegate_->changes, 2);
}

TEST_F(Stack, PopToRootDisengagesFromTheTopDownAndReportsOnce) {
  PushChild(1);
  PushChild(2);
  PushChild(3);
  log_.clear();
  delegate_->changes = 0;
  stack_->PopToRoot();
  // Three pops are made in top-down order, yet the delegate gets a single report.
  EXPECT_EQ(log_, (Log{"d.Disengage", "c.Disengage", "b.Disengage"}));
  EXPECT_EQ(Subcontrollers(), (std::vector<Controller*>{Child(0)}));
  EXPECT_EQ(stack_->GetRootView()->GetSubviews().size(), 1u);
  EXPECT_EQ(delegate_->changes, 1);

  // With only the root left, this does nothing and reports nothing.
  stack_->PopToRootIfNeeded();  // only the root: nothing, no report
  EXPECT_EQ(delegate_->changes, 1);
  EXPECT_TRUE(Child(0)->IsEngaged());
}

TEST_F(Stack, DisengageTakesEveryChildDownWithoutAReport) {
  PushChild(1);
  PushChild(2);
  log_.clear();
  delegate_->changes = 0;
  stack_->Disengage();
  // Disengage also takes the root down, last, and sends no report; the stack keeps only its root
  // as subcontroller.
  EXPECT_EQ(log_, (Log{"c.Disengage", "b.Disengage", "root.Disengage"}));
  EXPECT_EQ(Subcontrollers(), (std::vector<Controller*>{Child(0)}));
  EXPECT_FALSE(stack_->IsEngaged());
  EXPECT_EQ(delegate_->changes, 0);

  // Engaged again, it works as before.
  stack_->Engage([this] { children_[0]->Engage(); });
  PushChild(1);
  EXPECT_EQ(stack_->GetTopController(), Child(1));
}

TEST_F(Stack, CommandsAndInteractivityFollowOnlyTheTop) {
  PushChild(1);
  PushChild(2);
  Child(0)->menuAnswer = true;
  Child(0)->ownInteractivity = Interactivity::None;
  log_.clear();
  MainMenuChainLink* link = MainMenuChainLinkFromController(stack_.get());
  // The chain asks only the top child c, whose answer is empty; the root's true answer is never
  // consulted.
  EXPECT_EQ(link->RemainingChainResolveMainMenuItemEnabledFlagQ(42, nullptr), std::nullopt);
  EXPECT_EQ(log_, (Log{"c.Resolve"}));
  // Full though the root's own interactivity is None, since only the top's counts.
  EXPECT_EQ(stack_->ResolveInteractivity(), Interactivity::Full);
  Child(2)->ownInteractivity = Interactivity::Partial;
  EXPECT_EQ(stack_->ResolveInteractivity(), Interactivity::Partial);
}

TEST_F(Stack, TitleAndCloseRequest) {
  EXPECT_EQ(stack_->GetTitleQ(), std::nullopt);
  stack_->SetTitleQ(Main::String("Key"));
  EXPECT_EQ(stack_->GetTitle(), Main::String("Key"));
  stack_->SetTitleQ(std::nullopt);
  EXPECT_EQ(stack_->GetTitleQ(), std::nullopt);
  // A close request goes to the delegate, which counts it.
  stack_->HandleCloseRequest();
  EXPECT_EQ(delegate_->closeRequests, 1);
}

// Without a delegate, changes go unreported and no check fails.
TEST(StackWithoutDelegate, NotifiesNobody) {
  AnimatorScope animator;
  Log log;
  std::shared_ptr<LoggingController> root = MakeLogging("root", &log);
  std::shared_ptr<LoggingController> b = MakeLogging("b", &log);
  std::shared_ptr<StackController> stack = StackController::Make(root.get());
  EXPECT_EQ(stack->GetDelegate(), nullptr);
  stack->Engage([&] { root->Engage(); });
  stack->Push(b.get(), [&] { b->Engage(); });
  stack->Pop();
  stack->Disengage();
}

// A layout pass frames the top even when the stack is not engaged; before Engage and after
// Disengage the top is the root.
TEST(StackLayout, APassBeforeEngageOrAfterDisengageFramesTheTop) {
  AnimatorScope animator;
  Log log;
  std::shared_ptr<LoggingController> root = MakeLogging("root", &log);
  std::shared_ptr<StackController> stack = StackController::Make(root.get());
  stack->GetRootView()->SetFramePt(Rect{{0, 0}, {120, 80}});
  RunLayoutPasses();  // Qt lays out whenever its loop runs, engaged or not
  EXPECT_EQ(root->GetRootView()->GetFramePt(), (Rect{{0, 0}, {120, 80}}));
  stack->Engage([&] { root->Engage(); });
  stack->Disengage();
  stack->GetRootView()->SetFramePt(Rect{{0, 0}, {90, 60}});
  RunLayoutPasses();
  EXPECT_EQ(root->GetRootView()->GetFramePt(), (Rect{{0, 0}, {90, 60}}));
}

// Each case builds a fresh stack inside its own death process, engaged first only where `engage`
// is true.
TEST(StackDeathTest, BrokenRulesStopTheProgram) {
  AnimatorScope animator;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    char const* name;
    bool engage;
    std::function<void(StackController& stack, LoggingController& other)> run;
  };
  Case const cases[] = {
      {"push while not engaged", false, [](auto& s, auto& o) { s.Push(&o, [] {}); }},
      {"pop while not engaged", false, [](auto& s, auto&) { s.Pop(); }},
      {"top while not engaged", false, [](auto& s, auto&) { s.GetTopController(); }},
      {"engage with an empty function", false, [](auto& s, auto&) { s.Engage(std::function<void()>()); }},
      {"push null", true, [](auto& s, auto&) { s.Push(nullptr, [] {}); }},
      {"push the root again", true, [](auto& s, auto&) { s.Push(s.GetRootController(), [] {}); }},
      {"push with an empty function", true, [](auto& s, auto& o) { s.Push(&o, std::function<void()>()); }},
      {"pop the root", true, [](auto& s, auto&) { s.Pop(); }},
      {"pop to root with only the root", true, [](auto& s, auto&) { s.PopToRoot(); }},
      {"title without one", true, [](auto& s, auto&) { s.GetTitle(); }},
      {"close request without a delegate", true, [](auto& s, auto&) { s.HandleCloseRequest(); }},
      {"a set delegate that is gone", true,
       [](auto& s, auto& o) {
         // The temporary delegate is released once this statement ends, so the push reports to a
         // delegate that is gone.
         s.SetDelegate(std::make_shared<StackControllerDelegate>());
         s.Push(&o, [&o] { o.Engage(); });
       }},
      {"released holding more than the root", true,
       [](auto& s, auto& o) {
         s.Push(&o, [&o] { o.Engage(); });
         // Deinit is reached through Initable to release the stack while it still holds a pushed
         // child above its root.
         static_cast<Initable&>(dynamic_cast<StackControllerImp&>(s)).Deinit();
       }},
  };
  for (Case const& c : cases) {
    EXPECT_DEATH(
        {
          Log log;
          std::shared_ptr<LoggingController> root = MakeLogging("root", &log);
          std::shared_ptr<LoggingController> other = MakeLogging("o", &log);
          std::shared_ptr<StackController> stack = StackController::Make(root.get());
          if (c.engage) {
            stack->Engage([&] { root->Engage(); });
          }
          c.run(*stack, *other);
        },
        "Check failed")
        << c.name;
  }
  // A stack must be made with a root controller.
  EXPECT_DEATH(StackController::Make(nullptr), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
