// The push button: its core's values and what it pushes to the native button,
// the metrics behind its layout attributes, presses by mouse and keyboard,
// accessibility, broken preconditions, and how it looks in light and dark.
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Support/EventLoop.hpp"
#include "Toolkit/ColorCore.hpp"
#include "Toolkit/Controls/PixelLightness.hpp"
#include "Toolkit/Controls/ProbedControl.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;
using Testing::Log;

// What the core pushed into its native button, and how often it measured it.
struct Probe {
  std::vector<std::string> pushes;
  int measurements = 0;
};

class ProbedNativeButton : public NativeSystemButtonView {
 public:
  ProbedNativeButton(NativeSystemButtonViewDelegate* delegate, Probe* probe)
      : NativeSystemButtonView(delegate), probe_(probe) {}
  void SetEnabled(bool enabled) override {
    probe_->pushes.push_back(enabled ? "enabled" : "disabled");
    NativeSystemButtonView::SetEnabled(enabled);
  }
  void SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) override {
    probe_->pushes.push_back(inputQ ? "keys" : "no keys");
    NativeSystemButtonView::SetKeyboardInputQ(inputQ);
  }
  void SetSendsActionOnMouseDown(bool onMouseDown) override {
    probe_->pushes.push_back(onMouseDown ? "acts on press" : "acts on release");
    NativeSystemButtonView::SetSendsActionOnMouseDown(onMouseDown);
  }
  void SetTitle(String const& title) override {
    probe_->pushes.push_back("title " + title.GetStdString());
    NativeSystemButtonView::SetTitle(title);
  }
  Size ComputeFittingSizePt() override {
    ++probe_->measurements;
    return NativeSystemButtonView::ComputeFittingSizePt();
  }

 private:
  Probe* probe_;
};

NativeViewProtocol* MakeProbedNative(SystemButtonView::CoreImp* core, Probe* probe) {
  return new ProbedNativeButton(core, probe);
}

using ProbedButton =
    Testing::ProbedControl<SystemButtonView::InstanceImp, SystemButtonView::CoreImp, Probe, MakeProbedNative>;

class CountingDelegate : public SystemButtonView::Delegate {
 public:
  void SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) override {
    ++presses;
    lastSender = sender;
  }
  int presses = 0;
  SystemButtonView::Instance* lastSender = nullptr;
};

KeyboardInput ReturnKey() { return KeyboardInput::MakeNoncharKey(7, {}); }
KeyboardInput CmdS() {
  KeyboardModifiers modifiers;
  modifiers.cmd = true;
  return KeyboardInput::MakeModifiableCharKey(18, modifiers);  // "s"
}

double AttributeValue(SystemButtonView::Instance& button, Name name, double pixelsPerPoint) {
  return button.GetLayoutAttributeValue(button.GetLayoutAttributes()->MakeName(name), {}, pixelsPerPoint);
}

void SendMouse(QWidget* widget, QEvent::Type type) {
  Testing::SendLeftMouse(widget, type, QPointF(widget->width() * 0.5, widget->height() * 0.5));
}

// A window showing one button at (10, 10) in its natural size.
struct ShownButton {
  explicit ShownButton(std::shared_ptr<SystemButtonView::Instance> made, char const* title = "Back Up")
      : button(std::move(made)) {
    button->SetTitle(MakeString(QString::fromUtf8(title)));
    button->SetFramePt({{10, 10}, button->GetNaturalSizePt(1)});
    root->AddSubviewPtr(button.get());
    window->SetContentSizePt({200, 60});
    window->SetRootViewQ(root);
    window->GetNativeWindow()->show();
    QApplication::processEvents();
  }
  QWidget* Widget() const { return Testing::WidgetOf(button.get()); }

  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Testing::MakeLoggingView("root", &log);
  std::shared_ptr<SystemButtonView::Instance> button;
};

TEST(SystemButtonMetricsTest, PaddingsSplitTheDifferenceOnThePixelGrid) {
  struct Case {
    char const* name;
    Size fitting;
    Size content;
    double drawingTop;
    double pixelsPerPoint;
    Inset expected;
  };
  std::vector<Case> const cases = {
      {"fits its content exactly", {80, 24}, {80, 24}, 0, 2, {0, 0, 0, 0}},
      {"two points wider at 2 px/pt", {82, 24}, {80, 24}, 0, 2, {1, 1, 0, 0}},
      {"three points wider at 2 px/pt", {83, 24}, {80, 24}, 0, 2, {1.5, 1.5, 0, 0}},
      {"three points wider at 1 px/pt: the left half rounds up", {83, 24}, {80, 24}, 0, 1, {2, 1, 0, 0}},
      {"content wider than the button", {60, 24}, {64, 24}, 0, 2, {0, 0, 0, 0}},
      {"bevel above and below", {94, 24}, {92, 21}, 1, 2, {1, 1, 1, 2}},
      {"drawing rectangle above the button", {94, 24}, {92, 21}, -1, 2, {1, 1, 0, 3}},
  };
  for (Case const& c : cases) {
    SystemButtonView::Metrics const metrics =
        SystemButtonView::ComputeMetrics(c.fitting, c.content, Rect{{0, c.drawingTop}, c.content}, 6, c.pixelsPerPoint);
    EXPECT_EQ(metrics.padding, c.expected) << c.name;
    EXPECT_EQ(metrics.fittingSize, c.fitting) << c.name;
    EXPECT_EQ(metrics.contentSize, c.content) << c.name;
  }
  // The baseline is measured from the content's top.
  EXPECT_DOUBLE_EQ(SystemButtonView::ComputeMetrics({94, 24}, {92, 21}, {{1, 1}, {92, 22}}, 7.5, 2).baseline, 15.5);
}

TEST(SystemButtonViewTest, StartsEnabledUntitledAndPushesOnlyChanges) {
  Testing::AnimatorScope animator;
  Probe probe;
  std::shared_ptr<ProbedButton> button = MakeShared<ProbedButton>(&probe);
  EXPECT_EQ(probe.pushes, (std::vector<std::string>{"enabled", "no keys", "acts on release", "title "}));
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_FALSE(button->GetKeyboardInputQ());
  EXPECT_FALSE(button->SendsActionOnMouseDown());
  EXPECT_TRUE(button->GetTitle().IsEmpty());
  EXPECT_EQ(button->GetDelegate(), nullptr);

  probe.pushes.clear();
  button->SetEnabled(true);
  button->SetKeyboardInputQ(std::nullopt);
  button->SetSendsActionOnMouseDown(false);
  button->SetTitle(String());
  EXPECT_TRUE(probe.pushes.empty());

  button->SetEnabled(false);
  button->SetKeyboardInputQ(ReturnKey());
  button->SetKeyboardInputQ(ReturnKey());
  button->SetKeyboardInputQ(CmdS());
  button->SetKeyboardInputQ(std::nullopt);
  button->SetSendsActionOnMouseDown(true);
  button->SetTitle(MakeStringFromLiteral("Save"));
  button->SetTitle(MakeStringFromLiteral("Save"));
  EXPECT_EQ(probe.pushes, (std::vector<std::string>{"disabled", "keys", "keys", "no keys", "acts on press",
                                                     "title Save"}));
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_TRUE(button->SendsActionOnMouseDown());
  EXPECT_EQ(button->GetTitle().GetStdString(), "Save");
}

TEST(SystemButtonViewTest, ShortcutOfReturnMakesTheDefaultButton) {
  Testing::AnimatorScope animator;
  std::shared_ptr<SystemButtonView::Instance> button = SystemButtonView::Make();
  auto* native = static_cast<NativeSystemButtonView*>(Testing::WidgetOf(button.get()));
  button->SetKeyboardInputQ(ReturnKey());
  EXPECT_EQ(native->shortcut(), QKeySequence(Qt::Key_Return));
  EXPECT_TRUE(native->isDefault());
  button->SetKeyboardInputQ(CmdS());
  EXPECT_EQ(native->shortcut(), KeyboardShortcut::MakeKeySequence(CmdS()));
  EXPECT_FALSE(native->isDefault());
  button->SetKeyboardInputQ(std::nullopt);
  EXPECT_TRUE(native->shortcut().isEmpty());
  EXPECT_EQ(native->focusPolicy(), Qt::StrongFocus);
}

// A title, given before or after the shortcut, or changed later, leaves the
// shortcut in place: the key typed in the window presses the button.
TEST(SystemButtonViewTest, ItsShortcutPressesItWhetherTheTitleCameBeforeOrAfter) {
  KeyboardInput const escape = KeyboardInput::MakeNoncharKey(kNoncharKeyEscape, {});
  struct Case {
    char const* name;
    std::function<void(SystemButtonView::Instance&)> beforeShown;
    std::function<void(SystemButtonView::Instance&)> afterShown;
  };
  Case const cases[] = {
      {"shortcut, then the title", [&](SystemButtonView::Instance& b) { b.SetKeyboardInputQ(escape); },
       [](SystemButtonView::Instance&) {}},
      {"title, then the shortcut", [](SystemButtonView::Instance&) {},
       [&](SystemButtonView::Instance& b) { b.SetKeyboardInputQ(escape); }},
      {"a new title", [&](SystemButtonView::Instance& b) { b.SetKeyboardInputQ(escape); },
       [](SystemButtonView::Instance& b) { b.SetTitle(MakeStringFromLiteral("Close")); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<SystemButtonView::Instance> made = SystemButtonView::Make();
    c.beforeShown(*made);
    ShownButton shown(made, "Cancel");
    c.afterShown(*shown.button);
    auto delegate = std::make_shared<CountingDelegate>();
    shown.button->SetDelegate(delegate);
    QWidget* const window = shown.window->GetNativeWindow();
    QApplication::setActiveWindow(window);
    window->setFocus();
    // A key typed in the window goes to the shortcuts first.
    Testing::SendKey(window, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return delegate->presses == 1; })) << delegate->presses;
  }
}

TEST(SystemButtonViewTest, MetricsAreCachedPerScaleUntilTheTitleChanges) {
  Testing::AnimatorScope animator;
  Probe probe;
  std::shared_ptr<ProbedButton> button = MakeShared<ProbedButton>(&probe);
  button->SetTitle(MakeStringFromLiteral("OK"));
  double const shortWidth = AttributeValue(*button, Name::Nw, 2);
  AttributeValue(*button, Name::ActualNw, 2.0005);  // within the tolerance: the same scale
  button->GetNaturalSizePt(2);
  EXPECT_EQ(probe.measurements, 1);

  button->SetTitle(MakeStringFromLiteral("OK"));
  AttributeValue(*button, Name::Nw, 2);
  EXPECT_EQ(probe.measurements, 1);

  button->SetTitle(MakeStringFromLiteral("A much longer title"));
  EXPECT_GT(AttributeValue(*button, Name::Nw, 2), shortWidth);
  EXPECT_EQ(probe.measurements, 2);

  AttributeValue(*button, Name::Nw, 1);
  EXPECT_EQ(probe.measurements, 3);
}

TEST(SystemButtonViewTest, LayoutAttributesPutTheContentInsideTheBevel) {
  Testing::AnimatorScope animator;
  std::shared_ptr<SystemButtonView::Instance> button = SystemButtonView::Make();
  button->SetTitle(MakeStringFromLiteral("Back Up Now"));
  std::shared_ptr<LayoutAttributes> const attributes = button->GetLayoutAttributes();
  EXPECT_EQ(attributes, SystemButtonView::Make()->GetLayoutAttributes());  // one shared set
  for (Name const name : {Name::ActualNw, Name::ActualNh, Name::NPaddingLeftInt, Name::NPaddingRightInt,
                          Name::NPaddingTopInt, Name::NPaddingBottomInt, Name::Nw, Name::Nh, Name::NBaselineInt,
                          Name::BaselineExt}) {
    EXPECT_TRUE(attributes->HasAttribute(attributes->MakeName(name))) << static_cast<int>(name);
  }
  QSize const hint = Testing::WidgetOf(button.get())->sizeHint();
  double const p = 2;
  EXPECT_EQ(AttributeValue(*button, Name::ActualNw, p), hint.width());
  EXPECT_EQ(AttributeValue(*button, Name::ActualNh, p), hint.height());
  EXPECT_EQ(button->GetNaturalSizePt(p), Size(hint.width(), hint.height()));
  EXPECT_DOUBLE_EQ(AttributeValue(*button, Name::Nw, p) + AttributeValue(*button, Name::NPaddingLeftInt, p) +
                       AttributeValue(*button, Name::NPaddingRightInt, p),
                   hint.width());
  EXPECT_DOUBLE_EQ(AttributeValue(*button, Name::Nh, p) + AttributeValue(*button, Name::NPaddingTopInt, p) +
                       AttributeValue(*button, Name::NPaddingBottomInt, p),
                   hint.height());
  double const baseline = AttributeValue(*button, Name::NBaselineInt, p);
  EXPECT_GT(baseline, AttributeValue(*button, Name::Nh, p) * 0.5);
  EXPECT_LT(baseline, AttributeValue(*button, Name::Nh, p));
}

TEST(SystemButtonViewTest, MousePressReportsOnePressAndProgramChangesNone) {
  ShownButton shown(SystemButtonView::Make());
  auto delegate = std::make_shared<CountingDelegate>();
  shown.button->SetDelegate(delegate);
  EXPECT_EQ(shown.button->GetDelegate(), delegate);

  struct Case {
    bool onMouseDown;
    int afterPress;
    int afterRelease;
  };
  for (Case const c : {Case{false, 0, 1}, Case{true, 1, 1}}) {
    delegate->presses = 0;
    shown.button->SetSendsActionOnMouseDown(c.onMouseDown);
    SendMouse(shown.Widget(), QEvent::MouseButtonPress);
    EXPECT_EQ(delegate->presses, c.afterPress) << "on mouse down: " << c.onMouseDown;
    SendMouse(shown.Widget(), QEvent::MouseButtonRelease);
    EXPECT_EQ(delegate->presses, c.afterRelease) << "on mouse down: " << c.onMouseDown;
  }
  EXPECT_EQ(delegate->lastSender, shown.button.get());

  delegate->presses = 0;
  shown.button->SetTitle(MakeStringFromLiteral("Other"));
  shown.button->SetEnabled(false);
  shown.button->SetEnabled(true);
  shown.button->SetKeyboardInputQ(ReturnKey());
  EXPECT_EQ(delegate->presses, 0);

  // A cleared delegate hears nothing.
  shown.button->SetDelegate(nullptr);
  SendMouse(shown.Widget(), QEvent::MouseButtonPress);
  SendMouse(shown.Widget(), QEvent::MouseButtonRelease);
  EXPECT_EQ(delegate->presses, 0);
}

TEST(SystemButtonViewTest, SpaceAndEnterPressTheFocusedButton) {
  ShownButton shown(SystemButtonView::Make());
  auto delegate = std::make_shared<CountingDelegate>();
  shown.button->SetDelegate(delegate);
  shown.button->SetSendsActionOnMouseDown(true);  // keys act whatever the mouse mode
  Testing::SendKey(shown.Widget(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EXPECT_EQ(delegate->presses, 1);
  Testing::SendKey(shown.Widget(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_EQ(delegate->presses, 2);
  Testing::SendKey(shown.Widget(), Qt::Key_Enter, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_EQ(delegate->presses, 3);
  Testing::SendKey(shown.Widget(), Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  EXPECT_EQ(delegate->presses, 3);
}

TEST(SystemButtonViewTest, AccessibilityAnnouncesTitleAndState) {
  ShownButton shown(SystemButtonView::Make(), "Save & Quit");
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(shown.Widget());
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Save & Quit"));
  EXPECT_TRUE(accessible->state().focusable);
  EXPECT_FALSE(accessible->state().disabled);
  shown.button->SetEnabled(false);
  EXPECT_TRUE(accessible->state().disabled);
}

TEST(SystemButtonViewDeathTest, BrokenPreconditionsStopTheProgram) {
  Testing::AnimatorScope animator;
  std::shared_ptr<SystemButtonView::Instance> button = SystemButtonView::Make();
  auto gone = std::make_shared<CountingDelegate>();
  std::shared_ptr<SystemButtonView::Instance> orphaned = SystemButtonView::Make();
  orphaned->SetDelegate(gone);
  gone.reset();
  std::shared_ptr<LayoutAttributes> const attributes = button->GetLayoutAttributes();
  struct Case {
    char const* name;
    std::function<void()> run;
  };
  std::vector<Case> const cases = {
      {"frame attribute", [&] { button->GetLayoutAttributeValue(attributes->MakeName(Name::ActualX), {}, 1); }},
      {"centre line", [&] { button->GetLayoutAttributeValue(attributes->MakeName(Name::NCenterlineInt), {}, 1); }},
      {"custom attribute",
       [&] {
         button->GetLayoutAttributeValue(
             LayoutAttributeName::MakeFromText(MakeStringFromLiteral("textHpadding"), {}), {}, 1);
       }},
      {"delegate gone, asked", [&] { orphaned->GetDelegate(); }},
      {"delegate gone, pressed",
       [&] { static_cast<NativeSystemButtonView*>(Testing::WidgetOf(orphaned.get()))->click(); }},
      {"native button without delegate", [] { NativeSystemButtonView native(nullptr); }},
  };
  for (Case const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.name;
  }
}

using Testing::Lightness;
using Testing::StrongestStrokeLightness;

TEST(SystemButtonRenderingTest, TitleIsReadableInsideTheBevelInBothAppearances) {
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    Testing::ScopedAppearancePalette const scope(appearance);
    ShownButton shown(SystemButtonView::Make(), "Back Up");
    shown.Widget()->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    shown.button->SetFramePt({{10, 10}, shown.button->GetNaturalSizePt(1)});
    shown.root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
    QApplication::processEvents();
    QRect const frame = shown.Widget()->geometry();
    QRect const contents = frame.adjusted(4, 4, -4, -4);
    auto render = [&] { return shown.window->GetNativeWindow()->grab().toImage(); };

    QImage image = render();
    int const windowLightness = Lightness(image.pixelColor(frame.right() + 6, frame.center().y()));
    int const faceLightness = Lightness(image.pixelColor(contents.left() + 1, contents.top()));
    int const enabledStroke = StrongestStrokeLightness(image, contents, faceLightness);
    shown.button->SetEnabled(false);
    image = render();
    int const disabledStroke = StrongestStrokeLightness(image, contents, faceLightness);
    Testing::ExpectReadableTitle(appearance, windowLightness, faceLightness, enabledStroke, disabledStroke);
    // Nothing of the title beyond the button's right edge.
    EXPECT_EQ(StrongestStrokeLightness(image, QRect(frame.right() + 2, frame.top(), 20, frame.height()),
                                       windowLightness),
              windowLightness);
  }
}

}  // namespace
}  // namespace Main::Ui
