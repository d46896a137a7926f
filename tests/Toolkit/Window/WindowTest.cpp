#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Toolkit/Controller/PlainController.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/KeyEquivalent.hpp"
#include "Toolkit/Window/ModalWindow.hpp"
#include "Toolkit/Window/ScrollOffsets.hpp"
#include "Toolkit/Window/NativeWindow.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Toolkit/Window/WindowAppServices.hpp"
#include "Toolkit/Window/WindowCoreImp.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Toolkit/View/ViewTestViews.hpp"

namespace Main::Ui {
namespace {

using Log = std::vector<std::string>;

// --- value helpers -------------------------------------------------------------

TEST(ScrollOffsets, ClampsIntoTheOverhangRange) {
  Inset const insets{10, 20, 5, 15};
  struct Case {
    std::optional<double> width, height;
    Point requested;
    Point expected;
  };
  std::vector<Case> const cases = {
      // 1000 wide in a 400 view: -10 to 620; no height: only -top.
      {1000, std::nullopt, {-50, 40}, {-10, -5}},
      {1000, std::nullopt, {700, -100}, {620, -5}},
      {1000, std::nullopt, {300, 0}, {300, -5}},
      // No width at all, or content that fits: only -left.
      {std::nullopt, 600, {300, 100}, {-10, 100}},
      {370, 600, {300, 1000}, {-10, 315}},
  };
  for (Case const& c : cases) {
    Point const fitted = FitRectWithOptionalExtents(insets, c.width, c.height, c.requested, Size{400, 300});
    EXPECT_DOUBLE_EQ(fitted.x, c.expected.x);
    EXPECT_DOUBLE_EQ(fitted.y, c.expected.y);
  }
  Rect const range = ComputeOverhangInsets(insets, 1000, std::nullopt, 400, 300);
  EXPECT_DOUBLE_EQ(range.origin.x, -10);
  EXPECT_DOUBLE_EQ(range.size.width, 630);
  EXPECT_DOUBLE_EQ(range.size.height, 0);
}

TEST(ScrollOffsets, OptionalSidesCompareWithinTheTolerance) {
  EXPECT_TRUE(RectsEqualWithOptionalSides(100, std::nullopt, 100.0005, std::nullopt));
  EXPECT_FALSE(RectsEqualWithOptionalSides(100, std::nullopt, 100.002, std::nullopt));
  EXPECT_FALSE(RectsEqualWithOptionalSides(100, 5, std::nullopt, 5));
  EXPECT_TRUE(RectsEqualWithOptionalSides(std::nullopt, std::nullopt, std::nullopt, std::nullopt));
}

TEST(KeyEquivalentTest, EqualityFollowsTheKind) {
  KeyboardModifiers cmd;
  cmd.cmd = true;
  KeyboardModifiers cmdShift = cmd;
  cmdShift.shift = true;
  EXPECT_TRUE(KeyEquivalent::operator==(KeyboardInput::MakeCharText("a"), KeyboardInput::MakeCharText("a")));
  EXPECT_FALSE(KeyEquivalent::operator==(KeyboardInput::MakeCharText("a"), KeyboardInput::MakeCharText("ab")));
  EXPECT_TRUE(KeyEquivalent::operator==(KeyboardInput::MakeNoncharKey(7, cmd), KeyboardInput::MakeNoncharKey(7, cmd)));
  EXPECT_FALSE(
      KeyEquivalent::operator==(KeyboardInput::MakeNoncharKey(7, cmd), KeyboardInput::MakeNoncharKey(7, cmdShift)));
  // A non-character key and a modifiable character key are never equal.
  EXPECT_FALSE(KeyEquivalent::operator==(KeyboardInput::MakeNoncharKey(0, cmd),
                                         KeyboardInput::MakeModifiableCharKey(0, cmd)));
}

// --- windows with root controllers -------------------------------------------

// A root controller that answers one key and logs what it was offered.
class KeyController : public PlainControllerImp {
 public:
  explicit KeyController(Log* log) : log_(log) {}
  void Engage() { EngageBase([] {}); }
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const&) override {
    log_->push_back("controller");
    return input == KeyboardInput::MakeCharText("c");
  }
  bool HandleCloseRequest_called = false;
  void HandleCloseRequest() override { HandleCloseRequest_called = true; }
  bool IsClosable() override { return true; }

 private:
  Log* log_;
};

// A keyboard-input owner that takes one text.
class KeyOwner : public WindowKeyboardInputListenerOwner {
 public:
  KeyOwner(std::string name, std::string text, bool active, Log* log)
      : name_(std::move(name)), text_(std::move(text)), active_(active), log_(log) {}
  bool CanHandleKeyboardInput() override { return active_; }
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const&) override {
    log_->push_back(name_);
    return input == KeyboardInput::MakeCharText(Main::String(text_.c_str()));
  }

 private:
  std::string name_, text_;
  bool active_;
  Log* log_;
};

class TestWindow : public SimpleWindowImp {
 public:
  TestWindow(std::shared_ptr<Controller> controller, std::optional<Main::String> autosaveName)
      : controller_(std::move(controller)), autosaveName_(std::move(autosaveName)) {}

 protected:
  std::optional<Size> GetInitialContentSizeQ() override { return Size{300, 200}; }
  std::shared_ptr<Controller> MakeRootController() override { return controller_; }
  std::optional<Main::String> GetFrameAutosaveNameQ() override { return autosaveName_; }

 private:
  std::shared_ptr<Controller> controller_;
  std::optional<Main::String> autosaveName_;
};

class WindowTest : public ::testing::Test {
 protected:
  std::shared_ptr<KeyController> MakeController() {
    auto controller = MakeShared<KeyController>(&log);
    controller->Engage();
    return controller;
  }
  std::shared_ptr<TestWindow> MakeWindow(std::optional<Main::String> autosaveName = std::nullopt) {
    return MakeShared<TestWindow>(MakeController(), std::move(autosaveName));
  }

  Testing::AnimatorScope animator;
  Log log;
};

TEST_F(WindowTest, TheRootViewFillsTheShownWindowAndFollowsItsSize) {
  std::shared_ptr<TestWindow> window = MakeWindow();
  window->Show();
  EXPECT_TRUE(window->IsVisible());
  View* root = window->GetRootView();
  EXPECT_EQ(root, window->GetRootController()->GetRootView());
  EXPECT_EQ(root->GetWindowQ(), static_cast<Window*>(window.get()));
  Rect frame = root->GetFramePt();
  EXPECT_DOUBLE_EQ(frame.size.width, 300);
  EXPECT_DOUBLE_EQ(frame.size.height, 200);
  window->SetContentSize(Size{420, 260});
  frame = root->GetFramePt();
  EXPECT_DOUBLE_EQ(frame.size.width, 420);
  EXPECT_DOUBLE_EQ(frame.size.height, 260);
  window->SetTitleQ(std::nullopt);
  EXPECT_FALSE(window->GetTitleQ());
  EXPECT_TRUE(window->GetNativeWindow()->windowTitle().isEmpty());
  window->Close();
  EXPECT_FALSE(window->IsVisible());
}

TEST_F(WindowTest, KeysGoToTheControllerTreeThenToListenersThatTakeInput) {
  std::shared_ptr<TestWindow> window = MakeWindow();
  KeyOwner inactive("inactive", "l", false, &log);
  KeyOwner active("active", "l", true, &log);
  WindowKeyboardInputListener first(&inactive);
  WindowKeyboardInputListener second(&active);
  window->AddKeyboardInputListener(&first);
  window->AddKeyboardInputListener(&second);
  KeyboardInputExtraState const extra;

  EXPECT_TRUE(window->HandleKeyboardInput(KeyboardInput::MakeCharText("c"), extra));
  EXPECT_EQ(log, (Log{"controller"}));
  log.clear();
  EXPECT_TRUE(window->HandleKeyboardInput(KeyboardInput::MakeCharText("l"), extra));
  EXPECT_EQ(log, (Log{"controller", "active"}));
  log.clear();
  EXPECT_FALSE(window->HandleKeyboardInput(KeyboardInput::MakeCharText("x"), extra));
  EXPECT_EQ(log, (Log{"controller", "active"}));

  // A typed key reaches the routing before the focused widget.
  window->Show();
  log.clear();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window->GetNativeWindow();
  QApplication::sendEvent(target, &press);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "controller");

  EXPECT_EQ(window->RemoveKeyboardInputListener(&first), 1);
  EXPECT_EQ(window->RemoveKeyboardInputListener(&first), 0);
  window->Close();
}

TEST_F(WindowTest, ASheetBlocksItsOwnerUntilItEnds) {
  std::shared_ptr<TestWindow> owner = MakeWindow();
  owner->Show();
  QApplication::setActiveWindow(owner->GetNativeWindow());
  EXPECT_TRUE(owner->IsInteractionAllowed());
  EXPECT_FALSE(owner->IsHoveringBlocked());

  std::shared_ptr<KeyController> sub = MakeController();
  sub->GetRootView()->SetFramePt(Rect{{0, 0}, {160, 90}});
  std::shared_ptr<ModalWindow> sheet = ModalWindow::Make(owner->GetRootController(), sub.get(), 0);
  QWidget* nativeSheet = NativeWindowFromWindow(sheet.get());
  EXPECT_EQ(nativeSheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(nativeSheet->parentWidget(), owner->GetNativeWindow());
  EXPECT_EQ(nativeSheet->size(), QSize(160, 90));
  EXPECT_FALSE(nativeSheet->windowFlags().testFlag(Qt::WindowCloseButtonHint));

  sheet->Show();
  EXPECT_TRUE(sheet->IsVisible());
  EXPECT_TRUE(owner->IsInteractionBlocked());
  EXPECT_TRUE(owner->IsHoveringBlocked());
  EXPECT_EQ(owner->GetAttachedSheetQ(), static_cast<Window*>(sheet.get()));
  EXPECT_EQ(WindowFromNativeWindowQ(nativeSheet), static_cast<Window*>(sheet.get()));

  sheet->Close();
  EXPECT_FALSE(sheet->IsVisible());
  EXPECT_TRUE(owner->IsInteractionAllowed());
  EXPECT_EQ(owner->GetAttachedSheetQ(), nullptr);
  owner->Close();
}

// The owner goes while its sheet is still up (the program's end does so when
// a sheet does not take the cancel it is answered with): the sheet's native
// window, a child of the owner's, is not taken with it; the sheet's window
// takes it down afterwards.
TEST_F(WindowTest, AnOwnerGoingWhileItsSheetIsUpLeavesTheSheetToItsWindow) {
  std::shared_ptr<TestWindow> owner = MakeWindow();
  owner->Show();
  std::shared_ptr<KeyController> sub = MakeController();
  sub->GetRootView()->SetFramePt(Rect{{0, 0}, {160, 90}});
  std::shared_ptr<ModalWindow> sheet = ModalWindow::Make(owner->GetRootController(), sub.get(), 0);
  sheet->Show();
  QApplication::setActiveWindow(NativeWindowFromWindow(sheet.get()));
  QPointer<QWidget> const nativeSheet = NativeWindowFromWindow(sheet.get());
  QPointer<QWidget> const sheetContent = ViewCoreImp::FromView(sub->GetRootView())->GetNativeView();
  ASSERT_NE(sheetContent, nullptr);

  owner.reset();
  EXPECT_NE(nativeSheet, nullptr);
  EXPECT_NE(sheetContent, nullptr);
  sheet.reset();
  EXPECT_EQ(nativeSheet, nullptr);
  EXPECT_NE(sheetContent, nullptr);
  EXPECT_EQ(sheetContent->parentWidget(), nullptr);
}

// Assistive technology meets an ordinary window as a frame (the desktop's
// role of a main window) and a sheet as a dialog, each named by its title.
TEST_F(WindowTest, AWindowIsAFrameAndASheetADialogToAssistiveTechnology) {
  std::shared_ptr<TestWindow> owner = MakeWindow();
  owner->SetTitleQ(Main::String("Owner"));
  owner->Show();
  std::shared_ptr<KeyController> sub = MakeController();
  sub->GetRootView()->SetFramePt(Rect{{0, 0}, {160, 90}});
  std::shared_ptr<ModalWindow> sheet = ModalWindow::Make(owner->GetRootController(), sub.get(), 0);
  sheet->Show();
  QAccessibleInterface* const frame = QAccessible::queryAccessibleInterface(owner->GetNativeWindow());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->role(), QAccessible::Window);
  EXPECT_EQ(frame->text(QAccessible::Name), QStringLiteral("Owner"));
  QAccessibleInterface* const dialog = QAccessible::queryAccessibleInterface(NativeWindowFromWindow(sheet.get()));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->role(), QAccessible::Dialog);
  sheet->Close();
  owner->Close();
}

TEST_F(WindowTest, AnApplicationModalWindowRunsUntilTheTestEndsIt) {
  std::shared_ptr<TestWindow> owner = MakeWindow();
  owner->Show();
  std::shared_ptr<KeyController> sub = MakeController();
  std::shared_ptr<ModalWindow> modal = ModalWindow::Make(owner->GetRootController(), sub.get(), 2);
  EXPECT_EQ(NativeWindowFromWindow(modal.get())->windowModality(), Qt::ApplicationModal);

  bool sawItRunning = false;
  QTimer::singleShot(0, [&] {
    WindowAppServices* services = GetWindowAppServices();
    sawItRunning = services->GetTopModalWindowQ() == static_cast<Window*>(modal.get()) &&
                   modal->IsInteractionAllowed() && !owner->IsInteractionAllowed();
    modal->Close();
  });
  modal->Show();
  EXPECT_TRUE(sawItRunning);
  EXPECT_FALSE(modal->IsVisible());
  EXPECT_FALSE(GetWindowAppServices()->HasModalWindows());
  EXPECT_TRUE(owner->IsInteractionAllowed());

  // The user's close reaches the subcontroller's close request; the loop
  // ends and the window leaves the modal stack.
  std::shared_ptr<KeyController> second = MakeController();
  std::shared_ptr<ModalWindow> closable = ModalWindow::Make(owner->GetRootController(), second.get(), 2);
  EXPECT_TRUE(NativeWindowFromWindow(closable.get())->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  QTimer::singleShot(0, [&] { NativeWindowFromWindow(closable.get())->close(); });
  closable->Show();
  EXPECT_TRUE(second->HandleCloseRequest_called);
  EXPECT_FALSE(closable->IsVisible());
  EXPECT_FALSE(GetWindowAppServices()->HasModalWindows());
  owner->Close();
}

TEST_F(WindowTest, AForeignApplicationModalDialogBlocksTheTopModalWindow) {
  std::shared_ptr<TestWindow> owner = MakeWindow();
  owner->Show();
  std::shared_ptr<KeyController> sub = MakeController();
  std::shared_ptr<ModalWindow> modal = ModalWindow::Make(owner->GetRootController(), sub.get(), 2);

  bool allowedBefore = false;
  bool blockedUnderDialog = false;
  bool ownerBlockedUnderDialog = false;
  bool allowedAfter = false;
  QTimer::singleShot(0, [&] {
    allowedBefore = modal->IsInteractionAllowed();
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    blockedUnderDialog = QApplication::activeModalWidget() == &dialog && modal->IsInteractionBlocked();
    ownerBlockedUnderDialog = owner->IsInteractionBlocked();
    dialog.close();
    allowedAfter = modal->IsInteractionAllowed();
    modal->Close();
  });
  modal->Show();
  EXPECT_TRUE(allowedBefore);
  EXPECT_TRUE(blockedUnderDialog);
  EXPECT_TRUE(ownerBlockedUnderDialog);
  EXPECT_TRUE(allowedAfter);
  owner->Close();
}

TEST_F(WindowTest, FrontnessIsReportedOnActivation) {
  class FrontnessOwner : public WindowFrontnessChangeListenerOwner {
   public:
    void HandleWindowFrontnessChanged(WindowFrontness frontness) override { seen.push_back(frontness); }
    std::vector<WindowFrontness> seen;
  } frontnessOwner;
  std::shared_ptr<TestWindow> first = MakeWindow();
  std::shared_ptr<TestWindow> second = MakeWindow();
  WindowFrontnessChangeListener listener(&frontnessOwner);
  first->AddFrontnessChangeListener(&listener);
  first->Show();
  second->Show();
  QApplication::setActiveWindow(first->GetNativeWindow());
  EXPECT_EQ(first->GetFrontness(), WindowFrontness::Main);
  QApplication::setActiveWindow(second->GetNativeWindow());
  EXPECT_EQ(first->GetFrontness(), WindowFrontness::NotMain);
  ASSERT_FALSE(frontnessOwner.seen.empty());
  EXPECT_EQ(frontnessOwner.seen.back(), WindowFrontness::NotMain);
  EXPECT_NE(std::find(frontnessOwner.seen.begin(), frontnessOwner.seen.end(), WindowFrontness::Main),
            frontnessOwner.seen.end());
  EXPECT_EQ(first->RemoveFrontnessChangeListener(&listener), 1);
  first->Close();
  second->Close();
}

// The desktop may ask to close any window; one without a close button is
// closed only by the program.
TEST_F(WindowTest, TheDesktopCannotCloseAWindowWithoutACloseButton) {
  class FixedWindow final : public SimpleWindowImp {
   public:
    explicit FixedWindow(std::shared_ptr<Controller> controller) : controller_(std::move(controller)) {}

   protected:
    std::shared_ptr<Controller> MakeRootController() override { return controller_; }
    void GetFeatures(Features* features) override {
      SimpleWindowImp::GetFeatures(features);
      features->closable = false;
      features->miniaturizable = false;
    }

   private:
    std::shared_ptr<Controller> controller_;
  };
  std::shared_ptr<TestWindow> ordinary = MakeWindow();
  EXPECT_TRUE(ordinary->IsUserClosable());
  EXPECT_TRUE(ordinary->IsUserMinimizable());
  EXPECT_TRUE(ordinary->IsUserZoomable());

  auto fixed = MakeShared<FixedWindow>(MakeController());
  EXPECT_FALSE(fixed->IsUserClosable());
  EXPECT_FALSE(fixed->IsUserMinimizable());
  fixed->Show();
  EXPECT_FALSE(fixed->GetNativeWindow()->close());
  EXPECT_TRUE(fixed->IsVisible());
  fixed->Close();
  EXPECT_FALSE(fixed->IsVisible());
}

// The settings file lands in the test's private XDG_CONFIG_HOME (TestMain).
TEST_F(WindowTest, TheFrameIsSavedAndRestoredUnderItsName) {
  Rect const frame{{40, 50}, {333, 222}};
  {
    std::shared_ptr<TestWindow> window = MakeWindow(Main::String("Test Window"));
    window->Show();
    window->SetFramePt(frame);
    window->Close();
  }
  std::shared_ptr<TestWindow> restored = MakeWindow(Main::String("Test Window"));
  restored->Show();  // the desktop's frame is known once the window is shown
  Rect const got = restored->GetFramePt();
  EXPECT_DOUBLE_EQ(got.origin.x, 40);
  EXPECT_DOUBLE_EQ(got.origin.y, 50);
  EXPECT_DOUBLE_EQ(got.size.width, 333);
  EXPECT_DOUBLE_EQ(got.size.height, 222);
  EXPECT_DOUBLE_EQ(restored->GetRootView()->GetFramePt().size.width, restored->GetNativeWindow()->width());
  // Another name starts from the initial content size.
  std::shared_ptr<TestWindow> other = MakeWindow(Main::String("Other Window"));
  EXPECT_DOUBLE_EQ(other->GetFramePt().size.width, 300);
}

// A core whose native window reports the backing scale the test chose.
class ScaledCore final : public WindowCoreImp {
 public:
  ScaledCore(WindowCoreDelegate* delegate, double scale) : WindowCoreImp(delegate), scale_(scale) {}
  double GetBackingScaleFactor() override { return scale_; }

 private:
  double scale_;
};

class ScaledWindow final : public WindowImp {
 public:
  ScaledWindow(double scale, std::optional<Size> initialContentSize, std::shared_ptr<Controller> controller)
      : scale_(scale), initialContentSize_(initialContentSize), controller_(std::move(controller)) {}

 protected:
  UniquePtr<WindowCore> MakeCore() override {
    return UniquePtr<WindowCore>(MakeUnique<ScaledCore>(this, scale_).release());
  }
  std::optional<Size> GetInitialContentSizeQ() override { return initialContentSize_; }
  std::shared_ptr<Controller> MakeRootController() override { return controller_; }

 private:
  double scale_;
  std::optional<Size> initialContentSize_;
  std::shared_ptr<Controller> controller_;
};

// The content size the window asks for is that of the grid its views are framed
// on, whatever the screen's backing scale; an initial content size does not take
// over, and the window is centred on the reference window's screen.
TEST_F(WindowTest, PlaceOnScreenKeepsTheSizeForTheScreensScaleAndCentresTheWindow) {
  std::shared_ptr<TestWindow> reference = MakeWindow();
  auto sizeForScale = [](double pixelsPerPoint) { return Size{240 + 40 * pixelsPerPoint, 150 + 25 * pixelsPerPoint}; };
  struct Case {
    double scale;
    std::optional<Size> initialContentSize;
  };
  std::vector<Case> const cases = {
      {1, std::nullopt}, {1, Size{300, 200}}, {2, std::nullopt}, {2, Size{300, 200}}};
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale << " pixels per point, initial content size "
                                      << (c.initialContentSize ? "given" : "none"));
    auto window = MakeShared<ScaledWindow>(c.scale, c.initialContentSize, MakeController());
    std::vector<double> asked;
    window->PlaceOnScreen(reference.get(), [&](double pixelsPerPoint) {
      asked.push_back(pixelsPerPoint);
      return sizeForScale(pixelsPerPoint);
    });
    EXPECT_EQ(asked, std::vector<double>{kViewPixelsPerPoint});
    Size const expected = sizeForScale(kViewPixelsPerPoint);
    QWidget* native = window->GetNativeWindow();
    EXPECT_EQ(native->size(), QSize(static_cast<int>(expected.width), static_cast<int>(expected.height)));
    QRect const area = reference->GetNativeWindow()->screen()->availableGeometry();
    QRect const frame = native->frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1);
    // Shown, the root view fills that size.
    window->Show();
    Rect const root = window->GetRootView()->GetFramePt();
    EXPECT_DOUBLE_EQ(root.size.width, expected.width);
    EXPECT_DOUBLE_EQ(root.size.height, expected.height);
    window->Close();
  }
}

// A window must have a root controller from the start.
class RootlessWindow final : public WindowImp {
 protected:
  std::shared_ptr<Controller> MakeRootController() override { return nullptr; }
};

// A root controller that runs a probe as it is disengaged.
class ProbedController final : public PlainControllerImp {
 public:
  void Engage() {
    EngageBase([] {});
  }
  void Disengage() override {
    PlainControllerImp::Disengage();
    if (probe) {
      probe();
    }
  }
  std::function<void()> probe;
};

TEST_F(WindowTest, BrokenPreconditionsStopTheProgram) {
  std::shared_ptr<TestWindow> window = MakeWindow();
  WindowCoreImp* const core = WindowCoreImp::FromWindow(window.get());
  struct DeathCase {
    char const* name;
    std::function<void()> run;
  };
  std::vector<DeathCase> const cases = {
      {"close an invisible window", [&] { window->Close(); }},
      {"show a visible window", [&] { window->Show(); window->Show(); }},
      {"end a sheet never begun", [&] { window->EndAttachedSheet(nullptr); }},
      {"begin a sheet twice", [&] { window->BeginAttachedSheet(nullptr); window->BeginAttachedSheet(nullptr); }},
      {"a window without a first root controller", [] { MakeShared<RootlessWindow>(); }},
      {"replace the root controller by itself", [&] { window->ReplaceRootController(window->GetRootController()); }},
      {"look up a null native window", [] { WindowFromNativeWindowQ(nullptr); }},
      {"look up the core of a null window", [] { WindowCoreImp::FromWindow(nullptr); }},
      {"a window core without a facade", [] { WindowCoreImp::Make(nullptr); }},
      {"a native window without a core", [] { MakeNativeWindow(nullptr, false, nullptr); }},
      {"ask a native window for its cleared delegate",
       [&] {
         std::unique_ptr<QWidget> const native = MakeNativeWindow(core, false, nullptr);
         NativeWindowControl* control = NativeWindowControlOfWidgetQ(native.get());
         control->ClearDelegate();
         control->GetDelegate();
       }},
      {"clear a native window's delegate twice",
       [&] {
         std::unique_ptr<QWidget> const native = MakeNativeWindow(core, false, nullptr);
         NativeWindowControl* control = NativeWindowControlOfWidgetQ(native.get());
         control->ClearDelegate();
         control->ClearDelegate();
       }},
      // The core lets go of its facade before it takes the root controller down.
      {"ask a core being taken down for its facade",
       [&] {
         auto controller = MakeShared<ProbedController>();
         controller->Engage();
         auto probed = MakeShared<TestWindow>(controller, std::nullopt);
         WindowCoreImp* const probedCore = WindowCoreImp::FromWindow(probed.get());
         controller->probe = [probedCore] { probedCore->GetDelegate(); };
         probed.reset();
       }},
      {"a modal window without a subcontroller",
       [&] { ModalWindow::Make(window->GetRootController(), nullptr, 0); }},
  };
  for (DeathCase const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.name;
  }
}

}  // namespace
}  // namespace Main::Ui
