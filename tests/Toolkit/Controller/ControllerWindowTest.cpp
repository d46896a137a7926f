// Controllers in windows: modal subcontrollers in sheets and application-modal
// windows, and fitting a window to its root controller's view. Offscreen;
// every modal loop is ended by the test itself.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ControllerTestSupport.hpp"
#include "Toolkit/Controller/Controller.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui {
namespace {

using namespace ControllerTesting;

// A subcontroller presented modally: its close request hides it from its presenter.
class Sheet : public LoggingController {
 public:
  using LoggingController::LoggingController;
  // Answers from visibleTitle so each case can change it; a window shown with
  // kModalPresentationAppModalTitled shows "Sheet Title" only while this returns true.
  bool HasVisibleTitle() override { return visibleTitle; }
  String GetTitle() override { return String("Sheet Title"); }
  bool IsClosable() override { return true; }
  // Counts each request and then hides itself through presenter, so presenter must be set before
  // any close can reach this; the fixture sets it in its constructor.
  void HandleCloseRequest() override {
    closeRequests++;
    presenter->HideModalSubcontroller();
  }

  bool visibleTitle = true;
  // Lets a test check that one user close gives exactly one request.
  int closeRequests = 0;
  Controller* presenter = nullptr;
};

// Builds a shown 400 by 300 window whose root controller is presenter_, and an engaged 200 by 120
// sheet ready to present; the destructor disengages the sheet and closes the window only when they
// are still engaged and visible, since tests and death cases leave them in different states.
class ControllerInWindow : public ::testing::Test {
 protected:
  // Declared first, so it is built before every other member and outlives the controllers and
  // window at teardown.
  AnimatorScope animator_;
  ControllerInWindow() {
    // The presenter is engaged and framed before the window takes it as root, so the window is
    // shown with a live controller.
    presenter_->Engage();
    presenter_->GetRootView()->SetFramePt(Rect{{0, 0}, {400, 300}});
    window_ = MakeShared<HostWindow>(presenter_);
    window_->Show();
    sheet_->presenter = presenter_.get();
    sheet_->GetRootView()->SetFramePt(Rect{{0, 0}, {200, 120}});
    // Engaged once for the whole test; hiding never disengages it, so every show in a test
    // presents the same engaged sheet.
    sheet_->Engage();
  }
  ~ControllerInWindow() override {
    if (sheet_->IsEngaged()) {
      sheet_->Disengage();
    }
    if (window_->IsVisible()) {
      window_->Close();
    }
  }

  // Runs `inside` from the modal loop that Show starts.
  void ShowAppModal(uint32_t presentation, std::function<void()> const& inside) {
    // The timer fires only once an event loop runs, and here that is the modal loop the show below
    // starts; `inside` must end that loop itself, or the show never returns.
    QTimer::singleShot(0, [&inside] { inside(); });
    presenter_->ShowModalSubcontroller(sheet_.get(), presentation);
  }

  Log log_;
  // Both controllers write into log_, told apart by the prefixes "p" and "s".
  std::shared_ptr<LoggingController> presenter_ = MakeLogging("p", &log_);
  std::shared_ptr<Sheet> sheet_ = MakeShared<Sheet>("s", &log_);
  std::shared_ptr<HostWindow> window_;
};

TEST_F(ControllerInWindow, ASheetHoldsTheSubcontrollerUntilHidden) {
  EXPECT_TRUE(presenter_->IsFullyInteractive());
  // A sheet starts no modal loop, so its state can be checked right after the call.
  presenter_->ShowModalSubcontroller(sheet_.get(), kModalPresentationSheet);
  EXPECT_EQ(presenter_->GetModalSubcontrollerQ(), sheet_.get());
  Window* sheetWindow = sheet_->GetRootView()->GetWindowQ();
  ASSERT_NE(sheetWindow, nullptr);
  EXPECT_NE(sheetWindow, static_cast<Window*>(window_.get()));
  EXPECT_EQ(sheetWindow->GetRootController(), sheet_.get());
  EXPECT_EQ(sheetWindow->GetTitleQ(), std::nullopt);  // a sheet takes no title
  // The window below the sheet takes no input meanwhile.
  EXPECT_FALSE(presenter_->IsFullyInteractive());
  // Effective interactivity is None while the sheet is in front, even though the presenter's own
  // interactivity is still Full.
  EXPECT_EQ(presenter_->ResolveEffectiveInteractivity(), Interactivity::None);

  presenter_->HideModalSubcontroller();
  EXPECT_EQ(presenter_->GetModalSubcontrollerQ(), nullptr);
  EXPECT_EQ(sheet_->GetRootView()->GetWindowQ(), nullptr);
  EXPECT_TRUE(sheet_->IsEngaged());  // disengaging is the caller's business
  EXPECT_TRUE(presenter_->IsFullyInteractive());

  // It can be shown again.
  presenter_->ShowModalSubcontroller(sheet_.get(), kModalPresentationSheet);
  presenter_->HideModalSubcontroller();
}

// Of the three cases only the titled presentation with visibleTitle true yields "Sheet Title"; a
// hidden title or the plain application-modal presentation both yield no title.
TEST_F(ControllerInWindow, AnApplicationModalWindowTakesTheTitleOnlyWithPresentationOne) {
  struct Case {
    uint32_t presentation;
    bool visibleTitle;
    std::optional<String> expectedTitle;
  };
  Case const cases[] = {
      {kModalPresentationAppModalTitled, true, String("Sheet Title")},
      {kModalPresentationAppModalTitled, false, std::nullopt},
      {kModalPresentationAppModal, true, std::nullopt},
  };
  for (Case const& c : cases) {
    sheet_->visibleTitle = c.visibleTitle;
    std::optional<String> seenTitle;
    // Set from inside the modal loop; a false value would mean the timer never fired.
    bool ran = false;
    ShowAppModal(c.presentation, [&] {
      ran = true;
      Window* modal = sheet_->GetRootView()->GetWindowQ();
      ASSERT_NE(modal, nullptr);
      seenTitle = modal->GetTitleQ();
      EXPECT_FALSE(presenter_->IsFullyInteractive()) << c.presentation;
      // A hide the program starts closes the window and ends its loop.
      presenter_->HideModalSubcontroller();
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(seenTitle, c.expectedTitle) << c.presentation << c.visibleTitle;
    // Each case ends with nothing presented, so the same sheet can be shown again in the next
    // pass.
    EXPECT_EQ(presenter_->GetModalSubcontrollerQ(), nullptr);
  }
}

// The user's close reaches the sheet's HandleCloseRequest, whose hide closes the window; a count
// of one shows that this close by the program does not raise a second request.
TEST_F(ControllerInWindow, TheUsersCloseHidesWithoutClosingTwice) {
  for (uint32_t presentation : {kModalPresentationAppModalTitled, kModalPresentationAppModal}) {
    sheet_->closeRequests = 0;
    ShowAppModal(presentation, [&] {
      Window* modal = sheet_->GetRootView()->GetWindowQ();
      ASSERT_NE(modal, nullptr);
      NativeWindowFromWindow(modal)->close();  // the user's close
    });
    EXPECT_EQ(sheet_->closeRequests, 1) << presentation;
    EXPECT_EQ(presenter_->GetModalSubcontrollerQ(), nullptr) << presentation;
    EXPECT_TRUE(sheet_->IsEngaged());
  }
}

// chromeW and chromeH are the window frame minus its content, which fitting keeps fixed: with a
// 400 by 300 content, a 500 by 200 root view should give a frame 100 wider and 100 lower than
// before.
TEST_F(ControllerInWindow, FitsItsWindowToTheRootViewKeepingTheTopEdge) {
  Rect const before = window_->GetFramePt();
  Size const content = presenter_->GetRootView()->GetFramePt().size;
  double const chromeW = before.size.width - content.width;
  double const chromeH = before.size.height - content.height;
  presenter_->FitWindowToRootView();  // already fitting: nothing changes
  EXPECT_TRUE(IsNearlyEqual(window_->GetFramePt(), before));

  presenter_->GetRootView()->SetFramePt(Rect{{0, 0}, {500, 200}});
  presenter_->FitWindowToRootView();
  Rect const after = window_->GetFramePt();
  EXPECT_NEAR(after.size.width, 500 + chromeW, 0.001);
  EXPECT_NEAR(after.size.height, 200 + chromeH, 0.001);
  EXPECT_NEAR(after.origin.y, before.origin.y, 0.001);
  // The horizontal centre stays within a point, so the frame's x moves left by about half of the
  // width it gains, about 50 points here.
  EXPECT_NEAR(after.origin.x + after.size.width / 2, before.origin.x + before.size.width / 2, 1);

  // A controller that is not the window's root controller leaves it alone.
  std::shared_ptr<LoggingController> child = MakeLogging("c", &log_);
  // The child is only a subcontroller, not the window's root controller, so its fit below must
  // leave the frame as `after` left it.
  presenter_->AddSubcontroller(child.get());
  child->GetRootView()->SetFramePt(Rect{{0, 0}, {50, 50}});
  child->FitWindowToRootView();
  EXPECT_TRUE(IsNearlyEqual(window_->GetFramePt(), after));
  presenter_->RemoveSubcontroller(child.get());
}

TEST_F(ControllerInWindow, ModalMisuseStopsTheProgram) {
  // The threadsafe style runs each death statement in a freshly started child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        presenter_->ShowModalSubcontroller(sheet_.get(), kModalPresentationSheet);
        presenter_->ShowModalSubcontroller(sheet_.get(), kModalPresentationSheet);
      },
      "Check failed");
  // Disengaging a sheet while it is still presented, then hiding it, fails a check.
  EXPECT_DEATH(
      {
        presenter_->ShowModalSubcontroller(sheet_.get(), kModalPresentationSheet);
        sheet_->Disengage();
        presenter_->HideModalSubcontroller();
      },
      "Check failed");
}

}  // namespace
}  // namespace Main::Ui
