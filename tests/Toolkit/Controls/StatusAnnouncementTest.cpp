// Announcements to assistive technology: what a screen reader is told, in a
// window's status bar, of the messages views give, and what it is not told.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "Support/AnnouncementRecorder.hpp"
#include "Support/EventLoop.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

QWidget* NativeOf(View* view) { return ViewCoreImp::FromView(view)->GetNativeView(); }

struct Stage {
  Stage() {
    root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
    window->SetContentSizePt({320, 200});
    window->SetRootViewQ(root);
  }
  ~Stage() { window->GetNativeWindow()->hide(); }
  Stage(Stage const&) = delete;
  Stage& operator=(Stage const&) = delete;

  std::shared_ptr<LabelView::Instance> AddLabel(char const* text, Rect frame) {
    std::shared_ptr<LabelView::Instance> label = LabelView::Make();
    label->SetText(String(text));
    label->SetFramePt(frame);
    root->AddSubviewPtr(label.get());
    labels.push_back(label);
    return label;
  }
  void Show() {
    window->GetNativeWindow()->show();
    QApplication::setActiveWindow(window->GetNativeWindow());
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return window->GetNativeWindow()->isActiveWindow(); }));
  }

  Testing::AnimatorScope animator;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  std::vector<std::shared_ptr<LabelView::Instance>> labels;
};

// The messages of one pass are said together, in order, each once; views
// that do not show say nothing; the focus stays where it is.
TEST(StatusAnnouncementTest, OnePassIsSaidOnceWhereItShowsAndTheFocusStays) {
  Stage stage;
  std::shared_ptr<LabelView::Instance> shown = stage.AddLabel("Backing up 1 of 2 items", {{10, 10}, {200, 20}});
  std::shared_ptr<LabelView::Instance> hidden = stage.AddLabel("Backing up", {{10, 40}, {200, 20}});
  hidden->SetVisible(false);
  // A strip laid out below the window's bottom, where it is clipped away.
  std::shared_ptr<LabelView::Instance> clipped = stage.AddLabel("Backing up", {{10, 400}, {200, 20}});
  std::shared_ptr<LabelView::Instance> later = stage.AddLabel("Photos: Backed up", {{10, 70}, {200, 20}});
  later->SetVisible(false);
  std::shared_ptr<SystemButtonView::Instance> button = SystemButtonView::Make();
  button->SetTitle(String("Cancel"));
  button->SetFramePt({{10, 120}, {100, 30}});
  stage.root->AddSubviewPtr(button.get());
  stage.Show();
  NativeOf(button.get())->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(NativeOf(button.get())->hasFocus());

  TestSupport::AnnouncementRecorder recorder;
  AnnounceStatus(shown.get(), String("Backing up 1 of 2 items"));
  AnnounceStatus(hidden.get(), String("hidden"));
  AnnounceStatus(clipped.get(), String("clipped"));
  AnnounceStatus(shown.get(), String("Backing up 1 of 2 items"));
  AnnounceStatus(shown.get(), String(""));
  // Hidden when given, shown by the end of the pass (a strip shown after its
  // title was set).
  AnnounceStatus(later.get(), String("Photos: Backed up"));
  later->SetVisible(true);
  AnnounceStatus(shown.get(), String("2 items backed up successfully"));
  ASSERT_TRUE(TestSupport::PumpEventsUntilSettled());

  EXPECT_EQ(recorder.said, (std::vector<std::string>{
                               "Backing up 1 of 2 items. Photos: Backed up. 2 items backed up successfully"}));
  ASSERT_EQ(recorder.windows.size(), 1u);
  EXPECT_EQ(recorder.windows[0], stage.window->GetNativeWindow());
  EXPECT_TRUE(NativeOf(button.get())->hasFocus()) << "an announcement takes no focus";

  // A later pass is a notification of its own; the one before is no longer shown.
  AnnounceStatus(shown.get(), String("Backing up canceled."));
  ASSERT_TRUE(TestSupport::PumpEventsUntilSettled());
  ASSERT_EQ(recorder.said.size(), 2u);
  EXPECT_EQ(recorder.said[1], "Backing up canceled.");
  EXPECT_EQ(recorder.ShownInStatusBar(stage.window->GetNativeWindow()),
            std::vector<std::string>{"Backing up canceled."});
}

// A window that was never shown has no screen reader to tell.
TEST(StatusAnnouncementTest, AWindowNotShownSaysNothing) {
  Stage stage;
  std::shared_ptr<LabelView::Instance> label = stage.AddLabel("Extracting", {{10, 10}, {200, 20}});
  TestSupport::AnnouncementRecorder recorder;
  AnnounceStatus(label.get(), String("Extracting \"Photos.zip\""));
  ASSERT_TRUE(TestSupport::PumpEventsUntilSettled());
  EXPECT_EQ(recorder.said, std::vector<std::string>{});
}

}  // namespace
}  // namespace Main::Ui
