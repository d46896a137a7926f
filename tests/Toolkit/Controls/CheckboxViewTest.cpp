// The checkbox: user clicks (on the box, the caption, the gap, outside),
// program changes that tell nobody, what the core pushes to its container, the
// size caches, the layout of the caption beside the box, the layout
// attributes, accessibility, broken preconditions, and how it looks in light
// and dark.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Toolkit/ColorCore.hpp"
#include "Toolkit/Controls/CheckboxView.hpp"
#include "Toolkit/Controls/PixelLightness.hpp"
#include "Toolkit/Controls/ProbedControl.hpp"
#include "Toolkit/Controls/RadioView.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using CheckboxView::State;
using Name = StandardLayoutAttributeName;

String S(char const* text) { return String(text); }

Font TestFont(int64_t size = 13) { return Font::MakeNamed(S("DejaVu Sans"), size); }

// What the core sent to its container, and how often it measured.
struct Probe {
  std::vector<std::string> pushes;
  int naturalMeasurements = 0;
  int boundedMeasurements = 0;
};

class ProbedContainer : public NativeCheckboxContainerView {
 public:
  ProbedContainer(NativeCheckboxViewDelegate* delegate, Probe* probe)
      : NativeCheckboxContainerView(delegate), probe_(probe) {}
  void SetEnabled(bool enabled) override {
    probe_->pushes.push_back(enabled ? "enabled" : "disabled");
    NativeCheckboxContainerView::SetEnabled(enabled);
  }
  void SetLabelUsed(bool used) override {
    probe_->pushes.push_back(used ? "label on" : "label off");
    NativeCheckboxContainerView::SetLabelUsed(used);
  }
  void SetFont(Font const& font) override {
    probe_->pushes.push_back("font");
    NativeCheckboxContainerView::SetFont(font);
  }
  void SetText(String const& text) override {
    probe_->pushes.push_back("text " + text.GetStdString());
    NativeCheckboxContainerView::SetText(text);
  }
  void SetTextColor(Color const& color) override {
    probe_->pushes.push_back("colour");
    NativeCheckboxContainerView::SetTextColor(color);
  }
  void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) override {
    probe_->pushes.push_back(maxLineCountQ ? "lines " + std::to_string(*maxLineCountQ) : "lines any");
    NativeCheckboxContainerView::SetMaxLineCountQ(maxLineCountQ);
  }
  void SetClickableOutsetPt(Inset outset) override {
    probe_->pushes.push_back("outset");
    NativeCheckboxContainerView::SetClickableOutsetPt(outset);
  }
  void SetState(Qt::CheckState state) override {
    probe_->pushes.push_back("state " + std::to_string(static_cast<int>(state)));
    NativeCheckboxContainerView::SetState(state);
  }
  Size ComputeNaturalSizePt(double pixelsPerPoint) override {
    ++probe_->naturalMeasurements;
    return NativeCheckboxContainerView::ComputeNaturalSizePt(pixelsPerPoint);
  }
  double ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) override {
    ++probe_->boundedMeasurements;
    return NativeCheckboxContainerView::ComputeWidthBoundedHeightPt(widthPt, pixelsPerPoint);
  }

 private:
  Probe* probe_;
};

NativeViewProtocol* MakeProbedNative(CheckboxView::CoreImp* core, Probe* probe) {
  return new ProbedContainer(core, probe);
}

using ProbedCheckbox =
    Testing::ProbedControl<CheckboxView::InstanceImp, CheckboxView::CoreImp, Probe, MakeProbedNative>;

class CountingDelegate : public CheckboxView::Delegate {
 public:
  void HandleCheckboxViewStateChange(CheckboxView::Instance* sender) override {
    ++changes;
    lastSender = sender;
    lastState = sender->GetState();
  }
  int changes = 0;
  CheckboxView::Instance* lastSender = nullptr;
  State lastState = State::Off;
};

NativeCheckboxContainerView* ContainerOf(View* view) {
  return dynamic_cast<NativeCheckboxContainerView*>(Testing::WidgetOf(view));
}

// A click where the window system would deliver it: the widget under the
// point inside the container (masks included), in its coordinates.
void ClickContainerAt(QWidget* container, QPointF point) {
  QWidget* const target = container->childAt(point.toPoint());
  QWidget* const receiver = target != nullptr ? target : container;
  if (!container->mask().isEmpty() && !container->mask().contains(point.toPoint())) {
    return;  // outside the click area the container is not there
  }
  QPointF const local = receiver->mapFrom(container, point);
  Testing::SendLeftClick(receiver, local);
}

double Attribute(View& view, Name name, double pixelsPerPoint,
                 std::unordered_map<LayoutAttributeName, double> const& known = {}) {
  return view.GetLayoutAttributeValue(view.GetLayoutAttributes()->MakeName(name), known, pixelsPerPoint);
}

// A window showing one checkbox at (10, 10) in its natural size.
struct Shown {
  explicit Shown(std::shared_ptr<CheckboxView::Instance> made, char const* caption = "Include hidden files")
      : checkbox(std::move(made)) {
    checkbox->SetFont(TestFont());
    if (caption != nullptr) {
      checkbox->SetTextQ(S(caption));
    }
    checkbox->SetFramePt({{10, 10}, checkbox->ComputeNaturalSizePt(1)});
    root->AddSubviewPtr(checkbox.get());
    window->SetContentSizePt({320, 120});
    window->SetRootViewQ(root);
    window->GetNativeWindow()->show();
    QApplication::processEvents();
  }
  NativeCheckboxContainerView* Container() const { return ContainerOf(checkbox.get()); }
  Rect Indicator() const { return Container()->GetCheckboxView()->ComputePaddedImageRectPt(); }
  QPointF IndicatorCenter() const {
    Rect const box = Indicator();
    return QPointF(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
  }
  QPointF CaptionPoint() const {
    Rect const label = Container()->GetLabelQ()->GetFramePt();
    return QPointF(label.origin.x + label.size.width * 0.75, label.origin.y + label.size.height / 2);
  }

  Testing::AnimatorScope animator;
  Testing::Log log;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Testing::MakeLoggingView("root", &log);
  std::shared_ptr<CheckboxView::Instance> checkbox;
};

TEST(CheckboxViewTest, UserClickGoesToTheNextStateAndReportsOnce) {
  struct Case {
    State from;
    State to;
  };
  for (Case const c : {Case{State::Off, State::On}, Case{State::On, State::Off}, Case{State::Mixed, State::On}}) {
    Shown shown(CheckboxView::Make());
    auto delegate = std::make_shared<CountingDelegate>();
    shown.checkbox->SetState(c.from);
    shown.checkbox->SetDelegate(delegate);
    ClickContainerAt(shown.Container(), shown.IndicatorCenter());
    EXPECT_EQ(shown.checkbox->GetState(), c.to) << static_cast<int>(c.from);
    EXPECT_EQ(delegate->changes, 1);
    EXPECT_EQ(delegate->lastSender, shown.checkbox.get());
    EXPECT_EQ(delegate->lastState, c.to);
  }
}

TEST(CheckboxViewTest, SpaceTogglesTheFocusedBox) {
  Shown shown(CheckboxView::Make());
  auto delegate = std::make_shared<CountingDelegate>();
  shown.checkbox->SetDelegate(delegate);
  QWidget* const box = shown.Container()->GetCheckboxView();
  EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);
  Testing::SendKey(box, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  EXPECT_EQ(shown.checkbox->GetState(), State::On);
  EXPECT_EQ(delegate->changes, 1);
}

TEST(CheckboxViewTest, ProgramChangesAreShownButTellNobody) {
  Shown shown(CheckboxView::Make());
  auto delegate = std::make_shared<CountingDelegate>();
  shown.checkbox->SetDelegate(delegate);
  NativeCheckboxView* const box = shown.Container()->GetCheckboxView();
  shown.checkbox->SetState(State::Mixed);
  EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
  shown.checkbox->SetOn(true);
  EXPECT_EQ(box->checkState(), Qt::Checked);
  EXPECT_TRUE(shown.checkbox->IsOn());
  shown.checkbox->SetOn(false);
  EXPECT_EQ(box->checkState(), Qt::Unchecked);
  EXPECT_EQ(delegate->changes, 0);
}

TEST(CheckboxViewTest, CaptionGapAndOutsetTakeClicksAndTheRestFallsThrough) {
  struct Case {
    char const* name;
    std::function<QPointF(Shown const&)> point;
    bool toggles;
  };
  std::vector<Case> const cases = {
      {"caption", [](Shown const& s) { return s.CaptionPoint(); }, true},
      {"gap between box and caption",
       [](Shown const& s) {
         Rect const label = s.Container()->GetLabelQ()->GetFramePt();
         return QPointF(label.origin.x - 1, s.IndicatorCenter().y());
       },
       true},
      {"outset below the caption",
       [](Shown const& s) {
         Rect const label = s.Container()->GetLabelQ()->GetFramePt();
         return QPointF(label.origin.x + 10, label.origin.y + label.size.height + 2);
       },
       true},
  };
  for (Case const& c : cases) {
    Shown shown(CheckboxView::Make());
    shown.checkbox->SetClickableOutsetPt({4, 4, 4, 4});
    shown.checkbox->SetFramePt({{10, 10}, shown.checkbox->ComputeNaturalSizePt(1)});
    QApplication::processEvents();
    auto delegate = std::make_shared<CountingDelegate>();
    shown.checkbox->SetDelegate(delegate);
    ClickContainerAt(shown.Container(), c.point(shown));
    EXPECT_EQ(delegate->changes, c.toggles ? 1 : 0) << c.name;
  }
  // A wide container: beyond the caption and its outset nothing takes the click.
  Shown shown(CheckboxView::Make());
  shown.checkbox->SetFramePt({{10, 10}, {300, shown.checkbox->ComputeNaturalSizePt(1).height}});
  QApplication::processEvents();
  NativeCheckboxContainerView* const container = shown.Container();
  Rect const label = container->GetLabelQ()->GetFramePt();
  Point const beyond{label.origin.x + label.size.width + 5, label.origin.y + 2};
  EXPECT_EQ(container->HitTest({beyond.x + 10, beyond.y + 10}), nullptr);
  EXPECT_FALSE(container->mask().contains(QPoint(static_cast<int>(beyond.x), static_cast<int>(beyond.y))));
  EXPECT_EQ(container->HitTest({shown.IndicatorCenter().x() + 10, shown.IndicatorCenter().y() + 10}),
            container->GetCheckboxView());
}

TEST(CheckboxViewTest, ClickAreaEdgesFollowTheTolerance) {
  Shown shown(CheckboxView::Make(), nullptr);
  NativeCheckboxContainerView* const container = shown.Container();
  Rect const area = shown.Indicator();  // no outset: the padded box alone
  double const right = area.origin.x + area.size.width;
  double const bottom = area.origin.y + area.size.height;
  struct Case {
    Point point;
    bool hits;
  };
  for (Case const c : {Case{{area.origin.x, area.origin.y}, true}, Case{{right, area.origin.y + 2}, false},
                       Case{{area.origin.x + 2, bottom}, false}, Case{{right - 0.01, bottom - 0.01}, true}}) {
    EXPECT_EQ(container->HitsButtonAt(c.point), c.hits) << c.point.x << "," << c.point.y;
  }
}

TEST(CheckboxViewTest, DisabledBoxIgnoresClicks) {
  Shown shown(CheckboxView::Make());
  auto delegate = std::make_shared<CountingDelegate>();
  shown.checkbox->SetDelegate(delegate);
  shown.checkbox->SetEnabled(false);
  ClickContainerAt(shown.Container(), shown.IndicatorCenter());
  ClickContainerAt(shown.Container(), shown.CaptionPoint());
  EXPECT_EQ(shown.checkbox->GetState(), State::Off);
  EXPECT_EQ(delegate->changes, 0);
  EXPECT_FALSE(shown.Container()->GetCheckboxView()->TracksMousePresses());
  // The caption shows disabled too, and comes back in its own colour.
  NativeLabelView* const label = shown.Container()->GetLabelQ();
  EXPECT_EQ(label->GetTextColor().GetNativeColor(), Color::MakeSystemTertiaryLabel(1).GetNativeColor());
  shown.checkbox->SetEnabled(true);
  EXPECT_EQ(label->GetTextColor().GetNativeColor(), StandardLabelColor().GetNativeColor());
}

TEST(CheckboxViewTest, CorePushesTheCaptionInOrderAndOnlyWhatChanged) {
  Probe probe;
  std::shared_ptr<ProbedCheckbox> checkbox = MakeShared<ProbedCheckbox>(&probe);
  EXPECT_EQ(probe.pushes, (std::vector<std::string>{"outset", "enabled", "state 0", "label off"}));
  probe.pushes.clear();
  checkbox->SetFont(TestFont(15));          // no caption: stored only
  checkbox->SetMaxLineCountQ(std::nullopt);  // likewise
  checkbox->SetTextQ(S("Encrypt"));
  EXPECT_EQ(probe.pushes, (std::vector<std::string>{"label on", "text Encrypt", "font", "lines any", "colour"}));
  probe.pushes.clear();
  checkbox->SetTextQ(S("Encrypt"));
  checkbox->SetClickableOutsetPt({0.0005, 0, 0, 0.0009});
  checkbox->SetState(State::Off);
  checkbox->SetEnabled(true);
  EXPECT_TRUE(probe.pushes.empty());
  checkbox->SetTextQ(std::nullopt);
  EXPECT_EQ(probe.pushes, (std::vector<std::string>{"label off"}));
  // Switched on again, the same caption widget comes back.
  NativeLabelView* const label = ContainerOf(checkbox.get())->GetLabelQ();
  checkbox->SetTextQ(S("Again"));
  EXPECT_EQ(ContainerOf(checkbox.get())->GetLabelQ(), label);
  EXPECT_EQ(label->GetText(), S("Again"));
}

TEST(CheckboxViewTest, SizesAreCachedPerScaleUntilAPropertyChangesThem) {
  Probe probe;
  std::shared_ptr<ProbedCheckbox> checkbox = MakeShared<ProbedCheckbox>(&probe);
  checkbox->SetTextQ(S("Include hidden files"));
  Size const size = checkbox->ComputeNaturalSizePt(2);
  EXPECT_EQ(checkbox->ComputeNaturalSizePt(2.0005).width, size.width);
  EXPECT_EQ(probe.naturalMeasurements, 1);
  checkbox->ComputeNaturalSizePt(1);
  EXPECT_EQ(probe.naturalMeasurements, 2);
  checkbox->ComputeWidthBoundedHeightPt(80, 1);
  checkbox->ComputeWidthBoundedHeightPt(80.0005, 1);
  EXPECT_EQ(probe.boundedMeasurements, 1);
  // Colour, state and enabled keep both caches; the line count only the natural size.
  checkbox->SetTextColor(Color::MakeRgbHexCached(0xFF0000, 1));
  checkbox->SetOn(true);
  checkbox->SetEnabled(false);
  checkbox->SetMaxLineCountQ(2);
  checkbox->ComputeNaturalSizePt(1);
  checkbox->ComputeWidthBoundedHeightPt(80, 1);
  EXPECT_EQ(probe.naturalMeasurements, 2);
  EXPECT_EQ(probe.boundedMeasurements, 2);
  checkbox->SetFont(TestFont(20));
  checkbox->ComputeNaturalSizePt(1);
  EXPECT_EQ(probe.naturalMeasurements, 3);
}

TEST(CheckboxViewTest, CaptionSitsBesideTheBoxOnItsCentreLine) {
  for (int64_t const fontSize : {9, 13, 30}) {
    Shown shown(CheckboxView::Make());
    shown.checkbox->SetFont(TestFont(fontSize));
    shown.checkbox->SetClickableOutsetPt({3, 5, 2, 4});
    Size const natural = shown.checkbox->ComputeNaturalSizePt(1);
    shown.checkbox->SetFramePt({{10, 10}, natural});
    QApplication::processEvents();
    NativeCheckboxContainerView* const container = shown.Container();
    NativeLabelView* const label = container->GetLabelQ();
    Rect const box = shown.Indicator();
    Rect const caption = label->GetFramePt();
    Inset const padding = container->GetCheckboxView()->GetImagePaddingPt();
    double const half = std::round(box.size.height / 2);
    SCOPED_TRACE(fontSize);
    // The box starts at the outset, never above it; its middle and the
    // caption's first centre line meet.
    EXPECT_DOUBLE_EQ(box.origin.x, 3);
    EXPECT_GE(box.origin.y, 2);
    EXPECT_NEAR(box.origin.y + half, caption.origin.y + label->ComputeFirstCenterlineYPt(1), 1e-9);
    EXPECT_DOUBLE_EQ(caption.origin.x, box.origin.x + box.size.width - padding.right + 4);
    // In its natural size the caption shows whole, with the outsets around.
    Size unbounded;
    label->ComputeUnboundedGeometry(1, &unbounded, nullptr);
    EXPECT_DOUBLE_EQ(caption.size.width, unbounded.width);
    EXPECT_DOUBLE_EQ(natural.width, caption.origin.x + caption.size.width + 5);
    EXPECT_GE(natural.height, caption.origin.y + caption.size.height + 4 - 1e-9);
    EXPECT_GE(natural.height, box.origin.y + box.size.height + 4 - 1e-9);
  }
  // Without a caption: the padded box and the outsets.
  Shown bare(CheckboxView::Make(), nullptr);
  bare.checkbox->SetClickableOutsetPt({1, 2, 3, 4});
  Rect const box = bare.Indicator();
  Size const natural = bare.checkbox->ComputeNaturalSizePt(1);
  EXPECT_DOUBLE_EQ(natural.width, 1 + box.size.width + 2);
  EXPECT_DOUBLE_EQ(natural.height, 3 + box.size.height + 4);
}

TEST(CheckboxViewTest, LongCaptionWrapsWithinTheWidth) {
  Shown shown(CheckboxView::Make(), "Keep the backups of this item when it is removed from the list of items");
  shown.checkbox->SetMaxLineCountQ(std::nullopt);
  double const oneLine = shown.checkbox->ComputeNaturalSizePt(1).height;
  double const narrow = shown.checkbox->ComputeWidthBoundedHeightPt(160, 1);
  double const wide = shown.checkbox->ComputeWidthBoundedHeightPt(2000, 1);
  EXPECT_GT(narrow, oneLine * 2.5);
  EXPECT_DOUBLE_EQ(wide, oneLine);
  shown.checkbox->SetFramePt({{10, 10}, {160, narrow}});
  QApplication::processEvents();
  Rect const caption = shown.Container()->GetLabelQ()->GetFramePt();
  EXPECT_LE(caption.origin.x + caption.size.width, 160);
  EXPECT_LE(caption.origin.y + caption.size.height, narrow);
  EXPECT_GT(caption.size.height, oneLine * 2);
}

TEST(CheckboxViewTest, LayoutAttributesFollowTheLineCountAndTheCaption) {
  std::shared_ptr<CheckboxView::Instance> checkbox = CheckboxView::Make();
  checkbox->SetClickableOutsetPt({1.2, 0, 0.4, 3});
  // Without a caption the image padding counts on every side.
  EXPECT_DOUBLE_EQ(Attribute(*checkbox, Name::NPaddingLeftInt, 1), 1 + 2);
  EXPECT_DOUBLE_EQ(Attribute(*checkbox, Name::NPaddingRightInt, 1), 0 + 2);
  EXPECT_DOUBLE_EQ(Attribute(*checkbox, Name::NPaddingTopInt, 2), 0.5 + 2);
  EXPECT_DOUBLE_EQ(Attribute(*checkbox, Name::NPaddingBottomInt, 1), 3 + 2);
  Size const bare = checkbox->ComputeNaturalSizePt(1);
  EXPECT_DOUBLE_EQ(Attribute(*checkbox, Name::ActualNw, 1), bare.width);
  EXPECT_DOUBLE_EQ(Attribute(*checkbox, Name::Nw, 1), bare.width - 3 - 2);
  checkbox->SetTextQ(S("Zip"));
  EXPECT_DOUBLE_EQ(Attribute(*checkbox, Name::NPaddingLeftInt, 1), 1 + 2);
  EXPECT_DOUBLE_EQ(Attribute(*checkbox, Name::NPaddingRightInt, 1), 0);
  EXPECT_DOUBLE_EQ(Attribute(*checkbox, Name::NPaddingBottomInt, 1), 3);
  std::shared_ptr<LayoutAttributes> const uniline = checkbox->GetLayoutAttributes();
  EXPECT_TRUE(uniline->HasAttribute(uniline->MakeName(Name::ActualNw)));
  checkbox->SetMaxLineCountQ(2);
  std::shared_ptr<LayoutAttributes> const multiline = checkbox->GetLayoutAttributes();
  EXPECT_FALSE(multiline->HasAttribute(multiline->MakeName(Name::ActualNw)));
  std::unordered_map<LayoutAttributeName, double> const known = {{multiline->MakeName(Name::ActualWidth), 200}};
  EXPECT_DOUBLE_EQ(Attribute(*checkbox, Name::ActualNh, 1, known), checkbox->ComputeWidthBoundedHeightPt(200, 1));
}

TEST(CheckboxViewTest, AccessibilityAnnouncesTheCaptionAndTheState) {
  Shown shown(CheckboxView::Make(), "Show in menu bar");
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(shown.Container()->GetCheckboxView());
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Show in menu bar"));
  EXPECT_FALSE(accessible->state().checked);
  shown.checkbox->SetOn(true);
  EXPECT_TRUE(accessible->state().checked);
  shown.checkbox->SetState(State::Mixed);
  EXPECT_TRUE(accessible->state().checkStateMixed);
  shown.checkbox->SetEnabled(false);
  EXPECT_TRUE(accessible->state().disabled);
}

TEST(CheckboxViewTest, PressAndToggleThroughAccessibilityActAsAClick) {
  // Each action goes down the road of a click: the state follows the click
  // order (mixed → on, on → off) and the delegate hears of every change.
  for (QString const& action : {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
    SCOPED_TRACE(action.toStdString());
    Shown shown(CheckboxView::Make());
    auto delegate = std::make_shared<CountingDelegate>();
    shown.checkbox->SetDelegate(delegate);
    shown.checkbox->SetState(State::Mixed);
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(shown.Container()->GetCheckboxView());
    ASSERT_NE(accessible->actionInterface(), nullptr);
    EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(action));
    accessible->actionInterface()->doAction(action);
    EXPECT_EQ(shown.checkbox->GetState(), State::On);
    EXPECT_EQ(delegate->changes, 1);
    EXPECT_EQ(delegate->lastState, State::On);
    accessible->actionInterface()->doAction(action);
    EXPECT_EQ(shown.checkbox->GetState(), State::Off);
    EXPECT_EQ(delegate->changes, 2);
    // A disabled box does nothing, as a click on it would.
    shown.checkbox->SetEnabled(false);
    accessible->actionInterface()->doAction(action);
    EXPECT_EQ(shown.checkbox->GetState(), State::Off);
    EXPECT_EQ(delegate->changes, 2);
  }
}

TEST(CheckboxViewTest, AGivenNameWinsOverTheCaptionAndNamesABoxWithoutOne) {
  Shown shown(CheckboxView::Make(), nullptr);
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(shown.Container()->GetCheckboxView());
  EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
  SetAccessibleName(shown.checkbox.get(), S("Documents"));
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Documents"));
  shown.checkbox->SetTextQ(S("Caption"));
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Documents"));
  SetAccessibleName(shown.checkbox.get(), S(""));
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Caption"));
}

TEST(CheckboxViewDeathTest, BrokenPreconditionsStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    char const* name;
    std::function<void()> run;
  };
  std::vector<Case> const cases = {
      {"on asked while mixed",
       [] {
         std::shared_ptr<CheckboxView::Instance> checkbox = CheckboxView::Make();
         checkbox->SetState(State::Mixed);
         checkbox->IsOn();
       }},
      {"line count 0", [] { CheckboxView::Make()->SetMaxLineCountQ(0); }},
      {"caption text while unused",
       [] { ContainerOf(CheckboxView::Make().get())->SetText(S("x")); }},
      {"caption font while unused",
       [] { ContainerOf(CheckboxView::Make().get())->SetFont(TestFont()); }},
      {"delegate gone",
       [] {
         std::shared_ptr<CheckboxView::Instance> checkbox = CheckboxView::Make();
         checkbox->SetDelegate(std::make_shared<CountingDelegate>());
         ContainerOf(checkbox.get())->GetCheckboxView()->click();
       }},
      {"native box without delegate", [] { NativeCheckboxContainerView container(nullptr); }},
  };
  for (Case const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.name;
  }
}

using Testing::Lightness;

// How many pixels of the rectangle differ clearly from the colour.
int CountDiffering(QImage const& image, QRect const& rect, QColor const& color) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      QColor const pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
              std::abs(pixel.blue() - color.blue()) >
          60) {
        ++count;
      }
    }
  }
  return count;
}

TEST(CheckboxRenderingTest, IndicatorAndCaptionShowInBothAppearances) {
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    SCOPED_TRACE(static_cast<int>(appearance));
    Testing::ScopedAppearancePalette const scope(appearance);
    Shown shown(CheckboxView::Make(), "Encrypt");
    std::shared_ptr<RadioView::Instance> radio = RadioView::Make();
    radio->SetFramePt({{10, 50}, radio->ComputeNaturalSizePt(1)});
    shown.root->AddSubviewPtr(radio.get());
    shown.root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
    QApplication::processEvents();
    auto render = [&] { return shown.window->GetNativeWindow()->grab().toImage(); };
    QRect const frame = shown.Container()->geometry();
    Rect const box = shown.Indicator();
    QRect const boxRect = QRect(static_cast<int>(box.origin.x) + 2, static_cast<int>(box.origin.y) + 2,
                                static_cast<int>(box.size.width) - 4, static_cast<int>(box.size.height) - 4)
                              .translated(frame.topLeft());
    Rect const label = shown.Container()->GetLabelQ()->GetFramePt();
    QRect const captionRect = QRect(static_cast<int>(label.origin.x), static_cast<int>(label.origin.y),
                                    static_cast<int>(label.size.width), static_cast<int>(label.size.height))
                                  .translated(frame.topLeft());

    QImage const off = render();
    QColor const window = off.pixelColor(300, 100);
    if (appearance == Appearance::Default) {
      EXPECT_GT(Lightness(window), 200);
    } else {
      EXPECT_LT(Lightness(window), 80);
    }
    EXPECT_GT(CountDiffering(off, boxRect, window), 10) << "the box's frame is drawn";
    EXPECT_GT(CountDiffering(off, captionRect, window), 10) << "the caption's text is drawn";
    EXPECT_EQ(CountDiffering(off, QRect(captionRect.right() + 3, frame.top(), 20, frame.height()), window), 0)
        << "nothing beyond the caption";
    shown.checkbox->SetOn(true);
    QImage const on = render();
    int changed = 0;
    for (int y = boxRect.top(); y <= boxRect.bottom(); ++y) {
      for (int x = boxRect.left(); x <= boxRect.right(); ++x) {
        changed += off.pixelColor(x, y) != on.pixelColor(x, y) ? 1 : 0;
      }
    }
    EXPECT_GT(changed, 6) << "the check mark shows";
    // The radio button's circle shows, and its selection changes it.
    QRect const radioRect = ViewCoreImp::FromView(radio.get())->GetNativeView()->geometry().adjusted(2, 2, -2, -2);
    EXPECT_GT(CountDiffering(on, radioRect, window), 10);
    RadioView::InternalFromInstance(radio.get())->SetSelected(true);
    EXPECT_NE(render().copy(radioRect), on.copy(radioRect));
  }
}

}  // namespace
}  // namespace Main::Ui
