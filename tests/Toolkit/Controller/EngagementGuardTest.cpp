// The guard a late answer holds of its controller: it holds while the
// controller shows in the engagement it was taken in, and not otherwise: not
// once disengaged, not in a later engagement, not while a page is pushed over
// it or a sheet stands in front of it, not out of its window, not once the
// controller is gone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ControllerTestSupport.hpp"
#include "Toolkit/Controller/EngagementGuard.hpp"
#include "Toolkit/Controller/StackController.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui {
namespace {

using namespace ControllerTesting;

// A window whose root controller holds a stack of pages: the page the guard
// is taken of at the bottom, another one to push over it, and a sheet that
// either the page or the window's root controller presents.
class EngagementGuardTest : public ::testing::Test {
 protected:
  AnimatorScope animator_;
  EngagementGuardTest() {
    root_->Engage();
    root_->GetRootView()->SetFramePt(Rect{{0, 0}, {400, 300}});
    stack_ = StackController::Make(page_.get());
    stack_->Engage([this] { page_->Engage(); });
    root_->AddSubcontroller(stack_.get());
    window_ = MakeShared<HostWindow>(root_);
    window_->Show();
    sheet_->GetRootView()->SetFramePt(Rect{{0, 0}, {200, 120}});
    sheet_->Engage();
  }
  ~EngagementGuardTest() override {
    for (Controller* presenter : {static_cast<Controller*>(page_.get()), static_cast<Controller*>(root_.get())}) {
      if (presenter->GetModalSubcontrollerQ() != nullptr) {
        presenter->HideModalSubcontroller();
      }
    }
    if (stack_->IsEngaged()) {
      stack_->Disengage();
    }
    root_->RemoveSubcontroller(stack_.get());
    sheet_->Disengage();
    window_->Close();
  }

  void Push() {
    stack_->Push(other_.get(), [this] { other_->Engage(); });
  }

  Log log_;
  std::shared_ptr<LoggingController> root_ = MakeLogging("root", &log_);
  std::shared_ptr<LoggingController> page_ = MakeLogging("page", &log_);
  std::shared_ptr<LoggingController> other_ = MakeLogging("other", &log_);
  std::shared_ptr<LoggingController> sheet_ = MakeLogging("sheet", &log_);
  std::shared_ptr<StackController> stack_;
  std::shared_ptr<HostWindow> window_;
};

TEST_F(EngagementGuardTest, HoldsOnlyWhileThePageShowsInTheEngagementItWasTakenIn) {
  struct Case {
    char const* what;
    // What happens between the guard being taken and the answer.
    std::function<void()> meanwhile;
    bool holds;
    // Undone afterwards, when that brings the page back as it was.
    std::function<void()> undo;
    bool holdsOnceUndone;
  };
  Case const cases[] = {
      {"nothing", [] {}, true, nullptr, true},
      {"a page pushed over it", [&] { Push(); }, false, [&] { stack_->Pop(); }, true},
      {"a sheet of its own",
       [&] { page_->ShowModalSubcontroller(sheet_.get(), kModalPresentationSheet); },
       false, [&] { page_->HideModalSubcontroller(); }, true},
      {"a sheet of the window's root controller",
       [&] { root_->ShowModalSubcontroller(sheet_.get(), kModalPresentationSheet); },
       false, [&] { root_->HideModalSubcontroller(); }, true},
      {"its stack taken out of the window", [&] { root_->RemoveSubcontroller(stack_.get()); }, false,
       [&] { root_->AddSubcontroller(stack_.get()); }, true},
      {"the flow ended", [&] { stack_->Disengage(); }, false, nullptr, false},
      {"the flow ended and shown again",
       [&] {
         stack_->Disengage();
         stack_->Engage([&] { page_->Engage(); });
       },
       false, nullptr, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    if (!stack_->IsEngaged()) {
      stack_->Engage([&] { page_->Engage(); });
    }
    EngagementGuard const guard(page_.get());
    EXPECT_TRUE(guard.Holds());
    c.meanwhile();
    EXPECT_EQ(guard.Holds(), c.holds);
    if (c.undo) {
      c.undo();
      EXPECT_EQ(guard.Holds(), c.holdsOnceUndone);
    }
    // A guard taken now holds whenever the page shows.
    if (page_->IsEngaged()) {
      EXPECT_TRUE(EngagementGuard(page_.get()).Holds());
    }
  }
}

TEST_F(EngagementGuardTest, DoesNotHoldOnceTheControllerIsGone) {
  std::shared_ptr<LoggingController> page = MakeLogging("gone", &log_);
  page->Engage();
  root_->AddSubcontroller(page.get());
  EngagementGuard const guard(page.get());
  EXPECT_TRUE(guard.Holds());
  root_->RemoveSubcontroller(page.get());
  page->Disengage();
  page.reset();
  EXPECT_FALSE(guard.Holds());
}

TEST(EngagementGuardDeathTest, IsTakenOnlyOfAnEngagedController) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  AnimatorScope animator;
  Log log;
  std::shared_ptr<LoggingController> idle = MakeLogging("idle", &log);
  EXPECT_DEATH(EngagementGuard{nullptr}, "Check failed");
  EXPECT_DEATH(EngagementGuard{idle.get()}, "Check failed");
}

}  // namespace
}  // namespace Main::Ui
