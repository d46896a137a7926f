// The segmented control: program selections applied once and never reported,
// user clicks and keys reported once, titles clearing a selection they no
// longer hold, the natural size per scale, accessibility, and the control as
// painted in light and dark.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Toolkit/ColorCore.hpp"
#include "Toolkit/Controls/DrawnImages.hpp"
#include "Toolkit/Controls/ProbedControl.hpp"
#include "Toolkit/Controls/SegmentorView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;

struct Probe {
  std::vector<int64_t> selections;  // what the core applied to the widget
  int measurements = 0;
};

class ProbedNative : public NativeSegmentorView {
 public:
  ProbedNative(Delegate* delegate, Probe* probe) : NativeSegmentorView(delegate), probe_(probe) {}
  void SetSelectedSegment(int64_t segment) override {
    probe_->selections.push_back(segment);
    NativeSegmentorView::SetSelectedSegment(segment);
  }
  Size ComputeIntrinsicContentSizePt(double pixelsPerPoint) const override {
    ++probe_->measurements;
    return NativeSegmentorView::ComputeIntrinsicContentSizePt(pixelsPerPoint);
  }

 private:
  Probe* probe_;
};

NativeViewProtocol* MakeProbedNative(SegmentorView::CoreImp* core, Probe* probe) {
  return new ProbedNative(core, probe);
}

using ProbedSegmentor =
    Testing::ProbedControl<SegmentorView::InstanceImp, SegmentorView::CoreImp, Probe, MakeProbedNative>;

class RecordingDelegate : public SegmentorView::Delegate {
 public:
  std::vector<std::optional<int64_t>> reports;
  SegmentorView::Instance* last = nullptr;
  void HandleSegmentorViewSelectionChange(SegmentorView::Instance* segmentor) override {
    reports.push_back(segmentor->GetSelectedItemIndexQ());
    last = segmentor;
  }
};

NativeSegmentorView* NativeOf(std::shared_ptr<SegmentorView::Instance> const& segmentor) {
  return static_cast<NativeSegmentorView*>(Testing::WidgetOf(segmentor.get()));
}

// Three segments, framed at their natural size at 1 pixel per point.
std::shared_ptr<ProbedSegmentor> MakeThree(Probe* probe) {
  auto segmentor = MakeShared<ProbedSegmentor>(probe);
  segmentor->SetTitles(Testing::MakeStrings({"One", "Two", "Three"}));
  segmentor->SetFramePt({{0, 0}, segmentor->GetNaturalSizePt(1)});
  return segmentor;
}

void ClickSegment(NativeSegmentorView* native, int64_t segment) {
  Testing::SendLeftClick(native, native->ComputeSegmentRect(segment).center());
}

TEST(SegmentorViewTest, ProgramSelectionIsAppliedOnceAndNeverReported) {
  Testing::AnimatorScope animator;
  Probe probe;
  auto segmentor = MakeThree(&probe);
  auto delegate = std::make_shared<RecordingDelegate>();
  segmentor->SetDelegate(delegate);
  EXPECT_EQ(segmentor->GetDelegate(), delegate);
  probe.selections.clear();

  segmentor->SetSelectedItemIndexQ(std::nullopt);  // clearing an empty selection
  segmentor->SetSelectedItemIndexQ(1);
  segmentor->SetSelectedItemIndexQ(1);
  EXPECT_EQ(probe.selections, (std::vector<int64_t>{1}));
  EXPECT_EQ(NativeOf(segmentor)->GetSelectedSegment(), 1);

  // Fewer titles than the selection needs clear it; enough keep it, applied again.
  segmentor->SetTitles(Testing::MakeStrings({"A", "B", "C", "D"}));
  EXPECT_EQ(segmentor->GetSelectedItemIndexQ(), 1);
  EXPECT_EQ(probe.selections, (std::vector<int64_t>{1, 1}));
  segmentor->SetTitles(Testing::MakeStrings({"A"}));
  EXPECT_EQ(segmentor->GetSelectedItemIndexQ(), std::nullopt);
  EXPECT_EQ(NativeOf(segmentor)->GetSelectedSegment(), -1);
  EXPECT_EQ(NativeOf(segmentor)->GetSegmentCount(), 1);
  EXPECT_TRUE(delegate->reports.empty());
}

TEST(SegmentorViewTest, AClickSelectsAndIsReportedOnceOnlyWhenTheSelectionChanges) {
  Testing::AnimatorScope animator;
  Probe probe;
  auto segmentor = MakeThree(&probe);
  NativeSegmentorView* const native = NativeOf(segmentor);

  // Without a delegate a click still selects.
  ClickSegment(native, 2);
  EXPECT_EQ(segmentor->GetSelectedItemIndexQ(), 2);

  auto delegate = std::make_shared<RecordingDelegate>();
  segmentor->SetDelegate(delegate);
  ClickSegment(native, 1);
  EXPECT_EQ(delegate->reports, (std::vector<std::optional<int64_t>>{1}));
  EXPECT_EQ(delegate->last, segmentor.get());
  ClickSegment(native, 1);  // the selected one again
  EXPECT_EQ(delegate->reports.size(), 1u);

  // After the program's own change a click is reported only when it differs from it.
  segmentor->SetSelectedItemIndexQ(0);
  ClickSegment(native, 0);
  EXPECT_EQ(delegate->reports.size(), 1u);
  ClickSegment(native, 1);
  EXPECT_EQ(delegate->reports, (std::vector<std::optional<int64_t>>{1, 1}));

  // A press that leaves its segment before the release selects nothing.
  QPointF const from = native->ComputeSegmentRect(2).center();
  QPointF const to = native->ComputeSegmentRect(0).center();
  QMouseEvent press(QEvent::MouseButtonPress, from, native->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(native, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, to, native->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(native, &release);
  EXPECT_EQ(segmentor->GetSelectedItemIndexQ(), 1);

  // Disabled, it takes no clicks.
  segmentor->SetEnabled(false);
  EXPECT_FALSE(native->isEnabled());
  EXPECT_FALSE(native->TracksMousePresses());
  ClickSegment(native, 2);
  EXPECT_EQ(segmentor->GetSelectedItemIndexQ(), 1);
  EXPECT_EQ(delegate->reports.size(), 2u);
}

TEST(SegmentorViewTest, KeyboardMovesTheSelectionAndSpaceSelects) {
  Testing::AnimatorScope animator;
  Probe probe;
  auto segmentor = MakeThree(&probe);
  NativeSegmentorView* const native = NativeOf(segmentor);
  auto delegate = std::make_shared<RecordingDelegate>();
  segmentor->SetDelegate(delegate);
  EXPECT_EQ(native->focusPolicy(), Qt::StrongFocus);

  Testing::SendKey(native, Qt::Key_Space);  // none selected: the cursor's segment, the first
  EXPECT_EQ(segmentor->GetSelectedItemIndexQ(), 0);
  Testing::SendKey(native, Qt::Key_Space);  // already selected: nothing to report
  Testing::SendKey(native, Qt::Key_Right);
  Testing::SendKey(native, Qt::Key_Right);
  Testing::SendKey(native, Qt::Key_Right);  // at the end: stays
  EXPECT_EQ(segmentor->GetSelectedItemIndexQ(), 2);
  Testing::SendKey(native, Qt::Key_Left);
  EXPECT_EQ(delegate->reports, (std::vector<std::optional<int64_t>>{0, 1, 2, 1}));

  // From no selection, Left starts at the last segment.
  segmentor->SetSelectedItemIndexQ(std::nullopt);
  Testing::SendKey(native, Qt::Key_Left);
  EXPECT_EQ(segmentor->GetSelectedItemIndexQ(), 2);
  EXPECT_EQ(delegate->reports.size(), 5u);

  segmentor->SetEnabled(false);
  Testing::SendKey(native, Qt::Key_Left);
  EXPECT_EQ(segmentor->GetSelectedItemIndexQ(), 2);
  EXPECT_EQ(delegate->reports.size(), 5u);
}

TEST(SegmentorViewTest, NaturalSizeIsMeasuredPerScaleWithItsPaddings) {
  Testing::AnimatorScope animator;
  Probe probe;
  auto segmentor = MakeThree(&probe);
  std::shared_ptr<LayoutAttributes> const attributes = segmentor->GetLayoutAttributes();
  auto value = [&](Name name, double p) {
    return segmentor->GetLayoutAttributeValue(attributes->MakeName(name), {}, p);
  };
  probe.measurements = 0;
  for (double const p : {2.0, 2.0005}) {
    Size const natural = segmentor->GetNaturalSizePt(p);
    EXPECT_EQ(value(Name::ActualNw, p), natural.width);
    EXPECT_EQ(value(Name::ActualNh, p), natural.height);
    EXPECT_EQ(value(Name::Nw, p), natural.width - 4);
    EXPECT_EQ(value(Name::Nh, p), NativeSegmentorView::kContentHeightPt);
    EXPECT_EQ(natural.height, NativeSegmentorView::kContentHeightPt + 8);
    EXPECT_EQ(value(Name::NPaddingLeftInt, p), 2);
    EXPECT_EQ(value(Name::NPaddingRightInt, p), 2);
    EXPECT_EQ(value(Name::NPaddingTopInt, p), 4);
    EXPECT_EQ(value(Name::NPaddingBottomInt, p), 4);
  }
  EXPECT_EQ(probe.measurements, 1);
  // On the pixel grid of each scale, and three equal segments of at least the minimum width.
  for (double const p : {1.0, 2.0, 3.0}) {
    double const width = value(Name::Nw, p);
    EXPECT_NEAR(width * p, std::round(width * p), 1e-6) << p;
    EXPECT_GE(width, 3 * NativeSegmentorView::kMinSegmentWidthPt);
  }
  EXPECT_EQ(probe.measurements, 4);
  // Longer titles: measured again, and wider.
  double const before = value(Name::Nw, 3);
  segmentor->SetTitles(Testing::MakeStrings({"One", "Two", "A much longer third title"}));
  EXPECT_GT(value(Name::Nw, 3), before);
  EXPECT_EQ(probe.measurements, 5);
  // An image widens its segment (and so every segment).
  segmentor->SetTitles(Testing::MakeStrings({"A much longer first title", "", ""}));
  double const textOnly = value(Name::Nw, 3);
  segmentor->SetImages({Testing::MakeSolidImage(12, Qt::black)});
  EXPECT_GT(value(Name::Nw, 3), textOnly);
}

TEST(SegmentorViewTest, EachSegmentIsATabThatShowsWhetherItIsSelected) {
  Testing::AnimatorScope animator;
  Probe probe;
  auto segmentor = MakeThree(&probe);
  NativeSegmentorView* const native = NativeOf(segmentor);
  segmentor->SetSelectedItemIndexQ(1);
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(native);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::PageTabList);
  EXPECT_TRUE(accessible->state().focusable);
  ASSERT_EQ(accessible->childCount(), 3);
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* const tab = accessible->child(i);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->parent(), accessible);
    EXPECT_EQ(accessible->indexOfChild(tab), i);
    EXPECT_EQ(tab->state().checked, i == 1) << i;
    EXPECT_EQ(tab->state().selected, i == 1) << i;
    // A focusable tab, so that a screen reader takes the focus going to it for a move of the focus.
    EXPECT_TRUE(tab->state().focusable) << i;
  }
  EXPECT_EQ(accessible->child(2)->text(QAccessible::Name), QStringLiteral("Three"));

  // Pressing a tab is the user's choice.
  auto delegate = std::make_shared<RecordingDelegate>();
  segmentor->SetDelegate(delegate);
  QAccessibleActionInterface* const action = accessible->child(2)->actionInterface();
  ASSERT_NE(action, nullptr);
  action->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(delegate->reports, (std::vector<std::optional<int64_t>>{2}));
  EXPECT_TRUE(accessible->child(2)->state().checked);
  EXPECT_FALSE(accessible->child(1)->state().checked);

  segmentor->SetEnabled(false);
  EXPECT_TRUE(accessible->child(0)->state().disabled);
  EXPECT_FALSE(accessible->child(0)->state().focusable);
}

// What Qt's accessibility cache logs of the interfaces it deletes while the action runs.
QStringList LogOfDeletedInterfaces(std::function<void()> const& action) {
  static QStringList* log = nullptr;
  QStringList lines;
  log = &lines;
  QtMessageHandler const previous = qInstallMessageHandler([](QtMsgType, QMessageLogContext const&, QString const& text) {
    if (text.startsWith(QStringLiteral("delete"))) {
      log->append(text);
    }
  });
  QLoggingCategory::setFilterRules(QStringLiteral("qt.accessibility.cache.debug=true"));
  action();
  QLoggingCategory::setFilterRules(QString());
  qInstallMessageHandler(previous);
  log = nullptr;
  return lines;
}

// QWidget's destructor deletes the interfaces after the control's own members
// are gone, and Qt's log reads each one as it goes (as any reader during the
// teardown would): they must answer as for a control that is gone.
TEST(SegmentorViewTest, InterfacesReadWhileTheControlIsDestroyedFindItGone) {
  class NoDelegate : public NativeSegmentorView::Delegate {
   public:
    void HandleSelection() override {}
  } delegate;
  auto* const native = new NativeSegmentorView(&delegate);
  native->SetSegmentCount(2);
  native->SetLabel(String("First"), 0);
  native->SetLabel(String("Second"), 1);
  native->SetSelectedSegment(1);
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(native);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Second"));
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(accessible->child(i), nullptr);
    EXPECT_FALSE(accessible->child(i)->text(QAccessible::Name).isEmpty());
  }

  QStringList const deleted = LogOfDeletedInterfaces([native] { delete native; });
  // The control and its two tabs.
  EXPECT_EQ(deleted.size(), 3) << deleted.join(QLatin1Char('\n')).toStdString();
  for (QString const& line : deleted) {
    EXPECT_TRUE(line.contains(QStringLiteral(" invalid"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("name="))) << line.toStdString();
  }
}

TEST(SegmentorViewTest, SelectedSegmentIsRaisedOnTheTrackInBothAppearances) {
  Testing::AnimatorScope animator;
  Probe probe;
  auto segmentor = MakeThree(&probe);
  segmentor->SetSelectedItemIndexQ(1);
  NativeSegmentorView* const native = NativeOf(segmentor);
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    SCOPED_TRACE(static_cast<int>(appearance));
    Testing::ScopedAppearancePalette const scoped(appearance);
    QColor const background = Color::MakeSystemWindowBackground(1).GetNativeColor();
    auto render = [&] {
      QImage image(native->size() * 2, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(2);
      image.fill(background);
      QPainter painter(&image);
      native->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
      return image;
    };
    // A spot inside a segment, beside its content: the plate of the selected
    // one, the bare track elsewhere.
    auto spot = [&](QImage const& image, int64_t segment) {
      QRectF const rect = native->ComputeSegmentRect(segment);
      return image.pixelColor(static_cast<int>((rect.left() + 5) * 2), static_cast<int>((rect.top() + 5) * 2));
    };
    QImage const enabled = render();
    QColor const plate = spot(enabled, 1);
    QColor const track = spot(enabled, 0);
    if (appearance == Appearance::Default) {
      EXPECT_EQ(plate, QColor(Qt::white));
      EXPECT_LT(qGray(track.rgb()), qGray(plate.rgb()) - 8);
    } else {
      EXPECT_LT(qGray(plate.rgb()), 128);  // a dark control
      EXPECT_GT(qGray(plate.rgb()), qGray(track.rgb()) + 30);
    }
    // Outside the control (the paddings), nothing is painted.
    EXPECT_EQ(enabled.pixelColor(1, 1), background);
    // Disabled, the plate fades towards the background.
    segmentor->SetEnabled(false);
    QColor const dimmed = spot(render(), 1);
    segmentor->SetEnabled(true);
    EXPECT_LT(std::abs(qGray(dimmed.rgb()) - qGray(background.rgb())),
              std::abs(qGray(plate.rgb()) - qGray(background.rgb())) + 1);
    EXPECT_NE(dimmed, plate);
  }
}

TEST(SegmentorViewDeathTest, BadIndicesAttributesAndLostDelegatesStopTheProgram) {
  Testing::AnimatorScope animator;
  Probe probe;
  auto segmentor = MakeThree(&probe);
  EXPECT_DEATH(segmentor->SetSelectedItemIndexQ(-1), "Check failed");
  EXPECT_DEATH(segmentor->SetSelectedItemIndexQ(3), "Check failed");
  EXPECT_DEATH(segmentor->GetLayoutAttributeValue(segmentor->GetLayoutAttributes()->MakeName(Name::ActualX), {}, 1),
               "Check failed");
  EXPECT_DEATH(NativeSegmentorView(nullptr), "Check failed");
  {
    auto delegate = std::make_shared<RecordingDelegate>();
    segmentor->SetDelegate(delegate);
  }
  EXPECT_DEATH(ClickSegment(NativeOf(segmentor), 1), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
