// The native text area offscreen: focus without scrolling or undo steps, what
// leaving it does, Tab, and the filter on pasted text.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Toolkit/Controls/NativeTextAreaView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"

namespace Main::Ui {
namespace {

using Testing::SendKey;

class RecordingDelegate : public NativeTextAreaView::Delegate {
 public:
  std::vector<std::string> events;
  void HandleTextAreaEditingBegan() override { events.push_back("began"); }
  void HandleTextAreaTextChanged() override { events.push_back("changed"); }
  void HandleTextAreaEditingEnded() override { events.push_back("ended"); }
};

// A shown, active window with the text area and a line edit to move the focus to.
class AreaWindow {
 public:
  AreaWindow() {
    top.resize(300, 200);
    area = new NativeTextAreaView(&delegate);
    area->setParent(&top);
    area->setGeometry(0, 0, 200, 80);
    other = new QLineEdit(&top);
    other->setGeometry(0, 100, 200, 24);
    top.show();
    top.activateWindow();
    QApplication::processEvents();
    // Nothing holds the focus at first.
    if (QWidget* focused = top.focusWidget()) {
      focused->clearFocus();
    }
    delegate.events.clear();
  }

  RecordingDelegate delegate;
  QWidget top;
  NativeTextAreaView* area = nullptr;
  QLineEdit* other = nullptr;
};

// The text area in a program window's root view, shown and active, so that it
// can ask the window's flags.
class AreaInProgramWindow {
 public:
  AreaInProgramWindow() {
    root = Testing::MakeLoggingView("root", &log);
    window->SetContentSizePt({300, 200});
    window->SetRootViewQ(root);
    area = new NativeTextAreaView(&delegate);
    area->setParent(Testing::WidgetOf(root.get()));
    area->setGeometry(0, 0, 200, 80);
    window->GetNativeWindow()->show();
    window->GetNativeWindow()->activateWindow();
    QApplication::processEvents();
    delegate.events.clear();
  }

  Testing::AnimatorScope animator;
  Testing::Log log;
  RecordingDelegate delegate;
  // Outlives the window, and the area in it.
  std::shared_ptr<View> root;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  NativeTextAreaView* area = nullptr;
};

QString ManyLines() {
  QString text;
  for (int i = 0; i < 60; ++i) {
    text += QString("line %1\n").arg(i);
  }
  return text;
}

TEST(TextAreaViewTest, FocusNeitherScrollsNorAddsAnUndoStep) {
  AreaWindow window;
  window.area->SetAreaText(ManyLines());
  QScrollBar* bar = window.area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  int const scrolled = bar->value();
  bool focused = false;
  bool temporaryFailure = true;
  window.area->FocusIfPossible(&focused, &temporaryFailure);
  EXPECT_TRUE(focused);
  EXPECT_FALSE(temporaryFailure);
  EXPECT_TRUE(window.area->IsFocused());
  EXPECT_EQ(bar->value(), scrolled);
  EXPECT_FALSE(window.area->document()->isUndoAvailable());
  EXPECT_EQ(window.delegate.events, (std::vector<std::string>{"began"}));
}

TEST(TextAreaViewTest, LeavingCollapsesTheSelectionAndForgetsUndo) {
  AreaWindow window;
  window.area->SetAreaText("hello");
  window.area->FocusIfPossible(nullptr, nullptr);
  SendKey(window.area, Qt::Key_End, Qt::ControlModifier);
  SendKey(window.area, 0, Qt::NoModifier, "!");
  EXPECT_TRUE(window.area->document()->isUndoAvailable());
  window.area->selectAll();
  window.other->setFocus();
  EXPECT_FALSE(window.area->IsFocused());
  EXPECT_FALSE(window.area->textCursor().hasSelection());
  EXPECT_EQ(window.area->textCursor().position(), 0);
  EXPECT_FALSE(window.area->document()->isUndoAvailable());
  EXPECT_EQ(window.area->toPlainText(), "hello!");
  EXPECT_EQ(window.delegate.events, (std::vector<std::string>{"began", "changed", "ended"}));
}

TEST(TextAreaViewTest, AWindowBeingTakenDownEndsNoEditing) {
  AreaInProgramWindow window;
  window.area->SetAreaText("hello");
  window.area->FocusIfPossible(nullptr, nullptr);
  SendKey(window.area, Qt::Key_End, Qt::ControlModifier);
  SendKey(window.area, 0, Qt::NoModifier, "!");
  window.area->selectAll();
  ASSERT_TRUE(window.area->IsFocused());
  window.window.reset();
  // The focus went with the window, and the area was left as it was.
  EXPECT_FALSE(window.area->hasFocus());
  EXPECT_TRUE(window.area->textCursor().hasSelection());
  EXPECT_TRUE(window.area->document()->isUndoAvailable());
  EXPECT_EQ(window.delegate.events, (std::vector<std::string>{"began", "changed"}));
}

TEST(TextAreaViewTest, WhileTheWindowIsBeingShownOnlyTheProgramsRequestFocuses) {
  AreaInProgramWindow window;
  ASSERT_FALSE(window.area->IsFocused());
  window.window->NativeWindowRootController_HandleViewWillAppear();
  window.area->setFocus(Qt::OtherFocusReason);
  EXPECT_FALSE(window.area->IsFocused());
  bool focused = false;
  window.area->FocusIfPossible(&focused, nullptr);
  EXPECT_TRUE(focused);
  window.area->clearFocus();
  window.window->NativeWindowRootController_HandleViewDidAppear();
  // Once the window is up any focus is taken.
  window.area->setFocus(Qt::OtherFocusReason);
  EXPECT_TRUE(window.area->IsFocused());
  EXPECT_EQ(window.delegate.events, (std::vector<std::string>{"began", "ended", "began"}));
}

TEST(TextAreaViewTest, TabLeavesOnlyWhileTabbingOutIsSupported) {
  AreaWindow window;
  window.area->SetAreaText("text");
  EXPECT_TRUE(window.area->GetSupportsTabbingOut());
  window.area->SetSupportsTabbingOut(false);
  window.area->FocusIfPossible(nullptr, nullptr);
  SendKey(window.area, Qt::Key_Tab, Qt::NoModifier, "\t");
  SendKey(window.area, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(window.area->IsFocused());
  EXPECT_EQ(window.area->toPlainText(), "text");  // swallowed, not typed
  window.area->SetSupportsTabbingOut(true);
  SendKey(window.area, Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_TRUE(window.other->hasFocus());
  EXPECT_EQ(window.area->toPlainText(), "text");
}

TEST(TextAreaViewTest, PastedTextIsCleanedAndTheProgramsTextIsNotReported) {
  AreaWindow window;
  window.area->SetAreaText("x");
  window.area->FocusIfPossible(nullptr, nullptr);
  EXPECT_EQ(window.delegate.events, (std::vector<std::string>{"began"}));
  SendKey(window.area, Qt::Key_End, Qt::ControlModifier);
  QApplication::clipboard()->setText("a\tb\x01\nc\r");
  SendKey(window.area, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(window.area->toPlainText(), "xa b\nc");
  EXPECT_EQ(window.area->textCursor().position(), 6);
  // One undo step takes the whole paste back.
  window.area->undo();
  EXPECT_EQ(window.area->toPlainText(), "x");
}

TEST(TextAreaViewTest, FocusOutsideAWindowIsATemporaryFailure) {
  RecordingDelegate delegate;
  NativeTextAreaView area(&delegate);
  bool focused = true;
  bool temporaryFailure = false;
  area.FocusIfPossible(&focused, &temporaryFailure);
  EXPECT_FALSE(focused);
  EXPECT_TRUE(temporaryFailure);
  area.hide();
  area.FocusIfPossible(&focused, &temporaryFailure);
  EXPECT_FALSE(temporaryFailure);
  EXPECT_DEATH(NativeTextAreaView(nullptr), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
