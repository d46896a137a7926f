// The custom button: what its core pushes to the native button, how its
// facade measures it, which state variant it shows, when the user's press
// reaches the delegate, where its content goes, how it reads to
// accessibility, and what it draws in light and dark.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Toolkit/ColorCore.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Controls/DrawnImages.hpp"
#include "Toolkit/Controls/NativeImageView.hpp"
#include "Toolkit/Controls/NativeLabelView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using CustomButtonView::Instance;
using Testing::Log;

// A native button that writes every value its core pushes into a log, and
// measures its title as a fixed size.
class RecordingButton final : public NativeCustomButtonView {
 public:
  // Stores the log pointer without owning it, so the Log must outlive this button; every setter
  // below writes into it.
  RecordingButton(NativeCustomButtonViewDelegate* delegate, Log* log) : NativeCustomButtonView(delegate), log_(log) {}

  // Returned by ComputeTextSizePt at every scale in place of a real font measurement; a test
  // changes it to stand in for a longer title, e.g. {60, 16}.
  Size textSize{40, 16};
  // Counts calls to ComputeTextSizePt so tests can check that the facade reuses a measurement
  // instead of measuring again.
  int textMeasureCount = 0;

  // Each override logs its name and then runs the base setter, so the log lists pushes in the
  // order the core made them; there are 23 overrides, matching the 23 names a new button logs.
  void SetBgImageQ(std::optional<Image> const& v) override {
    Push("BgImage", [&] { Base::SetBgImageQ(v); });
  }
  void SetPressedBgImageQ(std::optional<Image> const& v) override {
    Push("PressedBgImage", [&] { Base::SetPressedBgImageQ(v); });
  }
  void SetHoveringBgImageQ(std::optional<Image> const& v) override {
    Push("HoveringBgImage", [&] { Base::SetHoveringBgImageQ(v); });
  }
  void SetDisabledBgImageQ(std::optional<Image> const& v) override {
    Push("DisabledBgImage", [&] { Base::SetDisabledBgImageQ(v); });
  }
  void SetEnabled(bool v) override {
    Push("Enabled", [&] { Base::SetEnabled(v); });
  }
  void SetFont(Font const& v) override {
    Push("Font", [&] { Base::SetFont(v); });
  }
  void SetImageQ(std::optional<Image> const& v) override {
    Push("Image", [&] { Base::SetImageQ(v); });
  }
  void SetPressedImageQ(std::optional<Image> const& v) override {
    Push("PressedImage", [&] { Base::SetPressedImageQ(v); });
  }
  void SetHoveringImageQ(std::optional<Image> const& v) override {
    Push("HoveringImage", [&] { Base::SetHoveringImageQ(v); });
  }
  void SetDisabledImageQ(std::optional<Image> const& v) override {
    Push("DisabledImage", [&] { Base::SetDisabledImageQ(v); });
  }
  void SetKeyboardInputQ(std::optional<KeyboardInput> const& v) override {
    Push("KeyboardInput", [&] { Base::SetKeyboardInputQ(v); });
  }
  void SetLinkLike(bool v) override {
    Push("LinkLike", [&] { Base::SetLinkLike(v); });
  }
  void SetPressReportedOnStart(bool v) override {
    Push("PressReportedOnStart", [&] { Base::SetPressReportedOnStart(v); });
  }
  void SetTextQ(std::optional<String> const& v) override {
    Push("Text", [&] { Base::SetTextQ(v); });
  }
  void SetTextColor(Color const& v) override {
    Push("TextColor", [&] { Base::SetTextColor(v); });
  }
  void SetPressedTextColorQ(std::optional<Color> const& v) override {
    Push("PressedTextColor", [&] { Base::SetPressedTextColorQ(v); });
  }
  void SetHoveringTextColorQ(std::optional<Color> const& v) override {
    Push("HoveringTextColor", [&] { Base::SetHoveringTextColorQ(v); });
  }
  void SetDisabledTextColorQ(std::optional<Color> const& v) override {
    Push("DisabledTextColor", [&] { Base::SetDisabledTextColorQ(v); });
  }
  void SetToolTipQ(std::optional<String> const& v) override {
    Push("ToolTip", [&] { Base::SetToolTipQ(v); });
  }
  void SetLayoutKind(int32_t v) override {
    Push("LayoutKind", [&] { Base::SetLayoutKind(v); });
  }
  void SetImageTextSpaceRoughPt(double v) override {
    Push("ImageTextSpace", [&] { Base::SetImageTextSpaceRoughPt(v); });
  }
  void SetContentHmarginRoughPt(double v) override {
    Push("ContentHmargin", [&] { Base::SetContentHmarginRoughPt(v); });
  }
  void SetPaddingRoughPt(Inset v) override {
    Push("Padding", [&] { Base::SetPaddingRoughPt(v); });
  }
  // Does not call the base, so no font is measured; the scale argument is ignored and only the
  // count changes.
  Size ComputeTextSizePt(double) override {
    ++textMeasureCount;
    return textSize;
  }

 private:
  using Base = NativeCustomButtonView;
  // The name goes into the log before the base setter runs, so the log records the order of
  // pushes.
  void Push(std::string name, std::function<void()> const& apply) {
    log_->push_back(std::move(name));
    apply();
  }
  // Borrowed, not owned.
  Log* log_;
};

// A button core whose native view is a RecordingButton, so every value it pushes lands in the
// shared log; the core itself is passed as the native button's delegate.
class RecordingCore final : public CustomButtonView::CoreImp {
 public:
  RecordingCore(ViewCoreDelegate* delegate, Log* log) : CoreImp(delegate), log_(log) {}
  // Returning the recording subclass here is what makes the construction-time pushes visible in
  // the log.
  NativeViewProtocol* MakeNativeView() override { return new RecordingButton(this, log_); }

 private:
  Log* log_;
};

// A button facade whose core is a RecordingCore, and which gives tests typed access to the
// resulting native button.
class RecordingFacade final : public CustomButtonView::InstanceImp {
 public:
  explicit RecordingFacade(Log* log) : log_(log) {}
  // Goes from the facade to its core and then to the native view; the dynamic_cast yields null if
  // that view is not a RecordingButton.
  RecordingButton* Native() { return dynamic_cast<RecordingButton*>(ViewCoreImp::FromView(this)->GetNativeView()); }

 protected:
  // Called by the facade to build its core; here it forwards the log so the native button can
  // record into it.
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override {
    return MakeViewCore<RecordingCore>(coreDelegate, log_);
  }

 private:
  Log* log_;
};

// Counts reported presses and keeps the button of the last one, so tests can check both how many
// presses arrived and from whom.
class CountingDelegate final : public CustomButtonView::Delegate {
 public:
  int presses = 0;
  Instance* last = nullptr;
  void HandleCustomButtonViewPress(Instance* button) override {
    ++presses;
    last = button;
  }
};

// Events as the window system would deliver them (synchronously).
void MousePress(QWidget* widget, QPoint position) {
  // Sends only the press half of a left click at a position in the widget's own coordinates, so
  // tests can look at the pressed state before releasing.
  Testing::SendLeftMouse(widget, QEvent::MouseButtonPress, QPointF(position));
}
void MouseRelease(QWidget* widget, QPoint position) {
  Testing::SendLeftMouse(widget, QEvent::MouseButtonRelease, QPointF(position));
}
// A full left click, press and release, at one point.
void MouseClick(QWidget* widget, QPoint position) { Testing::SendLeftClick(widget, QPointF(position)); }

String S(char const* text) { return String(text); }

// Null if the button's widget is not a NativeCustomButtonView.
NativeCustomButtonView* NativeOf(std::shared_ptr<Instance> const& button) {
  return dynamic_cast<NativeCustomButtonView*>(Testing::WidgetOf(button));
}

// Looks up a standard layout attribute by name, with no extra arguments, at the given number of
// pixels per point.
double Attribute(Instance& button, StandardLayoutAttributeName name, double pixelsPerPoint) {
  return button.GetLayoutAttributeValue(button.GetLayoutAttributes()->MakeName(name), {}, pixelsPerPoint);
}

// Construction pushes every value once, in a fixed order; afterwards only some setters skip values
// equal to the current one. Text, shortcut, link-like and enabled are compared, while image and
// colour are pushed again each time. Rough point values are compared with a tolerance between
// 0.0009 and 0.002.
TEST(CustomButtonCoreTest, PushesEveryValueToANewNativeButtonAndLaterOnlyChanges) {
  Testing::AnimatorScope animator;
  Log log;
  // Kept alive only so that its construction pushes can be compared below.
  std::shared_ptr<RecordingFacade> button = MakeShared<RecordingFacade>(&log);
  EXPECT_EQ(log, (Log{"BgImage",
                      "PressedBgImage",
                      "HoveringBgImage",
                      "DisabledBgImage",
                      "Enabled",
                      "Font",
                      "Image",
                      "PressedImage",
                      "HoveringImage",
                      "DisabledImage",
                      "KeyboardInput",
                      "LinkLike",
                      "PressReportedOnStart",
                      "Text",
                      "TextColor",
                      "PressedTextColor",
                      "HoveringTextColor",
                      "DisabledTextColor",
                      "ToolTip",
                      "LayoutKind",
                      "ImageTextSpace",
                      "ContentHmargin",
                      "Padding"}));

  // An image that stays the same, so the two SetImageQ calls pass equal values.
  Image const image = Testing::MakeSolidImage(8, Qt::red);
  KeyboardInput const shortcut = KeyboardInput::MakeModifiableCharKey(1, {.cmd = true});
  // pushed is the list of names the change is expected to log, in order, with construction's
  // pushes already cleared.
  struct Case {
    char const* name;
    std::function<void(Instance&)> change;
    Log pushed;
  };
  Case const cases[] = {
      {"the same text twice",
       [](Instance& b) {
         b.SetTextQ(S("A"));
         b.SetTextQ(S("A"));
       },
       {"Text"}},
      {"the same image twice",
       [&](Instance& b) {
         b.SetImageQ(image);
         b.SetImageQ(image);
       },
       {"Image", "Image"}},
      {"the same colour twice",
       [](Instance& b) {
         b.SetTextColor(Color());
         b.SetTextColor(Color());
       },
       {"TextColor", "TextColor"}},
      {"space within the tolerance", [](Instance& b) { b.SetImageTextSpaceRoughPt(0.0005); }, {}},
      {"space beyond it", [](Instance& b) { b.SetImageTextSpaceRoughPt(0.002); }, {"ImageTextSpace"}},
      {"margin within the tolerance", [](Instance& b) { b.SetContentHmarginRoughPt(-0.0009); }, {}},
      {"padding within the tolerance",
       [](Instance& b) {
         b.SetPaddingRoughPt({0.0004, 0, 0, -0.0004});
       },
       {}},
      {"padding beyond it",
       [](Instance& b) {
         b.SetPaddingRoughPt({0, 0, 0.01, 0});
       },
       {"Padding"}},
      {"enabled unchanged, then changed",
       [](Instance& b) {
         b.SetEnabled(true);
         b.SetEnabled(false);
       },
       {"Enabled"}},
      {"no tool tip again", [](Instance& b) { b.SetToolTipQ(std::nullopt); }, {}},
      {"the same shortcut twice",
       [&](Instance& b) {
         b.SetKeyboardInputQ(shortcut);
         b.SetKeyboardInputQ(shortcut);
       },
       {"KeyboardInput"}},
      {"link-like twice",
       [](Instance& b) {
         b.SetLinkLike(true);
         b.SetLinkLike(true);
       },
       {"LinkLike"}},
      {"layout kind unchanged", [](Instance& b) { b.SetLayoutKind(0); }, {}},
  };
  // For example, "enabled unchanged, then changed" logs once: a new button is already enabled, so
  // true is skipped and false is pushed.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // A new button for each case, so values set by earlier cases cannot turn later calls into
    // no-ops.
    std::shared_ptr<RecordingFacade> fresh = MakeShared<RecordingFacade>(&log);
    // Cleared after construction, since building the button has just logged all 23 names.
    log.clear();
    c.change(*fresh);
    EXPECT_EQ(log, c.pushed);
  }
}

// At 2 pixels per point, Nw is 20 + 40 + 16 + 6 = 82: both content margins, the title width, and
// the image plus its space. ActualNw adds horizontal padding of 3 + 5 to reach 90. The 0.3 pt top
// padding is 0.6 px, which lands on the pixel grid as 1 px, or 0.5 pt, so ActualNh is 16 + 0.5.
TEST(CustomButtonFacadeTest, MeasuresImageTextMarginAndPaddingOncePerScale) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<RecordingFacade> button = MakeShared<RecordingFacade>(&log);
  using Name = StandardLayoutAttributeName;
  // Nothing set: no width of content, and no height at all.
  EXPECT_EQ(Attribute(*button, Name::Nw, 2), 0);

  button->SetTextQ(S("Title"));  // measured as 40 × 16
  button->SetImageQ(Testing::MakeSolidImage(16, Qt::red));
  button->SetImageTextSpaceRoughPt(6);
  button->SetContentHmarginRoughPt(10);
  // The expected numbers show the Inset order as left, right, top, bottom.
  button->SetPaddingRoughPt({3, 5, 0.3, 0});
  RecordingButton* native = button->Native();
  // Reset so that only measurements made by the queries below are counted; five queries at one
  // scale measure the title once.
  native->textMeasureCount = 0;
  EXPECT_EQ(Attribute(*button, Name::Nw, 2), 20 + (40 + (16 + 6)));
  EXPECT_EQ(Attribute(*button, Name::Nh, 2), 16);
  EXPECT_EQ(Attribute(*button, Name::ActualNw, 2), 90);
  EXPECT_EQ(Attribute(*button, Name::NPaddingTopInt, 2), 0.5);  // on the pixel grid
  EXPECT_EQ(Attribute(*button, Name::ActualNh, 2), 16.5);
  EXPECT_EQ(native->textMeasureCount, 1);

  // State variants and colours never change the natural size; another scale does.
  button->SetPressedBgImageQ(Testing::MakeSolidImage(4, Qt::blue));
  button->SetHoveringImageQ(Testing::MakeSolidImage(4, Qt::blue));
  button->SetTextColor(Color::MakeRgbHexCached(0x336699, 1));
  // 2.0005 counts as the same scale as 2, so the cached measurement is reused; scale 1 measures
  // again.
  Attribute(*button, Name::Nw, 2.0005);
  EXPECT_EQ(native->textMeasureCount, 1);
  Attribute(*button, Name::Nw, 1);
  EXPECT_EQ(native->textMeasureCount, 2);
  native->textSize = {60, 16};
  // A new title discards the cached size: 20 + (60 + 22) = 102.
  button->SetTextQ(S("Longer title"));
  EXPECT_EQ(Attribute(*button, Name::Nw, 1), 20 + (60 + (16 + 6)));

  // A background image fixes the extents along which it does not stretch.
  button->SetBgImageQ(Testing::MakeDrawnImage(100, 30, [](QPainter&, int) {}));
  // Without stretch insets, the 100 × 30 background fixes both extents, overriding the content's
  // 102.
  EXPECT_EQ(Attribute(*button, Name::Nw, 1), 100);
  EXPECT_EQ(Attribute(*button, Name::Nh, 1), 30);
  // Insets of 8 on the left and right let the image stretch horizontally, so the width comes from
  // the content again while the height stays 30.
  button->SetBgImageQ(Testing::MakeDrawnImage(
      100, 30, [](QPainter&, int) {}, std::nullopt, Inset{8, 8, 0, 0}));
  EXPECT_EQ(Attribute(*button, Name::Nw, 1), 20 + (60 + (16 + 6)));
  EXPECT_EQ(Attribute(*button, Name::Nh, 1), 30);
  // Other layout kinds leave only what the background fixes.
  button->SetLayoutKind(1);
  // Under layout kind 1 the height still comes from the background, but no width is fixed, so
  // asking for Nw fails a check.
  EXPECT_EQ(Attribute(*button, Name::Nh, 1), 30);
  EXPECT_DEATH(Attribute(*button, Name::Nw, 1), "Check failed");
}

// With nothing set, a new button has no natural height, actual height or baseline, and asking for
// any of them fails a check.
TEST(CustomButtonFacadeDeathTest, AsksForWhatNothingFixesOrItDoesNotOffer) {
  Testing::AnimatorScope animator;
  std::shared_ptr<Instance> button = CustomButtonView::Make();
  using Name = StandardLayoutAttributeName;
  EXPECT_DEATH(Attribute(*button, Name::Nh, 1), "Check failed");
  EXPECT_DEATH(Attribute(*button, Name::ActualNh, 1), "Check failed");
  EXPECT_DEATH(Attribute(*button, Name::NBaselineInt, 1), "Check failed");

  // A delegate that was given and has gone.
  auto delegate = std::make_shared<CountingDelegate>();
  // The button does not keep the delegate alive: once the last shared_ptr is reset, reading the
  // delegate or handling a press fails a check.
  button->SetDelegate(delegate);
  delegate.reset();
  EXPECT_DEATH(button->GetDelegate(), "Check failed");
  // The core is reached directly so a press can be handled without any native event.
  auto* core = dynamic_cast<CustomButtonView::CoreImp*>(ViewCoreImp::FromView(button.get()));
  EXPECT_DEATH(core->HandlePress(), "Check failed");
  // Clearing the delegate is different from losing it: GetDelegate then returns null and presses
  // go nowhere.
  button->SetDelegate(nullptr);
  EXPECT_EQ(button->GetDelegate(), nullptr);
  core->HandlePress();  // none given: nothing happens
}

// A real button in a shown, active window.
class CustomButtonViewTest : public ::testing::Test {
 protected:
  // The button sits at (10, 10) with size 120 × 40 inside a 200 × 100 window. Later tests rely on
  // these numbers: the drawing test adds 10 to go from button to window coordinates. The window is
  // shown and activated so that focus, hovering and shortcuts behave as they do for a user.
  void SetUp() override {
    window->SetContentSizePt({200, 100});
    window->SetRootViewQ(root);
    button->SetFramePt({{10, 10}, {120, 40}});
    root->AddSubviewPtr(button.get());
    window->GetNativeWindow()->show();
    QApplication::setActiveWindow(window->GetNativeWindow());
    native = NativeOf(button);
    button->SetDelegate(delegate);
  }
  // The cursor is global, so it is moved away after each test to keep a hover from carrying into
  // the next one.
  void TearDown() override { QCursor::setPos(0, 0); }

  // Moves the real cursor over the button's centre and also sends an enter event with the local,
  // window and global positions, so hovering starts at once without waiting for the window system.
  void Hover() {
    QPoint const center = native->rect().center();
    QCursor::setPos(native->mapToGlobal(center));
    QEnterEvent enter(center, native->mapTo(native->window(), QPointF(center)), native->mapToGlobal(QPointF(center)));
    QApplication::sendEvent(native, &enter);
  }
  // The press that Enter and the shortcut start ends after a short animation.
  void WaitForPresses(int expected) {
    QElapsedTimer waited;
    waited.start();
    while (delegate->presses < expected && waited.elapsed() < 1000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }

  // Declared before the window and views, so it is constructed before them and destroyed after
  // them.
  Testing::AnimatorScope animator;
  Log views;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Testing::MakeLoggingView("root", &views);
  std::shared_ptr<Instance> button = CustomButtonView::Make();
  std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
  // Set in SetUp, after the button is in the window.
  NativeCustomButtonView* native = nullptr;
};

// Each state shows its own variant: pressed over hovering, and disabled over both. When a variant
// is missing, the normal value is shown.
TEST_F(CustomButtonViewTest, ShowsTheVariantOfItsState) {
  Image const normal = Testing::MakeSolidImage(16, Qt::red);
  Image const pressed = Testing::MakeSolidImage(16, Qt::blue);
  Image const hovering = Testing::MakeSolidImage(16, Qt::green);
  Image const disabled = Testing::MakeSolidImage(16, Qt::gray);
  Color const text = Color::MakeRgbHexCached(0x111111, 1);
  Color const hoveringText = Color::MakeRgbHexCached(0x2222FF, 1);
  button->SetImageQ(normal);
  button->SetPressedImageQ(pressed);
  button->SetHoveringImageQ(hovering);
  button->SetTextQ(S("Title"));
  button->SetTextColor(text);
  button->SetHoveringTextColorQ(hoveringText);
  // Compares image cores, so a match means the very image that was set is shown.
  auto shownImage = [this] { return native->GetImageViewQ()->GetImageQ()->GetCore(); };
  auto shownTextColor = [this] { return native->GetTextLabelViewQ()->GetTextColor().GetCore(); };
  EXPECT_EQ(shownImage(), normal.GetCore());

  QPoint const center = native->rect().center();
  MousePress(native, center);
  EXPECT_TRUE(native->IsShownPressed());
  EXPECT_EQ(shownImage(), pressed.GetCore());
  MouseRelease(native, center);
  EXPECT_FALSE(native->IsShownPressed());
  EXPECT_EQ(shownImage(), normal.GetCore());

  Hover();
  ASSERT_TRUE(native->IsHoveringInProgress());
  EXPECT_EQ(shownImage(), hovering.GetCore());
  EXPECT_EQ(shownTextColor(), hoveringText.GetCore());
  // A press takes hovering away while it lasts.
  MousePress(native, center);
  // While the press lasts, hovering is off even though the cursor is still over the button.
  EXPECT_FALSE(native->IsHoveringInProgress());
  EXPECT_EQ(shownImage(), pressed.GetCore());
  MouseRelease(native, center);
  // On release the cursor is still over the button, so hovering comes back.
  EXPECT_TRUE(native->IsHoveringInProgress());

  // Disabled: the disabled variant when set, else the normal one (not the hovering one).
  button->SetEnabled(false);
  EXPECT_EQ(shownImage(), normal.GetCore());
  EXPECT_EQ(shownTextColor(), text.GetCore());
  button->SetDisabledImageQ(disabled);
  EXPECT_EQ(shownImage(), disabled.GetCore());
  button->SetEnabled(true);
  // The cursor never left, so enabling again shows hovering rather than the normal variant.
  EXPECT_EQ(shownImage(), hovering.GetCore());

  // Taken out of its window mid-press, it comes back unpressed.
  MousePress(native, center);
  ASSERT_TRUE(native->IsShownPressed());
  // Removing and re-adding the button mid-press drops the press instead of leaving it stuck
  // pressed.
  root->RemoveSubviewPtr(button.get());
  root->AddSubviewPtr(button.get());
  EXPECT_FALSE(native->IsShownPressed());
  EXPECT_EQ(shownImage(), hovering.GetCore());

  // A variant never shows without a normal value.
  button->SetImageQ(std::nullopt);
  // With no normal image, the image view stays hidden even while a pressed image exists and the
  // button is pressed.
  EXPECT_FALSE(native->GetImageViewQ()->isVisibleTo(native));
  MousePress(native, center);
  EXPECT_FALSE(native->GetImageViewQ()->isVisibleTo(native));
  MouseRelease(native, center);
  EXPECT_EQ(native->GetBgImageViewQ(), nullptr);  // never needed, never made
}

// Mouse tracking and window-frontness observation are on only while the button is enabled and has
// some hovering variant; here the hovering text colour is the only one.
TEST_F(CustomButtonViewTest, TracksHoveringOnlyWhileAHoveringVariantCanShow) {
  EXPECT_FALSE(native->hasMouseTracking());
  button->SetHoveringTextColorQ(Color::MakeRgbHexCached(0x2222FF, 1));
  EXPECT_TRUE(native->hasMouseTracking());
  EXPECT_TRUE(button->IsObservingWindowFrontness());
  button->SetEnabled(false);
  EXPECT_FALSE(native->hasMouseTracking());
  EXPECT_FALSE(button->IsObservingWindowFrontness());
}

// The ring follows only keyboard navigation, Tab or Backtab. Window activation brings it back only
// if the window lost focus while the ring was shown; losing focus to a click forgets it.
TEST_F(CustomButtonViewTest, ShowsTheFocusRingWhereKeyboardNavigationPutTheFocus) {
  // Sends a synthetic focus event and reports whether the ring is shown afterwards.
  auto focus = [this](QEvent::Type type, Qt::FocusReason reason) {
    QFocusEvent event(type, reason);
    QApplication::sendEvent(native, &event);
    return native->IsKeyboardFocusRingShown();
  };
  // The first control of a window being activated, a click, the program.
  EXPECT_FALSE(focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason));
  EXPECT_FALSE(focus(QEvent::FocusIn, Qt::MouseFocusReason));
  EXPECT_FALSE(focus(QEvent::FocusIn, Qt::OtherFocusReason));
  EXPECT_TRUE(focus(QEvent::FocusIn, Qt::TabFocusReason));
  // Its window goes to the background and comes back: the ring with it.
  EXPECT_FALSE(focus(QEvent::FocusOut, Qt::ActiveWindowFocusReason));
  EXPECT_TRUE(focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason));
  // Focus moved elsewhere by a click: the next activation brings no ring back.
  EXPECT_FALSE(focus(QEvent::FocusOut, Qt::MouseFocusReason));
  EXPECT_FALSE(focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason));
  EXPECT_TRUE(focus(QEvent::FocusIn, Qt::BacktabFocusReason));
}

// Only the user's input reports presses; the program's own setter calls never do. Space reports at
// once, while Return and the shortcut report a moment later, hence the waits.
TEST_F(CustomButtonViewTest, ReportsTheUsersPressesOnly) {
  button->SetTextQ(S("Go"));
  QPoint const center = native->rect().center();
  MouseClick(native, center);
  EXPECT_EQ(delegate->presses, 1);
  EXPECT_EQ(delegate->last, button.get());

  // The program's own changes are no presses; a press released outside is none either.
  button->SetEnabled(false);
  button->SetEnabled(true);
  button->SetTextQ(S("Again"));
  MousePress(native, center);
  // Released outside the button's rect, so the press is cancelled rather than reported.
  MouseRelease(native, QPoint(-20, -20));
  EXPECT_EQ(delegate->presses, 1);

  // Reported on the way down when asked, once.
  button->SetPressReportedOnStart(true);
  // With report-on-start set, the press is counted on the way down and the release adds nothing.
  MousePress(native, center);
  EXPECT_EQ(delegate->presses, 2);
  MouseRelease(native, center);
  EXPECT_EQ(delegate->presses, 2);
  button->SetPressReportedOnStart(false);

  // Space and Enter press the focused button; its shortcut presses it from anywhere in the window.
  EXPECT_EQ(native->focusPolicy(), Qt::StrongFocus);
  native->setFocus();
  Testing::SendKey(native, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EXPECT_EQ(delegate->presses, 3);
  Testing::SendKey(native, Qt::Key_Return);
  WaitForPresses(4);
  EXPECT_EQ(delegate->presses, 4);
  button->SetKeyboardInputQ(KeyboardInput::MakeModifiableCharKey(1, {.cmd = true}));  // "b"
  // Focus is cleared so the shortcut has to be found through the window rather than by the focused
  // button.
  native->clearFocus();
  // A key press that is not spontaneous tries the window's shortcuts first, as typing does.
  Testing::SendKey(window->GetNativeWindow(), Qt::Key_B, Qt::ControlModifier);
  WaitForPresses(5);
  EXPECT_EQ(delegate->presses, 5);

  // A disabled button takes no press.
  button->SetEnabled(false);
  // No press reaches the delegate while the button is disabled.
  MouseClick(native, center);
  EXPECT_EQ(delegate->presses, 5);
}

// Return presses the button a moment later, after it shows the press. A sheet
// that came up in front of the window in between (a click on the same button
// opened it, say) takes that late press away; the key pressed once the sheet
// is gone presses as usual.
TEST_F(CustomButtonViewTest, AKeysLatePressIsDroppedWhenASheetCameUpMeanwhile) {
  button->SetTextQ(S("Add"));
  native->setFocus();
  // Starts the delayed press that the sheet opened below is meant to cancel.
  Testing::SendKey(native, Qt::Key_Return);
  auto* sheet = new QDialog(window->GetNativeWindow());
  // The dialog deletes itself when closed, so reject() at the end also frees it.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->open();
  ASSERT_EQ(QApplication::activeModalWidget(), sheet);
  QElapsedTimer waited;
  waited.start();
  // A fixed 300 ms wait instead of WaitForPresses, because the expectation here is that no press
  // arrives at all.
  while (waited.elapsed() < 300) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(delegate->presses, 0);

  sheet->reject();
  // Focus is set again after the sheet closes, before the second Return.
  native->setFocus();
  Testing::SendKey(native, Qt::Key_Return);
  WaitForPresses(1);
  EXPECT_EQ(delegate->presses, 1);
}

// The image and title are centred as one group: the image's left edge is as far from the button's
// left edge as the title's ink is from the right one. The image is centred vertically, (40 − 16) /
// 2 = 12.
TEST_F(CustomButtonViewTest, LaysOutImageAndTitleAsOneCentredGroup) {
  button->SetImageQ(Testing::MakeSolidImage(16, Qt::red));
  button->SetTextQ(S("Title"));
  button->SetFont(Font::MakeNamed(S("DejaVu Sans"), 13));
  button->SetImageTextSpaceRoughPt(6);
  native->LayOutSubviews();
  Rect const image = native->GetImageViewQ()->GetFramePt();
  NativeLabelView* label = native->GetTextLabelViewQ();
  Rect const text = label->GetFramePt();
  Inset ink;
  Size natural;
  // Gives the label's natural size and its ink insets at scale 1; the ink insets let the check
  // ignore the empty side bearings of the glyphs.
  label->ComputeUnboundedGeometry(1, &natural, &ink);
  EXPECT_EQ(image.size, (Size{16, 16}));
  EXPECT_EQ(image.origin.y, 12);  // centred in 40
  EXPECT_EQ(text.size.width, natural.width);
  // Image, space and ink: as far from the left edge as from the right one.
  double const inkRight = text.origin.x + text.size.width - ink.right;
  EXPECT_NEAR(image.origin.x, 120 - inkRight, 1);
  // The ink starts exactly 6 points, the image-text space, after the image's right edge.
  EXPECT_NEAR(text.origin.x + ink.left, image.origin.x + 16 + 6, 0.01);

  // A title wider than the room left gets a narrower frame.
  button->SetTextQ(S("A title far too long for this button"));
  native->LayOutSubviews();
  // Measures the long title's natural width to compare with the frame it was actually given.
  label->ComputeUnboundedGeometry(1, &natural, nullptr);
  Rect const cut = label->GetFramePt();
  EXPECT_LT(cut.size.width, natural.width);
  // The narrowed frame still ends within the button's 120-point width.
  EXPECT_LE(cut.origin.x + cut.size.width, 120);

  // Layout kind 1 places the background only.
  button->SetBgImageQ(Testing::MakeSolidImage(8, Qt::gray));
  button->SetPaddingRoughPt({2, 4, 1, 3});
  button->SetLayoutKind(1);
  native->LayOutSubviews();
  // The background fills the frame minus padding: x = 2, y = 1, width 120 − 2 − 4 = 114, height 40
  // − 1 − 3 = 36. The image and title get empty frames.
  EXPECT_EQ(native->GetBgImageViewQ()->GetFramePt(), (Rect{{2, 1}, {114, 36}}));
  EXPECT_EQ(native->GetImageViewQ()->GetFramePt(), Rect{});
  EXPECT_EQ(label->GetFramePt(), Rect{});
  // Back to front: background image, image, title.
  QObjectList const& children = native->children();
  auto indexOf = [&](QObject* child) { return children.indexOf(child); };
  EXPECT_LT(indexOf(native->GetBgImageViewQ()), indexOf(native->GetImageViewQ()));
  EXPECT_LT(indexOf(native->GetImageViewQ()), indexOf(label));
}

// Reads as a push button named by its title, or by its tool tip when there is no title; it is
// focusable and reports when it is disabled.
TEST_F(CustomButtonViewTest, ReadsAsAPushButtonNamedByItsTitle) {
  button->SetToolTipQ(S("Adds an item"));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(native);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::PushButton);
  EXPECT_EQ(accessible->text(QAccessible::Name), QString("Adds an item"));  // no title: the tool tip
  button->SetTextQ(S("Add"));
  EXPECT_EQ(accessible->text(QAccessible::Name), QString("Add"));
  EXPECT_FALSE(accessible->state().disabled);
  EXPECT_TRUE(accessible->state().focusable);
  button->SetEnabled(false);
  EXPECT_TRUE(accessible->state().disabled);
}

// The state changes told to assistive technology, as "expanded collapsed"
// (the changed states' names), with the button's states then.
std::vector<std::string> gToldStates;
// The watcher takes a plain function, so results go into the global gToldStates. For example, a
// change of both states while expanded becomes "expanded collapsed now expanded". A change of
// collapsed alone would start with a space.
void RecordToldStates(QAccessibleEvent* event) {
  // Other accessibility events are ignored, so only state changes are recorded.
  if (event->type() != QAccessible::StateChanged) {
    return;
  }
  QAccessible::State const changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
  QAccessible::State const now = event->accessibleInterface()->state();
  std::string const nowName = now.expanded ? "expanded" : (now.collapsed ? "collapsed" : "neither");
  gToldStates.push_back(std::string(changed.expanded ? "expanded" : "") + (changed.collapsed ? " collapsed" : "") +
                        " now " + nowName);
}

// Only a button that opens a menu is expandable; for it, each real change of whether the menu
// shows is announced once, with both the expanded and collapsed states marked as changed.
TEST_F(CustomButtonViewTest, AButtonThatOpensAMenuReadsAsCollapsedUntilItsMenuShows) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(native);
  ASSERT_NE(accessible, nullptr);
  gToldStates.clear();
  // Installed after the interface exists, and removed at the end of the test.
  SetAccessibilityWatcherForTesting(&RecordToldStates);
  // A button that opens no menu neither expands nor says so.
  button->SetMenuShown(true);
  EXPECT_FALSE(accessible->state().expandable || accessible->state().expanded || accessible->state().collapsed);
  button->SetMenuShown(false);
  // Nothing was announced for the button that opens no menu.
  EXPECT_EQ(gToldStates, std::vector<std::string>{});

  button->SetOpensMenu(true);
  EXPECT_EQ(accessible->role(), QAccessible::ButtonMenu);
  EXPECT_TRUE(accessible->state().hasPopup);
  EXPECT_TRUE(accessible->state().expandable);
  EXPECT_TRUE(accessible->state().collapsed);
  EXPECT_FALSE(accessible->state().expanded);
  button->SetMenuShown(true);
  button->SetMenuShown(true);  // no change: nothing told
  EXPECT_TRUE(accessible->state().expanded);
  EXPECT_FALSE(accessible->state().collapsed);
  button->SetMenuShown(false);
  EXPECT_TRUE(accessible->state().collapsed);
  // Two entries for three calls, since the repeated true changed nothing.
  EXPECT_EQ(gToldStates, (std::vector<std::string>{"expanded collapsed now expanded", "expanded collapsed now collapsed"}));
  SetAccessibilityWatcherForTesting(nullptr);
}

// For both appearances, the title's ink must stand well apart from the window background. Disabled
// text must stand apart less, but still be visible. Nothing may be drawn outside the button.
TEST_F(CustomButtonViewTest, DrawsItsTitleReadablyInLightAndDark) {
  root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
  button->SetTextQ(S("Hello"));
  button->SetFont(Font::MakeNamed(S("DejaVu Sans"), 16));
  button->SetTextColor(Color::MakeSystemLabel(1));
  button->SetDisabledTextColorQ(Color::MakeSystemTertiaryLabel(1));
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    SCOPED_TRACE(static_cast<int>(appearance));
    Testing::ScopedAppearancePalette const scoped(appearance);
    auto render = [&] {
      button->SetEnabled(button->GetEnabled());
      native->LayOutSubviews();
      // The window is rendered at twice its size with a pixel ratio of 2, so a point (x, y) is the
      // pixel (2x, 2y). The pixel (4, 4) is the point (2, 2), which is background outside the
      // button.
      QImage image(window->GetNativeWindow()->size() * 2, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(2);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      window->GetNativeWindow()->render(&painter);
      return image;
    };
    // How far the ink inside the title's frame strays from the background, at most.
    auto contrast = [&](QImage const& image) {
      // The window background serves as the reference every title pixel is compared with, by grey
      // level.
      QColor const background = image.pixelColor(4, 4);
      Rect const text = native->GetTextLabelViewQ()->GetFramePt();
      int most = 0;
      // The label's frame is relative to the button, so 10 is added to reach window points and the
      // result is doubled to get pixels.
      for (int y = static_cast<int>((10 + text.origin.y) * 2); y < (10 + text.origin.y + text.size.height) * 2; ++y) {
        for (int x = static_cast<int>((10 + text.origin.x) * 2); x < (10 + text.origin.x + text.size.width) * 2; ++x) {
          most = std::max(most, std::abs(qGray(image.pixel(x, y)) - qGray(background.rgb())));
        }
      }
      return most;
    };
    QImage const enabled = render();
    bool const dark = appearance == Appearance::Dark;
    // A dark background has a grey level below 128 only under the dark appearance.
    EXPECT_EQ(qGray(enabled.pixel(4, 4)) < 128, dark);  // the window's background
    EXPECT_GT(contrast(enabled), 150);
    // Nothing drawn outside the button.
    EXPECT_EQ(enabled.pixel(2 * 150, 2 * 30), enabled.pixel(4, 4));
    button->SetEnabled(false);
    int const disabledContrast = contrast(render());
    // Disabled text has to contrast less than enabled text, yet more than 20 grey levels.
    EXPECT_LT(disabledContrast, contrast(enabled));
    EXPECT_GT(disabledContrast, 20);
    button->SetEnabled(true);
  }
}

}  // namespace
}  // namespace Main::Ui
