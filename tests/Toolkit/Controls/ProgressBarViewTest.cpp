// The progress bar: clamping and de-duplicated pushes, the style, the
// measurement and layout attributes, the indeterminate sweep, accessibility,
// and the bar as painted in light and dark.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Toolkit/ColorCore.hpp"
#include "Toolkit/Controls/ProbedControl.hpp"
#include "Toolkit/Controls/ProgressBarView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;

// Records what reaches the native bar.
struct Probe {
  std::vector<double> values;
  std::vector<bool> indeterminates;
  mutable int measurements = 0;
};

class ProbedBar : public NativeProgressBarView {
 public:
  explicit ProbedBar(Probe* probe) : probe_(probe) {}
  void SetDoubleValue(double value) override {
    probe_->values.push_back(value);
    NativeProgressBarView::SetDoubleValue(value);
  }
  void SetIndeterminate(bool indeterminate) override {
    probe_->indeterminates.push_back(indeterminate);
    NativeProgressBarView::SetIndeterminate(indeterminate);
  }
  Size GetIntrinsicContentSizePt() const override {
    ++probe_->measurements;
    return NativeProgressBarView::GetIntrinsicContentSizePt();
  }

 private:
  Probe* probe_;
};

NativeViewProtocol* MakeProbedNative(ProgressBarView::CoreImp*, Probe* probe) {
  return new NativeProgressBarContainerView(new ProbedBar(probe));
}

using ProbedProgressBar =
    Testing::ProbedControl<ProgressBarView::InstanceImp, ProgressBarView::CoreImp, Probe, MakeProbedNative>;

NativeProgressBarContainerView* NativeOf(std::shared_ptr<ProgressBarView::Instance> const& bar) {
  return static_cast<NativeProgressBarContainerView*>(Testing::WidgetOf(bar.get()));
}

double AttributeValue(ProgressBarView::Instance& bar, Name name, double pixelsPerPoint,
                      std::unordered_map<LayoutAttributeName, double> const& known = {}) {
  return bar.GetLayoutAttributeValue(bar.GetLayoutAttributes()->MakeName(name), known, pixelsPerPoint);
}

TEST(ProgressBarViewTest, ProgressIsClampedAndPushedOnlyWhenItChanges) {
  Testing::AnimatorScope animator;
  Probe probe;
  auto bar = MakeShared<ProbedProgressBar>(&probe);
  // The whole state is pushed once when the widget is made.
  EXPECT_EQ(probe.values, (std::vector<double>{0}));
  EXPECT_EQ(probe.indeterminates, (std::vector<bool>{false}));
  struct Step {
    double set;
    double stored;
    bool pushed;
  };
  std::vector<Step> const steps = {
      {0.3, 0.3, true},    {0.3004, 0.3, false}, {1.5, 1.0, true}, {1.0, 1.0, false},
      {1.5, 1.0, true},  // more than the tolerance from 1.0: clamped and sent again
      {-2, 0.0, true},     {0.0005, 0.0, false}, {std::numeric_limits<double>::quiet_NaN(), 0.0, true},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.set);
    size_t const before = probe.values.size();
    bar->SetProgress(step.set);
    EXPECT_EQ(bar->GetProgress(), step.stored);
    EXPECT_EQ(probe.values.size(), before + (step.pushed ? 1 : 0));
    EXPECT_EQ(NativeOf(bar)->GetProgressBarView()->GetDoubleValue(), step.stored);
  }
}

TEST(ProgressBarViewTest, StyleIsPushedOnceAndTheSweepRunsOnlyWhileShown) {
  Testing::AnimatorScope animator;
  Testing::Log log;
  Probe probe;
  auto bar = MakeShared<ProbedProgressBar>(&probe);
  NativeProgressBarView* const native = NativeOf(bar)->GetProgressBarView();
  bar->SetStyle(ProgressBarView::Style::Indeterminate);
  bar->SetStyle(ProgressBarView::Style::Indeterminate);
  EXPECT_EQ(probe.indeterminates, (std::vector<bool>{false, true}));
  EXPECT_TRUE(native->IsIndeterminate());
  EXPECT_FALSE(native->IsAnimating());  // not shown yet

  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Testing::MakeLoggingView("root", &log);
  bar->SetFramePt({{4, 4}, {100, 18}});
  root->AddSubviewPtr(bar.get());
  window->SetContentSizePt({120, 30});
  window->SetRootViewQ(root);
  window->GetNativeWindow()->show();
  QApplication::processEvents();
  EXPECT_TRUE(native->IsAnimating());
  // The container lays the bar over its whole bounds.
  EXPECT_EQ(native->geometry(), QRect(0, 0, 100, 18));

  bar->SetStyle(ProgressBarView::Style::Determinate);
  EXPECT_FALSE(native->IsAnimating());
  bar->SetStyle(ProgressBarView::Style::Indeterminate);
  EXPECT_TRUE(native->IsAnimating());
  // A style outside the two is kept and sends nothing.
  bar->SetStyle(static_cast<ProgressBarView::Style>(7));
  EXPECT_EQ(bar->GetStyle(), static_cast<ProgressBarView::Style>(7));
  EXPECT_EQ(probe.indeterminates.size(), 4u);
  window->GetNativeWindow()->hide();
  EXPECT_FALSE(native->IsAnimating());
}

TEST(ProgressBarViewTest, LayoutGivesTheNaturalHeightLessSixPointsAboveAndBelow) {
  Testing::AnimatorScope animator;
  Probe probe;
  auto bar = MakeShared<ProbedProgressBar>(&probe);
  std::shared_ptr<LayoutAttributes> const attributes = bar->GetLayoutAttributes();
  // The layout gives the width: no natural width.
  EXPECT_FALSE(attributes->HasAttribute(attributes->MakeName(Name::ActualNw)));
  EXPECT_EQ(attributes->GetProviderMode(attributes->MakeName(Name::Nh)),
            LayoutAttributeProviderMode::FromViewWithDependencies);
  for (double const p : {1.0, 2.0}) {
    EXPECT_EQ(bar->ComputeNaturalHeightPt(p), NativeProgressBarView::kIntrinsicHeightPt);
    EXPECT_EQ(AttributeValue(*bar, Name::ActualNh, p), NativeProgressBarView::kIntrinsicHeightPt);
    EXPECT_EQ(AttributeValue(*bar, Name::NPaddingLeftInt, p), 1);
    EXPECT_EQ(AttributeValue(*bar, Name::NPaddingRightInt, p), 1);
    EXPECT_EQ(AttributeValue(*bar, Name::NPaddingTopInt, p), 6);
    EXPECT_EQ(AttributeValue(*bar, Name::NPaddingBottomInt, p), 6);
  }
  auto known = [&](double nh, double top, double bottom) {
    return std::unordered_map<LayoutAttributeName, double>{{attributes->MakeName(Name::ActualNh), nh},
                                                           {attributes->MakeName(Name::NPaddingTopInt), top},
                                                           {attributes->MakeName(Name::NPaddingBottomInt), bottom}};
  };
  EXPECT_EQ(AttributeValue(*bar, Name::Nh, 1, known(18, 6, 6)), 6);
  EXPECT_EQ(AttributeValue(*bar, Name::Nh, 1, known(10, 6, 6)), 0);  // never negative

  // Measured once per scale; a change of style measures again.
  probe.measurements = 0;
  bar->ComputeNaturalHeightPt(2);
  bar->ComputeNaturalHeightPt(2.0005);
  AttributeValue(*bar, Name::NPaddingTopInt, 2);
  EXPECT_EQ(probe.measurements, 1);
  bar->ComputeNaturalHeightPt(1);
  EXPECT_EQ(probe.measurements, 2);
  bar->SetStyle(ProgressBarView::Style::Indeterminate);
  bar->ComputeNaturalHeightPt(1);
  EXPECT_EQ(probe.measurements, 3);
}

TEST(ProgressBarViewTest, TellsAssistiveTechnologyItsValueAndNeverTakesTheFocus) {
  Testing::AnimatorScope animator;
  std::shared_ptr<ProgressBarView::Instance> bar = ProgressBarView::Make();
  NativeProgressBarContainerView* const native = NativeOf(bar);
  EXPECT_EQ(native->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(native->GetProgressBarView()->focusPolicy(), Qt::NoFocus);
  bar->SetProgress(0.4);
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(native);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
  EXPECT_EQ(accessible->childCount(), 0);
  EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("40%"));
  QAccessibleValueInterface* const value = accessible->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 0.4);
  EXPECT_EQ(value->minimumValue().toDouble(), 0);
  EXPECT_EQ(value->maximumValue().toDouble(), 1);
  EXPECT_FALSE(accessible->state().busy);
  EXPECT_FALSE(accessible->state().focusable);

  bar->SetStyle(ProgressBarView::Style::Indeterminate);
  EXPECT_TRUE(accessible->state().busy);
  EXPECT_TRUE(accessible->text(QAccessible::Value).isEmpty());
}

TEST(ProgressBarViewTest, FillsTheFractionWithTheAccentOnAFaintTrackInBothAppearances) {
  Testing::AnimatorScope animator;
  std::shared_ptr<ProgressBarView::Instance> bar = ProgressBarView::Make();
  bar->SetFramePt({{0, 0}, {100, 18}});
  bar->SetProgress(0.4);
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    SCOPED_TRACE(static_cast<int>(appearance));
    Testing::ScopedAppearancePalette const scoped(appearance);
    QColor const background = Color::MakeSystemWindowBackground(1).GetNativeColor();
    QImage image(200, 36, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(background);
    {
      QPainter painter(&image);
      NativeOf(bar)->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    QColor const accent = Color::MakeSystemControlAccent(1).GetNativeColor();
    QColor const filled = image.pixelColor(40, 18);  // 20 % along, on the track's middle
    EXPECT_LE(std::abs(filled.red() - accent.red()) + std::abs(filled.green() - accent.green()) +
                  std::abs(filled.blue() - accent.blue()),
              12);
    QColor const empty = image.pixelColor(160, 18);  // 80 % along
    int const trackContrast = std::abs(qGray(empty.rgb()) - qGray(background.rgb()));
    EXPECT_GT(trackContrast, 8);   // the track shows
    EXPECT_LT(trackContrast, 60);  // but stays faint
    // Above and below the thin track: the background only.
    EXPECT_EQ(image.pixelColor(40, 2), background);
    EXPECT_EQ(image.pixelColor(40, 33), background);
  }
}

TEST(ProgressBarViewDeathTest, AnAttributeItDoesNotDeclareStopsTheProgram) {
  Testing::AnimatorScope animator;
  std::shared_ptr<ProgressBarView::Instance> bar = ProgressBarView::Make();
  for (Name const name : {Name::ActualNw, Name::ActualX, Name::NBaselineInt}) {
    EXPECT_DEATH(AttributeValue(*bar, name, 1), "Check failed") << static_cast<int>(name);
  }
}

}  // namespace
}  // namespace Main::Ui
